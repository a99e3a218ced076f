#pragma once

#include "util/poly2d/multipolygon/MultiPolygon.h"

#include <string>

namespace util::poly2d {

// Checks what an area split relies on: orientation, no zero-length edges, no self-intersection,
// holes apart and inside their outer ring, polygons apart unless one lies in the other's hole.
// False with the first failing test's message.
bool validateMultiPolygons(const MultiPolygonList& list, std::wstring& message);

} // namespace util::poly2d

#pragma once

#include "util/mesh/Mesh.h"

#include <cstdint>

namespace util {

// Number of selected vertices.
std::uint64_t countSetBits(const VertexSelection& selection);

// Index of the first set bit after position p (p = -1 starts at bit 0), or -1 when there is none.
std::int64_t findNextSetBit(const VertexSelection& selection, std::int64_t p);

} // namespace util

#pragma once

#include "util/math/Vector.h"

#include <ostream>

namespace util {

// "(x, y, z)" with the stream's current number formatting, as log messages show vectors.
std::ostream& operator<<(std::ostream& out, const Vector3<float>& v);

} // namespace util

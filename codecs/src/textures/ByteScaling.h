#pragma once

#include <cstdint>

namespace textures {

// trunc((v - lo) * 255 / (hi - lo)) clamped to [0, 255]. NaN, an empty range (hi = lo) and no
// range at all (lo > hi: nothing was left to measure) give 0, never a cast of an undefined value.
std::uint8_t scaleToByte(double v, double lo, double hi);

} // namespace textures

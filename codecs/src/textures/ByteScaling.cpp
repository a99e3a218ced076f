/*
 * Maps a value linearly from a measured range to a byte, for instance 5 in [0, 10] to trunc(127.5)
 * = 127.
 */
#include "textures/ByteScaling.h"

#include <cmath>

namespace textures {

std::uint8_t scaleToByte(double v, double lo, double hi) {
    if (!(hi > lo) || std::isnan(v))
        return 0;
    const double scaled = std::trunc((v - lo) * 255.0 / (hi - lo));
    if (!(scaled > 0.0))
        return 0;
    if (scaled >= 255.0)
        return 255;
    return static_cast<std::uint8_t>(scaled);
}

} // namespace textures

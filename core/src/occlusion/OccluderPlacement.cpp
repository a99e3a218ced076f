/*
 * Builds and combines the matrices that carry shapes from one model's coordinates into another's.
 */
#include "occlusion/OccluderPlacement.h"

util::Matrix<float> relativeTranslation(const double modelOrigin[3], const double askingOrigin[3]) {
    util::Matrix<float> t;
    // Subtracting before narrowing keeps small offsets between distant origins: 5000000.25 -
    // 5000000 gives 0.25, while 5000000.25 as a float is already 5000000.
    t.translate(static_cast<float>(modelOrigin[0] - askingOrigin[0]),
                static_cast<float>(modelOrigin[1] - askingOrigin[1]),
                static_cast<float>(modelOrigin[2] - askingOrigin[2]));
    return t;
}

util::Matrix<float> placeAfter(const util::Matrix<float>& shift, const util::Matrix<float>& m) {
    util::Matrix<float> out;
    util::Matrix<float>::multiply(out, shift, m);
    return out;
}

util::Matrix<double> toDouble(const util::Matrix<float>& m) {
    util::Matrix<double> d;
    for (int i = 0; i < 16; ++i)
        d[i] = static_cast<double>(m[i]);
    return d;
}

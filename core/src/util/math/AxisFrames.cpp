/*
 * Builds frames that keep one coordinate axis fixed and take the other two from matrix columns
 * projected onto the plane across it, and converts between frames and matrices.
 */
#include "util/math/AxisFrames.h"

namespace util {

bool projectMatrixAxis(const Matrix<float>& c, int column, int dropped, Vector3<float>& out) {
    out = Vector3<float>(c(0, column) + c(0, 3), c(1, column) + c(1, 3), c(2, column) + c(2, 3));
    out[dropped] = 0.f;
    const float length = out.length();
    // Too short to give a reliable direction. out then holds the unnormalised remainder, which the
    // caller must overwrite.
    if (length < 8e-4f)
        return false;
    out = out * (1.f / length);
    return true;
}

AxisFrame makeAxisAlignedFrame(const Matrix<float>& c, int k) {
    using V = Vector3<float>;
    AxisFrame f;
    if (k == 0) {
        f.x = V(1.f, 0.f, 0.f);
        if (projectMatrixAxis(c, 2, 0, f.z)) {
            // The cross products follow the cyclic order x, y, z to keep the frame right-handed: z
            // (0, 0, 1) and x (1, 0, 0) give y (0, 1, 0).
            f.y = V::cross(f.z, f.x);
        } else {
            projectMatrixAxis(c, 1, 0, f.y);
            f.z = V::cross(f.x, f.y);
        }
    } else if (k == 1) {
        f.y = V(0.f, 1.f, 0.f);
        if (projectMatrixAxis(c, 0, 1, f.x)) {
            f.z = V::cross(f.x, f.y);
        } else {
            projectMatrixAxis(c, 2, 1, f.z);
            f.x = V::cross(f.y, f.z);
        }
    } else {
        // Any k other than 0 or 1 ends up here.
        f.z = V(0.f, 0.f, 1.f);
        if (projectMatrixAxis(c, 0, 2, f.x)) {
            f.y = V::cross(f.z, f.x);
        } else {
            projectMatrixAxis(c, 1, 2, f.y);
            f.x = V::cross(f.y, f.z);
        }
    }
    return f;
}

Matrix<float> matrixFromAxes(const AxisFrame& frame) {
    Matrix<float> m;
    for (int r = 0; r < 3; ++r) {
        m(r, 0) = frame.x[r];
        m(r, 1) = frame.y[r];
        m(r, 2) = frame.z[r];
    }
    return m;
}

// Only the 3 x 3 part is transposed, which inverts it when its axes are orthonormal; the fourth
// column of m is not carried over.
Matrix<float> transposedRotation(const Matrix<float>& m) {
    Matrix<float> t;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            t(r, c) = m(c, r);
    return t;
}

} // namespace util

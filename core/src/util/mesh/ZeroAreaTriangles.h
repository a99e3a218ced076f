#pragma once

// Tells the triangles of a tessellated face that cover no area: GLU emits three corners on one
// line (the reflex corner of an L on the diagonal it would cut) for some corner orders. Such a
// triangle has no normal of its own; the face's other triangles tile it without it.
#include "util/math/Vector.h"

namespace util {

// A corner whose distance to the line through the other two is below this fraction of the face's
// size lies on that line: 0.1 mm on a 10 m face, well inside the 8e-4 within which the mesh
// operations take positions as coincident, and far above the float rounding of a face near the
// origin (about 6e-8 of its size), so that every triangle kept has a well-defined normal.
inline constexpr double ZERO_AREA_HEIGHT_OF_FACE_SIZE = 1e-5;
// A float coordinate is exact only to half a unit in its last place: far from the origin, corners
// within this many float epsilons of the face's largest coordinate of one line cannot be told from
// collinear ones, whatever the face's size (0.5 mm at 1 km).
inline constexpr double ZERO_AREA_HEIGHT_FLOAT_EPSILONS = 4.0;

class ZeroAreaTest {
public:
    // Starts a face; add every corner of its outline and holes before asking.
    void reset();
    void add(const Vector3<float>& corner);
    // True when the corners are on one line within the face's tolerance (coincident corners
    // included).
    bool isZeroArea(const Vector3<float>& a, const Vector3<float>& b, const Vector3<float>& c) const;

private:
    // The distance from a line below which a corner counts as on it, for the corners added.
    double heightTolerance() const;
    // heightTolerance, made once per face: the triangles of one face all ask for it.
    double faceTolerance() const;

    Vector3<double> low;
    Vector3<double> high;
    double largestCoordinate = 0.0;
    bool empty = true;
    mutable double tolerance = 0.0;
    mutable bool toleranceKnown = false;
};

} // namespace util

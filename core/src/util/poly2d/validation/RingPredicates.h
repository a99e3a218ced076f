#pragma once

#include "util/math/Vector.h"

#include <cstdint>
#include <vector>

namespace util::poly2d {

class MultiPolygon;

// One ring of a multipolygon, not owned: vertex k is positions[first + k]; edges (k, k + 1) and
// the closing edge (count - 1, 0). Equality of points is exact throughout.
struct RingView {
    const MultiPolygon* multiPolygon;
    std::uint32_t first;
    std::uint32_t count;
    const std::vector<Vector2<double>>* positions;

    const Vector2<double>& operator[](std::uint32_t k) const { return (*positions)[first + k]; }
    static RingView of(const MultiPolygon& multiPolygon, std::size_t ring);
};

// Even-odd, ray towards +x; a point equal to a vertex sets onVertex and gives false.
bool pointInRing(const Vector2<double>& point, const RingView& ring, bool& onVertex);
// 0: no edges meet; 2: they cross (or, without tolerance, meet at all); 1: they only touch at
// equal corners without crossing.
int ringsContact(const RingView& a, const RingView& b, bool tolerateTouching);
// Whether the chain b0, v, b1 crosses the chain a0, v, a1 at their common vertex v.
bool chainsCrossAtVertex(const Vector2<double>& a0, const Vector2<double>& v, const Vector2<double>& a1,
                         const Vector2<double>& b0, const Vector2<double>& b1);
bool ringSelfIntersects(const RingView& ring);
// The closed regions meet.
bool ringsOverlap(const RingView& a, const RingView& b);
// x lies inside y, touching it at most at equal corners (then touch is set).
bool ringInsideRing(const RingView& x, const RingView& y, bool& touch);

} // namespace util::poly2d

/*
 * Checks a list of multipolygons and stops at the first failure, leaving its text in message. Each
 * polygon is tested alone first, ring by ring and then hole against hole and hole against outer
 * ring; polygons are compared pairwise only after all of them have passed. An empty list is valid,
 * and message is untouched on success.
 */
#include "util/poly2d/validation/ValidateMultiPolygons.h"

#include "util/poly2d/validation/RingPredicates.h"

namespace util::poly2d {

namespace {

bool hasZeroLengthEdge(const RingView& r) {
    // The closing edge of a single corner would join it to itself and be reported.
    if (r.count < 2)
        return false;
    if (r[r.count - 1] == r[0])
        return true;
    for (std::uint32_t k = 1; k < r.count; ++k)
        if (r[k] == r[k - 1])
            return true;
    return false;
}

bool validateOne(const MultiPolygon& m, std::wstring& message) {
    for (std::size_t i = 0; i < m.rings.size(); ++i) {
        const RingView ring = RingView::of(m, i);
        const double area = m.ringArea(i);
        // An area of exactly 0 gives 0 and fails for the outer ring and for holes alike.
        const int orientation = area > 0 ? 1 : (area < 0 ? -1 : 0);
        if (orientation != (i == 0 ? 1 : -1)) {
            message = L"operation: input has wrong orientation.";
            return false;
        }
        // Has to precede the self-intersection test, which would see the edges on both sides of a
        // repeated corner meet there and report a crossing instead.
        if (hasZeroLengthEdge(ring)) {
            message = L"operation: input has zero-length edges.";
            return false;
        }
        if (ringSelfIntersects(ring)) {
            message = L"operation: input is self-intersecting.";
            return false;
        }
    }
    for (std::size_t i = 1; i < m.rings.size(); ++i)
        for (std::size_t j = i + 1; j < m.rings.size(); ++j)
            if (ringsOverlap(RingView::of(m, i), RingView::of(m, j))) {
                message = L"operation: input has overlapping holes.";
                return false;
            }
    for (std::size_t i = 1; i < m.rings.size(); ++i) {
        bool touch = false;
        if (!ringInsideRing(RingView::of(m, i), RingView::of(m, 0), touch)) {
            message = L"operation: input has a hole that is not fully inside.";
            return false;
        }
    }
    return true;
}

// Outer ring of inner lies in one of outer's holes.
bool liesInHole(const MultiPolygon& inner, const MultiPolygon& outer) {
    for (std::size_t h = 1; h < outer.rings.size(); ++h) {
        bool touch = false;
        if (ringInsideRing(RingView::of(inner, 0), RingView::of(outer, h), touch))
            return true;
    }
    return false;
}

} // namespace

bool validateMultiPolygons(const MultiPolygonList& list, std::wstring& message) {
    // The null test comes first because validateOne reads positions through that pointer.
    for (const MultiPolygon* m : list)
        if (m->position == nullptr || !validateOne(*m, message)) {
            if (m->position == nullptr)
                message = L"operation: input has wrong orientation.";
            return false;
        }
    for (std::size_t a = 0; a < list.size(); ++a)
        for (std::size_t b = a + 1; b < list.size(); ++b) {
            const MultiPolygon& ma = *list[a];
            const MultiPolygon& mb = *list[b];
            if (ma.rings.empty() || mb.rings.empty())
                continue;
            // Containment counts as overlap, so an island needs the hole tests, in both directions
            // since either polygon may be the island. A 4..6 square inside a 0..10 square with a
            // 2..8 hole overlaps the outer ring but lies in the hole, and is accepted. Two
            // polygons that share just a corner outside any hole are rejected.
            if (ringsOverlap(RingView::of(ma, 0), RingView::of(mb, 0)) && !liesInHole(mb, ma) && !liesInHole(ma, mb)) {
                message = L"operation: input has overlapping polygons.";
                return false;
            }
        }
    return true;
}

} // namespace util::poly2d

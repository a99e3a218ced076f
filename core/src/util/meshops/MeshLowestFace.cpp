// The face and edge that scope alignment aligns to: the flattest face at the bottom of a mesh,
// the bottom edge of a face, and the most horizontal long edge at the bottom of the mesh.
#include "util/mesh/Mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace util {

namespace {

// Picks reference faces and edges by finding the lowest y and then ranking whatever lies within a
// tolerance of it. Near ties are settled by index or by a margin, so that rounding noise does not
// decide the choice. The two face-level searches share a tolerance that grows with the height,
// while findLowestEdge uses a fixed one and narrows a candidate list in stages. Edges are named by
// their start corner within the face, and the edge runs to the next corner, wrapping at the end.
float bottomTolerance(float ymin) {
    // One thousandth of the height, with a floor for meshes resting at zero: a ymin of 20 gives
    // 0.02, a ymin of 0 gives 1e-8.
    return std::max(1e-8f, std::fabs(ymin * 0.001f));
}

} // namespace

void Mesh::findLowestFace(std::uint32_t& face) const {
    float ymin = std::numeric_limits<float>::max();
    for (const Vector3<float>& v : vertices)
        ymin = std::min(ymin, v.y);
    const float limit = ymin + bottomTolerance(ymin);

    std::vector<std::uint32_t> candidates;
    float flattest = -1.f;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const Polygon& f = faces[i];
        // One corner at the bottom is enough, so walls standing on the ground are candidates too;
        // flatness sorts them out below.
        const bool atBottom = std::any_of(f.vertexIndices.begin(), f.vertexIndices.end(),
                                          [&](std::uint32_t v) { return vertices[v].y <= limit; });
        if (!atBottom)
            continue;
        candidates.push_back(static_cast<std::uint32_t>(i));
        // The absolute value treats faces looking up and down alike.
        flattest = std::max(flattest, std::fabs(f.normal.y));
    }
    // Face 0 is the answer when no face reaches the bottom, also for a mesh without faces, so
    // callers must check for that case themselves.
    face = 0;
    for (std::uint32_t c : candidates) {
        // The first face within 0.01 of the flattest wins, not the flattest itself: with 0.995
        // before 1.0, the face with 0.995 is taken.
        if (flattest - std::fabs(faces[c].normal.y) < 0.01f) {
            face = c;
            return;
        }
    }
}

void Mesh::findLowestEdgeOfFace(int face, std::uint32_t& corner) const {
    const Polygon& f = faces[static_cast<std::size_t>(face)];
    const std::size_t n = f.vertexIndices.size();
    // corner keeps the caller's value for an empty face, so it should be set before the call.
    if (n == 0)
        return;
    // The modulo lets i + 1 run past the last corner, which makes the closing edge an ordinary
    // case.
    auto at = [&](std::size_t i) -> const Vector3<float>& { return vertices[f.vertexIndices[i % n]]; };
    float ymin = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < n; ++i)
        ymin = std::min(ymin, at(i).y);
    const float tol = bottomTolerance(ymin);
    auto nearBottom = [&](std::size_t i) { return std::fabs(at(i).y - ymin) <= tol; };

    // The longest bottom edge; a later one must be clearly longer to replace the earlier.
    bool haveBottom = false;
    float bestLength = 0.f;
    for (std::size_t i = 0; i < n; ++i) {
        if (!nearBottom(i) || !nearBottom(i + 1))
            continue;
        const float lengthSquared = (at(i + 1) - at(i)).lengthSquared();
        // The lengths are squared, so the factor 1.001 asks for about 0.05 percent more length.
        // After 4.0, a later 4.003 does not replace the edge, but 4.01 does.
        if (!haveBottom || lengthSquared > bestLength * 1.001f) {
            haveBottom = true;
            bestLength = lengthSquared;
            corner = static_cast<std::uint32_t>(i);
        }
    }
    if (haveBottom)
        return;

    // Otherwise the rising edge whose upper end is lowest.
    bool haveRising = false;
    float bestTop = 0.f;
    for (std::size_t i = 0; i < n; ++i) {
        // Exactly one end may be near the bottom; this stage matters for a face that touches the
        // bottom only at single corners.
        if (nearBottom(i) == nearBottom(i + 1))
            continue;
        const float top = std::max(at(i).y, at(i + 1).y);
        if (!haveRising || top < bestTop + 0.001f * bestTop) {
            haveRising = true;
            bestTop = top;
            corner = static_cast<std::uint32_t>(i);
        }
    }
}

void Mesh::findLowestEdge(std::uint32_t& face, std::uint32_t& corner) const {
    face = 0;
    corner = 0;
    float ymin = std::numeric_limits<float>::max();
    for (const Vector3<float>& v : vertices)
        ymin = std::min(ymin, v.y);

    struct Candidate {
        std::uint32_t face;
        std::uint32_t start;
        float length;
        float slope;
        float flatness;
    };
    std::vector<Candidate> candidates;
    for (std::size_t fi = 0; fi < faces.size(); ++fi) {
        const Polygon& f = faces[fi];
        const std::size_t n = f.vertexIndices.size();
        for (std::size_t j = 0; j < n; ++j) {
            // The difference is taken in double against a fixed 1e-5, independent of the mesh's
            // height.
            if (std::fabs(static_cast<double>(vertices[f.vertexIndices[j]].y) - ymin) >= 1e-5)
                continue;
            // The edge arriving at the corner, then the edge leaving it.
            for (const std::size_t start : {(j + n - 1) % n, j}) {
                const Vector3<float> d = vertices[f.vertexIndices[(start + 1) % n]] - vertices[f.vertexIndices[start]];
                const float length = d.length();
                // Very short edges have no dependable direction; the next test likewise drops
                // nearly vertical edges, whose horizontal part could not be normalized reliably.
                if (length < 8e-4f)
                    continue;
                Vector3<float> h(d.x, 0.f, d.z);
                if (h.length() < 8e-4f)
                    continue;
                Vector3<float> unitD = d;
                unitD.normalize();
                h.normalize();
                // The slope is the angle between the edge and its horizontal projection, 0 for a
                // level edge. An edge with both ends at the bottom enters twice with equal values,
                // which does not affect the choice.
                candidates.push_back({static_cast<std::uint32_t>(fi), static_cast<std::uint32_t>(start), length,
                                      Vector3<float>::angle(unitD, h), std::fabs(f.normal.y)});
            }
        }
    }
    if (candidates.empty())
        return;

    // The filters run in order of importance: slope, then flatness of the face, then length. Each
    // extreme is taken from what the previous filter left, so reordering them changes the result.
    auto keep = [&candidates](auto predicate) {
        candidates.erase(
            std::remove_if(candidates.begin(), candidates.end(), [&](const Candidate& c) { return !predicate(c); }),
            candidates.end());
    };
    float s = std::numeric_limits<float>::max();
    for (const Candidate& c : candidates)
        s = std::min(s, c.slope);
    // The margin is 0.001 degrees in radians.
    keep([s](const Candidate& c) { return c.slope - s < 1.7453292e-5f; });
    float m = 0.f;
    for (const Candidate& c : candidates)
        m = std::max(m, c.flatness);
    keep([m](const Candidate& c) { return m - c.flatness < 0.01f; });
    float longest = 0.f;
    for (const Candidate& c : candidates)
        longest = std::max(longest, c.length);
    // Lengths within 0.1 percent count as equal: with a longest of 10, 9.995 stays and 9.98 goes.
    keep([longest](const Candidate& c) { return longest - c.length <= 0.001f * longest; });

    // Among equals the lowest face and then the lowest start corner win, whatever order the
    // candidates were gathered in.
    const Candidate& best =
        *std::min_element(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
            return a.face != b.face ? a.face < b.face : a.start < b.start;
        });
    face = best.face;
    corner = best.start;
}

} // namespace util

// After the horizontal cut, neighbouring side faces must meet in one top corner each: a top edge
// too short to keep becomes an apex, and a gap between neighbours' top corners is closed.
#include "util/meshops/envelope/EnvelopeSteps.h"

namespace util {

namespace {

using V3 = Vector3<float>;

// Editable copy of the side faces in ring order, so face j stands between prev(j) and next(j).
// Corners 0 and 1 are the lower edge, corner 2 is where the top meets next(j), and topStart is
// where it meets prev(j). Two neighbours are joined when corner 2 of prev(j) and topStart(j) are
// at the same place.
struct SideFaceLists {
    Mesh::VertexList vertices;
    std::vector<Mesh::IndexList> faces;

    // The size is added before the subtraction because the index is unsigned: with five faces,
    // prev(0) is (0 + 5 - 1) % 5 = 4.
    std::size_t prev(std::size_t j) const { return (j + faces.size() - 1) % faces.size(); }
    std::size_t next(std::size_t j) const { return (j + 1) % faces.size(); }
    bool isTriangle(std::size_t j) const { return faces[j].size() == 3; }
    bool isQuad(std::size_t j) const { return faces[j].size() == 4; }
    // Corner 3 of a quad, the apex of a triangle.
    std::uint32_t topStart(std::size_t j) const { return faces[j].size() >= 4 ? faces[j][3] : faces[j].back(); }
    const V3& at(std::uint32_t v) const { return vertices[v]; }
    // Reads corner 3, so callers test isQuad first.
    float topLength(std::size_t j) const { return (at(faces[j][2]) - at(faces[j][3])).length(); }
    std::uint32_t add(const V3& p) {
        vertices.push_back(p);
        return static_cast<std::uint32_t>(vertices.size() - 1);
    }
    void makeTriangle(std::size_t j, std::uint32_t apex) { faces[j] = {faces[j][0], faces[j][1], apex}; }
    // Corner 3 where there is one, else the face's last corner (its apex).
    void setTopStart(std::size_t j, std::uint32_t v) { faces[j][faces[j].size() >= 4 ? 3 : faces[j].size() - 1] = v; }
};

// Corner 2 of a face is read without a test further on, hence the minimum of three corners; an
// empty list would make prev and next divide by zero.
bool usable(const SideFaceLists& s) {
    for (const Mesh::IndexList& f : s.faces)
        if (f.size() < 3)
            return false;
    return !s.faces.empty();
}

// Collapses quads whose top edge is shorter than shortEdge. Faces change in place, so a quad
// collapsed at j already counts as a triangle when j + 1 is examined. A short top between two
// triangles stays as it is.
void closeShortTops(SideFaceLists& s, float shortEdge) {
    for (std::size_t j = 0; j < s.faces.size(); ++j) {
        if (!s.isQuad(j) || s.topLength(j) >= shortEdge)
            continue;
        const std::size_t p = s.prev(j), n = s.next(j);
        if (s.isTriangle(p) && s.isTriangle(n))
            continue;
        if (s.isTriangle(p) && s.isQuad(n)) {
            s.makeTriangle(j, s.faces[p][2]);
            s.setTopStart(n, s.faces[p][2]);
        } else if (s.isQuad(p) && s.isTriangle(n)) {
            s.makeTriangle(j, s.faces[n][2]);
            s.faces[p][2] = s.faces[n][2];
        } else {
            // With no triangle to supply an apex, all three faces share a new one halfway between
            // the neighbours' corners: ends at x = 1.00 and x = 1.02 give an apex at x = 1.01.
            const std::uint32_t mid = s.add((s.at(s.faces[p][2]) + s.at(s.topStart(n))) * 0.5f);
            s.makeTriangle(j, mid);
            s.setTopStart(n, mid);
            s.faces[p][2] = mid;
        }
    }
}

// Compares corner 2 of the previous face with the top start of face j and makes them one vertex or
// bridges them. t and pc are read afresh for each j, so a repair at j is seen by the faces after
// it.
void closeGaps(SideFaceLists& s, float shortEdge) {
    for (std::size_t j = 0; j < s.faces.size(); ++j) {
        const std::size_t p = s.prev(j), n = s.next(j);
        const std::uint32_t t = s.topStart(j), pc = s.faces[p][2];
        const float gap = (s.at(t) - s.at(pc)).length();
        if (gap <= 8e-4f)
            continue;
        auto midpointRule = [&] {
            const std::uint32_t mid = s.add((s.at(pc) + s.at(s.topStart(j))) * 0.5f);
            s.setTopStart(j, mid);
            s.faces[p][2] = mid;
        };
        // Joins p, j and n in one point, the mean of three corners: x = 0, 3 and 6 give x = 3.
        auto centroidRule = [&] {
            const std::uint32_t c =
                s.add((s.at(s.faces[p][2]) + s.at(s.faces[j][2]) + s.at(s.topStart(n))) * 0.33333334f);
            s.faces[j][2] = c;
            s.setTopStart(n, c);
            s.faces[p][2] = c;
        };
        // A wide gap beside a triangle is bridged instead of pulled shut. A triangle at p becomes
        // a quad with its old apex as corner 3 and t as corner 2, so its new top edge spans the
        // gap.
        if (gap > shortEdge && (s.isTriangle(p) || s.isTriangle(j))) {
            const bool jTriangle = s.isTriangle(j);
            if (s.isTriangle(p)) {
                const std::uint32_t apex = s.faces[p][2];
                s.faces[p] = {s.faces[p][0], s.faces[p][1], t, apex};
            }
            if (jTriangle)
                s.faces[j].push_back(pc);
        } else if (s.isTriangle(p)) {
            if (s.isQuad(j)) {
                s.faces[j][3] = pc;
            } else if (s.isQuad(n)) {
                s.faces[n][3] = pc;
                s.faces[j][2] = pc;
            }
        } else if (s.isQuad(n)) {
            // The top of j is shorter than the gap beside it, so it collapses to its midpoint
            // first; centroidRule then reads that midpoint as corner 2 of j.
            if (s.isQuad(j) && s.topLength(j) < gap) {
                s.makeTriangle(j, s.add((s.at(s.faces[j][2]) + s.at(s.faces[j][3])) * 0.5f));
                centroidRule();
            } else if (s.isTriangle(j)) {
                centroidRule();
            } else {
                midpointRule();
            }
        } else if (!s.isQuad(j)) {
            s.faces[p][2] = s.faces[j][2];
        } else {
            midpointRule();
        }
    }
}

} // namespace

void enforceSideFaces(std::unique_ptr<Mesh>& sideFaces, float shortEdge) {
    SideFaceLists s{sideFaces->vertices, {}};
    for (const Mesh::Polygon& f : sideFaces->faces)
        s.faces.push_back(f.vertexIndices);
    if (!usable(s))
        return;

    // Both conditions are measured before anything is changed. When neither holds, the caller's
    // mesh is left untouched, without a rebuild.
    bool shortTop = false, gap = false;
    for (std::size_t j = 0; j < s.faces.size(); ++j) {
        shortTop = shortTop || (s.isQuad(j) && s.topLength(j) < shortEdge);
        gap = gap || (s.at(s.topStart(j)) - s.at(s.faces[s.prev(j)][2])).length() > 8e-4f;
    }
    if (!shortTop && !gap)
        return;
    if (shortTop)
        closeShortTops(s, shortEdge);
    if (gap)
        closeGaps(s, shortEdge);

    Mesh::PolygonList faces;
    for (const Mesh::IndexList& f : s.faces)
        faces.emplace_back(f);
    // Face count and order are kept, one face per lower edge as before. Collapsed tops leave
    // vertices that no face refers to, which are dropped next.
    sideFaces = std::make_unique<Mesh>("enforced sidefaces", s.vertices, faces);
    sideFaces->removeUnusedVertices();
    sideFaces->updateFaceNormals();
}

} // namespace util

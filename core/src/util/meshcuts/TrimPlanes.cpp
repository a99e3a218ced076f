// Trim by bounded trim planes on the shared face splitter, with the re-joining of survivors.
#include "util/meshcuts/TrimPlanes.h"

#include "util/mesh/GeometricPrimitives.h"
#include "util/mesh/TrimPlane.h"
#include "util/meshops/DuplicateVertices.h"

#include <algorithm>
#include <cfloat>
#include <map>

namespace util {

namespace {

using V = Vector3<float>;

constexpr float PLANE_TOLERANCE = 8e-4f;
constexpr float LOOK_DISTANCE = 10.f;

V unit(V v) {
    v.normalize();
    return v;
}

// A cheap test for parallel planes: the cross product counts as usable when some component exceeds
// 1e-4 in size, which is 1e-8 squared.
float largestSquaredComponent(const V& g) {
    return std::max({g.x * g.x, g.y * g.y, g.z * g.z});
}

// A point of the line where the planes n . X = dn and t . X = dt meet (g = n x t), found with one
// coordinate set to 0; false for (nearly) parallel planes.
bool pointOnPlaneLine(const V& n, float dn, const V& t, float dt, const V& g, V& p) {
    const float gx = g.x * g.x, gy = g.y * g.y, gz = g.z * g.z;
    // Dividing by the largest component of g keeps the result stable. With n = (1,0,0), dn = 2, t
    // = (0,1,0), dt = 3, g is (0,0,1) and the point is (2, 3, 0). On a tie the strict comparisons
    // fall through to a later branch.
    if (gz > gy && gz > gx && gz > 1e-8f) {
        p = V((dn * t.y - n.y * dt) / g.z, (n.x * dt - dn * t.x) / g.z, 0.f);
        return true;
    }
    if (gy > gx && gy > 1e-8f) {
        // The determinant of the x and z equations is n.x * t.z - n.z * t.x, the negative of the y
        // component of n x t.
        const float det = -g.y;
        p = V((dn * t.z - n.z * dt) / det, 0.f, (n.x * dt - dn * t.x) / det);
        return true;
    }
    if (gx > 1e-8f) {
        p = V(0.f, (dn * t.z - n.z * dt) / g.x, (n.y * dt - dn * t.y) / g.x);
        return true;
    }
    return false;
}

// Adds hole face `hole` to the group of face `outer` in a flat hole table, or opens a group.
void addToHoleTable(Mesh::IndexList& holes, std::uint32_t outer, const Mesh::IndexList& added) {
    // The table is a run of groups: outer face, its holes, HOLE_END. The index i stands on group
    // starts only, so a hole number is not mistaken for an outer face. Adding 12 to face 5 turns 5
    // 8 END into 5 8 12 END; for an unlisted face 7 it appends 7 12 END.
    for (std::size_t i = 0; i < holes.size();) {
        std::size_t end = i;
        while (end < holes.size() && holes[end] != Mesh::HOLE_END)
            ++end;
        if (holes[i] == outer) {
            holes.insert(holes.begin() + static_cast<std::ptrdiff_t>(end), added.begin(), added.end());
            return;
        }
        i = end + 1;
    }
    holes.push_back(outer);
    holes.insert(holes.end(), added.begin(), added.end());
    holes.push_back(Mesh::HOLE_END);
}

bool isHoleOfAnother(const Mesh& mesh, std::uint32_t f) {
    return Mesh::HoleMap(mesh.holes).findOuterFace(f) != Mesh::HOLE_END;
}

} // namespace

// Equal codes stay as they are and differing codes become CUT_REPLACED: one emptied and one
// unchanged face mean the mesh as a whole has changed. Once reached, CUT_REPLACED stays.
std::uint32_t Mesh::combineCutResults(std::uint32_t running, std::uint32_t next) {
    return next == CUT_REPLACED || next != running ? static_cast<std::uint32_t>(CUT_REPLACED) : running;
}

// Each edge owns its start corner: a crossing within tolerance of a is accepted at once, one
// within tolerance of b is left to the next edge. That is how a corner hit by two edges gives one
// value.
void getLineCrossingsOfFace(const Mesh& trimPlane, std::size_t face, const V& p, const V& d,
                            std::vector<float>& crossings) {
    const Mesh::IndexList& c = trimPlane.faces[face].vertexIndices;
    const std::size_t n = c.size();
    crossings.clear();
    crossings.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const V& a = trimPlane.vertices[c[i]];
        const V& b = trimPlane.vertices[c[(i + 1) % n]];
        V x;
        float parameter = 0.f;
        if (!intersectLines3d(a, b, p, d, 0, x, parameter))
            continue;
        const float toStart = (x - a).length();
        if (toStart >= PLANE_TOLERANCE) {
            const float edge2 = (b - a).lengthSquared();
            // The point is on the edge's line, so being no farther from either end than the edge
            // is long puts it between them. On an edge of length 4, a point at 3 passes (3 and 1),
            // one at 5 fails.
            if (!((x - a).lengthSquared() <= edge2 && (x - b).lengthSquared() <= edge2 &&
                  (x - b).length() >= PLANE_TOLERANCE))
                continue;
        }
        const float value = (x - p).length();
        // The sign comes from which of p + d and p - d is closer. A crossing three units behind p
        // is 4 from p + d and 2 from p - d, so it is stored as -3.
        crossings.push_back((x - (p + d)).length() > (x - (p - d)).length() ? -value : value);
    }
}

// Looks from the piece's corner mean along w, a direction in the face plane, and lets the nearest
// trim plane hit decide. For n = (0,0,1) and one plane through x = 0 with normal (1,0,0), w is
// (1,0,0). A piece at x = -2 hits the plane at s = 2 and is dropped, as w runs along the normal; a
// piece at x = 2 has the plane behind it, hits nothing and is kept.
bool Mesh::isPieceKeptByTrimPlanes(const Polygon& piece, const TrimPlaneGroup& group) const {
    if (group.empty())
        return true;
    const V& n = piece.normal;
    const V& p0 = vertices[piece.vertexIndices[0]];
    V sum(0.f, 0.f, 0.f);
    for (const auto& plane : group) {
        const V g = V::cross(n, plane->normal());
        // A plane nearly parallel to the piece has no dependable cut line, and its normalised
        // direction would distort the mean.
        if (largestSquaredComponent(g) > 1e-8f)
            sum = sum + unit(g);
    }
    const V u = unit(sum);
    const V w = unit(V::cross(u, n));
    V m(0.f, 0.f, 0.f);
    for (std::uint32_t v : piece.vertexIndices)
        m = m + vertices[v];
    m = m * (1.f / static_cast<float>(piece.vertexIndices.size()));
    const V r = unit((m + w * LOOK_DISTANCE) - m);

    float best = FLT_MAX;
    const TrimPlane* nearest = nullptr;
    std::vector<float> crossings;
    for (const auto& plane : group) {
        const V& t = plane->normal();
        const V& q = plane->point();
        const V g = V::cross(n, t);
        V p;
        if (!pointOnPlaneLine(n, V::dot(n, p0), t, V::dot(t, q), g, p))
            continue;
        const V d = unit(g);
        const V h = V::cross(r, d);
        const float hh = h.lengthSquared();
        if (hh < 1e-8f)
            continue;
        // s and v are the parameters of the closest points of two lines: the look from m along r,
        // and the cut line from p along d. They are a real meeting only if both points agree
        // within 1e-3, whose square is the 1e-6 below. Hits at or behind m, or no nearer than the
        // best so far, are passed over.
        const float s = V::dot(V::cross(p - m, d), h) / hh;
        const float v = V::dot(V::cross(p - m, r), h) / hh;
        const V onRay = m + r * s;
        if ((onRay - (p + d * v)).lengthSquared() > 1e-6f || s <= 0.f || !(s < best))
            continue;
        getLineCrossingsOfFace(plane->mesh(), 0, p, d, crossings);
        if (crossings.empty())
            continue;
        const auto [lo, hi] = std::minmax_element(crossings.begin(), crossings.end());
        const V a = p + d * *lo, b = p + d * *hi;
        const float extent = (b - a).length();
        // A limited group's neighbouring faces meet on their common bisector, and a look along
        // the group's mean direction from a symmetric piece runs onto that seam: a hit within the
        // cut tolerance of a face's end still counts, or the piece would fall between the faces.
        const float reach = extent + PLANE_TOLERANCE;
        // With an extent of 2 the reach is 2.0008: a hit 0.0005 beyond one end is 2.0005 from the
        // other and counts, one 0.001 beyond is 2.001 away and does not.
        if (reach > (onRay - a).length() && reach > (onRay - b).length()) {
            best = s;
            nearest = plane.get();
        }
    }
    return nearest == nullptr || V::dot(w, nearest->normal()) < 0.f;
}

std::uint8_t Mesh::trimFace(std::uint32_t f, const TrimPlaneGroup& group, DistanceCaches& caches) {
    if (faces[f].vertexIndices.empty())
        return CUT_EMPTIED;
    const std::size_t v0 = vertices.size();
    const auto f0 = static_cast<std::uint32_t>(faces.size());
    PolygonList pieces{faces[f]};
    for (std::size_t k = 0; k < group.size(); ++k) {
        // Must run again for every plane, as cutting by the previous one may have added vertices
        // that have no distance yet.
        computeFacePlaneDistances(caches[k], group[k]->mesh(), 0, PLANE_TOLERANCE);
        PolygonList next;
        for (const Polygon& piece : pieces)
            cutPieceByDistances(piece, caches[k], next);
        pieces.swap(next);
    }
    PolygonList survivors;
    for (const Polygon& piece : pieces)
        if (isPieceKeptByTrimPlanes(piece, group))
            survivors.push_back(piece);
    // Nothing was dropped, so the uncut face stays and the pieces are discarded. Vertices made for
    // them are cleared at the end of trimByTrimPlanes.
    if (survivors.size() == pieces.size())
        return CUT_UNCHANGED;
    // Joining goes by shared vertex indices, so coinciding cut points must be welded first.
    // Welding can also collapse slivers to nothing, hence the second test for emptiness.
    mergeCutVertices(v0, vertices, caches, survivors, true);
    if (survivors.empty()) {
        faces[f].clearIndices();
        return CUT_EMPTIED;
    }
    FaceHoleMap loops;
    rejoinPieces(vertices, survivors, loops);
    const bool fIsHole = isHoleOfAnother(*this, f);
    // The first survivor takes the old slot, so references to f stay valid; the others go to the
    // end. With f = 2 and f0 = 10, pieces 0, 1 and 2 become faces 2, 10 and 11.
    faces[f] = survivors[0];
    for (std::size_t i = 1; i < survivors.size(); ++i)
        faces.push_back(survivors[i]);
    // Loops the re-joining encloses are holes of their piece's face; without an entry in the hole
    // table a loop would stand as a face over the area its outer piece already covers.
    auto faceOf = [&](std::uint32_t piece) { return piece == 0 ? f : f0 + piece - 1; };
    if (!fIsHole)
        for (const auto& [piece, loopPieces] : loops) {
            IndexList added;
            for (std::uint32_t h : loopPieces)
                added.push_back(faceOf(h));
            addToHoleTable(holes, faceOf(piece), added);
        }
    return CUT_REPLACED;
}

// Groups act in turn, each on the faces the previous one left.
std::uint32_t Mesh::trimByTrimPlanes(const std::vector<TrimPlaneGroup>& groups) {
    if (vertices.empty())
        return CUT_EMPTIED;
    const std::size_t v0 = vertices.size();
    std::uint32_t overall = CUT_UNCHANGED;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        DistanceCaches caches(groups[g].size());
        // Fixed before the loop, so pieces appended by this group are not tested against it again;
        // the next group sees them.
        const auto faceCount = static_cast<std::uint32_t>(faces.size());
        std::uint32_t code = CUT_EMPTIED;
        for (std::uint32_t f = 0; f < faceCount; ++f) {
            const std::uint8_t c = trimFace(f, groups[g], caches);
            // The first face sets the code. Combining it with the initial CUT_EMPTIED would report
            // CUT_REPLACED for a mesh of unchanged faces.
            code = f == 0 ? c : combineCutResults(code, c);
        }
        if (g == 0 || (overall != CUT_REPLACED && code != CUT_UNCHANGED))
            overall = code;
    }
    if (overall == CUT_REPLACED) {
        // Emptied faces kept their slots while the groups ran, so face numbers held; they are
        // removed only now.
        mergeVertices(8e-4f, v0, 0, true, nullptr, true, false, nullptr);
        removeUnusedVertices();
        removeCollinearVertices(0.5f, false);
        removeEmptyFaces();
        invalidateCaches();
        return CUT_REPLACED;
    }
    if (overall == CUT_EMPTIED && !groups.empty()) {
        removeEmptyFaces();
        removeUnusedVertices();
        return CUT_EMPTIED;
    }
    // Needed even here, since faces found unchanged may have been cut on trial and left vertices
    // behind.
    removeUnusedVertices();
    return CUT_UNCHANGED;
}

} // namespace util

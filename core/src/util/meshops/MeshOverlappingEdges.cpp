// Joining faces whose edges lie on one line and overlap only partly (T-junctions that setbacks
// and offsets leave): the second face is spliced into the first, and its holes move along.
#include "util/mesh/IndexLists.h"
#include "util/mesh/Mesh.h"
#include "util/mesh/MeshPredicates.h"

#include <algorithm>
#include <set>

namespace util {

// Grows faces by taking in neighbours until no pair in a group joins any more, then brings the
// hole list and the derived data up to date. joinFacesAlongOverlappingEdges scans each group, lets
// insertLoop do the splice and empties the absorbed face without erasing it, so the face numbers
// in the groups, the hole list and absorbedBy stay valid between scans. absorbedBy records which
// face took in which; moveHolesOfAbsorbedFaces follows it and writes the flat hole list anew
// through a HoleMap. That must happen before the empty faces are removed, because both are keyed
// by the old face numbers.
void Mesh::HoleMap::addHole(std::uint32_t outer, std::uint32_t hole) {
    holesOfFace[outer].push_back(hole);
    outerOfHole[hole] = outer;
}

// Flattens the map into runs of outer face, its holes, HOLE_END: face 0 with holes 3 and 4 becomes
// 0, 3, 4, HOLE_END. An outer face whose list is empty leaves no run.
void Mesh::HoleMap::toHoleList(IndexList& out) const {
    out.clear();
    for (const auto& [outer, list] : holesOfFace) {
        if (list.empty())
            continue;
        out.push_back(outer);
        out.insert(out.end(), list.begin(), list.end());
        out.push_back(HOLE_END);
    }
}

// Puts all m corners of the other loop in front of corner `position`, beginning at its corner
// `start` and wrapping round. With own corners A B C, position 1, other corners X Y Z and start 2,
// the result is A Z X Y B C. A normal or uv list that this face lacks stays empty.
void Mesh::Polygon::insertLoop(std::size_t position, const Polygon& other, std::size_t start) {
    const std::size_t n = vertexIndices.size(), m = other.vertexIndices.size();
    auto splice = [&](IndexList& own, const IndexList& theirs) {
        if (own.empty())
            return;
        IndexList result(own.begin(), own.begin() + static_cast<std::ptrdiff_t>(position));
        // A list the loop lacks keeps one entry per corner with the entry in front of the loop.
        const std::uint32_t filler = own[(position + n - 1) % n];
        for (std::size_t k = 0; k < m; ++k)
            result.push_back(theirs.empty() ? filler : theirs[(start + k) % m]);
        result.insert(result.end(), own.begin() + static_cast<std::ptrdiff_t>(position), own.end());
        own.swap(result);
    };
    if (n == 0)
        return;
    splice(normalIndices, other.normalIndices);
    for (std::size_t s = 0; s < uvIndices.heldCount(); ++s)
        splice(uvIndices.edit(s), other.uvIndices[s]);
    // The vertex list goes last, though n and m were read up front, so the splices above work with
    // the old corner counts.
    splice(vertexIndices, other.vertexIndices);
    if (position == n)
        edgeNormals = other.edgeNormals;
}

void Mesh::moveHolesOfAbsorbedFaces(const std::map<std::uint32_t, IndexList>& absorbedBy) {
    if (holes.empty())
        return;
    // A copy, since the member list is overwritten at the end while this map still serves as the
    // source.
    const HoleMap old(holes);
    // The faces a face ended up in, following faces that were absorbed in turn.
    auto finalFaces = [&](std::uint32_t face) {
        // Worklist walk along absorbedBy: if face 1 took in face 2 and face 0 later took in face
        // 1, face 2 leads to 1 and then to 0. A face without an entry still stands and is a
        // result; `seen` keeps a face from being followed twice.
        IndexList result, pending{face};
        std::set<std::uint32_t> seen;
        while (!pending.empty()) {
            const std::uint32_t f = pending.back();
            pending.pop_back();
            if (!seen.insert(f).second)
                continue;
            const auto it = absorbedBy.find(f);
            if (it == absorbedBy.end())
                result.push_back(f);
            else
                pending.insert(pending.end(), it->second.begin(), it->second.end());
        }
        std::sort(result.begin(), result.end());
        return result;
    };
    HoleMap rebuilt(IndexList{});
    auto add = [&](std::uint32_t outer, std::uint32_t hole) {
        IndexList& list = rebuilt.holesOfFace[outer];
        if (std::find(list.begin(), list.end(), hole) == list.end())
            rebuilt.addHole(outer, hole);
    };
    for (const auto& [outer, list] : old.holesOfFace) {
        const IndexList targets = finalFaces(outer);
        for (std::uint32_t hole : list) {
            // With one final face the hole goes there untested. With several, it goes to each one
            // that passes the polygon test, and is dropped if none does.
            if (targets.size() == 1) {
                add(targets.front(), hole);
                continue;
            }
            for (std::uint32_t target : targets)
                if (target < faces.size() && hole < faces.size() &&
                    !anyVertexOutsidePolygon(vertices, faces, hole, target))
                    add(target, hole);
        }
    }
    rebuilt.toHoleList(holes);
}

namespace {

// The cross product's length is the area of the parallelogram on x - p and x - q; divided by the
// base |q - p| it gives the height. For p = (0,0,0), q = (2,0,0), x = (1,3,0) that is 36 / 4 = 9,
// the square of 3. A base of almost no length would make the division useless, so the distance to
// p is taken instead.
float squaredDistanceToLine(const Vector3<float>& x, const Vector3<float>& p, const Vector3<float>& q) {
    const float length2 = (q - p).lengthSquared();
    if (length2 < 1e-25f)
        return (x - p).lengthSquared();
    return Vector3<float>::cross(x - p, x - q).lengthSquared() / length2;
}

} // namespace

// Returns the number of joins; 0 means the mesh was left as it was. Each group lists face indices,
// and a face is only compared with later faces of its own group. The angle limit is in radians.
std::uint64_t Mesh::joinFacesAlongOverlappingEdges(const std::vector<IndexList>& groups, float tolerance,
                                                   float angleLimit) {
    const float t2 = tolerance * tolerance;
    const HoleMap holeMap(holes);
    auto isHole = [&](std::uint32_t f) { return holeMap.findOuterFace(f) != HOLE_END; };
    auto longEnough = [&](float length) { return length > tolerance && length > 1e-25f; };
    std::map<std::uint32_t, IndexList> absorbedBy;
    std::uint64_t joins = 0;

    // Edge j of f1 against every edge of f2; true after a join.
    auto tryJoin = [&](std::uint32_t f1, std::size_t j, const Vector3<float>& P, const Vector3<float>& Q,
                       const Vector3<float>& u, float L, std::uint32_t f2) {
        Polygon& a = faces[f1];
        const Polygon& b = faces[f2];
        const std::size_t m = b.vertexIndices.size();
        for (std::size_t d = 0; d < m; ++d) {
            const Vector3<float> R = vertices[b.vertexIndices[d]], S = vertices[b.vertexIndices[(d + 1) % m]];
            Vector3<float> v = S - R;
            float length = 0.f;
            v.normalize(length);
            if (!longEnough(length))
                continue;
            const bool rNear = !(squaredDistanceToLine(R, P, Q) > t2);
            const bool sNear = !(squaredDistanceToLine(S, P, Q) > t2);
            if (!rNear && !sNear)
                continue;
            // An edge touching the line with one end only must run back along it.
            if (rNear != sNear && angleLimit > Vector3<float>::angle(u, v))
                continue;
            // Positions of R and S along the edge, measured from P. The test wants the second edge
            // to run against the first and to reach into it: with L = 10, R at 14 and S at 6 pass,
            // as 14 > tolerance, 6 <= 14 and 10 - 6 = 4 > tolerance. R at 6 and S at 14 run the
            // same way and fail.
            const float r = Vector3<float>::dot(R - P, u), s = Vector3<float>::dot(S - P, u);
            if (!(r > tolerance && !(s > r) && L - s > tolerance))
                continue;
            // The splice edits the face in place, so a failed attempt needs the old loop back; the
            // scan goes on using corner j of it.
            const Polygon backup = a;
            // Starting at S turns P, Q into P, S, ..., R, Q, which keeps the direction of both
            // loops. If S is P or R is Q by index, the repeat is then removed; a vertex that still
            // occurs twice rejects the join.
            a.insertLoop(j + 1, b, (d + 1) % m);
            a.removeConsecutiveDuplicates();
            if (a.vertexIndices.empty() || !allDistinct(a.vertexIndices)) {
                a = backup;
                continue;
            }
            // Emptied, not erased: later scans skip it by its empty vertex list, so a face is
            // absorbed at most once.
            faces[f2].clearIndices();
            absorbedBy[f2].push_back(f1);
            return true;
        }
        return false;
    };
    // A sphere around each face of the group, to pass over faces that no edge line comes near.
    struct Bounds {
        Vector3<double> centre;
        double radius = 0.0;
    };
    std::vector<Bounds> bounds;
    auto boundFaces = [&](const IndexList& group) {
        bounds.assign(group.size(), Bounds());
        for (std::size_t k = 0; k < group.size(); ++k) {
            // Such entries keep the default bounds; the scan rejects these faces before it looks
            // at their bounds.
            if (group[k] >= faces.size() || faces[group[k]].vertexIndices.empty())
                continue;
            AABB<float> box;
            for (std::uint32_t v : faces[group[k]].vertexIndices)
                box.add(vertices[v]);
            const Vector3<float> mid = (box.min + box.max) * 0.5f;
            bounds[k].centre = {mid.x, mid.y, mid.z};
            for (std::uint32_t v : faces[group[k]].vertexIndices) {
                const Vector3<double> p(vertices[v].x, vertices[v].y, vertices[v].z);
                bounds[k].radius = std::max(bounds[k].radius, (p - bounds[k].centre).length());
            }
        }
    };
    // False only when every corner of the face lies well beyond the tolerance from the line
    // through P along u, with room for the rounding of the single-precision test.
    auto mayComeNear = [&](const Bounds& b, const Vector3<float>& P, const Vector3<float>& u, float L) {
        const Vector3<double> p(P.x, P.y, P.z), d(u.x, u.y, u.z);
        const Vector3<double> w = b.centre - p;
        const double along = Vector3<double>::dot(w, d);
        const double off = (w - d * along).length();
        const double reach = w.length() + b.radius + L;
        // The allowance grows with the distance covered relative to the edge length, because a
        // short edge fixes its direction less exactly. For L = 1, reach = 12 and tolerance 0.001
        // it is 0.00144 + 0.00001 + 0.00001 = 0.00146. L must not be zero, which longEnough
        // ensures before the call.
        const double slack = 1e-5 * reach * reach / L + 1e-5 + 0.01 * tolerance;
        return off <= b.radius + tolerance + slack;
    };
    // One scan of a group: faces in order, their edges in order, later faces of the group.
    auto scan = [&](const IndexList& group) {
        // Computed anew for each scan, since a join has enlarged one face and emptied another.
        boundFaces(group);
        for (std::size_t i = 0; i < group.size(); ++i) {
            const std::uint32_t f1 = group[i];
            if (f1 >= faces.size())
                continue;
            for (std::size_t j = 0; j < faces[f1].vertexIndices.size(); ++j) {
                const Mesh::IndexList& c = faces[f1].vertexIndices;
                const Vector3<float> P = vertices[c[j]], Q = vertices[c[(j + 1) % c.size()]];
                Vector3<float> u = Q - P;
                float L = 0.f;
                u.normalize(L);
                if (!longEnough(L))
                    continue;
                for (std::size_t k = i + 1; k < group.size(); ++k) {
                    const std::uint32_t f2 = group[k];
                    // A hole is joined only with a hole and an outer face only with an outer face.
                    // The order matters: the range and empty checks come before anything that
                    // reads the face or its bounds.
                    if (f2 >= faces.size() || f2 == f1 || faces[f2].vertexIndices.empty() || isHole(f1) != isHole(f2) ||
                        !mayComeNear(bounds[k], P, u, L))
                        continue;
                    // Stop at once after a join: the corner list being walked has changed and the
                    // bounds of f1 are out of date.
                    if (tryJoin(f1, j, P, Q, u, L, f2))
                        return true;
                }
            }
        }
        return false;
    };
    // Each join empties one more face, so the repeated scans come to an end.
    for (const IndexList& group : groups)
        while (scan(group))
            ++joins;
    if (joins == 0)
        return 0;
    moveHolesOfAbsorbedFaces(absorbedBy);
    removeEmptyFaces();
    updateFaceNormals();
    snapShortEdges(8e-4f);
    invalidateCaches();
    return joins;
}

} // namespace util

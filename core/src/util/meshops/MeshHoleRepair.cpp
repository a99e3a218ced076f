// Hole validation: holes that do not lie properly inside their outer face, or that overlap an
// earlier hole of the same face, are removed; holes running the same way as their outer face are
// turned around. Faces with many holes or many corners are checked through box octrees so that
// each hole meets only the outer edges and accepted holes near it.
#include "util/mesh/HoleListSanitizer.h"
#include "util/mesh/Mesh.h"
#include "util/mesh/MeshPredicates.h"
#include "util/mesh/Octree.h"
#include "util/meshops/ProjectedPolygonBox.h"

#include <algorithm>

namespace util {

// Each hole is judged against its outer face alone: it is cleared when the outer face is empty,
// when an outer corner lies inside it, when one of its own corners lies outside the outer face, or
// when the outlines cross. Holes of one face are not compared with each other here, and none is
// turned. Clearing leaves the emptied face in its slot, so the indices in the map stay usable
// throughout the loop.
void Mesh::removeInvalidHoles() {
    if (holes.empty())
        return;
    const HoleMap map(holes);
    for (const auto& [outer, holeList] : map.holesOfFace) {
        if (outer >= faces.size())
            continue;
        for (std::uint32_t hole : holeList) {
            if (hole >= faces.size() || hole == outer || faces[hole].vertexIndices.empty())
                continue;
            if (faces[outer].vertexIndices.empty() || anyVertexInsidePolygon(vertices, faces, outer, hole) ||
                anyVertexOutsidePolygon(vertices, faces, hole, outer) ||
                facesEdgesIntersect(vertices, faces[hole], faces[outer]))
                faces[hole].clearIndices();
        }
    }
}

namespace {

using HoleBoxOctree = BBoxOctree<std::uint32_t, float>;

// The comparisons are strict, so boxes that merely touch count as overlapping: a maximum of 2
// against a minimum of 2 passes on that axis.
bool boxesOverlap(const AABB<float>& a, const AABB<float>& b) {
    for (int i = 0; i < 3; ++i)
        if (a.max[i] < b.min[i] || b.max[i] < a.min[i])
            return false;
    return true;
}

// Entries of the octree whose boxes meet the box (closed intervals).
template <typename T> std::vector<T> findOverlapping(const BBoxOctree<T, float>& octree, const AABB<float>& box) {
    std::vector<T> found;
    // The query narrows the search to nodes; an entry in such a node can still miss the box, so
    // each is tested again.
    for (std::uint32_t node : octree.queryBox(0, 0, octree.getCenter(), octree.getHalfSize(), box))
        for (const auto& entry : octree.findNode(node)->entries)
            if (boxesOverlap(entry.box, box))
                found.push_back(entry.key);
    return found;
}

// True when hole d overlaps hole e: a corner of either inside the other or crossing outlines.
bool holesConflict(const Mesh::VertexList& v, const Mesh::PolygonList& faces, std::uint32_t d, std::uint32_t e) {
    // Both kinds of test are needed: two bars crossing like a plus sign have no corner inside each
    // other, while a hole nested in another has no crossing edges.
    return anyVertexInsidePolygon(v, faces, d, e) || anyVertexInsidePolygon(v, faces, e, d) ||
           facesEdgesIntersect(v, faces[e], faces[d]);
}

// Works on the mesh's own faces and adds to the caller's counters through references, so it must
// not outlive either.
class HoleChecker {
public:
    HoleChecker(Mesh& mesh, std::uint64_t& removed, std::uint64_t& inverted)
        : faces(mesh.faces), vertices(mesh.vertices), removed(removed), inverted(inverted) {}

    // Only empties the face. Its index stays valid for the rest of the walk, and later checks skip
    // it because it has no corners.
    void remove(std::uint32_t hole) {
        faces[hole].clearIndices();
        ++removed;
    }
    void orient(std::uint32_t outer, std::uint32_t hole) {
        // A positive dot product means both normals point to the same side, as with (0,0,1) and
        // (0,0,1); a product of zero leaves the hole as it is.
        if (Vector3<float>::dot(faces[outer].normal, faces[hole].normal) > 0.f) {
            faces[hole].reverse();
            ++inverted;
        }
    }
    // A hole the table names but that is not a usable face of its own is left alone.
    bool checkable(std::uint32_t outer, std::uint32_t hole) const {
        return hole < faces.size() && hole != outer && !faces[hole].vertexIndices.empty();
    }

    void direct(std::uint32_t c, const Mesh::IndexList& entryHoles) {
        for (std::size_t i = 0; i < entryHoles.size(); ++i) {
            const std::uint32_t d = entryHoles[i];
            if (!checkable(c, d))
                continue;
            if (facesShareVertexPosition(vertices, faces[c], faces[d]) ||
                anyVertexInsidePolygon(vertices, faces, c, d) || facesEdgesIntersect(vertices, faces[c], faces[d]) ||
                anyVertexOutsidePolygon(vertices, faces, d, c)) {
                remove(d);
                continue;
            }
            bool overlaps = false;
            // Only earlier holes are compared, and those already removed are empty and fail
            // checkable. If B overlaps A and C overlaps only B, then B goes and C stays.
            for (std::size_t j = 0; j < i && !overlaps; ++j) {
                const std::uint32_t e = entryHoles[j];
                if (checkable(c, e) && e != d)
                    overlaps = holesConflict(vertices, faces, d, e);
            }
            if (overlaps)
                remove(d);
            else
                orient(c, d);
        }
    }

    void withOctrees(std::uint32_t c, const Mesh::IndexList& entryHoles) {
        const Mesh::Polygon& outer = faces[c];
        const int axis = dominantAxis(outer.normal);
        AABB<float> outerBox;
        extendProjectedPolygonBox(outerBox, vertices, outer, axis);
        Vector3<float> centre;
        float extent = 0.f;
        for (int a = 0; a < 3; ++a) {
            // The trees cover a cube around the outer face's box, sized by its longest side: a box
            // of 10 by 4 gives a half size of 5.
            centre[a] = (outerBox.min[a] + outerBox.max[a]) * 0.5f;
            extent = std::max(extent, outerBox.max[a] - outerBox.min[a]);
        }
        EdgeBoxOctree edges(octreeDepthForCount(outer.vertexIndices.size()), centre, extent * 0.5f);
        HoleBoxOctree accepted(octreeDepthForCount(entryHoles.size()), centre, extent * 0.5f);
        addProjectedPolygonEdges(edges, vertices, outer, axis);

        for (std::size_t i = 0; i < entryHoles.size(); ++i) {
            const std::uint32_t d = entryHoles[i];
            if (!checkable(c, d))
                continue;
            AABB<float> box;
            extendProjectedPolygonBox(box, vertices, faces[d], axis);
            bool conflict = false;
            for (const auto& [a, b] : findOverlapping(edges, box)) {
                // The edge is wrapped as a two-corner polygon so that the polygon predicates
                // accept it. Two points span no plane, so it borrows the outer normal.
                Mesh::Polygon edge(Mesh::IndexList{a, b});
                edge.normal = outer.normal;
                if (facesShareVertexPosition(vertices, edge, faces[d]) ||
                    anyVertexInsidePolygon(vertices, edge, faces[d]) ||
                    edgeCrossesPolygonEdges(vertices, a, b, axis, faces[d])) {
                    conflict = true;
                    break;
                }
            }
            // A hole whose box meets no outer edge may lie wholly inside or wholly outside the
            // face, so this test still runs against the complete outer polygon.
            if (!conflict)
                conflict = anyVertexOutsidePolygon(vertices, faces, d, c);
            if (!conflict)
                for (std::uint32_t e : findOverlapping(accepted, box))
                    if (e != d && holesConflict(vertices, faces, d, e)) {
                        conflict = true;
                        break;
                    }
            if (conflict) {
                remove(d);
                continue;
            }
            // Inserted only after passing every test, so a rejected hole can't cause the removal
            // of a later one. Turning the hole afterwards keeps its corners, and so its box.
            accepted.insert(box, d);
            orient(c, d);
        }
    }

private:
    Mesh::PolygonList& faces;
    Mesh::VertexList& vertices;
    std::uint64_t& removed;
    std::uint64_t& inverted;
};

} // namespace

void Mesh::repairHoles(std::uint64_t& illegalEntries, std::uint64_t& removedHoles, std::uint64_t& invertedHoles,
                       bool validateTable) {
    // The counters are reset before the early return, so a mesh without holes reports zeros.
    illegalEntries = removedHoles = invertedHoles = 0;
    if (holes.empty())
        return;
    if (validateTable) {
        std::vector<std::uint32_t> sanitized;
        sanitizeHoleList(holes.data(), holes.size(), faces.size(), sanitized);
        // Has to be taken before the assignment below, while holes still has its old length.
        illegalEntries = holes.size() - sanitized.size();
        holes.assign(sanitized.begin(), sanitized.end());
    }

    const bool large = vertices.size() > 100 || holes.size() > 20;
    HoleChecker checker(*this, removedHoles, invertedHoles);
    const IndexList table = holes;
    // The table is a run of groups, each an outer face, its holes and HOLE_END: 0, 3, 4, HOLE_END,
    // 1, 5, HOLE_END gives face 0 the holes 3 and 4, and face 1 the hole 5.
    std::size_t i = 0;
    while (i < table.size()) {
        const std::uint32_t c = table[i++];
        IndexList entryHoles;
        for (; i < table.size() && table[i] != HOLE_END; ++i)
            entryHoles.push_back(table[i]);
        ++i;
        // An untrusted table may name faces that do not exist; nothing can be checked against them.
        if (c >= faces.size())
            continue;
        const std::size_t n = entryHoles.size();
        // Five holes in a 40-corner face are compared directly however big the mesh is; 21 holes,
        // or an outer face of 101 corners in a large mesh, make the octrees worth building.
        bool octree = large && (n > 20 || (n > 0 && faces[c].vertexIndices.size() > 100));
        const int axis = dominantAxis(faces[c].normal);
        // The octree path projects everything along the outer face's dominant axis, so a single
        // hole with another axis, or with an index out of range, sends the whole group to the
        // direct checks.
        for (std::size_t k = 0; octree && k < n; ++k)
            octree = entryHoles[k] < faces.size() && dominantAxis(faces[entryHoles[k]].normal) == axis;
        if (octree)
            checker.withOctrees(c, entryHoles);
        else
            checker.direct(c, entryHoles);
    }

    // Waits until the walk is over, because the table refers to faces by index.
    if (removedHoles != 0) {
        removeEmptyFaces();
        removeUnusedVertices();
    }
    // Runs even when nothing was removed, since holes may have been turned or table entries
    // dropped.
    invalidateCaches();
}

} // namespace util

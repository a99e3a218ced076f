// Joining of neighbouring faces that lie in one plane, across the edges they share, with the hole
// table kept right: holes that share edges are joined, a face that exactly fills a hole cancels
// it, and loops that close off inside a joined face become holes or faces of their own.
#include "util/mesh/IndexLists.h"
#include "util/mesh/Mesh.h"
#include "util/mesh/MeshConnectivity.h"
#include "util/mesh/MeshMaterial.h"
#include "util/mesh/MeshPredicates.h"
#include "util/meshops/FaceLoops.h"

#include <boost/dynamic_bitset.hpp>

#include <algorithm>
#include <cmath>
#include <set>

namespace util {

namespace {

// Works in repeated sweeps over the edges: each one sorts the mergeable edges by angle, joins the
// faces beside them and, if anything was joined, rebuilds the hole table from a record of which
// face went into which. Merged faces stay behind as empty slots, so indices hold until the sweeps
// end. Sweeps that accept only simple outlines run until they find nothing, then sweeps that may
// split off loops do the same. With a tolerance of zero or more, holes finally get their own
// nudged copies of vertices they share with their outer face.
std::size_t cornerOf(const Mesh::Polygon& f, std::uint32_t vertex) {
    const auto it = std::find(f.vertexIndices.begin(), f.vertexIndices.end(), vertex);
    return static_cast<std::size_t>(it - f.vertexIndices.begin());
}

class CoplanarMerger {
public:
    CoplanarMerger(Mesh& mesh, float tolerance, bool respectTexCoords, const VertexSelection* selection)
        : mesh(mesh), faces(mesh.faces), tolerance(tolerance), respectTexCoords(respectTexCoords),
          selection(selection) {}

    std::uint64_t sweep(bool loopsAllowed) {
        pass2 = loopsAllowed;
        // Hole questions during the sweep are answered from the table as it stood at the start;
        // merges since then are covered by resolve().
        holeMap = std::make_unique<Mesh::HoleMap>(mesh.holes);
        const MeshConnectivity connectivity(mesh, selection, 1);
        mergedInto.clear();
        changed.clear();
        newHoles.clear();
        // Taken before any loops are appended, so that the rebuild can tell old faces from new
        // ones.
        const std::size_t faceCount = faces.size();

        std::vector<std::pair<float, std::size_t>> candidates;
        for (std::size_t e = 0; e < connectivity.edges.size(); ++e) {
            const MeshConnectivity::Edge& edge = connectivity.edges[e];
            std::uint32_t a, b;
            float angle;
            if (!facePair(edge, a, b) || !angleTest(a, b, angle))
                continue;
            // Both ends of the edge have to match between the two faces, otherwise the join would
            // run across a texture seam.
            if (respectTexCoords &&
                !(mesh.faceCornersMatch(a, b, cornerOf(faces[a], edge.first), cornerOf(faces[b], edge.first)) &&
                  mesh.faceCornersMatch(a, b, cornerOf(faces[a], edge.second), cornerOf(faces[b], edge.second))))
                continue;
            candidates.push_back({angle, e});
        }
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        // Candidates within 0.1 degree of a group's first angle count as equal and go in edge order.
        for (std::size_t g = 0; g < candidates.size();) {
            std::size_t end = g + 1;
            // The comparison is with the group's first angle, not the previous one: 0, 0.08 and
            // 0.15 degrees give the groups {0, 0.08} and {0.15}.
            while (end < candidates.size() && candidates[end].first < candidates[g].first + 0.0017453292f)
                ++end;
            std::sort(candidates.begin() + static_cast<std::ptrdiff_t>(g),
                      candidates.begin() + static_cast<std::ptrdiff_t>(end),
                      [](const auto& x, const auto& y) { return x.second < y.second; });
            g = end;
        }

        std::uint64_t count = 0;
        for (const auto& candidate : candidates)
            count += tryMerge(connectivity.edges[candidate.second]);
        if (count == 0)
            return 0;
        rebuildHoleTable(faceCount);
        return count;
    }

private:
    bool isHole(std::uint32_t f) const { return holeMap->findOuterFace(f) != Mesh::HOLE_END; }

    // Follows emptied faces to the one that took their place. With 7 merged into 4 and 4 into 2,
    // resolve(7) gives 2. The walk ends at a face that has corners or has no entry, so the result
    // can still be empty and callers check it with usable().
    std::uint32_t resolve(std::uint32_t f) const {
        for (;;) {
            if (f >= faces.size() || !faces[f].vertexIndices.empty())
                return f;
            const auto it = mergedInto.find(f);
            if (it == mergedInto.end())
                return f;
            f = it->second;
        }
    }
    std::uint32_t resolvedOuter(std::uint32_t hole) const { return resolve(holeMap->findOuterFace(hole)); }
    bool usable(std::uint32_t f) const { return f < faces.size() && !faces[f].vertexIndices.empty(); }

    // Picks the two faces to join across an edge. Two holes qualify only if they belong to the
    // same outer face, after earlier merges are followed. On an edge with more than two users only
    // a pair of such holes is accepted: with faces 3 and 4 and holes 8 and 9 of one face, the pair
    // is 8 and 9.
    bool facePair(const MeshConnectivity::Edge& edge, std::uint32_t& a, std::uint32_t& b) const {
        const auto& users = edge.faces;
        if (users.size() == 2) {
            a = users[0];
            b = users[1];
            if (a == b)
                return false;
            return !(isHole(a) && isHole(b) && resolvedOuter(a) != resolvedOuter(b));
        }
        if (users.size() < 2)
            return false;
        std::vector<std::uint32_t> holeUsers;
        for (std::uint32_t f : users)
            if (isHole(f))
                holeUsers.push_back(f);
        if (holeUsers.size() != 2 || holeUsers[0] == holeUsers[1] ||
            resolvedOuter(holeUsers[0]) != resolvedOuter(holeUsers[1]))
            return false;
        a = holeUsers[0];
        b = holeUsers[1];
        return true;
    }

    // Two holes pass whatever the tolerance is, and their angle of 0 sorts them to the front.
    // Other pairs need an angle strictly below the tolerance, so a tolerance of 0 rejects even
    // exactly parallel faces.
    bool angleTest(std::uint32_t a, std::uint32_t b, float& angle) const {
        angle = 0.f;
        if (isHole(a) && isHole(b))
            return true;
        if (tolerance < 0.f)
            return false;
        // A hole stands for its outer face.
        const std::uint32_t ra = isHole(a) ? resolvedOuter(a) : a;
        const std::uint32_t rb = isHole(b) ? resolvedOuter(b) : b;
        if (!usable(ra) || !usable(rb))
            return false;
        angle = Vector3<float>::angle(faces[ra].normal, faces[rb].normal);
        return tolerance > angle;
    }

    // Joins the faces at one edge and returns how many shared edges went away, or 0 if the merge
    // was refused. The edge comes from the connectivity built at the start of the sweep, so its
    // faces may have changed since.
    std::uint64_t tryMerge(const MeshConnectivity::Edge& edge) {
        std::uint32_t a, b;
        if (!facePair(edge, a, b))
            return 0;
        if (changed.count(a) != 0 || changed.count(b) != 0) {
            // While loops are allowed, a face takes part in one merge per sweep; its other edges
            // wait for the next sweep, which builds fresh connectivity.
            if (pass2)
                return 0;
            a = resolve(a);
            b = resolve(b);
            // The faces now standing for a and b may have other normals than when the edge was
            // chosen, so the angle is tested again.
            float angle;
            if (!usable(a) || !usable(b) || a == b || !angleTest(a, b, angle))
                return 0;
        }
        // With one hole in the pair, the hole is always a. What is left of it then stays in its
        // own slot and b is the one that empties, so holeB implies holeA below.
        if (isHole(b) && !isHole(a))
            std::swap(a, b);
        const bool holeA = isHole(a), holeB = isHole(b);
        const Mesh::Polygon backupA = faces[a], backupB = faces[b];
        const std::size_t cornersA = backupA.vertexIndices.size(), cornersB = backupB.vertexIndices.size();

        mergeFacesWithSharedEdge(mesh.vertices, faces[a], faces[b], edge.first);
        // A successful join leaves b empty; if b still has corners, nothing is recorded.
        if (!faces[b].vertexIndices.empty())
            return 0;
        // Appending to faces can invalidate this reference, so the code that adds loops further
        // down indexes faces[a] again.
        Mesh::Polygon& joined = faces[a];
        auto restore = [&]() {
            faces[a] = backupA;
            faces[b] = backupB;
        };
        // A normal pointing against the old one means the join turned the outline over, so both
        // faces are put back.
        if (!joined.vertexIndices.empty() && Vector3<float>::dot(backupA.normal, joined.normal) < 0.f) {
            restore();
            return 0;
        }
        // A vertex that occurs twice means the outline touches itself and encloses a loop; without
        // one, the join is finished here.
        if (joined.vertexIndices.empty() || allDistinct(joined.vertexIndices)) {
            // Each dissolved edge takes one side from both outlines, hence the half: two quads
            // joined into 6 corners give (4 + 4 - 6) / 2 = 1.
            const std::uint64_t count = (cornersA + cornersB - joined.vertexIndices.size()) / 2;
            changed.insert(a);
            changed.insert(b);
            // A face that fills part of a hole becomes part of the hole's outer face, so later
            // lookups of b, including those for holes b had itself, must lead there and not to the
            // hole.
            if (holeA && !holeB)
                mergedInto[b] = resolvedOuter(a);
            else if (joined.vertexIndices.empty())
                mapIfOuterKnown(b, a);
            else
                mergedInto[b] = a;
            return count;
        }
        // Outlines with loops are left as they were until the sweeps that can split them.
        if (!pass2) {
            restore();
            return 0;
        }
        Mesh::PolygonList loops;
        extractAndRemoveHoles(mesh.vertices, faces[a], loops, false);
        if (faces[a].vertexIndices.size() < 3) {
            restore();
            return 0;
        }
        const auto firstNew = static_cast<std::uint32_t>(faces.size());
        const Material material = mesh.getFaceMaterial(a);
        // Appended faces fall into the last material range. If that range has another material
        // than a, a new one has to start at the first loop.
        if (!mesh.faceRangeMaterials.empty() && !haveEqualOwnValues(mesh.faceRangeMaterials.back(), material)) {
            mesh.faceRangeStarts.push_back(firstNew);
            mesh.faceRangeMaterials.push_back(material);
        }
        std::uint64_t count = (cornersA + cornersB - faces[a].vertexIndices.size()) / 2;
        for (Mesh::Polygon& loop : loops) {
            // The edges of a loop still exist and must not count as merged. Two outlines of 8
            // corners that leave 6 outside and a loop of 6 give (16 - 6) / 2 = 5, less 3, so 2
            // edges.
            count -= loop.vertexIndices.size() / 2;
            faces.push_back(std::move(loop));
        }
        const auto endNew = static_cast<std::uint32_t>(faces.size());

        if (holeA && holeB) {
            // The joined holes enclose new faces; other holes of the outer face that lie in one of
            // them move there, as copies.
            const std::uint32_t outer = holeMap->findOuterFace(a);
            // The outer face is looked up unresolved, because the map lists holes under the
            // indices from the start of the sweep.
            if (const Mesh::IndexList* siblings = holeMap->find(outer)) {
                for (std::uint32_t h : *siblings) {
                    const std::uint32_t rh = resolve(h);
                    if (!usable(rh) || rh == a)
                        continue;
                    // One corner decides for the whole hole, which relies on holes not crossing
                    // the outline of a new face.
                    Mesh::Polygon firstCorner(Mesh::IndexList{faces[rh].vertexIndices.front()});
                    for (std::uint32_t f = firstNew; f < faces.size(); ++f) {
                        if (!anyVertexInsidePolygon(mesh.vertices, firstCorner, faces[f]))
                            continue;
                        // The index is noted before the append, when the size is still the slot
                        // the copy will get.
                        newHoles[f].push_back(static_cast<std::uint32_t>(faces.size()));
                        Mesh::Polygon copy = faces[rh];
                        faces.push_back(std::move(copy));
                        // The emptied original is no longer usable, so the rebuild drops it from
                        // its former outer face.
                        faces[rh].clearIndices();
                        break;
                    }
                }
            }
            mergedInto[b] = a;
        } else {
            // A face that splits a hole into pieces leaves several holes, and all of them belong
            // to the hole's outer face. Whether a loop really is a hole is settled by its winding
            // in rebuildHoleTable().
            const std::uint32_t owner = holeA ? resolvedOuter(a) : a;
            for (std::uint32_t f = firstNew; f < endNew; ++f)
                newHoles[owner].push_back(f);
            mergedInto[b] = owner;
        }
        changed.insert(a);
        changed.insert(b);
        return count;
    }

    // A face that absorbed b and vanished with it: b stands for a's outer face when a has one;
    // otherwise b keeps no entry and resolves to itself.
    void mapIfOuterKnown(std::uint32_t b, std::uint32_t a) {
        if (isHole(a))
            mergedInto[b] = resolvedOuter(a);
    }

    // Builds the table from the old entries, with both outer face and hole resolved to what they
    // have become, and from the holes found in this sweep. It runs after the last merge of the
    // sweep, since it needs the complete mergedInto.
    void rebuildHoleTable(std::size_t faceCount) {
        std::map<std::uint32_t, Mesh::IndexList> builder;
        auto add = [&](std::uint32_t outer, std::uint32_t hole) {
            Mesh::IndexList& list = builder[outer];
            // Merged holes resolve to the same face and would otherwise be listed twice.
            if (hole != outer && std::find(list.begin(), list.end(), hole) == list.end())
                list.push_back(hole);
        };
        for (const auto& [f, faceHoles] : holeMap->holesOfFace) {
            if (f >= faceCount)
                continue;
            const std::uint32_t u = resolve(f);
            for (std::uint32_t h : faceHoles) {
                const std::uint32_t rh = resolve(h);
                if (usable(rh))
                    add(u, rh);
            }
        }
        if (pass2) {
            for (const auto& [f, list] : newHoles) {
                const std::uint32_t u = resolve(f);
                for (std::uint32_t h : list) {
                    // A closed-off loop wound like the face around it is no hole of it.
                    if (!usable(u) || Vector3<float>::dot(faces[u].normal, faces[h].normal) > 0.f)
                        faces[h].clearIndices();
                    else
                        add(u, h);
                }
            }
        }
        Mesh::IndexList table;
        // Each outer face is written with its holes and an end mark: face 2 with holes 5 and 7
        // becomes 2, 5, 7, HOLE_END. Faces left without holes are skipped.
        for (const auto& [outer, list] : builder) {
            if (list.empty())
                continue;
            table.push_back(outer);
            table.insert(table.end(), list.begin(), list.end());
            table.push_back(Mesh::HOLE_END);
        }
        mesh.holes.swap(table);
    }

    Mesh& mesh;
    Mesh::PolygonList& faces;
    const float tolerance;
    const bool respectTexCoords;
    const VertexSelection* selection;
    // Set for each sweep; true allows outlines that have to be split into loops.
    bool pass2 = false;
    std::unique_ptr<Mesh::HoleMap> holeMap;
    // Leads from a face emptied in this sweep to the face that now stands for it.
    std::map<std::uint32_t, std::uint32_t> mergedInto;
    // Faces altered in this sweep, for which the connectivity is out of date.
    std::set<std::uint32_t> changed;
    // Outer face to the holes appended during this sweep; filled only when loops are allowed.
    std::map<std::uint32_t, Mesh::IndexList> newHoles;
};

} // namespace

// Returns the number of edges dissolved, not of faces removed. With keepEmptyFaces the emptied
// slots stay, so face indices from before the call still fit, though loops may have been appended.
std::uint64_t Mesh::mergeCoplanarFaces(float toleranceDegrees, bool respectTexCoords, bool keepEmptyFaces,
                                       VertexSelection* selection) {
    if (faces.size() < 2)
        return 0;
    const float tolerance = toleranceDegrees * 0.017453292f;
    // A negative tolerance permits only joins between holes, so without holes there is nothing to
    // do.
    if (tolerance < 0.f && holes.empty())
        return 0;
    CoplanarMerger merger(*this, tolerance, respectTexCoords, selection);
    std::uint64_t total = 0;
    for (bool loopsAllowed : {false, true})
        for (;;) {
            const std::uint64_t count = merger.sweep(loopsAllowed);
            total += count;
            if (count == 0)
                break;
        }
    invalidateCaches();
    if (!keepEmptyFaces) {
        removeEmptyFaces();
        removeUnusedVertices(selection);
    }
    if (tolerance >= 0.f)
        separateHoleVertices(selection);
    return total;
}

// Gives holes their own copy of a vertex they share with their outer face, and moves faces that
// fill such a hole along with it. If face 1, its hole 4 and a face 6 filling that hole meet at a
// vertex, face 1 keeps it while 4 and 6 share one new copy.
void Mesh::separateHoleVertices(VertexSelection* selection) {
    if (holes.empty())
        return;
    PolygonList& polygons = getPrimaryPolygons();
    const std::size_t vertexCount = vertices.size();
    std::vector<std::vector<std::uint32_t>> users(vertexCount);
    for (std::size_t p = 0; p < polygons.size(); ++p)
        for (std::uint32_t v : polygons[p].vertexIndices)
            if (v < vertexCount && (users[v].empty() || users[v].back() != p))
                users[v].push_back(static_cast<std::uint32_t>(p));
    const HoleMap map(holes);
    auto outerOf = [&](std::uint32_t p) { return map.findOuterFace(p); };
    auto uses = [&](std::uint32_t p, std::uint32_t v) {
        // cornerOf() returns the corner count for a vertex that is not in the outline.
        return p < polygons.size() && cornerOf(polygons[p], v) < polygons[p].vertexIndices.size();
    };

    for (std::uint32_t v = 0; v < vertexCount; ++v) {
        const std::vector<std::uint32_t>& list = users[v];
        if (list.size() < 2)
            continue;
        // Users left at -1 keep the original vertex; those with the same number share one copy.
        std::vector<int> group(list.size(), -1);
        int groups = 0;
        bool detachedSeen = false;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::uint32_t outer = outerOf(list[i]);
            if (outer == HOLE_END)
                continue;
            // A hole that touches its outer face here is always split off. Of the holes whose
            // outer face does not use the vertex, the first keeps it and the others get copies.
            if (uses(outer, v))
                group[i] = groups++;
            else if (detachedSeen)
                group[i] = groups++;
            else
                detachedSeen = true;
        }
        if (groups == 0)
            continue;
        // Faces that fill a hole around the vertex follow that hole.
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (group[i] >= 0 || outerOf(list[i]) != HOLE_END)
                continue;
            const IndexList* ownHoles = map.find(list[i]);
            for (std::size_t j = 0; j < list.size(); ++j) {
                if (group[j] < 0 || outerOf(list[j]) == HOLE_END)
                    continue;
                // The face around a hole must not follow it, or the two would stay joined at this
                // vertex.
                if (ownHoles != nullptr && std::find(ownHoles->begin(), ownHoles->end(), list[j]) != ownHoles->end())
                    continue;
                std::size_t sa = 0, sb = 0;
                if (polygons[list[i]].findSharedRun(polygons[list[j]], v, sa, sb) > 2) {
                    group[i] = group[j];
                    break;
                }
            }
        }
        for (int g = 0; g < groups; ++g) {
            std::uint32_t copy = HOLE_END;
            for (std::size_t i = 0; i < list.size(); ++i) {
                if (group[i] != g)
                    continue;
                Polygon& p = polygons[list[i]];
                const std::size_t corner = cornerOf(p, v);
                if (copy == HOLE_END) {
                    // The position is copied first because appending can move the vertex storage.
                    const Vector3<float> position = vertices[v];
                    vertices.push_back(position);
                    copy = static_cast<std::uint32_t>(vertices.size() - 1);
                    if (selection != nullptr) {
                        // The copy inherits the selection state of its source; a vertex beyond the
                        // selection's size counts as not selected.
                        const bool bit = v < selection->size() && selection->test(v);
                        selection->resize(vertices.size());
                        (*selection)[copy] = bit;
                    }
                    p.vertexIndices[corner] = copy;
                    // Only the first polygon of a group moves the copy. The others take over the
                    // moved position, which is why their normals are computed again.
                    Mesh::nudgeCornerInward(vertices, p, corner);
                } else {
                    p.vertexIndices[corner] = copy;
                    computeFaceNormal(vertices, &p, p.normal);
                }
            }
        }
    }
    invalidateCaches();
}

} // namespace util

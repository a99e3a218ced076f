// Keeping a mesh consistent after changes: face repair, removal of empty faces with the range
// and hole tables in step, removal of unreferenced vertices, normals and texture coordinates,
// merging of equal normals and coordinates, face normals and face inversion.
#include "util/mesh/DuplicatePoints.h"
#include "util/mesh/Mesh.h"
#include "util/mesh/MeshMaterial.h"
#include "util/mesh/MeshPredicates.h"

#include <boost/container/small_vector.hpp>
#include <boost/dynamic_bitset.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <unordered_map>

namespace util {

namespace {

// Splits a face that passes through a vertex more than once into the loops between the repeated
// corners; loops of two corners or fewer are dropped.
Mesh::PolygonList splitAtRepeatedVertices(const Mesh::VertexList& vertices, const Mesh::Polygon& face) {
    // Cuts between successive repeated corners, wrapping past the end. {0, 1, 2, 3, 0, 4, 5}
    // repeats at positions 0 and 4 and gives 0, 1, 2, 3 and 0, 4, 5. The result is empty both when
    // nothing repeats and when all pieces are too short, so repairFaces checks for a repeat first.
    Mesh::PolygonList pieces;
    const std::size_t n = face.vertexIndices.size();
    std::unordered_map<std::uint32_t, std::size_t> uses;
    for (std::uint32_t v : face.vertexIndices)
        ++uses[v];
    std::vector<std::size_t> repeated;
    for (std::size_t i = 0; i < n; ++i)
        if (uses[face.vertexIndices[i]] > 1)
            repeated.push_back(i);
    if (repeated.empty())
        return pieces;
    for (std::size_t r = 0; r < repeated.size(); ++r) {
        const std::size_t p = repeated[r];
        const std::size_t q = repeated[(r + 1) % repeated.size()];
        // In {0, 1, 2, 3, 0, 4, 5, 6, 4} the repeats are at 0, 4, 5 and 8, with spans 4, 1, 3 and
        // 1. The spans of 1 are the bridge edge walked both ways, and skipping them removes it.
        const std::size_t span = p < q ? q - p : n - p + q;
        if (span <= 2)
            continue;
        Mesh::Polygon piece;
        piece.edgeNormals = face.edgeNormals;
        // Normals and coordinates are copied for the same corners as the vertices, so the lists
        // stay in step; lists the face lacks stay empty.
        for (std::size_t c = p; c != q; c = (c + 1) % n) {
            piece.vertexIndices.push_back(face.vertexIndices[c]);
            if (!face.normalIndices.empty())
                piece.normalIndices.push_back(face.normalIndices[c]);
            for (std::size_t k = 0; k < face.uvIndices.heldCount(); ++k)
                if (!face.uvIndices[k].empty())
                    piece.uvIndices.edit(k).push_back(face.uvIndices[k][c]);
        }
        Mesh::computeFaceNormal(vertices, &piece, piece.normal);
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

// True when a corner's vertex comes again; small faces are checked without a heap copy.
bool hasRepeatedVertex(const Mesh::IndexList& corners) {
    constexpr std::size_t SMALL = 32;
    std::uint32_t small[SMALL];
    std::vector<std::uint32_t> large;
    std::uint32_t* sorted = small;
    if (corners.size() > SMALL) {
        large.assign(corners.begin(), corners.end());
        sorted = large.data();
    } else {
        std::copy(corners.begin(), corners.end(), small);
    }
    // Sorting brings equal indices side by side. It works on a copy because the face's corner
    // order is its outline.
    std::sort(sorted, sorted + corners.size());
    return std::adjacent_find(sorted, sorted + corners.size()) != sorted + corners.size();
}

// The range whose material a polygon has: the last range starting at or before it.
std::size_t rangeOf(const Mesh::IndexList& starts, std::size_t index) {
    std::size_t r = 0;
    for (std::size_t i = 0; i < starts.size() && starts[i] <= index; ++i)
        r = i;
    return r;
}

} // namespace

bool Mesh::repairFaces() {
    return repairFaces(RepairFacesOptions());
}

// Bad faces are only emptied while the passes run, so face numbers in the hole and range tables
// stay valid. Removal comes last and moves the remaining faces down. removedFaces is written only
// if empty faces are removed.
bool Mesh::repairFaces(const RepairFacesOptions& options, IndexList* removedFaces) {
    const bool keepEmpty = options.keepEmpty, noSplit = options.noSplit, keepSmall = options.keepSmall,
               skipHoleCheck = options.skipHoleCheck;
    bool changed = false;
    std::map<std::uint32_t, IndexList> splitFaces;
    // Faces appended by splits are visited too.
    for (std::size_t i = 0; i < faces.size(); ++i) {
        if (faces[i].vertexIndices.empty())
            continue;
        // Runs before the split test, which would otherwise take a corner doubled in place for a
        // second visit to its vertex.
        if (faces[i].removeConsecutiveDuplicates())
            changed = true;

        // A face through a vertex twice is split there; one whose loops are all too short goes.
        if (!noSplit && faces[i].vertexIndices.size() >= 4 && hasRepeatedVertex(faces[i].vertexIndices)) {
            PolygonList pieces = splitAtRepeatedVertices(vertices, faces[i]);
            // A single piece takes over the face's place, so its number, range and hole entries
            // still hold. Otherwise the face is emptied and the pieces go to the end of the list.
            if (pieces.size() == 1) {
                faces[i] = std::move(pieces.front());
            } else {
                faces[i].clearIndices();
                const auto firstNew = static_cast<std::uint32_t>(faces.size());
                if (!holes.empty()) {
                    // The entry is made even if no piece remains; an empty list then records that
                    // the face has gone.
                    IndexList& list = splitFaces[static_cast<std::uint32_t>(i)];
                    for (std::size_t k = 0; k < pieces.size(); ++k)
                        list.push_back(firstNew + static_cast<std::uint32_t>(k));
                }
                if (!faceRangeMaterials.empty() && !pieces.empty()) {
                    // Appended faces fall into the last range. If its material differs from the
                    // split face's, a new range has to start at the first piece.
                    const Material source = faceRangeMaterials[rangeOf(faceRangeStarts, i)];
                    if (!haveEqualOwnValues(source, faceRangeMaterials.back())) {
                        faceRangeStarts.push_back(firstNew);
                        faceRangeMaterials.push_back(source);
                    }
                }
                for (Polygon& piece : pieces)
                    faces.push_back(std::move(piece));
            }
            changed = true;
        }

        // Taken only now, because appending the pieces may have moved the list's storage and left
        // an earlier reference dangling.
        Polygon& face = faces[i];
        if (!keepSmall && !face.vertexIndices.empty() &&
            computeFaceArea(vertices, face, face.normal) < static_cast<double>(1e-6f)) {
            face.clearIndices();
            changed = true;
        }
    }

    if (!splitFaces.empty()) {
        IndexList updated;
        // Has to run before the hole check and the removal, as it brings the table to the numbers
        // of the appended pieces. The result is built apart, since holes is also the input.
        updateHolesAfterSplit(splitFaces, holes, vertices, faces, updated);
        holes.swap(updated);
    }

    if (!skipHoleCheck && !holes.empty()) {
        HoleMap map(holes);
        for (const auto& [outer, holeList] : map.holesOfFace) {
            if (outer >= faces.size())
                continue;
            for (std::uint32_t hole : holeList) {
                if (hole >= faces.size() || faces[hole].vertexIndices.empty())
                    continue;
                // An empty outer face settles it first, so the geometric tests are not run against
                // a face without corners. Otherwise the hole goes if it encloses an outer vertex,
                // reaches outside the outer face or crosses its edges.
                bool invalid = faces[outer].vertexIndices.empty() ||
                               anyVertexInsidePolygon(vertices, faces, outer, hole) ||
                               anyVertexOutsidePolygon(vertices, faces, hole, outer) ||
                               facesEdgesIntersect(vertices, faces[hole], faces[outer]);
                if (invalid) {
                    faces[hole].clearIndices();
                    changed = true;
                }
            }
        }
    }

    if (!keepEmpty)
        removeEmptyFaces(removedFaces);
    invalidateCaches();
    return changed;
}

// Closes the gaps in place, keeping the faces' order, then renumbers ranges and holes from
// removedBelow. With faces 1 and 3 of five empty, removedBelow is {0, 0, 1, 1, 2, 2}, so face 4
// becomes 2. Returns the number of faces removed.
std::size_t Mesh::removeEmptyFaces(IndexList* removedFaces) {
    if (removedFaces != nullptr)
        removedFaces->clear();
    const std::size_t count = faces.size();
    // removedBelow[i]: faces removed before face i.
    std::vector<std::uint32_t> removedBelow(count + 1, 0);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        removedBelow[i] = static_cast<std::uint32_t>(i - kept);
        if (faces[i].vertexIndices.empty()) {
            if (removedFaces != nullptr)
                removedFaces->push_back(static_cast<std::uint32_t>(i));
            continue;
        }
        // Avoids moving a face onto itself, which could lose its contents.
        if (kept != i)
            faces[kept] = std::move(faces[i]);
        ++kept;
    }
    // The extra entry lets the hole renumbering compare f + 1 with f for the last face too.
    removedBelow[count] = static_cast<std::uint32_t>(count - kept);
    const std::size_t removed = count - kept;
    if (removed == 0)
        return 0;
    faces.resize(kept);
    // The storage is trimmed only after more than 15 removals; for fewer, a possible reallocation
    // is avoided.
    if (removed > 15)
        faces.shrink_to_fit();

    // Ranges index the primary list; they follow the faces only when faces are that list.
    if (!faceRangeStarts.empty() && points.empty() && edges.empty()) {
        bool rebuild = false;
        for (std::size_t r = 0; r < faceRangeStarts.size(); ++r) {
            std::uint32_t& start = faceRangeStarts[r];
            // A range that started on a removed face now starts at the next kept one. With faces 1
            // and 3 of five removed, starts {0, 1, 2} become {0, 1, 1}.
            if (start < count)
                start -= removedBelow[start];
            // Equal starts, or a start past the kept faces, show that a range has lost all its
            // faces.
            if ((r > 0 && start == faceRangeStarts[r - 1]) || start >= kept)
                rebuild = true;
        }
        if (rebuild) {
            IndexList starts;
            std::vector<Material> materials;
            for (std::size_t r = 0; r < faceRangeStarts.size() && faceRangeStarts[r] < kept; ++r) {
                // Of several ranges with the same start only the last still has faces, so the
                // earlier ones are dropped.
                bool nonEmpty = r + 1 == faceRangeStarts.size() || faceRangeStarts[r + 1] != faceRangeStarts[r];
                if (!nonEmpty)
                    continue;
                // Without an entry of its own, this range continues the previous one, which has an
                // equal material.
                if (!materials.empty() && haveEqualOwnValues(materials.back(), faceRangeMaterials[r]))
                    continue;
                starts.push_back(faceRangeStarts[r]);
                materials.push_back(faceRangeMaterials[r]);
            }
            // One remaining material goes to the mesh as a whole and the range table is emptied.
            // If no face is left, both tables become empty and the mesh material stays as it was.
            if (materials.size() == 1) {
                material = materials.front();
                faceRangeStarts.clear();
                faceRangeMaterials.clear();
            } else {
                faceRangeStarts.swap(starts);
                faceRangeMaterials.swap(materials);
            }
        }
    }

    if (!holes.empty()) {
        auto renumber = [&](std::uint32_t f) -> std::int64_t {
            // The count below rises by one from f to f + 1 exactly when f itself was removed.
            // Numbers beyond the old list are treated as removed too.
            if (f >= count || (removedBelow[f + 1] != removedBelow[f]))
                return -1;
            return static_cast<std::int64_t>(f) - removedBelow[f];
        };
        IndexList rebuilt;
        std::size_t i = 0;
        // A group is an outer face, its holes and HOLE_END. With faces 1 and 3 removed, the group
        // 2, 3, 4, HOLE_END becomes 1, 2, HOLE_END.
        while (i < holes.size()) {
            const std::int64_t outer = renumber(holes[i++]);
            IndexList survivors;
            for (; i < holes.size() && holes[i] != HOLE_END; ++i) {
                std::int64_t h = renumber(holes[i]);
                if (h >= 0)
                    survivors.push_back(static_cast<std::uint32_t>(h));
            }
            ++i;
            // The group goes if its outer face is gone or no hole survives; hole faces that do
            // survive are then no longer listed under it.
            if (outer < 0 || survivors.empty())
                continue;
            rebuilt.push_back(static_cast<std::uint32_t>(outer));
            rebuilt.insert(rebuilt.end(), survivors.begin(), survivors.end());
            rebuilt.push_back(HOLE_END);
        }
        holes.swap(rebuilt);
    }
    invalidateCaches();
    return removed;
}

namespace {

// Faces per run of the renumberings given run pieces.
constexpr std::size_t REFERENCE_RUN_FACES = 16384;

// Runs visit(p) for every polygon of the lists; with runPieces, those of a list longer than one
// run in runs of polygons on it.
template <typename Visit>
void visitPolygons(const std::array<Mesh::PolygonList*, 3>& lists, const RunPieces* runPieces, Visit visit) {
    for (Mesh::PolygonList* list : lists) {
        // Rounded up: 16384 polygons make one run and are visited directly, 16385 make two.
        const std::size_t runs = (list->size() + REFERENCE_RUN_FACES - 1) / REFERENCE_RUN_FACES;
        if (runPieces == nullptr || runs < 2) {
            for (Mesh::Polygon& p : *list)
                visit(p);
            continue;
        }
        (*runPieces)(runs, [&](std::size_t r) {
            // The last run may be shorter, so its end is capped at the list's size.
            const std::size_t end = std::min(list->size(), (r + 1) * REFERENCE_RUN_FACES);
            for (std::size_t f = r * REFERENCE_RUN_FACES; f < end; ++f)
                visit((*list)[f]);
        });
    }
}

// Marks what the index lists of all polygon lists reference and renumbers them to the kept
// entries; returns the new index of every old entry (or -1), nothing when every entry is kept.
template <typename Select>
std::vector<std::int64_t> compactReferences(std::size_t size, std::array<Mesh::PolygonList*, 3> lists, Select select,
                                            std::size_t& keptCount, const RunPieces* runPieces = nullptr) {
    // Most lists have every entry in use: a small list is marked on the stack, and a list left
    // whole gets no index table.
    boost::container::small_vector<char, 256> used(size, 0);
    // Polygons in different runs may use the same entry, hence the atomic store. Relaxed order is
    // enough because the marks are read only after the visit is over. Indices outside the list are
    // ignored here and left unchanged below.
    visitPolygons(lists, runPieces, [&](Mesh::Polygon& p) {
        for (std::uint32_t i : select(p))
            if (i < size)
                std::atomic_ref<char>(used[i]).store(1, std::memory_order_relaxed);
    });
    keptCount = 0;
    for (std::size_t i = 0; i < size; ++i)
        keptCount += used[i] != 0 ? 1 : 0;
    // Callers must test keptCount before using the table, which is empty in this case.
    if (keptCount == size)
        return {};
    // If entries 0, 2 and 3 of four are used, the table is {0, -1, 1, 2} and keptCount is 3.
    std::vector<std::int64_t> newIndex(size, -1);
    keptCount = 0;
    for (std::size_t i = 0; i < size; ++i)
        if (used[i])
            newIndex[i] = static_cast<std::int64_t>(keptCount++);
    // Every index within range was marked by the first pass, so no -1 is written into a polygon.
    // Each visit changes only its own polygon and merely reads the table.
    visitPolygons(lists, runPieces, [&](Mesh::Polygon& p) {
        for (std::uint32_t& i : select(p))
            if (i < size)
                i = static_cast<std::uint32_t>(newIndex[i]);
    });
    return newIndex;
}

// Works in place: k never passes i, so no entry is overwritten before it has been read. newIndex
// needs an element for each list entry.
template <typename T> void keepEntries(std::vector<T>& list, const std::vector<std::int64_t>& newIndex) {
    std::size_t k = 0;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (newIndex[i] >= 0)
            list[k++] = list[i];
    list.resize(k);
}

} // namespace

std::size_t Mesh::removeUnusedVertices(VertexSelection* selection) {
    const std::size_t n = vertices.size();
    if (n == 0)
        return 0;
    // With nothing left to reference a vertex, the whole list goes and the selection is cleared
    // with it.
    if (isEmpty()) {
        vertices.clear();
        invalidateCaches();
        if (selection != nullptr)
            selection->clear();
        return n;
    }
    // Faces, edges and points all reference vertices: a vertex used by any list stays.
    std::size_t kept = 0;
    std::vector<std::int64_t> newIndex = compactReferences(
        n, {&faces, &edges, &points}, [](Polygon& p) -> IndexList& { return p.vertexIndices; }, kept);
    if (kept == n)
        return 0;
    keepEntries(vertices, newIndex);
    if (selection != nullptr) {
        // Selected bits follow their vertices: with the table {0, -1, 1, 2}, bit 3 becomes bit 2
        // and bit 1 disappears. The selection may be shorter than the vertex list.
        VertexSelection moved(kept);
        for (std::size_t i = 0; i < n && i < selection->size(); ++i)
            if (newIndex[i] >= 0 && selection->test(i))
                moved.set(static_cast<std::size_t>(newIndex[i]));
        selection->swap(moved);
    }
    invalidateCaches();
    return n - kept;
}

std::size_t Mesh::removeUnusedNormals(const RunPieces* runPieces) {
    const std::size_t n = normals.size();
    if (n == 0)
        return 0;
    std::size_t kept = 0;
    std::vector<std::int64_t> newIndex = compactReferences(
        n, {&faces, &edges, &points}, [](Polygon& p) -> IndexList& { return p.normalIndices; }, kept, runPieces);
    // Returns before keepEntries, which could not work with the empty table that comes back when
    // all normals are in use.
    if (kept == n)
        return 0;
    keepEntries(normals, newIndex);
    return n - kept;
}

std::size_t Mesh::removeUnusedUVs(std::size_t set) {
    UVSet& uvs = uvSets[set];
    const std::size_t n = uvs.size();
    if (n == 0)
        return 0;
    // Only references from faces keep a coordinate here; the empty list fills the two other
    // places.
    PolygonList none;
    std::size_t kept = 0;
    std::vector<std::int64_t> newIndex = compactReferences(
        n, {&faces, &none, &none}, [set](Polygon& p) { return p.uvIndices.entries(set); }, kept);
    if (kept == n)
        return 0;
    keepEntries(uvs, newIndex);
    return n - kept;
}

namespace {

// Points references at the merged entries and compacts the list. With first 2, six entries,
// indexMap {2, 3, 2, 4} and representatives {2, 3, 5}, old entry 4 becomes 2 and old 5 becomes 4.
// Indices below first are not touched.
template <typename T, typename Select>
void applyMerge(std::vector<T>& list, std::size_t merged, const std::vector<std::uint32_t>& indexMap,
                const std::vector<std::uint32_t>& representatives, std::size_t first,
                std::array<Mesh::PolygonList*, 3> polygons, Select select, const RunPieces* runPieces = nullptr) {
    visitPolygons(polygons, runPieces, [&](Mesh::Polygon& p) {
        for (std::uint32_t& i : select(p))
            if (i >= first && i - first < indexMap.size())
                i = indexMap[i - first];
    });
    const std::size_t kept = list.size() - merged;
    // Slots are filled upward in place, so a representative must not lie in a slot from first on
    // that has already been filled.
    for (std::size_t k = first; k < kept; ++k)
        list[k] = list[representatives[k - first]];
    list.resize(kept);
    list.shrink_to_fit();
}

} // namespace

std::size_t Mesh::mergeNormals(float tolerance, std::size_t firstIndex, const RunPieces* runPieces) {
    std::vector<std::uint32_t> indexMap, representatives;
    // Entry numbers in both tables refer to the list as it is now, so applyMerge must run before
    // anything else changes the normals.
    std::size_t merged = findDuplicatePoints(normals, indexMap, representatives, tolerance, firstIndex);
    if (merged == 0)
        return 0;
    applyMerge(normals, merged, indexMap, representatives, firstIndex, {&faces, &points, &edges},
               [](Polygon& p) -> IndexList& { return p.normalIndices; }, runPieces);
    return merged;
}

std::size_t Mesh::mergeUVs(std::size_t set, float tolerance, std::size_t firstIndex) {
    UVSet& uvs = uvSets[set];
    // Nothing lies at or after firstIndex, so there is nothing to merge.
    if (uvs.empty() || firstIndex >= uvs.size())
        return 0;
    // The coordinates become points with z = 0 so that the search used for normals serves here
    // too. The order is unchanged, so the resulting tables apply directly to uvs.
    VertexList asPoints;
    asPoints.reserve(uvs.size());
    for (const Vector2<float>& uv : uvs)
        asPoints.emplace_back(uv.x, uv.y, 0.f);
    std::vector<std::uint32_t> indexMap, representatives;
    std::size_t merged = findDuplicatePoints(asPoints, indexMap, representatives, tolerance, firstIndex);
    if (merged == 0)
        return 0;
    applyMerge(uvs, merged, indexMap, representatives, firstIndex, {&faces, &points, &edges},
               [set](Polygon& p) { return p.uvIndices.entries(set); });
    return merged;
}

// The result of computeFaceNormal is not examined, so a face for which it fails does not stop the
// pass.
void Mesh::updateFaceNormals() {
    for (Polygon& f : faces)
        computeFaceNormal(vertices, &f, f.normal);
}

void Mesh::invertFaces() {
    for (Polygon& f : faces)
        f.reverse();
    // Corners can share a normal, so the list is negated once per entry; doing it corner by corner
    // would turn a shared normal back again.
    for (Vector3<float>& n : normals)
        n = -n;
    invalidateCaches();
}

} // namespace util

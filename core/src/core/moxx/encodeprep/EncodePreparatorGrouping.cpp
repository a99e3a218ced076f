// Grouping of the meshes that are not instanced by material, kind and offset, merging per
// material, and the finalisation of every mesh into extension geometry.
#include "core/moxx/encodeprep/EncodePreparatorImpl.h"

#include "core/moxx/geometry/GeometryImpl.h"
#include "moxx/EncodeTasks.h"
#include "moxx/Geometry.h"
#include "moxx/LogFormatter.h"
#include "moxx/Mesh.h"
#include "moxx/Reports.h"
#include "util/WaitableState.h"
#include "util/common/MappedListRoom.h"
#include "util/common/PagePopulation.h"
#include "util/common/StringUtils.h"
#include "util/materials/CoreShaderKeyIndices.h"
#include "util/mesh/DuplicatePoints.h"
#include "util/mesh/HugePageAdvice.h"
#include "util/mesh/Triangulator.h"
#include "util/meshops/MeshAppendInRuns.h"
#include "util/meshops/VertexClustersInParts.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>

namespace {

using Offset = std::array<double, 3>;

// Smaller groups are merged by their own piece alone.
constexpr std::size_t SHARED_MERGE_FACES = 32768;
// Smaller merged meshes are welded by their own piece alone.
constexpr std::size_t SHARED_WELD_VERTICES = 32768;

struct MeshEntry {
    std::unique_ptr<util::Mesh> mesh;
    InternedName initialShapeName;
    InternedName shapeName;
    TextureRegionSets textureRegions;
    std::int32_t initialShapeIndex = -1;
    std::int32_t shapeId = -1;
    std::shared_ptr<moxx::Reports> reports;
    // The reports are still the instance's object, which appending must not change.
    bool reportsShared = false;
    // Faces appended from packed lists hold no normals of their own yet: the merge's move of every
    // entry computes them from the final vertices, and a general append first from the present ones.
    bool faceNormalsStale = false;
};

struct MeshGroup {
    util::Material material;
    std::map<Offset, std::vector<MeshEntry>> offsets;
    // The faces all meshes of an offset bring, so that a merged entry's face list grows once.
    std::map<Offset, std::size_t> offsetFaces;
};

// Groups in the material order (own value sets), then by kind.
using GroupKey = std::pair<util::MaterialContainerFlyweight, std::uint8_t>;
// A group's key looked up without a handle on its value set: a handle made and dropped per mesh
// wrote the set's shared count on every thread that prepares meshes of the same materials.
struct GroupKeyView {
    const util::detail::MaterialContainer* values;
    std::uint8_t kind;
};
struct GroupOrder {
    using is_transparent = void;
    static GroupKeyView view(const GroupKey& key) { return {&key.first.get(), key.second}; }
    static GroupKeyView view(const GroupKeyView& key) { return key; }
    // The order of the keys' pairs: interned value sets are equal only at one address.
    template <typename A, typename B> bool operator()(const A& a, const B& b) const {
        const GroupKeyView x = view(a), y = view(b);
        if (x.values != y.values)
            return *x.values < *y.values;
        return x.kind < y.kind;
    }
};
using MeshGroups = std::map<GroupKey, MeshGroup, GroupOrder>;

// Appends other's reports to target, copying target first while it is someone else's object.
void appendReports(std::shared_ptr<moxx::Reports>& target, bool& shared, const std::shared_ptr<moxx::Reports>& other) {
    if (!target || !other)
        return;
    if (shared) {
        target = std::make_shared<moxx::Reports>(*target);
        shared = false;
    }
    target->append(other);
}

// Where a placement's mesh comes from: a mesh object, or a held mesh to unpack with its shape as
// packed (read until its copy, before which it is never released).
struct MeshSource {
    const util::Mesh* mesh = nullptr;
    HeldMesh* held = nullptr;
    const HeldShape* heldShape = nullptr;

    std::size_t faceCount() const { return mesh != nullptr ? mesh->faces.size() : heldShape->faces; }
    bool isEmpty() const { return mesh != nullptr ? mesh->isEmpty() : heldShape->empty; }
    // Faces 1, edges 2, points 3: kinds never merge.
    std::uint8_t kind() const {
        if (mesh == nullptr)
            return heldShape->kind;
        if (!mesh->points.empty())
            return 3;
        if (!mesh->edges.empty())
            return 2;
        return 1;
    }
};

// What the merged entries take from the leaf that brings a mesh.
struct LeafIdentity {
    std::int32_t initialShapeIndex = -1;
    std::int32_t shapeId = -1;
    const InternedName* initialShapeName = nullptr;
    const InternedName* ruleName = nullptr;
    const std::shared_ptr<moxx::Reports>* reports = nullptr;
};

// The transformed copy of source without face ranges, made in scratch so that its lists keep their
// storage from one leaf to the next. Its material is the given one, or for an append that takes no
// materials whichever the scratch holds: each material written is a count that the threads
// preparing meshes of the same few materials pull from one another.
const util::Mesh& transformInto(util::Mesh& scratch, const MeshSource& source, const util::Matrix<float>& m,
                                const util::Material* material) {
    if (source.mesh != nullptr) {
        scratch.assignWithMaterial(*source.mesh, material != nullptr ? *material : scratch.material);
    } else {
        source.held->mesh.unpackInto(scratch);
        if (material != nullptr)
            scratch.material = *material;
        scratch.faceRangeMaterials.clear();
        scratch.faceRangeStarts.clear();
    }
    scratch.transform(m);
    return scratch;
}

// Adds the transformed mesh to the list of its group and offset: appended to the list's last
// entry when merging by material, else a new entry. A held mesh is appended straight from its
// packed lists where it can be; scratch receives the transformed copy otherwise.
void addMeshToList(std::vector<MeshEntry>& list, const MeshGroup& group, std::size_t listFaces,
                   const MeshSource& source, const TextureRegionSets* regions, const util::Matrix<float>& m,
                   const moxx::EncodePreparator::PreparationFlags& flags, const LeafIdentity& leaf,
                   util::Mesh& scratch) {
    const std::int32_t index = leaf.initialShapeIndex;
    const std::int32_t id = leaf.shapeId;

    if (flags.mergeByMaterial() && !list.empty()) {
        MeshEntry& entry = list.back();
        const std::size_t added = source.faceCount();
        appendTextureRegions(entry.textureRegions, regions, entry.mesh->faces.size(), added);
        // Appending reserves exactly what it needs; the list's total at the first append keeps
        // many appends linear without spare room.
        const std::size_t needed = entry.mesh->faces.size() + added;
        if (entry.mesh->faces.capacity() < needed)
            entry.mesh->faces.reserve(std::max(needed, listFaces));
        if (source.held != nullptr && source.held->mesh.appendTransformedTo(*entry.mesh, m, false)) {
            entry.faceNormalsStale = true;
        } else {
            // The general append may read the existing faces' normals.
            if (entry.faceNormalsStale)
                entry.mesh->updateFaceNormals();
            entry.faceNormalsStale = false;
            entry.mesh->append(transformInto(scratch, source, m, nullptr), false);
        }
        if (index != entry.initialShapeIndex) {
            entry.initialShapeIndex = -1;
            entry.initialShapeName.reset();
        }
        if (index != entry.initialShapeIndex || id != entry.shapeId) {
            entry.shapeId = -1;
            entry.shapeName.reset();
        }
        appendReports(entry.reports, entry.reportsShared, *leaf.reports);
        return;
    }
    MeshEntry entry;
    if (source.mesh != nullptr) {
        entry.mesh = std::make_unique<util::Mesh>(*source.mesh, m, &group.material);
    } else {
        // Unpacked and moved in place: the same lists as the transformed copy of the unpacked mesh.
        entry.mesh = std::make_unique<util::Mesh>();
        transformInto(*entry.mesh, source, m, &group.material);
    }
    if (regions != nullptr)
        entry.textureRegions = *regions;
    entry.initialShapeName = *leaf.initialShapeName;
    entry.shapeName = *leaf.ruleName;
    entry.initialShapeIndex = index;
    entry.shapeId = id;
    entry.reports = *leaf.reports;
    entry.reportsShared = true;
    list.push_back(std::move(entry));
}

// What a group's entries hold together.
struct GroupTotals {
    std::size_t faces = 0;
    std::size_t vertices = 0;
    std::size_t normals = 0;
    std::array<std::size_t, util::Mesh::UV_SET_COUNT> uvs{};
    bool holes = false;
};

GroupTotals groupTotals(const MeshGroup& group) {
    GroupTotals totals;
    for (const auto& offsetEntries : group.offsets)
        for (const MeshEntry& entry : offsetEntries.second) {
            totals.faces += entry.mesh->faces.size();
            totals.vertices += entry.mesh->vertices.size();
            totals.normals += entry.mesh->normals.size();
            for (std::size_t k = 0; k < util::Mesh::UV_SET_COUNT && k < entry.mesh->uvSets.size(); ++k)
                totals.uvs[k] += entry.mesh->uvSets[k].size();
            totals.holes = totals.holes || !entry.mesh->holes.empty();
        }
    return totals;
}

// Room in merged for every list of the group's entries, so that each list grows once, not by
// doubling over the appends; room made before is kept.
void reserveMerged(util::Mesh& merged, const GroupTotals& totals) {
    const bool fresh = merged.faces.capacity() < totals.faces;
    util::reserveMapped(merged.faces, totals.faces);
    if (fresh)
        util::adviseHugePages(merged.faces.data(), totals.faces * sizeof(util::Mesh::Polygon));
    util::reserveMapped(merged.vertices, totals.vertices);
    util::reserveMapped(merged.normals, totals.normals);
    for (std::size_t k = 0; k < util::Mesh::UV_SET_COUNT && k < merged.uvSets.size(); ++k)
        util::reserveMapped(merged.uvSets[k], totals.uvs[k]);
}

// Whether the weld of the merged mesh, where this entry's vertices lie apart from every other
// entry's, does to the entry's part what the entry's own weld does: it has faces, and nothing the
// weld handles across the mesh (edges, points, holes, face ranges); its texture regions have an
// entry for every face, so that the faces the weld removes come out of them as out of the merged
// regions.
bool weldsOnItsOwn(const MeshEntry& entry) {
    const util::Mesh& mesh = *entry.mesh;
    if (mesh.faces.empty() || mesh.vertices.empty() || !mesh.edges.empty() || !mesh.points.empty() ||
        !mesh.holes.empty() || !mesh.faceRangeStarts.empty())
        return false;
    return std::all_of(entry.textureRegions.begin(), entry.textureRegions.end(),
                       [&](const TextureRegionSet& set) { return set.faceRegions.size() == mesh.faces.size(); });
}

// The weld of the merged mesh on one entry: the clusters its part would have, merged as there.
void weldEntry(MeshEntry& entry, float tolerance) {
    util::Mesh& mesh = *entry.mesh;
    util::Mesh::ClusterList clusters;
    util::Mesh::clusterVerticesWithOctree(mesh.vertices, tolerance, 0, 0, nullptr, clusters);
    util::Mesh::IndexList removed;
    util::mergeVerticesInClusters(mesh, tolerance, std::move(clusters), &removed);
    removeFaceRegions(entry.textureRegions, removed);
}

// Appends the group's entries, each moved from its offset to the centre (which this sets), into
// merged, and the names, ids and reports they share into result. vertexRuns receives where each
// entry's vertices start. With alongside, a large group's entries are moved, and the merged face
// list's pages faulted in, on its threads before the appends. With welded, the face normals are
// left to the weld (at tolerance), which recomputes them all and reads none before (no holes, no
// flip test). True when the entries were welded each on its own before the appends, which the
// shared weld of the merged mesh would have split into the same parts (every entry's vertices
// apart from the others'): its clusters then never cross an entry, and the merged mesh is welded.
bool mergeGroup(MeshGroup& group, util::Mesh& merged, TextureRegionSets& regions,
                EncodePreparatorImpl::PreparedGeometry& result, double centre[3], std::vector<std::size_t>& vertexRuns,
                const EncodePreparatorImpl::RunAlongside* alongside, bool welded, float tolerance) {
    // The centre is the mean of the distinct offsets.
    for (const auto& offsetEntries : group.offsets)
        for (int a = 0; a < 3; ++a)
            centre[a] += offsetEntries.first[a];
    for (int a = 0; a < 3; ++a)
        centre[a] /= static_cast<double>(group.offsets.size());

    const GroupTotals totals = groupTotals(group);
    const std::size_t totalFaces = totals.faces, totalVertices = totals.vertices;
    reserveMerged(merged, totals);
    const bool normalsLeftToWeld = welded && !totals.holes;
    const auto move = [normalsLeftToWeld](util::Mesh& mesh, const util::Matrix<float>& shift) {
        if (normalsLeftToWeld)
            mesh.transformLeavingFaceNormals(shift);
        else
            mesh.transform(shift);
    };
    const auto shiftOf = [&](const Offset& offset) {
        util::Matrix<float> shift;
        shift.translate(static_cast<float>(offset[0] - centre[0]), static_cast<float>(offset[1] - centre[1]),
                        static_cast<float>(offset[2] - centre[2]));
        return shift;
    };
    const bool shared = alongside != nullptr && totalFaces >= SHARED_MERGE_FACES;
    // Where each entry's faces and vertices start, and its face count, when its lists are moved in
    // runs.
    struct Place {
        std::size_t faces;
        std::size_t vertices;
        std::size_t faceCount;
    };
    std::vector<Place> starts;
    bool weldedApart = false;
    if (shared) {
        std::vector<std::pair<MeshEntry*, const Offset*>> moves;
        for (auto& [offset, entries] : group.offsets)
            for (MeshEntry& entry : entries)
                moves.emplace_back(&entry, &offset);
        // The conditions of the shared weld's split into parts, and entries that weld alone.
        const bool mayWeldApart =
            normalsLeftToWeld && moves.size() >= 2 && totalVertices >= SHARED_WELD_VERTICES &&
            totalVertices < 0xFFFFFFFFu && util::useOctreeForMerging(totalVertices, totalVertices) &&
            std::all_of(moves.begin(), moves.end(), [](const auto& m) { return weldsOnItsOwn(*m.first); });
        std::vector<util::VertexRunBox> boxes(mayWeldApart ? moves.size() : 0);
        std::vector<char> finite(boxes.size(), 0);
        const void* faceStorage = merged.faces.data();
        const std::size_t faceBytes = totalFaces * sizeof(util::Mesh::Polygon);
        const std::size_t pageRuns = util::pageRunCount(faceStorage, faceBytes);
        (*alongside)(pageRuns + moves.size(), [&](std::size_t r) {
            if (r < pageRuns) {
                util::populatePageRun(faceStorage, faceBytes, r);
                return;
            }
            const std::size_t m = r - pageRuns;
            util::Mesh& mesh = *moves[m].first->mesh;
            move(mesh, shiftOf(*moves[m].second));
            if (mayWeldApart)
                finite[m] = util::boxVertexRun(mesh.vertices, 0, mesh.vertices.size(), boxes[m]) ? 1 : 0;
        });
        weldedApart = mayWeldApart && std::find(finite.begin(), finite.end(), 0) == finite.end() &&
                      util::runsStandApart(boxes, std::vector<bool>(boxes.size(), false), tolerance);
        if (weldedApart)
            (*alongside)(moves.size(), [&](std::size_t m) { weldEntry(*moves[m].first, tolerance); });
        std::vector<util::Mesh*> meshes;
        std::size_t faces = 0, vertices = 0;
        for (const auto& [entry, offset] : moves) {
            util::Mesh* mesh = entry->mesh.get();
            meshes.push_back(mesh);
            starts.push_back({faces, vertices, mesh->faces.size()});
            faces += mesh->faces.size();
            vertices += mesh->vertices.size();
        }
        if (!util::appendMeshesInRuns(merged, meshes, *alongside))
            starts.clear();
    }

    bool first = true;
    bool reportsShared = false;
    vertexRuns.clear();
    std::size_t e = 0;
    for (auto& [offset, entries] : group.offsets) {
        const util::Matrix<float> shift = shiftOf(offset);
        for (MeshEntry& entry : entries) {
            // Moved in place: the entry's mesh is dropped once appended.
            if (!shared)
                move(*entry.mesh, shift);
            if (starts.empty()) {
                appendTextureRegions(regions, &entry.textureRegions, merged.faces.size(), entry.mesh->faces.size());
                vertexRuns.push_back(merged.vertices.size());
                merged.appendTaking(*entry.mesh, false);
            } else {
                appendTextureRegions(regions, &entry.textureRegions, starts[e].faces, starts[e].faceCount);
                vertexRuns.push_back(starts[e].vertices);
            }
            ++e;
            entry.mesh.reset();
            // The entry's names and reports are not read after this: moved, not counted again.
            if (first) {
                result.initialShapeName = std::move(entry.initialShapeName);
                result.shapeName = std::move(entry.shapeName);
                result.initialShapeIndex = entry.initialShapeIndex;
                result.shapeId = entry.shapeId;
                first = false;
            } else {
                if (entry.initialShapeIndex != result.initialShapeIndex) {
                    result.initialShapeIndex = -1;
                    result.initialShapeName.reset();
                }
                if (entry.initialShapeIndex != result.initialShapeIndex || entry.shapeId != result.shapeId) {
                    result.shapeId = -1;
                    result.shapeName.reset();
                }
            }
            if (!result.reports) {
                result.reports = std::move(entry.reports);
                reportsShared = entry.reportsShared;
            } else {
                appendReports(result.reports, reportsShared, entry.reports);
            }
        }
    }
    return weldedApart;
}

// Lets the piece of a large mesh share runs of its work with helper pieces that have no mesh of
// their own. The helpers' indices come after every mesh's, so each mesh is under way (or done)
// when a helper waits for runs, and a helper that starts after the last mesh returns at once.
class RunSharing {
public:
    explicit RunSharing(std::size_t meshes) : meshesLeft(meshes) {}

    // Runs run(0) ... run(count - 1) here and on waiting helpers; once all have run, throws the
    // failure of the lowest run that failed.
    void runShared(std::size_t count, const std::function<void(std::size_t)>& run) {
        Section section{&run, count, 0, 0, std::vector<std::exception_ptr>(count)};
        std::unique_lock<std::mutex> guard(lock);
        open.push_back(&section);
        changed.notify_all();
        while (section.next < section.count)
            runOne(section, guard);
        open.erase(std::find(open.begin(), open.end(), &section));
        changed.wait(guard, [&] { return section.done == section.count; });
        guard.unlock();
        for (const std::exception_ptr& failure : section.failures)
            if (failure)
                std::rethrow_exception(failure);
    }

    // One mesh's piece has ended, also by a failure.
    void meshDone() {
        const std::lock_guard<std::mutex> guard(lock);
        --meshesLeft;
        changed.notify_all();
    }

    // Takes runs of the shared sections until no mesh is left.
    void help() {
        std::unique_lock<std::mutex> guard(lock);
        for (;;) {
            const auto section = std::find_if(open.begin(), open.end(), [](const Section* s) { return s->next < s->count; });
            if (section != open.end()) {
                runOne(**section, guard);
                continue;
            }
            if (meshesLeft == 0)
                return;
            changed.wait(guard);
        }
    }

private:
    struct Section {
        const std::function<void(std::size_t)>* run;
        std::size_t count;
        std::size_t next;
        std::size_t done;
        std::vector<std::exception_ptr> failures;
    };

    // Takes the section's next run and runs it outside the lock.
    void runOne(Section& section, std::unique_lock<std::mutex>& guard) {
        const std::size_t i = section.next++;
        guard.unlock();
        try {
            (*section.run)(i);
        } catch (...) {
            section.failures[i] = std::current_exception();
        }
        guard.lock();
        if (++section.done == section.count)
            changed.notify_all();
    }

    std::mutex lock;
    std::condition_variable changed;
    std::vector<Section*> open;
    std::size_t meshesLeft;
};

// Faces per run of a shared triangulation: large enough that a run's own tessellator stays small
// beside its tessellation, small enough that the runs under way (each with its own triangles and
// its part of the joined list mapped) hold little beside the mesh.
constexpr std::size_t TRIANGULATION_RUN_FACES = 4096;
// Smaller meshes are triangulated by their own piece alone.
constexpr std::size_t SHARED_TRIANGULATION_FACES = 32768;
// Helper pieces beside the meshes' pieces; the threads beyond the meshes' that can help.
constexpr std::size_t TRIANGULATION_HELPERS = 15;
// Smaller meshes are freed by their own piece alone; larger ones free their faces in runs of this
// many.
constexpr std::size_t SHARED_RELEASE_FACES = 32768;
constexpr std::size_t RELEASE_RUN_FACES = 8192;

// The faces' own lists are most of what freeing a large mesh costs: with alongside they go in
// runs, before the mesh itself.
void releaseFaceLists(util::Mesh& mesh, const EncodePreparatorImpl::RunAlongside* alongside) {
    util::Mesh::PolygonList& faces = mesh.faces;
    if (alongside == nullptr || faces.size() < SHARED_RELEASE_FACES)
        return;
    const std::size_t runs = (faces.size() + RELEASE_RUN_FACES - 1) / RELEASE_RUN_FACES;
    (*alongside)(runs, [&faces](std::size_t r) {
        const std::size_t end = std::min(faces.size(), (r + 1) * RELEASE_RUN_FACES);
        for (std::size_t f = r * RELEASE_RUN_FACES; f < end; ++f)
            util::Mesh::Polygon released(std::move(faces[f]));
    });
}

// Welds as mesh.mergeVertices(tolerance, 0, 0, false, &removed) does; a large merged mesh has the
// clusters of its entries' vertex runs found apart on the threads of alongside.
void weldVertices(util::Mesh& mesh, float tolerance, const std::vector<std::size_t>* vertexRuns,
                  const EncodePreparatorImpl::RunAlongside* alongside, util::Mesh::IndexList& removed) {
    const std::size_t n = mesh.vertices.size();
    // Below the grid search's size the whole is scanned, as mergeVertices does.
    if (alongside != nullptr && vertexRuns != nullptr && n >= SHARED_WELD_VERTICES && !mesh.faces.empty() &&
        util::useOctreeForMerging(n, n)) {
        util::Mesh::ClusterList clusters;
        if (util::clusterVerticesInParts(mesh.vertices, tolerance, *vertexRuns, *alongside, clusters)) {
            util::mergeVerticesInClusters(mesh, tolerance, std::move(clusters), &removed, alongside);
            return;
        }
    }
    mesh.mergeVertices(tolerance, 0, 0, false, &removed);
}

// Face-mode triangulation, in runs of faces on the threads of alongside when the mesh is large. The
// mesh is dropped afterwards: a large one's vertex, normal and texture lists go to the result
// rather than being copied there on one thread (and their room faulted in once more).
std::unique_ptr<util::Mesh> triangulateFaces(util::Triangulator& triangulator, util::Mesh& mesh,
                                             util::Mesh::IndexList* origins, bool holesOnly,
                                             const EncodePreparatorImpl::RunAlongside* alongside) {
    const std::size_t faceCount = mesh.faces.size();
    if (alongside == nullptr || faceCount < SHARED_TRIANGULATION_FACES)
        return holesOnly ? triangulator.triangulateFacesWithHoles(mesh, origins)
                         : triangulator.createTriangulatedMesh(mesh, origins);
    return util::Triangulator::triangulateFacesInRunsTakingLists(mesh, origins, holesOnly, TRIANGULATION_RUN_FACES,
                                                                 *alongside);
}

// How long a copy looks for its place's grouping before it sleeps: a few places' groupings. Woken
// one by one, the copies' threads cost the grouping thread about a quarter of its time.
constexpr std::chrono::microseconds PLACE_GROUPING_WAIT{200};

// Runs group(0) ... group(count - 1) here in order and copy(p) once for every place p, each once
// group has passed lastOfPlace[p]: with tasks that start pieces, a place's copy runs on the workers
// while this thread groups the places after it; the copies touch nothing the later groupings
// write. A failed grouping lets no copy start after it and passes on once the started ones end.
void groupAndCopy(std::size_t count, std::size_t placeCount, const std::vector<std::size_t>& lastOfPlace,
                  const std::function<void(std::size_t)>& group, const std::function<void(std::size_t)>& copy,
                  moxx::EncodeTasks* tasks) {
    enum : std::uint32_t { GROUPED = 1, ABANDONED = 2 };
    std::vector<util::WaitableState> states(placeCount);
    const std::function<void(std::size_t)> copyOnceGrouped = [&](std::size_t p) {
        if (states[p].wait(PLACE_GROUPING_WAIT) == GROUPED)
            copy(p);
    };
    if (tasks == nullptr || placeCount < 2 || !tasks->start(placeCount, copyOnceGrouped)) {
        for (std::size_t k = 0; k < count; ++k)
            group(k);
        if (tasks != nullptr)
            tasks->run(placeCount, copy);
        else
            for (std::size_t p = 0; p < placeCount; ++p)
                copy(p);
        return;
    }
    // The places in the order their last instances come.
    std::vector<std::size_t> byLast(placeCount);
    for (std::size_t p = 0; p < placeCount; ++p)
        byLast[p] = p;
    std::sort(byLast.begin(), byLast.end(),
              [&](std::size_t a, std::size_t b) { return lastOfPlace[a] < lastOfPlace[b]; });
    std::size_t sealed = 0;
    try {
        for (std::size_t k = 0; k < count; ++k) {
            group(k);
            for (; sealed < placeCount && lastOfPlace[byLast[sealed]] == k; ++sealed)
                states[byLast[sealed]].set(GROUPED);
        }
    } catch (...) {
        for (util::WaitableState& state : states)
            state.set(ABANDONED);
        try {
            tasks->finishStarted();
        } catch (...) {
            // the grouping's failure passes on
        }
        throw;
    }
    tasks->finishStarted();
}

} // namespace

std::vector<EncodePreparatorImpl::PreparedGeometry>
EncodePreparatorImpl::prepareGeometry(const std::vector<const Instance*>& list, const PreparationFlags& flags,
                                      const TexturePassResult* pass) {
    // One shape's meshes go to the lists of their offset (the shape's place), so the lists of one
    // offset are filled by the shapes of that place alone, in their order. The groups, the lists
    // and the material names are made here in the shapes' order; each offset's copies then run as
    // a piece on the request's threads.
    struct Placement {
        std::vector<MeshEntry>* list;
        const MeshGroup* group;
        const std::size_t* listFaces;
        MeshSource source;
        const TextureRegionSets* regions;
    };
    struct Place {
        std::vector<std::size_t> instances;
        // Those of instance n are placements[placementEnds[n - 1], placementEnds[n]), in the
        // place's share of the room below.
        Placement* placements = nullptr;
        std::size_t placementCount = 0;
        std::vector<std::size_t> placementEnds;

        void add(const Placement& placement) { ::new (placements + placementCount++) Placement(placement); }
    };
    // The group and lists a mesh of a material list went to at the current offset: the leaves of
    // one place repeat a few lists, whose lookups cost more than the copies' hand-out.
    struct Recent {
        std::uint64_t key;
        MeshGroup* group;
        std::vector<MeshEntry>* list;
        std::size_t* listFaces;
    };
    constexpr std::size_t RECENT_LISTS = 64;
    std::vector<Recent> recent;
    MeshGroups groups;
    // Each instance's place, and where each place's last instance lies: a place's copies may
    // start once the loop below has passed it, while the loop goes on with the places after it.
    std::vector<std::size_t> placeIndices(list.size());
    std::vector<std::size_t> lastOfPlace;
    // Per place its instances and at most its placements (empty meshes place none).
    std::vector<std::size_t> placeInstances;
    std::vector<std::size_t> placeMeshes;
    {
        std::map<Offset, std::size_t> placeOf;
        Offset recentOffset{};
        std::size_t recentPlace = 0;
        for (std::size_t k = 0; k < list.size(); ++k) {
            const Offset& offset = offsetOf(*list[k]);
            // Equal offsets are one key of the map; a NaN never compares equal and is looked up.
            if (k == 0 || offset != recentOffset) {
                const auto [at, added] = placeOf.try_emplace(offset, lastOfPlace.size());
                if (added) {
                    lastOfPlace.push_back(k);
                    placeInstances.push_back(0);
                    placeMeshes.push_back(0);
                }
                recentOffset = offset;
                recentPlace = at->second;
            }
            placeIndices[k] = recentPlace;
            lastOfPlace[recentPlace] = k;
            ++placeInstances[recentPlace];
            placeMeshes[recentPlace] += meshCountOf(*list[k]);
        }
    }
    // The placements of all places in one room, each place's share as large as its meshes, with
    // its pages faulted in on the workers first: grown on this thread leaf by leaf, the lists were
    // moved as they grew, and their fresh pages faulted in one by one while every copy waited.
    std::size_t roomSize = 0;
    for (const std::size_t meshes : placeMeshes)
        roomSize += meshes;
    std::allocator<Placement> roomAllocator;
    struct Room {
        std::allocator<Placement>& allocator;
        Placement* data;
        std::size_t size;
        void free() noexcept {
            if (data != nullptr)
                allocator.deallocate(data, size);
            data = nullptr;
        }
        ~Room() { free(); }
    } room{roomAllocator, roomSize > 0 ? roomAllocator.allocate(roomSize) : nullptr, roomSize};
    if (tasks != nullptr)
        util::populatePagesInRuns({{room.data, roomSize * sizeof(Placement)}},
                                  [&](std::size_t count, const std::function<void(std::size_t)>& piece) {
                                      tasks->run(count, piece);
                                  });
    // Made at their number, so that no place moves while a piece copies it.
    std::vector<Place> places(lastOfPlace.size());
    for (std::size_t p = 0, used = 0; p < places.size(); used += placeMeshes[p], ++p) {
        places[p].instances.reserve(placeInstances[p]);
        places[p].placementEnds.reserve(placeInstances[p]);
        places[p].placements = room.data + used;
    }
    std::vector<std::size_t>().swap(placeInstances);
    std::vector<std::size_t>().swap(placeMeshes);
    NonColorSlotClearing clearing;
    std::size_t u = 0;
    const auto groupInstance = [&](std::size_t k) {
        const Instance& instance = *list[k];
        const Offset& offset = offsetOf(instance);
        if (k == 0 || offset != offsetOf(*list[k - 1]))
            recent.clear();
        Place& place = places[placeIndices[k]];
        place.instances.push_back(k);
        const std::vector<util::Material>& materialList = getMaterials(instance);
        for (std::size_t j = 0; j < meshCountOf(instance); ++j, ++u) {
            MeshSource source;
            if (instance.prototype != nullptr) {
                source.mesh = instance.prototype->meshes[j].get();
            } else {
                const std::uint32_t heldId = heldMeshIds[instance.firstMesh + j];
                if (heldId < passMeshes.size() && passMeshes[heldId])
                    source.mesh = passMeshes[heldId].get();
                else
                    source = MeshSource{nullptr, &heldMeshes[heldId], &heldMeshes.shape(heldId)};
            }
            // Without a texture pass the material is the list's: a list's mesh seen at this offset
            // had its material made and its group found then.
            const std::uint64_t recentKey = pass == nullptr && j < (std::size_t{1} << 30) && !source.isEmpty()
                                                ? (std::uint64_t{instance.materials} << 32 | j << 2 | source.kind())
                                                : 0;
            if (recentKey != 0) {
                const auto seen = std::find_if(recent.begin(), recent.end(),
                                               [recentKey](const Recent& r) { return r.key == recentKey; });
                if (seen != recent.end()) {
                    *seen->listFaces += source.faceCount();
                    place.add({seen->list, seen->group, seen->listFaces, source, nullptr});
                    continue;
                }
            }
            // In the list, the pass or the clearing, all of which outlive the grouping.
            const util::Material* material = &materialList[j];
            const TextureRegionSets* regions = nullptr;
            if (pass != nullptr) {
                // After a texture pass only the colour map remains, unless it replaced the material.
                const auto replacement = pass->materials.find(u);
                if (replacement != pass->materials.end())
                    material = &replacement->second;
                else
                    material = &clearing.cleared(*material);
                const auto replacedMesh = pass->meshes.find(u);
                if (replacedMesh != pass->meshes.end())
                    source = MeshSource{replacedMesh->second.get(), nullptr};
                const auto regionList = pass->regions.find(u);
                if (regionList != pass->regions.end())
                    regions = &regionList->second;
            }
            getOrCreateMaterial(*material);
            if (source.isEmpty()) {
                moxx::LogWarning("EncodePreparator : ignoring empty mesh!");
                continue;
            }
            auto found = groups.find(GroupKeyView{&material->ownValues(), source.kind()});
            if (found == groups.end())
                found = groups.emplace(GroupKey(material->getOwnValues(), source.kind()), MeshGroup{*material, {}, {}})
                            .first;
            MeshGroup& group = found->second;
            std::size_t& listFaces = group.offsetFaces[offset];
            listFaces += source.faceCount();
            std::vector<MeshEntry>& entries = group.offsets[offset];
            place.add({&entries, &group, &listFaces, source, regions});
            if (recentKey != 0) {
                if (recent.size() == RECENT_LISTS)
                    recent.clear();
                recent.push_back({recentKey, &group, &entries, &listFaces});
            }
        }
        place.placementEnds.push_back(place.placementCount);
    };
    const auto copyPlace = [&](std::size_t p) {
        Place& place = places[p];
        util::Mesh scratch;
        for (std::size_t n = 0; n < place.instances.size(); ++n) {
            const Instance& instance = *list[place.instances[n]];
            const LeafIdentity leaf{static_cast<std::int32_t>(instance.initialShapeIndex),
                                    static_cast<std::int32_t>(instance.shapeId), &getName(instance.initialShapeName),
                                    &getName(instance.ruleName), &getReports(instance.reports)};
            for (std::size_t q = n == 0 ? 0 : place.placementEnds[n - 1]; q < place.placementEnds[n]; ++q) {
                const Placement& placement = place.placements[q];
                addMeshToList(*placement.list, *placement.group, *placement.listFaces, placement.source,
                              placement.regions, instance.transformation, flags, leaf, scratch);
                // Every leaf of a held mesh is of this place: freed after the last one's copy, its
                // memory serves the place's next copies.
                if (placement.source.held != nullptr && --placement.source.held->uses == 0)
                    placement.source.held->mesh.release();
            }
        }
    };
    groupAndCopy(list.size(), places.size(), lastOfPlace, groupInstance, copyPlace, tasks);
    // Every leaf is in its list now and nothing reads the instances again: they go before the
    // merged and triangulated meshes come on top, in one sweep (freeing the held meshes one by
    // one between the copies' large allocations cost more than the copies).
    std::vector<Place>().swap(places);
    room.free();
    freeInstances();
    // The workers' heaps keep what the copies freed: handing those pages back here (malloc_trim)
    // kept the budgeted exports' peak about a twentieth lower, but the trim and the faults of the
    // pages taken up again cost the request's thread a tenth of an export at 8 workers.

    // Names are given in the groups' order here; the merging and finalisation of each mesh touch
    // nothing another mesh's do and run as pieces on the request's threads; what they made is taken
    // in the same order.
    struct Job {
        MeshGroup* group = nullptr;       // merged: the group's entries go into mesh
        MeshEntry* entry = nullptr;       // not merged: one entry's mesh
        std::unique_ptr<util::Mesh> mesh; // merged: named, empty
        double at[3] = {0.0, 0.0, 0.0};
        PreparedGeometry result;
        FinalisedMesh finalised;
    };
    std::vector<Job> jobs;
    const double* flagOffset = flags.offset();
    for (auto& [key, group] : groups) {
        if (!flags.mergeByMaterial()) {
            for (auto& [offset, entries] : group.offsets) {
                for (MeshEntry& entry : entries) {
                    prepareMeshName(*entry.mesh);
                    Job& job = jobs.emplace_back();
                    job.entry = &entry;
                    for (int a = 0; a < 3; ++a)
                        job.at[a] = offset[a] + flagOffset[a];
                    job.result = {nullptr,
                                  std::move(entry.initialShapeName),
                                  std::move(entry.shapeName),
                                  entry.initialShapeIndex,
                                  entry.shapeId,
                                  std::move(entry.reports)};
                }
            }
            continue;
        }
        const std::uint64_t nameKey = util::getCoreShaderKeyIndices(group.material.ownValues()).name;
        const std::wstring* materialName = group.material.findString(nameKey);
        Job& job = jobs.emplace_back();
        job.group = &group;
        job.mesh = std::make_unique<util::Mesh>(
            "mesh_" + util::StringUtils::toUTF8(materialName != nullptr ? *materialName : std::wstring()),
            group.material);
        prepareMeshName(*job.mesh);
    }

    // The weld tests for flipped faces against their normals above this tolerance.
    const bool weldsWithoutFlipTest = flags.mergeVertices() && !(flags.mergeToleranceVertices() > 0.15f);
    const auto run = [&](std::size_t j, const RunAlongside* alongside) {
        Job& job = jobs[j];
        const std::unique_ptr<util::Triangulator> triangulator = std::make_unique<util::Triangulator>();
        if (job.entry != nullptr) {
            job.finalised = finaliseMesh(std::move(job.entry->mesh), std::move(job.entry->textureRegions), job.at,
                                         flags, &materials, *triangulator, alongside);
            return;
        }
        TextureRegionSets regions;
        std::vector<std::size_t> vertexRuns;
        const bool welded = mergeGroup(*job.group, *job.mesh, regions, job.result, job.at, vertexRuns, alongside,
                                       weldsWithoutFlipTest, flags.mergeToleranceVertices());
        for (int a = 0; a < 3; ++a)
            job.at[a] += flagOffset[a];
        job.finalised = finaliseMesh(std::move(job.mesh), std::move(regions), job.at, flags, &materials, *triangulator,
                                     alongside, &vertexRuns, welded);
    };
    if (tasks != nullptr) {
        // The largest meshes first, so that no thread starts a large one when the others are done;
        // what they make is still taken in job order. On workers, where they run side by side, the
        // large ones' merged lists are mapped here first: a mapping made while another mesh's pages
        // are faulted in waits for that whole call, which holds the process's mapping lock.
        const bool sideBySide = tasks->runsOnWorkers();
        std::vector<std::pair<std::size_t, std::size_t>> bySize;
        for (std::size_t j = 0; j < jobs.size(); ++j) {
            std::size_t faces = 0;
            if (jobs[j].entry != nullptr) {
                faces = jobs[j].entry->mesh->faces.size();
            } else {
                const GroupTotals totals = groupTotals(*jobs[j].group);
                faces = totals.faces;
                if (sideBySide && faces >= SHARED_MERGE_FACES)
                    reserveMerged(*jobs[j].mesh, totals);
            }
            bySize.emplace_back(faces, j);
        }
        std::stable_sort(bySize.begin(), bySize.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        // A few meshes hold most faces: threads left without a mesh help weld and triangulate the
        // large ones. Only these are shared, so without them they stay free for other work.
        const bool triangulates =
            flags.triangulate() || flags.processHoles() == moxx::HoleProcessor::TRIANGULATE_FACES_WITH_HOLES;
        const bool anyLarge = !bySize.empty() && bySize.front().first >= SHARED_TRIANGULATION_FACES;
        const std::size_t helpers = (triangulates || flags.mergeVertices()) && anyLarge ? TRIANGULATION_HELPERS : 0;
        RunSharing sharing(bySize.size());
        const RunAlongside alongside = [&sharing](std::size_t count, const std::function<void(std::size_t)>& piece) {
            sharing.runShared(count, piece);
        };
        tasks->run(bySize.size() + helpers, [&](std::size_t k) {
            if (k >= bySize.size()) {
                sharing.help();
                return;
            }
            struct Done {
                RunSharing& sharing;
                ~Done() { sharing.meshDone(); }
            } done{sharing};
            run(bySize[k].second, helpers > 0 ? &alongside : nullptr);
        });
    } else {
        for (std::size_t j = 0; j < jobs.size(); ++j)
            run(j, nullptr);
    }

    std::vector<PreparedGeometry> results;
    for (Job& job : jobs) {
        std::vector<std::shared_ptr<moxx::Geometry>> geometries;
        takeFinalised(std::move(job.finalised), geometries, flags);
        // Names and reports are shared by every thread's leaves: the last geometry takes the job's
        // handles rather than counting them once more.
        for (std::size_t g = 0; g < geometries.size(); ++g) {
            PreparedGeometry& result = g + 1 < geometries.size() ? results.emplace_back(job.result)
                                                                 : results.emplace_back(std::move(job.result));
            result.geometry = std::move(geometries[g]);
        }
    }
    return results;
}

EncodePreparatorImpl::FinalisedMesh
EncodePreparatorImpl::finaliseMesh(std::unique_ptr<util::Mesh> mesh, TextureRegionSets regions, const double offset[3],
                                   const PreparationFlags& flags, const MaterialCache* materialMap,
                                   util::Triangulator& triangulator, const RunAlongside* alongside,
                                   const std::vector<std::size_t>* vertexRuns, bool welded) {
    FinalisedMesh result;
    if (flags.mergeVertices() && !welded) {
        util::Mesh::IndexList removed;
        weldVertices(*mesh, flags.mergeToleranceVertices(), vertexRuns, alongside, removed);
        removeFaceRegions(regions, removed);
    }
    if (flags.triangulate()) {
        if (mesh->points.empty() && mesh->edges.empty()) {
            util::Mesh::IndexList origins;
            std::unique_ptr<util::Mesh> triangulated = triangulateFaces(triangulator, *mesh, &origins, false, alongside);
            remapFaceRegions(regions, origins);
            releaseFaceLists(*mesh, alongside);
            mesh = std::move(triangulated);
        } else {
            result.triangulationSkipped = true;
        }
    } else if (!mesh->holes.empty()) {
        switch (flags.processHoles()) {
        case moxx::HoleProcessor::TRIANGULATE_FACES_WITH_HOLES: {
            util::Mesh::IndexList origins;
            std::unique_ptr<util::Mesh> triangulated = triangulateFaces(triangulator, *mesh, &origins, true, alongside);
            remapFaceRegions(regions, origins);
            releaseFaceLists(*mesh, alongside);
            mesh = std::move(triangulated);
            break;
        }
        case moxx::HoleProcessor::DISCARD_HOLES: {
            util::Mesh::IndexList removed;
            mesh->removeHoles(&removed);
            removeFaceRegions(regions, removed);
            break;
        }
        case moxx::HoleProcessor::CONVERT_HOLES_TO_FACES:
            mesh->holes.clear();
            mesh->invalidateCaches();
            break;
        default: break;
        }
    }

    switch (flags.processVertexNormals()) {
    case moxx::VertexNormalProcessor::DELETE: mesh->removeAllVertexNormals(); break;
    case moxx::VertexNormalProcessor::SET_MISSING_TO_FACE_NORMALS:
        mesh->addFaceNormalsAsVertexNormals(alongside);
        break;
    case moxx::VertexNormalProcessor::SET_ALL_TO_FACE_NORMALS:
        mesh->removeAllVertexNormals();
        mesh->addFaceNormalsAsVertexNormals(alongside);
        break;
    default: break;
    }
    mesh->removeUnusedNormals(alongside);
    if (flags.cleanupVertexNormals())
        mesh->mergeNormals(flags.mergeToleranceNormals(), 0, alongside);
    for (std::size_t s = 0; s < mesh->uvSets.size(); ++s)
        mesh->removeUnusedUVs(s);
    if (flags.cleanupUVs())
        for (std::size_t s = 0; s < util::Mesh::UV_SET_COUNT; ++s)
            mesh->mergeUVs(s, flags.mergeToleranceUVs(), 0);

    const auto sharing = static_cast<std::uint32_t>(flags.indexSharing());
    if ((sharing & 6u) == 6u)
        mesh->unifyAllIndices();
    else if ((sharing & 3u) != 0)
        mesh->unifyIndices((sharing & 1u) != 0, (sharing & 2u) != 0);

    if (mesh->isEmpty())
        return result;

    if (flags.determineMeshProperties()) {
        if (mesh->hasPlanarFaces(0.25f))
            result.properties |= 2u;
        if (!mesh->isConcave())
            result.properties |= 1u;
    }

    if (alongside == nullptr || mesh->faces.size() < SHARED_RELEASE_FACES) {
        result.geometry = createGeometryFromMesh(std::move(mesh), regions, offset, materialMap, flags.geometryNames());
        return result;
    }
    result.geometry = createGeometryFromMesh(*mesh, regions, offset, materialMap, alongside, flags.geometryNames());
    releaseFaceLists(*mesh, alongside);
    return result;
}

void EncodePreparatorImpl::takeFinalised(FinalisedMesh finalised, std::vector<std::shared_ptr<moxx::Geometry>>& out,
                                         const PreparationFlags& flags) {
    if (finalised.triangulationSkipped)
        moxx::LogWarning(
            "EncodePreparator::addMeshToResults() : vertex/edge mesh encountered, ignoring triangulate option!");
    if (!finalised.geometry)
        return;
    if (flags.determineMeshProperties())
        for (const std::shared_ptr<moxx::Mesh>& converted : finalised.geometry->getMeshes())
            meshProperties[converted.get()] = {converted, finalised.properties};
    out.push_back(std::move(finalised.geometry));
}

void EncodePreparatorImpl::addMeshToResults(std::unique_ptr<util::Mesh> mesh, TextureRegionSets regions,
                                            const double offset[3], std::vector<std::shared_ptr<moxx::Geometry>>& out,
                                            const PreparationFlags& flags, const MaterialCache* materialMap) {
    takeFinalised(finaliseMesh(std::move(mesh), std::move(regions), offset, flags, materialMap, getTriangulator()), out,
                  flags);
}

std::shared_ptr<moxx::Geometry> EncodePreparatorImpl::getPrototypeGeometry(Prototype& prototype,
                                                                           const PreparationFlags& flags) {
    // Prepared once, under the flags of the first fetch that needed it.
    if (prototype.geometry)
        return prototype.geometry;
    std::vector<std::shared_ptr<moxx::Mesh>> collected;
    const double origin[3] = {0.0, 0.0, 0.0};
    for (std::size_t i = 0; i < prototype.meshes.size(); ++i) {
        auto copy = std::make_unique<util::Mesh>(*prototype.meshes[i]);
        prepareMeshName(*copy);
        std::vector<std::shared_ptr<moxx::Geometry>> geometries;
        addMeshToResults(std::move(copy), TextureRegionSets(), origin, geometries, flags, nullptr);
        if (geometries.empty())
            prototype.droppedMeshes.insert(i);
        else
            collected.push_back(geometries.front()->getMeshes().front());
    }
    if (!collected.empty())
        prototype.geometry = std::make_shared<GeometryImpl>(prototype.uri, collected, nullptr);
    return prototype.geometry;
}

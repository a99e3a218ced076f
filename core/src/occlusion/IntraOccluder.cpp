/*
 * Answers the same queries for the shapes of a single model, where all boxes and placements share
 * one coordinate frame, so the origin and handle arguments go unused. Entries are owned by a map
 * under their shape id, and an octree points at them for the box search. Before a shape asks,
 * switchEntries can hide the entries on its exclusion list; the yes-or-no queries respect that
 * flag, while the numeric ones go over all stored entries. Adding and switching must not overlap
 * with queries, since nothing here locks.
 */
#include "occlusion/IntraOccluder.h"

#include "moxx/LogFormatter.h"
#include "occlusion/OccluderPlacement.h"
#include "util/mesh/Mesh.h"
#include "util/mesh/OBB.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

constexpr int OCTREE_DEPTH = 5;

} // namespace

IntraOccluder::IntraOccluder(const util::Vector3<float>& center, float halfSize)
    : shapeOctree(OCTREE_DEPTH, center, halfSize), meshCache(OccluderMeshCache::INTRA_KIND) {}

IntraOccluder::~IntraOccluder() {
    // Entries go first because their parts hold the normals, then the normals because their cache
    // keys hold meshes; only then can the purge find the meshes unused.
    entries.clear();
    dropUnusedInflationNormals();
    meshCache.purge();
}

// The new entry is completed before the stored ones are touched, so a shape rejected for a
// non-finite coordinate leaves an earlier entry of the same id in place.
void IntraOccluder::add(std::int32_t shapeId, const std::vector<const util::Mesh*>& meshes,
                        const util::Matrix<float>& geometryTransform, const util::Matrix<float>& scopeTransform,
                        double area, const OccluderLabel& label) {
    if (meshes.empty())
        return;
    auto entry = std::make_unique<ShapeEntry>();
    entry->geometryTransform = geometryTransform;
    entry->scopeTransform = scopeTransform;
    entry->area = area;
    // Never null from here on, as the queries dereference it unchecked.
    entry->label = label ? label : getEmptyOccluderLabel();
    const util::Vector3<float> scale = scaleOf(geometryTransform);
    for (const util::Mesh* mesh : meshes) {
        OccluderPart part{meshCache.getTriangleMesh(*mesh), nullptr};
        for (const util::Vector3<float>& v : *part.mesh->vertices) {
            const util::Vector3<float> p = geometryTransform.transformPoint(v);
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
                moxx::LogWarning("Occluder: a shape with non-finite coordinates is left out.");
                return;
            }
            // One box grows over the vertices of all the meshes, in model coordinates.
            entry->box.add(p);
        }
        // An open mesh gets no normals and so takes no part in the containment, overlap and touch
        // tests.
        if (mesh->isClosed())
            part.normals = getInflationNormals(part.mesh, scale);
        entry->parts.push_back(std::move(part));
    }
    // A replaced entry leaves the octree first, so that no item points at a freed entry.
    if (auto old = entries.find(shapeId); old != entries.end()) {
        // Removal is given the box the entry was inserted with, so an entry's box must not change
        // while it is in the octree.
        shapeOctree.remove(old->second->box, old->second.get());
        entries.erase(old);
    }
    // The raw pointer is taken before the move empties the unique_ptr.
    ShapeEntry* added = entry.get();
    entries[shapeId] = std::move(entry);
    shapeOctree.insertGrowing(added->box, added);
}

// Meant to be called in pairs, off before the shape's queries and on after them. The flag does not
// count: if two lists hide the same entry, one call with true shows it again.
void IntraOccluder::switchEntries(std::int32_t askingShapeId, bool enabled) {
    auto list = exclusions.find(askingShapeId);
    if (list == exclusions.end())
        return;
    for (std::uint64_t id : list->second) {
        // The lists hold 64-bit ids, narrowed here to the map's key type.
        auto found = entries.find(static_cast<std::int32_t>(id));
        if (found != entries.end())
            found->second->enabled = enabled;
    }
}

std::vector<OccluderCandidate> IntraOccluder::candidates(const util::AABB<float>& box,
                                                         const std::wstring& label) const {
    std::vector<ShapeEntry*> found;
    shapeOctree.query(box, found);
    std::vector<OccluderCandidate> result;
    for (const ShapeEntry* entry : found)
        if (entry->enabled && occluderLabelMatches(label, *entry->label))
            result.push_back({entry, entry->geometryTransform});
    return result;
}

bool IntraOccluder::isInside(const util::TriangleMesh& query, const double*, double tolerance, std::uint64_t,
                             const std::wstring& label) const {
    return anyPartContains(candidates(queryBox(query, true, tolerance), label), query, tolerance);
}

bool IntraOccluder::overlaps(const util::TriangleMesh& query, bool queryIsClosed, const double*, double tolerance,
                             std::uint64_t, const std::wstring& label) const {
    // As the tolerance shrinks the parts, the plain query box is enough; the other two tests widen
    // it.
    return anyPartOverlaps(candidates(queryBox(query, false, tolerance), label), query, queryIsClosed, tolerance);
}

bool IntraOccluder::touches(const util::TriangleMesh& query, const double*, double maxDistance, std::uint64_t,
                            const std::wstring& label) const {
    if (cannotTouch(query))
        return false;
    return anyPartTouches(candidates(queryBox(query, true, maxDistance), label), query, maxDistance);
}

// Measures between oriented scope boxes and yields DBL_MAX when no label matches.
double IntraOccluder::minimumDistance(const util::Matrix<float>& scopeTransform, const double*, std::uint64_t,
                                      const std::wstring& label) const {
    const util::OBB<double> asking(toDouble(scopeTransform));
    double result = DBL_MAX;
    for (const auto& [id, entry] : entries)
        if (occluderLabelMatches(label, *entry->label))
            result = std::min(result, asking.distance(util::OBB<double>(toDouble(entry->scopeTransform))));
    return result;
}

// Appends in ascending order of shape id.
void IntraOccluder::collectAreas(std::vector<double>& out, std::uint64_t, const std::wstring& label) const {
    for (const auto& [id, entry] : entries)
        if (occluderLabelMatches(label, *entry->label))
            out.push_back(entry->area);
}

void IntraOccluder::collectExtremes(std::vector<double>& out, int axis, bool useMaximum, const double*, std::uint64_t,
                                    const std::wstring& label) const {
    std::vector<util::BBoxOctree<ShapeEntry*, float>::Entry> items;
    // Values come in octree order, unlike the areas, and are already in the asker's coordinates,
    // so no origin is subtracted.
    shapeOctree.collectAll(items);
    for (const auto& item : items)
        if (occluderLabelMatches(label, *item.key->label))
            out.push_back(static_cast<double>(useMaximum ? item.box.max[axis] : item.box.min[axis]));
}

std::uint64_t IntraOccluder::countShapes(std::uint64_t, const std::wstring& label) const {
    std::uint64_t count = 0;
    for (const auto& [id, entry] : entries)
        count += occluderLabelMatches(label, *entry->label) ? 1 : 0;
    return count;
}

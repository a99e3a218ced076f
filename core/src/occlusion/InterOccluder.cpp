/*
 * Answers spatial queries against whole models through two levels of octrees, one over the models
 * and one inside each model over its shapes. Adding works out absolute boxes first, then builds
 * the entry, files it in the handle map and last hangs it in the model tree; disposing goes the
 * other way. The yes-or-no queries narrow the shapes down with both trees and leave the exact test
 * to the base class, while the numeric ones walk the entries. Map and model tree change together
 * under the exclusive lock, because the tree holds raw pointers to objects the map owns.
 */
#include "occlusion/InterOccluder.h"

#include "moxx/LogFormatter.h"
#include "occlusion/OccluderPlacement.h"
#include "util/XMLUtils.h"
#include "util/common/StringUtils.h"
#include "util/mesh/Mesh.h"
#include "util/mesh/OBB.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <mutex>
#include <sstream>

namespace {

constexpr int MODEL_OCTREE_DEPTH = 5;
// An upper bound only; a model whose shape count asks for less depth gets the smaller value.
constexpr int MAX_SHAPE_OCTREE_DEPTH = 4;
constexpr double RESET_HALF_SIZE = 32.0;

// Handles are unique across every set of the process.
std::atomic<std::uint64_t> nextHandle{1};

util::Vector3<double> centerOf(const util::AABB<double>& box) {
    return {(box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2, (box.min.z + box.max.z) / 2};
}

double largestExtent(const util::AABB<double>& box) {
    return std::max({box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z});
}

// The absolute box of a group; false when a coordinate is not finite.
bool absoluteBox(const InterOccluder::Group& group, const double origin[3], util::AABB<double>& box) {
    const util::Matrix<float>& m = group.geometryTransform;
    for (const util::Mesh* mesh : group.meshes)
        for (const util::Vector3<float>& v : mesh->vertices) {
            util::Vector3<double> p;
            for (int a = 0; a < 3; ++a) {
                // Column-major: m[12] to m[14] are the translation. The origin is added after the
                // cast, in double, because near 2,600,000 floats are 0.25 apart and a local 0.3
                // would be lost.
                p[a] = static_cast<double>(m[a] * v.x + m[4 + a] * v.y + m[8 + a] * v.z + m[12 + a]) + origin[a];
                if (!std::isfinite(p[a]))
                    return false;
            }
            box.add(p);
        }
    return true;
}

} // namespace

// The root cube is centred on the box with a half size of 0.55 times its longest side, so it has
// some slack: a longest side of 20 gives 11, where the box itself reaches only 10 from the centre.
InterOccluder::ShapeTreeEntry::ShapeTreeEntry(const util::AABB<double>& box, const double o[3], std::size_t shapeCount)
    : box(box), origin{o[0], o[1], o[2]},
      shapeOctree(std::min(MAX_SHAPE_OCTREE_DEPTH, util::octreeDepthForCount(shapeCount)), centerOf(box),
                  0.55 * largestExtent(box)) {}

InterOccluder::InterOccluder()
    : shapeTrees(MODEL_OCTREE_DEPTH, util::Vector3<double>{0, 0, 0}, 1.0), meshCache(OccluderMeshCache::INTER_KIND) {}

InterOccluder::~InterOccluder() {
    // The parts share ownership of the normals, so they must go before unused normals can be
    // recognised. The normal cache belongs to the base class and would otherwise keep meshes alive
    // after meshCache is destroyed.
    entries.clear();
    dropUnusedInflationNormals();
}

// groups and boxes run in parallel: boxes[i] belongs to groups[i]. Filling the entry also writes
// to the mesh and normal caches, so the caller must hold the exclusive lock.
std::unique_ptr<InterOccluder::ShapeTreeEntry> InterOccluder::buildEntry(const std::vector<const Group*>& groups,
                                                                         const std::vector<util::AABB<double>>& boxes,
                                                                         const util::AABB<double>& all,
                                                                         const double origin[3]) {
    auto entry = std::make_unique<ShapeTreeEntry>(all, origin, groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const Group& group = *groups[i];
        auto shape = std::make_unique<ShapeEntry>();
        shape->geometryTransform = group.geometryTransform;
        shape->scopeTransform = group.scopeTransform;
        shape->area = group.area;
        // A missing label becomes the shared empty one, since the queries dereference the label
        // without a null check.
        shape->label = group.label ? group.label : getEmptyOccluderLabel();
        const util::Vector3<float> scale = scaleOf(group.geometryTransform);
        for (const util::Mesh* mesh : group.meshes) {
            // Normals stay null for an open mesh. The containment, overlap and touch tests skip
            // such a part, but its vertices still count in the shape's box.
            OccluderPart part{meshCache.getTriangleMesh(*mesh), nullptr};
            if (mesh->isClosed())
                part.normals = getInflationNormals(part.mesh, scale);
            shape->parts.push_back(std::move(part));
        }
        entry->shapes.push_back(std::move(shape));
        // The tree keeps the address of the heap object, which stays put when the shapes vector
        // grows.
        entry->shapeOctree.insertGrowing(boxes[i], entry->shapes.back().get());
    }
    return entry;
}

// Boxes are computed before the lock is taken, so running queries are not held up by that work. A
// group with a non-finite coordinate drops out alone; the rest of the model is still added.
std::uint64_t InterOccluder::add(const std::vector<Group>& groups, const double origin[3], const std::string& name) {
    std::vector<const Group*> kept;
    std::vector<util::AABB<double>> boxes;
    util::AABB<double> all;
    for (const Group& group : groups) {
        util::AABB<double> box;
        if (!absoluteBox(group, origin, box)) {
            moxx::LogWarning("Occluder: a shape with non-finite coordinates is left out.");
            continue;
        }
        kept.push_back(&group);
        boxes.push_back(box);
        all.add(box);
    }
    // Handles start at 1, so 0 cannot be mistaken for a model. Nothing has been locked or stored
    // yet.
    if (kept.empty())
        return 0;

    std::unique_lock<std::shared_mutex> guard(lock);
    // Taken before the build, so a failed add uses up its number and leaves a gap in the sequence.
    const std::uint64_t handle = nextHandle.fetch_add(1);
    try {
        std::unique_ptr<ShapeTreeEntry> entry = buildEntry(kept, boxes, all, origin);
        entry->handle = handle;
        entry->name = name;
        ShapeTreeEntry* model = entry.get();
        entries.emplace(handle, std::move(entry));
        try {
            shapeTrees.insertGrowing(model->box, model);
        } catch (...) {
            // Freeing the model here also releases its hold on meshes and normals, which lets the
            // outer handler find them unused.
            entries.erase(handle);
            throw;
        }
    } catch (...) {
        // Whatever the half-built model put into the caches goes with it.
        dropUnusedInflationNormals();
        meshCache.purge();
        throw;
    }
    return handle;
}

// The whole list is handled under one exclusive lock, so queries see either all of its models or
// none. A handle listed twice is removed once and logged as illegal the second time.
void InterOccluder::dispose(const std::vector<std::uint64_t>& handles) {
    std::unique_lock<std::shared_mutex> guard(lock);
    bool removed = false;
    for (std::uint64_t handle : handles) {
        if (handle == 0)
            continue;
        auto found = entries.find(handle);
        if (found == entries.end()) {
            moxx::LogError("InterOccluder::dispose() : illegal handle %u!") % handle;
            continue;
        }
        // Must come before the erase: both the box that locates the item and the pointer that
        // identifies it are read from the entry.
        shapeTrees.remove(found->second->box, found->second.get());
        entries.erase(found);
        removed = true;
    }
    if (removed) {
        // The normal cache's keys hold triangle meshes: drop its orphans first, then the meshes.
        dropUnusedInflationNormals();
        meshCache.purge();
    }
    // Inserting may have grown the tree far beyond its first size; once no model is left it starts
    // again from a small cube around zero.
    if (entries.empty())
        shapeTrees.reset(util::Vector3<double>{0, 0, 0}, RESET_HALF_SIZE);
}

std::string InterOccluder::toXML() const {
    std::shared_lock<std::shared_mutex> guard(lock);
    std::ostringstream out;
    out << "<OcclusionSet>";
    util::XMLUtils::writeIntAttribute(out, L"entriesCount", static_cast<std::int32_t>(entries.size()));
    std::vector<util::BBoxOctreeEntry<ShapeTreeEntry*, double>> models;
    // Models are written in the order the tree yields them, which need not be the order of their
    // handles.
    shapeTrees.collectAll(models);
    for (const auto& item : models) {
        out << "\n<entry>";
        util::XMLUtils::writeStringAttribute(out, L"name", util::StringUtils::toOSWide(item.key->name).c_str());
        util::XMLUtils::writeInt64Attribute(out, L"handle", static_cast<std::int64_t>(item.key->handle));
        out << "\n</entry>";
    }
    out << "\n</OcclusionSet>";
    return out.str();
}

std::size_t InterOccluder::getModelCount() const {
    std::shared_lock<std::shared_mutex> guard(lock);
    return entries.size();
}

// The lock is released on return, so the pointer is good only until that model is disposed; the
// caller has to rule that out.
const InterOccluder::ShapeTreeEntry* InterOccluder::findEntry(std::uint64_t handle) const {
    std::shared_lock<std::shared_mutex> guard(lock);
    auto found = entries.find(handle);
    return found == entries.end() ? nullptr : found->second.get();
}

std::vector<OccluderCandidate> InterOccluder::candidates(const util::AABB<float>& box, const double origin[3],
                                                         std::uint64_t ownHandle, const std::wstring& label) const {
    util::AABB<double> absolute;
    for (int a = 0; a < 3; ++a) {
        // The query box is relative to the asking model's origin and is moved into the absolute
        // frame of the trees.
        absolute.min[a] = static_cast<double>(box.min[a]) + origin[a];
        absolute.max[a] = static_cast<double>(box.max[a]) + origin[a];
    }
    std::vector<ShapeTreeEntry*> models;
    shapeTrees.query(absolute, models);
    std::vector<OccluderCandidate> result;
    std::vector<ShapeEntry*> shapes;
    for (const ShapeTreeEntry* model : models) {
        // Keeps the asking model from occluding itself. Since no model has handle 0, passing 0
        // excludes nothing.
        if (model->handle == ownHandle)
            continue;
        shapes.clear();
        model->shapeOctree.query(absolute, shapes);
        // Carries shapes from their model's origin to the asker's: with origins at x = 1000 and x
        // = 990, a shape at local x = 5 is placed at 15.
        const util::Matrix<float> shift = relativeTranslation(model->origin, origin);
        for (const ShapeEntry* shape : shapes)
            if (occluderLabelMatches(label, *shape->label))
                result.push_back({shape, placeAfter(shift, shape->geometryTransform)});
    }
    return result;
}

bool InterOccluder::isInside(const util::TriangleMesh& query, const double origin[3], double tolerance,
                             std::uint64_t ownHandle, const std::wstring& label) const {
    // Held until the exact test is over, because the candidates point into entries that dispose
    // would free.
    std::shared_lock<std::shared_mutex> guard(lock);
    return anyPartContains(candidates(queryBox(query, true, tolerance), origin, ownHandle, label), query, tolerance);
}

bool InterOccluder::overlaps(const util::TriangleMesh& query, bool queryIsClosed, const double origin[3],
                             double tolerance, std::uint64_t ownHandle, const std::wstring& label) const {
    std::shared_lock<std::shared_mutex> guard(lock);
    // The box is not widened: a positive tolerance shrinks the stored parts, so none can reach a
    // query whose box it did not already meet.
    return anyPartOverlaps(candidates(queryBox(query, false, tolerance), origin, ownHandle, label), query,
                           queryIsClosed, tolerance);
}

bool InterOccluder::touches(const util::TriangleMesh& query, const double origin[3], double maxDistance,
                            std::uint64_t ownHandle, const std::wstring& label) const {
    // Decided from the query alone, before waiting for the lock.
    if (cannotTouch(query))
        return false;
    std::shared_lock<std::shared_mutex> guard(lock);
    return anyPartTouches(candidates(queryBox(query, true, maxDistance), origin, ownHandle, label), query, maxDistance);
}

// Compares oriented boxes made from the scope transforms, not the meshes, so shapes with open
// meshes count as well. All other models are walked, as the nearest shape may lie at any distance;
// DBL_MAX means that no shape matched.
double InterOccluder::minimumDistance(const util::Matrix<float>& scopeTransform, const double origin[3],
                                      std::uint64_t ownHandle, const std::wstring& label) const {
    const util::OBB<double> asking(toDouble(scopeTransform));
    std::shared_lock<std::shared_mutex> guard(lock);
    double result = DBL_MAX;
    for (const auto& [handle, model] : entries) {
        if (handle == ownHandle)
            continue;
        const util::Matrix<float> shift = relativeTranslation(model->origin, origin);
        for (const auto& shape : model->shapes)
            if (occluderLabelMatches(label, *shape->label)) {
                const util::OBB<double> other(toDouble(placeAfter(shift, shape->scopeTransform)));
                result = std::min(result, asking.distance(other));
            }
    }
    return result;
}

// Appends without clearing out, in order of handle and then in the order the shapes were added.
void InterOccluder::collectAreas(std::vector<double>& out, std::uint64_t ownHandle, const std::wstring& label) const {
    std::shared_lock<std::shared_mutex> guard(lock);
    for (const auto& [handle, model] : entries)
        if (handle != ownHandle)
            for (const auto& shape : model->shapes)
                if (occluderLabelMatches(label, *shape->label))
                    out.push_back(shape->area);
}

void InterOccluder::collectExtremes(std::vector<double>& out, int axis, bool useMaximum, const double origin[3],
                                    std::uint64_t ownHandle, const std::wstring& label) const {
    std::shared_lock<std::shared_mutex> guard(lock);
    std::vector<ShapeOctree::Entry> items;
    for (const auto& [handle, model] : entries) {
        if (handle == ownHandle)
            continue;
        items.clear();
        // The absolute shape boxes are stored only in the octree, so they are read from there. The
        // values therefore come in tree order and do not line up with those of collectAreas.
        model->shapeOctree.collectAll(items);
        for (const auto& item : items)
            if (occluderLabelMatches(label, *item.key->label))
                out.push_back((useMaximum ? item.box.max[axis] : item.box.min[axis]) - origin[axis]);
    }
}

// Counts shapes, not meshes: a group with three meshes adds one.
std::uint64_t InterOccluder::countShapes(std::uint64_t ownHandle, const std::wstring& label) const {
    std::shared_lock<std::shared_mutex> guard(lock);
    std::uint64_t count = 0;
    for (const auto& [handle, model] : entries)
        if (handle != ownHandle)
            for (const auto& shape : model->shapes)
                count += occluderLabelMatches(label, *shape->label) ? 1 : 0;
    return count;
}

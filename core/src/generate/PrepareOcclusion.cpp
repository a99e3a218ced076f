/*
 * Turns the leaves and labelled copies of a derived tree into occluder input, for occlusion
 * between models and within one tree. Both entry points pass each shape through occludingValues,
 * which picks its usable meshes, has them prepared and works out the transforms. The intra path
 * then walks the tree around each asking shape to collect the ids it excludes. Merged mesh copies
 * belong to a MeshPreparation local to the call, so pointers to them are valid only until that
 * call returns.
 */
#include "generate/PrepareOcclusion.h"

#include "generate/OcclusionMeshes.h"
#include "generate/ShapeTree.h"
#include "occlusion/InterOccluder.h"
#include "occlusion/IntraOccluder.h"
#include "shape/Shape.h"
#include "util/common/StringUtils.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"
#include "vm/DerivationContext.h"

#include <deque>
#include <map>
#include <memory>
#include <set>

namespace {

constexpr std::size_t MIN_OCCLUDING_FACES = 4;

// The mesh preparation of one builder call: the memo and the merged copies it owns.
struct MeshPreparation {
    // A value is either the key itself or a mesh owned by copies, so the two members must be used
    // and dropped together.
    std::map<const util::Mesh*, const util::Mesh*> memo;
    std::vector<std::unique_ptr<util::Mesh>> copies;

    const util::Mesh* prepare(const util::Mesh* mesh) { return getOcclusionMesh(mesh, memo, copies); }
};

// What a shape contributes to either occluder.
using OccluderValues = InterOccluder::Group;

// The label of a labelled copy: the one entry of its label set, else the shared empty label.
OccluderLabel labelOf(const ShapeTree& tree, const Shape& copy) {
    auto found = tree.occluderLabels.find(copy.id);
    // No entry, a null set and an empty set all mean unlabelled, so such a copy has to pass the
    // same face count and closedness tests as a leaf.
    if (found == tree.occluderLabels.end() || !found->second || found->second->empty())
        return getEmptyOccluderLabel();
    return found->second->front();
}

util::Matrix<float> scopeTransformOf(const DerivationContext& context, const Shape& shape) {
    // Holds the rotation of the initial shape but not its origin, which the inter occluder
    // receives as a separate argument.
    util::Matrix<float> c;
    util::Matrix<float>::multiply(c, context.initialShapeRotationMatrix, shape.getPivotScopeMatrix());
    return c;
}

// Unlabelled shapes occlude with their closed meshes of at least 4 faces; labelled copies with
// every mesh, open or closed.
bool occludingValues(const DerivationContext& context, const Shape& shape, const OccluderLabel& label,
                     MeshPreparation& preparation, OccluderValues& out) {
    const bool labelled = !label->empty();
    for (const auto& mesh : shape.geometry->meshes) {
        // Tested on the source mesh first, so that a mesh of 3 faces is dropped without being
        // examined or copied.
        if (!labelled && mesh->faces.size() < MIN_OCCLUDING_FACES)
            continue;
        const util::Mesh* prepared = preparation.prepare(mesh.get());
        // Tested again on the prepared mesh, since merging can change the faces. Closedness is
        // asked only now because faces that meet at coincident but separate vertices are not yet
        // connected.
        if (!labelled && (prepared->faces.size() < MIN_OCCLUDING_FACES || !prepared->isClosed()))
            continue;
        out.meshes.push_back(prepared);
    }
    // Without a usable mesh the caller must skip the shape; the transforms, label and area of out
    // are then not filled in.
    if (out.meshes.empty())
        return false;
    const util::Matrix<float> c = scopeTransformOf(context, shape);
    util::Matrix<float>::multiply(out.geometryTransform, c, shape.geometry->getGeometryToScopeTrafo());
    out.label = label;
    // For unlabelled shapes the scope transform and area keep the defaults of the group.
    if (labelled) {
        out.scopeTransform = c;
        out.area = shape.getArea();
    }
    return true;
}

} // namespace

std::uint64_t prepareInterOcclusion(const ShapeTree& tree, InterOccluder& occluder, const std::wstring& name) {
    const DerivationContext& context = *tree.derivationContext;
    // One preparation serves leaves and copies alike, so a mesh found in both is checked and
    // merged once.
    MeshPreparation preparation;
    std::vector<Shape*> leaves;
    CollectLeafShapesVisitor collect(&leaves);
    tree.visitLeaves(collect);
    std::vector<InterOccluder::Group> groups;
    for (const Shape* leaf : leaves) {
        OccluderValues values;
        if (occludingValues(context, *leaf, getEmptyOccluderLabel(), preparation, values))
            groups.push_back(std::move(values));
    }
    for (const Shape* copy : tree.occluderShapes) {
        OccluderValues values;
        if (occludingValues(context, *copy, labelOf(tree, *copy), preparation, values))
            groups.push_back(std::move(values));
    }
    return occluder.add(groups, context.initialShapeOrigin, util::StringUtils::toOSNarrow(name));
}

std::vector<Shape*> prepareIntraOcclusion(const ShapeTree& tree, IntraOccluder& occluder) {
    const DerivationContext& context = *tree.derivationContext;
    MeshPreparation preparation;
    std::vector<Shape*> pending;
    for (std::int32_t id : tree.intraOcclusionShapeIds)
        if (Shape* shape = tree.getShape(id))
            pending.push_back(shape);

    // Remembers which leaves really entered the occluder, so that the exclusion lists below name
    // no leaf that was skipped for lack of usable meshes.
    std::set<std::int32_t> leafOccluders;
    for (Shape* leaf : tree.leaves) {
        OccluderValues v;
        if (!occludingValues(context, *leaf, getEmptyOccluderLabel(), preparation, v))
            continue;
        leafOccluders.insert(leaf->id);
        occluder.add(leaf->id, v.meshes, v.geometryTransform, v.scopeTransform, v.area, v.label);
    }
    std::map<const Shape*, std::vector<std::int32_t>> copiesByMaker;
    for (Shape* copy : tree.occluderShapes) {
        OccluderValues v;
        if (!occludingValues(context, *copy, labelOf(tree, *copy), preparation, v))
            continue;
        // Grouped by the parent of the copy, the shape that the walks below look up as its maker.
        copiesByMaker[copy->parent].push_back(copy->id);
        occluder.add(copy->id, v.meshes, v.geometryTransform, v.scopeTransform, v.area, v.label);
    }
    auto appendCopiesOf = [&](const Shape* maker, std::vector<std::uint64_t>& list) {
        auto found = copiesByMaker.find(maker);
        if (found != copiesByMaker.end())
            for (std::int32_t id : found->second)
                list.push_back(static_cast<std::uint64_t>(id));
    };

    for (const Shape* asking : pending) {
        std::vector<std::uint64_t> list;
        for (const Shape* up = asking->parent; up != nullptr; up = up->parent)
            appendCopiesOf(up, list);
        std::deque<const Shape*> queue(asking->children.begin(), asking->children.end());
        while (!queue.empty()) {
            const Shape* below = queue.front();
            queue.pop_front();
            // Looks up the copies of the parent, not of the visited shape, so the first step below
            // the asking shape brings in the copies which that shape made itself.
            appendCopiesOf(below->parent, list);
            if (below->children.empty() && leafOccluders.count(below->id) != 0)
                list.push_back(static_cast<std::uint64_t>(below->id));
            queue.insert(queue.end(), below->children.begin(), below->children.end());
        }
        // A shape with nothing to exclude gets no entry at all, so a reader of exclusions has to
        // cope with a missing id.
        if (!list.empty())
            occluder.exclusions[asking->id] = std::move(list);
    }
    return pending;
}

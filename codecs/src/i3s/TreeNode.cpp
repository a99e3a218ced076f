/*
 * Keeps links, levels and boxes of the node tree in step while it grows, and fits oriented boxes
 * from the leaves up. Attaching a child and setting content both pass the new box on to every
 * ancestor, and boxes only ever grow. An oriented box is fitted once and then kept, so geometry
 * and children must be final before it is first asked for.
 */
#include "i3s/TreeNode.h"

#include "i3s/GeometryArena.h"
#include "i3s/I3sMesh.h"
#include "i3s/Layer.h"
#include "i3s/MaterialDefinition.h"
#include "i3s/OrientedBoxFit.h"
#include "i3s/Store.h"

namespace i3s {

TreeNode::TreeNode(Store* store) : store(store) {}

TreeNode::~TreeNode() = default;

std::wstring TreeNode::getFolder() const {
    return store->getLayer()->getFolder() + L"nodes/" + std::to_wstring(pageIndex) + L"/";
}

void TreeNode::growBoxes(const moxx::BoundingBox& other) {
    for (TreeNode* n = this; n != nullptr; n = n->parent)
        n->box.add(other);
}

void TreeNode::setLevels() {
    for (const auto& child : children) {
        child->level = level + 1;
        child->setLevels();
    }
}

// The child may bring a whole subtree: under a node of level 2 it gets level 3 and its own
// children 4. Its box is read before the pointer is moved away.
void TreeNode::attachChild(std::unique_ptr<TreeNode> child) {
    child->level = level + 1;
    child->setLevels();
    child->parent = this;
    growBoxes(child->box);
    children.push_back(std::move(child));
}

void TreeNode::setContent(const std::shared_ptr<I3sMesh>& mesh, const std::shared_ptr<MaterialDefinition>& material,
                          const std::shared_ptr<AttributeManager::AttributeStorage>& storage) {
    mesh->owner = this;
    material->node = this;
    mesh->ensureBoundingBox();
    growBoxes(mesh->boundingBox);
    attributes = storage;
    featureData = std::make_shared<FeatureData>(this, mesh);
    // A shared resource the node already has is kept and only takes the new material. Its owner
    // then decides which node the material points to, overriding the assignment above.
    if (!sharedResource)
        sharedResource = std::make_shared<SharedResource>(this);
    sharedResource->material = material;
    material->node = sharedResource->owner;
}

std::uint64_t TreeNode::countNodes() const {
    std::uint64_t n = 1;
    for (const auto& child : children)
        n += child->countNodes();
    return n;
}

const util::OBB<double>& TreeNode::getOrientedBox() {
    if (orientedBoxValid)
        return orientedBox;
    // Children come first because fitOwnOrientedBox() reads their boxes without checking that they
    // are valid.
    for (const auto& child : children)
        child->getOrientedBox();
    fitOwnOrientedBox();
    // The coordinates were copied: the spilled geometry read back can go.
    if (featureData)
        store->getGeometryArena()->dropResident();
    return orientedBox;
}

void TreeNode::fitOwnOrientedBox() {
    std::vector<double> points;
    // Each child adds 8 corners of 3 coordinates.
    points.reserve(24 * children.size());
    for (const auto& child : children) {
        const util::OBB<double>& b = child->orientedBox;
        for (int i = 0; i < 8; ++i) {
            // The bits of i choose the corner: 5 is binary 101 and gives the signs -1, 1, -1.
            const double sx = (i & 1) ? -1.0 : 1.0, sy = (i & 2) ? -1.0 : 1.0, sz = (i & 4) ? -1.0 : 1.0;
            for (int k = 0; k < 3; ++k)
                points.push_back(b.center[k] + sx * b.halfSize.x * b.axis0[k] + sy * b.halfSize.y * b.axis1[k] +
                                 sz * b.halfSize.z * b.axis2[k]);
        }
    }
    if (featureData)
        featureData->mesh->collectVertexCoordinates(points);
    FittedBox fit;
    fitOrientedBox(points.data(), static_cast<std::int32_t>(points.size() / 3), fit);
    orientedBox.center = fit.center;
    orientedBox.axis0 = fit.axes[0];
    orientedBox.axis1 = fit.axes[1];
    orientedBox.axis2 = fit.axes[2];
    orientedBox.halfSize = fit.halfExtents;
    orientedBoxValid = true;
}

FeatureData::FeatureData(TreeNode* owner, std::shared_ptr<I3sMesh> mesh) : owner(owner), mesh(std::move(mesh)) {}

FeatureData::~FeatureData() = default;

std::wstring FeatureData::getFolder() const {
    return owner->getFolder() + L"features/";
}

} // namespace i3s

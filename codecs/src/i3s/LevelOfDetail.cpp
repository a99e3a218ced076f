#include "i3s/LevelOfDetail.h"

#include "i3s/BinaryTexture.h"
#include "i3s/GeometryArena.h"
#include "i3s/MaterialDefinition.h"
#include "i3s/Store.h"
#include "i3s/TreeNode.h"

#include <algorithm>
#include <cmath>

namespace i3s {

namespace {

constexpr std::uint64_t GEOMETRY_BUDGET = 0x200000;
constexpr double ERROR_DIVISOR = 45.0;
constexpr double THRESHOLD_CAP = 5e7;

double volume(const moxx::BoundingBox& box) {
    std::vector<double> size;
    box.getSize(size);
    return size[0] * size[1] * size[2];
}

bool hasContent(const TreeNode& node) {
    return node.featureData && node.sharedResource && node.sharedResource->material && node.attributes;
}

bool subtreeReduced(const TreeNode& node) {
    if (node.featureData && node.featureData->reduced)
        return true;
    return std::any_of(node.children.begin(), node.children.end(),
                       [](const auto& child) { return subtreeReduced(*child); });
}

double diameterOf(const moxx::BoundingBox& box) {
    return box.getDiameter();
}

} // namespace

void finalise(TreeNode& node) {
    for (const auto& child : node.children)
        finalise(*child);
    mergeChildContent(node);
    reduceContent(node);
    insertIntermediateLevels(node);
    // The node's measures read its spilled geometry back: none of it is needed again soon.
    node.store->getGeometryArena()->dropResident();
}

void mergeChildContent(TreeNode& node) {
    if (node.featureData || node.children.empty())
        return;
    // Children without content (an empty tree node) add nothing.
    const TreeNode* largest = nullptr;
    double largestVolume = 0.0;
    for (const auto& child : node.children) {
        if (!hasContent(*child))
            continue;
        const double v = volume(child->box);
        if (largest == nullptr || v > largestVolume) {
            largest = child.get();
            largestVolume = v;
        }
    }
    if (largest == nullptr)
        return;
    Store& store = *node.store;
    auto copy = std::make_shared<MaterialDefinition>(*largest->sharedResource->material, &node, ++store.nextResourceId);
    node.sharedResource = std::make_shared<SharedResource>(&node);
    node.sharedResource->material = copy;
    for (const auto& child : node.children) {
        if (!hasContent(*child))
            continue;
        copy->parts.push_back(child->sharedResource->material);
        if (node.featureData) {
            node.featureData->mesh->merge(*child->featureData->mesh);
        } else {
            auto mesh = std::make_shared<I3sMesh>(*child->featureData->mesh);
            mesh->owner = &node;
            node.featureData = std::make_shared<FeatureData>(&node, mesh);
        }
        if (node.attributes)
            node.attributes->unite(*child->attributes);
        else
            node.attributes = child->attributes->clone();
    }
    // Over the whole list once, as after the last child.
    copy->texture.reset();
    copy->computeOpacityKind();
}

void reduceContent(TreeNode& node) {
    if (node.children.empty())
        return;
    if (node.featureData) {
        FeatureData& data = *node.featureData;
        I3sMesh& mesh = *data.mesh;
        if (mesh.computeLayout().bufferSize() > GEOMETRY_BUDGET) {
            std::vector<I3sMesh::ElementRecord> elements = mesh.getElements();
            std::stable_sort(elements.begin(), elements.end(),
                             [](const auto& a, const auto& b) { return diameterOf(a.box) > diameterOf(b.box); });
            std::size_t cut = elements.size();
            std::uint64_t sum = 0;
            for (std::size_t i = 0; i < elements.size(); ++i) {
                sum += elements[i].sizeEstimate;
                if (sum > GEOMETRY_BUDGET) {
                    cut = i == 0 ? 1 : i;
                    break;
                }
            }
            if (cut < elements.size()) {
                if (node.sharedResource && node.sharedResource->material)
                    node.sharedResource->material->detachFrom(mesh);
                data.droppedDiameter = diameterOf(elements[cut].box);
                for (std::size_t i = cut; i < elements.size(); ++i)
                    mesh.removeElement(elements[i].elementId);
            }
            data.reduced = true;
        }
    }
    if (node.featureData && node.featureData->reduced)
        return;
    for (const auto& child : node.children)
        if (subtreeReduced(*child))
            return;
    // The node holds its children's complete geometry: they add nothing.
    if (node.level >= node.store->getMaxDepth())
        node.children.clear();
}

void insertIntermediateLevels(TreeNode& node) {
    const double eN = detail(node);
    for (auto& slot : node.children) {
        const double eC = detail(*slot);
        if (eN >= eC || std::isinf(eC))
            continue;
        const double ratio = eC / eN;
        // A ratio that is not finite (no detail in the parent) has no level count.
        if (!std::isfinite(ratio))
            continue;
        const double levels = std::round(std::log(ratio) / std::log(2.0));
        if (!(levels >= 0) || levels > 4294967295.0)
            continue;
        const auto f = static_cast<std::uint32_t>(levels);
        if (f <= 1)
            continue;
        const double g = std::pow(ratio, 1.0 / f);
        for (std::uint32_t i = 0; i + 1 < f; ++i) {
            std::unique_ptr<TreeNode> child = std::move(slot);
            auto x = std::make_unique<TreeNode>(node.store);
            x->level = node.level + 1;
            x->errorFloor = g / detail(*child);
            x->attachChild(std::move(child));
            mergeChildContent(*x);
            x->parent = &node;
            for (TreeNode* n = &node; n != nullptr; n = n->parent)
                n->box.add(x->box);
            slot = std::move(x);
        }
    }
}

double geometricError(const TreeNode& node) {
    double error = node.featureData ? node.featureData->droppedDiameter / ERROR_DIVISOR : 0.0;
    for (const auto& child : node.children)
        error = std::max(error, geometricError(*child));
    return std::max(error, node.errorFloor);
}

double getTexelSize(TreeNode& node) {
    if (node.texelSize >= 0)
        return node.texelSize;
    node.texelSize = 0.0;
    if (!node.sharedResource || !node.sharedResource->material)
        return node.texelSize;
    MaterialDefinition& material = *node.sharedResource->material;
    material.ensureTexture();
    const BinaryTexture& texture = *material.texture;
    std::uint32_t width = 0, height = 0;
    for (std::size_t k = 0; k < common::TextureAtlas::TYPE_COUNT; ++k) {
        const auto size = texture.slotPixelSize(static_cast<common::TextureAtlas::TextureType>(k));
        width = std::max(width, size[0]);
        height = std::max(height, size[1]);
    }
    if ((width != 0 || height != 0) && node.featureData)
        node.texelSize = node.featureData->mesh->averageTexelSize(texture.getAtlasPlacements(), width, height);
    return node.texelSize;
}

double detail(TreeNode& node) {
    const double byError = 1.0 / geometricError(node);
    const double byTexel = 1.0 / getTexelSize(node);
    if (!(byError > byTexel) || std::isnan(byError) || std::isnan(byTexel))
        return byError;
    return byTexel;
}

double screenThreshold(TreeNode& node) {
    const double t = node.box.getDiameter() * detail(node);
    return t > THRESHOLD_CAP ? THRESHOLD_CAP : t;
}

} // namespace i3s

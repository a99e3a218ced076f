#include "i3s/LevelOfDetail.h"

#include "i3s/BinaryTexture.h"
#include "i3s/GeometryArena.h"
#include "i3s/MaterialDefinition.h"
#include "i3s/OrderedDraws.h"
#include "i3s/Store.h"
#include "i3s/TreeNode.h"

#include "moxx/EncodeTasks.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <numeric>
#include <unordered_map>

namespace i3s {

namespace {

constexpr std::uint64_t GEOMETRY_BUDGET = 0x200000;
constexpr double ERROR_DIVISOR = 45.0;
constexpr double THRESHOLD_CAP = 5e7;
// Subtrees finalised side by side: enough of them that the threads stay busy to the last.
constexpr std::size_t MIN_SUBTREES = 16;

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

namespace {

void mergeChildContent(TreeNode& node, OrderedDraws& draws) {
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
    const std::shared_ptr<MaterialDefinition>& source = largest->sharedResource->material;
    auto copy = std::make_shared<MaterialDefinition>(*source, &node, MaterialDefinition::NO_ID);
    draws.keep(copy);
    draws.keep(source);
    draws.resourceId(copy->id);
    draws.copyIndex(source->index, copy->index);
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
    // Once, after the last child.
    copy->texture.reset();
    copy->uniteOpacityKinds();
}

double getTexelSize(TreeNode& node, OrderedDraws& draws);

double detail(TreeNode& node, OrderedDraws& draws) {
    const double byError = 1.0 / geometricError(node);
    const double byTexel = 1.0 / getTexelSize(node, draws);
    if (!(byError > byTexel) || std::isnan(byError) || std::isnan(byTexel))
        return byError;
    return byTexel;
}

// Boxes grow from the node up to top at once, above top through draws.
void insertIntermediateLevels(TreeNode& node, OrderedDraws& draws, const TreeNode* top) {
    const double eN = detail(node, draws);
    for (auto& slot : node.children) {
        const double eC = detail(*slot, draws);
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
            x->errorFloor = g / detail(*child, draws);
            x->attachChild(std::move(child));
            mergeChildContent(*x, draws);
            x->parent = &node;
            TreeNode* n = &node;
            for (; n != nullptr && n != top; n = n->parent)
                n->box.add(x->box);
            if (n != nullptr) {
                n->box.add(x->box);
                draws.growFrom(n->parent, x->box);
            }
            slot = std::move(x);
        }
    }
}

// One node once its children are final.
void finaliseNode(TreeNode& node, OrderedDraws& draws, const TreeNode* top) {
    mergeChildContent(node, draws);
    reduceContent(node);
    insertIntermediateLevels(node, draws, top);
    // The node's measures read its spilled geometry back: none of it is needed again soon.
    node.store->getGeometryArena()->dropResident();
}

// The subtree under node, bottom-up; the draws of each node in the order of the walk.
void finaliseOne(TreeNode& node, OrderedDraws& draws, const TreeNode* top) {
    for (const auto& child : node.children)
        finaliseOne(*child, draws, top);
    finaliseNode(node, draws, top);
}

// The nodes above the pieces, each finalised once its last child is, by the thread that finished
// that child, so that the levels above overlap the pieces' last subtrees; the root is left to the
// calling thread. Each node records its draws, and the records are settled in the order of the
// one walk finaliseOne makes (children before their parent, a piece's record for its subtree),
// so that ids, indices and boxes come out as that walk makes them.
class NodesAbove {
public:
    NodesAbove(TreeNode& root, const std::unordered_map<const TreeNode*, OrderedDraws*>& subtrees) {
        struct Open {
            std::size_t above;
            std::size_t next = 0;
        };
        std::vector<Open> open;
        const auto enter = [&](TreeNode& node, std::size_t parent) {
            if (const auto it = subtrees.find(&node); it != subtrees.end()) {
                walk.push_back(it->second);
                parentOfPiece.emplace(&node, parent);
                return;
            }
            open.push_back({above.size()});
            auto a = std::make_unique<Above>();
            a->node = &node;
            a->draws = std::make_unique<OrderedDraws>(*root.store, true);
            a->firstBelow = walk.size();
            a->parent = parent;
            a->pending.store(node.children.size(), std::memory_order_relaxed);
            if (node.children.empty())
                leaves.push_back(above.size());
            // The root alone would walk the whole layer's meshes unless it builds on its children's
            // walks.
            node.keepsTextureWalk = parent == 0;
            above.push_back(std::move(a));
        };
        enter(root, NONE);
        while (!open.empty()) {
            const Open top = open.back();
            TreeNode& node = *above[top.above]->node;
            if (top.next < node.children.size()) {
                ++open.back().next;
                enter(*node.children[top.next], top.above);
            } else {
                above[top.above]->own = walk.size();
                walk.push_back(above[top.above]->draws.get());
                open.pop_back();
            }
        }
    }

    // Nodes above without children, each to finalise as a piece of its own.
    std::size_t leafCount() const { return leaves.size(); }
    void finaliseLeaf(std::size_t k) {
        finaliseAbove(leaves[k]);
        childDone(above[leaves[k]]->parent);
    }
    // Once the piece of the subtree under pieceRoot is done.
    void pieceDone(const TreeNode& pieceRoot) { childDone(parentOfPiece.at(&pieceRoot)); }
    // Once every piece is done: the root, then the draws in the walk's order.
    void finish() {
        finaliseAbove(0);
        // The kept walks are done with; a node above may have let its children go by now, not
        // their definitions.
        for (const auto& a : above)
            if (a->keptWalk)
                a->keptWalk->textureWalk.reset();
        for (OrderedDraws* draws : walk) {
            draws->forgetBoxes();
            draws->settle();
        }
    }

private:
    static constexpr std::size_t NONE = static_cast<std::size_t>(-1);
    struct Above {
        TreeNode* node = nullptr;
        std::unique_ptr<OrderedDraws> draws;
        std::size_t firstBelow = 0; // the records of its subtree are walk[firstBelow, own)
        std::size_t own = 0;
        std::size_t parent = NONE;
        std::atomic<std::size_t> pending{0}; // children not final yet
        std::shared_ptr<MaterialDefinition> keptWalk;
    };

    void finaliseAbove(std::size_t i) {
        Above& a = *above[i];
        // The boxes its subtree's records grow, in their walk's order.
        for (std::size_t k = a.firstBelow; k < a.own; ++k)
            walk[k]->growOne(*a.node);
        finaliseNode(*a.node, *a.draws, a.node);
        if (a.node->keepsTextureWalk && a.node->sharedResource && a.node->sharedResource->material)
            a.keptWalk = a.node->sharedResource->material;
        a.node->keepsTextureWalk = false;
    }
    // Counts a child of `parent` final; the thread that counts the last one finalises the parent
    // and goes on up, short of the root.
    void childDone(std::size_t parent) {
        while (parent != NONE) {
            if (above[parent]->pending.fetch_sub(1, std::memory_order_acq_rel) != 1 || parent == 0)
                return;
            finaliseAbove(parent);
            parent = above[parent]->parent;
        }
    }

    std::vector<std::unique_ptr<Above>> above;
    std::vector<OrderedDraws*> walk;
    std::unordered_map<const TreeNode*, std::size_t> parentOfPiece;
    std::vector<std::size_t> leaves;
};

// The oriented boxes of a finalised subtree, children before parents: nothing above it changes
// them, and its geometry was just read back. The layer's box fitting skips them.
void fitSubtreeBoxes(TreeNode& top) {
    std::vector<TreeNode*> order{&top};
    for (std::size_t i = 0; i < order.size(); ++i)
        for (const auto& child : order[i]->children)
            order.push_back(child.get());
    for (auto n = order.rbegin(); n != order.rend(); ++n) {
        (*n)->fitOwnOrientedBox();
        if ((*n)->featureData)
            top.store->getGeometryArena()->dropResident();
    }
}

// The features the leaves under node hold, a measure of its finalisation's work.
std::uint64_t subtreeFeatures(const TreeNode& node) {
    std::uint64_t count = 0;
    std::vector<const TreeNode*> open{&node};
    while (!open.empty()) {
        const TreeNode* n = open.back();
        open.pop_back();
        if (n->children.empty() && n->featureData)
            count += n->featureData->mesh->features.size();
        for (const auto& child : n->children)
            open.push_back(child.get());
    }
    return count;
}

// The nodes of the first level that has at least MIN_SUBTREES of them; none without one.
std::vector<TreeNode*> subtreeRoots(TreeNode& root) {
    std::vector<TreeNode*> level{&root};
    while (!level.empty() && level.size() < MIN_SUBTREES) {
        std::vector<TreeNode*> next;
        for (TreeNode* n : level)
            for (const auto& child : n->children)
                next.push_back(child.get());
        level = std::move(next);
    }
    return level;
}

} // namespace

void finalise(TreeNode& node) {
    OrderedDraws draws(*node.store, false);
    finaliseOne(node, draws, nullptr);
}

void finalise(TreeNode& root, moxx::EncodeTasks* tasks) {
    const std::vector<TreeNode*> roots = tasks != nullptr ? subtreeRoots(root) : std::vector<TreeNode*>{};
    if (roots.empty()) {
        finalise(root);
        return;
    }
    std::vector<std::unique_ptr<OrderedDraws>> logs;
    std::unordered_map<const TreeNode*, OrderedDraws*> subtrees;
    for (TreeNode* r : roots) {
        logs.push_back(std::make_unique<OrderedDraws>(*root.store, true));
        subtrees.emplace(r, logs.back().get());
    }
    // Largest first, so that no large subtree starts last.
    std::vector<std::size_t> order(roots.size());
    std::vector<std::uint64_t> sizes;
    for (TreeNode* r : roots)
        sizes.push_back(subtreeFeatures(*r));
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&sizes](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });
    NodesAbove above(root, subtrees);
    bool fit = true;
    const std::function<void(std::size_t)> piece = [&](std::size_t k) {
        if (k >= roots.size()) {
            above.finaliseLeaf(k - roots.size());
            return;
        }
        const std::size_t i = order[k];
        finaliseOne(*roots[i], *logs[i], roots[i]);
        if (fit)
            fitSubtreeBoxes(*roots[i]);
        above.pieceDone(*roots[i]);
    };
    const std::size_t pieces = roots.size() + above.leafCount();
    // Without workers the boxes wait for the layer's fitting: one thread gains nothing here, and
    // its heap holds the finalisation's remains while the coordinates are collected.
    if (tasks->start(pieces, piece)) {
        tasks->finishStarted();
    } else {
        fit = false;
        tasks->run(pieces, piece);
    }
    above.finish();
}

void mergeChildContent(TreeNode& node) {
    OrderedDraws draws(*node.store, false);
    mergeChildContent(node, draws);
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
    OrderedDraws draws(*node.store, false);
    insertIntermediateLevels(node, draws, nullptr);
}

double geometricError(const TreeNode& node) {
    double error = node.featureData ? node.featureData->droppedDiameter / ERROR_DIVISOR : 0.0;
    for (const auto& child : node.children)
        error = std::max(error, geometricError(*child));
    return std::max(error, node.errorFloor);
}

namespace {

double getTexelSize(TreeNode& node, OrderedDraws& draws) {
    if (node.texelSize >= 0)
        return node.texelSize;
    node.texelSize = 0.0;
    if (!node.sharedResource || !node.sharedResource->material)
        return node.texelSize;
    draws.keep(node.sharedResource->material);
    MaterialDefinition& material = *node.sharedResource->material;
    material.ensureTexture(draws);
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

} // namespace

double getTexelSize(TreeNode& node) {
    OrderedDraws draws(*node.store, false);
    return getTexelSize(node, draws);
}

double detail(TreeNode& node) {
    OrderedDraws draws(*node.store, false);
    return detail(node, draws);
}

double screenThreshold(TreeNode& node) {
    const double t = node.box.getDiameter() * detail(node);
    return t > THRESHOLD_CAP ? THRESHOLD_CAP : t;
}

} // namespace i3s

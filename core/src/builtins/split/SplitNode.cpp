#include "builtins/split/SplitNode.h"

#include "builtins/split/RuleCalls.h"
#include "util/RuntimeErrorST.h"
#include "vm/Processor.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace RX {

SplitNode::SplitNode(std::int32_t constraint, std::int32_t valueMethod, double value, bool repeat)
    : constraint(constraint), valueMethod(valueMethod), value(value), repeat(repeat) {}

SplitNode::~SplitNode() = default;

double SplitNode::evaluateValue(Processor& processor) const {
    if (valueMethod == -1)
        return value;
    split::callForResult(processor, valueMethod, OperandStack::TAG_DOUBLE);
    return processor.operandStack.popDouble();
}

SplitNodeParent::SplitNodeParent() : SplitNode(-1, 0, 0.0, false) {}

SplitNodeParent::SplitNodeParent(std::int32_t constraint, std::int32_t valueMethod, double value, bool repeat)
    : SplitNode(constraint, valueMethod, value, repeat) {}

SplitNodeParent::~SplitNodeParent() {
    std::vector<std::shared_ptr<SplitNode>> doomed;
    releaseChildren(doomed);
    while (!doomed.empty()) {
        const std::shared_ptr<SplitNode> node = std::move(doomed.back());
        doomed.pop_back();
        if (node.use_count() == 1)
            if (auto* owner = dynamic_cast<SplitNodeParent*>(node.get()))
                owner->releaseChildren(doomed);
    }
}

void SplitNodeParent::releaseChildren(std::vector<std::shared_ptr<SplitNode>>& out) {
    for (auto& child : children) {
        if (child->parent == this)
            child->parent = nullptr;
        out.push_back(std::move(child));
    }
    children.clear();
}

namespace {

// Whether `target` is `start` or lies below it through children links. A node may be the child
// of several parents, so the parent pointers alone do not show every path.
bool reaches(const SplitNode* start, const SplitNode* target) {
    std::vector<const SplitNode*> open{start};
    std::unordered_set<const SplitNode*> seen;
    while (!open.empty()) {
        const SplitNode* node = open.back();
        open.pop_back();
        if (node == target)
            return true;
        if (!seen.insert(node).second)
            continue;
        if (const auto* parent = dynamic_cast<const SplitNodeParent*>(node))
            for (const auto& child : parent->children)
                open.push_back(child.get());
    }
    return false;
}

} // namespace

void SplitNodeParent::addChild(std::shared_ptr<SplitNode> child) {
    if (!child || reaches(child.get(), this))
        throw util::RuntimeErrorST("illegal split pattern node");
    child->parent = this;
    children.push_back(std::move(child));
}

std::size_t patternDepth(const SplitNode& top) {
    std::unordered_map<const SplitNode*, std::size_t> depthOf;
    // Post-order: a node is seen once to put its children above it, then again to take theirs.
    std::vector<std::pair<const SplitNode*, bool>> open{{&top, false}};
    while (!open.empty()) {
        const auto [node, childrenDone] = open.back();
        open.pop_back();
        if (depthOf.count(node) != 0)
            continue;
        const auto* owner = dynamic_cast<const SplitNodeParent*>(node);
        if (owner != nullptr && !childrenDone) {
            open.emplace_back(node, true);
            for (const auto& child : owner->children)
                if (depthOf.count(child.get()) == 0)
                    open.emplace_back(child.get(), false);
            continue;
        }
        std::size_t depth = 1;
        if (owner != nullptr)
            for (const auto& child : owner->children)
                depth = std::max(depth, depthOf.at(child.get()) + 1);
        depthOf.emplace(node, depth);
    }
    return depthOf.at(&top);
}

} // namespace RX

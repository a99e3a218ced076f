#include "builtins/split/SplitNode.h"

#include "builtins/split/RuleCalls.h"
#include "util/RuntimeErrorST.h"
#include "vm/Processor.h"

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
    for (const auto& child : children)
        if (child->parent == this)
            child->parent = nullptr;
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

} // namespace RX

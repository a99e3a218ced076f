/*
 * Builds, measures and frees the graph of pattern nodes, and reads a node's value by running its
 * rule method if it has one. Ownership runs down through shared pointers, while raw holder entries
 * run back up, one per link, and the two must change together. Adding a child first rules out a
 * cycle, then records the holder and raises depths along the holder entries. Depths only grow, and
 * both the cycle check and the upward climb rely on them. Destruction undoes the links with a work
 * list instead of recursion.
 */
#include "builtins/split/SplitNode.h"

#include "builtins/split/RuleCalls.h"
#include "util/RuntimeErrorST.h"
#include "vm/Processor.h"

#include <algorithm>
#include <utility>

namespace RX {

namespace {

// Depths are counted up to here: enough to refuse every pattern past the limit.
constexpr std::uint32_t DEPTH_CAP = static_cast<std::uint32_t>(MAX_SPLIT_PATTERN_DEPTH) + 1;

// Room for the children of a group that outgrew its list in the node.
constexpr std::size_t FIRST_CHILD_CAPACITY = 4;

} // namespace

// Nodes made through this public constructor are selectors, which cannot hold children; other
// kinds go through the protected one.
SplitNode::SplitNode(std::int32_t constraint, std::int32_t valueMethod, double value, bool repeat)
    : SplitNode(SplitNodeKind::SELECTOR, constraint, valueMethod, value, repeat) {}

SplitNode::SplitNode(SplitNodeKind kind, std::int32_t constraint, std::int32_t valueMethod, double value, bool repeat)
    : constraint(constraint), valueMethod(valueMethod), value(value), repeat(repeat), nodeKind(kind) {}

SplitNode::~SplitNode() = default;

double SplitNode::evaluateValue(Processor& processor) const {
    if (valueMethod == -1)
        return value;
    // The result comes back on the operand stack, so the pop has to follow the call directly.
    split::callForResult(processor, valueMethod, OperandStack::TAG_DOUBLE);
    return processor.operandStack.popDouble();
}

void SplitNode::addHolder(SplitNodeParent* holder) {
    if (firstHolder == nullptr)
        firstHolder = holder;
    else
        otherHolders.push_back(holder);
}

// Removes one entry only, so a node linked twice to the same holder keeps the other. The first
// slot is refilled from the list, because a null first slot is read as having no holder at all.
void SplitNode::dropHolder(const SplitNodeParent* holder) {
    if (firstHolder == holder) {
        firstHolder = nullptr;
        if (!otherHolders.empty()) {
            firstHolder = otherHolders.back();
            otherHolders.pop_back();
        }
        return;
    }
    // The order of holders carries no meaning, so the last entry fills the gap.
    const auto found = std::find(otherHolders.begin(), otherHolders.end(), holder);
    if (found == otherHolders.end())
        return;
    *found = otherHolders.back();
    otherHolders.pop_back();
}

SplitNodeParent::SplitNodeParent() : SplitNodeParent(SplitNodeKind::ROOT, -1, 0, 0.0, false) {}

SplitNodeParent::SplitNodeParent(std::int32_t constraint, std::int32_t valueMethod, double value, bool repeat)
    : SplitNodeParent(SplitNodeKind::ROOT, constraint, valueMethod, value, repeat) {}

SplitNodeParent::SplitNodeParent(SplitNodeKind kind, std::int32_t constraint, std::int32_t valueMethod, double value,
                                 bool repeat)
    : SplitNode(kind, constraint, valueMethod, value, repeat) {}

SplitNodeParent::~SplitNodeParent() {
    if (children.empty())
        return; // every part of a pattern
    std::vector<std::shared_ptr<SplitNode>> doomed;
    releaseChildren(doomed);
    // Each node's children move to the list before the node is freed, so its own destructor finds
    // no children and returns at once.
    while (!doomed.empty()) {
        const std::shared_ptr<SplitNode> node = std::move(doomed.back());
        doomed.pop_back();
        static_cast<SplitNodeParent&>(*node).releaseChildren(doomed);
    }
}

void SplitNodeParent::releaseChildren(std::vector<std::shared_ptr<SplitNode>>& doomed) {
    // One link at a time, so that a node linked twice here is held once when its last link goes.
    for (auto& link : children) {
        std::shared_ptr<SplitNode> child = std::move(link);
        child->dropHolder(this);
        // The parent may be another node that added this child later; that pointer stays.
        if (child->parent == this)
            child->parent = nullptr;
        const SplitNodeParent* owner = asParent(child.get());
        // The link was moved into this local pointer, so a count of 1 means nothing else holds the
        // child. Childless nodes need no list and are freed at the end of the step.
        if (child.use_count() == 1 && owner != nullptr && !owner->children.empty())
            doomed.push_back(std::move(child));
    }
    children.clear();
}

bool SplitNodeParent::wouldCloseCycle(const SplitNode& child) const {
    if (&child == this)
        return true;
    const SplitNodeParent* start = asParent(&child);
    if (start == nullptr || start->children.empty() || !hasHolder())
        return false;
    // A node leads down to this one only when it is deeper; below the cap depths are exact.
    const auto tooShallow = [this](const SplitNode& node) { return node.levels < DEPTH_CAP && node.levels <= levels; };
    if (tooShallow(child))
        return false;
    std::vector<const SplitNodeParent*> open{start};
    std::vector<const SplitNode*> marked{start};
    start->searched = true;
    bool found = false;
    while (!found && !open.empty()) {
        const SplitNodeParent* node = open.back();
        open.pop_back();
        for (const auto& next : node->children) {
            if (next.get() == this) {
                found = true;
                break;
            }
            const SplitNodeParent* below = asParent(next.get());
            if (below == nullptr || below->children.empty() || below->searched || tooShallow(*below))
                continue;
            below->searched = true;
            marked.push_back(below);
            open.push_back(below);
        }
    }
    // The marks live on the nodes themselves and must be cleared on every outcome, or a later walk
    // would skip these nodes and could miss a cycle.
    for (const SplitNode* node : marked)
        node->searched = false;
    return found;
}

void SplitNodeParent::link(SplitNode& child) {
    child.addHolder(this);
    child.parent = this;
    raiseDepth(child.levels);
}

// A node of depth 1 that gains a child of depth 3 becomes 4, and its holders at least 5. If it was
// already that deep, nothing above can change and the climb is skipped.
void SplitNodeParent::raiseDepth(std::uint32_t childLevels) {
    const std::uint32_t wanted = std::min(childLevels + 1, DEPTH_CAP);
    if (levels >= wanted)
        return;
    levels = wanted;
    // Up through every holder whose depth grows; a chain of single holders needs no list.
    std::vector<SplitNodeParent*> branches;
    SplitNode* node = this;
    while (node != nullptr) {
        const std::uint32_t above = std::min(node->levels + 1, DEPTH_CAP);
        SplitNode* next = nullptr;
        // A holder already deep enough ends its branch here, since its own holders were raised
        // when it was. At the cap every branch ends this way.
        const auto lift = [&](SplitNodeParent* holder) {
            if (holder->levels >= above)
                return;
            holder->levels = above;
            if (next == nullptr)
                next = holder;
            else
                branches.push_back(holder);
        };
        if (node->firstHolder != nullptr)
            lift(node->firstHolder);
        for (SplitNodeParent* holder : node->otherHolders)
            lift(holder);
        // One growing holder is followed directly; the others wait here until that path ends.
        if (next == nullptr && !branches.empty()) {
            next = branches.back();
            branches.pop_back();
        }
        node = next;
    }
}

void SplitNodeParent::addChild(std::shared_ptr<SplitNode> child) {
    if (!child || wouldCloseCycle(*child))
        throw util::RuntimeErrorST("illegal split pattern node");
    // Room is made before linking, so that the append cannot fail after the child has recorded its
    // holder. The 3 places inside the node grow to 6, then 12.
    if (children.size() == children.capacity())
        children.reserve(std::max(FIRST_CHILD_CAPACITY, 2 * children.capacity()));
    link(*child);
    children.push_back(std::move(child));
}

// Makes no cycle check: it relies on the nodes being new and held by nothing but the caller. Their
// order is kept, and children from that position on move back.
void SplitNodeParent::insertNewChildren(std::size_t at, const std::vector<std::shared_ptr<SplitNode>>& nodes) {
    for (const auto& node : nodes)
        link(*node);
    children.insert(children.begin() + static_cast<std::ptrdiff_t>(at), nodes.begin(), nodes.end());
}

} // namespace RX

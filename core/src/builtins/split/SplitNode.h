#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class Processor;
struct SRTrackerNode;

namespace RX {

// A node of the pattern that compiled rule code builds for a split-like operation. Selector
// patterns (component split, setbacks, inner rectangles) are a root whose children are plain
// nodes carrying a selector value; split patterns use the same base for their parts and groups.
// A pattern belongs to the one processor whose rule call built it.
class SplitNode {
public:
    SplitNode(std::int32_t constraint, std::int32_t valueMethod, double value, bool repeat);
    SplitNode(const SplitNode&) = delete;
    SplitNode& operator=(const SplitNode&) = delete;
    virtual ~SplitNode();

    // The node's value on the processor's current shape: the constant, or the double that the
    // value method returns when called with the running call's arguments. No float check.
    double evaluateValue(Processor& processor) const;

    SplitNode* parent = nullptr; // the node this one was added to; not owning
    std::int32_t constraint;     // size kind of a split node, selector value, -1 for a root
    std::int32_t valueMethod;    // method index of the value, -1 for the constant `value`
    double value;
    bool repeat;
    std::int32_t opSeq = -1;              // method run on the successors; -1 when none was set
    SRTrackerNode* trackerNode = nullptr; // tracker node opened by the node's last layout
};

// A node that owns children, in the order they were added: the root of a pattern.
class SplitNodeParent : public SplitNode {
public:
    // An empty root: constraint -1, value 0 from method 0 (never evaluated), no repeat.
    SplitNodeParent();
    SplitNodeParent(std::int32_t constraint, std::int32_t valueMethod, double value, bool repeat);
    // Children that outlive the node (still held elsewhere) no longer point to it. Descendants
    // held by nothing else go with it, freed one after another rather than by nested destructors,
    // so that a chain of any length costs no native stack.
    ~SplitNodeParent() override;

    // Appends the child and makes this node its parent. A child that is this node or one of its
    // ancestors through any chain of children would close a cycle of owning pointers; it throws
    // util::RuntimeErrorST "illegal split pattern node" and nothing changes.
    virtual void addChild(std::shared_ptr<SplitNode> child);

    std::vector<std::shared_ptr<SplitNode>> children;

protected:
    // Moves the children into `out` and drops every other hold this node has on them.
    virtual void releaseChildren(std::vector<std::shared_ptr<SplitNode>>& out);
};

// Patterns deeper than this are refused by the operations that lay them out: every layout pass
// recurses once per level.
inline constexpr std::size_t MAX_SPLIT_PATTERN_DEPTH = 256;

// The number of nodes on the longest path down from the node (1 for a node without children),
// found without recursion.
std::size_t patternDepth(const SplitNode& top);

} // namespace RX

#pragma once

#include <boost/container/small_vector.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class Processor;
struct SRTrackerNode;

namespace RX {

// Patterns deeper than this are refused by the operations that lay them out: every layout pass
// recurses once per level.
inline constexpr std::size_t MAX_SPLIT_PATTERN_DEPTH = 256;

// What a node is, fixed when it is made, so that the operations reading a pattern tell its
// nodes apart without a type lookup: a selector node, a selector root, a split group or part,
// and the group and part of a locally edited copy.
enum class SplitNodeKind : std::uint8_t { SELECTOR, ROOT, GROUP, LEAF, EDITED_GROUP, EDITED_LEAF };

class SplitNodeParent;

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

    SplitNodeKind kind() const { return nodeKind; }
    // A root, group or part: the node can hold children.
    bool holdsChildren() const { return nodeKind != SplitNodeKind::SELECTOR; }
    // A group or part of a split pattern (edited copies included).
    bool isSplitPart() const { return nodeKind >= SplitNodeKind::GROUP; }
    bool isSplitLeaf() const { return nodeKind == SplitNodeKind::LEAF || nodeKind == SplitNodeKind::EDITED_LEAF; }
    // A group or part of the private copy that a split with local edits lays out.
    bool isEditedPart() const { return nodeKind >= SplitNodeKind::EDITED_GROUP; }
    // The number of nodes on the longest path down from the node (1 for a node without
    // children), kept up to date as children are added and counted up to one past
    // MAX_SPLIT_PATTERN_DEPTH.
    std::size_t depth() const { return levels; }
    // The node is a child of `holder` through one link and of no other node.
    bool linkedOnceOnlyTo(const SplitNodeParent& holder) const {
        return firstHolder == &holder && otherHolders.empty();
    }

    SplitNode* parent = nullptr; // the node this one was added to last; not owning
    std::int32_t constraint;     // size kind of a split node, selector value, -1 for a root
    std::int32_t valueMethod;    // method index of the value, -1 for the constant `value`
    double value;
    bool repeat;
    std::int32_t opSeq = -1;              // method run on the successors; -1 when none was set
    SRTrackerNode* trackerNode = nullptr; // tracker node opened by the node's last layout

protected:
    SplitNode(SplitNodeKind kind, std::int32_t constraint, std::int32_t valueMethod, double value, bool repeat);

private:
    friend class SplitNodeParent;

    bool hasHolder() const { return firstHolder != nullptr; }
    void addHolder(SplitNodeParent* holder);
    void dropHolder(const SplitNodeParent* holder);

    const SplitNodeKind nodeKind;
    std::uint32_t levels = 1;
    // Every node holding this one as a child, one entry per link; the depth of a node added
    // below reaches each of them. Most nodes have one holder, kept without a list.
    SplitNodeParent* firstHolder = nullptr;
    std::vector<SplitNodeParent*> otherHolders;
    mutable bool searched = false; // mark of the walk that looks for a cycle
};

// A node that owns children, in the order they were added: the root of a pattern.
//
// No link closes a cycle. A node is shallower than every node holding it (below the depth cap),
// so a child can lead back up to its new parent only when it is deeper, has children and the
// parent is held by some node. Compiled rule code builds top down (a new child has no children
// yet) or bottom up (the new parent is held by nothing yet); only a link in neither order walks
// the child's nodes, skipping those too shallow to lead back.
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

    // Room for the parts of a usual group in the node: a list block per group was an allocation
    // and a free for every split.
    using Links = boost::container::small_vector<std::shared_ptr<SplitNode>, 3>;
    // Read only: links go through addChild, which keeps the depths and the holders.
    Links children;

protected:
    SplitNodeParent(SplitNodeKind kind, std::int32_t constraint, std::int32_t valueMethod, double value, bool repeat);
    // Inserts nodes made by the caller and held by nothing else in front of position `at`.
    void insertNewChildren(std::size_t at, const std::vector<std::shared_ptr<SplitNode>>& nodes);

private:
    bool wouldCloseCycle(const SplitNode& child) const;
    void link(SplitNode& child);
    void raiseDepth(std::uint32_t childLevels);
    // Moves every child still held elsewhere out of the list, and into `doomed` those held by
    // nothing else that have children of their own.
    void releaseChildren(std::vector<std::shared_ptr<SplitNode>>& doomed);
};

// The node as a holder of children, or null for a selector node.
inline SplitNodeParent* asParent(SplitNode* node) {
    return node != nullptr && node->holdsChildren() ? static_cast<SplitNodeParent*>(node) : nullptr;
}
inline const SplitNodeParent* asParent(const SplitNode* node) {
    return node != nullptr && node->holdsChildren() ? static_cast<const SplitNodeParent*>(node) : nullptr;
}

// The depth of the node (see SplitNode::depth).
inline std::size_t patternDepth(const SplitNode& top) {
    return top.depth();
}

} // namespace RX

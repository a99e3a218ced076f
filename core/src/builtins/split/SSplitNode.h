#pragma once

#include "builtins/split/SplitNode.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <vector>

class Processor;
class Shape;
class SRTracker;
struct SRTrackerNode;

namespace RX {

// Size kinds of a split node (the rule language's Scale values).
enum Scale : std::int32_t { ABS = 0, REL = 1, FLT = 2, RATIO = 3 };

// One laid-out part of a split pattern, in spatial order.
struct SplitLeafRecord {
    double size;
    std::int32_t opSeq;
};

// What a leaf collection records besides the sizes when the processor keeps a split tracker: per
// record the shape its successor is copied from and the tracker node it runs under.
struct LeafTrackingContext {
    std::vector<Shape*> shapes;
    std::vector<SRTrackerNode*> nodes;
    Processor* processor = nullptr;
    SRTracker* tracker = nullptr;
    Shape* shape = nullptr; // the current shape of the split
    std::int32_t depth = 0; // > 0 inside a repetition after the first
};

class SNLeaf;
class SSplitNode;

// The children of a split group as split nodes, in order: a group takes no other kind.
class SplitParts {
public:
    using Links = SplitNodeParent::Links;
    class Iterator {
    public:
        explicit Iterator(Links::const_iterator at) : at(at) {}
        SSplitNode* operator*() const;
        Iterator& operator++() {
            ++at;
            return *this;
        }
        bool operator==(const Iterator& other) const { return at == other.at; }

    private:
        Links::const_iterator at;
    };

    explicit SplitParts(const Links& links) : links(&links) {}
    Iterator begin() const { return Iterator(links->begin()); }
    Iterator end() const { return Iterator(links->end()); }
    std::size_t size() const { return links->size(); }
    bool empty() const { return links->empty(); }
    SSplitNode* operator[](std::size_t i) const;

private:
    const Links* links;
};

// A group of parts of a split pattern, possibly repeated, with the space bookkeeping of the
// layout. Laying a top node out over a length runs `evaluate` and then `distribute` with the
// phases 0 to 6, each a full pass over the tree:
//   0 own sizes, 1 fitting the children, 2 repeat counts, 3 balancing floating repeats,
//   4 stretching floating parts, 5 filling the rest of a repeat, 6 truncation.
// Notation of the comments: S mSpace, U mUsedSpace, F mFloatingSpace, n repetitions; a node is
// "set" when mSizeSet is true.
class SSplitNode : public SplitNodeParent {
public:
    SSplitNode(std::int32_t constraint, std::int32_t valueMethod, double value, bool repeat);
    // Copies the fields (the kind and the parent pointer included), not the children; the
    // remainder leaves start empty.
    SSplitNode(const SSplitNode& other);
    ~SSplitNode() override;

    // Only split nodes can be parts: any other child is util::RuntimeErrorST "illegal split
    // pattern node" and nothing changes.
    void addChild(std::shared_ptr<SplitNode> child) override;
    // Evaluates the values of the whole subtree on the current shape and resets the bookkeeping.
    virtual void evaluate(Processor& processor);
    virtual void distribute(std::int32_t phase);
    // The records of the laid-out pattern in spatial order; the walk skips the subtrees that
    // yield none, so its work follows the records, not the repetitions.
    void collectLeaves(std::vector<SplitLeafRecord>& out, LeafTrackingContext* ctx);
    // collectLeaves right after countLeafRecords of the same layout, whose count it reuses.
    void collectCountedLeaves(std::vector<SplitLeafRecord>& out, LeafTrackingContext* ctx) { collectCounted(out, ctx); }
    virtual void dump(std::ostream& os, unsigned indent) const;
    virtual void collapse();
    virtual double extent() const;
    virtual double floatingExtent() const;
    virtual void scaleFloating(double factor);
    virtual double fillRemainder(std::vector<std::unique_ptr<SSplitNode>>& out, double length);
    // The number of records collectLeaves would yield, saturating at the largest uint64. Also
    // remembers per node its children that yield records, for the walk.
    virtual std::uint64_t countLeafRecords() const;

    bool containsFloating() const;
    // The plain layout of this node as the top of a split over the length.
    void layOut(Processor& processor, double length);

    SplitParts splitChildren() const { return SplitParts(children); }
    double mSpace = 0.0;
    double mValue = 0.0;
    double mUsedSpace = 0.0;
    bool mSizeSet = false;
    std::int32_t repetitions = 1;
    double mFloatingSpace = 0.0;
    double mRatioSpace = 0.0;
    std::vector<std::unique_ptr<SSplitNode>> mRemainderLeaves; // copies of leaves

protected:
    SSplitNode(SplitNodeKind kind, std::int32_t constraint, std::int32_t valueMethod, double value, bool repeat);
    SSplitNode(SplitNodeKind kind, const SSplitNode& other);
    void resetLayout();
    // collectLeaves below the top, after countLeafRecords.
    virtual void collectCounted(std::vector<SplitLeafRecord>& out, LeafTrackingContext* ctx);
    // The parts of collectLeaves: the whole repetitions, the withdrawal of the tracker nodes of a
    // repeat laid out no whole time, and the records of the remainder leaves.
    void collectRepetitions(std::vector<SplitLeafRecord>& out, LeafTrackingContext* ctx);
    void withdrawEmptyRepeatNodes(LeafTrackingContext* ctx);
    void collectRemainders(std::vector<SplitLeafRecord>& out, LeafTrackingContext* ctx);
    void writeDumpLine(std::ostream& os, unsigned indent, const char* kind) const;
    void ownSize();
    // What every kind of leaf does: only phase 0, one record per repetition (its successor made
    // from `shape`), and a truncated copy of itself to fill a repeat's rest.
    void distributeAsLeaf(std::int32_t phase);
    void collectInstances(std::vector<SplitLeafRecord>& out, LeafTrackingContext* ctx, Shape* shape);
    double fillRemainderWith(std::unique_ptr<SSplitNode> copy, std::vector<std::unique_ptr<SSplitNode>>& out,
                             double length) const;
    std::uint64_t instanceCount() const;

    // The children that yielded records at the last count, in order; listed only when some
    // child yielded none.
    mutable bool mEveryChildYields = false;
    mutable std::vector<SSplitNode*> mYieldingChildren;

private:
    void fitChildren();
    void countRepetitions();
    void balanceFloatingRepeats();
    void stretchFloating();
    void fillRepeatRemainder();
    void truncateChildren();
    double topValue() const;
};

// One part of a split pattern: every laid-out instance becomes one successor.
class SNLeaf : public SSplitNode {
public:
    SNLeaf(std::int32_t constraint, std::int32_t valueMethod, double value, bool repeat);
    SNLeaf(const SNLeaf& other) = default;
    ~SNLeaf() override;

    void distribute(std::int32_t phase) override;
    void dump(std::ostream& os, unsigned indent) const override;
    double fillRemainder(std::vector<std::unique_ptr<SSplitNode>>& out, double length) override;
    std::uint64_t countLeafRecords() const override;

protected:
    void collectCounted(std::vector<SplitLeafRecord>& out, LeafTrackingContext* ctx) override;
};

// The tolerance of the layout: 1e-8 in single precision, compared in double.
inline constexpr double SPLIT_EPSILON = static_cast<double>(1e-8f);
// The largest finite float: a ratio that does not exist.
inline constexpr double FLOAT_LIMIT = 3.4028234663852886e38;
// The most work (candidate repeats weighed, times the repeats each weighing reads) that balancing
// several floating repeats of one group may take; a facade's balance takes a few hundred.
inline constexpr std::int64_t MAX_BALANCE_WORK = std::int64_t{1} << 24;

// The whole repetitions of content of size `content` in `space`: the quotient truncated toward
// zero, or the count that lays out nothing when it is not finite or leaves the int range.
std::int32_t repetitionCount(double space, double content);

// The factor for the floating parts of a repeat whose whole repetitions leave `rest` of the
// space, or 1 for none. When one more repetition's fixed parts fit, it is taken (and counted in
// `repetitions`) where its floating parts are stretched less than those of the count as it stands.
double repeatStretchFactor(double rest, double usedSpace, double floatingSpace, std::int32_t& repetitions);

// Thrown by the layout when balancing the floating repeats passes MAX_BALANCE_WORK: parts so small
// against their space that the split would take one repetition at a time for minutes.
class SplitBalanceLimit : public std::runtime_error {
public:
    SplitBalanceLimit();
};

inline SSplitNode* SplitParts::Iterator::operator*() const {
    return static_cast<SSplitNode*>(at->get());
}

inline SSplitNode* SplitParts::operator[](std::size_t i) const {
    return static_cast<SSplitNode*>((*links)[i].get());
}

// The node as a split group or part, or null for any other node.
inline SSplitNode* asSplitPart(SplitNode* node) {
    return node != nullptr && node->isSplitPart() ? static_cast<SSplitNode*>(node) : nullptr;
}
inline const SSplitNode* asSplitPart(const SplitNode* node) {
    return node != nullptr && node->isSplitPart() ? static_cast<const SSplitNode*>(node) : nullptr;
}

} // namespace RX

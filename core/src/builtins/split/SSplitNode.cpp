/*
 * Evaluates a tree of split parts, measures and scales it for the layout phases, and turns the
 * finished layout into records. evaluate has to come first, as it resets the bookkeeping that the
 * phases fill in. Collecting relies on a count of the same layout, because the count notes which
 * children are worth walking. With a split tracker, each node remembers its tracker node, and the
 * tracker's current node is put back after every detour.
 */
#include "builtins/split/SSplitNode.h"

#include "util/RuntimeErrorST.h"
#include "vm/Processor.h"
#include "vm/SRTracker.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

namespace RX {

namespace {

constexpr std::uint64_t COUNT_LIMIT = std::numeric_limits<std::uint64_t>::max();

std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) {
    // Comparing against the limit minus b keeps the test itself from wrapping.
    return a > COUNT_LIMIT - b ? COUNT_LIMIT : a + b;
}

std::uint64_t saturatingMultiply(std::uint64_t a, std::uint64_t b) {
    // Also keeps the division below from dividing by zero.
    if (a == 0 || b == 0)
        return 0;
    return a > COUNT_LIMIT / b ? COUNT_LIMIT : a * b;
}

// The tracker node that unrolling the repeat around `node` makes current; the tracker's current
// node is left as it was.
SRTrackerNode* unrolledNode(SRTracker& tracker, SRTrackerNode* node) {
    SRTrackerNode* const saved = tracker.current;
    tracker.unrollRepeat(node, false);
    SRTrackerNode* const made = tracker.current;
    tracker.current = saved;
    return made;
}

} // namespace

SSplitNode::SSplitNode(std::int32_t constraint, std::int32_t valueMethod, double value, bool repeat)
    : SSplitNode(SplitNodeKind::GROUP, constraint, valueMethod, value, repeat) {}

SSplitNode::SSplitNode(SplitNodeKind kind, std::int32_t constraint, std::int32_t valueMethod, double value, bool repeat)
    : SplitNodeParent(kind, constraint, valueMethod, value, repeat) {}

SSplitNode::SSplitNode(const SSplitNode& other) : SSplitNode(other.kind(), other) {}

SSplitNode::SSplitNode(SplitNodeKind kind, const SSplitNode& other)
    : SplitNodeParent(kind, other.constraint, other.valueMethod, other.value, other.repeat), mSpace(other.mSpace),
      mValue(other.mValue), mUsedSpace(other.mUsedSpace), mSizeSet(other.mSizeSet), repetitions(other.repetitions),
      mFloatingSpace(other.mFloatingSpace), mRatioSpace(other.mRatioSpace) {
    parent = other.parent;
    opSeq = other.opSeq;
    // A remainder copy of a leaf thus still names its original's tracker node, which
    // collectRemainders unrolls.
    trackerNode = other.trackerNode;
}

SSplitNode::~SSplitNode() = default;

void SSplitNode::addChild(std::shared_ptr<SplitNode> child) {
    // A null child is refused as well, since asSplitPart gives null for it.
    if (asSplitPart(child.get()) == nullptr)
        throw util::RuntimeErrorST("illegal split pattern node");
    SplitNodeParent::addChild(std::move(child));
}

void SSplitNode::evaluate(Processor& processor) {
    SRTracker* const tracker = processor.srTracker.get();
    SRTrackerNode* const remembered = tracker != nullptr ? tracker->current : nullptr;
    if (tracker != nullptr)
        tracker->pushNode(repeat ? SRTrackerNode::REPEAT : SRTrackerNode::GENERAL);
    mValue = processor.checkFloat(evaluateValue(processor), -1, false);
    for (SSplitNode* child : splitChildren())
        child->evaluate(processor);
    if (tracker != nullptr) {
        // Each child has put the current node back, so this is again the node opened above for
        // this group.
        trackerNode = tracker->current;
        tracker->current = remembered;
    } else {
        trackerNode = nullptr;
    }
    resetLayout();
}

// Repetitions start at 1, not 0, so that extents measured before the repeats are counted cover one
// instance. mValue is left alone because evaluate has just set it.
void SSplitNode::resetLayout() {
    mSpace = 0.0;
    mUsedSpace = 0.0;
    mFloatingSpace = 0.0;
    mRatioSpace = 0.0;
    repetitions = 1;
    mSizeSet = false;
    mRemainderLeaves.clear();
}

void SSplitNode::layOut(Processor& processor, double length) {
    // Has to precede the assignments below: it resets mSpace and mSizeSet and overwrites mValue.
    evaluate(processor);
    constraint = ABS;
    mSpace = length;
    mValue = length;
    mSizeSet = true;
    // Each phase finishes the whole tree before the next begins, since later phases read sizes
    // that earlier ones set elsewhere in the tree.
    for (std::int32_t phase = 0; phase <= 6; ++phase)
        distribute(phase);
}

bool SSplitNode::containsFloating() const {
    if (constraint == FLT)
        return true;
    for (const SSplitNode* child : splitChildren())
        if (child->containsFloating())
            return true;
    return false;
}

// Zero repetitions make the node yield no instances, and being set keeps it out of floating
// scaling. Its children are not touched.
void SSplitNode::collapse() {
    mSizeSet = true;
    mSpace = 0.0;
    mUsedSpace = 0.0;
    repetitions = 0;
}

double SSplitNode::extent() const {
    // The top is set too, but its extent has to be measured from its children to be compared with
    // its length, hence the parent test.
    if (mSizeSet && parent != nullptr)
        return mSpace;
    if (repeat && parent != nullptr)
        return mUsedSpace;
    if (children.empty() && constraint == RATIO)
        return mSpace;
    // An unset floating leaf has no children and adds 0, so a top over a set 4 and a floating 3
    // has an extent of 4.
    double sum = 0.0;
    for (const SSplitNode* child : splitChildren())
        sum += child->extent();
    return repetitions * sum;
}

double SSplitNode::floatingExtent() const {
    // A floating node answers for its whole content, so its children are not added again. A plain
    // group with 2 repetitions over floating leaves of 1.5 and 0.5 gives 2 * 2 = 4.
    if (constraint == FLT)
        return repetitions * mSpace;
    double sum = 0.0;
    for (const SSplitNode* child : splitChildren())
        if (!child->mSizeSet)
            sum += child->floatingExtent();
    return repetitions * sum;
}

void SSplitNode::scaleFloating(double factor) {
    if (constraint == FLT)
        mSpace *= factor;
    mFloatingSpace *= factor;
    // Set children have a fixed size and are passed over, with everything below them.
    if (repetitions >= 1)
        for (SSplitNode* child : splitChildren())
            if (!child->mSizeSet)
                child->scaleFloating(factor);
}

// Hands the rest from child to child in order, each leaf taking its share as a cut copy. A rest of
// 5 over leaves of 3 and 4 gives copies of 3 and 2. The exact 0 returned once the rest is used up
// makes the enclosing groups stop as well.
double SSplitNode::fillRemainder(std::vector<std::unique_ptr<SSplitNode>>& out, double length) {
    for (SSplitNode* child : splitChildren()) {
        length = child->fillRemainder(out, length);
        if (length < SPLIT_EPSILON)
            return 0.0;
    }
    return length;
}

void SSplitNode::collectLeaves(std::vector<SplitLeafRecord>& out, LeafTrackingContext* ctx) {
    // The walk depends on this: a group never counted has an empty child list and would yield only
    // its remainders, and an old list could name the wrong children.
    countLeafRecords();
    collectCounted(out, ctx);
}

void SSplitNode::collectCounted(std::vector<SplitLeafRecord>& out, LeafTrackingContext* ctx) {
    collectRepetitions(out, ctx);
    collectRemainders(out, ctx);
}

void SSplitNode::collectRepetitions(std::vector<SplitLeafRecord>& out, LeafTrackingContext* ctx) {
    // A child that yields no record has nothing to record with the tracker either: repetitions
    // of nothing but such children are not walked.
    if (mEveryChildYields ? children.empty() : mYieldingChildren.empty())
        return;
    for (std::int32_t i = 0; i < repetitions; ++i) {
        // From the second repetition on, a raised depth tells the leaves below that their own
        // tracker node is already taken.
        const bool deeper = ctx != nullptr && i > 0;
        if (deeper)
            ++ctx->depth;
        if (mEveryChildYields)
            for (SSplitNode* child : splitChildren())
                child->collectCounted(out, ctx);
        else
            for (SSplitNode* child : mYieldingChildren)
                child->collectCounted(out, ctx);
        if (deeper)
            --ctx->depth;
    }
}

// Applies to a repeat too long for its space, such as a part of 4 over a length of 3, where n is 0
// and only a cut leaf of 3 is left. evaluate opened one tracker node per child, so one is dropped
// per child, before the remainder leaves unroll theirs.
void SSplitNode::withdrawEmptyRepeatNodes(LeafTrackingContext* ctx) {
    SRTracker* const tracker = ctx != nullptr ? ctx->tracker : nullptr;
    if (tracker == nullptr || mRemainderLeaves.empty() || !repeat || repetitions != 0)
        return;
    // No whole repetition was laid out: the nodes the children opened stand for nothing.
    SRTrackerNode* const saved = tracker->current;
    tracker->current = trackerNode;
    for (std::size_t c = 0; c < children.size(); ++c)
        tracker->dropLastChild();
    tracker->current = saved;
}

void SSplitNode::collectRemainders(std::vector<SplitLeafRecord>& out, LeafTrackingContext* ctx) {
    withdrawEmptyRepeatNodes(ctx);
    SRTracker* const tracker = ctx != nullptr ? ctx->tracker : nullptr;
    for (const auto& leaf : mRemainderLeaves) {
        out.push_back({leaf->mSpace, leaf->opSeq});
        if (ctx == nullptr)
            continue;
        // Shapes, and nodes when there is a tracker, grow by one with each record, so the lists
        // stay in step.
        ctx->shapes.push_back(ctx->shape);
        if (tracker != nullptr) {
            SRTrackerNode* const saved = tracker->current;
            // The leaf is unrolled with the repeat's own node as the current one.
            tracker->current = trackerNode;
            ctx->nodes.push_back(unrolledNode(*tracker, leaf->trackerNode));
            tracker->current = saved;
        }
    }
}

std::uint64_t SSplitNode::countLeafRecords() const {
    std::uint64_t perRepetition = 0;
    mYieldingChildren.clear();
    mEveryChildYields = true;
    const SplitParts parts = splitChildren();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        SSplitNode* const child = parts[i];
        const std::uint64_t count = child->countLeafRecords();
        // The list is started only at the first child without records, and the earlier children,
        // which all had some, are added then. Counts of 2, 0 and 1 list the first child at the
        // second step and the third child after it.
        if (count == 0 && mEveryChildYields) {
            mEveryChildYields = false;
            for (std::size_t k = 0; k < i; ++k)
                mYieldingChildren.push_back(parts[k]);
        } else if (count > 0 && !mEveryChildYields) {
            mYieldingChildren.push_back(child);
        }
        perRepetition = saturatingAdd(perRepetition, count);
    }
    const std::uint64_t whole =
        repetitions > 0 ? saturatingMultiply(static_cast<std::uint64_t>(repetitions), perRepetition) : 0;
    return saturatingAdd(whole, mRemainderLeaves.size());
}

void SSplitNode::writeDumpLine(std::ostream& os, unsigned indent, const char* kind) const {
    // Switching back to decimal after the address keeps the integers that follow from being
    // printed in hex.
    os << std::string(indent, ' ') << kind << " at 0x" << std::hex << reinterpret_cast<std::uintptr_t>(this)
       << std::dec << ", " << " constraint = " << constraint << ", repeat = " << (repeat ? 1 : 0)
       << ", repetitions = " << repetitions << ", opSeq = " << opSeq << ", mValue = " << mValue
       << ", mSpace = " << mSpace << ", mUsedSpace = " << mUsedSpace << ", mFloatingSpace = " << mFloatingSpace
       << ", mSizeSet = " << (mSizeSet ? 1 : 0) << ", mRemainderLeaves(" << mRemainderLeaves.size() << ")\n";
}

void SSplitNode::dump(std::ostream& os, unsigned indent) const {
    writeDumpLine(os, indent, "SSplitNode");
    for (const SSplitNode* child : splitChildren())
        child->dump(os, indent + 3);
    os.flush();
}

SNLeaf::SNLeaf(std::int32_t constraint, std::int32_t valueMethod, double value, bool repeat)
    : SSplitNode(SplitNodeKind::LEAF, constraint, valueMethod, value, repeat) {}

SNLeaf::~SNLeaf() = default;

void SSplitNode::distributeAsLeaf(std::int32_t phase) {
    // A leaf that is collapsed or set below the tolerance keeps its state. Phases after 0 do
    // nothing here, as the enclosing group changes the leaf's size itself.
    if (mSizeSet && mSpace < SPLIT_EPSILON)
        return;
    if (phase == 0)
        ownSize();
}

void SSplitNode::collectInstances(std::vector<SplitLeafRecord>& out, LeafTrackingContext* ctx, Shape* shape) {
    for (std::int32_t i = 0; i < repetitions; ++i) {
        out.push_back({mSpace, opSeq});
        if (ctx == nullptr)
            continue;
        ctx->shapes.push_back(shape);
        // Only the first instance outside any later repetition uses the node opened by evaluate. A
        // leaf with 3 repetitions at depth 0 records its own node and two unrolled ones.
        if (ctx->tracker != nullptr)
            ctx->nodes.push_back(i == 0 && ctx->depth == 0 ? trackerNode : unrolledNode(*ctx->tracker, trackerNode));
    }
}

double SSplitNode::fillRemainderWith(std::unique_ptr<SSplitNode> copy, std::vector<std::unique_ptr<SSplitNode>>& out,
                                     double length) const {
    copy->mSpace = std::min(mSpace, length);
    // Worked out before the move below empties copy. A leaf of 4 with 1.5 to fill gives a copy of
    // 1.5 and leaves 0.
    const double left = length - copy->mSpace;
    out.push_back(std::move(copy));
    return left;
}

std::uint64_t SSplitNode::instanceCount() const {
    // A negative count becomes 0 instead of a huge unsigned number.
    return repetitions > 0 ? static_cast<std::uint64_t>(repetitions) : 0;
}

void SNLeaf::distribute(std::int32_t phase) {
    distributeAsLeaf(phase);
}

void SNLeaf::collectCounted(std::vector<SplitLeafRecord>& out, LeafTrackingContext* ctx) {
    // Without a context only sizes are recorded, so no shape is needed.
    collectInstances(out, ctx, ctx != nullptr ? ctx->shape : nullptr);
}

void SNLeaf::dump(std::ostream& os, unsigned indent) const {
    writeDumpLine(os, indent, "SNLeaf");
    os.flush();
}

double SNLeaf::fillRemainder(std::vector<std::unique_ptr<SSplitNode>>& out, double length) {
    // The copy is made here, where the concrete type is known, so the remainder is an SNLeaf as
    // well.
    return fillRemainderWith(std::make_unique<SNLeaf>(*this), out, length);
}

std::uint64_t SNLeaf::countLeafRecords() const {
    return instanceCount();
}

} // namespace RX

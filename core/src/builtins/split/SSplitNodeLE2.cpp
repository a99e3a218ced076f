/*
 * Evaluates a split pattern on private shape copies and turns repetitions that local edits address
 * into explicit nodes. convert builds the working tree, and wrap gives a repeated top the parent
 * that unrolling needs. evaluate walks the tree, keeps the processor's shape stack in step with
 * the tracker's current node, and leaves on the nodes the shape and trackerNode that the other
 * passes read. rewriteRepeats and collectCounted therefore have to come after it. rewriteRepeats
 * unrolls at most one repetition per call and reports whether it did.
 */
#include "builtins/split/SSplitNodeLE2.h"

#include "shape/Shape.h"
#include "vm/Processor.h"
#include "vm/SRTracker.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

namespace RX {

namespace {

// A plain copy of the shape that carries its random state.
std::unique_ptr<Shape> copyWithRandomState(const Shape& source) {
    auto copy = std::make_unique<Shape>(source, false);
    copy->random = source.random;
    return copy;
}

} // namespace

SSplitNodeLE2::SSplitNodeLE2(const SSplitNode& source) : SSplitNodeLE2(SplitNodeKind::EDITED_GROUP, source) {}

SSplitNodeLE2::SSplitNodeLE2(SplitNodeKind kind, const SSplitNode& source) : SSplitNode(kind, source) {}

SSplitNodeLE2::SSplitNodeLE2(const SSplitNodeLE2& other)
    : SSplitNode(other.kind(), other), isWrapper(other.isWrapper) {}

SSplitNodeLE2::~SSplitNodeLE2() = default;

void SSplitNodeLE2::addConverted(const SSplitNode& source) {
    for (const SSplitNode* child : source.splitChildren())
        addChild(convert(*child));
}

std::shared_ptr<SSplitNodeLE2> SSplitNodeLE2::convert(const SSplitNode& source) {
    std::shared_ptr<SSplitNodeLE2> node;
    if (source.isSplitLeaf())
        node = std::make_shared<SNLeafLE2>(source);
    else
        node = std::make_shared<SSplitNodeLE2>(source);
    // The top of a converted tree must report no parent, because rewriteRepeats uses that link to
    // decide whether a repeat has somewhere to unroll into.
    node->parent = nullptr;
    node->addConverted(source);
    return node;
}

// Clones are inserted beside their repeat, so a repeated top needs a parent. With isWrapper set,
// evaluate adds no tracker node for this one, and the tracker tree gains no extra level.
std::shared_ptr<SSplitNodeLE2> SSplitNodeLE2::wrap(std::shared_ptr<SSplitNodeLE2> node) {
    auto wrapper = std::make_shared<SSplitNodeLE2>(SSplitNode(RATIO, -1, 1.0, false));
    wrapper->isWrapper = true;
    node->constraint = RATIO;
    wrapper->addChild(std::move(node));
    return wrapper;
}

std::shared_ptr<SSplitNodeLE2> SSplitNodeLE2::clone() const {
    auto copy = std::make_shared<SSplitNodeLE2>(*this);
    for (const SSplitNode* child : splitChildren())
        copy->addChild(static_cast<const SSplitNodeLE2&>(*child).clone());
    return copy;
}

// Copies the top of the stack, which must not be empty. Dropping the old shape makes currentShape
// return the stacked copy until popShape takes it back.
void SSplitNodeLE2::pushShapeCopy(Processor& processor) {
    auto copy = copyWithRandomState(*processor.shapeStack.back());
    shape.reset();
    stackShape = copy.get();
    processor.shapeStack.push_back(std::move(copy));
}

// Must run while this node's own copy is on top, since it takes whatever is there. Only the
// ownership moves; currentShape still yields the same object.
void SSplitNodeLE2::popShape(Processor& processor) {
    shape = std::move(processor.shapeStack.back());
    processor.shapeStack.pop_back();
    stackShape = nullptr;
}

void SSplitNodeLE2::evaluate(Processor& processor) {
    SRTracker& tracker = *processor.srTracker;
    if (!repeat)
        pushShapeCopy(processor);
    SRTrackerNode* const old = tracker.current;
    // A repeat gets neither a shape nor a tracker node here: its parent's loop has pushed both, so
    // that the clones in front of it can share them.
    if (!repeat && !isWrapper)
        tracker.pushNode(SRTrackerNode::GENERAL);
    mValue = processor.checkFloat(evaluateValue(processor), -1, false);
    Shape* const q = processor.shapeStack.back().get();
    trackerNode = tracker.current;

    SSplitNodeLE2* group = nullptr;
    const SplitParts parts = splitChildren();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        auto& child = static_cast<SSplitNodeLE2&>(*parts[i]);
        const auto unrolled = groupMap.find(static_cast<std::uint32_t>(i));
        // The first clone opens the group on behalf of its repeat. Later clones find group set and
        // stay on the same shape copy and REPEAT node, until the repeat itself closes them.
        if (unrolled != groupMap.end() && group == nullptr) {
            group = unrolled->second;
            group->pushShapeCopy(processor);
            tracker.pushNode(SRTrackerNode::REPEAT);
        }
        if (child.repeat) {
            if (group == nullptr) {
                group = &child;
                child.pushShapeCopy(processor);
                tracker.pushNode(SRTrackerNode::REPEAT);
            }
            // The children of a repeat stand for all its repetitions at once, so an edit aimed at
            // one of them must not act here. A counter, unlike a flag, lets repeats nest.
            ++tracker.suppressEdits;
        }
        child.evaluate(processor);
        if (child.repeat) {
            --tracker.suppressEdits;
            group->popShape(processor);
            // Hands the random state of the group's copy to the shape below, so that the following
            // siblings continue from it.
            processor.shapeStack.back()->random = group->shape->random;
            tracker.current = trackerNode;
            group = nullptr;
        }
        if (unrolled != groupMap.end()) {
            // Each unrolled repetition starts from the random state of the node's shape.
            const std::size_t width = unrolled->second->children.size();
            if (width > 0 && i % width == width - 1)
                processor.shapeStack.back()->random = q->random;
        }
    }
    if (!repeat) {
        popShape(processor);
        processor.shapeStack.back()->random = shape->random;
    }
    tracker.current = old;
    resetLayout();
}

// With a null ctx this writes just the leaf records; otherwise ctx->nodes and ctx->shapes also
// gain one entry per remainder leaf.
void SSplitNodeLE2::collectCounted(std::vector<SplitLeafRecord>& out, LeafTrackingContext* ctx) {
    Shape* const savedShape = ctx != nullptr ? ctx->shape : nullptr;
    if (ctx != nullptr)
        ctx->shape = currentShape();
    collectRepetitions(out, ctx);
    withdrawEmptyRepeatNodes(ctx);
    for (const auto& leaf : mRemainderLeaves) {
        out.push_back({leaf->mSpace, leaf->opSeq});
        if (ctx == nullptr)
            continue;
        Processor& processor = *ctx->processor;
        SRTracker& tracker = *ctx->tracker;
        remainderShapes.push_back(copyWithRandomState(*currentShape()));
        // The pointer stays valid while the unique_ptr moves to the stack and back. ctx->shapes
        // thus refers to objects this node owns, which live until resetShapes or its destruction.
        Shape* const copy = remainderShapes.back().get();
        // The shape stack holds the copy only while the instance's edits are applied to it.
        processor.shapeStack.push_back(std::move(remainderShapes.back()));
        SRTrackerNode* const saved = tracker.current;
        tracker.current = trackerNode;
        try {
            tracker.unrollRepeat(leaf->trackerNode, true);
        } catch (...) {
            remainderShapes.back() = std::move(processor.shapeStack.back());
            processor.shapeStack.pop_back();
            tracker.current = saved;
            throw;
        }
        ctx->nodes.push_back(tracker.current);
        tracker.current = saved;
        remainderShapes.back() = std::move(processor.shapeStack.back());
        processor.shapeStack.pop_back();
        ctx->shapes.push_back(copy);
    }
    if (ctx != nullptr)
        ctx->shape = savedShape;
}

void SSplitNodeLE2::resetShapes() {
    shape.reset();
    stackShape = nullptr;
    remainderShapes.clear();
    // Every part of an edited copy is edited too.
    for (SSplitNode* child : splitChildren())
        static_cast<SSplitNodeLE2&>(*child).resetShapes();
}

void SSplitNodeLE2::fixTrackerAfterRewrite(SRTracker& tracker) {
    // After unrolling, this repeat has no repetitions and no remainder of its own, so the last
    // child of the tracker node it shares with its clones is dropped. A repeat that was never
    // rewritten is not touched.
    if (rewritten && repeat && repetitions == 0 && mRemainderLeaves.empty()) {
        SRTrackerNode* const saved = tracker.current;
        tracker.current = trackerNode;
        tracker.dropLastChild();
        tracker.current = saved;
        return;
    }
    for (SSplitNode* child : splitChildren())
        static_cast<SSplitNodeLE2&>(*child).fixTrackerAfterRewrite(tracker);
}

// Whether the local edits of repetition instance `instance` change anything: they are applied
// to a copy of this node's shape under a temporary tracker node at that child index, and x's
// value is evaluated there (the value itself is not kept).
bool SSplitNodeLE2::editsChangeValue(Processor& processor, SSplitNodeLE2& x, std::uint32_t instance) {
    SRTracker& tracker = *processor.srTracker;
    const std::int32_t applied = tracker.editApplications;
    processor.shapeStack.push_back(copyWithRandomState(*currentShape()));
    // The real children are parked during the trial evaluation; restore puts them back and relinks
    // them, on the throwing path too.
    std::vector<std::unique_ptr<SRTrackerNode>> aside = std::move(trackerNode->children);
    trackerNode->children.clear();
    // Placeholders before the temporary node give it the instance's position among the children.
    for (std::uint32_t k = 0; k <= instance; ++k) {
        auto node = std::make_unique<SRTrackerNode>();
        node->parent = trackerNode;
        trackerNode->children.push_back(std::move(node));
    }
    auto restore = [&] {
        tracker.current = trackerNode;
        tracker.clearChildren();
        trackerNode->children = std::move(aside);
        for (auto& child : trackerNode->children)
            child->parent = trackerNode;
        processor.shapeStack.pop_back();
    };
    try {
        tracker.current = trackerNode->children.back().get();
        if (tracker.suppressEdits == 0)
            tracker.applyLocalEdits(tracker.current);
        x.evaluateValue(processor);
    } catch (...) {
        restore();
        throw;
    }
    restore();
    // The answer comes from the tracker's counter having risen, not from comparing values.
    return tracker.editApplications > applied;
}

// Stops at the first repetition that gets unrolled. A true result means that a child list has
// changed, so the recursion returns at once instead of walking on; the sets in unrolled tell a
// later call what is done.
bool SSplitNodeLE2::rewriteRepeats(Processor& processor, UnrolledRepetitions& unrolled) {
    SRTracker& tracker = *processor.srTracker;
    SRTrackerNode* const before = tracker.current;
    tracker.current = trackerNode;
    if (!repeat) {
        for (SSplitNode* child : splitChildren())
            if (static_cast<SSplitNodeLE2&>(*child).rewriteRepeats(processor, unrolled))
                return true;
        tracker.current = before;
        return false;
    }
    const SplitParts parts = splitChildren();
    const auto width = static_cast<std::uint32_t>(parts.size());
    const auto done = unrolled.find(this);
    const std::uint64_t already = done != unrolled.end() ? done->second.size() : 0;
    const std::uint64_t limit = (already + static_cast<std::uint64_t>(std::max(repetitions, 0))) * width;
    std::map<std::uint32_t, std::vector<std::uint32_t>> byRepetition;
    const std::int32_t asked = static_cast<std::int32_t>(std::min<std::uint64_t>(limit, std::numeric_limits<std::int32_t>::max()));
    // Tracker children are numbered across repetitions: with a width of 2, index 5 is repetition 5
    // / 2 = 2, position 5 % 2 = 1.
    for (std::int32_t k : tracker.getEditedChildIndices(asked))
        if (k >= 0 && static_cast<std::uint64_t>(k) < limit)
            byRepetition[static_cast<std::uint32_t>(k) / width].push_back(static_cast<std::uint32_t>(k) % width);
    if (byRepetition.empty()) {
        tracker.current = before;
        return false;
    }
    std::set<std::uint32_t>& set = unrolled[this];
    // The largest value makes the first gap right through unsigned wrap-around: v = 3 gives a
    // count of 3, for repetitions 0 to 2. After an unrolled repetition 3, v = 5 gives 5 - 3 - 1 =
    // 1.
    std::uint32_t last = std::numeric_limits<std::uint32_t>::max();
    for (const auto& [v, positions] : byRepetition) {
        if (set.count(v) != 0) {
            last = v;
            continue;
        }
        const std::uint32_t count = v - last - 1;
        const auto plain = static_cast<std::uint32_t>(std::max(repetitions, 0));
        // The repeat must still have enough plain repetitions to fill the gap. If the gap uses
        // them all up, v can only be the partial repetition, which needs remainder leaves.
        if (count > plain || (count == plain && mRemainderLeaves.empty()))
            break;
        // Plain repetitions before v are cloned too, because the clones go in front of the repeat
        // and the order must hold. With a width and count of 2, four plain clones precede the two
        // of v.
        std::vector<std::shared_ptr<SSplitNodeLE2>> clones;
        for (std::uint32_t c = 0; c < count; ++c)
            for (const SSplitNode* child : parts)
                clones.push_back(static_cast<const SSplitNodeLE2&>(*child).clone());
        bool changed = false;
        for (std::uint32_t d = 0; d < width; ++d) {
            std::shared_ptr<SSplitNodeLE2> x = static_cast<const SSplitNodeLE2&>(*parts[d]).clone();
            if (std::find(positions.begin(), positions.end(), d) != positions.end())
                changed = editsChangeValue(processor, *x, v * width + d) || changed;
            clones.push_back(std::move(x));
        }
        tracker.current = trackerNode;
        // last stays as it is, so the next candidate counts this repetition among the plain ones
        // in its gap.
        if (!changed)
            continue;
        auto* owner = parent != nullptr && parent->isEditedPart() ? static_cast<SSplitNodeLE2*>(parent) : nullptr;
        if (owner == nullptr)
            throw std::runtime_error("rewriting locally edited repeat split: no parent!");
        owner->replaceWithUnrolled(clones, this);
        set.insert(v);
        rewritten = true;
        return true;
    }
    tracker.current = before;
    return false;
}

// The repeat stays in the tree, behind its clones. A repeat at position 1 with four clones gets
// entries 1 to 4 and moves to 5. Clones from an earlier call sit before i, so their entries stay
// correct.
void SSplitNodeLE2::replaceWithUnrolled(std::vector<std::shared_ptr<SSplitNodeLE2>>& clones, SSplitNodeLE2* repeatNode) {
    std::size_t i = 0;
    while (i < children.size() && children[i].get() != repeatNode)
        ++i;
    for (std::size_t j = 0; j < clones.size(); ++j)
        groupMap[static_cast<std::uint32_t>(i + j)] = repeatNode;
    insertNewChildren(i, std::vector<std::shared_ptr<SplitNode>>(clones.begin(), clones.end()));
}

SNLeafLE2::SNLeafLE2(const SSplitNode& source) : SSplitNodeLE2(SplitNodeKind::EDITED_LEAF, source) {}

SNLeafLE2::~SNLeafLE2() = default;

void SNLeafLE2::distribute(std::int32_t phase) {
    distributeAsLeaf(phase);
}

void SNLeafLE2::collectCounted(std::vector<SplitLeafRecord>& out, LeafTrackingContext* ctx) {
    collectInstances(out, ctx, currentShape());
}

// The cast picks the constructor that takes an SSplitNode over the implicit copy constructor, so
// the new leaf is set up as EDITED_LEAF with isWrapper false.
double SNLeafLE2::fillRemainder(std::vector<std::unique_ptr<SSplitNode>>& out, double length) {
    return fillRemainderWith(std::make_unique<SNLeafLE2>(static_cast<const SSplitNodeLE2&>(*this)), out, length);
}

std::uint64_t SNLeafLE2::countLeafRecords() const {
    return instanceCount();
}

std::shared_ptr<SSplitNodeLE2> SNLeafLE2::clone() const {
    return std::make_shared<SNLeafLE2>(static_cast<const SSplitNodeLE2&>(*this));
}

} // namespace RX

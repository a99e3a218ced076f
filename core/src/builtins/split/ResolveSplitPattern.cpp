#include "builtins/split/ResolveSplitPattern.h"

#include "builtins/split/SSplitNodeLE2.h"
#include "shape/Shape.h"
#include "vm/Processor.h"
#include "vm/SRTracker.h"

#include <stdexcept>

namespace {

constexpr int MAX_REWRITES = 1000;

// Undoes what an unfinished resolution left: shape copies on the stack, the tracker position and
// its repeat depth, whatever value method or edit threw.
class ResolutionGuard {
public:
    ResolutionGuard(Processor& processor, SRTracker& tracker)
        : processor(processor), tracker(tracker), depth(processor.shapeStack.size()), node(tracker.current),
          suppressed(tracker.suppressEdits) {}
    ~ResolutionGuard() {
        if (done)
            return;
        while (processor.shapeStack.size() > depth)
            processor.shapeStack.pop_back();
        tracker.current = node;
        tracker.suppressEdits = suppressed;
    }
    ResolutionGuard(const ResolutionGuard&) = delete;
    ResolutionGuard& operator=(const ResolutionGuard&) = delete;
    bool done = false;

private:
    Processor& processor;
    SRTracker& tracker;
    std::size_t depth;
    SRTrackerNode* node;
    std::int32_t suppressed;
};

} // namespace

std::shared_ptr<RX::SSplitNode> resolveSplitPattern(Processor& processor, RX::SSplitNode& top, double length) {
    SRTracker* const tracker = processor.srTracker.get();
    if (tracker == nullptr || tracker->current == nullptr || !tracker->hasEditsBelow()) {
        top.layOut(processor, length);
        return nullptr;
    }
    SRTrackerNode* const saved = tracker->current;
    std::shared_ptr<RX::SSplitNodeLE2> root = RX::SSplitNodeLE2::convert(top);
    if (root->repeat)
        root = RX::SSplitNodeLE2::wrap(root);
    ResolutionGuard guard(processor, *tracker);
    RX::UnrolledRepetitions unrolled;
    int rewrites = 0;
    // Each pass lays the copy out on a fresh copy of the current shape and rebuilds the tracker
    // nodes below the split; a pass that unrolls a repetition starts the next one.
    for (;;) {
        Shape& current = *processor.shapeStack.back();
        processor.shapeStack.push_back(std::make_unique<Shape>(current, false));
        processor.shapeStack.back()->random = current.random;
        tracker->current = saved;
        tracker->clearChildren();
        root->resetShapes();
        root->layOut(processor, length);
        tracker->current = saved;
        if (!root->rewriteRepeats(processor, unrolled))
            break;
        processor.shapeStack.pop_back();
        if (++rewrites == MAX_REWRITES)
            throw std::runtime_error("resolving locally edited repeat split failed, too many iterations!");
    }
    std::unique_ptr<Shape> copy = std::move(processor.shapeStack.back());
    processor.shapeStack.pop_back();
    processor.shapeStack.back()->random = copy->random;
    tracker->current = saved;
    if (rewrites > 0)
        root->fixTrackerAfterRewrite(*tracker);
    guard.done = true;
    return root;
}

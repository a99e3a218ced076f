/*
 * Pairs a push onto the tracker with a close that moves its current position back up, tied to a
 * guard's lifetime.
 */
#include "builtins/split/TrackerNodes.h"

#include "vm/Processor.h"
#include "vm/SRTracker.h"

namespace split {

void closeTrackerNode(SRTracker& tracker) {
    SRTrackerNode* node = tracker.current;
    if (node == nullptr)
        return;
    node->closed = 1;
    // With late-access L under G under late-access M under P, the climb from L ends at P; only L
    // is marked closed.
    while (node != nullptr && node->kind == SRTrackerNode::LATE_ACCESS)
        node = node->parent;
    if (node != nullptr)
        node = node->parent;
    while (node != nullptr && node->kind == SRTrackerNode::LATE_ACCESS)
        node = node->parent;
    // At the top the position stays on the closed node rather than becoming null.
    if (node != nullptr)
        tracker.current = node;
}

TrackerNodeScope::TrackerNodeScope(Processor& processor) : tracker(processor.srTracker.get()) {
    if (tracker != nullptr)
        tracker->pushNode(SRTrackerNode::GENERAL);
}

// Closes whatever node is current by then, so nodes pushed inside the scope must be closed first.
TrackerNodeScope::~TrackerNodeScope() {
    if (tracker != nullptr)
        closeTrackerNode(*tracker);
}

} // namespace split

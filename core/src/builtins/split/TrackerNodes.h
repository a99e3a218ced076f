#pragma once

#include <cstdint>

class Processor;
class SRTracker;
struct SRTrackerNode;

namespace split {

// Closes the node that the tracker's current position lies in: the current node is marked
// closed and the tracker climbs past the late-access nodes to that node's parent and past the
// late-access nodes above it.
void closeTrackerNode(SRTracker& tracker);

// A tracker node of its own for one stretch of a builtin, when the processor keeps a tracker:
// opened on construction, closed when the scope ends, also on an early return or a throw.
class TrackerNodeScope {
public:
    explicit TrackerNodeScope(Processor& processor);
    ~TrackerNodeScope();
    TrackerNodeScope(const TrackerNodeScope&) = delete;
    TrackerNodeScope& operator=(const TrackerNodeScope&) = delete;

private:
    SRTracker* tracker;
};

} // namespace split

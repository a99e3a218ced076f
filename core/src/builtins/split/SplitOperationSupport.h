#pragma once

// Helpers of the operations that turn a laid-out split pattern into successors.
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"
#include "vm/SRTracker.h"

namespace RX {
class SSplitNode;
}

namespace splitop {

// Rule code can nest pattern groups without end, and the layout recurses once per level: deeper
// patterns fail the operation.
void refuseDeepPattern(const RX::SSplitNode& top);

// Some mesh has a face, an edge or a point.
inline bool hasElements(const CoreGeometry& g) {
    for (const auto& mesh : g.meshes)
        if (!mesh->faces.empty() || !mesh->edges.empty() || !mesh->points.empty())
            return true;
    return false;
}

// Puts the tracker's current node back when the operation ends, also by a throw.
class TrackerPosition {
public:
    explicit TrackerPosition(SRTracker* tracker) : tracker(tracker), node(tracker ? tracker->current : nullptr) {}
    ~TrackerPosition() {
        if (tracker != nullptr)
            tracker->current = node;
    }
    TrackerPosition(const TrackerPosition&) = delete;
    TrackerPosition& operator=(const TrackerPosition&) = delete;

private:
    SRTracker* tracker;
    SRTrackerNode* node;
};

} // namespace splitop

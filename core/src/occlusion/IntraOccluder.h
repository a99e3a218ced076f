#pragma once

// The occluder over the shapes of one shape tree. The shape-tree driver installs it in the
// derivation context after the first pass; the occlusion subsystem builds and queries it.
class IntraOccluder {
public:
    IntraOccluder() = default;
    IntraOccluder(const IntraOccluder&) = delete;
    IntraOccluder& operator=(const IntraOccluder&) = delete;
    virtual ~IntraOccluder() = default;
};

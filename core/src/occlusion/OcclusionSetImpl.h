#pragma once

#include "mox/OcclusionSet.h"

class InterOccluder;

// The library's occlusion sets: each holds the occluder of other models that derivations given
// the set consult. The occlusion subsystem completes the class.
class OcclusionSetImpl : public mox::OcclusionSet {
public:
    // The inter-occlusion data of the set; never null for a set made by the library.
    virtual InterOccluder* getInterOccluder() const = 0;

protected:
    OcclusionSetImpl() = default;
    ~OcclusionSetImpl() override = default;
};

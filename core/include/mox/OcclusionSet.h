#pragma once

#include "mox/API.h"
#include "mox/Object.h"
#include "mox/Status.h"

#include <cstddef>
#include <cstdint>

namespace mox {

// The occluding geometry of several models, filled by generateOccluders and read by later
// generate calls, so that each model's occlusion queries see its neighbours. Every model it
// holds is named by the occlusion handle that generateOccluders handed out.
class MOX_CORE_API OcclusionSet : public Object {
public:
    // A new empty set, or null with the failure in status.
    static OcclusionSet* create(Status* status = nullptr);

    // Removes the models of the given handles; 0 entries are skipped.
    virtual Status dispose(const std::uint64_t* handles, std::size_t count) = 0;

protected:
    OcclusionSet() = default;
    OcclusionSet(const OcclusionSet&) = default;
    ~OcclusionSet() override = default;
};

} // namespace mox

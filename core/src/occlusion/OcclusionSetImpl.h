#pragma once

#include "mox/OcclusionSet.h"

#include <memory>

class InterOccluder;

// The library's occlusion sets: each owns the occluder of other models that derivations given the
// set consult.
class OcclusionSetImpl final : public mox::OcclusionSet {
public:
    OcclusionSetImpl();

    char* toXML(char* buffer, std::size_t* capacity, mox::Status* status = nullptr) const override;
    mox::Status dispose(const std::uint64_t* handles, std::size_t count) override;

    // Never null.
    InterOccluder* getInterOccluder() const { return occluder.get(); }

protected:
    ~OcclusionSetImpl() override;

private:
    std::unique_ptr<InterOccluder> occluder;
};

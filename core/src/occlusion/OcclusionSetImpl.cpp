/*
 * Wraps an InterOccluder behind the public occlusion set interface. Creation and disposal turn
 * exceptions into status codes, so none of theirs reaches the caller.
 */
#include "occlusion/OcclusionSetImpl.h"

#include "occlusion/InterOccluder.h"
#include "util/ExceptionTranslator.h"
#include "util/OutString.h"

#include <vector>

mox::OcclusionSet* mox::OcclusionSet::create(mox::Status* status) {
    try {
        auto* set = new OcclusionSetImpl();
        // The status is optional, so success is written only where the caller passed a place for
        // it.
        if (status != nullptr)
            *status = mox::STATUS_OK;
        return set;
    } catch (...) {
        util::translateException("mox::OcclusionSet::create", status);
        return nullptr;
    }
}

OcclusionSetImpl::OcclusionSetImpl() : occluder(std::make_unique<InterOccluder>()) {}

OcclusionSetImpl::~OcclusionSetImpl() = default;

char* OcclusionSetImpl::toXML(char* buffer, std::size_t* capacity, mox::Status* status) const {
    // A cut text still reports ok.
    return util::deliverString(std::string_view(occluder->toXML()), buffer, capacity, status,
                               util::TruncationStatus::AlwaysOk);
}

mox::Status OcclusionSetImpl::dispose(const std::uint64_t* handles, std::size_t count) {
    try {
        // A null array counts as empty whatever count says; the handles are copied into a vector
        // for the occluder.
        occluder->dispose(std::vector<std::uint64_t>(handles, handles + (handles != nullptr ? count : 0)));
        return mox::STATUS_OK;
    } catch (...) {
        return util::translateException("OcclusionSetImpl::dispose");
    }
}

/*
 * Gives the core's encoders one shared errorHandling option: its default, its enumerants and the
 * decision it leads to when the work of an initial shape fails. The first two serve while an
 * encoder is being described; handleEncodeError is called from the catch block of
 * runWithErrorHandling.
 */
#include "core/moxx/encoders/CoreEncoderBase.h"

#include "mox/AttributeMap.h"
#include "moxx/EncodeOptionsAnnotator.h"
#include "moxx/StringEnum.h"

CoreEncoderBase::CoreEncoderBase(const std::wstring& id, const mox::AttributeMap* options, mox::Callbacks* callbacks)
    : moxx::Encoder(id, options, callbacks) {}

CoreEncoderBase::~CoreEncoderBase() = default;

void CoreEncoderBase::addErrorHandlingOption(moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder>& builder) {
    builder->setInt(ERROR_HANDLING_OPTION.c_str(), 2);
}

void CoreEncoderBase::annotateErrorHandlingOption(moxx::EncodeOptionsAnnotator& annotator) {
    static const moxx::StringEnum::PodItem ERROR_HANDLING_ITEMS[] = {
        {0, L"none", L"No error handling."},
        {1, L"fallback", L"Fallback to initial shape geometry."},
        {2, L"ignore", L"Silently ignore failed shapes."},
    };
    annotator.setEnumerants(ERROR_HANDLING_OPTION, moxx::StringEnum(ERROR_HANDLING_ITEMS));
}

void CoreEncoderBase::handleEncodeError() const {
    std::int32_t errorHandling = 2;
    try {
        mox::Status status = mox::STATUS_OK;
        const std::int32_t value =
            getOptions() != nullptr ? getOptions()->getInt(ERROR_HANDLING_OPTION.c_str(), &status) : 2;
        if (status == mox::STATUS_OK)
            errorHandling = value;
    } catch (...) {
        // An option that cannot be read counts as "ignore"; the failure being handled stays the
        // only one that may leave.
    }
    // The cast turns negative values into large ones, so -1 becomes 4294967295 and drops the
    // exception just as 2 does. The bare throw sends on the caller's exception, because one caught
    // in the inner try is finished by now.
    if (static_cast<std::uint32_t>(errorHandling) <= 1)
        throw;
}

#pragma once

#include "moxx/Encoder.h"
#include "moxx/MOXUtils.h"

#include <string>

namespace mox {
class AttributeMapBuilder;
}

namespace moxx {
class EncodeOptionsAnnotator;
}

// Base of the core's own encoders. They share the option "errorHandling": 0 "none", 1
// "fallback", 2 "ignore" (the default).
class CoreEncoderBase : public moxx::Encoder {
public:
    CoreEncoderBase(const std::wstring& id, const mox::AttributeMap* options, mox::Callbacks* callbacks);
    ~CoreEncoderBase() override;

    // Sets the int "errorHandling" = 2 in the builder of a core factory's default options.
    static void addErrorHandlingOption(moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder>& builder);
    // Annotates "errorHandling" with its three enumerants.
    static void annotateErrorHandlingOption(moxx::EncodeOptionsAnnotator& annotator);
};

inline const std::wstring ERROR_HANDLING_OPTION = L"errorHandling";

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

    // Call only while an exception is being handled. With "errorHandling" 0 or 1 the current
    // exception is rethrown; any other value, or one that cannot be read as an int, drops it.
    // Throws nothing else.
    void handleEncodeError() const;

protected:
    // Runs the work of one initial shape; a failure goes to handleEncodeError.
    template <typename Work> void runWithErrorHandling(Work&& work) const {
        try {
            work();
        } catch (...) {
            handleEncodeError();
        }
    }
};

inline const std::wstring ERROR_HANDLING_OPTION = L"errorHandling";

#pragma once

#include "mox/ContentType.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mox {
class AttributeMapBuilder;
class EncoderInfo;
} // namespace mox

namespace moxx {
class EncodeOptionsAnnotator;
class EncodeOptionsValidator;
class EncoderInfoBuilder;
} // namespace moxx

namespace common {

// Which rows of the shared option vocabulary an encoder carries ahead of its own options.
struct SharedOptionRows {
    bool errorFallback = false;          // default true
    bool applicationNameVersion = false; // applicationName, applicationVersion: empty texts
    bool applicationString = false;      // empty text
    bool applicationVendor = false;      // empty text
    bool annotateErrorFallback = false;
    // applicationName and applicationVersion hidden under "General Settings" at 0.101 and 0.102.
    bool annotateApplicationNameVersion = false;
};

// What an encoder publishes about itself.
struct EncoderDescription {
    mox::ContentType type;
    std::wstring id;
    std::wstring name;
    std::wstring description;
    std::vector<std::wstring> extensions;
    const char* icon;
    bool hasMerit = true; // merit 1.0; without it the description keeps the builder's default
    SharedOptionRows shared{};
};

// The codec's own part of its description.
struct EncoderInfoHooks {
    std::function<void(mox::AttributeMapBuilder&)> buildDefaults;
    std::shared_ptr<moxx::EncodeOptionsValidator> validator;
    std::function<void(moxx::EncodeOptionsAnnotator&)> annotate;
    // Optional: initial-shape attributes, declared (and annotated) once the options are annotated.
    std::function<void(moxx::EncoderInfoBuilder&)> declareInitialShapeAttributes = {};
};

// The encoder description: its fields, the shared rows then the codec's defaults (the validator set
// first, so that it sees the defaults and sets their states), the shared then the codec's
// annotations, and last the initial-shape attributes. The caller owns the result.
const mox::EncoderInfo* assembleEncoderInfo(const EncoderDescription& description, const EncoderInfoHooks& hooks);

} // namespace common

#pragma once

#include "mox/Status.h"

#include <memory>
#include <string>
#include <vector>

namespace mox {
class AttributeMap;
}
namespace moxx {
class Encoder;
}
class GenerateContextImpl;

// The generate driver: creates the encoders (ids[i] with options[i]) into encoderList, inits
// them, lets each one validate and encode every initial shape with progress, generate errors
// and cancellation, and finishes them. Creation, init and finish failures pass on.
mox::Status encodeInitialShapes(GenerateContextImpl& context, const std::vector<std::wstring>& ids,
                                const std::vector<const mox::AttributeMap*>& options,
                                std::vector<std::shared_ptr<moxx::Encoder>>& encoderList, const char* functionName);

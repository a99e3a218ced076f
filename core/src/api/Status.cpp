/*
 * Translates status codes into English text through a table in which an entry's position is its
 * code. New texts therefore go at the end and the array size grows with them; an entry inserted in
 * the middle would shift the texts of all later codes. The texts are string literals, so callers
 * may keep the pointers but must not free them.
 */
#include "mox/Status.h"

#include <array>

namespace mox {

namespace {

// Indexed by status code; code 3 has no entry.
constexpr std::array<const char*, 50> descriptions = {
    "Ok.",
    "Unspecified error.",
    "Out of memory.",
    nullptr,
    "Not all initial shapes could be generated. Check generate errors.",
    "Initial shape not compatible with encoder.",
    "File not found.",
    "File already exists.",
    "Could not open file.",
    "Could not close file.",
    "Could not write to file.",
    "Could not read from file.",
    "Could not seek in file.",
    "Could not tell write position in file.",
    "Seeking not supported by callback object.",
    "Empty file.",
    "Invalid URI.",
    "StreamAdaptor not found.",
    "ResolveMapProvider not found.",
    "Decoder not found.",
    "Encoder not found.",
    "Unable to resolve.",
    "Check error parameter.",
    "Key not found.",
    "Key already taken.",
    "Key not supported.",
    "String truncated.",
    "Illegal callback object.",
    "Illegal log handler.",
    "Illegal log level.",
    "Illegal value.",
    "No rule file.",
    "No initial shape.",
    "LBC error.",
    "Not initialized.",
    "Already initialized.",
    "Inconsistent texture parameters.",
    "Canceled.",
    "Unknown attribute.",
    "Unknown rule.",
    "Arguments mismatch.",
    "Buffer to small.",
    "Unknown format.",
    "Encode failed",
    "Attributes already set.",
    "Attributes not set.",
    "Geometry already set.",
    "Geometry not set.",
    "Illegal geometry.",
    "No geometry.",
};

} // namespace

const char* getStatusDescription(Status s) {
    const auto code = static_cast<std::int32_t>(s);
    // The range tests have to come before the lookup, and the signed type lets the first one catch
    // negative codes. Code 16 gives "Invalid URI." and 49 the last entry, while -1, 50 and the gap
    // at 3 give the fallback text, so the result is not null.
    if (code < 0 || code >= static_cast<std::int32_t>(descriptions.size()) || descriptions[code] == nullptr)
        return "Unknown status code.";
    return descriptions[code];
}

} // namespace mox

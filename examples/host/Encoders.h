#pragma once

#include <string>

namespace host {

// The encoder identifier of a --encoder name, or null for an unknown name.
const wchar_t* encoderIdFor(const std::string& name);
// The known names, comma-separated, for messages.
std::string knownEncoderNames();

} // namespace host

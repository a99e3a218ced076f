#pragma once

#include <string>

namespace host {

// An output format the host offers: the encoder and, where one encoder writes several forms,
// the value of its "outputFormat" option.
struct HostEncoder {
    const char* name;
    const wchar_t* id;
    const wchar_t* outputFormat;
};

// UsageError for a name the host does not know, with the known ones.
const HostEncoder& findEncoder(const std::string& name);
// The known names, "|"-separated as the usage text shows them.
std::string knownEncoderNames();

} // namespace host

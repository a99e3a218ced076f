#pragma once

#include <string>
#include <vector>

namespace host {

// The output formats of --encoder: the name on the command line and the encoder's identifier.
struct HostEncoder {
    std::string name;
    std::wstring id;
};

const std::vector<HostEncoder>& hostEncoders();
// The row of the name; UsageError naming the known ones for any other name.
const HostEncoder& requireHostEncoder(const std::string& name);

} // namespace host

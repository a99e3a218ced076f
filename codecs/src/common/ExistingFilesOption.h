#pragma once

#include <cstdint>

namespace mox {
class AttributeMap;
}

namespace common {

// "existingFiles": OVERWRITE 0 or SKIP 1; 0 when absent, not a string or unknown.
std::int32_t getExistingFiles(const mox::AttributeMap* options);

} // namespace common

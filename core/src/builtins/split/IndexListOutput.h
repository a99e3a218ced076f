#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

namespace util {

// "(3) [ 4, 7, 9 ]"; "(0) [ ]" for an empty list. For diagnostics.
std::ostream& operator<<(std::ostream& os, const std::vector<std::uint32_t>& indices);

} // namespace util

#pragma once

#include "util/InlineVector.h"

#include <cstdint>

namespace util {

// A polygon's corner list: up to four indices held in place.
using SmallIndexList = InlineVector<std::uint32_t, 4>;

} // namespace util

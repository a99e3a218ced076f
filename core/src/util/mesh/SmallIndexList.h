#pragma once

#include "util/InlineVector.h"

#include <cstdint>

namespace util {

// A polygon's corner list: up to four indices held in place, standing in for a vector.
using SmallIndexList = InlineVector<std::uint32_t, 4, true>;
// As small as the vector it replaces: a face record holds three.
static_assert(sizeof(SmallIndexList) == 24);

} // namespace util

#pragma once

#include <cstdint>

namespace common {

// The memory-budget decision of the splitting encoders: a budget of 0 or less never splits;
// otherwise a file is due once the estimate reaches budget x 1,048,576 bytes, computed in 64
// bits (32 bits wrap from 2048 MiB on).
bool memoryBudgetReached(std::uint64_t estimatedBytes, std::int32_t budgetMegabytes);

} // namespace common

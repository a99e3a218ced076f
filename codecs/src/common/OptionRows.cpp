#include "common/OptionRows.h"

namespace common {

bool memoryBudgetReached(std::uint64_t estimatedBytes, std::int32_t budgetMegabytes) {
    if (budgetMegabytes <= 0)
        return false;
    return estimatedBytes >= static_cast<std::uint64_t>(budgetMegabytes) * 1048576u;
}

} // namespace common

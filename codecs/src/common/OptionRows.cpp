#include "common/OptionRows.h"

#include "common/EncoderOptions.h"
#include "moxx/EncodeOptionsAnnotator.h"

namespace common {

void annotateOptionRows(moxx::EncodeOptionsAnnotator& a, const std::vector<OptionRow>& rows) {
    options::annotateRows(a, rows.data(), rows.size());
}

bool memoryBudgetReached(std::uint64_t estimatedBytes, std::int32_t budgetMegabytes) {
    if (budgetMegabytes <= 0)
        return false;
    return estimatedBytes >= static_cast<std::uint64_t>(budgetMegabytes) * 1048576u;
}

} // namespace common

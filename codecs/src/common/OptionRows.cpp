#include "common/OptionRows.h"

#include "common/EncoderOptions.h"
#include "moxx/EncodeOptionsAnnotator.h"

namespace common {

void annotateOptionRows(moxx::EncodeOptionsAnnotator& a, const std::vector<OptionRow>& rows) {
    for (const OptionRow& row : rows) {
        a.setLabel(row.key, row.label);
        a.setDescription(row.key, row.description);
        a.setOrder(row.key, row.order);
        a.setGroup(row.key, options::groups().getValueById(row.group), row.group);
    }
}

bool memoryBudgetReached(std::uint64_t estimatedBytes, std::int32_t budgetMegabytes) {
    if (budgetMegabytes <= 0)
        return false;
    return estimatedBytes >= static_cast<std::uint64_t>(budgetMegabytes) * 1048576u;
}

} // namespace common

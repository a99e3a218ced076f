#pragma once

#include "common/OptionAnnotationRows.h"

#include <cstdint>
#include <string>
#include <vector>

namespace common {

// One option's label, description, order and group (an id of the shared group table).
using OptionRow = options::AnnotationRow;

// The row of an option of the shared vocabulary, by its name there.
#define MOX_CODECS_OPTION_ROW(option, order, group)                                                                    \
    common::OptionRow {                                                                                                \
        common::options::option##Key(), common::options::option##Label(), common::options::option##Description(),      \
            order, group                                                                                               \
    }

void annotateOptionRows(moxx::EncodeOptionsAnnotator& annotator, const std::vector<OptionRow>& rows);

// The memory-budget decision of the splitting encoders: a budget of 0 or less never splits;
// otherwise a file is due once the estimate reaches budget x 1,048,576 bytes, computed in 64
// bits (32 bits wrap from 2048 MiB on).
bool memoryBudgetReached(std::uint64_t estimatedBytes, std::int32_t budgetMegabytes);

} // namespace common

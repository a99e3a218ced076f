#pragma once

#include "common/EncoderOptions.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace moxx {
class EncodeOptionsAnnotator;
}

namespace common {

// One published option of an encoder: its texts, order and group.
struct OptionRow {
    const std::wstring& key;
    const std::wstring& label;
    const std::wstring& description;
    double order;
    std::int32_t group;
};

// Label, description, order and group (its order equal to its id) of every row.
void annotateRows(moxx::EncodeOptionsAnnotator& annotator, const OptionRow* rows, std::size_t count);

} // namespace common

// The row of a shared option with the vocabulary's label and description.
#define MOX_CODECS_OPTION_ROW(option, order, group)                                                                    \
    common::OptionRow {                                                                                                \
        common::options::option##Key(), common::options::option##Label(), common::options::option##Description(),      \
            order, group                                                                                               \
    }

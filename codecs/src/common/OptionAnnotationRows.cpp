#include "common/OptionAnnotationRows.h"

#include "common/EncoderOptions.h"
#include "moxx/EncodeOptionsAnnotator.h"

#include <algorithm>

namespace common::options {

void annotateRows(moxx::EncodeOptionsAnnotator& a, const AnnotationRow* rows, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const AnnotationRow& row = rows[i];
        a.setLabel(row.key, row.label);
        a.setDescription(row.key, row.description);
        a.setOrder(row.key, row.order);
        a.setGroup(row.key, groups().getValueById(row.group), row.group);
    }
}

void setDisabled(const std::shared_ptr<moxx::OptionStates>& states, const std::wstring& key, bool disabled) {
    if (states)
        states->setState(key, disabled ? moxx::OptionStates::DISABLED : moxx::OptionStates::ENABLED);
}

double clampPrecision(double value) {
    return std::clamp(value, 0.00001, 1.0);
}

} // namespace common::options

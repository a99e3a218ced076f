#include "common/OptionRows.h"

#include "moxx/EncodeOptionsAnnotator.h"

namespace common {

void annotateRows(moxx::EncodeOptionsAnnotator& a, const OptionRow* rows, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const OptionRow& row = rows[i];
        a.setLabel(row.key, row.label);
        a.setDescription(row.key, row.description);
        a.setOrder(row.key, row.order);
        a.setGroup(row.key, options::groups().getValueById(row.group), row.group);
    }
}

} // namespace common

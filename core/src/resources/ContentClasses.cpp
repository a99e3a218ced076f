// Constructors and destructors of the content bases that the data backend hands out.

#include "moxx/CTString.h"
#include "moxx/Table.h"

namespace moxx {

CTString::CTString() = default;
CTString::~CTString() = default;

Table::Table() = default;
Table::~Table() = default;

} // namespace moxx

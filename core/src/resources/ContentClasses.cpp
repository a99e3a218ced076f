// Constructors and destructors of the content bases that the data backend hands out.

#include "moxx/CTString.h"
#include "moxx/Geometry.h"
#include "moxx/Table.h"

namespace moxx {

Geometry::Geometry() = default;
Geometry::~Geometry() = default;

CTString::CTString() = default;
CTString::~CTString() = default;

Table::Table() = default;
Table::~Table() = default;

} // namespace moxx

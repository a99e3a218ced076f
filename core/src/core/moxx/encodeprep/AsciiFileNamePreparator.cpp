/*
 * Restricts file names to printable ASCII: units outside 0x20 to 0x7E become underscores, then the
 * default rules run on the result. Names of other entities reach those rules unchanged.
 */
#include "moxx/NamePreparator.h"

#include <algorithm>

namespace moxx {

AsciiFileNamePreparator::AsciiFileNamePreparator(const std::wstring& delimiter, const std::wstring& filenameDelimiter)
    : DefaultNamePreparator(delimiter, filenameDelimiter) {}

AsciiFileNamePreparator::~AsciiFileNamePreparator() = default;

void AsciiFileNamePreparator::legalize(std::wstring& name, Entity entity) {
    if (entity == ENTITY_FILE)
        std::replace_if(
            name.begin(), name.end(), [](wchar_t c) { return c < 0x20 || c > 0x7E; }, L'_');
    DefaultNamePreparator::legalize(name, entity);
}

} // namespace moxx

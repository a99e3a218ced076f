/*
 * Formats the content type and merit for the XML descriptions.
 */
#include "core/moxx/extensions/DescriptionXML.h"

#include "moxx/Extension.h"
#include "util/common/StringUtils.h"

#include <locale>
#include <sstream>

namespace DescriptionXML {

std::string contentTypeTag(mox::ContentType type) {
    std::string name = util::StringUtils::toUTF8(moxx::Extension::toString(type));
    // Changes only ASCII letters, so the bytes of multi-byte UTF-8 characters stay intact.
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return "CT_" + name;
}

std::string meritText(double merit) {
    std::ostringstream out;
    // Under another global locale, 1000 could gain a digit separator.
    out.imbue(std::locale::classic());
    out << merit;
    return out.str();
}

} // namespace DescriptionXML

#include "collada/DocumentEncodingCheck.h"

#include "collada/MarkupScan.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace collada {

namespace {

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

bool hasNumberAfter(std::string_view name, std::string_view prefix) {
    if (name.substr(0, prefix.size()) != prefix || name.size() == prefix.size())
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](unsigned char c) { return std::isdigit(c) != 0; });
}

// UTF-8, ASCII, the ISO 8859 parts and the Windows code pages 1250 to 1258 keep every ASCII byte
// as the character it stands for, without shift states.
bool keepsAscii(const std::string& encoding) {
    const std::string name = upper(encoding);
    for (const std::string_view same : {"UTF-8", "UTF8", "US-ASCII", "ASCII", "LATIN1", "ISO-LATIN-1"})
        if (name == same)
            return true;
    return hasNumberAfter(name, "ISO-8859-") || hasNumberAfter(name, "ISO8859-") ||
           (name.size() == 12 && hasNumberAfter(name, "WINDOWS-125"));
}

} // namespace

std::optional<std::string> findEncodingProblem(const std::string& document) {
    std::string_view text(document);
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    // The parser takes UTF-16 and UTF-32 from a byte order mark or from the zero bytes around the
    // first '<', and EBCDIC from "<?xm" in it.
    const std::string_view start = text.substr(0, 4);
    if (start.substr(0, 2) == "\xFE\xFF" || start.substr(0, 2) == "\xFF\xFE" ||
        start.find('\0') != std::string_view::npos || start == "\x4C\x6F\xA7\x94")
        return std::string("the document is not in UTF-8 or an encoding that keeps ASCII as it is");
    if (text.substr(0, 5) != "<?xml" || text.size() < 6 ||
        std::string_view(" \t\r\n").find(text[5]) == std::string_view::npos)
        return std::nullopt;
    const std::size_t close = text.find("?>");
    const std::optional<std::string> encoding =
        attributeValue(text.substr(5, close == std::string_view::npos ? close : close - 5), "encoding", false);
    if (encoding && !keepsAscii(*encoding))
        return "the document's encoding '" + *encoding + "' is not UTF-8 or one that keeps ASCII as it is";
    return std::nullopt;
}

} // namespace collada

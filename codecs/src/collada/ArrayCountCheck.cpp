#include "collada/ArrayCountCheck.h"

#include <cctype>
#include <cstring>

namespace collada {

namespace {

// The value of attribute name inside the start tag [begin, end), when it is all digits.
std::optional<std::uint64_t> countAttribute(const std::string& text, std::size_t begin, std::size_t end) {
    for (std::size_t at = text.find("count", begin); at != std::string::npos && at < end;
         at = text.find("count", at + 5)) {
        const bool ownName = at > 0 && std::isspace(static_cast<unsigned char>(text[at - 1])) != 0;
        std::size_t p = at + 5;
        while (p < end && std::isspace(static_cast<unsigned char>(text[p])) != 0)
            ++p;
        if (!ownName || p >= end || text[p] != '=')
            continue;
        ++p;
        while (p < end && std::isspace(static_cast<unsigned char>(text[p])) != 0)
            ++p;
        if (p >= end || (text[p] != '"' && text[p] != '\''))
            continue;
        ++p;
        std::uint64_t value = 0;
        bool digits = false;
        for (; p < end && std::isdigit(static_cast<unsigned char>(text[p])) != 0; ++p) {
            digits = true;
            value = value > (UINT64_MAX - 9) / 10 ? UINT64_MAX : value * 10 + static_cast<std::uint64_t>(text[p] - '0');
        }
        if (digits)
            return value;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> findArrayCountProblem(const std::string& document) {
    const std::uint64_t limit = document.size() / 2 + 1;
    for (std::size_t open = document.find('<'); open != std::string::npos; open = document.find('<', open + 1)) {
        std::size_t nameEnd = open + 1;
        while (nameEnd < document.size() && (std::isalnum(static_cast<unsigned char>(document[nameEnd])) != 0 ||
                                             document[nameEnd] == '_' || document[nameEnd] == ':'))
            ++nameEnd;
        const std::size_t nameLength = nameEnd - open - 1;
        if (nameLength < 6 || document.compare(nameEnd - 6, 6, "_array") != 0)
            continue;
        const std::size_t tagEnd = document.find('>', nameEnd);
        if (tagEnd == std::string::npos)
            break;
        const std::optional<std::uint64_t> count = countAttribute(document, nameEnd, tagEnd);
        if (!count)
            return std::string("array without a count");
        if (*count > limit)
            return "array count " + std::to_string(*count) + " exceeds the document";
    }
    return std::nullopt;
}

} // namespace collada

/*
 * Replaces percent escapes by the bytes they name in a single pass, so "%2541" becomes "%41" and
 * is not decoded again.
 */
#include "moxx/URIUtils.h"

namespace moxx::URIUtils {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

std::string percentDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        // The length test comes first, so both digits exist before they are read.
        if (c == '%' && n - i >= 3) {
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                // Skips the two digits; the loop's own step passes the percent sign.
                i += 2;
                continue;
            }
        }
        // A "%" without two hexadecimal digits after it is copied like any other byte.
        out += c;
    }
    return out;
}

} // namespace moxx::URIUtils

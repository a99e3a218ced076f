#include "obj/OBJTextLine.h"

#include <charconv>

namespace {

void widenInto(std::wstring& text, const char* first, const char* last) {
    for (const char* c = first; c != last; ++c)
        text += static_cast<wchar_t>(*c);
}

} // namespace

void OBJTextLine::appendFixed(double value, int digits) {
    // Room for any double in fixed notation with up to 17 decimals: sign, 309 digits, point.
    char buffer[352];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits);
    widenInto(text, buffer, result.ptr);
}

void OBJTextLine::appendUnsigned(std::uint64_t value) {
    char buffer[24];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    widenInto(text, buffer, result.ptr);
}

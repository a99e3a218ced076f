#include "textures/AlphaMaskOffset.h"

#include "moxx/URI.h"

#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace textures {

const std::wstring QUERY_ALPHA_MASK_OFFSET = L"alphaMaskOffset";

namespace {

// The digits at the front of the text as a number; false when there are none. Only ASCII digits
// count, whatever the locale.
bool leadingNumber(const std::wstring& text, std::uint64_t& value, std::size_t& used, bool& overflow) {
    value = 0;
    used = 0;
    overflow = false;
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    while (used < text.size() && text[used] >= L'0' && text[used] <= L'9') {
        const auto digit = static_cast<std::uint64_t>(text[used] - L'0');
        if (value > (max - digit) / 10)
            overflow = true;
        else
            value = value * 10 + digit;
        ++used;
    }
    return used > 0;
}

} // namespace

std::uint64_t readAlphaMaskOffset(const moxx::URI& uri) {
    const std::wstring text = uri.getQueryValue(QUERY_ALPHA_MASK_OFFSET);
    if (text.empty())
        return 0;
    std::uint64_t value = 0;
    std::size_t used = 0;
    bool overflow = false;
    if (!leadingNumber(text, value, used, overflow))
        throw std::invalid_argument("invalid stoull argument");
    if (overflow)
        throw std::out_of_range("stoull argument out of range");
    return used == text.size() ? value : 0;
}

std::uint64_t readAlphaMaskOffsetLeniently(const moxx::URI& uri) {
    std::wistringstream in(uri.getQueryValue(QUERY_ALPHA_MASK_OFFSET));
    in.imbue(std::locale::classic());
    std::uint64_t value = 0;
    // A leading sign would make the stream wrap the number around; no sign is a number here.
    if (in.peek() == L'-' || in.peek() == L'+' || !(in >> value))
        return 0;
    return value;
}

} // namespace textures

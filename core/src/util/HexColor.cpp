#include "util/HexColor.h"

#include "util/math/NumberConversions.h"

#include <cmath>
#include <cstdint>

namespace util {

std::wstring toHexColorString(double r, double g, double b) {
    static const wchar_t digits[] = L"0123456789abcdef";
    std::wstring text = L"#";
    for (const double x : {r, g, b}) {
        const auto n = static_cast<std::uint32_t>(vm::d2i(std::nearbyint(x * 255.0))) & 0xffu;
        text += digits[n >> 4];
        text += digits[n & 0xfu];
    }
    return text;
}

} // namespace util

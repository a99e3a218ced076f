/*
 * Turns wide text into the bytes of an output encoding. Pure ASCII for native or UTF-8 takes a
 * direct route; other text first gets its carriage returns and then goes through the converter for
 * its encoding.
 */
#include "api/callbacks/EncodeOutputString.h"

#include "util/common/StringUtils.h"

#include <cstdint>

namespace {

std::wstring withCarriageReturns(const wchar_t* text) {
    std::wstring out;
    for (const wchar_t* p = text; *p != L'\0'; ++p) {
        if (*p == L'\n')
            out += L'\r';
        out += *p;
    }
    return out;
}

// Low byte first: 0x20AC is appended as AC 20.
void appendUnit(std::string& out, std::uint32_t unit) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>((unit >> 8) & 0xFF);
}

// Wide text holds code points; UTF-16 needs a surrogate pair above U+FFFF.
std::string toUTF16LE(const std::wstring& text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (wchar_t wc : text) {
        const auto c = static_cast<std::uint32_t>(wc);
        // Surrogate values and numbers above 0x10FFFF are not characters and have no UTF-16 form.
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            continue;
        if (c < 0x10000) {
            appendUnit(out, c);
        } else {
            // U+1F600 leaves v = 0xF600; its upper bits 0x3D give D83D and its lower ten bits
            // 0x200 give DE00.
            const std::uint32_t v = c - 0x10000;
            appendUnit(out, 0xD800 | (v >> 10));
            appendUnit(out, 0xDC00 | (v & 0x3FF));
        }
    }
    return out;
}

// ASCII text (numbers, tags, most names) in one pass, the same bytes as the conversions give it;
// false, with out unspecified, at the first character beyond ASCII.
bool asciiWithCarriageReturns(const wchar_t* text, std::string& out) {
    out.clear();
    std::size_t length = 0;
    std::size_t lines = 0;
    for (const wchar_t* p = text; *p != L'\0'; ++p, ++length) {
        // The unsigned cast also catches negative wchar_t values.
        if (static_cast<std::uint32_t>(*p) >= 0x80u)
            return false;
        lines += *p == L'\n' ? 1u : 0u;
    }
    // One extra byte per line feed: "a\nb" has length 3 and one line feed, so 4 bytes. The loop
    // below fills exactly this size.
    out.resize(length + lines);
    char* to = out.data();
    for (const wchar_t* p = text; *p != L'\0'; ++p) {
        if (*p == L'\n')
            *to++ = '\r';
        *to++ = static_cast<char>(*p);
    }
    return true;
}

} // namespace

std::string encodeOutputString(const wchar_t* text, mox::SimpleOutputCallbacks::StringEncoding encoding) {
    if (text == nullptr)
        return {};
    // UTF-16 is left out because it needs two bytes even for ASCII.
    if (encoding == mox::SimpleOutputCallbacks::SE_NATIVE || encoding == mox::SimpleOutputCallbacks::SE_UTF8) {
        std::string ascii;
        if (asciiWithCarriageReturns(text, ascii))
            return ascii;
    }
    switch (encoding) {
    case mox::SimpleOutputCallbacks::SE_NATIVE: return util::StringUtils::toOSNarrow(withCarriageReturns(text));
    case mox::SimpleOutputCallbacks::SE_UTF8: return util::StringUtils::toUTF8(withCarriageReturns(text));
    case mox::SimpleOutputCallbacks::SE_UTF16: return toUTF16LE(withCarriageReturns(text));
    default: return {};
    }
}

/*
 * Converts between wide strings and UTF-8 and hands out a few shared constant strings. The public
 * conversions are thin wrappers over encode and decode: the OS pair first cuts the text at a null
 * and replaces invalid input, while the UTF-8 pair keeps embedded nulls and drops invalid input.
 * The shared strings are built on first use under a StaticInitGuard and returned by reference.
 */
#include "util/common/StringUtils.h"

#include "util/common/StaticInitGuard.h"

#include <cstdint>

namespace util::StringUtils {

namespace {

// Replace puts in a different mark per direction: "?" when encoding, U+FFFD when decoding.
enum class OnInvalid { Skip, Replace };

constexpr char32_t REPLACEMENT = 0xFFFD;

bool isSurrogate(std::uint32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

// Expects a valid code point, as encode filters out surrogates and values above U+10FFFF first.
// U+00E9 takes the two-byte branch and gives C3 A9.
void appendUTF8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string encode(std::wstring_view s, OnInvalid onInvalid) {
    // ASCII, the common text, is one byte a character: sized exactly, a short name stays inside
    // the string instead of taking four bytes a character from the heap.
    bool ascii = true;
    // An embedded null counts as ASCII too and is copied like any other character.
    for (wchar_t wc : s)
        ascii = ascii && static_cast<std::uint32_t>(wc) < 0x80;
    if (ascii) {
        std::string out(s.size(), '\0');
        for (std::size_t i = 0; i < s.size(); ++i)
            out[i] = static_cast<char>(s[i]);
        return out;
    }
    std::string out;
    // Four bytes is the longest sequence, so the appends below never outgrow the reservation.
    out.reserve(s.size() * 4);
    for (wchar_t wc : s) {
        const auto c = static_cast<std::uint32_t>(wc);
        if (isSurrogate(c) || c > 0x10FFFF) {
            if (onInvalid == OnInvalid::Replace)
                out += '?';
            continue;
        }
        appendUTF8(out, c);
    }
    return out;
}

// Decodes one sequence at s[i]. Returns the number of bytes that belong to it (at least 1) and
// sets ok when they form a valid code point. Invalid sequences are split into their maximal
// valid prefix, so each one yields exactly one replacement.
std::size_t decodeOne(std::string_view s, std::size_t i, std::uint32_t& cp, bool& ok) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    ok = false;
    if (b0 < 0x80) {
        cp = b0;
        ok = true;
        return 1;
    }
    std::size_t len;
    // These bounds apply to the second byte only. They are narrowed after E0 and F0 to refuse
    // overlong forms, after ED to refuse surrogates, and after F4 to refuse values above U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
        if (b0 == 0xE0)
            lo = 0xA0;
        else if (b0 == 0xED)
            hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
        if (b0 == 0xF0)
            lo = 0x90;
        else if (b0 == 0xF4)
            hi = 0x8F;
    } else {
        // Stray continuation bytes, C0 and C1 (overlong only) and F5 upwards can't start a
        // sequence, so each is consumed alone as invalid.
        return 1;
    }
    for (std::size_t k = 1; k < len; ++k) {
        // The text ends inside the sequence: the k bytes present are consumed as one invalid
        // sequence.
        if (i + k >= s.size())
            return k;
        const auto b = static_cast<unsigned char>(s[i + k]);
        // The offending byte is not consumed, as it may start the next character: for E2 82 41
        // this returns 2, and 41 is then decoded as "A".
        if (b < lo || b > hi)
            return k;
        lo = 0x80;
        hi = 0xBF;
        cp = (cp << 6) | (b & 0x3F);
    }
    ok = true;
    return len;
}

std::wstring decode(std::string_view s, OnInvalid onInvalid) {
    std::wstring out;
    // Each wide character comes from at least one byte, so the byte count is enough room.
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::uint32_t cp = 0;
        bool ok = false;
        // decodeOne returns at least 1, so the loop moves on even over invalid bytes.
        i += decodeOne(s, i, cp, ok);
        if (ok)
            out += static_cast<wchar_t>(cp);
        else if (onInvalid == OnInvalid::Replace)
            out += static_cast<wchar_t>(REPLACEMENT);
    }
    return out;
}

// Serves narrow and wide strings alike; a text without a null comes back whole.
template <typename S> S untilNull(const S& s) {
    const auto pos = s.find(typename S::value_type(0));
    return pos == S::npos ? s : s.substr(0, pos);
}

} // namespace

std::string toOSNarrow(const std::wstring& s) {
    return encode(untilNull(s), OnInvalid::Replace);
}

std::wstring toOSWide(const std::string& s) {
    return decode(untilNull(s), OnInvalid::Replace);
}

std::string toUTF8(std::wstring_view s) {
    return encode(s, OnInvalid::Skip);
}

std::wstring fromUTF8(std::string_view s) {
    return decode(s, OnInvalid::Skip);
}

// Lossy above U+00FF: U+0141 becomes 0x41, the letter "A".
std::string toASCII(const std::wstring& s) {
    std::string out(s.size(), '\0');
    for (std::size_t i = 0; i < s.size(); ++i)
        out[i] = static_cast<char>(static_cast<std::uint32_t>(s[i]) & 0xFF);
    return out;
}

// Bits above the low byte are masked away, so 0x1AF gives "AF".
std::string toHexByte(unsigned int value) {
    const std::string& digits = hexDigits();
    return {digits[(value >> 4) & 0xF], digits[value & 0xF]};
}

const std::wstring& emptyWString() {
    static std::atomic<std::int32_t> word{0};
    // The guard must be declared before the static string: its destructor marks the word built,
    // and it runs only after the string is constructed and the return evaluated. The two functions
    // below rely on the same order.
    StaticInitGuard guard(&word);
    static const std::wstring text;
    return text;
}

const std::wstring& decimalDigits() {
    static std::atomic<std::int32_t> word{0};
    StaticInitGuard guard(&word);
    static const std::wstring text = L"0123456789";
    return text;
}

const std::string& hexDigits() {
    static std::atomic<std::int32_t> word{0};
    StaticInitGuard guard(&word);
    static const std::string text = "0123456789ABCDEF";
    return text;
}

} // namespace util::StringUtils

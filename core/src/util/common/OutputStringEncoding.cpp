/*
 * Turns wide text into output bytes one piece at a time: the caller passes a pointer, a count and
 * its own buffer, and finds the pointer moved past what was consumed. UTF-16 goes through putUnit
 * two bytes at a time, while the other encodings share one UTF-8 path that differs only in how it
 * treats invalid code points. No state is kept between calls, so a text may be cut after any
 * character.
 */
#include "util/common/OutputStringEncoding.h"

#include <cstdint>

namespace {

bool isInvalid(std::uint32_t c) {
    return (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF;
}

// Needs c of 0x80 or more, since the caller writes ASCII itself. U+20AC takes the middle branch
// and gives E2 82 AC; the last six bits are appended in common for all lengths.
char* putUTF8(char* to, std::uint32_t c) {
    if (c < 0x800) {
        *to++ = static_cast<char>(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
        *to++ = static_cast<char>(0xE0 | (c >> 12));
        *to++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    } else {
        *to++ = static_cast<char>(0xF0 | (c >> 18));
        *to++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *to++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    }
    *to++ = static_cast<char>(0x80 | (c & 0x3F));
    return to;
}

char* putUnit(char* to, std::uint32_t unit) {
    *to++ = static_cast<char>(unit & 0xFF);
    *to++ = static_cast<char>((unit >> 8) & 0xFF);
    return to;
}

} // namespace

bool encodingGivesBytes(mox::SimpleOutputCallbacks::StringEncoding encoding) {
    return encoding == mox::SimpleOutputCallbacks::SE_NATIVE || encoding == mox::SimpleOutputCallbacks::SE_UTF8 ||
           encoding == mox::SimpleOutputCallbacks::SE_UTF16;
}

std::size_t encodeOutputCharacters(const wchar_t*& text, std::size_t count,
                                   mox::SimpleOutputCallbacks::StringEncoding encoding, char* out) {
    const wchar_t* from = text;
    char* to = out;
    if (encoding == mox::SimpleOutputCallbacks::SE_UTF16) {
        for (std::size_t k = 0; k < count; ++k, ++from) {
            const auto c = static_cast<std::uint32_t>(*from);
            if (c == 0)
                break;
            if (c == L'\n')
                to = putUnit(to, L'\r');
            // The loop still steps past a dropped character, so it counts as consumed.
            if (isInvalid(c))
                continue;
            if (c < 0x10000) {
                to = putUnit(to, c);
            } else {
                // For U+1F600, v is 0xF600, which gives the units D83D and DE00.
                const std::uint32_t v = c - 0x10000;
                to = putUnit(to, 0xD800 | (v >> 10));
                to = putUnit(to, 0xDC00 | (v & 0x3FF));
            }
        }
    } else {
        const bool replaceInvalid = encoding == mox::SimpleOutputCallbacks::SE_NATIVE;
        for (std::size_t k = 0; k < count; ++k, ++from) {
            const auto c = static_cast<std::uint32_t>(*from);
            if (c < 0x80) {
                // ASCII, nearly all of the text, in one test per character besides the line feed's.
                if (c == 0)
                    break;
                if (c == L'\n')
                    *to++ = '\r';
                *to++ = static_cast<char>(c);
            } else if (isInvalid(c)) {
                if (replaceInvalid)
                    *to++ = '?';
            } else {
                to = putUTF8(to, c);
            }
        }
    }
    // At a NUL the pointer stays on it, so a further call writes nothing. A return of 0 alone does
    // not mean the end, because a piece of dropped characters gives 0 as well.
    text = from;
    return static_cast<std::size_t>(to - out);
}

#include "obj/OBJTextLine.h"

#include "util/common/OutputStringEncoding.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cwchar>
#include <utility>

void OBJTextLine::makeBytesFor(const std::optional<Encoding>& encoding) {
    bytesIn = encoding;
}

void OBJTextLine::reserve(std::size_t count) {
    if (count <= capacity)
        return;
    const std::size_t grown = std::max({count, 2 * capacity, std::size_t(256)});
    std::unique_ptr<char[]> fresh(new char[grown]);
    if (used > 0)
        std::memcpy(fresh.get(), bytes.get(), used);
    bytes = std::move(fresh);
    capacity = grown;
}

void OBJTextLine::append(const std::wstring& name) {
    for (const wchar_t c : name)
        if (static_cast<std::uint32_t>(c) >= 0x80u || (bytesIn && (c == L'\n' || c == L'\0'))) {
            if (bytesIn)
                appendEncoded(name);
            else
                wide.emplace_back(used, name);
            return;
        }
    char* to = room(name.size());
    for (const wchar_t c : name)
        *to++ = static_cast<char>(c);
    used += name.size();
}

// As writeString would encode the name's characters, NUL characters dropped as the wide stream
// drops them.
void OBJTextLine::appendEncoded(const std::wstring& name) {
    const wchar_t* at = name.data();
    const wchar_t* const end = at + name.size();
    while (at < end) {
        if (*at == L'\0') {
            ++at;
            continue;
        }
        const std::size_t run = wcsnlen(at, static_cast<std::size_t>(end - at));
        char* to = room(MAX_OUTPUT_BYTES_PER_CHARACTER * run);
        used += encodeOutputCharacters(at, run, *bytesIn, to);
    }
}

void OBJTextLine::appendFixed(double value, int digits) {
    // Room for any double in fixed notation with up to 17 decimals: sign, 309 digits, point.
    constexpr std::size_t LONGEST = 352;
    char* to = room(LONGEST);
    used += static_cast<std::size_t>(std::to_chars(to, to + LONGEST, value, std::chars_format::fixed, digits).ptr - to);
}

namespace {

constexpr char DIGIT_PAIRS[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                               "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                               "8081828384858687888990919293949596979899";

constexpr std::uint64_t POWERS_OF_TEN[20] = {1ull,
                                             10ull,
                                             100ull,
                                             1000ull,
                                             10000ull,
                                             100000ull,
                                             1000000ull,
                                             10000000ull,
                                             100000000ull,
                                             1000000000ull,
                                             10000000000ull,
                                             100000000000ull,
                                             1000000000000ull,
                                             10000000000000ull,
                                             100000000000000ull,
                                             1000000000000000ull,
                                             10000000000000000ull,
                                             100000000000000000ull,
                                             1000000000000000000ull,
                                             10000000000000000000ull};

// The count of decimal digits: log10 estimated from the bit length (1233 / 4096 < log10 2),
// corrected by one comparison.
std::size_t decimalLength(std::uint64_t value) {
    if (value < 10)
        return 1;
    const auto bits = static_cast<std::size_t>(64 - __builtin_clzll(value));
    const std::size_t guess = (bits * 1233) >> 12;
    return guess + (value >= POWERS_OF_TEN[guess] ? 1 : 0);
}

// The digits of value, two at a time, ending just before end; the start of them. Below 2^32 in 32
// bits, whose divisions by 100 are cheaper. Inlined into its callers' loops: a call per number
// was a fair part of its cost.
[[gnu::always_inline]] inline char* putDigits(char* end, std::uint64_t value) {
    while (value > 0xFFFFFFFFu) {
        const auto pair = static_cast<std::size_t>(value % 100);
        value /= 100;
        end -= 2;
        std::memcpy(end, DIGIT_PAIRS + 2 * pair, 2);
    }
    auto small = static_cast<std::uint32_t>(value);
    while (small >= 100) {
        const std::uint32_t pair = small % 100;
        small /= 100;
        end -= 2;
        std::memcpy(end, DIGIT_PAIRS + 2 * pair, 2);
    }
    if (small >= 10) {
        end -= 2;
        std::memcpy(end, DIGIT_PAIRS + 2 * small, 2);
    } else {
        *--end = static_cast<char>('0' + small);
    }
    return end;
}

static_assert(std::endian::native == std::endian::little, "digit words are stored first character first");

// The digit pair of p (below 100) as a word of its two characters.
[[gnu::always_inline]] inline std::uint64_t pairWord(std::uint32_t p) {
    std::uint16_t pair;
    std::memcpy(&pair, DIGIT_PAIRS + 2 * p, 2);
    return pair;
}

// The eight characters of value (below 10^8, leading zeros included), the first in the lowest
// byte: a fixed set of products instead of a loop over the pairs.
[[gnu::always_inline]] inline std::uint64_t eightDigits(std::uint32_t value) {
    const std::uint32_t high = value / 10000;
    const std::uint32_t low = value - high * 10000;
    const std::uint32_t a = high / 100;
    const std::uint32_t c = low / 100;
    return pairWord(a) | pairWord(high - a * 100) << 16 | pairWord(c) << 32 | pairWord(low - c * 100) << 48;
}

// The most characters of a scaled number: sign, 19 digits, point and the "0" before it.
constexpr std::size_t LONGEST_SCALED = 24;

// magnitude / 10^D with exactly D decimals (zero-padded), "0" before the point when nothing is
// left, and the sign, written at to; the count of characters. D is a constant, so the split into
// the whole and the decimals, and the decimals' loop, are multiplications and straight-line code.
template <std::size_t D>
[[gnu::always_inline]] inline std::size_t putScaled(char* to, std::uint64_t magnitude, bool negative) {
    constexpr std::uint64_t UNIT = POWERS_OF_TEN[D];
    const std::uint64_t whole = magnitude / UNIT;
    const std::size_t total = (negative ? 1 : 0) + decimalLength(whole) + (D > 0 ? D + 1 : 0);
    char* end = to + total;
    if constexpr (D > 0) {
        std::uint64_t decimals = magnitude % UNIT;
        std::size_t left = D;
        for (; left >= 2 && decimals > 0xFFFFFFFFu; left -= 2) {
            const auto pair = static_cast<std::size_t>(decimals % 100);
            decimals /= 100;
            end -= 2;
            std::memcpy(end, DIGIT_PAIRS + 2 * pair, 2);
        }
        auto small = static_cast<std::uint32_t>(decimals);
        for (; left >= 2; left -= 2) {
            const std::uint32_t pair = small % 100;
            small /= 100;
            end -= 2;
            std::memcpy(end, DIGIT_PAIRS + 2 * pair, 2);
        }
        if (left == 1)
            *--end = static_cast<char>('0' + small % 10);
        *--end = '.';
    }
    end = putDigits(end, whole);
    if (negative)
        *--end = '-';
    return total;
}

using PutScaled = std::size_t (*)(char*, std::uint64_t, bool);

template <std::size_t... D> constexpr std::array<PutScaled, sizeof...(D)> putScaledByDigits(std::index_sequence<D...>) {
    return {&putScaled<D>...};
}

constexpr std::array<PutScaled, 18> PUT_SCALED = putScaledByDigits(std::make_index_sequence<18>());

// Each of the count numbers after a space, as putScaled<D> writes them; the count of characters.
// One call a line for its numbers, each written inline.
template <std::size_t D> std::size_t putScaledRun(char* to, const std::int64_t* scaled, std::size_t count) {
    char* const start = to;
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t value = scaled[i];
        const std::uint64_t magnitude =
            value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
        *to++ = ' ';
        to += putScaled<D>(to, magnitude, value < 0);
    }
    return static_cast<std::size_t>(to - start);
}

using PutScaledRun = std::size_t (*)(char*, const std::int64_t*, std::size_t);

template <std::size_t... D>
constexpr std::array<PutScaledRun, sizeof...(D)> putScaledRunByDigits(std::index_sequence<D...>) {
    return {&putScaledRun<D>...};
}

constexpr std::array<PutScaledRun, 18> PUT_SCALED_RUN = putScaledRunByDigits(std::make_index_sequence<18>());

} // namespace

void OBJTextLine::appendScaled(std::int64_t scaled, int digits) {
    const std::uint64_t magnitude =
        scaled < 0 ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
    char* to = room(LONGEST_SCALED);
    used += PUT_SCALED[static_cast<std::size_t>(digits)](to, magnitude, scaled < 0);
}

void OBJTextLine::appendScaledLine(const char* tag, std::size_t tagLength, const std::int64_t* scaled,
                                   std::size_t count, int digits) {
    // One room check for the line: the tag, each number after its space, CR LF.
    char* const start = room(tagLength + count * (1 + LONGEST_SCALED) + 2);
    char* to = start;
    for (std::size_t k = 0; k < tagLength; ++k)
        *to++ = tag[k];
    to += PUT_SCALED_RUN[static_cast<std::size_t>(digits)](to, scaled, count);
    if (bytesIn)
        *to++ = '\r';
    *to++ = '\n';
    used += static_cast<std::size_t>(to - start);
}

void OBJTextLine::appendUnsigned(std::uint64_t value) {
    const std::size_t length = decimalLength(value);
    putDigits(room(length) + length, value);
    used += length;
}

void OBJTextLine::appendIndices(const std::uint32_t* indices, std::size_t count, std::uint64_t base) {
    // A space and at most 20 digits each: one room check for the lot.
    char* to = room(21 * count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t value = base + indices[i];
        *to++ = ' ';
        if (value < 100000000) {
            // The leading zeros are the low bytes that are '0' (a zero keeps its last one); eight
            // bytes are written, the number's at their start.
            const std::uint64_t digits = eightDigits(static_cast<std::uint32_t>(value));
            const std::uint64_t offsets = digits - 0x3030303030303030ull;
            const int zeros = offsets == 0 ? 7 : __builtin_ctzll(offsets) / 8;
            const std::uint64_t kept = digits >> (8 * zeros);
            std::memcpy(to, &kept, 8);
            to += 8 - zeros;
            continue;
        }
        to += decimalLength(value);
        putDigits(to, value);
    }
    used = static_cast<std::size_t>(to - bytes.get());
}

void OBJTextLine::writeTo(common::HostTextOutput& out) const {
    if (bytesIn)
        out.writeBytes(bytes.get(), used);
    else
        writeWide(out.wide());
}

void OBJTextLine::writeWide(common::OutputCallbackStream& out) const {
    std::size_t at = 0;
    for (const auto& [offset, name] : wide) {
        out.writeAscii(bytes.get() + at, offset - at);
        out.write(name.data(), static_cast<std::streamsize>(name.size()));
        at = offset;
    }
    out.writeAscii(bytes.get() + at, used - at);
}

#include "obj/OBJTextLine.h"

#include "util/common/OutputStringEncoding.h"

#include <algorithm>
#include <charconv>
#include <cwchar>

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

void OBJTextLine::appendScaled(std::int64_t scaled, int digits) {
    const std::uint64_t magnitude =
        scaled < 0 ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
    char buffer[24];
    const char* const first = buffer;
    const char* const end = std::to_chars(buffer, buffer + sizeof buffer, magnitude).ptr;
    const auto length = static_cast<std::size_t>(end - first);
    const auto decimals = static_cast<std::size_t>(digits);
    // Sign, the integer digits or "0", the point and the decimals.
    char* to = room(3 + length + decimals);
    char* const start = to;
    if (scaled < 0)
        *to++ = '-';
    if (length <= decimals) {
        *to++ = '0';
        if (decimals > 0) {
            *to++ = '.';
            to = std::fill_n(to, decimals - length, '0');
            to = std::copy(first, end, to);
        }
    } else {
        to = std::copy(first, end - decimals, to);
        if (decimals > 0) {
            *to++ = '.';
            to = std::copy(end - decimals, end, to);
        }
    }
    used += static_cast<std::size_t>(to - start);
}

void OBJTextLine::appendUnsigned(std::uint64_t value) {
    char* to = room(20);
    used += static_cast<std::size_t>(std::to_chars(to, to + 20, value).ptr - to);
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

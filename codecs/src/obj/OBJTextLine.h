#pragma once

#include "common/HostTextOutput.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// OBJ text built in place as narrow bytes and handed to the output in order: formatting each
// number through the stream's locale machinery, and widening every line before the stream
// narrowed it again for the host, were most of the writer's time. Numbers come out as the
// classic locale prints them ("%.*f" for fixed notation, plain decimal for indices).
//
// For an output that takes the bytes of its encoding (common::HostTextOutput::byteEncoding) the
// text is made as those very bytes: line feeds as CR LF, names encoded in place. Otherwise names
// beyond ASCII are kept wide, in place, and the text goes out as wide characters.
class OBJTextLine {
public:
    using Encoding = common::HostTextOutput::Encoding;

    // Text in the bytes of the encoding; empty: text for a wide output. Only while empty.
    void makeBytesFor(const std::optional<Encoding>& encoding);

    void clear() {
        used = 0;
        wide.clear();
    }
    // Text without line feeds.
    void appendPlain(const char* text, std::size_t count) {
        std::memcpy(room(count), text, count);
        used += count;
    }
    // Literal text; its line feeds end lines.
    void append(const char* tag) {
        for (const char* feed; bytesIn && (feed = std::strchr(tag, '\n')) != nullptr; tag = feed + 1) {
            appendPlain(tag, static_cast<std::size_t>(feed - tag));
            append('\n');
        }
        appendPlain(tag, std::strlen(tag));
    }
    void append(char c) {
        if (c == '\n' && bytesIn) {
            char* to = room(2);
            to[0] = '\r';
            to[1] = '\n';
            used += 2;
            return;
        }
        *room(1) = c;
        ++used;
    }
    // Wide text: narrowed when it is ASCII, otherwise kept as it is (encoded for a byte output).
    void append(const std::wstring& name);
    // value in fixed notation with exactly digits decimals, digits in [0, 17].
    void appendFixed(double value, int digits);
    // scaled / 10^digits in fixed notation with exactly digits decimals, digits in [0, 17].
    void appendScaled(std::int64_t scaled, int digits);
    void appendUnsigned(std::uint64_t value);
    // A line: tag (no line feeds), then scaled[i] / 10^digits for each of the count values, each
    // after a space, as appendScaled writes it, and the line feed.
    void appendScaledLine(const char* tag, std::size_t tagLength, const std::int64_t* scaled, std::size_t count,
                          int digits);
    // base + indices[i] for each of the count indices, each after a space, as appendUnsigned writes it.
    void appendIndices(const std::uint32_t* indices, std::size_t count, std::uint64_t base);
    // Bytes held (wide names not counted).
    std::size_t size() const { return used; }
    void reserve(std::size_t bytes);
    void writeTo(common::HostTextOutput& out) const;
    // The narrow text; the whole text when every name was ASCII or it was made as bytes.
    std::string str() const { return std::string(bytes.get(), used); }

private:
    // Where the next count bytes go.
    char* room(std::size_t count) {
        if (capacity - used < count)
            reserve(used + count);
        return bytes.get() + used;
    }
    void appendEncoded(const std::wstring& name);
    void writeWide(common::OutputCallbackStream& out) const;

    std::unique_ptr<char[]> bytes;
    std::size_t used = 0;
    std::size_t capacity = 0;
    std::optional<Encoding> bytesIn;
    // Names beyond ASCII and the byte offset where each goes (only for a wide output).
    std::vector<std::pair<std::size_t, std::wstring>> wide;
};

#pragma once

#include "common/OutputCallbackStream.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// OBJ text built in place as narrow bytes and handed to the stream in order: formatting each
// number through the stream's locale machinery, and widening every line before the stream
// narrowed it again for the host, were most of the writer's time. Numbers come out as the
// classic locale prints them ("%.*f" for fixed notation, plain decimal for indices). Names
// beyond ASCII are kept wide, in place.
class OBJTextLine {
public:
    void clear() {
        used = 0;
        wide.clear();
    }
    void append(const char* tag) { append(tag, std::strlen(tag)); }
    void append(char c) {
        *room(1) = c;
        ++used;
    }
    // Wide text: narrowed when it is ASCII, otherwise kept as it is.
    void append(const std::wstring& name);
    // value in fixed notation with exactly digits decimals, digits in [0, 17].
    void appendFixed(double value, int digits);
    // scaled / 10^digits in fixed notation with exactly digits decimals, digits in [0, 17].
    void appendScaled(std::int64_t scaled, int digits);
    void appendUnsigned(std::uint64_t value);
    // Bytes held (wide names not counted).
    std::size_t size() const { return used; }
    void reserve(std::size_t bytes);
    void writeTo(common::OutputCallbackStream& out) const;
    // The narrow text; the whole text when every name was ASCII.
    std::string str() const { return std::string(bytes.get(), used); }

private:
    void append(const char* text, std::size_t count) {
        std::memcpy(room(count), text, count);
        used += count;
    }
    // Where the next count bytes go.
    char* room(std::size_t count) {
        if (capacity - used < count)
            reserve(used + count);
        return bytes.get() + used;
    }

    std::unique_ptr<char[]> bytes;
    std::size_t used = 0;
    std::size_t capacity = 0;
    // Names beyond ASCII and the byte offset where each goes.
    std::vector<std::pair<std::size_t, std::wstring>> wide;
};

#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Big-endian byte writing and modified UTF-8 for the rule assembler.
namespace testsupport::lbc::detail {

inline void putU1(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
}
inline void putU2(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}
inline void putU4(std::vector<std::uint8_t>& out, std::uint32_t v) {
    putU2(out, v >> 16);
    putU2(out, v & 0xFFFF);
}
inline void putBytes(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Standard UTF-8 to modified UTF-8: U+0000 becomes C0 80 and a four-byte sequence becomes the
// two three-byte forms of its surrogate pair. Everything else (including invalid bytes and text
// that is already modified UTF-8) is copied unchanged.
std::vector<std::uint8_t> toModifiedUtf8(const std::string& text);

} // namespace testsupport::lbc::detail

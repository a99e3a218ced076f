#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace i3s {

// Little-endian values appended to or placed into a byte vector (the platform is
// little-endian, so the bytes are copied as they are).
template <typename T> void appendValue(std::vector<std::uint8_t>& out, T value) {
    const std::size_t at = out.size();
    out.resize(at + sizeof(T));
    std::memcpy(out.data() + at, &value, sizeof(T));
}

template <typename T> void putValue(std::uint8_t* at, T value) {
    std::memcpy(at, &value, sizeof(T));
}

} // namespace i3s

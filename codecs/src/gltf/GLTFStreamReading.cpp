/*
 * Reads an exact number of bytes from a stream, refusing up front when the stream can tell that it
 * holds fewer.
 */
#include "gltf/GLTFStreamReading.h"

#include <algorithm>

namespace fx::gltf {

// So that a size read from the file is checked against the data before anything is allocated.
std::optional<std::uint64_t> bytesLeft(std::istream& stream) {
    const std::istream::pos_type here = stream.tellg();
    if (here == std::istream::pos_type(-1))
        return std::nullopt;
    stream.seekg(0, std::ios::end);
    const std::istream::pos_type end = stream.tellg();
    // A failed seek to the end sets failbit, which would make the seek back fail too, so the state
    // is cleared first.
    stream.clear();
    stream.seekg(here);
    if (end == std::istream::pos_type(-1) || end < here)
        return std::nullopt;
    return static_cast<std::uint64_t>(end - here);
}

bool readExactly(std::istream& stream, std::uint64_t size, std::vector<std::uint8_t>& out) {
    const std::optional<std::uint64_t> left = bytesLeft(stream);
    if (left && *left < size)
        return false;
    // 16 MiB per step: where the length is unknown, 40 MiB grows as 16, 16 and 8, stopping at the
    // first short read.
    constexpr std::uint64_t STEP = std::uint64_t(1) << 24;
    out.clear();
    if (left)
        out.reserve(size);
    while (out.size() < size) {
        const std::size_t at = out.size();
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(STEP, size - at));
        out.resize(at + chunk);
        stream.read(reinterpret_cast<char*>(out.data() + at), static_cast<std::streamsize>(chunk));
        if (static_cast<std::size_t>(stream.gcount()) != chunk)
            return false;
    }
    return true;
}

} // namespace fx::gltf

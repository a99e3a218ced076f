#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace fbx {

// The zlib stream of a long array's element bytes, as the binary writer stores it.
struct PackedBytes {
    struct Free {
        void operator()(std::uint8_t* bytes) const;
    };
    std::unique_ptr<std::uint8_t, Free> bytes;
    std::size_t size = 0;
    std::size_t elements = 0; // of the array it was made from
    bool ok = false;          // false when compressing failed
};

// The stream of size bytes, as one compress2 call makes it.
PackedBytes packBytes(const std::uint8_t* data, std::size_t size);

// The stream the binary writer would make of these values as a 'd' or an 'i' array, made ahead
// of the document; null where the writer keeps the array uncompressed or cannot take it, and
// where the element bytes are no copy of the values (big-endian hosts).
std::shared_ptr<const PackedBytes> packAhead(const std::vector<double>& values);
std::shared_ptr<const PackedBytes> packAhead(const std::vector<std::int32_t>& values);

} // namespace fbx

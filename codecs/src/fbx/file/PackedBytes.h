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

} // namespace fbx

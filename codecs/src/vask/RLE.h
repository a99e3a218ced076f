#pragma once

#include <cstddef>
#include <cstdint>

// Run-length coder of bytes, shared by both raster formats: blocks of a signed 16-bit
// little-endian count k, then k literal bytes (k > 0) or one byte standing for -k copies
// (k < 0); -32768 ends the code. A run starts only at minRunLength equal bytes.
class RLE {
public:
    virtual ~RLE();

    int minRunLength = 5;

    // A new[]-allocated code the caller deletes; false for no input. With verify set, the code is
    // decoded again and compared with the input.
    bool encode(const std::uint8_t* bytes, std::size_t length, std::uint8_t** out, std::size_t& outLength,
                bool verify = false) const;
    // Exactly the length encode produces; 0 for no input.
    std::size_t encodedLength(const std::uint8_t* bytes, std::size_t length) const;
    // The bytes of a code; false when it is malformed or does not end within codeLength.
    static bool decode(const std::uint8_t* code, std::size_t codeLength, std::uint8_t* out, std::size_t outLength);

private:
    template <class Sink> void walk(const std::uint8_t* bytes, std::size_t length, Sink& sink) const;
};

namespace VaskNS {
// The second format's mask coder produces the same streams.
using RLE = ::RLE;
} // namespace VaskNS

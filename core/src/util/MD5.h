#pragma once

#include <cstdint>

namespace util {

// MD5 message digest (RFC 1321). One object serves one digest computation.
class MD5Hash {
public:
    MD5Hash();
    virtual ~MD5Hash() = default;

    // Feeds count bytes of the message.
    void update(const std::uint8_t* bytes, std::uint32_t count);
    // One round of the compression function over a 64-byte block.
    void transform(const std::uint8_t* block);
    // Pads the message, appends its bit length and writes the 16 digest bytes (A, B, C, D, each
    // little-endian). The object is spent afterwards.
    void finish(std::uint8_t* digest);

private:
    std::uint8_t buffer[64];
    std::uint32_t bitCount[2]; // message length in bits, low word first
    std::uint32_t state[4];
};

// Writes the 16 raw digest bytes of count bytes to digest.
void computeMD5(const std::uint8_t* bytes, std::uint32_t count, std::uint8_t* digest);

} // namespace util

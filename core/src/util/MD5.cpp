#include "util/MD5.h"

#include <cstring>

namespace util {

namespace {

constexpr std::uint32_t rotateLeft(std::uint32_t x, unsigned n) {
    return (x << n) | (x >> (32 - n));
}

constexpr std::uint32_t F(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return (x & y) | (~x & z);
}
constexpr std::uint32_t G(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return (x & z) | (y & ~z);
}
constexpr std::uint32_t H(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return x ^ y ^ z;
}
constexpr std::uint32_t I(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    return y ^ (x | ~z);
}

// The sine-derived constants T[i] = floor(2^32 * |sin(i + 1)|).
constexpr std::uint32_t T[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

constexpr unsigned SHIFTS[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

void storeLittleEndian(std::uint8_t* out, std::uint32_t v) {
    out[0] = static_cast<std::uint8_t>(v);
    out[1] = static_cast<std::uint8_t>(v >> 8);
    out[2] = static_cast<std::uint8_t>(v >> 16);
    out[3] = static_cast<std::uint8_t>(v >> 24);
}

} // namespace

MD5Hash::MD5Hash() : buffer{}, bitCount{0, 0}, state{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

void MD5Hash::transform(const std::uint8_t* block) {
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = std::uint32_t(block[4 * i]) | std::uint32_t(block[4 * i + 1]) << 8 |
               std::uint32_t(block[4 * i + 2]) << 16 | std::uint32_t(block[4 * i + 3]) << 24;

    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        const int round = i / 16;
        std::uint32_t f;
        int k;
        switch (round) {
        case 0:
            f = F(b, c, d);
            k = i;
            break;
        case 1:
            f = G(b, c, d);
            k = (5 * i + 1) % 16;
            break;
        case 2:
            f = H(b, c, d);
            k = (3 * i + 5) % 16;
            break;
        default:
            f = I(b, c, d);
            k = (7 * i) % 16;
            break;
        }
        const std::uint32_t next = b + rotateLeft(a + f + x[k] + T[i], SHIFTS[round][i % 4]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void MD5Hash::update(const std::uint8_t* bytes, std::uint32_t count) {
    if (count == 0)
        return;
    std::uint32_t used = (bitCount[0] >> 3) & 0x3F;
    const std::uint32_t addedBits = count << 3;
    bitCount[0] += addedBits;
    if (bitCount[0] < addedBits)
        ++bitCount[1];
    bitCount[1] += count >> 29;

    std::uint32_t offset = 0;
    const std::uint32_t space = 64 - used;
    if (count >= space) {
        std::memcpy(buffer + used, bytes, space);
        transform(buffer);
        for (offset = space; count - offset >= 64; offset += 64)
            transform(bytes + offset);
        used = 0;
    }
    std::memcpy(buffer + used, bytes + offset, count - offset);
}

void MD5Hash::finish(std::uint8_t* digest) {
    std::uint8_t length[8];
    storeLittleEndian(length, bitCount[0]);
    storeLittleEndian(length + 4, bitCount[1]);

    // One 0x80 byte, then zeros up to 56 bytes modulo 64, then the length.
    static const std::uint8_t padding[64] = {0x80};
    const std::uint32_t used = (bitCount[0] >> 3) & 0x3F;
    update(padding, used < 56 ? 56 - used : 120 - used);
    update(length, 8);

    for (int i = 0; i < 4; ++i)
        storeLittleEndian(digest + 4 * i, state[i]);
}

void computeMD5(const std::uint8_t* bytes, std::uint32_t count, std::uint8_t* digest) {
    MD5Hash hash;
    hash.update(bytes, count);
    hash.finish(digest);
}

} // namespace util

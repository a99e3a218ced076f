#pragma once

#include <boost/container_hash/hash.hpp>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

// Hashes of the interned shader and material values. Every combination is the 64-bit
// boost::hash_combine from seed 0; the hash of each value is written here by hand so that it
// does not depend on how a Boost release hashes doubles or pointers.
namespace util::valuehash {

static_assert(sizeof(std::size_t) == 8, "value hashes are 64-bit");

inline void combine(std::size_t& seed, std::uint64_t value) {
    boost::hash_combine(seed, static_cast<std::size_t>(value));
}

// Over the string's code points, each widened with sign as boost::hash does for wchar_t.
inline std::size_t ofString(const std::wstring& text) {
    std::size_t seed = 0;
    for (wchar_t c : text)
        combine(seed, static_cast<std::uint64_t>(static_cast<std::int64_t>(c)));
    return seed;
}

// The bit pattern; both zeros hash as 0 because they compare equal.
inline std::size_t ofDouble(double value) {
    return value == 0.0 ? 0 : std::bit_cast<std::uint64_t>(value);
}

inline std::size_t ofInt(std::int32_t value) {
    return static_cast<std::size_t>(static_cast<std::int64_t>(value));
}

inline std::size_t ofPointer(const void* pointer) {
    const auto x = reinterpret_cast<std::uintptr_t>(pointer);
    return x + (x >> 3);
}

} // namespace util::valuehash

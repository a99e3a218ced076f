#pragma once

#include <cstdint>

namespace util {

// The version of a compiled rule file's compiler or language: major, then minor, compared and
// printed as unsigned numbers.
struct Version {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;

    friend bool operator==(const Version&, const Version&) = default;
    // True when this version is below major.minor.
    bool isBelow(std::uint32_t otherMajor, std::uint32_t otherMinor) const {
        return major < otherMajor || (major == otherMajor && minor < otherMinor);
    }
};

} // namespace util

#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <vector>

namespace fx::gltf {

// The bytes left in a stream that can tell; nullopt for one that cannot.
std::optional<std::uint64_t> bytesLeft(std::istream& stream);

// Exactly size bytes from the stream into out, or false. A size read from a file is checked
// against the bytes left where the stream can tell them, before anything is allocated; where it
// cannot, the buffer grows with what arrives, so a false size never allocates more than the
// stream holds.
bool readExactly(std::istream& stream, std::uint64_t size, std::vector<std::uint8_t>& out);

} // namespace fx::gltf

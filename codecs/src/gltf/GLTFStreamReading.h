#pragma once

#include <cstdint>
#include <istream>
#include <vector>

namespace fx::gltf {

// Exactly size bytes from the stream into out, or false. A size read from a file is checked
// against the bytes left where the stream can tell them, before anything is allocated; where it
// cannot, the buffer grows with what arrives, so a false size never allocates more than the
// stream holds.
bool readExactly(std::istream& stream, std::uint64_t size, std::vector<std::uint8_t>& out);

} // namespace fx::gltf

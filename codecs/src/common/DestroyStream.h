#pragma once

#include <istream>

namespace common {

// The destroyStream of the codecs' stream adaptors, whose streams are plain heap objects; null
// is ignored.
void destroyStream(std::istream* stream);

} // namespace common

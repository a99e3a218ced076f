/*
 * Deletes through the virtual destructor of std::istream, so a derived stream is destroyed whole.
 */
#include "common/DestroyStream.h"

namespace common {

void destroyStream(std::istream* stream) {
    delete stream;
}

} // namespace common

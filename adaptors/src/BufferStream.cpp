/*
 * Serves a byte vector as a seekable istream: the whole vector is the get area, so reads need no
 * refill and a seek just moves the get pointer.
 */
#include "BufferStream.h"

namespace adaptors {

BufferStream::Buffer::Buffer(std::vector<char>& bytes) {
    char* begin = bytes.data();
    setg(begin, begin, begin + bytes.size());
}

BufferStream::Buffer::pos_type BufferStream::Buffer::seekoff(off_type offset, std::ios_base::seekdir direction,
                                                             std::ios_base::openmode which) {
    if ((which & std::ios_base::in) == 0)
        return pos_type(off_type(-1));
    const off_type size = egptr() - eback();
    off_type base = 0;
    if (direction == std::ios_base::cur)
        base = gptr() - eback();
    else if (direction == std::ios_base::end)
        base = size;
    // Checked before adding, so that no offset can overflow.
    if ((offset < 0 && -offset > base) || (offset > 0 && offset > size - base))
        return pos_type(off_type(-1));
    // With 10 bytes and the pointer at 4, +6 from the current place gives 10, the end, which is
    // allowed; +7 is refused and moves nothing.
    const off_type target = base + offset;
    setg(eback(), eback() + target, egptr());
    return pos_type(target);
}

BufferStream::Buffer::pos_type BufferStream::Buffer::seekpos(pos_type position, std::ios_base::openmode which) {
    return seekoff(off_type(position), std::ios_base::beg, which);
}

BufferStream::BufferStream(std::vector<char> data) : std::istream(nullptr), bytes(std::move(data)), buffer(bytes) {
    // The buffer is a member and so is built after the istream base, which starts with null;
    // rdbuf() also clears the badbit that null set.
    rdbuf(&buffer);
}

BufferStream* BufferStream::failed() {
    auto* stream = new BufferStream(std::vector<char>());
    stream->setstate(std::ios::failbit | std::ios::badbit);
    return stream;
}

} // namespace adaptors

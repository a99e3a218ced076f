/*
 * Lets minizip read from a std::istream through C callbacks that get the ZipSource back as
 * `opaque`. Without a view they pass straight to the stream; viewEntry arms a view, the next
 * absolute seek activates it, and from then on reads and positions are worked out from the view
 * until endView. So viewEntry has to come before minizip opens the entry, and endView before it
 * returns to the central directory.
 */
#include "ZipSource.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace adaptors {

namespace {

voidpf ZCALLBACK openFile(voidpf opaque, const void*, int mode) {
    // Read only: the archive is never written.
    if ((mode & ZLIB_FILEFUNC_MODE_WRITE) != 0)
        return nullptr;
    // Serves as a non-null file handle; the other callbacks ignore the handle and use `opaque`.
    return opaque;
}

uLong ZCALLBACK writeFile(voidpf, voidpf, const void*, uLong) {
    return 0;
}

int ZCALLBACK closeFile(voidpf, voidpf) {
    return 0;
}

} // namespace

zlib_filefunc64_def ZipSource::functions() {
    zlib_filefunc64_def functions{};
    functions.zopen64_file = openFile;
    functions.zread_file = read;
    functions.zwrite_file = writeFile;
    functions.ztell64_file = tell;
    functions.zseek64_file = seek;
    functions.zclose_file = closeFile;
    functions.zerror_file = testError;
    // The object has to stay at this address for as long as minizip uses the functions.
    functions.opaque = this;
    return functions;
}

void ZipSource::viewEntry(std::uint64_t localHeader, std::uint64_t length) {
    view = View::ARMED;
    entryStart = localHeader;
    entryLength = length;
}

void ZipSource::endView() {
    view = View::NONE;
}

// With 100 entry bytes, a read of 30 at offset 90 gives 10 real bytes and 20 zeros, and returns
// 30.
std::uint64_t ZipSource::readView(char* into, std::uint64_t size) {
    if (viewAt < viewStart)
        return 0;
    const std::uint64_t offset = viewAt - viewStart;
    const std::uint64_t inside = offset < entryLength ? std::min(size, entryLength - offset) : 0;
    if (inside > 0) {
        stream->clear();
        stream->seekg(static_cast<std::streamoff>(entryStart + offset));
        stream->read(into, static_cast<std::streamsize>(inside));
        const auto got = static_cast<std::uint64_t>(stream->gcount());
        // A stream that ends early gives a short count instead of zeros, so the loss stays
        // visible.
        if (got < inside) {
            viewAt += got;
            return got;
        }
    }
    std::memset(into + inside, 0, static_cast<std::size_t>(size - inside));
    viewAt += size;
    return size;
}

uLong ZCALLBACK ZipSource::read(voidpf opaque, voidpf, void* buffer, uLong size) {
    auto& self = *static_cast<ZipSource*>(opaque);
    if (self.view == View::ACTIVE)
        return static_cast<uLong>(self.readView(static_cast<char*>(buffer), size));
    self.stream->read(static_cast<char*>(buffer), static_cast<std::streamsize>(size));
    return static_cast<uLong>(self.stream->gcount());
}

ZPOS64_T ZCALLBACK ZipSource::tell(voidpf opaque, voidpf) {
    auto& self = *static_cast<ZipSource*>(opaque);
    if (self.view == View::ACTIVE)
        return self.viewAt;
    std::istream& s = *self.stream;
    // tellg gives -1 on a failed stream, so the marks of an earlier read to the end are removed;
    // badbit stays.
    s.clear(s.rdstate() & ~(std::ios::eofbit | std::ios::failbit));
    const std::istream::pos_type at = s.tellg();
    return at == std::istream::pos_type(-1) ? static_cast<ZPOS64_T>(-1) : static_cast<ZPOS64_T>(at);
}

long ZipSource::seekView(ZPOS64_T offset, int origin) {
    if (origin == ZLIB_FILEFUNC_SEEK_SET)
        viewAt = offset;
    else if (origin == ZLIB_FILEFUNC_SEEK_CUR && offset <= UINT64_MAX - viewAt)
        viewAt += offset;
    else
        return -1;
    return 0;
}

long ZCALLBACK ZipSource::seek(voidpf opaque, voidpf, ZPOS64_T offset, int origin) {
    auto& self = *static_cast<ZipSource*>(opaque);
    // The seek that activates the view also sets its position, through seekView below. Relative
    // seeks leave it armed.
    if (self.view == View::ARMED && origin == ZLIB_FILEFUNC_SEEK_SET) {
        self.view = View::ACTIVE;
        self.viewStart = offset;
    }
    if (self.view == View::ACTIVE)
        return self.seekView(offset, origin);
    std::istream& s = *self.stream;
    if (s.bad())
        return -1;
    s.clear();
    if (offset > static_cast<ZPOS64_T>(LLONG_MAX))
        return -1;
    const auto off = static_cast<std::streamoff>(offset);
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: s.seekg(off, std::ios::beg); break;
    case ZLIB_FILEFUNC_SEEK_CUR: s.seekg(off, std::ios::cur); break;
    case ZLIB_FILEFUNC_SEEK_END: s.seekg(off, std::ios::end); break;
    default: return -1;
    }
    return s.fail() ? -1 : 0;
}

int ZCALLBACK ZipSource::testError(voidpf opaque, voidpf) {
    return static_cast<ZipSource*>(opaque)->stream->bad() ? 1 : 0;
}

} // namespace adaptors

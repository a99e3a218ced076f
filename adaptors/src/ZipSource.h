#pragma once

#include <ioapi.h>

#include <cstdint>
#include <istream>

namespace adaptors {

// The archive stream as minizip reads it, through minizip's 64-bit file functions. An entry is
// opened through a view: the packaged minizip keeps the 0xFFFFFFFF placeholders of a zip64
// central record as the entry's offset and sizes, so the first seek of an opening is taken as the
// entry's local header, wherever minizip puts it, and what minizip reads from there is the entry's
// real bytes, then zeros (its data ends there, whatever size minizip believes).
class ZipSource {
public:
    explicit ZipSource(std::istream& stream) : stream(&stream) {}

    zlib_filefunc64_def functions();
    // Maps minizip's next opening onto the `length` bytes of an entry from its local header.
    void viewEntry(std::uint64_t localHeader, std::uint64_t length);
    // Back to the stream as it is, for the central directory.
    void endView();

private:
    static uLong ZCALLBACK read(voidpf opaque, voidpf, void* buffer, uLong size);
    static ZPOS64_T ZCALLBACK tell(voidpf opaque, voidpf);
    static long ZCALLBACK seek(voidpf opaque, voidpf, ZPOS64_T offset, int origin);
    static int ZCALLBACK testError(voidpf opaque, voidpf);

    std::uint64_t readView(char* into, std::uint64_t size);
    long seekView(ZPOS64_T offset, int origin);

    std::istream* stream;
    enum class View { NONE, ARMED, ACTIVE } view = View::NONE;
    std::uint64_t entryStart = 0;
    std::uint64_t entryLength = 0;
    // Where minizip put the local header, and where it reads now, in its own positions.
    std::uint64_t viewStart = 0;
    std::uint64_t viewAt = 0;
};

} // namespace adaptors

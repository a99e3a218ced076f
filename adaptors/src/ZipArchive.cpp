#include "ZipArchive.h"

#include <unzip.h>

#include <algorithm>
#include <climits>
#include <string>

namespace adaptors {

namespace {

std::istream& streamOf(voidpf opaque) {
    return *static_cast<std::istream*>(opaque);
}

voidpf ZCALLBACK openFile(voidpf opaque, const void*, int mode) {
    // Read only: the archive is never written.
    if ((mode & ZLIB_FILEFUNC_MODE_WRITE) != 0)
        return nullptr;
    return opaque;
}

uLong ZCALLBACK readFile(voidpf opaque, voidpf, void* buffer, uLong size) {
    std::istream& s = streamOf(opaque);
    s.read(static_cast<char*>(buffer), static_cast<std::streamsize>(size));
    return static_cast<uLong>(s.gcount());
}

uLong ZCALLBACK writeFile(voidpf, voidpf, const void*, uLong) {
    return 0;
}

ZPOS64_T ZCALLBACK tellFile(voidpf opaque, voidpf) {
    std::istream& s = streamOf(opaque);
    s.clear(s.rdstate() & ~(std::ios::eofbit | std::ios::failbit));
    const std::istream::pos_type at = s.tellg();
    return at == std::istream::pos_type(-1) ? static_cast<ZPOS64_T>(-1) : static_cast<ZPOS64_T>(at);
}

long ZCALLBACK seekFile(voidpf opaque, voidpf, ZPOS64_T offset, int origin) {
    std::istream& s = streamOf(opaque);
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

int ZCALLBACK closeFile(voidpf, voidpf) {
    return 0;
}

int ZCALLBACK testError(voidpf opaque, voidpf) {
    return streamOf(opaque).bad() ? 1 : 0;
}

// The stored name of the current entry, whatever its length.
bool currentName(unzFile zip, unz_file_info64& info, std::string& name) {
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    name.assign(info.size_filename, '\0');
    if (name.empty())
        return true;
    return unzGetCurrentFileInfo64(zip, &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0, nullptr, 0) ==
           UNZ_OK;
}

bool isDirectoryName(const std::string& name) {
    return !name.empty() && name.back() == '/';
}

} // namespace

ZipArchive::ZipArchive(std::istream& stream) : source{&stream} {
    if (stream.fail() || stream.bad()) {
        cause = "the archive stream is not readable";
        return;
    }
    stream.seekg(0, std::ios::end);
    const std::istream::pos_type end = stream.tellg();
    stream.clear();
    stream.seekg(0, std::ios::beg);
    if (end == std::istream::pos_type(-1) || stream.fail()) {
        cause = "the archive stream cannot seek";
        return;
    }
    archiveSize = static_cast<std::uint64_t>(end);

    zlib_filefunc64_def functions{};
    functions.zopen64_file = openFile;
    functions.zread_file = readFile;
    functions.zwrite_file = writeFile;
    functions.ztell64_file = tellFile;
    functions.zseek64_file = seekFile;
    functions.zclose_file = closeFile;
    functions.zerror_file = testError;
    functions.opaque = source.stream;
    handle = unzOpen2_64("archive", &functions);
    if (handle == nullptr)
        cause = "not a zip archive";
}

ZipArchive::~ZipArchive() {
    if (handle != nullptr) {
        if (entryOpen)
            unzCloseCurrentFile(handle);
        unzClose(handle);
    }
}

bool ZipArchive::fail(const std::string& why) {
    cause = why;
    return false;
}

bool ZipArchive::listFiles(std::vector<std::string>& names) {
    if (handle == nullptr)
        return false;
    int result = unzGoToFirstFile(handle);
    while (result == UNZ_OK) {
        unz_file_info64 info{};
        std::string name;
        if (!currentName(handle, info, name))
            return fail("the central directory is damaged");
        if (!isDirectoryName(name))
            names.push_back(name);
        result = unzGoToNextFile(handle);
    }
    if (result != UNZ_END_OF_LIST_OF_FILE)
        return fail("the central directory is damaged");
    return true;
}

bool ZipArchive::openEntry(const std::string& name, std::uint64_t maxBytes, std::uint64_t& size) {
    if (handle == nullptr)
        return false;
    if (entryOpen)
        closeEntry();
    unz_file_info64 info{};
    bool found = false;
    for (int result = unzGoToFirstFile(handle); result == UNZ_OK && !found;) {
        std::string stored;
        if (!currentName(handle, info, stored))
            return fail("the central directory is damaged");
        found = stored == name;
        if (!found)
            result = unzGoToNextFile(handle);
    }
    missing = !found;
    if (!found)
        return fail("no entry '" + name + "'");
    if (isDirectoryName(name))
        return fail("'" + name + "' is a directory");
    if ((info.flag & 1u) != 0)
        return fail("'" + name + "' is encrypted");
    if (info.compression_method != 0 && info.compression_method != Z_DEFLATED)
        return fail("'" + name + "' uses an unknown compression method");
    // Declared sizes are checked against what the data can hold before anything is read:
    // deflate expands at most 1032 times (plus a few bytes), stored data not at all.
    if (info.compressed_size > archiveSize)
        return fail("'" + name + "' declares more compressed data than the archive holds");
    const std::uint64_t limit = info.compression_method == 0 ? info.compressed_size : info.compressed_size * 1032 + 64;
    if ((info.compression_method == 0 && info.uncompressed_size != info.compressed_size) ||
        info.uncompressed_size > limit)
        return fail("'" + name + "' declares a size its compressed data cannot give");
    if (info.uncompressed_size > maxBytes)
        return fail("'" + name + "' inflates to " + std::to_string(info.uncompressed_size) +
                    " bytes, more than the cap of " + std::to_string(maxBytes) + " bytes per entry");
    entryName = name;
    if (!reopenEntry())
        return false;
    size = info.uncompressed_size;
    return true;
}

long ZipArchive::readEntry(char* into, std::uint64_t count) {
    if (!entryOpen) {
        fail("no entry is open");
        return -1;
    }
    const auto want = static_cast<unsigned>(std::min<std::uint64_t>(count, INT_MAX));
    const int read = unzReadCurrentFile(handle, into, want);
    if (read < 0)
        fail("'" + entryName + "' is damaged");
    else if (read == 0 && want > 0)
        fail("'" + entryName + "' is truncated");
    return read;
}

bool ZipArchive::closeEntry() {
    if (!entryOpen)
        return true;
    entryOpen = false;
    const int closed = unzCloseCurrentFile(handle);
    if (closed == UNZ_CRCERROR)
        return fail("'" + entryName + "' fails its CRC check");
    if (closed != UNZ_OK)
        return fail("'" + entryName + "' cannot be read");
    return true;
}

bool ZipArchive::reopenEntry() {
    if (handle == nullptr || entryName.empty())
        return false;
    if (entryOpen) {
        // Closed before its end: no CRC verdict to keep.
        entryOpen = false;
        unzCloseCurrentFile(handle);
    }
    if (unzOpenCurrentFile(handle) != UNZ_OK)
        return fail("'" + entryName + "' cannot be opened");
    entryOpen = true;
    return true;
}

} // namespace adaptors

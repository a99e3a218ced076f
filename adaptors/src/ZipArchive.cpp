/*
 * Reads zip archives through minizip, checked against a separate reading of the central directory.
 * The constructor parses the directory into records and opens minizip on the same stream; the two
 * must agree on the number of entries. openEntry picks and checks a record, reopenEntry starts the
 * inflater, readEntry hands out bytes with a running CRC, and closeEntry judges that CRC. The
 * state of the current pass is reset on each reopen, so an entry can be read again from its start.
 */
#include "ZipArchive.h"

#include <unzip.h>

#include <algorithm>
#include <climits>
#include <string>

namespace adaptors {

namespace {

const char* const DAMAGED_DIRECTORY = "the central directory is damaged";

// The stored name of the current entry, whatever its length.
bool currentName(unzFile zip, unz_file_info64& info, std::string& name) {
    // The first call gets just the length of the name, and the second fills a string of exactly
    // that length. An empty name needs no second call.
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

// A failure here leaves the handle null and the reason in `cause`; the other methods test the
// handle before they use minizip.
ZipArchive::ZipArchive(std::istream& stream) : stream(stream), source(stream) {
    if (stream.fail() || stream.bad()) {
        cause = "the archive stream is not readable";
        return;
    }
    stream.seekg(0, std::ios::end);
    const std::istream::pos_type end = stream.tellg();
    // A failed seek or tell leaves an error flag that would make the seek back fail as well, so
    // the flags are cleared in between.
    stream.clear();
    stream.seekg(0, std::ios::beg);
    if (end == std::istream::pos_type(-1) || stream.fail()) {
        cause = "the archive stream cannot seek";
        return;
    }
    archiveSize = static_cast<std::uint64_t>(end);
    if (!readZipDirectory(stream, archiveSize, records, cause))
        return;
    zlib_filefunc64_def functions = source.functions();
    // minizip copies the callback table, so the local one may go out of scope.
    handle = unzOpen2_64("archive", &functions);
    if (handle == nullptr) {
        cause = "not a zip archive";
        return;
    }
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(handle, &global) != UNZ_OK || global.number_entry != records.size()) {
        unzClose(handle);
        // Nulled so that the destructor does not close it a second time.
        handle = nullptr;
        cause = DAMAGED_DIRECTORY;
    }
}

ZipArchive::~ZipArchive() {
    if (handle != nullptr) {
        if (entryOpen)
            unzCloseCurrentFile(handle);
        unzClose(handle);
    }
}

// Returns false so that a caller can record the reason and leave in one statement.
bool ZipArchive::fail(const std::string& why) {
    cause = why;
    return false;
}

bool ZipArchive::listFiles(std::vector<std::string>& names) {
    if (handle == nullptr)
        return false;
    // Names are appended in directory order; what the vector already holds stays, and duplicates
    // are kept.
    for (const ZipRecord& record : records)
        if (!isDirectoryName(record.name))
            names.push_back(record.name);
    return true;
}

bool ZipArchive::goToRecord(std::size_t index) {
    const ZipRecord& record = records[index];
    unz_file_info64 info{};
    std::string stored;
    // minizip reads the record itself: it must find the same one.
    if (unzSetOffset64(handle, record.declaredPosition) != UNZ_OK || !currentName(handle, info, stored) ||
        stored != record.name || info.crc != record.crc || info.compression_method != record.method)
        return fail(DAMAGED_DIRECTORY);
    return true;
}

bool ZipArchive::openEntry(const std::string& name, std::uint64_t maxBytes, std::uint64_t& size) {
    if (handle == nullptr)
        return false;
    if (entryOpen)
        closeEntry();
    // Cleared first, so that after a refusal below reopenEntry finds no entry to start.
    entry = nullptr;
    // The match is exact and case-sensitive; of several records with the same name the first wins.
    const auto found =
        std::find_if(records.begin(), records.end(), [&](const ZipRecord& record) { return record.name == name; });
    // Kept apart from the other refusals, so a caller can tell an absent entry from one that
    // cannot be read.
    missing = found == records.end();
    if (missing)
        return fail("no entry '" + name + "'");
    const ZipRecord& record = *found;
    if (isDirectoryName(name))
        return fail("'" + name + "' is a directory");
    if ((record.flags & 1u) != 0)
        return fail("'" + name + "' is encrypted");
    if (record.method != 0 && record.method != Z_DEFLATED)
        return fail("'" + name + "' uses an unknown compression method");
    // Declared sizes are checked against what the data can hold before anything is read:
    // deflate expands at most 1032 times (plus a few bytes), stored data not at all.
    std::uint64_t dataStart = 0;
    if (!locateEntryData(stream, archiveSize, record, dataStart, cause))
        return false;
    // 100 deflated bytes may declare up to 100 * 1032 + 64 = 103264 bytes; a stored entry must
    // declare exactly its compressed size.
    const std::uint64_t limit = record.method == 0 ? record.compressedSize : record.compressedSize * 1032 + 64;
    if ((record.method == 0 && record.size != record.compressedSize) || record.size > limit)
        return fail("'" + name + "' declares a size its compressed data cannot give");
    if (record.size > maxBytes)
        return fail("'" + name + "' inflates to " + std::to_string(record.size) + " bytes, more than the cap of " +
                    std::to_string(maxBytes) + " bytes per entry");
    // Must come before reopenEntry, since minizip opens whichever record it currently stands on.
    if (!goToRecord(static_cast<std::size_t>(found - records.begin())))
        return false;
    entry = &record;
    // Spans the local header through the end of the data: a header at 1000, data from 1050 and 200
    // compressed bytes give 250.
    entryBytes = dataStart - record.localHeader + record.compressedSize;
    if (!reopenEntry())
        return false;
    size = record.size;
    return true;
}

long ZipArchive::readEntry(char* into, std::uint64_t count) {
    if (!entryOpen) {
        fail("no entry is open");
        return -1;
    }
    // minizip may take a zip64 placeholder for the size: the record's size bounds the read.
    const auto want = static_cast<unsigned>(std::min<std::uint64_t>({count, entry->size - entryRead, INT_MAX}));
    // With 90 of 100 bytes read, a request for 64 is cut to 10; once all 100 are out it becomes 0,
    // which is the normal end and sets no cause.
    if (want == 0)
        return 0;
    const int read = unzReadCurrentFile(handle, into, want);
    if (read < 0) {
        fail("'" + entry->name + "' is damaged");
    } else if (read == 0) {
        fail("'" + entry->name + "' is truncated");
    } else {
        // Updated over just the bytes of this read, so the reads may be split in any way.
        entryCRC =
            static_cast<std::uint32_t>(crc32(entryCRC, reinterpret_cast<const Bytef*>(into), static_cast<uInt>(read)));
        entryRead += static_cast<std::uint64_t>(read);
    }
    return read;
}

bool ZipArchive::closeEntry() {
    if (!entryOpen)
        return true;
    // Cleared before the outcome is known, so the entry counts as closed even on failure and a
    // second call returns true.
    entryOpen = false;
    const int closed = unzCloseCurrentFile(handle);
    source.endView();
    // The running CRC is compared just when the whole entry was read, as a partial sum could not
    // match.
    if (closed == UNZ_CRCERROR || (entryRead == entry->size && entryCRC != entry->crc))
        return fail("'" + entry->name + "' fails its CRC check");
    if (closed != UNZ_OK)
        return fail("'" + entry->name + "' cannot be read");
    return true;
}

bool ZipArchive::reopenEntry() {
    if (handle == nullptr || entry == nullptr)
        return false;
    if (entryOpen) {
        // Closed before its end: no CRC verdict to keep.
        entryOpen = false;
        unzCloseCurrentFile(handle);
    }
    // The view has to be in place before minizip opens the entry, because opening already reads
    // the local header.
    source.viewEntry(entry->localHeader, entryBytes);
    if (unzOpenCurrentFile(handle) != UNZ_OK) {
        source.endView();
        return fail("'" + entry->name + "' cannot be opened");
    }
    entryOpen = true;
    entryRead = 0;
    // crc32 with a null buffer gives the start value for a new sum.
    entryCRC = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
    return true;
}

} // namespace adaptors

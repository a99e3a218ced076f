#pragma once

#include "ZipDirectory.h"
#include "ZipSource.h"

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace adaptors {

// A zip archive over a seekable input stream (the stream must outlive the archive): its central
// directory read here, zip64 records included, and its entries inflated by minizip through its
// 64-bit file functions. Failures are reported as texts, never thrown.
class ZipArchive {
public:
    explicit ZipArchive(std::istream& stream);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Whether the stream holds a readable zip archive; otherwise error() says why.
    bool isOpen() const { return handle != nullptr; }
    const std::string& error() const { return cause; }

    // The names of the file entries (directories left out), as stored, in archive order.
    bool listFiles(std::vector<std::string>& names);
    // The largest entry opened by default: readers stream entries, but a reader that keeps what it
    // reads, or an unpacking, would otherwise take all that a small deflated entry claims.
    static constexpr std::uint64_t DEFAULT_MAX_ENTRY_BYTES = std::uint64_t(256) << 20;

    // Opens the entry whose stored name is exactly name for reading from its start and gives its
    // size. Refuses a missing or directory entry, encryption, a method other than stored or
    // deflate, and a declared size the compressed data cannot give or beyond maxBytes.
    bool openEntry(const std::string& name, std::uint64_t maxBytes, std::uint64_t& size);
    // Whether the last openEntry failed because the archive holds no entry of that name.
    bool entryMissing() const { return missing; }
    // Reads up to `count` bytes of the open entry, never past its declared size: the count read,
    // 0 when the data ends early, negative for damaged data (error() says why).
    long readEntry(char* into, std::uint64_t count);
    // Closes the open entry; false when it fails its CRC check (made once the whole entry was read).
    bool closeEntry();
    // Opens the last opened entry again at its start.
    bool reopenEntry();

private:
    bool fail(const std::string& why);
    // Puts minizip on the record `index` of the central directory.
    bool goToRecord(std::size_t index);

    std::istream& stream;
    ZipSource source;
    std::uint64_t archiveSize = 0;
    std::vector<ZipRecord> records;
    void* handle = nullptr;
    std::string cause;
    bool missing = false;
    bool entryOpen = false;
    // The open entry's record, and the bytes of its local header, name, extra field and data.
    const ZipRecord* entry = nullptr;
    std::uint64_t entryBytes = 0;
    // What was read of it: minizip checks no CRC where it kept a placeholder size, so the check
    // is made here.
    std::uint64_t entryRead = 0;
    std::uint32_t entryCRC = 0;
};

} // namespace adaptors

#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace adaptors {

// A zip archive read by minizip through its 64-bit file functions over a seekable input stream
// (the stream must outlive the archive). Failures are reported as texts, never thrown.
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
    // Entries are read whole: without a cap a small deflated entry could claim gigabytes.
    static constexpr std::uint64_t DEFAULT_MAX_ENTRY_BYTES = std::uint64_t(256) << 20;

    // The bytes of the entry whose stored name is exactly name. Refuses a missing or directory
    // entry, encryption, a method other than stored or deflate, a declared size the compressed
    // data cannot give or beyond maxBytes (before anything is allocated), truncated data and a
    // CRC mismatch. Never writes past the declared size.
    bool readEntry(const std::string& name, std::vector<char>& bytes,
                   std::uint64_t maxBytes = DEFAULT_MAX_ENTRY_BYTES);
    // Whether the last readEntry failed because the archive holds no entry of that name.
    bool entryMissing() const { return missing; }

private:
    bool fail(const std::string& why);

    struct Source {
        std::istream* stream;
    } source;
    std::uint64_t archiveSize = 0;
    void* handle = nullptr;
    std::string cause;
    bool missing = false;
};

} // namespace adaptors

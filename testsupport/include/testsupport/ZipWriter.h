#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Zip archives for the tests, written by minizip's writer.
namespace testsupport {

struct ZipEntry {
    ZipEntry(std::string name, std::string data, int method = 8)
        : name(std::move(name)), data(std::move(data)), method(method) {}
    // An entry whose data is written as its compressed bytes unchanged, with the declared
    // uncompressed size and CRC given here (forged archives); with raw data any method number
    // is written as it is.
    static ZipEntry raw(std::string name, std::string compressed, int method, std::uint64_t declaredSize,
                        std::optional<std::uint32_t> declaredCRC = std::nullopt) {
        ZipEntry entry(std::move(name), std::move(compressed), method);
        entry.isRaw = true;
        entry.declaredSize = declaredSize;
        entry.declaredCRC = declaredCRC;
        return entry;
    }

    std::string name;
    std::string data;
    // 0 stored, 8 deflate.
    int method;
    bool isRaw = false;
    std::uint64_t declaredSize = 0;
    std::optional<std::uint32_t> declaredCRC;
    // Encrypts the entry (traditional zip encryption) with this password.
    std::string password;
};

// Writes the archive; throws std::runtime_error when minizip fails.
void writeZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries);

// The CRC-32 of the bytes (zlib).
std::uint32_t crc32Of(const std::string& data);

// The bytes as a raw deflate stream (what a deflate entry stores), for raw entries.
std::string deflateRaw(const std::string& data);

} // namespace testsupport

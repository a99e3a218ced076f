#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace adaptors {

// One record of a zip archive's central directory, zip64 values applied.
struct ZipRecord {
    std::string name;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    // Where the entry's local header lies in the stream (not yet checked against its size).
    std::uint64_t localHeader = 0;
    // Where the record lies as the archive declares it: the offset minizip's unzSetOffset64 takes.
    std::uint64_t declaredPosition = 0;
};

// Reads the end records (the zip64 locator and end record where present) and every central
// directory record, with each offset, size and count checked against the stream's `archiveSize`
// bytes before it is used. Archives with data before them (offsets that do not count it) are read
// as minizip reads them. False with the cause in `why` when the archive is damaged.
bool readZipDirectory(std::istream& stream, std::uint64_t archiveSize, std::vector<ZipRecord>& records,
                      std::string& why);

// The position of an entry's data after its local header at `record.localHeader`; false with the
// cause in `why` when the header or the data would lie past the stream's end.
bool locateEntryData(std::istream& stream, std::uint64_t archiveSize, const ZipRecord& record, std::uint64_t& dataStart,
                     std::string& why);

} // namespace adaptors

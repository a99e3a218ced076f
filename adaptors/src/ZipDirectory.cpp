/*
 * Turns the tail and central directory of a zip stream into ZipRecord values, and later finds
 * where one entry's data starts. readZipDirectory has findDirectory locate the directory by
 * searching back from the end of the stream, then walks its records once, front to back.
 * locateEntryData works on a single record and relies on the local header position that walk has
 * already corrected for leading data. Declared numbers are compared by subtraction or division, so
 * that a huge 64-bit value cannot wrap around and pass. Failures return false with a text in
 * `why`.
 */
#include "ZipDirectory.h"

#include <algorithm>
#include <array>

namespace adaptors {

namespace {

// Signatures are compared with values read by le32, low byte first: the bytes 'P', 'K', 5, 6 in
// the stream match 0x06054b50.
constexpr std::uint32_t END_SIGNATURE = 0x06054b50;
constexpr std::uint32_t ZIP64_LOCATOR_SIGNATURE = 0x07064b50;
constexpr std::uint32_t ZIP64_END_SIGNATURE = 0x06064b50;
constexpr std::uint32_t CENTRAL_SIGNATURE = 0x02014b50;
constexpr std::uint32_t LOCAL_SIGNATURE = 0x04034b50;
// The sizes cover only the fixed part of each record; names, extra fields and comments follow it
// and are counted separately.
constexpr std::size_t END_BYTES = 22;
constexpr std::size_t LOCATOR_BYTES = 20;
constexpr std::size_t ZIP64_END_BYTES = 56;
constexpr std::size_t CENTRAL_BYTES = 46;
constexpr std::size_t LOCAL_BYTES = 30;
// The end record is followed by its comment only, of at most 0xFFFF bytes.
constexpr std::uint64_t END_SEARCH_BYTES = END_BYTES + 0xFFFF;
constexpr std::uint16_t ZIP64_EXTRA = 0x0001;
// A 32-bit size or offset of this value stands for the 64-bit one in the zip64 extra field.
constexpr std::uint64_t PLACEHOLDER = 0xFFFFFFFF;

// Builds the value from the last byte down, whatever the byte order of the host: the bytes 34 12
// give 0x12, then 0x1234. The caller must have `bytes` bytes at `at`, and at most 8 fit the
// result.
std::uint64_t le(const unsigned char* at, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | at[i];
    return value;
}

std::uint16_t le16(const unsigned char* at) {
    return static_cast<std::uint16_t>(le(at, 2));
}

std::uint32_t le32(const unsigned char* at) {
    return static_cast<std::uint32_t>(le(at, 4));
}

// Gives false every time, so that a caller can set the cause and leave in one return statement.
bool fail(std::string& why, std::string text) {
    why = std::move(text);
    return false;
}

const char* const DAMAGED_DIRECTORY = "the central directory is damaged";

// Continues from the current position, which lets the directory be read in one pass without
// seeking. A short read counts as a failure, and a count of 0 succeeds.
bool readNext(std::istream& stream, unsigned char* into, std::size_t count) {
    stream.read(reinterpret_cast<char*>(into), static_cast<std::streamsize>(count));
    return static_cast<std::size_t>(stream.gcount()) == count;
}

// Reads `count` bytes at `at`, which the caller has checked against the stream's size.
bool readAt(std::istream& stream, std::uint64_t at, unsigned char* into, std::size_t count) {
    // An earlier read that ran into the end leaves failbit set, and seekg does nothing on a failed
    // stream.
    stream.clear();
    stream.seekg(static_cast<std::streamoff>(at));
    return readNext(stream, into, count);
}

// Where the central directory lies, as its end record declares it.
struct DirectoryPlace {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t count = 0;
    // Where the end record that declares it lies: the directory ends there, or before.
    std::uint64_t end = 0;
};

// Reads at most the last 65557 bytes (22 + 65535) in one go and searches them from the back, so
// the signature nearest the end of the stream wins.
bool findEndRecord(std::istream& stream, std::uint64_t archiveSize, std::uint64_t& at, std::string& why) {
    const std::uint64_t tailBytes = std::min(archiveSize, END_SEARCH_BYTES);
    std::vector<unsigned char> tail(static_cast<std::size_t>(tailBytes));
    if (tailBytes < END_BYTES || !readAt(stream, archiveSize - tailBytes, tail.data(), tail.size()))
        return fail(why, "not a zip archive");
    // The first index tried is the last one where a whole 22-byte record fits. Testing before
    // decrementing lets the unsigned index reach 0: a tail of exactly 22 bytes is tried once, at i
    // = 0.
    for (std::size_t i = tail.size() - END_BYTES + 1; i-- > 0;) {
        if (le32(&tail[i]) == END_SIGNATURE) {
            // Turns the index in the tail into a stream position: with 100000 bytes, a tail of
            // 65557 and i = 65535, the record lies at 99978.
            at = archiveSize - tailBytes + i;
            return true;
        }
    }
    return fail(why, "not a zip archive");
}

bool readZip64End(std::istream& stream, std::uint64_t locatorAt, DirectoryPlace& place, std::string& why) {
    std::array<unsigned char, LOCATOR_BYTES> locator{};
    if (!readAt(stream, locatorAt, locator.data(), locator.size()))
        return fail(why, "the zip64 locator is truncated");
    const std::uint64_t recordAt = le(&locator[8], 8);
    if (le32(&locator[4]) != 0 || le32(&locator[16]) != 1)
        return fail(why, "the archive spans several disks");
    // The first test keeps the subtraction from wrapping. The whole 56-byte record has to end at
    // or before the locator: with the locator at 156, it may start at 100 at the latest.
    if (locatorAt < ZIP64_END_BYTES || recordAt > locatorAt - ZIP64_END_BYTES)
        return fail(why, "the zip64 end record at " + std::to_string(recordAt) + " lies outside the archive");
    std::array<unsigned char, ZIP64_END_BYTES> record{};
    if (!readAt(stream, recordAt, record.data(), record.size()) || le32(&record[0]) != ZIP64_END_SIGNATURE)
        return fail(why, "the zip64 locator does not point at a zip64 end record");
    place.count = le(&record[32], 8);
    // The count for this disk must equal the total count, otherwise part of the directory lies
    // elsewhere.
    if (le32(&record[16]) != 0 || le32(&record[20]) != 0 || le(&record[24], 8) != place.count)
        return fail(why, "the archive spans several disks");
    place.size = le(&record[40], 8);
    place.offset = le(&record[48], 8);
    place.end = recordAt;
    return true;
}

bool findDirectory(std::istream& stream, std::uint64_t archiveSize, DirectoryPlace& place, std::string& why) {
    std::uint64_t endAt = 0;
    if (!findEndRecord(stream, archiveSize, endAt, why))
        return false;
    std::array<unsigned char, END_BYTES> end{};
    if (!readAt(stream, endAt, end.data(), end.size()))
        return fail(why, "not a zip archive");
    std::array<unsigned char, 4> before{};
    // A zip64 locator sits directly before the end record. The position is tested first, since the
    // subtraction would wrap for an end record within the first 20 bytes.
    const bool zip64 = endAt >= LOCATOR_BYTES && readAt(stream, endAt - LOCATOR_BYTES, before.data(), before.size()) &&
                       le32(before.data()) == ZIP64_LOCATOR_SIGNATURE;
    // With a locator present, the 16-bit and 32-bit fields of the plain end record are not looked
    // at.
    if (zip64) {
        if (!readZip64End(stream, endAt - LOCATOR_BYTES, place, why))
            return false;
    } else {
        if (le16(&end[4]) != 0 || le16(&end[6]) != 0 || le16(&end[8]) != le16(&end[10]))
            return fail(why, "the archive spans several disks");
        place.count = le16(&end[10]);
        place.size = le32(&end[12]);
        place.offset = le32(&end[16]);
        place.end = endAt;
    }
    // Once the offset is known to be within the end, the subtraction is sound: with the end at
    // 1000 and the offset at 900, a size of 100 fits and 101 does not.
    if (place.offset > place.end || place.size > place.end - place.offset)
        return fail(why, "the central directory (" + std::to_string(place.size) + " bytes at " +
                             std::to_string(place.offset) + ") does not fit before its end record at " +
                             std::to_string(place.end));
    // Dividing avoids the overflow that multiplying a 64-bit count could cause. A directory of 100
    // bytes can hold 2 records at most, which also bounds the loop in readZipDirectory.
    if (place.count > place.size / CENTRAL_BYTES)
        return fail(why, "the archive declares " + std::to_string(place.count) + " entries, more than its " +
                             "central directory of " + std::to_string(place.size) + " bytes can hold");
    return true;
}

// Finds the extra field `id` in a record's extra data; false when it is missing.
bool findExtraField(const std::vector<unsigned char>& extra, std::uint16_t id, std::size_t& at, std::size_t& length) {
    // Each field is a 2-byte id, a 2-byte length and the data, so a field of length 9 at 0 puts
    // the next one at 13. The length found may reach past the extra data; the caller has to check
    // it.
    for (at = 0; at + 4 <= extra.size(); at += 4 + length) {
        length = le16(&extra[at + 2]);
        if (le16(&extra[at]) == id)
            return true;
    }
    return false;
}

// Applies the zip64 extra field: a 64-bit value in order for each 32-bit field that holds the
// placeholder (uncompressed size, compressed size, local header offset). A placeholder with no
// zip64 field is taken as it stands, as minizip takes it; the size checks refuse it later.
bool applyZip64(const std::vector<unsigned char>& extra, ZipRecord& record, std::string& why) {
    std::uint64_t* const fields[] = {&record.size, &record.compressedSize, &record.localHeader};
    std::size_t wanted = 0;
    for (const std::uint64_t* field : fields)
        wanted += *field == PLACEHOLDER ? 8 : 0;
    std::size_t at = 0, length = 0;
    if (wanted == 0 || !findExtraField(extra, ZIP64_EXTRA, at, length))
        return true;
    // findExtraField has made sure that the 4 header bytes fit, so the subtraction cannot wrap.
    if (length < wanted || extra.size() - at - 4 < length)
        return fail(why, "'" + record.name + "' has a zip64 extra field too short for its sizes");
    const unsigned char* value = &extra[at + 4];
    for (std::uint64_t* field : fields) {
        // Only placeholder fields consume a value. If the size is a plain 500 and the other two
        // are placeholders, the first 8 bytes are the compressed size.
        if (*field == PLACEHOLDER) {
            *field = le(value, 8);
            value += 8;
        }
    }
    return true;
}

} // namespace

bool readZipDirectory(std::istream& stream, std::uint64_t archiveSize, std::vector<ZipRecord>& records,
                      std::string& why) {
    DirectoryPlace place;
    if (!findDirectory(stream, archiveSize, place, why))
        return false;
    // Data before the archive shifts every offset by the same amount.
    const std::uint64_t shift = place.end - (place.offset + place.size);
    // Example: offset 5000, size 200 and an end record at 6200 give a shift of 1000, so the
    // directory is read from 6000. findDirectory has ensured that offset plus size does not exceed
    // the end.
    const std::uint64_t start = place.offset + shift;
    std::uint64_t at = 0;
    // A failure further on leaves the records read so far in the vector, so its content counts
    // only when the result is true.
    records.clear();
    stream.clear();
    stream.seekg(static_cast<std::streamoff>(start));
    std::array<unsigned char, CENTRAL_BYTES> header{};
    std::vector<unsigned char> extra;
    for (std::uint64_t i = 0; i < place.count; ++i) {
        // `at` never exceeds the directory's size, because each record is checked in full before
        // it is added; the subtraction therefore cannot wrap.
        if (place.size - at < CENTRAL_BYTES || !readNext(stream, header.data(), header.size()) ||
            le32(header.data()) != CENTRAL_SIGNATURE)
            return fail(why, DAMAGED_DIRECTORY);
        const std::size_t nameBytes = le16(&header[28]), extraBytes = le16(&header[30]),
                          commentBytes = le16(&header[32]);
        if (place.size - at - CENTRAL_BYTES < nameBytes + extraBytes + commentBytes)
            return fail(why, DAMAGED_DIRECTORY);
        ZipRecord record;
        record.name.resize(nameBytes);
        extra.resize(extraBytes);
        if (!readNext(stream, reinterpret_cast<unsigned char*>(record.name.data()), nameBytes) ||
            !readNext(stream, extra.data(), extraBytes))
            return fail(why, DAMAGED_DIRECTORY);
        // The skip itself is not checked: if the stream ends within it, reading the next header
        // fails.
        stream.ignore(static_cast<std::streamsize>(commentBytes));
        record.flags = le16(&header[8]);
        record.method = le16(&header[10]);
        record.crc = le32(&header[16]);
        record.compressedSize = le32(&header[20]);
        record.size = le32(&header[24]);
        record.localHeader = le32(&header[42]);
        // Kept without the shift, because minizip adds the leading bytes itself.
        record.declaredPosition = place.offset + at;
        if (!applyZip64(extra, record, why))
            return false;
        // Compared before the shift is added, so the sum cannot wrap: with 6300 bytes and a shift
        // of 1000, offsets up to 5300 pass. Whether a header really is there is left to
        // locateEntryData.
        if (record.localHeader > archiveSize - shift)
            return fail(why, "'" + record.name + "' has its local header at " + std::to_string(record.localHeader) +
                                 ", past the end of the archive");
        record.localHeader += shift;
        records.push_back(std::move(record));
        at += CENTRAL_BYTES + nameBytes + extraBytes + commentBytes;
    }
    return true;
}

bool locateEntryData(std::istream& stream, std::uint64_t archiveSize, const ZipRecord& record, std::uint64_t& dataStart,
                     std::string& why) {
    std::array<unsigned char, LOCAL_BYTES> header{};
    // The minimum keeps the subtraction at 0 for a stream shorter than 30 bytes; a header at 0
    // then fails on the short read.
    if (record.localHeader > archiveSize - std::min<std::uint64_t>(archiveSize, LOCAL_BYTES) ||
        !readAt(stream, record.localHeader, header.data(), header.size()) || le32(header.data()) != LOCAL_SIGNATURE)
        return fail(why, "'" + record.name + "' has no local header where its record points");
    // The lengths come from the local header, as its extra field may differ from the central one.
    // A header at 1000 with an 8-byte name and 20 extra bytes puts the data at 1058.
    dataStart = record.localHeader + LOCAL_BYTES + le16(&header[26]) + le16(&header[28]);
    if (dataStart > archiveSize || record.compressedSize > archiveSize - dataStart)
        return fail(why, "'" + record.name + "' declares more compressed data than the archive holds");
    return true;
}

} // namespace adaptors

/*
 * Writes a package with one huge uncompressed entry and looks for the zip64 record in its first
 * local header, once just past the 32-bit size limit and once on it. writeEntry feeds the writer
 * from an anonymous mapping, and the recorder keeps the head of the output for localHeaderHasZip64
 * to parse.
 */
#include "../unit/I3SSupport.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

namespace {

using namespace i3stest;

// The extra field of the package's first local header holds the zip64 record (id 1) or not.
bool localHeaderHasZip64(const std::vector<std::uint8_t>& head) {
    // Zip numbers are little-endian. The fixed part of the header is 30 bytes long, followed by
    // the name and then the extra field.
    const std::size_t nameLength = head.at(26) | (head.at(27) << 8);
    const std::size_t extraLength = head.at(28) | (head.at(29) << 8);
    for (std::size_t at = 30 + nameLength; at + 4 <= 30 + nameLength + extraLength;) {
        const std::size_t id = head.at(at) | (head.at(at + 1) << 8);
        if (id == 1)
            return true;
        // A record is a two-byte id, a two-byte length and that many bytes of data.
        at += 4 + (head.at(at + 2) | (head.at(at + 3) << 8));
    }
    return false;
}

// One entry of the given size, from zero pages that cost no memory.
bool writeEntry(std::uint64_t size, EntityRecorder& out) {
    void* zeros = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    EXPECT_NE(zeros, MAP_FAILED);
    i3s::PackageWriter writer(L"huge.slpk", &out, false);
    writer.open();
    EXPECT_EQ(writer.writeBinary(L"nodes/1/geometries/0.bin", static_cast<const std::uint8_t*>(zeros), size, false),
              size);
    writer.close();
    munmap(zeros, size);
    return localHeaderHasZip64(out.entities.at(0).head);
}

TEST(I3SZip64, AnEntryPast32BitsIsWrittenWithZip64) {
    PrivateTmp tmp;
    EntityRecorder out;
    out.keepLimit = 1 << 16;
    EXPECT_TRUE(writeEntry(4294967296ull, out));
    EXPECT_GT(out.entities.at(0).size, 4294967296ull);
    EXPECT_EQ(tmp.entries(), 0u);
}

TEST(I3SZip64, AnEntryOfExactly32BitsIsNot) {
    PrivateTmp tmp;
    EntityRecorder out;
    out.keepLimit = 1 << 16;
    // 4294967295 is the largest value a 32-bit size field can hold.
    EXPECT_FALSE(writeEntry(4294967295ull, out));
    EXPECT_EQ(tmp.entries(), 0u);
}

} // namespace

/*
 * Tests the output that keeps its blocks in memory, then the defaults of the callbacks base class.
 * The tests write through a handle from openBlock and read the result back by block index, in
 * order of opening. They cover seeking, growth and reserved room, block descriptions, the indices
 * passed to close, unknown handles and the XML text. Unlike a file, a block remains readable and
 * writable after close.
 */
#include "OutputTestSupport.h"

#include "mox/RoomReservingOutput.h"
#include "moxx/MOXUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using namespace callbacks_test;
using mox::SimpleOutputCallbacks;

// Opens in create-new mode, yet several blocks may share the default name, as the XML test does.
// The checks are EXPECT because the function returns a value.
std::uint64_t openBlock(mox::MemoryOutputCallbacks& out, SimpleOutputCallbacks::StringEncoding encoding,
                        const wchar_t* name = L"block") {
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    const std::uint64_t h =
        out.open(L"enc.id", mox::CT_GEOMETRY, name, encoding, SimpleOutputCallbacks::OPENMODE_CREATE_NEW, &status);
    EXPECT_EQ(status, mox::STATUS_OK);
    EXPECT_NE(h, 0u);
    return h;
}

TEST(MemoryOutput, SeekPastTheEndLeavesAZeroGap) {
    auto out = memoryOutput(SimpleOutputCallbacks::SE_UTF8);
    const std::uint64_t h = openBlock(*out, SimpleOutputCallbacks::SE_UTF8);
    const std::uint8_t x = 'x';

    ASSERT_EQ(out->seek(h, 10, SimpleOutputCallbacks::SO_BEGIN), mox::STATUS_OK);
    ASSERT_EQ(out->write(h, &x, 1), mox::STATUS_OK);
    // The write at position 10 makes the block 11 bytes long, and the 10 skipped bytes read as
    // zero.
    EXPECT_EQ(blockBytes(*out, 0), std::string(10, '\0') + "x");

    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    // Three targets that cannot be reached: before the start, 11 - 12 = -1, and a sum with the
    // block's size that overflows 64 bits.
    EXPECT_EQ(out->seek(h, -1, SimpleOutputCallbacks::SO_BEGIN), mox::STATUS_FILE_SEEK_FAILED);
    EXPECT_EQ(out->seek(h, -12, SimpleOutputCallbacks::SO_CURRENT), mox::STATUS_FILE_SEEK_FAILED);
    EXPECT_EQ(out->seek(h, INT64_MAX, SimpleOutputCallbacks::SO_END), mox::STATUS_FILE_SEEK_FAILED);
    // The failed seeks left the position where the write had put it.
    EXPECT_EQ(out->tell(h, &status), 11u);
    EXPECT_EQ(status, mox::STATUS_OK);

    // Overwrite across the end: two bytes replaced, two appended.
    ASSERT_EQ(out->seek(h, -2, SimpleOutputCallbacks::SO_CURRENT), mox::STATUS_OK);
    // Starts at 11 - 2 = 9, so it replaces the zero at 9 and the 'x' at 10 and ends at 13.
    ASSERT_EQ(out->writeString(h, L"abcd"), mox::STATUS_OK);
    EXPECT_EQ(blockBytes(*out, 0), std::string(9, '\0') + "abcd");
    EXPECT_EQ(out->tell(h, &status), 13u);

    // Writing at the start replaces one byte and does not cut off the rest; the next seek returns
    // to the end to append.
    ASSERT_EQ(out->seek(h, 0, SimpleOutputCallbacks::SO_BEGIN), mox::STATUS_OK);
    ASSERT_EQ(out->writeString(h, L"Z"), mox::STATUS_OK);
    ASSERT_EQ(out->seek(h, 0, SimpleOutputCallbacks::SO_END), mox::STATUS_OK);
    ASSERT_EQ(out->writeString(h, L"!"), mox::STATUS_OK);
    EXPECT_EQ(blockBytes(*out, 0), "Z" + std::string(8, '\0') + "abcd!");
}

// A block grown from small writes to tens of MiB, the way a model file is written: its bytes
// survive every growth (from the allocator's block into a mapping and on), also across a gap left
// by a seek past the end and an overwrite inside.
TEST(MemoryOutput, LargeBlocksKeepTheirBytesAsTheyGrow) {
    auto out = memoryOutput(SimpleOutputCallbacks::SE_UTF8);
    const std::uint64_t h = openBlock(*out, SimpleOutputCallbacks::SE_UTF8);
    std::string expected;
    std::string chunk;
    // Runs until 40 MiB are expected, keeping a copy of the bytes in expected along the way.
    for (std::size_t i = 0; expected.size() < (std::size_t(40) << 20); ++i) {
        // Sizes vary unevenly between 1000 and 300999 bytes, so growth does not happen at regular
        // points: i = 1 gives 8919, and i = 200 gives 84800.
        chunk.assign(1000 + (i * 7919) % 300000, static_cast<char>('a' + i % 26));
        // The fill letter repeats after 26 chunks, so the first byte carries the low 8 bits of i
        // and tells such chunks apart.
        chunk.front() = static_cast<char>(i);
        ASSERT_EQ(out->write(h, reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size()), mox::STATUS_OK);
        expected += chunk;
        if (i == 200) {
            // The seek alone adds nothing; the next chunk written turns these 3 MiB into zero
            // bytes.
            const std::size_t gap = std::size_t(3) << 20;
            ASSERT_EQ(out->seek(h, static_cast<std::int64_t>(gap), SimpleOutputCallbacks::SO_CURRENT), mox::STATUS_OK);
            expected.append(gap, '\0');
        }
    }
    const std::size_t inside = expected.size() / 3;
    ASSERT_EQ(out->seek(h, static_cast<std::int64_t>(inside), SimpleOutputCallbacks::SO_BEGIN), mox::STATUS_OK);
    ASSERT_EQ(out->writeString(h, L"overwritten"), mox::STATUS_OK);
    // The new text has the same 11 bytes as the range it replaces, so the size stays the same.
    expected.replace(inside, 11, "overwritten");
    // Compared inside EXPECT_TRUE, so a failure does not print tens of MiB.
    EXPECT_TRUE(blockBytes(*out, 0) == expected);
}

// Room reserved ahead of a block's writes: only the part past its end that the bytes will reach
// is fresh, the writes then stay in it without moving the block, and the bytes are kept.
TEST(MemoryOutput, ReservedRoomIsWhereTheNextBytesGo) {
    constexpr std::size_t MiB = std::size_t(1) << 20;
    auto out = memoryOutput(SimpleOutputCallbacks::SE_UTF8);
    // The room interface is reached by a cast from the same object; the reference form throws if
    // the output does not implement it.
    auto& rooms = dynamic_cast<mox::RoomReservingOutput&>(*out);
    const std::uint64_t h = openBlock(*out, SimpleOutputCallbacks::SE_UTF8);
    void* fresh = nullptr;
    // A block the allocator holds is not worth it.
    EXPECT_EQ(rooms.reserveRoom(h, 1000, &fresh), 0u);
    std::string expected(2 * MiB, 'a');
    ASSERT_EQ(out->write(h, reinterpret_cast<const std::uint8_t*>(expected.data()), expected.size()), mox::STATUS_OK);

    // One reservation, given by where writing starts and how many bytes are announced.
    struct Case {
        std::size_t back; // the position, before the block's end
        std::size_t bytes;
        std::size_t fresh; // expected, from the block's end on
    };
    // With 1 MiB of the 10 MiB falling on existing bytes, 9 MiB are fresh. 100 bytes starting 5
    // MiB before the end stay inside the block, so nothing is fresh, and SIZE_MAX cannot be met.
    // Unlike the 1000 bytes refused above, 100 bytes are granted here, because the block is large
    // by now.
    for (const Case& c : {Case{0, 24 * MiB, 24 * MiB}, Case{MiB, 10 * MiB, 9 * MiB}, Case{0, 100, 100},
                          Case{5 * MiB, 100, 0}, Case{0, SIZE_MAX, 0}}) {
        const std::size_t end = expected.size();
        const std::size_t position = end - c.back;
        ASSERT_EQ(out->seek(h, static_cast<std::int64_t>(position), SimpleOutputCallbacks::SO_BEGIN), mox::STATUS_OK);
        fresh = nullptr;
        EXPECT_EQ(rooms.reserveRoom(h, c.bytes, &fresh), c.fresh) << c.bytes;
        // Nothing was reserved, so there is no room to check; the next case sets its own position.
        if (c.fresh == 0)
            continue;
        // Fetched after the reservation, which may itself move the block; from here on the address
        // must not change.
        const std::uint8_t* data = out->getBlock(0, nullptr);
        // The fresh part begins at the block's end, not at the write position.
        EXPECT_EQ(fresh, static_cast<const void*>(data + end));
        // The letters run from 'b' to 'h', so a chunk differs from the 'a' bytes the block began
        // with.
        const std::string chunk(c.bytes, static_cast<char>('b' + position % 7));
        ASSERT_EQ(out->write(h, reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size()), mox::STATUS_OK);
        EXPECT_EQ(out->getBlock(0, nullptr), data) << "the writes left the room";
        // Replaces the old bytes that the chunk covers and appends the rest. With position 1 MiB
        // before the end and a 10 MiB chunk, 1 MiB goes and 10 MiB come in.
        expected.replace(position, std::min(chunk.size(), end - position), chunk);
        EXPECT_TRUE(blockBytes(*out, 0) == expected);
    }
}

TEST(MemoryOutput, BlocksKeepTheirDescriptionAndNoByteOrderMark) {
    auto out = memoryOutput(SimpleOutputCallbacks::SE_UTF16);
    const std::uint64_t empty = openBlock(*out, SimpleOutputCallbacks::SE_UTF16, L"first");
    const std::uint64_t text = openBlock(*out, SimpleOutputCallbacks::SE_UTF16, L"second");
    ASSERT_EQ(out->writeString(text, L"a\nb"), mox::STATUS_OK);
    (void)empty;

    ASSERT_EQ(out->getNumBlocks(), 2u);
    // A nonzero start value shows that getBlock sets the size itself.
    std::size_t size = 99;
    // A block that was never written has no data pointer, although its description exists.
    EXPECT_EQ(out->getBlock(0, &size), nullptr);
    EXPECT_EQ(size, 0u);
    // Four units of two bytes, with no mark in front; the file output does write one for UTF-16.
    EXPECT_EQ(blockBytes(*out, 1), std::string("a\0\r\0\n\0b\0", 8));
    EXPECT_STREQ(out->getBlockEncoderId(1), L"enc.id");
    EXPECT_STREQ(out->getBlockName(1), L"second");
    EXPECT_EQ(out->getBlockContentType(1), mox::CT_GEOMETRY);

    // An index beyond the blocks finds nothing.
    EXPECT_EQ(out->getBlock(2, &size), nullptr);
    EXPECT_EQ(size, 0u);
    // Lookups beyond the last block return null instead of failing.
    EXPECT_EQ(out->getBlockName(2), nullptr);
    EXPECT_EQ(out->getBlockEncoderId(2), nullptr);
    EXPECT_EQ(out->getBlockInitialShapeIndices(2), nullptr);
}

// Closing records the shape indices but does not end the block's life.
TEST(MemoryOutput, CloseCopiesTheIndicesAndKeepsTheBlockOpen) {
    auto out = memoryOutput(SimpleOutputCallbacks::SE_UTF8);
    const std::uint64_t h = openBlock(*out, SimpleOutputCallbacks::SE_UTF8);
    // Null before the first close, which sets it apart from a block closed with no indices.
    EXPECT_EQ(out->getBlockInitialShapeIndices(0), nullptr);
    EXPECT_EQ(out->getBlockInitialShapeIndicesCount(0), 0u);

    std::size_t indices[3] = {4, 0, 9};
    ASSERT_EQ(out->close(h, indices, 3), mox::STATUS_OK);
    // Changes the caller's array after the close; the block must still hold 4, so it has its own
    // copy.
    indices[0] = 77;
    const std::size_t* copy = out->getBlockInitialShapeIndices(0);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, indices);
    EXPECT_EQ(out->getBlockInitialShapeIndicesCount(0), 3u);
    EXPECT_EQ(std::vector<std::size_t>(copy, copy + 3), (std::vector<std::size_t>{4, 0, 9}));

    // Still writable, and a later close replaces the indices.
    EXPECT_EQ(out->writeString(h, L"more"), mox::STATUS_OK);
    const std::size_t one = 5;
    // A second close succeeds here, whereas the file output rejects a handle it has already
    // closed.
    ASSERT_EQ(out->close(h, &one, 1), mox::STATUS_OK);
    EXPECT_EQ(out->getBlockInitialShapeIndicesCount(0), 1u);
    EXPECT_EQ(out->getBlockInitialShapeIndices(0)[0], 5u);
    EXPECT_EQ(blockBytes(*out, 0), "more");
}

TEST(MemoryOutput, UnknownHandlesTouchNothing) {
    auto out = memoryOutput(SimpleOutputCallbacks::SE_UTF8);
    const std::uint64_t h = openBlock(*out, SimpleOutputCallbacks::SE_UTF8);
    const std::uint8_t byte = 1;
    // Tries the value that stands for no handle, a number near the real one and one far from it.
    for (std::uint64_t bad : {std::uint64_t(0), h + 8, std::uint64_t(4096)}) {
        EXPECT_EQ(out->write(bad, &byte, 1), mox::STATUS_FILE_WRITE_FAILED);
        EXPECT_EQ(out->writeString(bad, L"x"), mox::STATUS_FILE_WRITE_FAILED);
        EXPECT_EQ(out->seek(bad, 0, SimpleOutputCallbacks::SO_BEGIN), mox::STATUS_FILE_SEEK_FAILED);
        mox::Status status = mox::STATUS_OK;
        EXPECT_EQ(out->tell(bad, &status), 0u);
        EXPECT_EQ(status, mox::STATUS_FILE_TELL_FAILED);
        EXPECT_EQ(out->close(bad, nullptr, 0), mox::STATUS_COULD_NOT_CLOSE_FILE);
        void* fresh = nullptr;
        // Asks for 8 MiB, so a refusal is not merely due to a small request.
        EXPECT_EQ(dynamic_cast<mox::RoomReservingOutput&>(*out).reserveRoom(bad, std::size_t(8) << 20, &fresh), 0u);
    }
    EXPECT_EQ(blockBytes(*out, 0), "");
}

// The error log is opened during creation, so blocks the caller opens start at index 1.
TEST(MemoryOutput, ErrorLogIsBlockZero) {
    auto out = memoryOutput(SimpleOutputCallbacks::SE_UTF8, L"errors.txt");
    ASSERT_EQ(out->getNumBlocks(), 1u);
    EXPECT_STREQ(out->getBlockEncoderId(0), L"(none)");
    EXPECT_STREQ(out->getBlockName(0), L"errors.txt");
    EXPECT_EQ(out->getBlockContentType(0), mox::CT_UNDEFINED);
}

TEST(MemoryOutput, XmlCountsTheBlocks) {
    auto out = memoryOutput(SimpleOutputCallbacks::SE_UTF8);
    openBlock(*out, SimpleOutputCallbacks::SE_UTF8);
    openBlock(*out, SimpleOutputCallbacks::SE_UTF8);
    const std::string expected =
        "<MemoryOutputCallbacks>\n\t<attribute key=\"numberOfBlocks\" value=\"2\" type=\"int\"/>\n"
        "</MemoryOutputCallbacks>";
    EXPECT_EQ(moxx::MOXUtils::objectToXML(out.get()), expected);

    // Room for 9 characters and the terminating zero, far less than the text needs.
    char buffer[10];
    std::size_t capacity = sizeof buffer;
    mox::Status status = mox::STATUS_OK;
    out->toXML(buffer, &capacity, &status);
    EXPECT_EQ(status, mox::STATUS_STRING_TRUNCATED);
    // After a truncation the capacity reports the full size needed, zero included, so a caller can
    // retry with a larger buffer.
    EXPECT_EQ(capacity, expected.size() + 1);
    EXPECT_STREQ(buffer, expected.substr(0, 9).c_str());
}

// The base class defaults: the coordinate query, progress and logStats.
TEST(CallbacksDefaults, CoordinatesProgressAndStats) {
    auto out = memoryOutput(SimpleOutputCallbacks::SE_UTF8);
    // The length that selectors 2 and 3 treat as a full turn of 360 degrees.
    constexpr double C = 40075016.68557849;
    struct Case {
        // A plain int, so that the table can also hold values outside the enumeration, such as 8
        // and -1.
        int selector;
        double x, y, z;
        double expected;
        mox::Status status;
    };
    // Selector 0 returns x, 1 the negated z and 4 returns y. Selector 2 turns z = -C / 8 into 360
    // / 8 = 45 and wraps at 90, so -C / 4 gives 0; selector 3 does the same with x and wraps at
    // 180. Selectors 5 and 7 give 0 with success, while 8 and -1 give 0 with an error.
    const Case cases[] = {
        {0, 12.5, 3, -7, 12.5, mox::STATUS_OK},
        {1, 12.5, 3, -7, 7, mox::STATUS_OK},
        {2, 0, 0, -C / 8, 45, mox::STATUS_OK},
        {3, C / 4, 0, 0, 90, mox::STATUS_OK},
        // fmod keeps a full turn at 0, not 90 or 180, and keeps the sign.
        {2, 0, 0, -C / 4, 0, mox::STATUS_OK},
        {3, C / 2, 0, 0, 0, mox::STATUS_OK},
        {3, -C / 4, 0, 0, -90, mox::STATUS_OK},
        {4, 1, 2, 3, 2, mox::STATUS_OK},
        {5, 1, 2, 3, 0, mox::STATUS_OK},
        {7, 1, 2, 3, 0, mox::STATUS_OK},
        {8, 1, 2, 3, 0, mox::STATUS_UNSPECIFIED_ERROR},
        {-1, 1, 2, 3, 0, mox::STATUS_UNSPECIFIED_ERROR},
    };
    for (const Case& c : cases) {
        // Starts with a status that no case expects, so lumoGetCoord has to set one for success
        // too.
        mox::Status status = mox::STATUS_CANCELED;
        const double value =
            out->lumoGetCoord(0, static_cast<mox::Callbacks::CoordSelector>(c.selector), c.x, c.y, c.z, &status);
        EXPECT_NEAR(value, c.expected, 1e-9) << "selector " << c.selector;
        EXPECT_EQ(status, c.status) << "selector " << c.selector;
    }
    // The status pointer may be null.
    EXPECT_EQ(out->lumoGetCoord(0, mox::Callbacks::COORD_LATITUDE, 0, 0, -C / 4, nullptr), 0.0);

    // By default progress lets the work go on, and logStats accepts its values and reports
    // success.
    EXPECT_EQ(out->progress(50.0f), mox::Callbacks::CONTINUE);
    const std::size_t values[2] = {1, 2};
    EXPECT_EQ(out->logStats(0, values, 2, mox::CT_GEOMETRY, nullptr), mox::STATUS_OK);
}

} // namespace

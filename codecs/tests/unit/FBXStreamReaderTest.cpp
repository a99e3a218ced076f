// The read-only stream the FBX reader reads the asset through, and the reader on top of it.
#include "UnitSupport.h"

#include "fbx/FBXStreamReader.h"
#include "fbx/file/Reader.h"
#include "fbx/file/Scene.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using codecstest::logged;

// A stream of `size` zero bytes that holds none of them: positions beyond 32 bits without the
// memory.
class ZeroBuffer : public std::streambuf {
public:
    explicit ZeroBuffer(std::int64_t size) : size(size) {}

protected:
    // The get area holds the bytes just before `at`, so `at` is the position behind the block and
    // not the reader's own. The last block is cut to what is left, so reading ends at exactly
    // `size`.
    int_type underflow() override {
        if (at >= size)
            return traits_type::eof();
        const std::int64_t n = std::min<std::int64_t>(sizeof(block), size - at);
        setg(block, block, block + n);
        at += n;
        return traits_type::to_int_type(block[0]);
    }
    pos_type seekoff(off_type off, std::ios::seekdir dir, std::ios::openmode) override {
        // Unread bytes of the block are taken off `at`: after one full block and ten bytes read,
        // 4096 - 4086 gives 10.
        const std::int64_t current = at - (egptr() - gptr());
        const std::int64_t base = dir == std::ios::beg ? 0 : dir == std::ios::cur ? current : size;
        return seekpos(base + off, std::ios::in);
    }
    pos_type seekpos(pos_type p, std::ios::openmode) override {
        const std::int64_t target = static_cast<std::int64_t>(p);
        // `size` itself is a valid target, and the next read there reports the end.
        if (target < 0 || target > size)
            return pos_type(off_type(-1));
        at = target;
        // An empty get area forces the next read through underflow(), which fills from the new
        // `at`; keeping the old block would serve bytes of the old position.
        setg(block, block, block);
        return p;
    }

private:
    std::int64_t size;
    std::int64_t at = 0;
    char block[4096] = {};
};

TEST(FBXStreamReader, OpenReadPositionsAndIds) {
    codecstest::Library library;
    std::istringstream input("abcdef");
    FBXStreamReader s(input, 6, 7);
    EXPECT_EQ(s.getState(), fbx::Stream::CLOSED);
    EXPECT_EQ(s.getReaderID(), 7);
    EXPECT_EQ(s.getWriterID(), -1);

    char buffer[16];
    // The failed get() also sets the fail flag, and with that set a plain seekg() does nothing, so
    // open() has to clear the flags before it can start at 0.
    input.seekg(0, std::ios::end);
    input.get(); // at the end, end-of-file flag set
    ASSERT_TRUE(s.open(nullptr));
    EXPECT_EQ(s.getState(), fbx::Stream::OPEN);
    EXPECT_EQ(s.getPosition(), 0);
    EXPECT_EQ(s.read(buffer, 4), 4u);
    EXPECT_EQ(s.read(buffer, 10), 2u); // short read
    EXPECT_EQ(std::string(buffer, 2), "ef");
    EXPECT_EQ(s.getError(), 1);
    EXPECT_EQ(s.getPosition(), 6); // after the end: the measured length

    // Seeks after the end: "current" counts from the length, "begin" and "end" as usual.
    struct Case {
        std::int64_t offset;
        int origin;
        std::int64_t position;
    };
    for (const Case& c :
         {Case{-2, fbx::Stream::CURRENT, 4}, Case{1, fbx::Stream::BEGIN, 1}, Case{-1, fbx::Stream::END, 5}}) {
        // Every round reads past the end again, so each seek starts from the error state and has
        // to clear it: 6 - 2 gives 4, 0 + 1 gives 1, 6 - 1 gives 5.
        s.setPosition(0);
        s.read(buffer, 10);
        s.seek(c.offset, c.origin);
        EXPECT_EQ(s.getPosition(), c.position) << c.origin;
        EXPECT_EQ(s.getError(), 0);
    }
    s.setPosition(3);
    EXPECT_EQ(s.getPosition(), 3);

    // Origin 3 is none of the three the stream knows: the position stays where it was and one
    // message is logged.
    testsupport::CapturingLogHandler log;
    s.seek(1, 3);
    EXPECT_EQ(s.getPosition(), 3);
    EXPECT_EQ(log.messages().size(), 1u);
    EXPECT_TRUE(logged(log, L"FBXStreamReader::Seek Bad argument for relative waypoint."));
    log.clear();
    EXPECT_EQ(s.write(buffer, 10), 0u);
    EXPECT_TRUE(logged(log, L"FBXStreamReader::Write Should write 10 bytes. Returend zero as this is a reader."));
    EXPECT_EQ(input.tellg(), 3); // writing moved nothing

    EXPECT_TRUE(s.close());
    EXPECT_EQ(s.getState(), fbx::Stream::CLOSED);
}

TEST(FBXStreamReader, PositionsBeyondTwoGibibytes) {
    // The length is ten more than 32 bits can count, so a position cut to 32 bits anywhere on the
    // way shows up as a small number.
    const std::int64_t size = (std::int64_t(1) << 32) + 10;
    ZeroBuffer buffer(size);
    std::istream input(&buffer);
    FBXStreamReader s(input, size, fbx::Reader::FBX_READER_ID);
    ASSERT_TRUE(s.open(nullptr));
    s.seek(size - 4, fbx::Stream::BEGIN);
    EXPECT_EQ(s.getPosition(), size - 4);
    char bytes[8];
    EXPECT_EQ(s.read(bytes, 8), 4u);
    EXPECT_EQ(s.getPosition(), size);
    // The offset is just below the smallest signed 32-bit value, and it counts from the end that
    // the short read reached.
    s.seek(-(std::int64_t(1) << 31) - 5, fbx::Stream::CURRENT);
    EXPECT_EQ(s.getPosition(), size - (std::int64_t(1) << 31) - 5);
}

TEST(FBXReader, ReadsTheWholeStreamThenImports) {
    const std::string text = "; FBX 7.4.0 project file\nObjects:  {\n\tModel: 1, \"Model::m\", \"Null\" {\n\t}\n}\n"
                             "Connections:  {\n\tC: \"OO\",1,0\n}\n";
    std::istringstream input(text);
    FBXStreamReader s(input, static_cast<std::int64_t>(text.size()), fbx::Reader::FBX_READER_ID);
    fbx::Reader reader;
    reader.setEmbeddingExtractionFolder("/nowhere");
    ASSERT_TRUE(reader.initialize(s)) << reader.error();
    // initialize() has read everything and closed the stream, so import() works without it.
    EXPECT_EQ(s.getState(), fbx::Stream::CLOSED);
    fbx::Scene scene;
    ASSERT_TRUE(reader.import(scene)) << reader.error();
    EXPECT_EQ(scene.root()->children().at(0)->name(), "m");
    EXPECT_FALSE(reader.import(scene)); // the file went into the first scene

    // The same reader is initialized again, now with bytes that are no FBX file, and error() gives
    // the reason of this latest failure.
    std::istringstream other("hello world");
    FBXStreamReader notFbx(other, 11, fbx::Reader::FBX_READER_ID);
    EXPECT_FALSE(reader.initialize(notFbx));
    EXPECT_EQ(reader.error(), "not an FBX file");
}

} // namespace

#include "common/DeflatePieces.h"

#include "PieceTasks.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

constexpr std::size_t PIECE = common::DeflatePieces::PIECE_SIZE;

// JSON-like text whose repeats reach across piece boundaries, as a scene document's do.
std::string sampleText(std::size_t size) {
    std::string text;
    std::uint32_t state = 12345;
    while (text.size() < size) {
        state = state * 1103515245u + 12345u;
        text += "{\"geometry\":\"g" + std::to_string(state % 997) + "\",\"data\":\"";
        for (int c = 0; c < 24; ++c)
            text += static_cast<char>('A' + (state >> (c % 24)) % 26);
        text += "\"},";
    }
    text.resize(size);
    return text;
}

// The text cut into writes of at most cut bytes; a waiting piece compressed now and then.
std::string compressed(const std::string& text, moxx::EncodeTasks& tasks, std::size_t cut, int level = -1) {
    std::string out;
    common::DeflatePieces pieces(out, tasks, "test: failed", level);
    for (std::size_t at = 0; at < text.size(); at += cut) {
        pieces.write(text.data() + at, std::min(cut, text.size() - at));
        if (pieces.waiting() > 2) {
            tasks.run(pieces.waiting(), [&](std::size_t i) { pieces.compressWaiting(i); });
            pieces.appendCompressed();
        }
    }
    pieces.finish();
    return out;
}

std::string gunzip(const std::string& member) {
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, 16 + MAX_WBITS), Z_OK);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(member.data()));
    stream.avail_in = static_cast<uInt>(member.size());
    std::string text;
    char buffer[1 << 16];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        text.append(buffer, sizeof buffer - stream.avail_out);
    }
    EXPECT_EQ(status, Z_STREAM_END);
    // One member: nothing follows its trailer.
    EXPECT_EQ(stream.avail_in, 0u);
    inflateEnd(&stream);
    return text;
}

} // namespace

// The bytes depend on the text alone: not on the threads that compress the pieces, nor on how
// the text comes in writes; every size around the cuts inflates back to the text.
TEST(DeflatePieces, TheSameMemberOnAnyThreadsAndCutsGivesTheTextBack) {
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1000}, PIECE - 1, PIECE, PIECE + 1, 2 * PIECE, 3 * PIECE + 12345}) {
        SCOPED_TRACE(size);
        const std::string text = sampleText(size);
        const std::string serial = compressed(text, moxx::EncodeTasks::onCallingThread(), text.size() + 1);
        EXPECT_EQ(serial.substr(0, 10), std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10));
        EXPECT_EQ(gunzip(serial), text);
        for (const int threads : {1, 4, 15})
            for (const std::size_t cut : {std::size_t{4093}, PIECE, text.size() + 1}) {
                SCOPED_TRACE(testing::Message() << threads << " threads, writes of " << cut);
                codecstest::ThreadCountTasks tasks(threads);
                EXPECT_TRUE(compressed(text, tasks, cut) == serial);
            }
    }
}

// Each piece starts from the text before it, so the pieces cost hardly more than one stream.
TEST(DeflatePieces, PiecesCompressAboutAsWellAsOneStream) {
    const std::string text = sampleText(4 * PIECE + 999);
    const std::string pieces = compressed(text, moxx::EncodeTasks::onCallingThread(), text.size());
    std::string whole(compressBound(static_cast<uLong>(text.size())), '\0');
    uLongf size = static_cast<uLongf>(whole.size());
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(whole.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                        static_cast<uLong>(text.size()), Z_DEFAULT_COMPRESSION),
              Z_OK);
    // The zlib wrapper is 6 bytes, the gzip one 18.
    EXPECT_LT(static_cast<double>(pieces.size()), 1.001 * static_cast<double>(size + 12));
}

// Text written without a pause for the waiting pieces is compressed once too many wait.
TEST(DeflatePieces, WaitingPiecesAreCompressedPastTheBound) {
    const std::size_t count = common::DeflatePieces::MAX_WAITING + 3;
    const std::string block(PIECE, 'x');
    std::string out;
    codecstest::ThreadCountTasks tasks(4);
    common::DeflatePieces pieces(out, tasks, "test: failed");
    for (std::size_t i = 0; i < count; ++i) {
        pieces.write(block.data(), block.size());
        EXPECT_LE(pieces.waiting(), common::DeflatePieces::MAX_WAITING);
    }
    pieces.finish();
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += block;
    EXPECT_TRUE(gunzip(out) == text);
}

// A piece that fails on a worker comes back on the calling thread with the codec's message.
TEST(DeflatePieces, AFailedPieceIsThrownOnTheCallingThread) {
    const std::string text = sampleText(2 * PIECE + 5);
    for (const int threads : {0, 4}) {
        SCOPED_TRACE(threads);
        codecstest::ThreadCountTasks pool(threads);
        moxx::EncodeTasks& tasks = threads == 0 ? moxx::EncodeTasks::onCallingThread() : pool;
        try {
            // Level 10 is not zlib's: every piece fails to start.
            compressed(text, tasks, PIECE, 10);
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& failure) {
            EXPECT_STREQ(failure.what(), "test: failed");
        }
    }
}

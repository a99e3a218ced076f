/*
 * Feeds short byte strings to the raw texture decoder, which takes width, height and pixel format
 * from the URI's query, and checks the texture, status, exception or log message that results. The
 * decodeRaw helpers run one decode and turn a StatusException into a status; other exceptions pass
 * through, so the query test calls the decoder itself. A stream buffer without seeking stands in
 * for inputs whose length cannot be asked for. The log handler has to exist before the first
 * decode whose message is read.
 */
#include "moxx/StatusException.h"
#include "moxx/Texture.h"
#include "resources/BuiltinDecoders.h"

#include "testsupport/CapturingLogHandler.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace {

// A stream that cannot seek: every byte arrives through underflow only.
class ForwardOnly : public std::streambuf {
public:
    explicit ForwardOnly(std::string bytes) : bytes(std::move(bytes)) {}

protected:
    // Exposes one byte at a time. The get area points at a member because it must outlive the
    // call. to_int_type keeps a 0xFF byte apart from end of file, which a plain signed char of -1
    // would be mistaken for.
    int_type underflow() override {
        if (at >= bytes.size())
            return traits_type::eof();
        current = bytes[at++];
        setg(&current, &current, &current + 1);
        return traits_type::to_int_type(current);
    }

private:
    std::string bytes;
    std::size_t at = 0;
    char current = 0;
};

// A refused decode leaves texture null and sets status; a successful one leaves status at
// STATUS_OK.
struct Outcome {
    std::shared_ptr<moxx::Texture> texture;
    mox::Status status = mox::STATUS_OK;
};

Outcome decodeRaw(const std::wstring& uri, std::istream& stream) {
    resources::RawTextureDecoder decoder;
    // Starts with one null entry, so appending (size 2) can be told from overwriting, and a
    // refusal must leave the size at 1.
    std::vector<std::shared_ptr<moxx::Content>> results{nullptr};
    std::wstring warnings;
    Outcome outcome;
    try {
        decoder.decode(results, stream, nullptr, uri, nullptr, warnings);
    } catch (const moxx::StatusException& e) {
        outcome.status = e.getStatus();
        EXPECT_EQ(results.size(), 1u);
        return outcome;
    }
    EXPECT_EQ(results.size(), 2u); // appended to what the vector held
    // Null if the last entry is no Texture, or if nothing was appended and the null seed is still
    // last; callers therefore assert on texture first.
    outcome.texture = std::dynamic_pointer_cast<moxx::Texture>(results.back());
    return outcome;
}

Outcome decodeRaw(const std::wstring& uri, const std::string& bytes) {
    std::istringstream stream(bytes);
    return decodeRaw(uri, stream);
}

// 4 x 2 pixels of 4 bytes need 32 of the 40 bytes; the 8 left over must be ignored, not refused.
// Since each byte equals its index, a shifted or swapped read would show.
TEST(RawTextureDecoder, ReadsExactlyWidthTimesHeightPixels) {
    std::string bytes(40, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i);
    const Outcome outcome = decodeRaw(L"file:/t.raw?width=4&height=2&format=4", bytes);
    ASSERT_TRUE(outcome.texture);
    EXPECT_EQ(outcome.texture->getWidth(), 4u);
    EXPECT_EQ(outcome.texture->getHeight(), 2u);
    EXPECT_EQ(outcome.texture->getFormat(), moxx::Texture::RGBA8);
    ASSERT_EQ(outcome.texture->getBufferSize(), 32u);
    // The length is given explicitly because the pixel data starts with a zero byte, which would
    // end a C string at once.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(outcome.texture->getBuffer()), 32), bytes.substr(0, 32));
    EXPECT_EQ(outcome.texture->getURI()->getWideString(), L"file:/t.raw?width=4&height=2&format=4");

    // The same from a stream that cannot seek.
    ForwardOnly buffer(bytes);
    std::istream stream(&buffer);
    const Outcome forward = decodeRaw(L"file:/t.raw?width=4&height=2&format=4", stream);
    ASSERT_TRUE(forward.texture);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(forward.texture->getBuffer()), 32), bytes.substr(0, 32));
}

TEST(RawTextureDecoder, SizesAreCheckedAgainstTheInput) {
    testsupport::CapturingLogHandler log;
    // One byte short of the 32 that a 4 x 2 image at 4 bytes per pixel needs.
    const std::string bytes(31, 'x');
    EXPECT_EQ(decodeRaw(L"file:/t.raw?width=0&height=2&format=4", bytes).status, mox::STATUS_EMPTY_FILE);
    EXPECT_EQ(log.messages().back(),
              L"Failed to decode texture file:/t.raw?width=0&height=2&format=4, buffer size is zero!");
    EXPECT_EQ(decodeRaw(L"file:/t.raw?width=4&height=2&format=4", bytes).status, mox::STATUS_FILE_READ_FAILED);
    EXPECT_EQ(
        log.messages().back(),
        L"Error while reading from URI file:/t.raw?width=4&height=2&format=4. Read 31 bytes instead of 32 bytes.");
    // Sizes the input cannot hold: never allocated, whatever 32 bits would make of them.
    EXPECT_EQ(decodeRaw(L"file:/t.raw?width=2147483647&height=2147483647&format=5", bytes).status,
              mox::STATUS_FILE_READ_FAILED);
    // 2147483647 x 2147483647 x 4, which still fits in 64 bits. Kept to 32 bits it would wrap to
    // 4, and the 31 bytes would seem to be enough.
    EXPECT_EQ(log.messages().back(), L"Error while reading from URI file:/t.raw?width=2147483647&height=2147483647&"
                                     L"format=5. Read 31 bytes instead of 18446744056529682436 bytes.");
    // 65536 x 65536 is 2^32, which wraps to 0 in 32 bits; the status would then be
    // STATUS_EMPTY_FILE instead.
    EXPECT_EQ(decodeRaw(L"file:/t.raw?width=65536&height=65536&format=1", bytes).status, mox::STATUS_FILE_READ_FAILED);
    ForwardOnly buffer(bytes);
    std::istream stream(&buffer);
    // With no seeking to learn the length, the 31 in the message has to be counted while reading.
    EXPECT_EQ(decodeRaw(L"file:/t.raw?width=100000&height=100000&format=4", stream).status,
              mox::STATUS_FILE_READ_FAILED);
    EXPECT_EQ(log.messages().back(), L"Error while reading from URI file:/t.raw?width=100000&height=100000&format=4. "
                                     L"Read 31 bytes instead of 40000000000 bytes.");
    // Negative sizes.
    EXPECT_EQ(decodeRaw(L"file:/t.raw?width=-4&height=-2&format=4", bytes).status, mox::STATUS_ILLEGAL_VALUE);
    EXPECT_EQ(decodeRaw(L"file:/t.raw?width=4&height=-1&format=1", bytes).status, mox::STATUS_ILLEGAL_VALUE);
    // A stream in an error state.
    std::istringstream failed(bytes);
    // One pixel would fit in the 31 bytes, so only the stream's state can cause this refusal, and
    // it has its own message.
    failed.setstate(std::ios::failbit);
    EXPECT_EQ(decodeRaw(L"file:/t.raw?width=1&height=1&format=1", failed).status, mox::STATUS_FILE_READ_FAILED);
    EXPECT_EQ(log.messages().back(),
              L"Failed to decode texture file:/t.raw?width=1&height=1&format=1, error reading from input stream!");
}

TEST(RawTextureDecoder, QueryItemsMustBeNumbersAndTheFormatKnown) {
    const std::string bytes(8, 'x');
    resources::RawTextureDecoder decoder;
    // Shared by all the calls below, so anything a refused decode appended would still be there at
    // the end.
    std::vector<std::shared_ptr<moxx::Content>> results;
    std::wstring warnings;
    auto decode = [&](const std::wstring& uri) {
        std::istringstream stream(bytes);
        decoder.decode(results, stream, nullptr, uri, nullptr, warnings);
    };
    EXPECT_THROW(decode(L"file:/t.raw?height=1&format=1"), std::invalid_argument);
    EXPECT_THROW(decode(L"file:/t.raw?width=x&height=1&format=1"), std::invalid_argument);
    EXPECT_THROW(decode(L"file:/t.raw?width=99999999999&height=1&format=1"), std::out_of_range);
    // Written out instead of EXPECT_THROW because the message is checked too; it tells this
    // refusal from the invalid_argument of a malformed number.
    try {
        decode(L"file:/t.raw?width=1&height=1&format=9");
        ADD_FAILURE() << "format 9 must be refused";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "invalid pixel format");
    }
    // std::stoi reads leading white space and a sign and ignores what follows the digits.
    decode(L"file:/t.raw?width=%20+2px&height=1&format=4");
    // Exactly one entry: the refused calls above added nothing. Its 2 x 1 pixels of 4 bytes use up
    // all 8 bytes of input.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(std::dynamic_pointer_cast<moxx::Texture>(results[0])->getWidth(), 2u);
}

} // namespace

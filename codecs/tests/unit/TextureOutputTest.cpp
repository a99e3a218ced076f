/*
 * Checks the output callbacks that keep a single write in memory, the readers and arithmetic that
 * turn texture samples into bytes, the size calculation for pixel buffers, and the composition of
 * several source textures into one. The tests build tiny textures from literal samples, run a
 * function on them and compare the resulting bytes. Composition may have to resize a source, which
 * runs a registered texture encoder, so the fixture registers test encoders on top of a started
 * core.
 */
#include "EncoderSupport.h"

#include "common/SingleWriteOutputCallbacks.h"
#include "common/TextureComposition.h"
#include "moxx/StatusException.h"
#include "util/RuntimeErrorST.h"

#include "testsupport/TestTextureEncoders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using namespace codecstest;
using F = moxx::Texture;

template <typename T>
common::TexturePtr pixels(std::uint32_t w, std::uint32_t h, F::PixelFormat format, const std::vector<T>& samples) {
    // The array holds exactly the given samples, and w and h are not checked against it: three
    // 16-bit samples make 6 bytes, enough for a 3 x 1 grey texture and no more.
    auto* bytes = new std::uint8_t[samples.size() * sizeof(T)];
    std::memcpy(bytes, samples.data(), samples.size() * sizeof(T));
    return common::createRawTexture(bytes, w, h, format, L"");
}

std::vector<std::uint8_t> bytesOf(const common::TexturePtr& t) {
    return {t->getBuffer(), t->getBuffer() + t->getBufferSize()};
}

std::vector<std::uint8_t> read(const common::ByteReader& reader, std::uint32_t count) {
    std::vector<std::uint8_t> out;
    // The reader is indexed by sample and not by byte, so index 1 of a 16-bit source is its second
    // sample.
    for (std::uint32_t i = 0; i < count; ++i)
        out.push_back(reader(i));
    return out;
}

TEST(SingleWriteOutputCallbacks, KeepsTheLastWriteAndReopens) {
    SingleWriteOutputCallbacks c;
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    EXPECT_EQ(c.open(L"e", mox::CT_TEXTURE, L"n", c.SE_NATIVE, c.OPENMODE_ALWAYS, &status), 0u);
    EXPECT_EQ(status, mox::STATUS_OK);
    // One entity can be open at a time, so opening again before the close must fail.
    c.open(L"e", mox::CT_TEXTURE, L"n", c.SE_NATIVE, c.OPENMODE_ALWAYS, &status);
    EXPECT_EQ(status, mox::STATUS_COULD_NOT_OPEN_FILE);
    const std::uint8_t first[] = {1, 2, 3};
    const std::uint8_t second[] = {7, 8};
    EXPECT_EQ(c.write(99, first, 3), mox::STATUS_OK);
    // The second write replaces the first instead of being appended. Neither 99 nor 5 is the
    // handle that open returned, and both are accepted.
    EXPECT_EQ(c.write(5, second, 2), mox::STATUS_OK);
    EXPECT_EQ(std::vector<std::uint8_t>(c.data(), c.data() + c.size()), (std::vector<std::uint8_t>{7, 8}));
    EXPECT_FALSE(c.supportsSeeking());
    EXPECT_EQ(c.writeString(0, L"x"), mox::STATUS_FILE_WRITE_FAILED);
    EXPECT_EQ(c.seek(0, 0, c.SO_BEGIN), mox::STATUS_FILE_SEEK_FAILED);
    EXPECT_EQ(c.tell(0, &status), 0u);
    EXPECT_EQ(status, mox::STATUS_FILE_TELL_FAILED);
    EXPECT_EQ(c.logStats(0, nullptr, 0, mox::CT_TEXTURE, nullptr), mox::STATUS_OK);
    EXPECT_EQ(c.generateError(0, mox::STATUS_OK, L""), mox::STATUS_OK);
    EXPECT_EQ(c.lumoGetCoord(0, mox::Callbacks::COORD_LATITUDE, 1, 2, 3, nullptr), 0.0);
    EXPECT_EQ(c.progress(50), mox::Callbacks::CONTINUE);
    EXPECT_EQ(c.close(0, nullptr, 0), mox::STATUS_OK);
    EXPECT_EQ(c.close(0, nullptr, 0), mox::STATUS_COULD_NOT_CLOSE_FILE);
    // Neither the close nor this reopening drops the bytes written before: the release below still
    // finds 8 at index 1.
    c.open(L"e", mox::CT_TEXTURE, L"n", c.SE_NATIVE, c.OPENMODE_ALWAYS, &status);
    EXPECT_EQ(status, mox::STATUS_OK);
    // The caller takes over the array and must free it with delete[]; the callbacks keep no
    // pointer to it.
    std::unique_ptr<std::uint8_t[]> taken(c.release());
    EXPECT_EQ(taken[1], 8);
    EXPECT_EQ(c.data(), nullptr);
}

TEST(TexturePixels, SamplesScaleToBytes) {
    StartedCodecs started;
    EXPECT_EQ(read(common::makeSampleReader(pixels<std::uint16_t>(3, 1, F::GREY16, {65535, 32768, 0})), 3),
              (std::vector<std::uint8_t>{255, 128, 0}));
    // Floats are stretched over their own range, here -1 to 3. The sample 0.0 lies a quarter of
    // the way up, 63.75 of 255, and must read 64, so cutting off the fraction would fail.
    EXPECT_EQ(read(common::makeSampleReader(pixels<float>(4, 1, F::FLOAT32, {-1.0f, 1.0f, 3.0f, 0.0f})), 4),
              (std::vector<std::uint8_t>{0, 128, 255, 64}));
    // A constant image has a range of width zero, which cannot be divided by; its samples read 0.
    EXPECT_EQ(read(common::makeSampleReader(pixels<float>(2, 1, F::FLOAT32, {0.7f, 0.7f})), 2),
              (std::vector<std::uint8_t>{0, 0}));
    // NaN takes no part in the range and reads 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(read(common::makeSampleReader(pixels<float>(3, 1, F::FLOAT32, {nan, 0.0f, 2.0f})), 3),
              (std::vector<std::uint8_t>{0, 0, 255}));
    // A grey source feeds every channel asked of it.
    const auto grey = common::makeChannelReader(common::makeSampleReader(pixels<std::uint8_t>(2, 1, F::GREY8, {9, 4})),
                                                1, 2);
    EXPECT_EQ(read(grey, 2), (std::vector<std::uint8_t>{9, 4}));

    const auto converted = common::convertTextureTo8Bit(pixels<std::uint16_t>(2, 1, F::GREY16, {65535, 32768}));
    EXPECT_EQ(converted->getFormat(), F::GREY8);
    EXPECT_EQ(bytesOf(converted), (std::vector<std::uint8_t>{255, 128}));
    const auto rgb = pixels<std::uint8_t>(1, 1, F::RGB8, {1, 2, 3});
    // Comparing the pointers shows that a texture that already has 8-bit samples is handed back
    // itself, not as a copy.
    EXPECT_EQ(common::convertTextureTo8Bit(rgb), rgb);
}

TEST(TexturePixels, MultiplyTruncatesAndSaturates) {
    StartedCodecs started;
    const auto t = pixels<std::uint8_t>(1, 1, F::RGBA8, {255, 200, 100, 3});
    EXPECT_EQ(common::multiplyTexture(t, {1, 1, 1, 1}), t);
    // 255 x 0.5 is 127.5 and 3 x 0.5 is 1.5; both lose their fraction.
    EXPECT_EQ(bytesOf(common::multiplyTexture(t, {0.5, 0.5, 0.5, 0.5})), (std::vector<std::uint8_t>{127, 100, 50, 1}));
    // An emissive factor of 2 must not wrap 200 round to 144.
    EXPECT_EQ(bytesOf(common::multiplyTexture(t, {1, 2.0, -1, 100})), (std::vector<std::uint8_t>{255, 255, 0, 255}));
}

TEST(TexturePixels, SizesOfLargeTexturesAreCountedIn64Bits) {
    // 65536 x 65536 RGBA8 is 2^34 bytes: a 32-bit product wraps it to 0.
    EXPECT_EQ(common::pixelBufferSize(65536, 65536, F::RGBA8), std::uint64_t{1} << 34);
    // The first factor is widened so that the expected product is itself computed in 64 bits.
    EXPECT_EQ(common::pixelBufferSize(65535, 65535, F::FLOAT32), std::uint64_t{65535} * 65535 * 4);
    // A size no buffer can have fails with the out-of-memory status, never with a wrapped size.
    try {
        delete[] common::allocatePixels(std::numeric_limits<std::uint64_t>::max());
        ADD_FAILURE() << "an impossible buffer was allocated";
    } catch (const moxx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), mox::STATUS_OUT_OF_MEM);
    }
}

class TextureComposition : public ::testing::Test {
protected:
    // Members are constructed before this body runs, so the core is started and has its codec
    // factories by the time the test encoders are registered.
    TextureComposition() { testsupport::registerTestTextureEncoders(); }
    StartedCodecs started;
};

TEST_F(TextureComposition, ChannelsComeFromTheirSources) {
    const auto diffuse = pixels<std::uint8_t>(1, 1, F::RGB8, {10, 20, 30});
    const auto redOpacity = pixels<std::uint8_t>(1, 1, F::RGB8, {255, 0, 0});
    common::TextureTarget target{1, 1, F::GREY8, L"dopa"};
    // Composing sets the target's format to suit the sources, replacing the GREY8 it started with.
    // The alpha is the brightness of the opacity colour: pure red gives 0.299 x 255, about 76.
    const auto withAlpha = common::composeDiffuseOpacity(target, diffuse, redOpacity);
    EXPECT_EQ(target.format, F::RGBA8);
    EXPECT_EQ(bytesOf(withAlpha), (std::vector<std::uint8_t>{10, 20, 30, 76}));
    EXPECT_EQ(withAlpha->getURI()->getQueryValue(L"name"), L"dopa");
    EXPECT_EQ(bytesOf(common::composeDiffuseOpacity(target, diffuse, {})), (std::vector<std::uint8_t>{10, 20, 30}));
    EXPECT_EQ(target.format, F::RGB8);

    const auto grey = pixels<std::uint8_t>(1, 1, F::GREY8, {77});
    EXPECT_EQ(bytesOf(common::composeTextureChannels(target, {grey, grey, grey, grey}, {0, 0, 0})),
              (std::vector<std::uint8_t>{77, 77, 77, 77}));
    const auto rgba = pixels<std::uint8_t>(1, 1, F::RGBA8, {1, 2, 3, 4});
    // A coloured source supplies occlusion from its first channel, the absent roughness reads 0,
    // and the grey source fills the metallic channel.
    EXPECT_EQ(bytesOf(common::composeOcclusionRoughnessMetallic(target, rgba, {}, grey)),
              (std::vector<std::uint8_t>{1, 0, 77}));
}

TEST_F(TextureComposition, SourcesAreResizedOnceEach) {
    const auto square = pixels<std::uint8_t>(64, 64, F::GREY8, std::vector<std::uint8_t>(64 * 64, 50));
    const auto wide = pixels<std::uint8_t>(128, 32, F::RGB8, std::vector<std::uint8_t>(128 * 32 * 3, 60));
    const auto fitting = pixels<std::uint8_t>(128, 64, F::GREY8, std::vector<std::uint8_t>(128 * 64, 70));
    common::TextureTarget target{128, 64, F::GREY8, L""};
    const std::size_t before = testsupport::testTextureEncoderRuns();
    // Two of the three distinct sources differ from the 128 x 64 target. The square one is used
    // for two channels but scaled once, which makes two encoder runs, counted as a difference
    // because the counter may not start at zero.
    const auto composed = common::composeTextureChannels(target, {square, wide, fitting, square}, {0, 0, 0});
    EXPECT_EQ(testsupport::testTextureEncoderRuns() - before, 2u);
    ASSERT_EQ(composed->getWidth(), 128u);
    ASSERT_EQ(composed->getHeight(), 64u);
    const auto bytes = bytesOf(composed);
    ASSERT_EQ(bytes.size(), 128u * 64 * 4);
    // The last pixel shows that the channels are filled right to the end of the buffer.
    EXPECT_EQ((std::vector<std::uint8_t>(bytes.end() - 4, bytes.end())), (std::vector<std::uint8_t>{50, 60, 70, 50}));
}

TEST_F(TextureComposition, RawOutputIsCheckedBeforeUse) {
    const auto t = pixels<std::uint8_t>(2, 2, F::RGB8, std::vector<std::uint8_t>(12, 5));
    const auto scaled = common::resizeTextureToMemory(t, 4, 4);
    EXPECT_EQ(scaled->getFormat(), F::RGB8);
    EXPECT_EQ(bytesOf(scaled), std::vector<std::uint8_t>(48, 5));
    // Resizing also reduces the samples to 8 bits, so a 16-bit source comes back as GREY8.
    const auto wide = common::resizeTextureToMemory(pixels<std::uint16_t>(1, 1, F::GREY16, {65535}), 3, 1);
    EXPECT_EQ(wide->getFormat(), F::GREY8);
    EXPECT_EQ(bytesOf(wide), std::vector<std::uint8_t>(3, 255));

    // A RAW encoder that does not scale writes fewer bytes than asked for.
    testsupport::registerTestTextureEncoder(common::RAW_ENCODER_ID, {L".mem"}, 1.0);
    // Both ways of resizing must compare the size. The encoder just registered returns the 2 x 2 x
    // 3 = 12 source bytes where 4 x 4 x 3 = 48 are needed; it is registered last because the calls
    // above need one that scales.
    for (const auto& resize : std::vector<std::function<void()>>{
             [&] { common::resizeTextureToMemory(t, 4, 4); },
             [&] { common::resizeTexture(common::TextureTarget{4, 4, F::RGB8, L""}, t); }}) {
        try {
            resize();
            ADD_FAILURE() << "no exception";
        } catch (const util::RuntimeErrorST& e) {
            EXPECT_STREQ(e.what(), "raw texture encoder wrote 12 bytes, expected 48");
        }
    }
}

} // namespace

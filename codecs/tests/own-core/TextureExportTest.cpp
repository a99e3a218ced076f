#include "TextureExportSupport.h"

#include "moxx/StatusException.h"

#include "testsupport/TestTextureEncoders.h"

#include <gtest/gtest.h>

namespace {

using namespace codecstest;

// Registers encoders under identifiers of its own, which no manager can take back.
TEST_F(TextureExport, HigherMeritWinsThenTheFirstIdentifier) {
    const auto png = texture(L"file:/t/a.png", moxx::Texture::RGBA8);
    EXPECT_EQ(common::selectTextureEncoderID(*png), L"com.vorn.mox.codecs.PNGEncoder");
    // Equal merit, sorting before the PNG encoder.
    testsupport::registerTestTextureEncoder(L"com.vorn.mox.codecs.APNGEncoder", {L".apng", L".png"}, 1.0);
    EXPECT_EQ(common::selectTextureEncoderID(*png), L"com.vorn.mox.codecs.APNGEncoder");
    testsupport::registerTestTextureEncoder(L"com.vorn.mox.codecs.ZPNGEncoder", {L".png"}, 2.0);
    EXPECT_EQ(common::selectTextureEncoderID(*png), L"com.vorn.mox.codecs.ZPNGEncoder");
    // The chosen encoder lists .png, so the name keeps it.
    EXPECT_EQ(exportOne(png, 0).name, L"a.png");
}

TEST(TextureExportNames, AMissingEncoderFailsWith20AndIsLogged) {
    // The core alone: no texture encoder is registered.
    Library library;
    testsupport::CapturingLogHandler log({mox::LOG_ERROR});
    const MemoryPtr memory = memoryOutput();
    moxx::DefaultNamePreparator names;
    try {
        common::exportTexture(texture(L"file:/t/brick.jpg", moxx::Texture::RGB8), *memory, names, names.newNamespace(),
                              L"", 0, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const moxx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), mox::STATUS_ENCODER_NOT_FOUND);
    }
    EXPECT_EQ(log.messages(), std::vector<std::wstring>{L"Unknown encoder id 'com.vorn.mox.codecs.JPGEncoder'."});
    EXPECT_EQ(memory->getNumBlocks(), 0u);
}

} // namespace

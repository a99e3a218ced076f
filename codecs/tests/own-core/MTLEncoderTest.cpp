/*
 * Encodes a material with a JPG texture while no encoder for it is registered. The failure must
 * arrive as a status exception with one logged error, leave no map_Kd reference in the text, and
 * still close the output once.
 */
#include "MTLEncoderSupport.h"

#include "moxx/StatusException.h"

#include <gtest/gtest.h>

namespace {

using namespace codecstest;

TEST(MTLEncoder, WithoutTextureEncodersATexturedLibraryFailsWith20) {
    // Only the OBJ and MTL rows, the first four of the list: no texture encoder is registered.
    Library library;
    // The slice depends on the order of the registration list; the lookup of the JPG encoder below
    // confirms that no such encoder slipped in.
    const std::vector<codecs::RegistrationRow> objRows(codecs::registrationList().begin(),
                                                       codecs::registrationList().begin() + 4);
    codecs::registerFactories(*moxx::ExtensionManager::instance(), objRows);
    mox::Status status = mox::STATUS_OK;
    ASSERT_EQ(mox::createEncoderInfo(L"com.vorn.mox.codecs.JPGEncoder", &status), nullptr);
    testsupport::CapturingLogHandler log({mox::LOG_ERROR});
    const auto textured = material(L"a", [](moxx::MaterialBuilder& b) {
        b.setTextureArrayItem(L"diffuseMap", 0, pixelTexture(L"file:/t/brick.jpg", moxx::Texture::RGB8),
                              L"file:/t/brick.jpg");
    });
    RecordingOutput output;
    try {
        encodeMaterials({textured}, {}, &output);
        ADD_FAILURE() << "no exception";
    } catch (const moxx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), mox::STATUS_ENCODER_NOT_FOUND);
    }
    EXPECT_EQ(log.messages(), std::vector<std::wstring>{L"Unknown encoder id 'com.vorn.mox.codecs.JPGEncoder'."});
    // The pieces are joined first, so a keyword split over two writes would be found too.
    std::wstring text;
    for (const auto& line : output.strings)
        text += line;
    EXPECT_EQ(text.find(L"map_Kd"), std::wstring::npos);
    EXPECT_EQ(output.closes, 1u);
}

} // namespace

/*
 * Checks that registration makes the OBJ and MTL decoders and encoders known under their ids and
 * with merit 1, that the decoders choose files by extension, and that a throwing registration row
 * ends in a log line.
 */
#include "UnitSupport.h"

#include "mox/EncoderInfo.h"
#include "mox/Extensions.h"
#include "moxx/URI.h"
#include "obj/OBJFactories.h"

#include <gtest/gtest.h>

namespace {

using namespace codecstest;

// Throws an int, which no handler for std::exception catches, so only a catch of everything can
// stop it.
void unknownThrowRow(moxx::ExtensionManager&) {
    throw 7;
}

TEST(Registration, ListsTheOBJAndMTLFactoriesWithMeritOne) {
    StartedCodecs started;
    ASSERT_NE(started.library.handle(), nullptr);
    const auto decoders = registeredIds(false);
    const auto encoders = registeredIds(true);
    EXPECT_TRUE(listed(decoders, L"com.vorn.mox.codecs.OBJDecoder"));
    EXPECT_TRUE(listed(decoders, L"com.vorn.mox.codecs.MTLDecoder"));
    EXPECT_TRUE(listed(encoders, L"com.vorn.mox.codecs.OBJEncoder"));
    EXPECT_TRUE(listed(encoders, L"com.vorn.mox.codecs.MTLEncoder"));
    EXPECT_FLOAT_EQ(OBJDecoderFactory::getInstance()->getMerit(), 1.0f);
    EXPECT_FLOAT_EQ(MTLDecoderFactory::getInstance()->getMerit(), 1.0f);
    for (const wchar_t* id : {L"com.vorn.mox.codecs.OBJEncoder", L"com.vorn.mox.codecs.MTLEncoder"}) {
        // The info belongs to the caller, who must destroy it.
        const mox::EncoderInfo* info = mox::createEncoderInfo(id);
        ASSERT_NE(info, nullptr);
        EXPECT_DOUBLE_EQ(info->getMerit(), 1.0);
        info->destroy();
    }
}

// The extension is compared without regard to case but as a whole: "objx" begins with "obj" and is
// still refused.
TEST(Registration, TheOBJDecoderTakesUpperCaseExtensionsButNotLongerOnes) {
    StartedCodecs started;
    const auto* factory = OBJDecoderFactory::getInstance();
    EXPECT_TRUE(factory->canHandleURI(moxx::URI::create(L"file:/x/A.OBJ")));
    EXPECT_FALSE(factory->canHandleURI(moxx::URI::create(L"file:/x/a.objx")));
    EXPECT_TRUE(MTLDecoderFactory::getInstance()->canHandleURI(moxx::URI::create(L"file:/x/lib.Mtl")));
}

TEST(Registration, AThrowOfAnotherKindGivesTheUnknownLine) {
    Library library;
    // Must exist before the call below, or the line would be logged unseen. An exception that
    // escaped registerFactories would fail the test.
    testsupport::CapturingLogHandler log;
    codecs::registerFactories(*moxx::ExtensionManager::instance(), {&unknownThrowRow});
    EXPECT_TRUE(logged(log, L"caught unknown exception during codecs registration"));
}

} // namespace

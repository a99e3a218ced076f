#include "UnitSupport.h"

#include "mox/EncoderInfo.h"
#include "mox/Extensions.h"
#include "moxx/URI.h"
#include "obj/OBJFactories.h"

#include <gdal.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace codecstest;

void throwingRow(moxx::ExtensionManager&) {
    throw std::runtime_error("row fails");
}

void unknownThrowRow(moxx::ExtensionManager&) {
    throw 7;
}

std::vector<std::wstring> ids(bool encoders) {
    std::vector<std::wstring> out;
    if (encoders)
        moxx::ExtensionManager::instance()->listEncoderIds(out);
    else
        moxx::ExtensionManager::instance()->listDecoderIds(out);
    return out;
}

bool has(const std::vector<std::wstring>& list, const std::wstring& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

TEST(Registration, ListsTheOBJAndMTLFactoriesWithMeritOne) {
    StartedCodecs started;
    ASSERT_NE(started.library.handle, nullptr);
    const auto decoders = ids(false);
    const auto encoders = ids(true);
    EXPECT_TRUE(has(decoders, L"com.vorn.mox.codecs.OBJDecoder"));
    EXPECT_TRUE(has(decoders, L"com.vorn.mox.codecs.MTLDecoder"));
    EXPECT_TRUE(has(encoders, L"com.vorn.mox.codecs.OBJEncoder"));
    EXPECT_TRUE(has(encoders, L"com.vorn.mox.codecs.MTLEncoder"));
    EXPECT_FLOAT_EQ(OBJDecoderFactory::getInstance()->getMerit(), 1.0f);
    EXPECT_FLOAT_EQ(MTLDecoderFactory::getInstance()->getMerit(), 1.0f);
    for (const wchar_t* id : {L"com.vorn.mox.codecs.OBJEncoder", L"com.vorn.mox.codecs.MTLEncoder"}) {
        const mox::EncoderInfo* info = mox::createEncoderInfo(id);
        ASSERT_NE(info, nullptr);
        EXPECT_DOUBLE_EQ(info->getMerit(), 1.0);
        info->destroy();
    }
}

TEST(Registration, TheOBJDecoderTakesUpperCaseExtensionsButNotLongerOnes) {
    StartedCodecs started;
    const auto* factory = OBJDecoderFactory::getInstance();
    EXPECT_TRUE(factory->canHandleURI(moxx::URI::create(L"file:/x/A.OBJ")));
    EXPECT_FALSE(factory->canHandleURI(moxx::URI::create(L"file:/x/a.objx")));
    EXPECT_TRUE(MTLDecoderFactory::getInstance()->canHandleURI(moxx::URI::create(L"file:/x/lib.Mtl")));
}

TEST(Registration, AThrowingRowKeepsEarlierFactoriesAndSkipsLaterOnes) {
    Library library;
    testsupport::CapturingLogHandler log;
    const auto& list = codecs::registrationList();
    const std::vector<codecs::RegistrationRow> rows = {list[0], &throwingRow, list[1]};
    codecs::registerFactories(*moxx::ExtensionManager::instance(), rows);
    EXPECT_TRUE(logged(log, L"caught exception during codecs registration: row fails"));
    const auto decoders = ids(false);
    EXPECT_TRUE(has(decoders, L"com.vorn.mox.codecs.OBJDecoder"));
    EXPECT_FALSE(has(decoders, L"com.vorn.mox.codecs.MTLDecoder"));
    EXPECT_EQ(MTLDecoderFactory::getInstance(), nullptr);
}

TEST(Registration, AThrowOfAnotherKindGivesTheUnknownLine) {
    Library library;
    testsupport::CapturingLogHandler log;
    codecs::registerFactories(*moxx::ExtensionManager::instance(), {&unknownThrowRow});
    EXPECT_TRUE(logged(log, L"caught unknown exception during codecs registration"));
}

TEST(Registration, FactoriesAreMadeOnceAndForgottenWhenTheManagerDeletesThem) {
    {
        StartedCodecs started;
        const auto* first = OBJEncoderFactory::getInstance();
        ASSERT_NE(first, nullptr);
        codecs::registerFactories(*moxx::ExtensionManager::instance(), codecs::registrationList());
        EXPECT_EQ(OBJEncoderFactory::getInstance(), first);
    }
    EXPECT_EQ(OBJEncoderFactory::getInstance(), nullptr);
}

TEST(Registration, GDALIsReleasedOnlyWhenTheLibraryRegisteredIt) {
    GDALAllRegister();
    ASSERT_GT(GDALGetDriverCount(), 0);
    codecs::unregisterFactories();
    EXPECT_GT(GDALGetDriverCount(), 0);
    codecs::markGDALDriversRegistered();
    codecs::unregisterFactories();
    EXPECT_EQ(GDALGetDriverCount(), 0);
    EXPECT_FALSE(codecs::gdalDriversRegistered());
}

} // namespace

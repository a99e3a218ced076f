#include "UnitSupport.h"

#include "obj/OBJFactories.h"

#include <gdal.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace codecstest;

void throwingRow(moxx::ExtensionManager&) {
    throw std::runtime_error("row fails");
}

TEST(Registration, AThrowingRowKeepsEarlierFactoriesAndSkipsLaterOnes) {
    Library library;
    testsupport::CapturingLogHandler log;
    const auto& list = codecs::registrationList();
    const std::vector<codecs::RegistrationRow> rows = {list[0], &throwingRow, list[1]};
    codecs::registerFactories(*moxx::ExtensionManager::instance(), rows);
    EXPECT_TRUE(logged(log, L"caught exception during codecs registration: row fails"));
    const auto decoders = registeredIds(false);
    EXPECT_TRUE(listed(decoders, L"com.vorn.mox.codecs.OBJDecoder"));
    EXPECT_FALSE(listed(decoders, L"com.vorn.mox.codecs.MTLDecoder"));
    EXPECT_EQ(MTLDecoderFactory::getInstance(), nullptr);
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

/*
 * Exercises registering and unregistering the codecs' factories and the GDAL drivers that go with
 * them: a row that fails, repeated registration, and release with and without the library's own
 * mark. The extension manager, the factories' instances and GDAL's driver registry are shared by
 * the whole process, so what each test sees depends on the order of its calls.
 */
#include "TextureFixtures.h"
#include "UnitSupport.h"

#include "moxx/Decoder.h"
#include "moxx/Texture.h"
#include "moxx/URI.h"
#include "obj/OBJFactories.h"
#include "textures/gdal/GDALDriverRegistration.h"

#include <gdal.h>
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace {

using namespace codecstest;

// The text of this exception is what the log line in the next test ends with.
void throwingRow(moxx::ExtensionManager&) {
    throw std::runtime_error("row fails");
}

TEST(Registration, AThrowingRowKeepsEarlierFactoriesAndSkipsLaterOnes) {
    Library library;
    testsupport::CapturingLogHandler log;
    const auto& list = codecs::registrationList();
    // The throwing row stands between one that must take effect and one that must not be reached.
    const std::vector<codecs::RegistrationRow> rows = {list[0], &throwingRow, list[1]};
    codecs::registerFactories(*moxx::ExtensionManager::instance(), rows);
    EXPECT_TRUE(logged(log, L"caught exception during codecs registration: row fails"));
    const auto decoders = registeredIds(false);
    EXPECT_TRUE(listed(decoders, L"com.vorn.mox.codecs.OBJDecoder"));
    EXPECT_FALSE(listed(decoders, L"com.vorn.mox.codecs.MTLDecoder"));
    EXPECT_EQ(MTLDecoderFactory::getInstance(), nullptr);
}

// The inner block ends the core's life before the last check, which is when the instance pointer
// must have gone back to null.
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

// As a host registers the plug-in again after its release, and once more without one: the same
// factories serve on and none is made twice (a second set of GDAL decoders would bring a new list
// of their drivers), the released GDAL drivers come back for the first set, and the shutdown
// deletes every factory once.
TEST(Registration, RegisteringAgainMakesNoFactoryTwiceAndBringsTheReleasedDriversBack) {
    TextureFixtures fixtures;
    {
        StartedCodecs started;
        moxx::ExtensionManager& manager = *moxx::ExtensionManager::instance();
        // Ids, instance, driver names and driver count are taken before the first release, as the
        // state that each later registration has to restore.
        const auto decoders = registeredIds(false);
        const auto encoders = registeredIds(true);
        const auto* objEncoder = OBJEncoderFactory::getInstance();
        const auto gdalDecoders = textures::gdal::decodableDriverNames();
        const int drivers = GDALGetDriverCount();
        ASSERT_GT(drivers, 0);

        codecs::unregisterFactories();
        EXPECT_EQ(GDALGetDriverCount(), 0);
        // The first pass registers after a release, the second on top of a live registration; both
        // must end in the same state.
        for (int repeat = 0; repeat < 2; ++repeat) {
            codecs::registerFactories(manager, codecs::registrationList());
            EXPECT_EQ(registeredIds(false), decoders);
            EXPECT_EQ(registeredIds(true), encoders);
            EXPECT_EQ(OBJEncoderFactory::getInstance(), objEncoder);
            EXPECT_EQ(textures::gdal::decodableDriverNames(), gdalDecoders);
            EXPECT_EQ(GDALGetDriverCount(), drivers);
            EXPECT_TRUE(codecs::gdalDriversRegistered());
        }

        const std::string png = fixtures.bytes("rgb.png");
        const std::wstring key = L"zip:/pack/rgb.png";
        // Decoding a real image shows that the restored drivers work and are not merely counted.
        // The bytes come from the stream, so nothing has to exist at the key, which serves to
        // choose the decoder.
        const auto decoder = manager.createDecoder(mox::CT_TEXTURE, moxx::URI::create(key));
        ASSERT_NE(decoder, nullptr);
        std::istringstream in(png);
        std::vector<std::shared_ptr<moxx::Content>> results;
        std::wstring warnings;
        decoder->decode(results, in, nullptr, key, nullptr, warnings);
        ASSERT_EQ(results.size(), 1u);
        const auto texture = std::dynamic_pointer_cast<moxx::Texture>(results[0]);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->getWidth(), 5u);
        EXPECT_EQ(texture->getHeight(), 6u);
        // Released once more before the block ends, so that the core shuts down with the drivers
        // already gone.
        codecs::unregisterFactories();
    }
    EXPECT_EQ(OBJEncoderFactory::getInstance(), nullptr);
}

TEST(Registration, GDALIsReleasedOnlyWhenTheLibraryRegisteredIt) {
    GDALAllRegister();
    ASSERT_GT(GDALGetDriverCount(), 0);
    // GDAL was filled directly here, without the library's mark, so this release must leave the
    // drivers alone.
    codecs::unregisterFactories();
    EXPECT_GT(GDALGetDriverCount(), 0);
    // With the mark set, the same call empties the registry and clears the mark again.
    codecs::markGDALDriversRegistered();
    codecs::unregisterFactories();
    EXPECT_EQ(GDALGetDriverCount(), 0);
    EXPECT_FALSE(codecs::gdalDriversRegistered());
}

} // namespace

/*
 * Checks that starting and stopping the codecs leaves GDAL's driver registry as the host set it
 * up: the PNG driver registered beforehand stays the only one, and one texture decoder is offered
 * meanwhile.
 */
#include "UnitSupport.h"

#include "mox/DecoderInfo.h"
#include "mox/Extensions.h"

#include <gdal.h>
#include <gdal_frmts.h>
#include <gtest/gtest.h>

namespace {

using namespace codecstest;

// The host's drivers are registered before the core starts.
TEST(GDALDecoderFactory, HostDriversAreKeptAndNoneAdded) {
    GDALRegister_PNG();
    {
        StartedCodecs started;
        std::vector<std::wstring> ids;
        moxx::ExtensionManager::instance()->listDecoderIds(ids);
        std::size_t textureDecoders = 0;
        for (const auto& id : ids) {
            if (id.rfind(L"com.vorn.mox.codecs.", 0) != 0)
                continue; // the core's own decoders
            mox::Status status = mox::STATUS_OK;
            if (const mox::DecoderInfo* info = mox::createDecoderInfo(id.c_str(), &status)) {
                textureDecoders += info->getType() == mox::CT_TEXTURE;
                info->destroy();
            }
        }
        EXPECT_EQ(textureDecoders, 1u);
        EXPECT_EQ(GDALGetDriverCount(), 1);
    }
    EXPECT_EQ(GDALGetDriverCount(), 1); // the host's drivers stay registered
    // The core's shutdown has left the driver in place, so the test has to free the registry
    // itself.
    GDALDestroyDriverManager();
}

} // namespace

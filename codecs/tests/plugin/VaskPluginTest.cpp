/*
 * Encodes a 4x2 one-band raster with one no-data pixel into a memory callback, then judges the
 * single resulting block from outside the library. The path runs from a metadata map and validated
 * encoder options through encodeTexture to a temporary file, which a Python script decodes to
 * JSON. The assertions on that JSON therefore depend on the script's reading of the format, not on
 * a decoder from the library under test.
 */
#include "CodecsTestSupport.h"

#include "mox/EncoderInfo.h"
#include "mox/Extensions.h"
#include "mox/OutputCallbacks.h"
#include "mox/Textures.h"
#include "testsupport/Command.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using namespace codecstest;

// A host encodes a GREY8 raster with no-data through the shipped core and the loaded plug-in; the
// reference reader finds the blob, the invalid pixel and the values.
TEST(VaskPlugin, AHostWritesASingleBandTextureAsASecondFormatBlob) {
    Library library({L"" MOX_CODECS_DIR});
    ASSERT_NE(library.handle, nullptr);
    BuilderPtr metadata(mox::AttributeMapBuilder::create());
    metadata->setString(L"format", L"GREY8");
    metadata->setInt(L"width", 4);
    metadata->setInt(L"height", 2);
    const double noData[] = {9, 9, 9};
    // The value 9 occurs in pixels only at index 3, so the expected mask is 1,1,1,0,1,1,1,1 and
    // the valid count is 8 - 1 = 7.
    metadata->setFloatArray(L"noDataValue", noData, 3);
    const MapPtr description(metadata->createAttributeMap());
    const std::uint8_t pixels[] = {1, 2, 3, 9, 5, 6, 7, 8};

    const MapPtr options = validatedOptions(L"com.vorn.mox.codecs.VaskEncoder", [](mox::AttributeMapBuilder& b) {
        b.setString(L"textureName", L"dem.vask2");
        b.setString(L"vaskVersion", L"VASK_V2");
    });
    ASSERT_NE(options.get(), nullptr);

    mox::MemoryOutputCallbacks* memory =
        mox::MemoryOutputCallbacks::create(mox::SimpleOutputCallbacks::SE_UTF8, nullptr);
    EXPECT_EQ(mox::encodeTexture(description.get(), pixels, L"com.vorn.mox.codecs.VaskEncoder", options.get(), memory),
              mox::STATUS_OK);
    const auto blocks = blocksOf(*memory);
    memory->destroy();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].name, L"dem.vask2");

    testsupport::TempDir dir;
    const auto file = dir.path() / "dem.vask2";
    testsupport::writeFileBytes(file, blocks[0].bytes.data(), blocks[0].bytes.size());
    const auto result = testsupport::runCommand(std::string(MOX_SYSTEM_PYTHON) + " " +
                                                testsupport::shellQuote(MOX_CODECS_TEST_DATA "/read_vask2.py") + " " +
                                                testsupport::shellQuote(file.string()));
    // This has to stop the test on failure, since the next line parses the output as JSON.
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const auto blob = nlohmann::json::parse(result.output)[0]["blobs"][0];
    EXPECT_TRUE(blob["checksumOk"].get<bool>());
    EXPECT_EQ(blob["validCount"], 7);
    const std::vector<int> validity = blob["validity"];
    EXPECT_EQ(validity, (std::vector<int>{1, 1, 1, 0, 1, 1, 1, 1}));
    // Index 3 is left out because the pixel is invalid there and its stored value is not part of
    // the expectation.
    for (const int k : {0, 1, 2, 4, 5, 6, 7})
        EXPECT_EQ(blob["values"][k].get<double>(), pixels[k]) << k;
}

} // namespace

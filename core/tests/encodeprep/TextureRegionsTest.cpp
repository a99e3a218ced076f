// Texture regions carried with faces, and the atlas settings of a preparator.
#include "core/moxx/materials/TextureRegions.h"
#include "util/RuntimeErrorST.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Four consecutive doubles in coords make one region, so region r starts at coords[4 * r]; faces
// holds one region index per face.
TextureRegionSet regionSet(std::vector<double> coords, std::vector<std::uint32_t> faces) {
    TextureRegionSet set;
    set.regionCoords = std::move(coords);
    set.faceRegions = std::move(faces);
    return set;
}

} // namespace

TEST(TextureRegions, AppendingWithoutRegionsPadsEverySetWithZeros) {
    TextureRegionSets acc = {regionSet({0, 0, 1, 1}, {0, 0})};
    // Two accumulated faces plus three added ones need five entries; the null list still adds its
    // three zeros, so that entries and faces stay in step.
    appendTextureRegions(acc, nullptr, 2, 3);
    ASSERT_EQ(acc.size(), 1u);
    EXPECT_EQ(acc[0].faceRegions, (std::vector<std::uint32_t>{0, 0, 0, 0, 0}));
}

TEST(TextureRegions, AppendingMoreSetsStartsTheNewOnesAfterTheAccumulatedFaces) {
    TextureRegionSets acc = {regionSet({0, 0, 1, 1}, {0, 0})};
    const TextureRegionSets add = {regionSet({0, 0, 0.5, 0.5, 0, 0, 1, 1}, {1, 0, 1}),
                                   regionSet({2, 2, 3, 3}, {0, 0, 0})};
    appendTextureRegions(acc, &add, 2, 3);
    ASSERT_EQ(acc.size(), 2u);
    // Region 1 of add equals region 0 of acc; region 0 of add is new and becomes region 1.
    EXPECT_EQ(acc[0].faceRegions, (std::vector<std::uint32_t>{0, 0, 0, 1, 0}));
    EXPECT_EQ(acc[0].regionCoords.size(), 8u);
    // This set exists only in add: the first two zeros stand for the faces already accumulated,
    // the last three are its own.
    EXPECT_EQ(acc[1].faceRegions, (std::vector<std::uint32_t>{0, 0, 0, 0, 0}));
    EXPECT_EQ(acc[1].regionCoords, (std::vector<double>{2, 2, 3, 3}));

    TextureRegionSets empty;
    // With no sets yet, four zeros cover the earlier faces, and the indices 1, 0, 1 stay as they
    // are because the regions keep their order.
    appendTextureRegions(empty, &add, 4, 3);
    ASSERT_EQ(empty.size(), 2u);
    EXPECT_EQ(empty[0].faceRegions, (std::vector<std::uint32_t>{0, 0, 0, 0, 1, 0, 1}));
}

TEST(TextureRegions, MergeMatchesExactDoublesOnlyAndNeverNaN) {
    std::vector<double> acc = {0, 0, 1, 1};
    const double nan = std::nan("");
    // Six regions: the first matches acc, the second differs only in its last double, and the two
    // NaN regions match nothing, not even each other. Four are new, giving 5 * 4 = 20 doubles.
    const std::vector<double> add = {0,   0, 1, 1, 0, 0, 1, 1.0000001, nan, 0, 1, 1,
                                     nan, 0, 1, 1, 5, 5, 6, 6,         5,   5, 6, 6};
    const auto map = mergeRegionLists(acc, add);
    EXPECT_EQ(map.at(0), 0u);
    EXPECT_EQ(map.at(1), 1u);
    EXPECT_EQ(map.at(2), 2u);
    EXPECT_EQ(map.at(3), 3u);
    // Two equal appended regions map to one accumulated region.
    EXPECT_EQ(map.at(4), 4u);
    EXPECT_EQ(map.at(5), 4u);
    EXPECT_EQ(acc.size(), 20u);
}

TEST(TextureRegions, RemovedAndTriangulatedFacesKeepTheirEntries) {
    TextureRegionSets sets = {regionSet({}, {5, 6, 7, 8}), regionSet({}, {1, 2, 3, 4})};
    removeFaceRegions(sets, {1, 3});
    EXPECT_EQ(sets[0].faceRegions, (std::vector<std::uint32_t>{5, 7}));
    EXPECT_EQ(sets[1].faceRegions, (std::vector<std::uint32_t>{1, 3}));
    // Element i names the old face that new face i came from, so old face 0 gives two entries and
    // old face 1 gives three.
    remapFaceRegions(sets, {0, 0, 1, 1, 1});
    EXPECT_EQ(sets[0].faceRegions, (std::vector<std::uint32_t>{5, 5, 7, 7, 7}));
}

TEST(AtlasSettings, SideFromTheLowFiveBitsAndSidesAboveTheLimitFail) {
    moxx::EncodePreparator::PreparationFlags flags;
    EXPECT_EQ(makeAtlasSettings(flags).width, 2048u);
    EXPECT_EQ(makeAtlasSettings(flags.maxAtlasDim(16)).height, 65536u);
    // 36 & 31 is 4, and 2^4 is 16; bits above the low five are dropped.
    EXPECT_EQ(makeAtlasSettings(flags.maxAtlasDim(32 + 4)).width, 16u);
    EXPECT_EQ(makeAtlasSettings(flags.maxAtlasDim(0)).width, 1u);
    // -1 has the low bits 31: no negative shift, and the side is refused.
    EXPECT_THROW(makeAtlasSettings(flags.maxAtlasDim(-1)), util::RuntimeErrorST);
    EXPECT_THROW(makeAtlasSettings(flags.maxAtlasDim(17)), util::RuntimeErrorST);
    EXPECT_THROW(makeAtlasSettings(flags.maxAtlasDim(31)), util::RuntimeErrorST);
    // The flags still hold 31 from the refused call, so the side goes back to 11 before the other
    // settings can be read.
    const auto settings =
        makeAtlasSettings(flags.maxAtlasDim(11).atlasAddWrapBorder(false).atlasRepeatingTextures(true));
    EXPECT_FALSE(settings.addWrapBorder);
    EXPECT_TRUE(settings.repeatingTextures);
}

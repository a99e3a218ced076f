// The exported value types of encode preparation: flags, finalised records, pseudo ids.
#include "moxx/EncodePreparator.h"
#include "moxx/Reports.h"

#include <gtest/gtest.h>

#include <limits>

using Flags = moxx::EncodePreparator::PreparationFlags;
using Record = moxx::EncodePreparator::FinalizedInstance;

TEST(PreparationFlags, DefaultsReadBackExactly) {
    const Flags f;
    EXPECT_FALSE(f.instancing());
    EXPECT_TRUE(f.mergeByMaterial());
    EXPECT_FALSE(f.cutoutTextures());
    EXPECT_FALSE(f.createTextureAtlases());
    EXPECT_FALSE(f.atlasRepeatingTextures());
    // The side is stored as an exponent: 11 stands for the 2048 that makeAtlasSettings returns by
    // default.
    EXPECT_EQ(f.maxAtlasDim(), 11);
    EXPECT_TRUE(f.atlasAddWrapBorder());
    EXPECT_FALSE(f.forceAtlasing());
    EXPECT_EQ(f.maxTexSize(), 0u);
    EXPECT_FALSE(f.triangulate());
    EXPECT_FALSE(f.determineMeshProperties());
    EXPECT_TRUE(f.mergeVertices());
    EXPECT_TRUE(f.cleanupVertexNormals());
    EXPECT_TRUE(f.cleanupUVs());
    EXPECT_EQ(f.processVertexNormals(), moxx::VertexNormalProcessor::PASS);
    EXPECT_EQ(f.processHoles(), moxx::HoleProcessor::PASS);
    EXPECT_EQ(f.indexSharing(), Flags::INDICES_SEPARATE);
    // The f suffix is needed, since the float nearest 0.001 is not equal to the double 0.001 and
    // EXPECT_EQ allows no rounding.
    EXPECT_EQ(f.mergeToleranceVertices(), 0.001f);
    EXPECT_EQ(f.mergeToleranceNormals(), 0.001f);
    EXPECT_EQ(f.mergeToleranceUVs(), 0.0001f);
    for (int a = 0; a < 3; ++a)
        EXPECT_EQ(f.offset()[a], 0.0);
}

TEST(PreparationFlags, SettersChainOnOneObjectAndBothOffsetFormsAgree) {
    Flags f;
    // Comparing addresses shows that the setters return the object itself; had they returned
    // copies, the later settings of the chain would be lost on f.
    Flags& chained = f.instancing(false).mergeByMaterial(true).triangulate(true);
    EXPECT_EQ(&chained, &f);
    EXPECT_TRUE(f.triangulate());
    EXPECT_FALSE(f.instancing());

    Flags byValues, byPointer;
    byValues.offset(1.0, 2.0, 3.0);
    const double values[3] = {1.0, 2.0, 3.0};
    byPointer.offset(values);
    for (int a = 0; a < 3; ++a)
        EXPECT_EQ(byValues.offset()[a], byPointer.offset()[a]);
    // The getter points at the object's own copy.
    EXPECT_NE(byPointer.offset(), values);

    Flags copy;
    // Assigning over a default object must replace its zero offset, by copy and by move alike.
    copy = byValues;
    EXPECT_EQ(copy.offset()[2], 3.0);
    Flags moved;
    moved = std::move(copy);
    EXPECT_EQ(moved.offset()[1], 2.0);
}

TEST(EncodePreparatorStatics, PseudoShapeIdsWrapAndIdentityIsColumnMajorIdentity) {
    // The id is 4294967294 minus the index in unsigned 32-bit arithmetic: index 3 gives
    // 4294967291, and index 4294967295 wraps round to 4294967295, the value that also means no
    // shape id.
    EXPECT_EQ(moxx::EncodePreparator::getInitialShapePseudoShapeId(0), 4294967294u);
    EXPECT_EQ(moxx::EncodePreparator::getInitialShapePseudoShapeId(1), 4294967293u);
    EXPECT_EQ(moxx::EncodePreparator::getInitialShapePseudoShapeId(3), 4294967291u);
    EXPECT_EQ(moxx::EncodePreparator::getInitialShapePseudoShapeId(4294967295ull), Record::NO_SHAPE_ID);
    // Only the low 32 bits of the index count.
    EXPECT_EQ(moxx::EncodePreparator::getInitialShapePseudoShapeId(4294967296ull), 4294967294u);

    const std::vector<double>& id = moxx::EncodePreparator::IDENTITY;
    ASSERT_EQ(id.size(), 16u);
    // In a 4x4 matrix stored as 16 values the diagonal lies at 0, 5, 10 and 15, the multiples of
    // 5.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(id[i], (i % 5 == 0) ? 1.0 : 0.0) << i;
}

TEST(FinalizedInstance, DefaultHoldsTheNoValuesAndEmptyNames) {
    const Record r;
    EXPECT_EQ(r.getInitialShapeIndex(), Record::NO_INITIAL_SHAPE_INDEX);
    EXPECT_EQ(r.getShapeId(), Record::NO_SHAPE_ID);
    EXPECT_EQ(r.getPrototypeIndex(), Record::NO_PROTOTYPE_INDEX);
    EXPECT_EQ(Record::NO_INITIAL_SHAPE_INDEX, 4294967295u);
    EXPECT_EQ(Record::NO_PROTOTYPE_INDEX, -1);
    EXPECT_EQ(r.getInitialShapeName(), L"");
    EXPECT_EQ(r.getShapeName(), L"");
    EXPECT_FALSE(r.getGeometry());
    EXPECT_FALSE(r.getReports());
    EXPECT_TRUE(r.getTransformation().empty());
    // Without a geometry both queries answer false for the mesh indices tried, up to the largest
    // 64-bit value, instead of failing.
    for (std::uint64_t i :
         {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{5}, std::numeric_limits<std::uint64_t>::max()}) {
        EXPECT_FALSE(r.allMeshFacesConvex(i));
        EXPECT_FALSE(r.allMeshFacesPlanar(i));
    }
}

TEST(ReportsValues, MovedFromIsEmptyAndCopiesShareKeys) {
    moxx::Reports source;
    const auto key = std::make_shared<const std::wstring>(L"height");
    source.floats.emplace_back(key, 3.0);
    source.strings.emplace_back(key, std::make_shared<const std::wstring>(L"v"));
    // Copying duplicates the vectors but not the strings: the checks compare pointers, so equal
    // text in a new string would not pass. They must run before source is moved from.
    const moxx::Reports copy(source);
    EXPECT_EQ(copy.floats[0].first.get(), key.get());
    EXPECT_EQ(copy.strings[0].second.get(), source.strings[0].second.get());
    moxx::Reports moved(std::move(source));
    EXPECT_TRUE(source.bools.empty());
    EXPECT_TRUE(source.floats.empty());
    EXPECT_TRUE(source.strings.empty());
    EXPECT_EQ(moved.floats.size(), 1u);
    moxx::Reports& alias = moved;
    // Self-move through an alias. A standard vector may be left with unspecified contents by this,
    // so the single float is sure to survive only if the assignment handles the case itself.
    moved = std::move(alias);
    EXPECT_EQ(moved.floats.size(), 1u);
}

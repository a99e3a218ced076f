/*
 * Sends one extension mesh through the conversion to a core geometry and back, then compares the
 * result with the original. The mesh combines a hole, two materials and two UV sets, so a loss in
 * one of them shows up in a single pass. Vertices, face lists, UVs and materials are checked
 * separately.
 */
#include "GeometryTestSupport.h"

#include "core/moxx/geometry/MeshConversion.h"

#include <gtest/gtest.h>

namespace {

using namespace geotest;

TEST(GeometryRoundTrip, ExtensionToCoreAndBackKeepsTheMesh) {
    // An outer square with a square hole, a second face of another material, two UV sets.
    const ExtMesh source{
        .name = L"round",
        .vertices = {0.1, 0.2, 0.3, 4.1, 0.2, 0.3, 4.1, 4.2, 0.3, 0.1, 4.2, 0.3, 1.1, 1.2, 0.3,
                     1.1, 2.2, 0.3, 2.1, 2.2, 0.3, 2.1, 1.2, 0.3, 5.1, 0.2, 0.3, 5.1, 4.2, 0.3},
        .uvSets = {{0, 0, 1, 0, 1, 1, 0, 1, .25, .25, .25, .5, .5, .5, .5, .25, 1, 0, 1, 1},
                   {0, 0, 2, 0, 2, 2, 0, 2, .5, .5, .5, 1, 1, 1, 1, .5, 2, 0, 2, 2}},
        .faces = {{.vertices = {0, 1, 2, 3}, .holes = {1}, .material = 0, .uvs = {{0, 1, 2, 3}, {0, 1, 2, 3}}},
                  {.vertices = {4, 5, 6, 7}, .material = 0, .uvs = {{4, 5, 6, 7}, {4, 5, 6, 7}}},
                  {.vertices = {1, 8, 9, 2}, .material = 1, .uvs = {{1, 8, 9, 2}, {1, 8, 9, 2}}}},
        .materials = {extensionMaterial(coloured(0.5)), extensionMaterial(coloured(0.25))}};
    const auto original = source.make();

    CoreGeometryRef core;
    std::wstring report;
    convertMeshesToCoreGeometry(core, L"round", {original}, nullptr, &report, nullptr);
    // On failure the report is narrowed character by character, which is enough to print it.
    EXPECT_TRUE(report.empty()) << std::string(report.begin(), report.end());
    std::vector<std::shared_ptr<moxx::Mesh>> back;
    // The way back takes an offset too; zero keeps the positions comparable.
    const double zero[3] = {0, 0, 0};
    convertCoreGeometryToMeshes(core, {}, zero, back, nullptr);
    ASSERT_EQ(back.size(), 1u);
    const moxx::Mesh& result = *back[0];

    EXPECT_EQ(result.getName(), L"round");
    ASSERT_EQ(result.getVertexCoords().size(), original->getVertexCoords().size());
    // Core meshes store floats, so 0.1 comes back as the float nearest to it, widened to double.
    // The expected value takes the same detour, which allows an exact comparison.
    for (std::size_t i = 0; i < result.getVertexCoords().size(); ++i)
        EXPECT_EQ(result.getVertexCoords()[i], static_cast<double>(static_cast<float>(original->getVertexCoords()[i])));
    EXPECT_EQ(facesOf(result), facesOf(*original));
    // Reads as corner list, hole faces, material index and UV set count; the literal guards
    // against both sides being wrong alike.
    EXPECT_EQ(facesOf(result), "0,1,2,3/h1/m0/uv2 4,5,6,7/m0/uv2 1,8,9,2/m1/uv2");
    ASSERT_EQ(result.getUVSetsCount(), 2u);
    for (std::size_t s = 0; s < 2; ++s) {
        ASSERT_EQ(result.getUVCoords(s).size(), original->getUVCoords(s).size());
        // The UV values are multiples of 0.25, which a float holds exactly, so no rounding is
        // allowed for.
        for (std::size_t i = 0; i < result.getUVCoords(s).size(); ++i)
            EXPECT_EQ(result.getUVCoords(s)[i], original->getUVCoords(s)[i]);
        for (std::size_t f = 0; f < 3; ++f)
            EXPECT_EQ(listOf(result.getFaceUVIndices(f, s), result.getFaceUVCount(f, s)),
                      listOf(original->getFaceUVIndices(f, s), original->getFaceUVCount(f, s)));
    }
    ASSERT_EQ(result.getMaterials().size(), 2u);
    EXPECT_DOUBLE_EQ(redOf(result.getMaterials()[0]), 0.5);
    EXPECT_DOUBLE_EQ(redOf(result.getMaterials()[1]), 0.25);
}

} // namespace

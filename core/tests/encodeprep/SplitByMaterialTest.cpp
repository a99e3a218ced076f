// Splitting a mesh by its face-range materials.
#include "EncodePrepSupport.h"

#include "util/RuntimeErrorST.h"

#include <gtest/gtest.h>

using namespace encodeprep;

namespace {

// Runs splitByMaterial on small strips and a holed square whose faceRangeStarts and
// faceRangeMaterials assign materials to runs of faces. The tests check how faces are grouped, how
// parts are named and ordered, and what becomes of vertices, UV sets and holes. Each test builds
// its mesh, sets the two parallel tables and then splits, since a mesh without tables yields an
// empty list.
std::vector<std::unique_ptr<util::Mesh>> split(const util::Mesh& mesh) {
    std::vector<std::unique_ptr<util::Mesh>> out;
    mesh.splitByMaterial(out);
    return out;
}

} // namespace

TEST(SplitByMaterial, TwoMaterialsInThreeRangesGiveTwoNumberedMeshesInMaterialOrder) {
    const util::Material a = namedMaterial(L"A"), b = namedMaterial(L"B");
    auto mesh = quadStrip(4, namedMaterial(L"default"));
    // A range runs up to the next start: face 0 is A, faces 1 and 2 are B, face 3 is A again.
    mesh->faceRangeStarts = {0, 1, 3};
    mesh->faceRangeMaterials = {a, b, a};
    const auto parts = split(*mesh);
    ASSERT_EQ(parts.size(), 2u);
    // Parts are sorted by the materials' own values, so which one comes first is worked out here
    // rather than assumed.
    const bool aFirst = a.getOwnValues() < b.getOwnValues();
    const util::Mesh& ofA = *parts[aFirst ? 0 : 1];
    const util::Mesh& ofB = *parts[aFirst ? 1 : 0];
    // The number follows the position in the result, not the material.
    EXPECT_EQ(parts[0]->name, "strip_1");
    EXPECT_EQ(parts[1]->name, "strip_2");
    EXPECT_EQ(materialName(ofA.material), L"A");
    EXPECT_EQ(materialName(ofB.material), L"B");
    EXPECT_TRUE(ofA.faceRangeMaterials.empty());
    // Faces 0 and 3 do not touch: 8 vertices; faces 1 and 2 share an edge: 6.
    ASSERT_EQ(ofA.faces.size(), 2u);
    EXPECT_EQ(ofA.vertices.size(), 8u);
    // Face 3 of the strip starts at x = 3, which shows that A's second face is that one, with its
    // indices renumbered for the smaller vertex list.
    EXPECT_EQ(ofA.vertices[ofA.faces[1].vertexIndices[0]].x, 3.f);
    ASSERT_EQ(ofB.faces.size(), 2u);
    EXPECT_EQ(ofB.vertices.size(), 6u);
    EXPECT_EQ(ofB.uvSets.size(), util::Mesh::UV_SET_COUNT);
}

TEST(SplitByMaterial, OneMaterialKeepsTheNameAndNoTableGivesNothing) {
    auto mesh = quadStrip(2, namedMaterial(L"default"));
    EXPECT_TRUE(split(*mesh).empty());
    mesh->faceRangeStarts = {0, 1};
    // Two separately made but equal materials fall into one group, and a single part gets no
    // number.
    mesh->faceRangeMaterials = {namedMaterial(L"A"), namedMaterial(L"A")};
    const auto parts = split(*mesh);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0]->name, "strip");
    EXPECT_EQ(parts[0]->faces.size(), 2u);
}

TEST(SplitByMaterial, FacesBeforeTheFirstRangeKeepTheDefaultMaterial) {
    auto mesh = quadStrip(3, namedMaterial(L"default"));
    // Faces 0 and 1 lie before the first start and fall back to the mesh's own material; only face
    // 2 becomes A.
    mesh->faceRangeStarts = {2};
    mesh->faceRangeMaterials = {namedMaterial(L"A")};
    const auto parts = split(*mesh);
    ASSERT_EQ(parts.size(), 2u);
    std::size_t faces = 0;
    for (const auto& part : parts) {
        faces += part->faces.size();
        if (materialName(part->material) == L"default") {
            EXPECT_EQ(part->faces.size(), 2u);
        }
    }
    EXPECT_EQ(faces, 3u);
}

TEST(SplitByMaterial, HolesFollowTheirOuterFaceAndHolesOutsideTheGroupAreLeftOut) {
    auto mesh = squareWithHole(namedMaterial(L"default"));
    mesh->faceRangeStarts = {0};
    mesh->faceRangeMaterials = {namedMaterial(L"A")};
    auto parts = split(*mesh);
    ASSERT_EQ(parts.size(), 1u);
    // The list reads outer face 0, its hole face 1, then the end mark.
    EXPECT_EQ(parts[0]->holes, (util::Mesh::IndexList{0, 1, util::Mesh::HOLE_END}));

    // Now the hole face belongs to B, so A keeps the entry for its outer face with no hole in it.
    mesh->faceRangeStarts = {0, 1};
    mesh->faceRangeMaterials = {namedMaterial(L"A"), namedMaterial(L"B")};
    parts = split(*mesh);
    ASSERT_EQ(parts.size(), 2u);
    for (const auto& part : parts)
        if (materialName(part->material) == L"A") {
            EXPECT_EQ(part->holes, (util::Mesh::IndexList{0, util::Mesh::HOLE_END}));
        }

    // Face 7 does not exist in this mesh. The range tables are still set from the step above, so
    // the split gets as far as the holes and throws.
    mesh->holes = {0, 7, util::Mesh::HOLE_END};
    EXPECT_THROW(split(*mesh), util::RuntimeErrorST);
}

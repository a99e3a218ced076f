#include "MeshTestSupport.h"

#include "util/mesh/MeshMaterial.h"

#include <gtest/gtest.h>

namespace {

using namespace meshtest;
using List = Mesh::IndexList;
using util::haveEqualOwnValues;

// Two triangles over four vertices, face normals (0, 0, 1).
Mesh pair(const util::Material& material) {
    Mesh m("pair", material);
    m.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    m.faces = {face({0, 1, 2}), face({0, 2, 3})};
    m.updateFaceNormals();
    return m;
}

// The pair with two normals, (0, 0, 1) and (1, 0, 0), indexed per corner.
Mesh pairWithNormals(const util::Material& material) {
    Mesh x = pair(material);
    x.normals = {{0, 0, 1}, {1, 0, 0}};
    x.faces[0].normalIndices = {0, 0, 1};
    x.faces[1].normalIndices = {1, 1, 1};
    return x;
}

TEST(MeshAppend, IndicesMoveAndHoleEntriesShift) {
    Mesh a = pair(coloured(0.1));
    Mesh b = pair(coloured(0.1));
    b.holes = {0, 1, Mesh::HOLE_END};
    b.points.emplace_back(3u, V3(0.f, 1.f, 0.f));
    b.edges.emplace_back(0u, 2u, V3(0.f, 1.f, 0.f));
    a.getBoundingBox();
    a.append(b, true);
    EXPECT_EQ(a.vertices.size(), 8u);
    EXPECT_EQ(a.faces[3].vertexIndices, (List{4, 6, 7}));
    EXPECT_EQ(a.holes, (List{2, 3, Mesh::HOLE_END}));
    EXPECT_EQ(a.points[0].vertexIndices, (List{7}));
    EXPECT_EQ(a.edges[0].vertexIndices, (List{4, 6}));
    EXPECT_EQ(a.cache.boundingBox, nullptr);
}

TEST(MeshAppend, TextureCoordinatesShareOneBackFillAndGetOneFreshPerFace) {
    Mesh a = pair(coloured(0.1));
    Mesh b = pair(coloured(0.1));
    b.uvSets[2] = {{0.5f, 0.5f}, {0.7f, 0.5f}, {0.7f, 0.7f}, {0.5f, 0.7f}};
    b.faces[0].uvIndices.edit(2) = {0, 1, 2};
    b.faces[1].uvIndices.edit(2) = {0, 2, 3};
    a.append(b, false);
    // One (0, 0) shared by all old faces, then the other's coordinates.
    ASSERT_EQ(a.uvSets[2].size(), 5u);
    EXPECT_EQ(a.uvSets[2][0], (util::Vector2<float>(0.f, 0.f)));
    EXPECT_EQ(a.faces[0].uvIndices[2], (List{0, 0, 0}));
    EXPECT_EQ(a.faces[1].uvIndices[2], (List{0, 0, 0}));
    EXPECT_EQ(a.faces[2].uvIndices[2], (List{1, 2, 3}));
    EXPECT_EQ(a.faces[3].uvIndices[2], (List{1, 3, 4}));

    // Faces without set-2 indices appended to a mesh that uses set 2: one fresh (0, 0) each.
    a.append(pair(coloured(0.1)), false);
    ASSERT_EQ(a.uvSets[2].size(), 7u);
    EXPECT_EQ(a.faces[4].uvIndices[2], (List{5, 5, 5}));
    EXPECT_EQ(a.faces[5].uvIndices[2], (List{6, 6, 6}));
    EXPECT_TRUE(a.faces[5].uvIndices[0].empty());
}

TEST(MeshAppend, FiveNormalCases) {
    const util::Material m = coloured(0.1);
    auto withNormals = [&] { return pairWithNormals(m); };
    // 1. No faces here, normals there: the appended faces keep their indices.
    Mesh empty("e", m);
    empty.append(withNormals(), false);
    EXPECT_EQ(empty.normals.size(), 2u);
    EXPECT_EQ(empty.faces[0].normalIndices, (List{0, 0, 1}));
    // 1 with normals of its own: they stay in front and the indices are offset.
    Mesh loose("l", m);
    loose.normals = {{0, 1, 0}};
    loose.append(withNormals(), false);
    EXPECT_EQ(loose.normals.size(), 3u);
    EXPECT_EQ(loose.faces[1].normalIndices, (List{2, 2, 2}));
    EXPECT_EQ(loose.normals[2], V3(1.f, 0.f, 0.f));

    // 2. Both have normals: appended and offset.
    Mesh both = withNormals();
    both.append(withNormals(), false);
    EXPECT_EQ(both.normals.size(), 4u);
    EXPECT_EQ(both.faces[2].normalIndices, (List{2, 2, 3}));

    // 3. Normals here only: one new normal (the face normal) per appended face.
    Mesh here = withNormals();
    Mesh tilted = pair(m);
    tilted.faces[1].normal = {0.f, 1.f, 0.f};
    here.append(tilted, false);
    EXPECT_EQ(here.normals.size(), 4u);
    EXPECT_EQ(here.faces[2].normalIndices, (List{2, 2, 2}));
    EXPECT_EQ(here.faces[3].normalIndices, (List{3, 3, 3}));
    EXPECT_EQ(here.normals[3], V3(0.f, 1.f, 0.f));

    // 4. Normals there only: the existing faces get theirs first.
    Mesh there = pair(m);
    there.append(withNormals(), false);
    ASSERT_EQ(there.normals.size(), 4u);
    EXPECT_EQ(there.faces[0].normalIndices, (List{0, 0, 0}));
    EXPECT_EQ(there.faces[1].normalIndices, (List{1, 1, 1}));
    EXPECT_EQ(there.faces[2].normalIndices, (List{2, 2, 3}));
    EXPECT_EQ(there.normals[0], V3(0.f, 0.f, 1.f));

    // 5. Neither side: nothing.
    Mesh none = pair(m);
    none.append(pair(m), false);
    EXPECT_TRUE(none.normals.empty());
    EXPECT_TRUE(none.faces[3].normalIndices.empty());
}

TEST(MeshAppend, FiveRangeCases) {
    const util::Material red = coloured(0.9), green = coloured(0.5), blue = coloured(0.2);
    auto eq = [](const util::Material& a, const util::Material& b) { return haveEqualOwnValues(a, b); };

    // 1. Into an empty mesh: material and ranges are taken over.
    Mesh empty("e", blue);
    Mesh ranged = pair(red);
    ranged.faceRangeStarts = {0, 1};
    ranged.faceRangeMaterials = {red, green};
    empty.append(ranged, true);
    EXPECT_TRUE(eq(empty.material, red));
    EXPECT_EQ(empty.faceRangeStarts, (List{0, 1}));

    // 2. Neither has ranges: equal materials add nothing, different ones two ranges.
    Mesh same = pair(red);
    same.append(pair(red), true);
    EXPECT_TRUE(same.faceRangeStarts.empty());
    Mesh differ = pair(red);
    differ.append(pair(green), true);
    EXPECT_EQ(differ.faceRangeStarts, (List{0, 2}));
    EXPECT_TRUE(eq(differ.faceRangeMaterials[0], red) && eq(differ.faceRangeMaterials[1], green));
    EXPECT_TRUE(eq(differ.material, red));

    // 3. Ranges on the other side only; its first range matches this material and is skipped.
    Mesh plain = pair(red);
    plain.append(ranged, true);
    EXPECT_EQ(plain.faceRangeStarts, (List{0, 3}));
    EXPECT_TRUE(eq(plain.faceRangeMaterials[1], green));

    // 4. Ranges here only: a range for the other material unless it continues the last one.
    Mesh here = ranged;
    here.append(pair(green), true);
    EXPECT_EQ(here.faceRangeStarts, (List{0, 1}));
    here.append(pair(blue), true);
    EXPECT_EQ(here.faceRangeStarts, (List{0, 1, 4}));

    // 5. Both have ranges; the other's first range continues this mesh's last one.
    Mesh mine = ranged;
    Mesh theirs = pair(green);
    theirs.faceRangeStarts = {0, 1};
    theirs.faceRangeMaterials = {green, blue};
    mine.append(theirs, true);
    EXPECT_EQ(mine.faceRangeStarts, (List{0, 1, 3}));
    EXPECT_TRUE(eq(mine.faceRangeMaterials[2], blue));

    // Without withMaterials nothing changes.
    Mesh untouched = pair(red);
    untouched.append(pair(green), false);
    EXPECT_TRUE(untouched.faceRangeStarts.empty());
}

// Taking the other's faces must give the mesh a copy gives, in every normal and texture case.
TEST(MeshAppend, TakingTheFacesGivesWhatCopyingGives) {
    const util::Material m = coloured(0.1);
    auto withNormals = [&] { return pairWithNormals(m); };
    auto textured = [&] {
        Mesh x = pair(m);
        x.uvSets[1] = {{0.5f, 0.5f}, {0.7f, 0.5f}, {0.7f, 0.7f}};
        x.faces[1].uvIndices.edit(1) = {0, 1, 2};
        x.holes = {1, Mesh::HOLE_END};
        return x;
    };
    const std::vector<std::pair<Mesh, Mesh>> cases = {
        {Mesh("e", m), withNormals()}, {withNormals(), withNormals()}, {withNormals(), pair(m)},
        {pair(m), withNormals()},      {pair(m), textured()},          {textured(), pair(coloured(0.3))},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(c);
        Mesh copied = cases[c].first;
        Mesh taken = cases[c].first;
        Mesh other = cases[c].second;
        copied.append(other, true);
        taken.appendTaking(other, true);
        EXPECT_EQ(taken.vertices, copied.vertices);
        EXPECT_EQ(taken.normals, copied.normals);
        EXPECT_EQ(taken.uvSets, copied.uvSets);
        EXPECT_EQ(taken.holes, copied.holes);
        EXPECT_EQ(taken.faceRangeStarts, copied.faceRangeStarts);
        ASSERT_EQ(taken.faces.size(), copied.faces.size());
        for (std::size_t f = 0; f < taken.faces.size(); ++f) {
            EXPECT_EQ(taken.faces[f].vertexIndices, copied.faces[f].vertexIndices);
            EXPECT_EQ(taken.faces[f].normalIndices, copied.faces[f].normalIndices);
            EXPECT_EQ(taken.faces[f].uvIndices, copied.faces[f].uvIndices);
            EXPECT_EQ(taken.faces[f].normal, copied.faces[f].normal);
        }
    }
}

TEST(MeshAppend, AppendingAMeshToItself) {
    Mesh m = pair(coloured(0.1));
    m.append(m, false);
    EXPECT_EQ(m.faces.size(), 4u);
    EXPECT_EQ(m.faces[3].vertexIndices, (List{4, 6, 7}));
}

} // namespace

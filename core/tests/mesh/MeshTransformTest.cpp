#include "MeshTestSupport.h"

#include "util/mesh/MeshMaterial.h"

#include <gtest/gtest.h>

namespace {

using namespace meshtest;

// A unit square in z = 0 facing +z with vertex normals equal to its face normal, an edge and a
// point with normals.
Mesh flatSquare() {
    Mesh m = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {face({0, 1, 2, 3})});
    m.normals = {{0, 0, 1}};
    m.faces[0].normalIndices = {0, 0, 0, 0};
    m.uvSets[0] = {{0.f, 0.f}};
    m.faces[0].uvIndices.edit(0) = {0, 0, 0, 0};
    return m;
}

void expectNear(const V3& a, const V3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-6f);
    EXPECT_NEAR(a.y, b.y, 1e-6f);
    EXPECT_NEAR(a.z, b.z, 1e-6f);
}

TEST(MeshTransform, MirrorKeepsVertexAndFaceNormalsAgreeing) {
    const Mesh source = flatSquare();
    const Matrix<float> mirror = rotation(0.4f, 0.f, 0.f); // tilt first, so the normal is not on an axis
    Matrix<float> m;
    Matrix<float>::multiply(m, scale(-1.f, 1.f, 1.f), mirror);

    Mesh copy(source, m);
    expectNear(copy.normals[0], copy.faces[0].normal);
    Mesh inPlace = source;
    inPlace.transform(m);
    expectNear(inPlace.normals[0], inPlace.faces[0].normal);
    expectNear(inPlace.normals[0], copy.normals[0]);
    // The mirror turned the winding: the normal is the mirrored (0, -sin, cos) turned around.
    expectNear(copy.faces[0].normal, V3(0.f, std::sin(0.4f), -std::cos(0.4f)));
}

TEST(MeshTransform, NormalsGoThroughTheCofactorMatrix) {
    struct Case {
        const char* what;
        Matrix<float> m;
        V3 in, out;
    } cases[] = {
        {"translation", translation(1.f, 2.f, 3.f), {0.f, 0.f, 1.f}, {0.f, 0.f, 1.f}},
        {"scale", scale(2.f, 1.f, 1.f), {1.f, 1.f, 0.f}, {0.4472136f, 0.8944272f, 0.f}},
        {"mirror x on x", scale(-1.f, 1.f, 1.f), {1.f, 0.f, 0.f}, {1.f, 0.f, 0.f}},
        {"mirror x on y", scale(-1.f, 1.f, 1.f), {0.f, 1.f, 0.f}, {0.f, -1.f, 0.f}},
        {"flatten on x", scale(1.f, 1.f, 0.f), {1.f, 0.f, 0.f}, {0.f, 1.f, 0.f}},
        {"flatten on z", scale(1.f, 1.f, 0.f), {0.f, 0.f, 1.f}, {0.f, 0.f, 1.f}},
    };
    for (const Case& c : cases) {
        Mesh mesh("m", Mesh::VertexList{{1, 2, 3}}, Mesh::VertexList{c.in}, Mesh::PolygonList{});
        mesh.edges.emplace_back(0u, 0u, c.in);
        mesh.points.emplace_back(0u, c.in);
        Mesh copy(mesh, c.m);
        mesh.transform(c.m);
        for (const Mesh* result : {&copy, &mesh}) {
            expectNear(result->normals[0], c.out);
            expectNear(result->edges[0].normal, c.out);
            expectNear(result->points[0].normal, c.out);
        }
        EXPECT_EQ(mesh.vertices[0], c.m.transformPoint(V3(1.f, 2.f, 3.f))) << c.what;
    }
}

TEST(MeshTransform, CopyWithMaterialDropsTheRanges) {
    Mesh mesh = flatSquare();
    mesh.faceRangeStarts = {0};
    mesh.faceRangeMaterials = {coloured(0.3)};
    mesh.holes = {0, Mesh::HOLE_END};
    const util::Material replacement = coloured(0.7);
    Mesh replaced(mesh, translation(1.f, 0.f, 0.f), &replacement);
    EXPECT_TRUE(util::haveEqualOwnValues(replaced.material, replacement));
    EXPECT_TRUE(replaced.faceRangeStarts.empty() && replaced.faceRangeMaterials.empty());
    EXPECT_EQ(replaced.holes, mesh.holes);
    EXPECT_EQ(replaced.uvSets[0].size(), 1u);

    std::unique_ptr<Mesh> plain = mesh.createTransformed(translation(1.f, 0.f, 0.f));
    EXPECT_EQ(plain->faceRangeStarts, mesh.faceRangeStarts);
    EXPECT_EQ(plain->vertices[2], V3(2.f, 1.f, 0.f));
}

TEST(MeshTransform, GeometryOnlyCopyKeepsPointsOverEdgesOverFaces) {
    Mesh mesh = flatSquare();
    mesh.holes = {0, Mesh::HOLE_END};
    const Matrix<float> m = scale(-2.f, 1.f, 1.f);

    std::unique_ptr<Mesh> faces = mesh.createTransformedGeometryOnly(m);
    ASSERT_EQ(faces->faces.size(), 1u);
    EXPECT_TRUE(faces->normals.empty() && faces->faces[0].normalIndices.empty());
    EXPECT_TRUE(faces->uvSets[0].empty() && faces->faces[0].uvIndices[0].empty());
    EXPECT_EQ(faces->faces[0].normal, V3(0.f, 0.f, -1.f)); // recomputed from the mirrored corners
    EXPECT_EQ(faces->holes, mesh.holes);
    EXPECT_EQ(faces->vertices[1], V3(-2.f, 0.f, 0.f));

    mesh.edges.emplace_back(0u, 1u, V3(0.f, 1.f, 0.f));
    std::unique_ptr<Mesh> edges = mesh.createTransformedGeometryOnly(m);
    EXPECT_TRUE(edges->faces.empty() && edges->points.empty() && edges->holes.empty());
    ASSERT_EQ(edges->edges.size(), 1u);
    EXPECT_EQ(edges->edges[0].normal, V3(0.f, -1.f, 0.f));

    mesh.points.emplace_back(2u, V3(1.f, 0.f, 0.f));
    std::unique_ptr<Mesh> points = mesh.createTransformedGeometryOnly(m);
    EXPECT_TRUE(points->faces.empty() && points->edges.empty());
    ASSERT_EQ(points->points.size(), 1u);
    EXPECT_EQ(points->points[0].normal, V3(1.f, 0.f, 0.f));

    Mesh bare("b", Mesh::VertexList{{1, 1, 1}}, Mesh::PolygonList{});
    bare.holes = {0, Mesh::HOLE_END};
    std::unique_ptr<Mesh> nothing = bare.createTransformedGeometryOnly(m);
    EXPECT_TRUE(nothing->isEmpty());
    EXPECT_EQ(nothing->holes, bare.holes);
    EXPECT_EQ(nothing->vertices[0], V3(-2.f, 1.f, 1.f));
}

} // namespace

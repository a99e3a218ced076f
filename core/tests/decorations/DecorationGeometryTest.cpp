/*
 * Checks the matrices that turn mesh edges and points into small solid shapes, and the template
 * meshes these matrices are applied to. Matrices are not compared by element: the tests transform
 * the template's vertices and look at where they land, so a different but equivalent rotation
 * still passes. The edge tests reduce the unit cube to its bounding box, while the point test
 * measures distances on the shared sphere. The remaining tests fix the sphere's vertex and face
 * order and the cube's box.
 */
#include "util/mesh/DecorationGeometry.h"
#include "util/mesh/BasicCubeMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace {

using V = util::Vector3<float>;

void expectNear(const V& actual, const V& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The box of the unit cube's corners under m.
void boxOf(const util::Matrix<float>& m, V& lo, V& hi) {
    // Starts as an inverted box, so the first corner replaces both limits. This holds for
    // coordinates well inside plus or minus 1e30.
    lo = {1e30f, 1e30f, 1e30f};
    hi = {-1e30f, -1e30f, -1e30f};
    for (const V& c : util::unitCubeTemplate().vertices) {
        const V p = m.transformPoint(c);
        lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
        hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
    }
}

TEST(DecorationTransforms, EdgeBecomesAThinBoxAlongIt) {
    util::Mesh mesh;
    mesh.vertices = {{0, 0, 0}, {2, 0, 0}, {1, 1, 1}, {1, 1, 4}};
    mesh.edges.emplace_back(0, 1, V{0, 1, 0});
    mesh.edges.emplace_back(2, 3, V{1, 0, 0});
    std::vector<util::Matrix<float>> out;
    // The width 0.1 is the full thickness, so the box reaches 0.05 to each side of the edge while
    // its length stays exactly that of the edge.
    util::computeEdgeDecorationTransforms(mesh, util::Matrix<float>(), 0.1f, out);
    ASSERT_EQ(out.size(), 2u);
    V lo, hi;
    boxOf(out[0], lo, hi);
    expectNear(lo, {0, -0.05f, -0.05f});
    expectNear(hi, {2, 0.05f, 0.05f});
    // A second edge along z, under a world matrix that moves everything by (10, 0, 0).
    util::Matrix<float> w;
    w.translate(10, 0, 0);
    // The output vector still holds two matrices from the first call, and index 1 must again be
    // the second edge. That edge runs at x 1, y 1 from z 1 to 4. Moved by 10 and widened by 0.1
    // each way, x spans 10.9 to 11.1.
    util::computeEdgeDecorationTransforms(mesh, w, 0.2f, out);
    boxOf(out[1], lo, hi);
    expectNear(lo, {10.9f, 0.9f, 1});
    expectNear(hi, {11.1f, 1.1f, 4});
}

TEST(DecorationTransforms, PointBecomesASphereAroundIt) {
    util::Mesh mesh;
    mesh.vertices = {{1, 2, 3}};
    mesh.points.emplace_back(0, V{0, 1, 0});
    std::vector<util::Matrix<float>> out;
    // The size 0.2 is a diameter, which is why the vertices are expected 0.1 from the point.
    util::computePointDecorationTransforms(mesh, util::Matrix<float>(), 0.2f, out);
    ASSERT_EQ(out.size(), 1u);
    const util::Mesh& sphere = util::getSphereDecorationMesh();
    for (const V& v : sphere.vertices) {
        const V p = out[0].transformPoint(v);
        EXPECT_NEAR((p - V{1, 2, 3}).length(), 0.1f, 1e-4f);
    }
    // Its y axis follows the normal: the top pole lies above the point.
    expectNear(out[0].transformPoint(sphere.vertices[25]), {1, 2.1f, 3});
}

TEST(DecorationSphere, LayoutAndOneSharedMesh) {
    const util::Mesh* first = nullptr;
    std::vector<std::thread> threads;
    // Each thread writes its own element, so the vector needs no lock. It is read after the joins.
    std::vector<const util::Mesh*> seen(4, nullptr);
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] { seen[i] = &util::getSphereDecorationMesh(); });
    for (auto& t : threads)
        t.join();
    first = seen[0];
    for (const auto* mesh : seen)
        EXPECT_EQ(mesh, first);
    const util::Mesh& s = *first;
    EXPECT_EQ(s.name, "Sphere");
    ASSERT_EQ(s.vertices.size(), 26u);
    EXPECT_EQ(s.normals.size(), 26u);
    ASSERT_EQ(s.faces.size(), 32u);
    for (std::size_t f = 0; f < 32; ++f)
        EXPECT_EQ(s.faces[f].vertexIndices.size(), f < 16 ? 4u : 3u) << f;
    // This vertex lies 45 degrees below the equator: its ring has radius 0.5 * cos 45 = 0.353553
    // and height 0.5 - 0.353553 = 0.146447.
    expectNear(s.vertices[0],
               {0.5f + 0.353553f * std::cos(-0.785398f), 0.146447f, 0.5f + 0.353553f * std::sin(-0.785398f)});
    expectNear(s.vertices[24], {0.5f, 0, 0.5f});
    // Every vertex on the sphere, every face normal pointing outwards.
    for (const V& v : s.vertices)
        EXPECT_NEAR((v - V{0.5f, 0.5f, 0.5f}).length(), 0.5f, 1e-5f);
    for (const auto& face : s.faces) {
        V centre{0, 0, 0};
        for (auto i : face.vertexIndices)
            centre = centre + s.vertices[i] * (1.f / static_cast<float>(face.vertexIndices.size()));
        EXPECT_GT(V::dot(face.normal, centre - V{0.5f, 0.5f, 0.5f}), 0.f);
    }
}

TEST(BasicCubeMesh, SetBoxSpansTheBox) {
    util::BasicCubeMesh cube;
    // The second argument is a size, not a corner: -1 + 2 gives the maximum x of 1, and 0 + 3 the
    // maximum y of 3.
    cube.setBox({-1, 0, -1}, {2, 3, 2});
    const auto& box = cube.getBoundingBox();
    expectNear(box.min, {-1, 0, -1});
    expectNear(box.max, {1, 3, 1});
    expectNear(cube.vertices[6], {1, 3, 1});
}

} // namespace

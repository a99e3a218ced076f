// Geometry-wide clean-up and reduction on copies in scope space.
#include "MeshOpsSupport.h"
#include "util/mesh/CoreGeometry.h"

#include <gtest/gtest.h>

using namespace meshops;

namespace {

CoreGeometryRef geometryOf(Mesh mesh) {
    return CoreGeometryRef(new CoreGeometry("g", std::make_unique<Mesh>(mesh)));
}

// The size matrix that keeps the geometry at its own size in scope space.
Matrix<float> sizeOf(const CoreGeometry& g) {
    const util::AABB<float> box = g.getBoundingBox();
    const V3 e = box.max - box.min;
    return scale(e.x > 0 ? e.x : 1, e.y > 0 ? e.y : 1, e.z > 0 ? e.z : 1);
}

// Two triangles whose nearest corners lie `gap` apart.
Mesh nearTriangles(float gap) {
    return meshOf({{0, 0, 0}, {5, 0, 0}, {0, 5, 0}, {0, 0, gap}, {5, 0, 10}, {0, 5, 10}},
                  {face({0, 1, 2}), face({3, 4, 5})});
}

// A 4 x 4 square at x = 20 whose side x = 24 runs through (24 + 2 dx, 2), bent by atan(dx) on
// each side.
Mesh bentSquare(float dx) {
    return meshOf({{20, 0, 0}, {24, 0, 0}, {24 + 2 * dx, 2, 0}, {24, 4, 0}, {20, 4, 0}}, {face({0, 1, 2, 3, 4})});
}

} // namespace

TEST(CoreGeometryCleanup, ResultsAndHandles) {
    // Without meshes nothing is left: -1 and the handle keeps its geometry.
    CoreGeometryRef none(new CoreGeometry("g", CoreGeometry::MeshList{}));
    CoreGeometry* before = none.get();
    EXPECT_EQ(CoreGeometry::cleanup(none, Matrix<float>(), 3, 0.f), -1);
    EXPECT_EQ(none.get(), before);

    // Nothing to do: 0 and the very same object.
    CoreGeometryRef plain = geometryOf(bentSquare(0.5f));
    before = plain.get();
    EXPECT_EQ(CoreGeometry::cleanup(plain, sizeOf(*plain), 0, 0.f), 0);
    EXPECT_EQ(plain.get(), before);

    // A duplicate face and no vertex to merge still counts as a change (the copy is kept).
    Mesh doubled = bentSquare(0.5f);
    doubled.faces.push_back(doubled.faces[0]);
    CoreGeometryRef shared = geometryOf(doubled);
    CoreGeometryRef other = shared;
    EXPECT_EQ(CoreGeometry::cleanup(shared, sizeOf(*shared), 2, 0.f), 1);
    EXPECT_NE(shared.get(), other.get());
    EXPECT_EQ(shared->meshes[0]->faces.size(), 1u);
    // The other holder's geometry is untouched.
    EXPECT_EQ(other->meshes[0]->faces.size(), 2u);
}

TEST(CoreGeometryCleanup, ToleranceScales) {
    struct Case {
        float tolerance, gap, dx;
        int result;
    };
    // Distances 0.0008 (t = 0) to 1 (t = 1); angles 0.1 to 10 degrees.
    const Case cases[] = {
        {0.f, 0.0007f, 0.5f, 1},    {0.f, 0.0009f, 0.5f, 0},     {1.f, 0.95f, 0.5f, 1}, {1.f, 1.05f, 0.5f, 0},
        {0.f, 3.f, std::tan(0.04f * 3.14159265f / 180.f), 1}, {0.f, 3.f, std::tan(0.06f * 3.14159265f / 180.f), 0},
        {1.f, 3.f, std::tan(4.9f * 3.14159265f / 180.f), 1},  {1.f, 3.f, std::tan(5.1f * 3.14159265f / 180.f), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tolerance << " " << c.gap << " " << c.dx);
        Mesh m = nearTriangles(c.gap);
        m.append(bentSquare(c.dx), false);
        CoreGeometryRef g = geometryOf(m);
        EXPECT_EQ(CoreGeometry::cleanup(g, sizeOf(*g), 0, c.tolerance), c.result);
    }
}

TEST(CoreGeometryReduce, Fractions) {
    // A 4 x 4 grid of quads: 25 vertices, 9 of them inside.
    Mesh grid("grid");
    for (int y = 0; y <= 4; ++y)
        for (int x = 0; x <= 4; ++x)
            grid.vertices.push_back({float(x), float(y), 0.1f * float((x * y) % 3)});
    for (std::uint32_t y = 0; y < 4; ++y)
        for (std::uint32_t x = 0; x < 4; ++x)
            grid.faces.push_back(face({y * 5 + x, y * 5 + x + 1, (y + 1) * 5 + x + 1, (y + 1) * 5 + x}));
    grid.updateFaceNormals();

    CoreGeometry none("g", std::make_unique<Mesh>(grid));
    EXPECT_EQ(none.reduce(0.f), 0u);
    EXPECT_EQ(none.reduce(std::nanf("")), 0u);
    EXPECT_EQ(none.meshes[0]->vertices.size(), 25u);

    CoreGeometry half("g", std::make_unique<Mesh>(grid));
    const std::uint64_t removed = half.reduce(0.2f);
    EXPECT_EQ(removed, 5u);
    EXPECT_EQ(half.meshes[0]->vertices.size(), 20u);

    CoreGeometry all("g", std::make_unique<Mesh>(grid));
    const std::uint64_t most = all.reduce(1.f);
    EXPECT_GT(most, 0u);
    EXPECT_LE(most, 22u);
    EXPECT_EQ(all.meshes[0]->vertices.size(), 25u - most);
    EXPECT_GE(all.meshes[0]->vertices.size(), 3u);
}

// Edge attributes: the value of the initial-shape edge under a shape.
#include "../shape/ShapeTestSupport.h"

#include "util/mesh/CoreGeometry.h"
#include "vm/EdgeAttributes.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace shapetest;

// A shape whose object-space positions are the mesh's own.
std::unique_ptr<Shape> placedAsIs(std::unique_ptr<Mesh> mesh) {
    auto shape = std::make_unique<Shape>();
    const util::AABB<float> box = mesh->getBoundingBox();
    shape->setGeometry(geometryOf(std::move(mesh)));
    shape->scopeTranslation = box.min;
    shape->scopeSize = box.max - box.min;
    return shape;
}

// An upward lot through the given corners (y = 0), edge k from corner k to corner k + 1.
std::unique_ptr<Shape> lot(const Mesh::VertexList& corners) {
    Mesh::IndexList loop;
    for (std::uint32_t i = 0; i < corners.size(); ++i)
        loop.push_back(i);
    auto mesh = meshOf(corners, {Mesh::Polygon(loop)});
    EXPECT_GT(mesh->faces[0].normal.y, 0.f);
    return placedAsIs(std::move(mesh));
}

// A wall of height 5 standing on the segment a-b of the ground, facing `out`.
std::unique_ptr<Shape> wall(const V3& a, const V3& b, const V3& out) {
    auto mesh = meshOf({a, b, b + V3(0, 5, 0), a + V3(0, 5, 0)}, {face({0, 1, 2, 3})});
    mesh->faces[0].normal = out;
    return placedAsIs(std::move(mesh));
}

EdgeAttributes storeOf(const Shape& root, std::vector<double> values) {
    auto floats = std::make_unique<EdgeAttributes::FloatMap>();
    (*floats)[L"width"] = std::move(values);
    return EdgeAttributes(&root, nullptr, std::move(floats), nullptr);
}

const Mesh::VertexList SQUARE{{0, 0, 0}, {0, 0, 10}, {10, 0, 10}, {10, 0, 0}};

TEST(EdgeAttributes, EachSideGetsTheValueOfItsEdge) {
    const auto root = lot(SQUARE);
    const std::unique_ptr<Shape> walls[] = {
        wall({0, 0, 0}, {0, 0, 10}, {-1, 0, 0}), wall({0, 0, 10}, {10, 0, 10}, {0, 0, 1}),
        wall({10, 0, 10}, {10, 0, 0}, {1, 0, 0}), wall({10, 0, 0}, {0, 0, 0}, {0, 0, -1})};
    EdgeAttributes four = storeOf(*root, {1, 2, 3, 4});
    EdgeAttributes one = storeOf(*root, {7});
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(four.getFloat(*walls[k], L"width"), double(k + 1)) << k;
        EXPECT_EQ(one.getFloat(*walls[k], L"width"), k == 0 ? 7.0 : 0.0) << k;
    }
    // Types and names apart.
    EXPECT_FALSE(four.getBool(*walls[0], L"width"));
    EXPECT_EQ(four.getString(*walls[0], L"width"), L"");
    EXPECT_EQ(four.getFloat(*walls[0], L"/edgeattr/width"), 0.0);
    // A flat roof is matched along its first polygon's first side, which runs along edge 0.
    auto roof = placedAsIs(meshOf({{0, 5, 0}, {0, 5, 10}, {10, 5, 10}, {10, 5, 0}}, {face({0, 1, 2, 3})}));
    EXPECT_EQ(four.getFloat(*roof, L"width"), 1.0);
}

TEST(EdgeAttributes, TheLongerValueUnderAShapeWins) {
    // Edges 0 (4 long) and 1 (6 long) run along x = 0 under one wall.
    const auto root = lot({{0, 0, 0}, {0, 0, 4}, {0, 0, 10}, {10, 0, 10}, {10, 0, 0}});
    const auto facade = wall({0, 0, 0}, {0, 0, 10}, {-1, 0, 0});
    EXPECT_EQ(storeOf(*root, {1, 2, 3, 4, 5}).getFloat(*facade, L"width"), 2.0);
    EXPECT_EQ(storeOf(*root, {2, 1}).getFloat(*facade, L"width"), 1.0);
    // Only the shorter piece has a value: the valueless one is longer.
    EXPECT_EQ(storeOf(*root, {1}).getFloat(*facade, L"width"), 0.0);
}

TEST(EdgeAttributes, OneRootMeshForAllThreads) {
    const auto root = lot(SQUARE);
    EdgeAttributes store = storeOf(*root, {1, 2, 3, 4});
    std::vector<const Mesh*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&, t] { seen[t] = &store.getRootMesh(); });
    for (std::thread& t : threads)
        t.join();
    for (const Mesh* mesh : seen)
        EXPECT_EQ(mesh, seen[0]);
    EXPECT_EQ(seen[0]->faces.size(), 1u);
}

} // namespace

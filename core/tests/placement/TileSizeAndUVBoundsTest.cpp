/*
 * Checks two numeric helpers that need no rule processor: the tile size along one scope axis, and
 * the range of texture coordinates in a geometry. The first is a plain table of calls on one
 * shape. The second builds three meshes, edits their coordinate sets and asks the merged geometry
 * for the range of one set and one coordinate.
 */
#include "../shape/ShapeTestSupport.h"
#include "builtins/transforms/ProjectionTileSize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace shapetest;

TEST(ProjectionTileSize, KindsOnOneAxis) {
    Shape shape;
    // The negative y extent shows where the sign counts: kind 1 multiplies by the signed extent,
    // as does kind 2 with value 0 (-10), while kind 2 with 3 or -3 gives a positive 10/3.
    shape.scopeSize = {10.f, -10.f, 4.f};
    struct Case {
        int axis;
        std::int32_t kind;
        double value, expected;
    } cases[] = {
        {0, 0, 3.0, 3.0},         {0, 1, 0.5, 5.0},  {2, 1, -2.0, -8.0},      {0, 2, 3.0, 10.0 / 3.0},
        {0, 2, 30.0, 10.0},       {0, 2, 0.0, 10.0}, {1, 2, 3.0, 10.0 / 3.0}, {1, 2, 0.0, -10.0},
        {1, 2, -3.0, 10.0 / 3.0}, {0, 3, 7.0, 0.0},  {0, 9, 7.0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(projectionTileSize(c.axis, shape, c.kind, c.value), c.expected)
            << "axis " << c.axis << " kind " << c.kind << " value " << c.value;
}

TEST(CoreGeometryUVBounds, MergesOverMeshesAndSkipsUnreferencedSets) {
    auto a = box({0, 0, 0}, {1, 1, 1});
    auto b = box({0, 0, 0}, {1, 1, 1});
    a->uvSets[1] = {{0.5f, -1.f}, {2.f, 3.f}};
    a->faces[0].uvIndices.edit(1) = {0, 1, 0, 1};
    b->uvSets[1] = {{-4.f, 9.f}};
    b->faces[2].uvIndices.edit(1) = {0, 0, 0, 0};
    // Coordinates no face references do not count.
    b->uvSets[1].push_back({100.f, 100.f});
    CoreGeometry::MeshList meshes;
    meshes.push_back(std::move(a));
    meshes.push_back(std::move(b));
    meshes.push_back(box({0, 0, 0}, {1, 1, 1}));
    CoreGeometryRef g = geometryOf(std::move(meshes));

    // getUVBounds widens the range it is given, so both ends start inverted and must be reset
    // before the next call.
    float lo = std::numeric_limits<float>::max(), hi = -std::numeric_limits<float>::max();
    g->getUVBounds(1, 0, lo, hi);
    EXPECT_EQ(lo, -4.f);
    EXPECT_EQ(hi, 2.f);
    lo = std::numeric_limits<float>::max(), hi = -std::numeric_limits<float>::max();
    g->getUVBounds(1, 1, lo, hi);
    EXPECT_EQ(lo, -1.f);
    EXPECT_EQ(hi, 9.f);
    // A set no face references leaves the starting values.
    lo = std::numeric_limits<float>::max(), hi = -std::numeric_limits<float>::max();
    g->getUVBounds(0, 0, lo, hi);
    EXPECT_EQ(lo, std::numeric_limits<float>::max());
    EXPECT_EQ(hi, -std::numeric_limits<float>::max());
}

} // namespace

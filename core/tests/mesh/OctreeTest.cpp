#include "util/mesh/DuplicatePoints.h"
#include "util/mesh/PointOctree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using V3 = util::Vector3<float>;

TEST(MeshOctree, DepthForCount) {
    struct Case {
        std::uint64_t count;
        int depth;
    } cases[] = {{1, 1}, {2, 2}, {9, 2}, {10, 3}, {73, 3}, {74, 4}, {1000, 5}, {100000, 7}};
    for (const Case& c : cases)
        EXPECT_EQ(util::octreeDepthForCount(c.count), c.depth) << c.count;
    EXPECT_EQ(util::mergeOctreeDepth(1), 3);
    EXPECT_EQ(util::mergeOctreeDepth(100000000), 8);
}

TEST(MeshOctree, DepthStartsAtOneLevel) {
    const std::vector<V3> points{{0, 0, 0}, {1, 1, 1}};
    util::PointOctree flat(0, points, 0);
    EXPECT_EQ(flat.getDepth(), 1);
    EXPECT_EQ(flat.getNodeCount(), 1u);
    std::vector<util::PointOctreeEntry> found;
    flat.findWithinRadius(V3(1.f, 1.f, 1.f), 0.f, found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].index, 1u);
}

TEST(MeshOctree, HalfSizeAndMargins) {
    const std::vector<V3> points{{0, 0, 0}, {4, 1, 2}};
    util::PointOctree octree(3, points, 0);
    EXPECT_EQ(octree.getCenter(), V3(2.f, 0.5f, 1.f));
    EXPECT_FLOAT_EQ(octree.getHalfSize(), (4.f + 0.01f) * 0.5f * 1.01f);
    // Each margin is the smallest 1e-8 * 2^k that changes the cube's bounds in float.
    for (int a = 0; a < 3; ++a) {
        const float w = octree.getMinHalfWidth()[a];
        const float hi = octree.getCenter()[a] + octree.getHalfSize();
        const float lo = octree.getCenter()[a] - octree.getHalfSize();
        EXPECT_NE(hi - w, hi + w);
        EXPECT_NE(lo - w, lo + w);
        EXPECT_TRUE(hi - w / 2 == hi + w / 2 || lo - w / 2 == lo + w / 2);
    }
}

TEST(MeshOctree, RadiusQueryMatchesAScan) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-3.f, 3.f);
    std::vector<V3> points(5000);
    for (V3& p : points)
        p = {coordinate(random), coordinate(random), coordinate(random)};
    points[10] = points[20]; // coincident points
    util::PointOctree octree(5, points, 100);
    for (std::size_t q = 0; q < points.size(); q += 97) {
        const float radius = 0.3f;
        std::vector<util::PointOctreeEntry> found;
        octree.findWithinRadius(points[q], radius, found);
        std::vector<std::uint64_t> got;
        for (const auto& e : found)
            got.push_back(e.index);
        std::sort(got.begin(), got.end());
        std::vector<std::uint64_t> expected;
        for (std::size_t i = 100; i < points.size(); ++i) {
            double dx = double(points[i].x) - points[q].x, dy = double(points[i].y) - points[q].y,
                   dz = double(points[i].z) - points[q].z;
            if (dx * dx + dy * dy + dz * dz <= double(radius) * radius)
                expected.push_back(i);
        }
        EXPECT_EQ(got, expected) << q;
    }
}

TEST(MeshOctree, CrowdedLeavesGetNestedOctrees) {
    // All copies of one point land in one leaf that holds every point: not refined.
    const std::vector<V3> copies(25000, V3(1.f, 2.f, 3.f));
    util::PointOctree same(3, copies, 0);
    EXPECT_EQ(same.getSubOctreeCount(), 0u);
    std::vector<util::PointOctreeEntry> found;
    same.findWithinRadius(V3(1.f, 2.f, 3.f), 0.f, found);
    EXPECT_EQ(found.size(), 25000u);

    // 20000 points spread evenly over depth 2: no leaf above 10000.
    std::vector<V3> even;
    for (int i = 0; i < 20000; ++i)
        even.push_back({float(i % 2), float((i / 2) % 2), float((i / 4) % 2)});
    EXPECT_EQ(util::PointOctree(2, even, 0).getSubOctreeCount(), 0u);

    // 15000 points in one corner and one far away: the crowded leaf is refined, and queries
    // through the nested octree still find everything in range.
    std::vector<V3> crowded;
    for (int i = 0; i < 15000; ++i)
        crowded.push_back({0.001f * float(i % 100), 0.001f * float(i / 100), 0.f});
    crowded.push_back({100.f, 100.f, 100.f});
    util::PointOctree refined(3, crowded, 0);
    EXPECT_EQ(refined.getSubOctreeCount(), 1u);
    found.clear();
    refined.findWithinRadius(V3(0.05f, 0.05f, 0.f), 0.0015f, found);
    EXPECT_EQ(found.size(), 9u);
}

TEST(MeshOctree, FindDuplicatePointsScanAndOctree) {
    // Existing points 0, 1; from index 2: a copy of 0, a new point, a copy of the new point.
    const std::vector<V3> points{{0, 0, 0}, {5, 0, 0}, {0, 0, 0.001f}, {9, 9, 9}, {9, 9, 9.001f}};
    std::vector<std::uint32_t> map, representatives;
    EXPECT_EQ(util::findDuplicatePoints(points, map, representatives, 0.01f, 2), 2u);
    EXPECT_EQ(map, (std::vector<std::uint32_t>{0, 2, 2}));
    EXPECT_EQ(representatives, (std::vector<std::uint32_t>{3, 0, 0}));

    // The same choices through the octree: 1000 points, 200 from the start.
    std::vector<V3> many;
    for (int i = 0; i < 1000; ++i)
        many.push_back({float(i), 0.f, 0.f});
    many[900] = many[3];
    many[901] = {0.f, 0.f, 0.f};
    many[902] = many[901];
    EXPECT_TRUE(util::useOctreeForMerging(1000, 200));
    EXPECT_FALSE(util::useOctreeForMerging(1000, 119));
    EXPECT_EQ(util::findDuplicatePoints(many, map, representatives, 0.01f, 800), 3u);
    ASSERT_EQ(map.size(), 200u);
    ASSERT_EQ(representatives.size(), 200u);
    EXPECT_EQ(map[100], 3u);
    EXPECT_EQ(map[101], 0u);
    EXPECT_EQ(map[102], 0u);
    EXPECT_EQ(map[103], 900u);
    EXPECT_EQ(representatives.front(), 800u);
    EXPECT_EQ(representatives[196], 999u);

    std::vector<V3> nan = many;
    nan[950] = {std::nanf(""), 1.5f, 2.f};
    try {
        util::findDuplicatePoints(nan, map, representatives, 0.01f, 800);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Merge failed : Vertex (nan, 1.5, 2) not found in octree.");
    }
}

// A chain a - b - c whose ends lie farther apart than the tolerance: the direct scan follows b
// and puts c with a, the octree gives a's neighbourhood to a and keeps c apart. So the count of
// candidates decides which search runs.
TEST(MeshOctree, SearchChosenByCandidateCount) {
    std::vector<V3> points;
    for (int i = 0; i < 1000; ++i)
        points.push_back({float(i), 0.f, 0.f});
    points[997] = {500.5f, 0.f, 0.f};
    points[998] = {500.508f, 0.f, 0.f};
    points[999] = {500.516f, 0.f, 0.f};
    struct Case {
        std::size_t start;
        std::size_t merged;
        std::uint32_t lastPointGoesTo;
    } cases[] = {{800, 1, 998}, {881, 2, 997}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        std::vector<std::uint32_t> map, representatives;
        EXPECT_EQ(util::findDuplicatePoints(points, map, representatives, 0.01f, c.start), c.merged);
        EXPECT_EQ(map[998 - c.start], 997u);
        EXPECT_EQ(map[999 - c.start], c.lastPointGoesTo);
    }
    std::vector<std::uint32_t> map, representatives;
    EXPECT_EQ(util::findDuplicatePointsInOctree(points, map, representatives, 0.01f, 881), 999u);
    EXPECT_EQ(map[999 - 881], 998u);
    EXPECT_EQ(util::findDuplicatePoints(points, map, representatives, 0.01f, 1000), 0u);
    EXPECT_TRUE(map.empty());
}

// The greedy clustering of the octree search, point by point over every pair.
std::uint32_t clusterByScan(const std::vector<V3>& points, float tolerance, std::size_t start,
                            std::vector<std::uint32_t>& map, std::vector<std::uint32_t>& representatives) {
    const std::size_t n = points.size();
    map.assign(n - start, 0);
    representatives.assign(n - start, 0);
    std::vector<bool> processed(n - start, false);
    auto next = static_cast<std::uint32_t>(start);
    for (std::size_t i = start; i < n; ++i) {
        if (processed[i - start])
            continue;
        std::vector<std::uint32_t> found;
        for (std::size_t j = 0; j < n; ++j) {
            const V3 d = points[i] - points[j];
            if (d.x * d.x + d.y * d.y + d.z * d.z <= tolerance * tolerance)
                found.push_back(static_cast<std::uint32_t>(j));
        }
        if (found.front() < start) {
            map[i - start] = found.front();
        } else {
            representatives[next - start] = static_cast<std::uint32_t>(i);
            map[i - start] = next++;
        }
        for (const std::uint32_t e : found)
            if (e > i && !processed[e - start]) {
                map[e - start] = map[i - start];
                processed[e - start] = true;
            }
        processed[i - start] = true;
    }
    return next;
}

// Meshes repeat a few normals and texture coordinates many times: exact copies are folded into
// their first occurrence before the search. Chains of points 0.6 tolerances apart make the
// clustering depend on the order, copies and near copies lie on both sides of the start, and +0
// and -0 have different bits; the search must cluster as it does without folding.
TEST(MeshOctree, ExactCopiesClusterAsTheirFirstOccurrences) {
    const float tolerance = 0.01f;
    std::mt19937 random(7);
    std::vector<V3> sites;
    for (int k = 0; k < 60; ++k)
        for (int c = 0; c < 4; ++c)
            sites.push_back({float(k % 8) + 0.6f * tolerance * float(c), float(k / 8), 0.f});
    sites.push_back({0.f, 50.f, 0.f});
    sites.push_back({-0.f, 50.f, 0.f});
    std::vector<V3> copies;
    for (int i = 0; i < 3000; ++i) {
        V3 p = sites[random() % sites.size()];
        if (random() % 4 == 0)
            p.y += 0.2f * tolerance;
        copies.push_back(p);
    }
    std::vector<V3> distinct;
    for (int i = 0; i < 1500; ++i)
        distinct.push_back({float(i % 40), float(i / 40), 0.f});
    distinct[1400] = distinct[30];
    for (const std::vector<V3>* points : {&copies, &distinct})
        for (const std::size_t start : {std::size_t{0}, std::size_t{700}}) {
            SCOPED_TRACE(testing::Message() << points->size() << " points from " << start);
            std::vector<std::uint32_t> map, representatives, expectedMap, expectedRepresentatives;
            const std::uint32_t expected =
                clusterByScan(*points, tolerance, start, expectedMap, expectedRepresentatives);
            EXPECT_EQ(util::findDuplicatePointsInOctree(*points, map, representatives, tolerance, start), expected);
            EXPECT_EQ(map, expectedMap);
            EXPECT_EQ(representatives, expectedRepresentatives);
        }
}

} // namespace

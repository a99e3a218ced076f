#include "util/mesh/PointGrid.h"
#include "util/mesh/PointOctree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace {

using V3 = util::Vector3<float>;

// Clusters of points spread over a few metres to far from the origin, some exactly at the radius
// of their centre, some on round coordinates, some alone and some in rows across cell borders, queried at
// several radii: the grid must answer what the octree answers, point for point.
TEST(PointGrid, AnswersAsTheOctree) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1.f, 1.f);
    for (const float offset : {0.f, 1000.f, -250000.f}) {
        for (const float radius : {1e-4f, 1e-3f, 0.01f, 0.5f}) {
            std::vector<V3> points;
            for (int c = 0; c < 300; ++c) {
                const V3 centre(offset + 20.f * unit(random), 5.f * unit(random), offset + 20.f * unit(random));
                points.push_back(centre);
                for (int k = 0; k < 6; ++k)
                    points.push_back(centre + V3(radius * unit(random), radius * unit(random), radius * unit(random)));
                points.push_back(centre + V3(radius, 0.f, 0.f));
                points.push_back(centre + V3(0.f, 0.f, -radius));
                const float border = std::floor(centre.x / (2.f * radius)) * 2.f * radius;
                points.push_back(V3(border, centre.y, centre.z));
                points.push_back(V3(std::nextafter(border, -1e30f), centre.y, centre.z));
                // Far from its cluster: at the small radii, alone in its cell.
                points.push_back(centre + V3(0.f, 7.f, 0.f));
                // A row longer than a cell, in steps shorter than the radius: close pairs on
                // either side of every cell border the row crosses, wherever the borders lie.
                if (c < 40)
                    for (int k = 0; k < 180; ++k)
                        points.push_back(centre + V3(0.37f * radius * static_cast<float>(k), 0.f, 0.f));
            }
            for (const std::size_t first : {std::size_t(0), std::size_t(500)}) {
                const util::PointGrid grid(points, first, radius);
                ASSERT_TRUE(grid.usable());
                const util::PointOctree octree(5, points, first);
                std::vector<util::PointOctreeEntry> expected;
                std::vector<std::uint32_t> found;
                for (std::size_t i = 0; i < points.size(); ++i) {
                    expected.clear();
                    octree.findWithinRadius(points[i], radius, expected);
                    std::sort(expected.begin(), expected.end(),
                              [](const auto& a, const auto& b) { return a.index < b.index; });
                    grid.findWithinRadius(points[i], found);
                    ASSERT_EQ(found.size(), expected.size()) << "point " << i << " radius " << radius;
                    for (std::size_t k = 0; k < found.size(); ++k)
                        ASSERT_EQ(found[k], expected[k].index);
                    if (i >= first) {
                        std::vector<std::uint32_t> ofMember;
                        grid.findWithinRadiusOfMember(i, ofMember);
                        ASSERT_EQ(ofMember, found) << "point " << i;
                    }
                }
            }
        }
    }
}

// Grids of small parts reuse the lists of the thread's last grid: a grid after a larger one,
// after one that gave up half-way, or made while another is alive answers as the octree does.
TEST(PointGrid, GridsInARowOrSideBySideAnswerAsTheOctree) {
    const auto expectOctreeAnswers = [](const util::PointGrid& grid, const std::vector<V3>& points, float radius) {
        ASSERT_TRUE(grid.usable());
        const util::PointOctree octree(5, points, 0);
        std::vector<util::PointOctreeEntry> expected;
        std::vector<std::uint32_t> found;
        for (std::size_t i = 0; i < points.size(); ++i) {
            expected.clear();
            octree.findWithinRadius(points[i], radius, expected);
            std::vector<std::uint32_t> indices;
            for (const util::PointOctreeEntry& e : expected)
                indices.push_back(static_cast<std::uint32_t>(e.index));
            std::sort(indices.begin(), indices.end());
            grid.findWithinRadiusOfMember(i, found);
            ASSERT_EQ(found, indices) << "point " << i << " of " << points.size();
        }
    };
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(-1.f, 1.f);
    const auto cloud = [&](std::size_t count, float spread, float radius) {
        std::vector<V3> points;
        while (points.size() < count) {
            const V3 p(spread * unit(random), spread * unit(random), spread * unit(random));
            points.push_back(p);
            points.push_back(p + V3(0.5f * radius, 0.f, 0.f));
        }
        return points;
    };
    const std::vector<V3> large = cloud(3000, 10.f, 1e-3f);
    const std::vector<V3> small = cloud(40, 1.f, 1e-3f);
    const std::vector<V3> dense = cloud(600, 0.01f, 1e-3f);
    const std::vector<V3> halfFar{{0, 0, 0}, {1, 1, 1}, {3e38f, 0, 0}, {2, 2, 2}};
    {
        const util::PointGrid first(large, 0, 1e-3f);
        expectOctreeAnswers(first, large, 1e-3f);
    }
    EXPECT_FALSE(util::PointGrid(halfFar, 0, 1e-3f).usable());
    {
        const util::PointGrid after(small, 0, 1e-3f);
        expectOctreeAnswers(after, small, 1e-3f);
        const util::PointGrid beside(dense, 0, 1e-3f);
        expectOctreeAnswers(beside, dense, 1e-3f);
        expectOctreeAnswers(after, small, 1e-3f);
    }
    const util::PointGrid last(dense, 0, 2e-3f);
    expectOctreeAnswers(last, dense, 2e-3f);
}

// What the grid cannot promise an exact answer for is left to the octree.
TEST(PointGrid, RefusesWhatItCannotAnswerExactly) {
    const std::vector<V3> plain{{0, 0, 0}, {1, 1, 1}};
    const std::vector<V3> far{{0, 0, 0}, {3e38f, 0, 0}};
    const std::vector<V3> nan{{0, 0, 0}, {std::numeric_limits<float>::quiet_NaN(), 0, 0}};
    EXPECT_TRUE(util::PointGrid(plain, 0, 0.1f).usable());
    EXPECT_FALSE(util::PointGrid(plain, 0, 0.f).usable());
    EXPECT_FALSE(util::PointGrid(plain, 0, -1.f).usable());
    EXPECT_FALSE(util::PointGrid(plain, 0, std::numeric_limits<float>::infinity()).usable());
    EXPECT_FALSE(util::PointGrid(plain, 2, 0.1f).usable());
    EXPECT_FALSE(util::PointGrid(far, 0, 1e-3f).usable());
    EXPECT_FALSE(util::PointGrid(nan, 0, 1e-3f).usable());
}

} // namespace

// A first building by rule: a footprint extruded, taken apart into its faces, one rule run on
// the top and another on each wall.
#include "CompRules.h"

#include "util/mesh/CoreGeometry.h"
#include "util/math/Matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace comptest;
using V3 = util::Vector3<float>;

// Object-space corners of the shape's faces, rounded to 1e-4.
std::set<std::vector<float>> corners(const Shape& shape) {
    // The joined matrix takes a mesh vertex through scope space into object space, so corners of
    // different successors can be compared in one frame.
    util::Matrix<float> m = shape.getPivotScopeMatrix();
    m *= shape.geometry->getGeometryToScopeTrafo();
    std::set<std::vector<float>> out;
    for (const auto& mesh : shape.geometry->meshes)
        for (const auto& face : mesh->faces)
            for (std::uint32_t v : face.vertexIndices) {
                const V3 p = m.transformPoint(mesh->vertices[v]);
                // Rounding absorbs float noise so that sets can be compared exactly: 2.99999
                // becomes 30000 / 10000 = 3. Corners shared by several faces collapse into one
                // entry.
                out.insert(
                    {std::round(p.x * 1e4f) / 1e4f, std::round(p.y * 1e4f) / 1e4f, std::round(p.z * 1e4f) / 1e4f});
            }
    return out;
}

TEST(CompBuilding, ExtrudedFootprintGetsARuleOnTheTopAndAnotherOnEachWall) {
    const std::string code = "    ldc2_w double:3\n    invokestatic builtin:extrude(D)V\n" +
                             compCode("f", {{"top", 0, false, TOP}, {"side", 0, true, WALL}});
    testsupport::RuleRunner r(startRules(code));
    // Stretching the unit square to 2 by 1 gives the walls two different areas, so a mix-up of
    // wall sizes shows.
    auto footprint = square();
    for (auto& v : footprint->vertices)
        v.x *= 2.f;
    std::vector<std::unique_ptr<util::Mesh>> meshes;
    meshes.push_back(std::move(footprint));
    putMeshes(r.shape, std::move(meshes));
    r.shape.ruleIndex = START;

    Processor& p = r.run("Start");
    ASSERT_EQ(p.error, 0) << std::string(p.errorText.begin(), p.errorText.end());
    EXPECT_TRUE(ruleMessages(p).empty());
    ASSERT_EQ(p.successors.size(), 5u); // the bottom goes to nobody

    // Successors follow the order of the pattern's entries: the single merged top first, then one
    // per side face.
    const Shape& top = *p.successors[0];
    EXPECT_EQ(top.ruleIndex, 20);
    EXPECT_EQ(top.compSel, 5);
    EXPECT_EQ(top.compIndex, 0);
    EXPECT_EQ(top.compTotal, 1);
    // The footprint's corners lifted by the extrusion height, with y as the up axis.
    const std::set<std::vector<float>> expectedTop{{0, 3, 0}, {0, 3, 1}, {2, 3, 0}, {2, 3, 1}};
    EXPECT_EQ(corners(top), expectedTop);

    std::multiset<float> wallAreas;
    for (std::size_t n = 1; n < 5; ++n) {
        SCOPED_TRACE(n);
        const Shape& wall = *p.successors[n];
        EXPECT_EQ(wall.ruleIndex, 21);
        EXPECT_EQ(wall.compSel, 11);
        // Counts within the side entry, not over all successors, so the wall at n = 1 has index 0.
        EXPECT_EQ(wall.compIndex, static_cast<std::int32_t>(n - 1));
        EXPECT_EQ(wall.compTotal, 4);
        // A wall's scope is flat in z, which makes x times y its area.
        EXPECT_EQ(wall.scopeSize.z, 0.f);
        wallAreas.insert(std::round(wall.scopeSize.x * wall.scopeSize.y * 1e4f) / 1e4f);
        const std::set<std::vector<float>> c = corners(wall);
        ASSERT_EQ(c.size(), 4u);
        std::set<float> heights;
        for (const auto& corner : c)
            heights.insert(corner[1]);
        EXPECT_EQ(heights, (std::set<float>{0.f, 3.f}));
    }
    // Two walls of 2 * 3 = 6 and two of 1 * 3 = 3; the multiset keeps the duplicates and leaves
    // the order of the walls open.
    EXPECT_EQ(wallAreas, (std::multiset<float>{3.f, 3.f, 6.f, 6.f}));
}

} // namespace

// The setback engine by rule: which part gets which band, overlaps, corner mitres, holes cut in
// 3D, remainders, merging and repeats, and the successors' scopes.
#include "SetbackRules.h"

#include "util/mesh/CoreGeometry.h"

#include <gtest/gtest.h>

namespace {

using namespace setbacktest;

std::string setbackBy(double d, const std::vector<Part>& parts) {
    return doubles({d}) + patternCode("Setback", parts) + call("setback(DLcom/vorn/rx/SplitNode;)V");
}

std::string setbackByArray(const std::vector<double>& d, const std::vector<Part>& parts) {
    return floatArray(d) + patternCode("Setback", parts) +
           call("setback(Lcom/vorn/rx/FloatArray;Lcom/vorn/rx/SplitNode;)V");
}

bool hasVertex(const Shape& s, double u, double v) {
    for (const util::Mesh& m : pivotMeshes(s))
        for (const auto& p : m.vertices)
            if (std::fabs(p.x - u) < 1e-3 && std::fabs(-p.z - v) < 1e-3)
                return true;
    return false;
}

TEST(SetbackEngine, RuleFileHasThePartRulesAtTheirIndices) {
    testsupport::RuleRunner r(rules(""));
    EXPECT_EQ(r.method("Start").cpIndex, START);
    EXPECT_EQ(r.method("A").cpIndex, PART_A);
    EXPECT_EQ(r.method("B").cpIndex, PART_B);
    EXPECT_EQ(r.method("C").cpIndex, PART_C);
}

// The front band and the rest; each successor's scope is its piece's box in the parent's axes.
TEST(SetbackEngine, FrontBandAndRemainderOfASquare) {
    auto r =
        runnerOn(setbackBy(3, {{"front", 0, false, PART_A}, {"remainder", 0, false, PART_B}}), {rectangle(10, 10)});
    Processor& p = r->run("Start");
    ASSERT_EQ(p.error, 0) << text(p.errorText);
    const auto a = marked(p, MARK_A);
    const auto b = marked(p, MARK_B);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(a[0]->geometry->name, "from Setback");
    EXPECT_NEAR(pivotArea(*a[0]), 30.0, 1e-3);
    EXPECT_NEAR(pivotArea(*b[0]), 70.0, 1e-3);
    EXPECT_NEAR(a[0]->scopeSize.x, 10.f, 1e-4);
    EXPECT_NEAR(a[0]->scopeSize.y, 0.f, 1e-6);
    EXPECT_NEAR(a[0]->scopeSize.z, 3.f, 1e-4);
    // The parent's scope starts at z = -10; the band is its last 3 units along z.
    EXPECT_NEAR(a[0]->scopeTranslation.z, -3.f, 1e-4);
    EXPECT_NEAR(b[0]->scopeSize.z, 7.f, 1e-4);
    EXPECT_TRUE(a[0]->geometry->hasDefaultFitBox());
    EXPECT_TRUE(hasVertex(*b[0], 0, 3) && hasVertex(*b[0], 10, 10));
}

// Bands of edges 0 (depth 2) and 1 (depth 3) overlap in (7, 0)-(10, 2): it goes to the part
// first in the pattern; one part owning both gets the L.
TEST(SetbackEngine, OverlapsGoToTheFirstPartAndOnePartGetsTheUnion) {
    struct Case {
        const char* name;
        std::vector<Part> parts;
        double a, b, c;
    };
    const Case cases[] = {
        {"edge 0 first",
         {{"idx", 0, false, PART_A}, {"idx", 1, false, PART_B}, {"remainder", 0, false, PART_C}},
         20,
         24,
         56},
        {"edge 1 first",
         {{"idx", 1, false, PART_A}, {"idx", 0, false, PART_B}, {"remainder", 0, false, PART_C}},
         30,
         14,
         56},
        {"one part", {{"all", 0, false, PART_A}, {"remainder", 0, false, PART_C}}, 44, 0, 56},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = runnerOn(setbackByArray({2, 3, 0, 0}, c.parts), {rectangle(10, 10)});
        Processor& p = r->run("Start");
        ASSERT_EQ(p.error, 0) << text(p.errorText);
        const auto a = marked(p, MARK_A);
        const auto b = marked(p, MARK_B);
        const auto rest = marked(p, MARK_C);
        ASSERT_EQ(a.size(), 1u);
        ASSERT_EQ(b.size(), c.b > 0 ? 1u : 0u);
        ASSERT_EQ(rest.size(), 1u);
        EXPECT_NEAR(pivotArea(*a[0]), c.a, 1e-3);
        if (c.b > 0) {
            EXPECT_NEAR(pivotArea(*b[0]), c.b, 1e-3);
        }
        EXPECT_NEAR(pivotArea(*rest[0]), c.c, 1e-3);
        if (c.b == 0) {
            EXPECT_EQ(a[0]->geometry->meshes[0]->faces.size(), 1u); // the L is one face
        }
    }
}

// At the reflex corner (5, 5) the band of (5, 10)->(5, 5) meets the band of (5, 5)->(0, 5) in the
// mitre point (5 + d, 5 - u); without the second band it ends on the line y = 5.
TEST(SetbackEngine, ReflexCornerMitreAndItsStraightEnd) {
    const Ring l{{0, 0}, {10, 0}, {10, 10}, {5, 10}, {5, 5}, {0, 5}};
    {
        auto r = runnerOn(setbackByArray({0, 0, 0, 1, 2, 0}, {{"idx", 3, false, PART_A}, {"idx", 4, false, PART_B}}),
                          {footprint({l})});
        Processor& p = r->run("Start");
        ASSERT_EQ(p.error, 0) << text(p.errorText);
        ASSERT_EQ(marked(p, MARK_A).size(), 1u);
        ASSERT_EQ(marked(p, MARK_B).size(), 1u);
        const Shape& a = *marked(p, MARK_A)[0];
        EXPECT_NEAR(pivotArea(a), 7.0, 1e-3);
        EXPECT_TRUE(hasVertex(a, 6, 3));
        EXPECT_NEAR(pivotArea(*marked(p, MARK_B)[0]), 10.0, 1e-3);
    }
    {
        auto r = runnerOn(setbackByArray({0, 0, 0, 1, 0, 0}, {{"idx", 3, false, PART_A}}), {footprint({l})});
        Processor& p = r->run("Start");
        ASSERT_EQ(p.error, 0) << text(p.errorText);
        ASSERT_EQ(marked(p, MARK_A).size(), 1u);
        EXPECT_NEAR(pivotArea(*marked(p, MARK_A)[0]), 5.0, 1e-3);
        EXPECT_TRUE(hasVertex(*marked(p, MARK_A)[0], 6, 5));
    }
}

// A band on a straight run of edges: the collinear corner (5, 0) is class 1 and the band of the
// first half ends perpendicular to it.
TEST(SetbackEngine, CollinearCornerEndsTheBandAlongTheBisector) {
    auto r = runnerOn(setbackByArray({2, 0, 0, 0, 0}, {{"idx", 0, false, PART_A}, {"remainder", 0, false, PART_B}}),
                      {footprint({{{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}})});
    Processor& p = r->run("Start");
    ASSERT_EQ(p.error, 0) << text(p.errorText);
    ASSERT_EQ(marked(p, MARK_A).size(), 1u);
    const Shape& a = *marked(p, MARK_A)[0];
    EXPECT_NEAR(pivotArea(a), 10.0, 1e-3);
    EXPECT_TRUE(hasVertex(a, 5, 2));
    // The remainder keeps the source corner (5, 0) although it is collinear.
    EXPECT_TRUE(hasVertex(*marked(p, MARK_B)[0], 5, 0));
}

TEST(SetbackEngine, TinyDistancesLeaveTheWholeFaceToTheRemainder) {
    auto r = runnerOn(setbackBy(0.0005, {{"front", 0, false, PART_A}, {"remainder", 0, false, PART_B}}),
                      {rectangle(10, 10)});
    Processor& p = r->run("Start");
    ASSERT_EQ(p.error, 0) << text(p.errorText);
    EXPECT_TRUE(marked(p, MARK_A).empty());
    ASSERT_EQ(marked(p, MARK_B).size(), 1u);
    EXPECT_NEAR(pivotArea(*marked(p, MARK_B)[0]), 100.0, 1e-3);
}

// The hole is cut out of the band and the remainder in 3D; only the first remainder part serves.
TEST(SetbackEngine, HolesAreCutAndOnlyTheFirstRemainderPartServes) {
    const Ring outer{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const Ring hole{{2, 1}, {2, 2}, {4, 2}, {4, 1}};
    auto r = runnerOn(
        setbackBy(3, {{"front", 0, false, PART_A}, {"remainder", 0, false, PART_B}, {"remainder", 0, false, PART_C}}),
        {footprint({outer, hole})});
    Processor& p = r->run("Start");
    ASSERT_EQ(p.error, 0) << text(p.errorText);
    ASSERT_EQ(marked(p, MARK_A).size(), 1u);
    ASSERT_EQ(marked(p, MARK_B).size(), 1u);
    EXPECT_TRUE(marked(p, MARK_C).empty());
    EXPECT_NEAR(pivotArea(*marked(p, MARK_A)[0]), 28.0, 1e-3);
    EXPECT_NEAR(pivotArea(*marked(p, MARK_B)[0]), 70.0, 1e-3);
}

// A piece that lies entirely inside the hole disappears: the remainder of setback(3.5) all round a
// 10 x 10 face is the middle 3 x 3 square, inside the 4 x 4 hole; the band keeps the rest of the face.
TEST(SetbackEngine, APieceInsideTheHoleDisappears) {
    const Ring outer{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const Ring hole{{3, 3}, {3, 7}, {7, 7}, {7, 3}};
    auto r = runnerOn(setbackBy(3.5, {{"all", 0, false, PART_A}, {"remainder", 0, false, PART_B}}),
                      {footprint({outer, hole})});
    Processor& p = r->run("Start");
    ASSERT_EQ(p.error, 0) << text(p.errorText);
    ASSERT_EQ(marked(p, MARK_A).size(), 1u);
    EXPECT_NEAR(pivotArea(*marked(p, MARK_A)[0]), 84.0, 1e-3);
    EXPECT_TRUE(marked(p, MARK_B).empty());
}

// Two faces of one mesh: merged into one successor of one mesh, or one successor per face.
TEST(SetbackEngine, MergeCollectsPerSourceMeshAndRepeatMakesOnePerFace) {
    util::Mesh two = footprint({{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{6, 0}, {10, 0}, {10, 4}, {6, 4}}}, false);
    for (const bool repeat : {false, true}) {
        SCOPED_TRACE(repeat);
        auto r = runnerOn(setbackBy(1, {{"front", 0, repeat, PART_A}}), {two});
        Processor& p = r->run("Start");
        ASSERT_EQ(p.error, 0) << text(p.errorText);
        const auto a = marked(p, MARK_A);
        ASSERT_EQ(a.size(), repeat ? 2u : 1u);
        for (const Shape* s : a) {
            ASSERT_EQ(s->geometry->meshes.size(), 1u);
            EXPECT_EQ(s->geometry->meshes[0]->faces.size(), repeat ? 1u : 2u);
            EXPECT_NEAR(pivotArea(*s), repeat ? 4.0 : 8.0, 1e-3);
        }
    }
}

// A warped quad is worked in its face frame; the attribute transfer lays the pieces back onto the
// source surface: the front band stays at the height of the front edge, the remainder reaches
// the lifted corner.
TEST(SetbackEngine, NonPlanarFaceIsWorkedInItsFaceFrame) {
    util::Mesh m = rectangle(10, 10);
    m.vertices[2].y = 0.2f; // (10, 10) lifted
    m.updateFaceNormals();
    auto r = runnerOn(setbackBy(3, {{"front", 0, false, PART_A}, {"remainder", 0, false, PART_B}}), {m});
    Processor& p = r->run("Start");
    ASSERT_EQ(p.error, 0) << text(p.errorText);
    ASSERT_EQ(marked(p, MARK_A).size(), 1u);
    ASSERT_EQ(marked(p, MARK_B).size(), 1u);
    const std::vector<util::Mesh> band = pivotMeshes(*marked(p, MARK_A)[0]);
    const std::vector<util::Mesh> rest = pivotMeshes(*marked(p, MARK_B)[0]);
    for (const auto& v : band[0].vertices) {
        if (std::fabs(v.z) < 1e-3) {
            EXPECT_NEAR(v.y, 0.f, 1e-3);
        }
    }
    bool lifted = false;
    for (const auto& v : rest[0].vertices)
        if (std::fabs(v.x - 10.f) < 1e-2 && std::fabs(v.z + 10.f) < 1e-2)
            lifted = std::fabs(v.y - 0.2f) < 1e-3;
    EXPECT_TRUE(lifted);
    EXPECT_NEAR(pivotArea(*marked(p, MARK_A)[0]) + pivotArea(*marked(p, MARK_B)[0]), 100.0, 0.05);
}

} // namespace

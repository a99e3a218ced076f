// Convex decomposition of polygons with holes and of simple rings: the cuts the extensions pick,
// shared objects, holes, length limits and bands, small pieces and the pass limits.
#include "util/poly2d/ConvexDecomposition.h"
#include "Poly2dTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace poly2dtest;
using util::Polygon2dWithHolesPtr;
using Polygon = util::Polygon2DUtils::Polygon2dWithHoles;

Polygon2dWithHolesPtr polygon(const Ring& outer, const std::vector<Ring>& holes = {}) {
    auto p = std::make_shared<Polygon>();
    p->outer = ring(outer);
    for (const Ring& h : holes)
        p->holes.push_back(ring(h));
    return p;
}

const Ring L_RING{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};

// The staircase of n steps from (n, 0) up to (0, n): n - 1 reflex corners, and each pass can only
// peel off the column or row of length 1 at one end.
Ring staircase(int n) {
    Ring r{{0, 0}, {static_cast<float>(n), 0}};
    for (int k = 1; k < n; ++k) {
        r.emplace_back(static_cast<float>(n - k + 1), static_cast<float>(k));
        r.emplace_back(static_cast<float>(n - k), static_cast<float>(k));
    }
    r.emplace_back(1.f, static_cast<float>(n));
    r.emplace_back(0.f, static_cast<float>(n));
    return r;
}

bool hasReflexVertex(const util::Polygon2d& p) {
    for (std::size_t i = 0; i < p.points.size(); ++i)
        if (p.isReflexVertex(i))
            return true;
    return false;
}

TEST(ConvexDecomposition, TheLIsCutAlongTheIncomingExtensionOfItsReflexVertex) {
    const Ring first{{0, 0}, {2, 0}, {2, 1}, {0, 1}}, second{{1, 1}, {1, 2}, {0, 2}, {0, 1}};

    std::vector<Polygon2dWithHolesPtr> pieces;
    ASSERT_TRUE(util::splitToConvexPolys(polygon(L_RING), FLT_MAX, pieces));
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0]->outer->points, first);
    EXPECT_EQ(pieces[1]->outer->points, second);

    std::vector<util::Polygon2dPtr> rings;
    ASSERT_TRUE(util::splitToConvexPolygons(L_RING, rings, FLT_MAX));
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_EQ(rings[0]->points, first);
    EXPECT_EQ(rings[1]->points, second);
}

TEST(ConvexDecomposition, PolygonsWithoutAdmissibleCutComeBackAsTheInputObject) {
    struct Case {
        const char* name;
        Polygon2dWithHolesPtr input;
        float limit;
    };
    const Case cases[] = {
        {"convex", polygon({{0, 0}, {3, 0}, {3, 2}, {0, 2}}), FLT_MAX},
        // A ring of three points has no reflex vertex, so the triangular hole offers no cut.
        {"triangle hole", polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{{1, 1}, {2, 3}, {3, 1}}}), FLT_MAX},
        {"limit below every cut", polygon(L_RING), 0.999f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Polygon2dWithHolesPtr> pieces{polygon(L_RING)};
        ASSERT_TRUE(util::splitToConvexPolys(c.input, c.limit, pieces));
        ASSERT_EQ(pieces.size(), 1u);
        EXPECT_EQ(pieces[0], c.input);
        EXPECT_EQ(pieces[0]->holes, c.input->holes);
    }
}

TEST(ConvexDecomposition, ASquareHoleIsBridgedAndThenCutAway) {
    const Ring outer{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, hole{{1, 1}, {1, 3}, {3, 3}, {3, 1}};
    std::vector<Polygon2dWithHolesPtr> pieces;
    ASSERT_TRUE(util::splitToConvexPolys(polygon(outer, {hole}), FLT_MAX, pieces));
    double sum = 0.0;
    for (const Polygon2dWithHolesPtr& p : pieces) {
        EXPECT_TRUE(p->holes.empty());
        EXPECT_FALSE(hasReflexVertex(*p->outer));
        sum += area(p->outer->points);
    }
    EXPECT_GE(pieces.size(), 4u);
    EXPECT_NEAR(sum, 12.0, 1e-5);
}

TEST(ConvexDecomposition, CandidatesWithinOneBandAreOrderedByIndexNotLength) {
    // Vertex 3's incoming extension (fromIndex 2) runs `shift` longer than its outgoing one.
    struct Case {
        float shift;
        bool horizontalCut;
    };
    for (const Case c : {Case{5e-4f, true}, Case{2e-3f, false}}) {
        SCOPED_TRACE(c.shift);
        const float x = -c.shift;
        std::vector<Polygon2dWithHolesPtr> pieces;
        ASSERT_TRUE(
            util::splitToConvexPolys(polygon({{x, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {x, 2}}), FLT_MAX, pieces));
        ASSERT_EQ(pieces.size(), 2u);
        const Ring& first = pieces[0]->outer->points;
        const Ring expected =
            c.horizontalCut ? Ring{{x, 0}, {2, 0}, {2, 1}, {x, 1}} : Ring{{x, 0}, {1, 0}, {1, 2}, {x, 2}};
        ASSERT_EQ(first.size(), expected.size());
        for (std::size_t i = 0; i < first.size(); ++i) {
            EXPECT_NEAR(first[i].x, expected[i].x, 1e-6) << i;
            EXPECT_NEAR(first[i].y, expected[i].y, 1e-6) << i;
        }
    }
}

TEST(ConvexDecomposition, TinyPiecesAreDroppedButAnUncutPolygonIsKept) {
    auto scaledL = [](float s) {
        Ring r;
        for (const P2& p : L_RING)
            r.emplace_back(p.x * s, p.y * s);
        return r;
    };
    std::vector<Polygon2dWithHolesPtr> pieces;
    // At 9e-4 the cut's second piece (area 8.1e-7) goes, the first (1.62e-6) stays.
    ASSERT_TRUE(util::splitToConvexPolys(polygon(scaledL(9e-4f)), FLT_MAX, pieces));
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_NEAR(area(pieces[0]->outer->points), 1.62e-6, 1e-9);
    // At 6e-4 nothing survives.
    EXPECT_FALSE(util::splitToConvexPolys(polygon(scaledL(6e-4f)), FLT_MAX, pieces));
    EXPECT_TRUE(pieces.empty());

    const Polygon2dWithHolesPtr tinySquare = polygon({{0, 0}, {1e-4f, 0}, {1e-4f, 1e-4f}, {0, 1e-4f}});
    ASSERT_TRUE(util::splitToConvexPolys(tinySquare, FLT_MAX, pieces));
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0], tinySquare);
}

TEST(ConvexDecomposition, SimpleRingFailuresAndUncutRings) {
    std::vector<util::Polygon2dPtr> out;
    // Every corner of a clockwise square counts as reflex and its casts run outwards.
    EXPECT_FALSE(util::splitToConvexPolygons({{0, 0}, {0, 1}, {1, 1}, {1, 0}}, out, FLT_MAX));
    EXPECT_TRUE(out.empty());

    EXPECT_TRUE(util::splitToConvexPolygons({{0, 0}, {1, 0}}, out, FLT_MAX));
    EXPECT_TRUE(out.empty());

    ASSERT_TRUE(util::splitToConvexPolygons(L_RING, out, 0.0));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->points, L_RING);
}

TEST(ConvexDecomposition, PassLimits) {
    const Ring stairs = staircase(520);
    std::vector<util::Polygon2dPtr> rings;
    try {
        util::splitToConvexPolygons(stairs, rings, FLT_MAX);
        ADD_FAILURE() << "no error after the pass limit";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "splitToConvexPolygons() failed.");
    }

    // The polygon decomposition outputs what is still waiting after the limit: the whole area, and
    // a piece still to be cut.
    std::vector<Polygon2dWithHolesPtr> pieces;
    ASSERT_TRUE(util::splitToConvexPolys(polygon(stairs), FLT_MAX, pieces));
    double sum = 0.0;
    std::size_t concave = 0;
    for (const Polygon2dWithHolesPtr& p : pieces) {
        sum += area(p->outer->points);
        concave += hasReflexVertex(*p->outer) ? 1 : 0;
    }
    EXPECT_NEAR(sum, area(stairs), 1e-6 * area(stairs));
    EXPECT_EQ(concave, 1u);

    // Fewer steps finish well within the limit.
    rings.clear();
    ASSERT_TRUE(util::splitToConvexPolygons(staircase(10), rings, FLT_MAX));
    EXPECT_EQ(rings.size(), 10u);
    for (const util::Polygon2dPtr& r : rings)
        EXPECT_FALSE(hasReflexVertex(*r));
}

} // namespace

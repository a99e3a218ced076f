// Edge selection of the setback family: directions in the scope, object and world frames, the
// index selector's rounding, texture selectors, gap filling and the per-part driver.
#include "SetbackRules.h"

#include "builtins/setback/SetbackFace.h"
#include "util/mesh/CoreGeometry.h"
#include "vm/DerivationContext.h"
#include "vm/ProcRunCache.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

using namespace setbacktest;
using setback::EdgeList;
using setback::EdgeSet;

// Selector values of the Setback enumeration.
enum : std::int32_t {
    FRONT = 1,
    BACK = 2,
    LEFT = 3,
    RIGHT = 4,
    ALL = 5,
    BOTTOM = 6,
    TOP = 7,
    SIDE = 8,
    OBJECT_FRONT = 9,
    WORLD_NORTH = 16,
    WORLD_SOUTH = 17,
    STREET_SIDE = 23,
    NO_STREET_SIDE = 24,
    STREET_FRONT = 26,
    STREET_BACK = 27,
    UV_LEFT = 31,
    UV_RIGHT = 32,
    UV_BOTTOM = 33,
    UV_U_MAX = 36,
    UV_V_MIN = 37,
};

struct Selection {
    std::unique_ptr<testsupport::RuleRunner> runner;
    Processor* p;
    std::vector<std::unique_ptr<util::Mesh>> scoped;
};

Selection on(const util::Mesh& m) {
    Selection s;
    s.runner = runnerOn("", {m});
    s.p = &insideStart(*s.runner);
    s.scoped = setback::scopeFrameMeshes(*s.p);
    return s;
}

EdgeList select(Selection& s, std::int32_t selector, double index = 0.0) {
    EdgeSet taken;
    EdgeList list;
    setback::selectEdgesBySelector(*s.scoped[0], 0, 0, *s.p, selector, index, taken, list);
    return list;
}

TEST(SetbackSelection, DirectionsOfAFootprint) {
    Selection s = on(rectangle(10, 10));
    const std::pair<std::int32_t, EdgeList> cases[] = {
        {FRONT, {0}},         {RIGHT, {1}},        {BACK, {2}},  {LEFT, {3}},         {ALL, {0, 1, 2, 3}},
        {SIDE, {0, 1, 2, 3}}, {TOP, {}},           {BOTTOM, {}}, {OBJECT_FRONT, {0}}, {WORLD_SOUTH, {0}},
        {WORLD_NORTH, {2}},   {STREET_FRONT, {0}}, // no street information: object$front
    };
    for (const auto& [selector, expected] : cases)
        EXPECT_EQ(select(s, selector), expected) << selector;
    EXPECT_TRUE(s.p->lumoErrors.empty());
}

// With street information the street selectors read it, not their object fallbacks: the rule's
// street width is the edge's index, so edges 1 to 3 face streets and edge 0 is a side of them.
TEST(SetbackSelection, StreetSelectorsReadTheStreetInformation) {
    Selection s = on(rectangle(10, 10));
    Shape& initial = *s.runner->context->rootShape;
    initial.setGeometry(CoreGeometryRef(new CoreGeometry("lot", std::make_unique<util::Mesh>(rectangle(10, 10)))));
    initial.adaptScopeToGeometry();
    s.runner->context->hasStreetWidths = true;
    const std::pair<std::int32_t, EdgeList> cases[] = {
        {STREET_FRONT, {1, 2, 3}}, {STREET_SIDE, {1, 2, 3}}, {NO_STREET_SIDE, {0}}, {STREET_BACK, {}}};
    for (const auto& [selector, expected] : cases)
        EXPECT_EQ(select(s, selector), expected) << selector;
    EXPECT_TRUE(s.p->lumoErrors.empty());
}

// The world frame turns with the initial shape: turned 90 degrees about y, the outward +x of
// edge 1 points north (-z) and the -x of edge 3 south.
TEST(SetbackSelection, WorldDirectionsFollowTheInitialShapesTurn) {
    Selection s = on(rectangle(10, 10));
    s.runner->context->initialShapeRotationMatrix = util::Matrix<float>::makeRotation(0.f, 90.f, 0.f);
    EXPECT_EQ(select(s, WORLD_NORTH), EdgeList{1});
    EXPECT_EQ(select(s, WORLD_SOUTH), EdgeList{3});
    EXPECT_EQ(select(s, OBJECT_FRONT), EdgeList{0});
}

// A mirrored scope keeps its sides: front follows the sign of the scope's z size.
TEST(SetbackSelection, NegativeScopeDepthFlipsFront) {
    auto r = runnerOn("", {rectangle(10, 10)});
    r->shape.scopeSize.z = -r->shape.scopeSize.z;
    Processor& p = insideStart(*r);
    const auto scoped = setback::scopeFrameMeshes(p);
    EdgeSet taken;
    EdgeList front;
    setback::selectEdgesBySelector(*scoped[0], 0, 0, p, FRONT, 0.0, taken, front);
    ASSERT_EQ(front.size(), 1u);
    const util::Mesh& m = *scoped[0];
    const auto& f = m.faces[0];
    const auto d = m.vertices[f.vertexIndices[(front[0] + 1) % 4]] - m.vertices[f.vertexIndices[front[0]]];
    util::Vector3<float> o = util::Vector3<float>::cross(d, f.normal);
    o.normalize();
    EXPECT_NEAR(o.z, -1.f, 1e-5);
}

// The 45-degree edge passes front and right; a zero-length edge is nobody's side.
TEST(SetbackSelection, TiesCountForEveryAxisAndDegenerateEdgesAreNoSides) {
    Selection diagonal = on(footprint({{{0, 0}, {5, 0}, {10, 5}, {10, 10}, {0, 10}}}));
    // Edge 1 runs from (5, 0) to (10, 5): outward normal (1, 0, 1) / sqrt 2 in the scope.
    EXPECT_EQ(select(diagonal, FRONT), (EdgeList{0, 1}));
    EXPECT_EQ(select(diagonal, RIGHT), (EdgeList{1, 2}));

    Selection degenerate = on(footprint({{{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}}}));
    for (const std::int32_t selector : {FRONT, BACK, LEFT, RIGHT, SIDE}) {
        const EdgeList picked = select(degenerate, selector);
        EXPECT_EQ(std::count(picked.begin(), picked.end(), 1u), 0) << selector;
    }
}

TEST(SetbackSelection, FacadeTopAndBottomAreNoSides) {
    util::Mesh facade("f", {{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {0, 5, 0}},
                      {util::Mesh::Polygon(util::Mesh::IndexList{0, 1, 2, 3})});
    facade.updateFaceNormals();
    Selection s = on(facade);
    EXPECT_EQ(select(s, SIDE), (EdgeList{1, 3}));
}

TEST(SetbackSelection, IndexRoundsHalfToEvenAndWrapsNegativesOnce) {
    const std::pair<double, std::int64_t> cases[] = {
        {5.4, 1}, {-1, 3},  {-5, -1},  {2.5, 2},
        {3.5, 0}, {0.5, 0}, {1e30, 0}, {NAN, 0}}; // out of int range: -2147483648, a multiple of 4
    for (const auto& [value, edge] : cases)
        EXPECT_EQ(setback::indexSelectorEdge(value, 4), edge) << value;
    Selection s = on(rectangle(10, 10));
    EXPECT_EQ(select(s, 0, 5.4), (EdgeList{1}));
    EXPECT_TRUE(select(s, 0, -5).empty());
}

// Part 0 takes front; part 1 (all) gets what is left.
TEST(SetbackSelection, EarlierPartsKeepTheirEdges) {
    Selection s = on(rectangle(10, 10));
    const util::Mesh::HoleMap holes(s.scoped[0]->holes);
    setback::SetbackFace r(*s.scoped[0], holes, 0, 0, 2, s.p->scratch->getTriangulator());
    r.selectEdges(*s.p, 0, FRONT, 0.0, 0, setback::SETBACK_GAP);
    r.selectEdges(*s.p, 1, ALL, 0.0, 0, setback::SETBACK_GAP);
    EXPECT_EQ(r.selections[0], (EdgeList{0}));
    EXPECT_EQ(r.selections[1], (EdgeList{1, 2, 3}));
}

TEST(SetbackSelection, GapsUpToTheLengthAreAbsorbed) {
    struct Case {
        Ring ring;
        EdgeList selected;
        EdgeList expected;
    };
    const Case cases[] = {
        {{{0, 0}, {10, 0}, {10, 0.015}, {10, 10}, {0, 10}}, {0, 2}, {0, 2, 1}},
        {{{0, 0}, {10, 0}, {10, 0.015}, {10, 0.03}, {10, 10}, {0, 10}}, {0, 3}, {0, 3}},
    };
    for (const Case& c : cases) {
        util::Mesh m = footprint({c.ring});
        EdgeSet taken(c.selected.begin(), c.selected.end());
        EdgeList list = c.selected;
        setback::fillSelectionGaps(m, 0, taken, list, setback::SETBACK_GAP);
        EXPECT_EQ(list, c.expected);
        list = c.selected;
        setback::fillSelectionGaps(m, 0, taken, list, setback::NO_GAP_FILLING);
        EXPECT_EQ(list, c.selected);
    }
}

TEST(SetbackSelection, TextureSelectors) {
    util::Mesh m = rectangle(10, 10);
    Selection bare = on(m);
    EdgeSet taken{2};
    EdgeList list;
    setback::selectEdgesBySelector(*bare.scoped[0], 0, 0, *bare.p, UV_LEFT, 0.0, taken, list);
    EXPECT_TRUE(list.empty());
    ASSERT_EQ(bare.p->lumoErrors.size(), 3u); // once per unclaimed edge
    EXPECT_EQ(bare.p->lumoErrors[0]->getMessage(),
              L"[Method: 'Start'] UV selector used but no uvs available. Ignoring selector.");

    // Coordinates (u, v) / 10 of the plane.
    auto& f = m.faces[0];
    for (std::uint32_t v : f.vertexIndices) {
        f.uvIndices.edit(0).push_back(static_cast<std::uint32_t>(m.uvSets[0].size()));
        m.uvSets[0].emplace_back(m.vertices[v].x / 10.f, -m.vertices[v].z / 10.f);
    }
    Selection mapped = on(m);
    EXPECT_EQ(select(mapped, UV_BOTTOM), (EdgeList{0}));
    EXPECT_EQ(select(mapped, UV_RIGHT), (EdgeList{1}));
    EXPECT_EQ(select(mapped, UV_LEFT), (EdgeList{3}));
    EXPECT_EQ(select(mapped, UV_V_MIN), (EdgeList{0}));
    EXPECT_EQ(select(mapped, UV_U_MAX), (EdgeList{1}));
    EXPECT_TRUE(mapped.p->lumoErrors.empty());
}

} // namespace

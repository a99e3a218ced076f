// shapeL, shapeU and shapeO by rule: the bands together to the shape part, the rest to the
// remainder part, the ring of shapeO, and patterns with one part or none.
#include "SetbackRules.h"

#include "builtins/setback/SetbackFace.h"
#include "builtins/split/SplitNode.h"
#include "util/mesh/CoreGeometry.h"
#include "vm/SRTracker.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace setbacktest;

const std::vector<Part> SHAPE_AND_REST{{"shape", 0, false, PART_A}, {"remainder", 0, false, PART_B}};

std::string shapeCall(const std::string& builtin, const std::vector<double>& widths,
                      const std::vector<Part>& parts = SHAPE_AND_REST) {
    std::string descriptor(widths.size(), 'D');
    return doubles(widths) + patternCode("ShapeLUO", parts) +
           call(builtin + "(" + descriptor + "Lcom/vorn/rx/SplitNode;)V");
}

struct Result {
    double shape;      // area of the shape part, -1 when it got nothing
    double rest;       // area of the remainder part, -1 when it got nothing
    std::size_t holes; // hole table entries of the shape part
};

Result run(const std::string& code, const util::Mesh& m) {
    auto r = runnerOn(code, {m});
    Processor& p = r->run("Start");
    EXPECT_EQ(p.error, 0) << text(p.errorText);
    EXPECT_TRUE(p.lumoErrors.empty());
    const auto a = marked(p, MARK_A);
    const auto b = marked(p, MARK_B);
    EXPECT_LE(a.size(), 1u);
    EXPECT_LE(b.size(), 1u);
    return {a.empty() ? -1.0 : pivotArea(*a[0]), b.empty() ? -1.0 : pivotArea(*b[0]),
            a.empty() ? 0u : a[0]->geometry->meshes[0]->holes.size()};
}

TEST(SetbackShapes, BandsAndRemainders) {
    struct Case {
        const char* name;
        std::string code;
        Result expected;
    };
    const Case cases[] = {
        // Front depth 3 and left depth 2: the L and the 8 x 7 rest.
        {"shapeL", shapeCall("shapeL", {3, 2}), {44, 56, 0}},
        // Every edge banded: the ring with the inner rectangle as its hole.
        {"shapeO ring", shapeCall("shapeO", {1, 1, 1, 1}), {36, 64, 3}},
        // No back band: the U of three bands.
        {"shapeO without back", shapeCall("shapeO", {1, 1, 0, 1}), {28, 72, 0}},
        // A negative width counts as 0.
        {"shapeU negative", shapeCall("shapeU", {2, -1, 1}), {28, 72, 0}},
        {"remainder only", shapeCall("shapeL", {3, 2}, {{"remainder", 0, false, PART_B}}), {-1, 56, 0}},
        {"shape only", shapeCall("shapeL", {3, 2}, {{"shape", 0, false, PART_A}}), {44, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result got = run(c.code, rectangle(10, 10));
        EXPECT_NEAR(got.shape, c.expected.shape, 1e-3);
        EXPECT_NEAR(got.rest, c.expected.rest, 1e-3);
        EXPECT_EQ(got.holes, c.expected.holes);
    }
}

// The edge halfway between front and right goes to the front band, tested first: with a front
// width of 0 it has no band at all.
TEST(SetbackShapes, TheDiagonalEdgeIsFront) {
    const util::Mesh cut = footprint({{{0, 0}, {5, 0}, {10, 5}, {10, 10}, {0, 10}}});
    const Result frontOnly = run(shapeCall("shapeU", {1, 0, 0}), cut);
    const Result rightOnly = run(shapeCall("shapeU", {0, 1, 0}), cut);
    // Front band: along (0, 0)-(5, 0) and the diagonal. Right band only along x = 10 from y = 5,
    // with the corner triangle (10, 5), (9, 4), (9, 5) where the diagonal leaves its strip.
    EXPECT_GT(frontOnly.shape, 5.0 + 5.0 * std::sqrt(2.0) - 1.0);
    EXPECT_NEAR(rightOnly.shape, 5.5, 1e-3);
}

std::shared_ptr<RX::SplitNodeParent> patternOf(const std::vector<std::pair<std::int32_t, int>>& parts) {
    auto root = std::make_shared<RX::SplitNodeParent>();
    for (const auto& [kind, rule] : parts) {
        auto node = std::make_shared<RX::SplitNode>(kind, -1, 0.0, false);
        node->opSeq = rule;
        root->addChild(node);
    }
    return root;
}

// Tracker nodes: none without children; otherwise one for the operation with one per part, all
// closed, and the entry node current again. The setback engine keeps one node per child too.
TEST(SetbackShapes, TrackerNodesPerOperationAndPart) {
    struct Case {
        const char* name;
        bool setback;
        std::vector<std::pair<std::int32_t, int>> parts;
        std::size_t operationNodes;
        std::size_t partNodes;
    };
    const Case cases[] = {
        {"shapeO without children", false, {}, 0, 0},
        {"shapeO", false, {{0, PART_A}, {1, PART_B}}, 1, 2},
        {"setback", true, {{1, PART_A}, {25, PART_B}, {3, PART_C}}, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = runnerOn("", {rectangle(10, 10)});
        Processor& p = insideStart(*r);
        p.srTracker = std::make_unique<SRTracker>(false, nullptr);
        p.srTracker->startRun();
        SRTrackerNode* const start = p.srTracker->current;
        const auto pattern = patternOf(c.parts);
        if (c.setback) {
            setback::SetbackParams params;
            params.distance = 1.0;
            p.applySetback(params, 0, {pattern->children.data(), pattern->children.size()});
        } else {
            p.applyShapeLUO({1, 1, 1, 1}, {1, 4, 2, 3}, *pattern);
        }
        EXPECT_EQ(p.srTracker->current, start);
        ASSERT_EQ(start->children.size(), c.operationNodes);
        if (c.operationNodes == 0) {
            EXPECT_TRUE(p.successors.empty());
            continue;
        }
        const SRTrackerNode& operation = *start->children[0];
        ASSERT_EQ(operation.children.size(), c.partNodes);
        for (std::size_t i = 0; i < c.partNodes; ++i) {
            EXPECT_EQ(operation.children[i]->closed, 1);
            if (c.setback) {
                EXPECT_EQ(pattern->children[i]->trackerNode, operation.children[i].get());
            }
        }
        EXPECT_EQ(p.successors.size(), c.partNodes);
    }
}

} // namespace

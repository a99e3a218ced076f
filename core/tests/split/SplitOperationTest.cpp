// The split along scope axes and texture directions on assembled rules: slices of prism geometry,
// the refusals, the width limit, the random steps and what still needs the mesh cut engine.
#include "SplitTestSupport.h"

#include "shape/Shape.h"
#include "util/NativeStack.h"
#include "util/RuntimeErrorST.h"
#include "util/mesh/CoreGeometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using splittest::Part;

const char* const CUT_ENGINE = "split: this geometry needs the mesh cut engine, which is not available yet";

// Runs Start on the unit cube stretched to the scope size (the split's shape).
Processor& runOnCube(testsupport::RuleRunner& r, const util::Vector3<float>& size) {
    splittest::putMesh(r.shape, splittest::cube());
    r.shape.scopeSize = size;
    return r.run("Start");
}

std::string text(const Processor& p) {
    return std::string(p.errorText.begin(), p.errorText.end());
}

struct SliceCase {
    const char* name;
    bool repeat;
    std::vector<Part> parts;
    // Per successor: scope x size, x translation, split.index, split.total.
    std::vector<std::vector<double>> successors;
};

double number(const std::string& s) {
    return std::stod(s);
}

TEST(SplitXYZ, PrismSlicesShareTheGeometryAndGetTheirScope) {
    const std::vector<SliceCase> cases = {
        {"two parts short of the end", false, {{"ABS", 2}, {"ABS", 3}}, {{2, 0, 0, 2}, {3, 2, 1, 2}}},
        {"two parts to the end", false, {{"ABS", 4}, {"ABS", 6}}, {{4, 0, 0, 2}, {6, 4, 1, 2}}},
        {"floating part between", false, {{"ABS", 2}, {"FLT", 1}, {"ABS", 3}}, {{2, 0, 0, 3}, {5, 2, 1, 3}, {3, 7, 2, 3}}},
        {"too small a part is skipped and not counted, the last truncated", false, {{"ABS", 4}, {"ABS", 0.0005}, {"ABS", 6}},
         {{4, 0, 0, 2}, {5.9995, 4, 1, 2}}},
        {"repeat with a remainder", true, {{"ABS", 3}}, {{3, 0, 0, 4}, {3, 3, 1, 4}, {3, 6, 2, 4}, {1, 9, 3, 4}}},
    };
    for (const SliceCase& c : cases) {
        testsupport::RuleRunner r(splittest::splitXRules(c.repeat, c.parts));
        Processor& p = runOnCube(r, {10.f, 1.f, 1.f});
        ASSERT_EQ(p.error, 0) << c.name << ": " << text(p);
        const std::vector<std::string> lines = splittest::printedLines(p);
        ASSERT_EQ(lines.size(), 4 * c.successors.size()) << c.name;
        for (std::size_t s = 0; s < c.successors.size(); ++s)
            for (std::size_t k = 0; k < 4; ++k)
                EXPECT_NEAR(number(lines[4 * s + k]), c.successors[s][k], 1e-5) << c.name << " successor " << s;
    }
}

TEST(SplitXYZ, TooSmallPartsAreWarnedOfByIndex) {
    testsupport::RuleRunner r(splittest::splitXRules(false, {{"ABS", 4}, {"ABS", 0.0005}, {"ABS", 6}}));
    Processor& p = runOnCube(r, {10.f, 1.f, 1.f});
    const auto messages = splittest::ruleMessages(p);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("SplitXYZ: leaf 1 has size 0.000500, too small, ignored"), std::string::npos)
        << messages[0];
}

TEST(SplitXYZ, AFlatPrismLosesTheSizeOfItsFlatAxes) {
    testsupport::RuleRunner r(splittest::splitRules("    getstatic enum:SplitAxis.y\n", true, {{"FLT", 3}},
                                                    "split(Lcom/vorn/rx/SplitAxis;Lcom/vorn/rx/SplitNode;)V"));
    // A wall quad in the xy plane: its z extent is 0, so the floors get z size 0.
    splittest::putMesh(r.shape, splittest::mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}}));
    r.shape.scopeSize = {20.f, 24.f, 5.f};
    Processor& p = r.run("Start");
    ASSERT_EQ(p.error, 0) << text(p);
    EXPECT_EQ(splittest::printedLines(p).size(), 4u * 8u);
}

TEST(SplitXYZ, NothingToSplitIsSilentAndEdgesOrPointsAreRefused) {
    testsupport::RuleRunner r(splittest::splitXRules(false, {{"ABS", 2}}));
    splittest::putMesh(r.shape, splittest::mesh({}, {}));
    Processor& empty = r.run("Start");
    EXPECT_EQ(empty.error, 0);
    EXPECT_TRUE(empty.lumoErrors.empty());
    EXPECT_TRUE(empty.printOutput.empty());

    auto edges = splittest::mesh({{0, 0, 0}, {1, 0, 0}}, {});
    edges->edges.emplace_back(util::Mesh::IndexList{0, 1});
    splittest::putMesh(r.shape, std::move(edges));
    Processor& onEdges = r.run("Start");
    auto messages = splittest::ruleMessages(onEdges);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("split operation on edges not supported yet, aborting execution of operation."),
              std::string::npos);

    auto points = splittest::mesh({{0, 0, 0}}, {});
    points->points.emplace_back(util::Mesh::IndexList{0});
    splittest::putMesh(r.shape, std::move(points));
    Processor& onPoints = r.run("Start");
    messages = splittest::ruleMessages(onPoints);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("split operation on vertices not supported yet, aborting execution of operation."),
              std::string::npos);
    EXPECT_TRUE(onPoints.printOutput.empty());
}

TEST(SplitXYZ, MoreLeavesThanTheDerivationWidthAreRefusedBeforeTheyAreCollected) {
    EnvironmentSettings narrow;
    narrow.maxDerivationWidth = 3;
    testsupport::RuleRunner r(splittest::splitXRules(true, {{"ABS", 3}}), narrow);
    Processor& p = runOnCube(r, {10.f, 1.f, 1.f});
    auto messages = splittest::ruleMessages(p);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Split results in more shapes (4) than maximum derivation width (3), aborting "
                               "operation!"),
              std::string::npos)
        << messages[0];
    EXPECT_TRUE(p.printOutput.empty());

    // 10^9 leaves: the count is printed in full and no record is made.
    testsupport::RuleRunner wide(splittest::splitXRules(true, {{"ABS", 1e-6}}));
    Processor& q = runOnCube(wide, {1000.f, 1.f, 1.f});
    messages = splittest::ruleMessages(q);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("(1000000000) than maximum derivation width (100000)"), std::string::npos)
        << messages[0];
}

TEST(SplitXYZ, EveryKeptLeafTakesOneRandomStep) {
    testsupport::RuleRunner r(splittest::splitXRules(false, {{"ABS", 2}, {"ABS", 0.0001}, {"ABS", 3}, {"ABS", 4}}));
    splittest::putMesh(r.shape, splittest::cube());
    r.shape.scopeSize = {10.f, 1.f, 1.f};
    Processor& p = splittest::insideStart(r);
    RandomGenerator expected = p.shapeStack.back()->random;
    for (int i = 0; i < 3; ++i)
        expected.next();
    p.interpret();
    ASSERT_EQ(p.error, 0);
    EXPECT_EQ(p.shapeStack.back()->random.state, expected.state);
    EXPECT_EQ(splittest::printedLines(p).size(), 12u);
}

TEST(SplitXYZ, GeometryOffThePrismPathFailsTheRunWithoutASlice) {
    struct CutCase {
        const char* name;
        util::Vector3<float> size;
        void (*prepare)(Shape&);
    };
    const std::vector<CutCase> cases = {
        {"negative scope size", {-10.f, 1.f, 1.f}, [](Shape&) {}},
        {"texture coordinates", {10.f, 1.f, 1.f},
         [](Shape& s) {
             auto m = splittest::cube();
             m->uvSets.resize(util::Mesh::UV_SET_COUNT);
             m->uvSets[0] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}, {0, 1}};
             splittest::putMesh(s, std::move(m));
         }},
        {"fit box of its own", {10.f, 1.f, 1.f},
         [](Shape& s) { CoreGeometry::setFitBox(s.geometry, {0.5f, 1.f, 1.f}, {0.f, 0.f, 0.f}); }},
        {"not a prism along the axis", {10.f, 1.f, 1.f},
         [](Shape& s) { splittest::putMesh(s, splittest::mesh({{0, 0, 0}, {1, 0, 0}, {0.5f, 1, 0}}, {{0, 1, 2}})); }},
    };
    for (const CutCase& c : cases) {
        testsupport::RuleRunner r(splittest::splitXRules(false, {{"ABS", 4}, {"ABS", 6}}));
        splittest::putMesh(r.shape, splittest::cube());
        c.prepare(r.shape);
        r.shape.scopeSize = c.size;
        Processor& p = r.run("Start");
        EXPECT_EQ(p.error, -1) << c.name;
        EXPECT_NE(text(p).find(CUT_ENGINE), std::string::npos) << c.name << ": " << text(p);
        EXPECT_TRUE(p.printOutput.empty()) << c.name;
    }
}

TEST(SplitXYZ, ATopThatIsNoSplitNodeFailsTheRun) {
    testsupport::RuleRunner r(
        "class R\ncompiler-version 1.16\npool rule:Start()V\n"
        "method Start ()V\n  is-rule\n  code\n    getstatic enum:SplitAxis.x\n    iconst_0\n"
        "    invokestatic builtin:_$createSplitRoot(I)Lcom/vorn/rx/SplitNode;\n"
        "    invokestatic builtin:split(Lcom/vorn/rx/SplitAxis;Lcom/vorn/rx/SplitNode;)V\n    return\n  end\nend\n");
    Processor& p = r.run("Start");
    EXPECT_EQ(p.error, -1);
    EXPECT_NE(text(p).find("illegal split pattern node"), std::string::npos) << text(p);
}

// A pattern of `levels` nodes in one chain: groups down to a leaf.
std::shared_ptr<RX::SSplitNode> chain(std::size_t levels) {
    auto top = std::make_shared<RX::SSplitNode>(RX::RATIO, -1, 1.0, false);
    RX::SSplitNode* last = top.get();
    for (std::size_t i = 2; i < levels; ++i) {
        auto next = std::make_shared<RX::SSplitNode>(RX::RATIO, -1, 1.0, false);
        last->addChild(next);
        last = next.get();
    }
    last->addChild(splittest::leaf(RX::ABS, 1.0));
    return top;
}

// Rule code can nest pattern groups without end, and every layout pass recurses once per level:
// a split takes a pattern at the depth limit and refuses a deeper one before laying it out, and a
// chain of any length is freed without one nested destructor per level (on a small thread too).
TEST(SplitXYZ, DeepPatternsAreRefusedAndFreedWithoutRecursion) {
    EXPECT_EQ(RX::patternDepth(*chain(RX::MAX_SPLIT_PATTERN_DEPTH)), RX::MAX_SPLIT_PATTERN_DEPTH);
    EXPECT_EQ(RX::patternDepth(*splittest::group(false, {splittest::leaf(RX::ABS, 1), chain(3)})), 4u);

    testsupport::RuleRunner r(splittest::splitXRules(false, {{"ABS", 1}}));
    splittest::putMesh(r.shape, splittest::cube());
    r.shape.scopeSize = {10.f, 1.f, 1.f};
    Processor& p = splittest::insideStart(r);
    EXPECT_NO_THROW(p.split(0, chain(RX::MAX_SPLIT_PATTERN_DEPTH)));
    for (std::size_t levels : {RX::MAX_SPLIT_PATTERN_DEPTH + 1, std::size_t(100000)}) {
        try {
            p.split(0, chain(levels));
            ADD_FAILURE() << levels << " levels were laid out";
        } catch (const util::RuntimeErrorST& e) {
            EXPECT_STREQ(e.what(), "split pattern nested deeper than 256 levels");
        }
    }

    std::shared_ptr<RX::SSplitNode> longChain = chain(200000);
    util::SizedThread worker(std::size_t(128) << 10, [&] { longChain.reset(); });
    worker.join();
    EXPECT_FALSE(longChain);
}

std::string uvRules(const std::string& set) {
    return splittest::splitRules(
        "    getstatic enum:SplitDirection.u\n    getstatic enum:SurfaceParameterization.uvSpace\n    ldc2_w double:" +
            set + "\n",
        false, {{"ABS", 0.5}, {"ABS", 0.0005}},
        "split(Lcom/vorn/rx/SplitDirection;Lcom/vorn/rx/SurfaceParameterization;DLcom/vorn/rx/SplitNode;)V");
}

TEST(SplitUV, IllegalSetsAreWarnedOfAndTexturedGeometryNeedsTheCutEngine) {
    const std::vector<std::pair<std::string, std::string>> illegal = {
        {"-1", "illegal uv set -1,  aborting"}, {"10", "illegal uv set 10,  aborting"},
        {"1e300", "illegal uv set -2147483648,  aborting"}};
    for (const auto& [set, expected] : illegal) {
        testsupport::RuleRunner r(uvRules(set));
        Processor& p = runOnCube(r, {1.f, 1.f, 1.f});
        const auto messages = splittest::ruleMessages(p);
        ASSERT_EQ(messages.size(), 1u) << set;
        EXPECT_NE(messages[0].find(expected), std::string::npos) << messages[0];
    }

    testsupport::RuleRunner untextured(uvRules("0"));
    auto messages = splittest::ruleMessages(runOnCube(untextured, {1.f, 1.f, 1.f}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("mesh 0 has no texture coords on uv set 0,  aborting"), std::string::npos);

    testsupport::RuleRunner textured(uvRules("0"));
    auto m = splittest::cube();
    m->uvSets.resize(util::Mesh::UV_SET_COUNT);
    m->uvSets[0] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (auto& f : m->faces)
        f.uvIndices[0] = f.vertexIndices;
    splittest::putMesh(textured.shape, std::move(m));
    Processor& p = textured.run("Start");
    EXPECT_EQ(p.error, -1);
    EXPECT_NE(text(p).find(CUT_ENGINE), std::string::npos) << text(p);
}

} // namespace

// The split along scope axes and texture directions on assembled rules: slices of prism geometry,
// the cut path (negative scopes, adjust and noAdjust, empty pieces, texture-coordinate slices),
// the refusals, the width limit and the random steps.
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

// Runs Start on the unit cube stretched to the scope size (the split's shape).
Processor& runOnCube(testsupport::RuleRunner& r, const util::Vector3<float>& size) {
    // The mesh and the scope size have to be in place before run, because Start splits whatever
    // shape it finds. The returned reference comes from the runner, so callers keep r alive for as
    // long as they read the result.
    splittest::putMesh(r.shape, splittest::cube());
    r.shape.scopeSize = size;
    return r.run("Start");
}

std::string text(const Processor& p) {
    return std::string(p.errorText.begin(), p.errorText.end());
}

// One row of the table below: the parts go into the rule text through splitXRules, and each inner
// vector of successors is compared, in order, with the four lines that one successor prints.
struct SliceCase {
    const char* name;
    bool repeat;
    std::vector<Part> parts;
    // Per successor: scope x size, x translation, split.index, split.total.
    std::vector<std::vector<double>> successors;
};

// std::stod throws when a line does not begin with a number, so an unexpected printed line fails
// the test instead of counting as zero.
double number(const std::string& s) {
    return std::stod(s);
}

TEST(SplitXYZ, PrismSlicesShareTheGeometryAndGetTheirScope) {
    // All cases split a length of 10. The floating part takes what the fixed ones leave, 10 - 2 -
    // 3 = 5. The skipped part of 0.0005 still uses up length, so the last one gets 10 - 4 - 0.0005
    // = 5.9995, yet it starts at 4, because a skipped part does not move its successor on. The
    // repeat fits three times and leaves 1 at x = 9, and that remainder counts in split.total.
    const std::vector<SliceCase> cases = {
        {"two parts short of the end", false, {{"ABS", 2}, {"ABS", 3}}, {{2, 0, 0, 2}, {3, 2, 1, 2}}},
        {"two parts to the end", false, {{"ABS", 4}, {"ABS", 6}}, {{4, 0, 0, 2}, {6, 4, 1, 2}}},
        {"floating part between",
         false,
         {{"ABS", 2}, {"FLT", 1}, {"ABS", 3}},
         {{2, 0, 0, 3}, {5, 2, 1, 3}, {3, 7, 2, 3}}},
        {"too small a part is skipped and not counted, the last truncated",
         false,
         {{"ABS", 4}, {"ABS", 0.0005}, {"ABS", 6}},
         {{4, 0, 0, 2}, {5.9995, 4, 1, 2}}},
        {"repeat with a remainder", true, {{"ABS", 3}}, {{3, 0, 0, 4}, {3, 3, 1, 4}, {3, 6, 2, 4}, {1, 9, 3, 4}}},
    };
    for (const SliceCase& c : cases) {
        testsupport::RuleRunner r(splittest::splitXRules(c.repeat, c.parts));
        Processor& p = runOnCube(r, {10.f, 1.f, 1.f});
        ASSERT_EQ(p.error, 0) << c.name << ": " << text(p);
        const std::vector<std::string> lines = splittest::printedLines(p);
        // Four lines are printed per successor. This has to be an ASSERT, since the loops below
        // index lines[4 * s + k] and would read past the end if a successor were missing.
        ASSERT_EQ(lines.size(), 4 * c.successors.size()) << c.name;
        for (std::size_t s = 0; s < c.successors.size(); ++s)
            for (std::size_t k = 0; k < 4; ++k)
                EXPECT_NEAR(number(lines[4 * s + k]), c.successors[s][k], 1e-5) << c.name << " successor " << s;
    }
}

// The warning names the leaf by its place in the pattern, counted from 0 with skipped leaves
// included: the 0.0005 part is leaf 1, although the successor after it gets split.index 1 too.
TEST(SplitXYZ, TooSmallPartsAreWarnedOfByIndex) {
    testsupport::RuleRunner r(splittest::splitXRules(false, {{"ABS", 4}, {"ABS", 0.0005}, {"ABS", 6}}));
    Processor& p = runOnCube(r, {10.f, 1.f, 1.f});
    const auto messages = splittest::ruleMessages(p);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("SplitXYZ: leaf 1 has size 0.000500, too small, ignored"), std::string::npos)
        << messages[0];
}

TEST(SplitXYZ, AFlatPrismLosesTheSizeOfItsFlatAxes) {
    // The floors are split along y, where 24 / 3 gives exactly 8 repetitions, so no part has to
    // stretch. Each floor prints four lines, hence the 4 * 8 expected below.
    testsupport::RuleRunner r(splittest::splitRules("    getstatic enum:SplitAxis.y\n", true, {{"FLT", 3}},
                                                    "split(Lcom/vorn/rx/SplitAxis;Lcom/vorn/rx/SplitNode;)V"));
    // A wall quad in the xy plane: its z extent is 0, so the floors get z size 0.
    splittest::putMesh(r.shape, splittest::mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}}));
    r.shape.scopeSize = {20.f, 24.f, 5.f};
    Processor& p = r.run("Start");
    ASSERT_EQ(p.error, 0) << text(p);
    EXPECT_EQ(splittest::printedLines(p).size(), 4u * 8u);
}

// The three runs share one runner, and the last two each expect exactly one message, so a run must
// not carry over messages from the one before. The checks on a run come before the next run for
// the same reason.
TEST(SplitXYZ, NothingToSplitIsSilentAndEdgesOrPointsAreRefused) {
    testsupport::RuleRunner r(splittest::splitXRules(false, {{"ABS", 2}}));
    splittest::putMesh(r.shape, splittest::mesh({}, {}));
    Processor& empty = r.run("Start");
    EXPECT_EQ(empty.error, 0);
    EXPECT_TRUE(empty.lumoErrors.empty());
    EXPECT_TRUE(empty.printOutput.empty());

    // This mesh has two vertices and one edge but no face. Vertices alone would not tell it from
    // the empty case; it is the entry in edges that leads to the refusal.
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
    // A length of 10 with parts of 3 makes three whole parts and a remainder, 4 leaves, which is
    // one more than this limit. The remainder therefore counts towards the width.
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
    // 1000 / 1e-6 gives the 10^9 leaves. The runner has default settings here, and the limit of
    // 100000 in the expected message comes from them.
    Processor& q = runOnCube(wide, {1000.f, 1.f, 1.f});
    messages = splittest::ruleMessages(q);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("(1000000000) than maximum derivation width (100000)"), std::string::npos)
        << messages[0];
}

// Floating repeats nested in floating repeats, each level a thousand times or more smaller, so
// that the innermost part collapses: the middle groups repeat millions of times and yield nothing
// but their remainders. The width check counts those records, and the split walks only what
// yields them.
std::shared_ptr<RX::SSplitNode> nestedFloatingRepeats(double outer, double middle, double inner) {
    using splittest::group;
    // The values belong to the groups from the outside in: the top repeats a group of size outer,
    // which repeats one of size middle, which repeats the leaf of size inner. With 1e-1, 1e-5 and
    // 1e-9 on a length of 10 that is 10 / 0.1 = 100 outer repetitions, each holding 0.1 / 1e-5 =
    // 10^4 middle ones, 10^6 in all.
    return group(true, {group(true, {group(true, {splittest::leaf(RX::FLT, inner)}, RX::FLT, middle)}, RX::FLT, outer)});
}

TEST(SplitXYZ, NestedFloatingRepeatsOfCollapsedPartsYieldOnlyTheirRemainders) {
    EnvironmentSettings narrow;
    narrow.maxDerivationWidth = 100;
    testsupport::RuleRunner r(splittest::splitXRules(false, {{"ABS", 1}}), narrow);
    splittest::putMesh(r.shape, splittest::cube());
    r.shape.scopeSize = {10.f, 1.f, 1.f};
    // insideStart returns a processor that has not yet run Start's code, so split can be called
    // directly with patterns built in C++. The one-part pattern in the rule text is only there to
    // make a valid rule and is not split in this test.
    Processor& p = splittest::insideStart(r);

    // 10^4 outer repetitions of 10^7 middle ones: one record, the top's empty remainder.
    p.split(0, nestedFloatingRepeats(1e-3, 1e-6, 1e-9));
    auto messages = splittest::ruleMessages(p);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("leaf 0 has size 0.000000, too small, ignored"), std::string::npos) << messages[0];

    // 100 outer repetitions of 10^6 middle ones, each middle group with one remainder, and the top's.
    p.lumoErrors.clear();
    p.split(0, nestedFloatingRepeats(1e-1, 1e-5, 1e-9));
    // Both splits report to the same processor. The list was cleared between them, otherwise the
    // message of the first split would still be in it and the count of one would not hold.
    messages = splittest::ruleMessages(p);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Split results in more shapes (101) than maximum derivation width (100)"),
              std::string::npos)
        << messages[0];
}

TEST(SplitXYZ, SeveralFloatingRepeatsOfTinyPartsAreRefusedPastTheBalanceBudget) {
    using splittest::group;
    using splittest::leaf;
    // As in the nested case, the rule text only supplies a Start to stand in; the pattern under
    // test is built by hand below and handed to split directly.
    testsupport::RuleRunner r(splittest::splitXRules(false, {{"ABS", 1}}));
    splittest::putMesh(r.shape, splittest::cube());
    r.shape.scopeSize = {10.f, 1.f, 1.f};
    Processor& p = splittest::insideStart(r);
    // Millions of repetitions to hand out one at a time between the two repeats.
    p.split(0, group(false, {group(true, {leaf(RX::FLT, 1e-6)}, RX::FLT, 1),
                             group(true, {leaf(RX::FLT, 1.5e-6)}, RX::FLT, 1)}));
    // The budget in the message is 2^24 steps. Going past it is reported as a rule message and the
    // operation is dropped, while p.error stays 0, so the run itself does not count as failed.
    const auto messages = splittest::ruleMessages(p);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("split: balancing the floating repeats needs more than 16777216 steps, aborting "
                               "operation!"),
              std::string::npos)
        << messages[0];
    EXPECT_EQ(p.error, 0);
}

// Of the four parts, the one of 0.0001 is too small and is skipped, which leaves three kept
// leaves. Only those advance the random stream of the split shape, so a skipped part must not
// change the random values that follow it.
TEST(SplitXYZ, EveryKeptLeafTakesOneRandomStep) {
    testsupport::RuleRunner r(splittest::splitXRules(false, {{"ABS", 2}, {"ABS", 0.0001}, {"ABS", 3}, {"ABS", 4}}));
    splittest::putMesh(r.shape, splittest::cube());
    r.shape.scopeSize = {10.f, 1.f, 1.f};
    Processor& p = splittest::insideStart(r);
    // This is a copy of the generator taken before the code runs. Stepping it three times gives
    // the state the shape's own generator must reach, whatever the seed was.
    RandomGenerator expected = p.shapeStack.back()->random;
    for (int i = 0; i < 3; ++i)
        expected.next();
    // insideStart stopped ahead of the code, so the split happens only here. The shape is still on
    // top of shapeStack afterwards, which is what lets its random state be read.
    p.interpret();
    ASSERT_EQ(p.error, 0);
    EXPECT_EQ(p.shapeStack.back()->random.state, expected.state);
    EXPECT_EQ(splittest::printedLines(p).size(), 12u);
}

// Per successor: scope x size, x translation, split.index, split.total, from the printed lines.
std::vector<std::vector<double>> successorLines(const Processor& p) {
    const std::vector<std::string> lines = splittest::printedLines(p);
    std::vector<std::vector<double>> out;
    // The bound i + 3 < size drops an incomplete last group and makes no successor out of fewer
    // than four lines. Writing it as size - 3 would wrap round for an empty list, since the size
    // is unsigned.
    for (std::size_t i = 0; i + 3 < lines.size(); i += 4)
        out.push_back({number(lines[i]), number(lines[i + 1]), number(lines[i + 2]), number(lines[i + 3])});
    return out;
}

// The ASSERTs return from this function only, not from the calling test, so in a table of cases
// the remaining ones still run after a failure. The name in each message tells which case it was.
void expectSuccessors(const Processor& p, const std::vector<std::vector<double>>& expected, const char* name) {
    ASSERT_EQ(p.error, 0) << name << ": " << text(p);
    const auto got = successorLines(p);
    ASSERT_EQ(got.size(), expected.size()) << name;
    for (std::size_t s = 0; s < got.size(); ++s)
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(got[s][k], expected[s][k], 1e-4) << name << " successor " << s << " value " << k;
}

// Two unit-high boxes along x, 0..0.3 and 0.7..1: no prism, so the split cuts.
std::unique_ptr<util::Mesh> twoBoxes() {
    std::vector<util::Vector3<float>> v;
    std::vector<std::vector<std::uint32_t>> f;
    for (const float x0 : {0.f, 0.7f}) {
        const float x1 = x0 + 0.3f;
        // b is the index of the box's first vertex, 0 for the first box and 8 for the second. It
        // has to be taken before the corners are added. Face {0, 2, 3, 1} of the second box thus
        // becomes {8, 10, 11, 9}.
        const auto b = static_cast<std::uint32_t>(v.size());
        // The loop order fixes the corner numbers that the face lists rely on: x changes fastest,
        // then y, then z, so a corner is b + x + 2y + 4z with each of x, y and z being 0 or 1.
        for (const float z : {0.f, 1.f})
            for (const float y : {0.f, 1.f}) {
                v.push_back({x0, y, z});
                v.push_back({x1, y, z});
            }
        // Corners: b + 0 (x0,0,0) 1 (x1,0,0) 2 (x0,1,0) 3 (x1,1,0) 4..7 the same at z = 1.
        for (const std::vector<std::uint32_t>& q : std::vector<std::vector<std::uint32_t>>{
                 {0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}}) {
            f.push_back({});
            for (std::uint32_t c : q)
                f.back().push_back(b + c);
        }
    }
    return splittest::mesh(v, f);
}

// The selector is pushed between the axis and the pattern, in the order in which the signature
// lists its parameters. Changing one without the other would hand split its operands in the wrong
// places.
std::string adjustRules(const char* selector, const std::vector<Part>& parts) {
    return splittest::splitRules(
        std::string("    getstatic enum:SplitAxis.x\n    getstatic enum:AdjustSelector.") + selector + "\n", false,
        parts, "split(Lcom/vorn/rx/SplitAxis;Lcom/vorn/rx/AdjustSelector;Lcom/vorn/rx/SplitNode;)V");
}

TEST(SplitXYZ, TheCutPathFitsScopesToTheSlicesOrToTheirGeometry) {
    struct Case {
        const char* name;
        std::string rules;
        bool boxes;
        util::Vector3<float> size;
        std::vector<std::vector<double>> successors;
    };
    // Stretched to 10, the boxes fill 0..3 and 7..10. A cut at 5 makes slices 0..5 and 5..10:
    // adjust shrinks them to the boxes, 3 at 0 and 3 at 7, while noAdjust leaves 5 at 0 and 5 at
    // 5. Cuts at 3 and 6 put the middle slice into the gap, so it yields nothing and the slice
    // 6..10 becomes index 1 of 2. With a size of -10 the parts are measured as positive lengths
    // and get the sign back, so the second starts at -4.
    const std::vector<Case> cases = {
        {"negative size, mirrored, adjust",
         adjustRules("adjust", {{"ABS", 4}, {"ABS", 6}}),
         false,
         {-10.f, 1.f, 1.f},
         {{-4, 0, 0, 2}, {-6, -4, 1, 2}}},
        {"negative size keeps its sign with noAdjust",
         adjustRules("noAdjust", {{"ABS", 4}, {"ABS", 6}}),
         false,
         {-10.f, 1.f, 1.f},
         {{-4, 0, 0, 2}, {-6, -4, 1, 2}}},
        {"adjust fits the geometry",
         adjustRules("adjust", {{"ABS", 5}, {"ABS", 5}}),
         true,
         {10.f, 1.f, 1.f},
         {{3, 0, 0, 2}, {3, 7, 1, 2}}},
        {"noAdjust keeps the slice",
         adjustRules("noAdjust", {{"ABS", 5}, {"ABS", 5}}),
         true,
         {10.f, 1.f, 1.f},
         {{5, 0, 0, 2}, {5, 5, 1, 2}}},
        {"an empty piece takes no index",
         adjustRules("adjust", {{"ABS", 3}, {"ABS", 3}, {"ABS", 4}}),
         true,
         {10.f, 1.f, 1.f},
         {{3, 0, 0, 2}, {3, 7, 1, 2}}},
    };
    for (const Case& c : cases) {
        testsupport::RuleRunner r(c.rules);
        splittest::putMesh(r.shape, c.boxes ? twoBoxes() : splittest::cube());
        r.shape.scopeSize = c.size;
        expectSuccessors(r.run("Start"), c.successors, c.name);
    }
}

// The same pattern is split on a plain cube and on one with texture coordinates, and the
// successors must agree. Neither run is the reference by itself; for a length of 10 both should
// have sizes 2, 5 and 3.
TEST(SplitXYZ, FastAndCutPathAgreeOnABox) {
    const std::vector<Part> parts{{"ABS", 2}, {"FLT", 1}, {"ABS", 3}};
    testsupport::RuleRunner fast(splittest::splitXRules(false, parts));
    Processor& f = runOnCube(fast, {10.f, 2.f, 3.f});
    testsupport::RuleRunner cut(splittest::splitXRules(false, parts));
    auto textured = splittest::cube();
    textured->uvSets.resize(util::Mesh::UV_SET_COUNT);
    // There is one coordinate per cube vertex, in vertex order. That is why the faces can use
    // their vertex indices as texture indices below; a list of another length would break this.
    textured->uvSets[0] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (auto& face : textured->faces)
        face.uvIndices.edit(0) = face.vertexIndices;
    splittest::putMesh(cut.shape, std::move(textured));
    cut.shape.scopeSize = {10.f, 2.f, 3.f};
    Processor& c = cut.run("Start");
    ASSERT_EQ(c.error, 0) << text(c);
    expectSuccessors(f, successorLines(c), "fast against cut");
    // Two empty results would also agree with each other, so the number of successors is checked
    // on its own.
    EXPECT_EQ(successorLines(f).size(), 3u);
}

// The node made by _$createSplitRoot is passed to split as the top of the pattern. Unlike the size
// and width refusals, which leave a message and let the run finish, this one ends the run with
// error -1 and a text in errorText.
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
    // The top and the leaf are two of the levels, so the loop starts at 2 and adds levels - 2
    // groups between them; chain(3) is top, one group, leaf. Values below 2 still give two nodes.
    auto top = std::make_shared<RX::SSplitNode>(RX::RATIO, -1, 1.0, false);
    RX::SSplitNode* last = top.get();
    for (std::size_t i = 2; i < levels; ++i) {
        // Ownership goes from parent to child: addChild keeps the node alive after next goes out
        // of scope, and last is only a raw pointer into a chain that top holds.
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
    // The depth is that of the longest branch, not the number of nodes: the leaf branch is 2 deep,
    // the one through chain(3) is 1 + 3 = 4.
    EXPECT_EQ(RX::patternDepth(*splittest::group(false, {splittest::leaf(RX::ABS, 1), chain(3)})), 4u);

    testsupport::RuleRunner r(splittest::splitXRules(false, {{"ABS", 1}}));
    splittest::putMesh(r.shape, splittest::cube());
    r.shape.scopeSize = {10.f, 1.f, 1.f};
    Processor& p = splittest::insideStart(r);
    EXPECT_NO_THROW(p.split(0, chain(RX::MAX_SPLIT_PATTERN_DEPTH)));
    // The limit is 256, so 257 is the first depth to be refused. The run with 100000 levels also
    // shows that measuring the depth and freeing the temporary chain do not use up the stack.
    for (std::size_t levels : {RX::MAX_SPLIT_PATTERN_DEPTH + 1, std::size_t(100000)}) {
        try {
            p.split(0, chain(levels));
            ADD_FAILURE() << levels << " levels were laid out";
        } catch (const util::RuntimeErrorST& e) {
            // The refusal reaches the caller as an exception rather than as a rule message, so it
            // has to be caught here; getting past the split is the failure.
            EXPECT_STREQ(e.what(), "split pattern nested deeper than 256 levels");
        }
    }
    // A part held by two groups that grows after both took it makes both too deep.
    auto shared = std::make_shared<RX::SSplitNode>(RX::RATIO, -1, 1.0, false);
    const auto first = splittest::group(false, {shared});
    const auto second = splittest::group(false, {shared});
    // Both groups took the part while it had no children. Adding chain(255) makes the part 256
    // deep and each group 257, so a depth noted when the part was added would be out of date; it
    // has to be measured when the split is called.
    shared->addChild(chain(RX::MAX_SPLIT_PATTERN_DEPTH - 1));
    EXPECT_EQ(RX::patternDepth(*shared), RX::MAX_SPLIT_PATTERN_DEPTH);
    for (const auto& top : {first, second})
        EXPECT_THROW(p.split(0, top), util::RuntimeErrorST);

    // A node linked twice to its parent goes with the last of the links, so a chain of double
    // links is freed one node after another as well.
    std::shared_ptr<RX::SSplitNode> longChain = chain(200000);
    auto doubled = std::make_shared<RX::SSplitNode>(RX::RATIO, -1, 1.0, false);
    RX::SSplitNode* end = doubled.get();
    // Each node has two links from its parent, so the number of paths doubles per level. Anything
    // that follows every path would not finish on this chain, and the test therefore only frees
    // it. The raw pointer end stays valid because the parent's links own the node.
    for (int i = 0; i < 200000; ++i) {
        auto next = std::make_shared<RX::SSplitNode>(RX::RATIO, -1, 1.0, false);
        end->addChild(next);
        end->addChild(next);
        end = next.get();
    }
    // The thread gets a stack of 128 KiB, 131072 bytes, which is less than one byte per level for
    // 200000 levels. One nested destructor call per level could not fit, so reaching the end of
    // the thread is the real check.
    util::SizedThread worker(std::size_t(128) << 10, [&] {
        longChain.reset();
        doubled.reset();
    });
    // The worker resets the two pointers through references to these locals, so they may be read,
    // or go out of scope, only after the join.
    worker.join();
    EXPECT_FALSE(longChain);
    EXPECT_FALSE(doubled);
}

// The set number is pasted into the rule as the text of a double, the type split takes for it.
// This is what allows a test to pass values such as 1e300 that no integer could hold.
std::string uvRules(const std::string& set) {
    return splittest::splitRules(
        "    getstatic enum:SplitDirection.u\n    getstatic enum:SurfaceParameterization.uvSpace\n    ldc2_w double:" +
            set + "\n",
        false, {{"ABS", 0.5}, {"ABS", 0.0005}},
        "split(Lcom/vorn/rx/SplitDirection;Lcom/vorn/rx/SurfaceParameterization;DLcom/vorn/rx/SplitNode;)V");
}

TEST(SplitUV, IllegalSetsAndMissingCoordinatesAreWarnedOf) {
    // A value outside the int range is refused as well: 1e300 is reported as -2147483648, the
    // lowest 32-bit integer. The cube in these cases has no texture coordinates either, yet the
    // set number is the only complaint, so it is checked before the mesh is looked at.
    const std::vector<std::pair<std::string, std::string>> illegal = {
        {"-1", "illegal uv set -1,  aborting"},
        {"10", "illegal uv set 10,  aborting"},
        {"1e300", "illegal uv set -2147483648,  aborting"}};
    for (const auto& [set, expected] : illegal) {
        testsupport::RuleRunner r(uvRules(set));
        Processor& p = runOnCube(r, {1.f, 1.f, 1.f});
        const auto messages = splittest::ruleMessages(p);
        ASSERT_EQ(messages.size(), 1u) << set;
        EXPECT_NE(messages[0].find(expected), std::string::npos) << messages[0];
    }

    // Set 0 is a legal number, so this run gets past the check above and stops at the mesh,
    // because the plain cube carries no texture coordinates.
    testsupport::RuleRunner untextured(uvRules("0"));
    auto messages = splittest::ruleMessages(runOnCube(untextured, {1.f, 1.f, 1.f}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("mesh 0 has no texture coords on uv set 0,  aborting"), std::string::npos);
}

// The unit cube with u = x in set 0 at every corner.
std::unique_ptr<util::Mesh> cubeWithUEqualX() {
    auto m = splittest::cube();
    // The list is sized for all sets, but only set 0 gets coordinates. They are added in vertex
    // order, so coordinate i belongs to vertex i and the vertex indices of a face serve as its
    // texture indices.
    m->uvSets.resize(util::Mesh::UV_SET_COUNT);
    for (const util::Vector3<float>& v : m->vertices)
        m->uvSets[0].emplace_back(v.x, v.y);
    for (auto& f : m->faces)
        f.uvIndices.edit(0) = f.vertexIndices;
    return m;
}

TEST(SplitUV, TexturedGeometryIsCutInUVSpace) {
    // 0.5 and 0.0005: the tiny leaf is kept in a texture-coordinate split.
    testsupport::RuleRunner r(uvRules("0"));
    splittest::putMesh(r.shape, cubeWithUEqualX());
    r.shape.scopeSize = {4.f, 1.f, 1.f};
    Processor& p = r.run("Start");
    ASSERT_EQ(p.error, 0) << text(p);
    EXPECT_TRUE(splittest::ruleMessages(p).empty());
    const auto got = successorLines(p);
    // The values of the first successor are read next, so an empty result has to stop the test
    // here.
    ASSERT_GE(got.size(), 1u);
    EXPECT_NEAR(got[0][0], 2.0, 1e-4); // u 0 .. 0.5 of a 4 wide cube
    EXPECT_NEAR(got[0][1], 0.0, 1e-4);
    // split.total must equal the number of successors that were really made, however many pieces
    // the cut gives.
    EXPECT_EQ(got[0][3], static_cast<double>(got.size()));

    testsupport::RuleRunner unit(splittest::splitRules(
        "    getstatic enum:SplitDirection.u\n    getstatic enum:SurfaceParameterization.unitSpace\n"
        "    ldc2_w double:0\n",
        false, {{"ABS", 0.5}},
        "split(Lcom/vorn/rx/SplitDirection;Lcom/vorn/rx/SurfaceParameterization;DLcom/vorn/rx/SplitNode;)V"));
    // In unit space 0.5 is an unwarped length: u 0 .. 0.125 of the 4 wide cube, 0.5 wide.
    splittest::putMesh(unit.shape, cubeWithUEqualX());
    unit.shape.scopeSize = {4.f, 1.f, 1.f};
    Processor& q = unit.run("Start");
    ASSERT_EQ(q.error, 0) << text(q);
    EXPECT_TRUE(splittest::ruleMessages(q).empty());
    const auto unitLines = successorLines(q);
    ASSERT_GE(unitLines.size(), 1u);
    // The same 0.5 that made a piece 2 wide in uvSpace makes one only 0.5 wide here, so a mix-up
    // of the two parameterizations shows at once.
    EXPECT_NEAR(unitLines[0][0], 0.5, 1e-4);
    EXPECT_NEAR(unitLines[0][1], 0.0, 1e-4);
}

// A part whose sequence only starts its successor rule gets its successor without a nested run;
// the same sequence behind a no-op prefix takes the full run. Both must give the same successors
// and leave the split shape's random stream at the same state.
std::string successorRules(const std::string& prefix) {
    const std::string create =
        "    invokestatic builtin:_$createSplitNode(Lcom/vorn/rx/Scale;DZI)Lcom/vorn/rx/SplitNode;\n";
    std::string code = "    getstatic enum:SplitAxis.x\n    getstatic enum:Scale.RATIO\n    dconst_1\n    iconst_0\n"
                       "    iconst_1\n" +
                       create;
    // Each turn starts and ends with the axis and the top group on the operand stack. The first
    // dup keeps the group for the next turn, since _$addSplitNode returns nothing; the second
    // keeps the part, which _$addOpSeq needs first and _$addSplitNode afterwards. Without them the
    // final split would lack its pattern.
    for (const char* part : {"Part$0", "Part$1", "Part$0"})
        code += "    dup\n    getstatic enum:Scale.ABS\n    ldc2_w double:2.0\n    iconst_0\n    iconst_0\n" + create +
                "    dup\n    sipush rule:" + part +
                "()V\n    invokestatic builtin:_$addOpSeq(Lcom/vorn/rx/SplitNode;I)V\n"
                "    invokestatic builtin:_$addSplitNode(Lcom/vorn/rx/SplitNode;Lcom/vorn/rx/SplitNode;)V\n";
    code += "    invokestatic builtin:split(Lcom/vorn/rx/SplitAxis;Lcom/vorn/rx/SplitNode;)V\n    return\n";
    // The prefix goes in front of the instructions that start the rule, in both sequences. An
    // empty prefix leaves only the rule start, any other text makes the sequence longer without
    // touching the rest of the program.
    auto sequence = [&](const char* name, const char* rule) {
        return std::string("method ") + name + " ()V\n  code\n" + prefix + "    sipush rule:" + rule +
               "()V\n    iconst_2\n    invokestatic builtin:_$createShape(I)V\n    return\n  end\nend\n";
    };
    return "class R\ncompiler-version 1.16\npool rule:Start()V\npool rule:Wall()V\npool rule:Glass()V\n"
           "pool rule:Part$0()V\npool rule:Part$1()V\nmethod Start ()V\n  is-rule\n  code\n" +
           code + "  end\nend\n" + sequence("Part$0", "Wall") + sequence("Part$1", "Glass") +
           "method Wall ()V\n  is-rule\n  code\n    return\n  end\nend\n"
           "method Glass ()V\n  is-rule\n  code\n    return\n  end\nend\n";
}

// Plain copies of what is compared between the two ways, so that the records can outlive the
// processor whose successors they describe.
struct SuccessorRecord {
    std::int32_t ruleIndex, seed, splitIndex, splitTotal;
    float sizeX, translationX;
    std::size_t argumentCount;
};

std::vector<SuccessorRecord> successorRecords(const Processor& p) {
    std::vector<SuccessorRecord> out;
    for (const auto& s : p.successors)
        out.push_back({s->ruleIndex, s->random.seed, s->splitIndex, s->splitTotal, s->scopeSize.x,
                       s->scopeTranslation.x, s->ruleArguments.height()});
    return out;
}

TEST(SplitXYZ, ASequenceThatOnlyStartsItsRuleGivesTheSuccessorsOfTheFullRun) {
    struct Run {
        std::vector<SuccessorRecord> successors;
        std::int32_t state;
        std::size_t operands;
    };
    // The runner ends with this lambda, so everything the comparison needs is copied into Run
    // first. The check on p.error is an EXPECT because an ASSERT cannot be used in a function that
    // returns a value.
    auto derive = [](const std::string& prefix, const util::Vector3<float>& size) {
        testsupport::RuleRunner r(successorRules(prefix));
        Processor& p = runOnCube(r, size);
        EXPECT_EQ(p.error, 0) << text(p);
        return Run{successorRecords(p), p.shapeStack.back()->random.state, p.operandStack.height()};
    };
    // 7 holds all three parts and a remainder; 5 cuts the last part short; on a flat shape the
    // pieces have geometry but no extent in y.
    for (const util::Vector3<float>& size :
         {util::Vector3<float>{7.f, 1.f, 1.f}, util::Vector3<float>{5.f, 1.f, 1.f}, util::Vector3<float>{6.f, 0.f, 1.f}}) {
        const Run direct = derive("", size);
        // The prefix pushes a constant and pops it again, so the operand stack is unchanged, but
        // the sequence no longer consists of the rule start alone.
        const Run full = derive("    iconst_0\n    pop\n", size);
        ASSERT_EQ(direct.successors.size(), full.successors.size()) << size.x;
        ASSERT_FALSE(direct.successors.empty());
        for (std::size_t k = 0; k < direct.successors.size(); ++k) {
            const SuccessorRecord& a = direct.successors[k];
            const SuccessorRecord& b = full.successors[k];
            EXPECT_EQ(a.ruleIndex, b.ruleIndex) << k;
            EXPECT_EQ(a.seed, b.seed) << k;
            EXPECT_EQ(a.splitIndex, b.splitIndex) << k;
            EXPECT_EQ(a.splitTotal, b.splitTotal) << k;
            // The floats are compared exactly, without a tolerance, because both ways must arrive
            // at the very same scope.
            EXPECT_EQ(a.sizeX, b.sizeX) << k;
            EXPECT_EQ(a.translationX, b.translationX) << k;
            EXPECT_EQ(a.argumentCount, b.argumentCount) << k;
        }
        // Agreement alone would also hold if both ways gave every part the same rule or seed.
        // Parts 0 and 1 start Wall and Glass, so their rules differ; parts 0 and 2 both start Wall
        // but must have seeds of their own.
        EXPECT_NE(direct.successors[0].ruleIndex, direct.successors[1].ruleIndex);
        EXPECT_NE(direct.successors[0].seed, direct.successors[2].seed);
        EXPECT_EQ(direct.state, full.state);
        // Equal heights show that the short way leaves no operand behind and takes none too many.
        EXPECT_EQ(direct.operands, full.operands);
    }
}

} // namespace

// The area split on assembled rules: pieces of the laid-out areas, the refusals, the retry with
// separated faces, the width limit and the scopes of adjust and noAdjust.
#include "SplitTestSupport.h"

#include "shape/Shape.h"
#include "util/mesh/CoreGeometry.h"
#include "vm/EnvironmentSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using splittest::Part;

// Runs splitArea through assembled rules and checks the successors it leaves behind. A test
// chooses parts, axis and adjust selector, gives the start shape a mesh and a scope, runs Start,
// and reads back the values printed by the successors and the messages of the rule. Part sizes are
// areas, not lengths: on a square of 10 x 10 the whole is 100, so a part of 20 becomes a piece 2
// wide. The refusal tests expect exactly one message and no printed output.
const std::string AREA_X = "splitArea(Lcom/vorn/rx/SplitAxis;Lcom/vorn/rx/SplitNode;)V";
// The selector stands between axis and pattern, so its value has to be pushed between the two.
const std::string AREA_ADJUST =
    "splitArea(Lcom/vorn/rx/SplitAxis;Lcom/vorn/rx/AdjustSelector;Lcom/vorn/rx/SplitNode;)V";

// A null adjust selects the overload without a selector, which is not the same call as passing one
// of the selectors. The tail is further code for the successors' rule, run after its usual four
// values are printed.
std::string rules(const std::vector<Part>& parts, bool repeat = false, const char* axis = "x",
                  const char* adjust = nullptr, const std::string& showTail = "") {
    std::string before = std::string("    getstatic enum:SplitAxis.") + axis + "\n";
    if (adjust != nullptr)
        before += std::string("    getstatic enum:AdjustSelector.") + adjust + "\n";
    return splittest::splitRules(before, repeat, parts, adjust != nullptr ? AREA_ADJUST : AREA_X, showTail);
}

// The unit square on the x-z plane, stretched by the scope to size x size.
void flatSquare(Shape& shape, float sx, float sz) {
    // The mesh stays one unit wide and the scope alone sets the size, so the same four vertices
    // serve squares from 0.01 to 100.
    splittest::putMesh(shape, splittest::mesh({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {{0, 1, 2, 3}}));
    shape.scopeSize = {sx, 0.f, sz};
}

// Turns the processor's error text into a plain string for failure messages, character by
// character, which is enough for ASCII.
std::string text(const Processor& p) {
    return std::string(p.errorText.begin(), p.errorText.end());
}

// Per successor: scope x size, x translation, split.index, split.total.
std::vector<std::vector<double>> successors(const Processor& p) {
    const auto lines = splittest::printedLines(p);
    std::vector<std::vector<double>> out;
    // Four lines make one successor and an incomplete group at the end is dropped. Rules with a
    // tail that prints more lines break this grouping, and their output has to be read directly.
    for (std::size_t i = 0; i + 3 < lines.size(); i += 4)
        out.push_back({std::stod(lines[i]), std::stod(lines[i + 1]), std::stod(lines[i + 2]), std::stod(lines[i + 3])});
    return out;
}

// With 20, floating and 30 over an area of 100, the floating part gets 50, so the widths are 2, 5
// and 3 and the pieces start at 0, 2 and 7. The two selector cases differ in the second piece:
// noAdjust gives it the remaining scope of 8, adjust its own width of 3.
TEST(SplitArea, PiecesOfTheLaidOutAreas) {
    struct Case {
        const char* name;
        std::vector<Part> parts;
        bool repeat;
        const char* adjust;
        std::vector<std::vector<double>> expected;
    } cases[] = {
        {"ABS 20, FLT 1, ABS 30",
         {{"ABS", 20}, {"FLT", 1}, {"ABS", 30}},
         false,
         nullptr,
         {{2, 0, 0, 3}, {5, 2, 1, 3}, {3, 7, 2, 3}}},
        {"REL 0.25 repeated",
         {{"REL", 0.25}},
         true,
         nullptr,
         {{2.5, 0, 0, 4}, {2.5, 2.5, 1, 4}, {2.5, 5, 2, 4}, {2.5, 7.5, 3, 4}}},
        {"ABS 20 alone leaves the rest", {{"ABS", 20}}, false, nullptr, {{2, 0, 0, 1}}},
        {"noAdjust tiles the parent's scope",
         {{"ABS", 20}, {"ABS", 30}},
         false,
         "noAdjust",
         {{2, 0, 0, 2}, {8, 2, 1, 2}}},
        {"adjust fits each piece", {{"ABS", 20}, {"ABS", 30}}, false, "adjust", {{2, 0, 0, 2}, {3, 2, 1, 2}}},
    };
    for (const Case& c : cases) {
        testsupport::RuleRunner r(rules(c.parts, c.repeat, "x", c.adjust));
        flatSquare(r.shape, 10.f, 10.f);
        Processor& p = r.run("Start");
        // A failed run may have printed only part of the values, so the case ends here with the
        // processor's own text instead of a confusing count.
        ASSERT_EQ(p.error, 0) << c.name << ": " << text(p);
        EXPECT_TRUE(splittest::ruleMessages(p).empty()) << c.name << ": " << splittest::ruleMessages(p).front();
        const auto got = successors(p);
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (std::size_t s = 0; s < got.size(); ++s)
            for (std::size_t k = 0; k < 4; ++k)
                EXPECT_NEAR(got[s][k], c.expected[s][k], 1e-4) << c.name << " successor " << s << " value " << k;
    }
}

TEST(SplitArea, Refusals) {
    struct Case {
        const char* name;
        std::unique_ptr<util::Mesh> mesh;
        util::Vector3<float> scope;
        const char* axis;
        std::string warning;
    };
    // Filled by push_back, because a case owns its mesh through a unique_ptr and an initializer
    // list would have to copy it.
    std::vector<Case> cases;
    cases.push_back({"a wall split along its normal",
                     splittest::mesh({{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}}, {{0, 1, 2, 3}}),
                     {0.f, 10.f, 10.f},
                     "x",
                     "splitArea operation failed: split direction too close to surface normal."});
    // The edge from (0, 1) to (2, 0) crosses the edge from (2, 2) to (0, 0) at x = z = 2/3, so the
    // face cuts itself although each of its corners is distinct.
    cases.push_back({"a bow-tie",
                     splittest::mesh({{0, 0, 1}, {2, 0, 0}, {2, 0, 2}, {0, 0, 0}}, {{0, 1, 2, 3}}),
                     {2.f, 0.f, 2.f},
                     "x",
                     "splitArea operation: input is self-intersecting."});
    // The faces alone could be split; the extra edge between vertices 0 and 1 is what causes the
    // refusal.
    auto withEdges = splittest::mesh({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {{0, 1, 2, 3}});
    withEdges->edges.emplace_back(util::Mesh::IndexList{0, 1});
    cases.push_back({"faces and an edge",
                     std::move(withEdges),
                     {10.f, 0.f, 10.f},
                     "x",
                     "splitArea  operation is not supported on edges, aborting execution of operation."});
    // The loop variable is not const, since the mesh is moved out of the case into the shape.
    for (Case& c : cases) {
        testsupport::RuleRunner r(rules({{"ABS", 1}}, false, c.axis));
        splittest::putMesh(r.shape, std::move(c.mesh));
        r.shape.scopeSize = c.scope;
        Processor& p = r.run("Start");
        const auto messages = splittest::ruleMessages(p);
        ASSERT_EQ(messages.size(), 1u) << c.name;
        // The expected texts are matched as substrings, including their double blanks, so a change
        // in spacing fails here too.
        EXPECT_NE(messages[0].find(c.warning), std::string::npos) << c.name << ": " << messages[0];
        EXPECT_TRUE(p.printOutput.empty()) << c.name;
    }

    // The wall split along y works.
    testsupport::RuleRunner r(rules({{"ABS", 20}}, false, "y"));
    splittest::putMesh(r.shape, splittest::mesh({{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}}, {{0, 1, 2, 3}}));
    r.shape.scopeSize = {0.f, 10.f, 10.f};
    Processor& p = r.run("Start");
    EXPECT_TRUE(splittest::ruleMessages(p).empty());
    // Only the number is checked, because the printed values are measured along x while this cut
    // runs along y.
    EXPECT_EQ(successors(p).size(), 1u);
}

// Covers two limits. A leaf below the smallest area is reported and left out while the others go
// on, whereas too many leaves stop the whole operation with no successor at all.
TEST(SplitArea, LeavesTooSmallAndTooMany) {
    // Sizes in the default stream form.
    testsupport::RuleRunner r(rules({{"ABS", 1e-7}, {"ABS", 20}}));
    flatSquare(r.shape, 10.f, 10.f);
    Processor& p = r.run("Start");
    auto messages = splittest::ruleMessages(p);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("splitArea : leaf 0 has size 1e-07, too small, ignored."), std::string::npos)
        << messages[0];
    const auto got = successors(p);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NEAR(got[0][0], 2, 1e-4) << "the kept leaf starts at area 0";

    EnvironmentSettings narrow;
    // Four quarters against a limit of three: the smallest excess that has to be refused.
    narrow.maxDerivationWidth = 3;
    testsupport::RuleRunner n(rules({{"REL", 0.25}}, true), narrow);
    flatSquare(n.shape, 10.f, 10.f);
    Processor& q = n.run("Start");
    messages = splittest::ruleMessages(q);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("splitArea  results in more shapes (4) than maximum derivation width (3), aborting "
                               "execution of operation."),
              std::string::npos)
        << messages[0];
    EXPECT_TRUE(q.printOutput.empty());

    // 10^9 leaves are refused on their count, before any record is made.
    testsupport::RuleRunner huge(rules({{"ABS", 1e-6}}, true));
    // The area is 100 * 10 = 1000, and 1000 / 1e-6 gives the 10^9 leaves. The limit of 100000
    // named in the message is the one in force when no settings are passed.
    flatSquare(huge.shape, 100.f, 10.f);
    Processor& h = huge.run("Start");
    messages = splittest::ruleMessages(h);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("(1000000000) than maximum derivation width (100000)"), std::string::npos)
        << messages[0];
}

// The first piece has half the area and so a width of 0.005. After a second part of 4.91e-5 only
// 9e-7 is left over, and the piece grows from 0.00491 to the full 0.005. After 4.8e-5 the rest is
// 2e-6, and the piece keeps its 0.0048.
TEST(SplitArea, LastLeafWithinTheSmallestAreaTakesTheRest) {
    // A square of area 1e-4: a rest of 9e-7 goes to the last piece, a rest of 2e-6 does not.
    struct Case {
        double second;
        double width;
    } cases[] = {{4.91e-5, 0.005}, {4.8e-5, 0.0048}};
    for (const Case& c : cases) {
        testsupport::RuleRunner r(rules({{"ABS", 5e-5}, {"ABS", c.second}}));
        flatSquare(r.shape, 0.01f, 0.01f);
        Processor& p = r.run("Start");
        EXPECT_TRUE(splittest::ruleMessages(p).empty()) << c.second;
        const auto got = successors(p);
        ASSERT_EQ(got.size(), 2u) << c.second;
        EXPECT_NEAR(got[0][0], 0.005, 1e-7) << c.second;
        // The tolerance has to stay far below 9e-5, the difference between 0.00491 and 0.005, or
        // the test could not tell whether the rest was added.
        EXPECT_NEAR(got[1][0], c.width, 1e-7) << c.second;
    }
}

// The square reaches from x = 0 to x = -10, and the pieces of 20 and 30 cover -2 to 0 and -5 to -2
// under both selectors. What differs is the scope: noAdjust keeps sizes negative and starts at the
// end nearer 0, while adjust makes them positive and starts at the lower end.
TEST(SplitArea, NegativeScopeSizesKeepTheirSign) {
    // After the four values each successor aligns its scope to the world axes around its geometry
    // and prints the x size and the new origin's x: where the piece really lies.
    const std::string whereItLies =
        "    invokestatic builtin:alignScopeToAxes()V\n"
        "    invokestatic builtin:scope$sx()D\n    invokestatic builtin:print(D)D\n    pop2\n"
        "    invokestatic builtin:pivot$px()D\n    invokestatic builtin:print(D)D\n    pop2\n";
    struct Case {
        const char* adjust;
        std::vector<std::vector<double>> expected; // per successor: the four values, then the piece's x size and start
    } cases[] = {
        {"noAdjust", {{-2, 0, 0, 2, 2, -2}, {-8, -2, 1, 2, 3, -5}}},
        {"adjust", {{2, -2, 0, 2, 2, -2}, {3, -5, 1, 2, 3, -5}}},
    };
    for (const Case& c : cases) {
        testsupport::RuleRunner r(rules({{"ABS", 20}, {"ABS", 30}}, false, "x", c.adjust, whereItLies));
        flatSquare(r.shape, -10.f, 10.f);
        Processor& p = r.run("Start");
        EXPECT_TRUE(splittest::ruleMessages(p).empty()) << c.adjust;
        const auto lines = splittest::printedLines(p);
        ASSERT_EQ(lines.size(), 12u) << c.adjust;
        for (std::size_t s = 0; s < 2; ++s)
            for (std::size_t k = 0; k < 6; ++k)
                EXPECT_NEAR(std::stod(lines[6 * s + k]), c.expected[s][k], 1e-4)
                    << c.adjust << " successor " << s << " value " << k;
    }
}

// The two faces share vertices 1 and 4, and their total area is 200. A quarter is 50, a piece 5
// wide, so the cut at 10 falls on the shared edge. A part of 150 takes the first face and half of
// the second, and the faces stay separate in the piece, which gives a count of 2.
TEST(SplitArea, TouchingFacesAreSeparatedOnRetry) {
    // Two faces of 10 x 10 side by side; per piece its scope x size and its faces. Each piece
    // leaves a successor shape behind, whose geometry is counted.
    const std::string leaveShape =
        "    sipush rule:Show()V\n    iconst_2\n    invokestatic builtin:_$createShape(I)V\n";
    struct Case {
        const char* name;
        std::vector<Part> parts;
        bool repeat;
        std::vector<double> widths;
        std::vector<std::size_t> faces;
    } cases[] = {
        {"REL 0.25 repeated", {{"REL", 0.25}}, true, {5, 5, 5, 5}, {1, 1, 1, 1}},
        {"a piece over both faces holds a face of each", {{"ABS", 150}, {"FLT", 1}}, false, {15, 5}, {2, 1}},
    };
    for (const Case& c : cases) {
        testsupport::RuleRunner r(rules(c.parts, c.repeat, "x", nullptr, leaveShape));
        splittest::putMesh(r.shape, splittest::mesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 0, 1}, {1, 0, 1}, {0, 0, 1}},
                                                    {{0, 1, 4, 5}, {1, 2, 3, 4}}));
        // The mesh is two units wide, so a scope of 20 makes each face 10 x 10.
        r.shape.scopeSize = {20.f, 0.f, 10.f};
        Processor& p = r.run("Start");
        EXPECT_TRUE(splittest::ruleMessages(p).empty()) << c.name;
        const auto got = successors(p);
        ASSERT_EQ(got.size(), c.widths.size()) << c.name;
        // Printed output and left shapes are counted separately, because the loop below uses one
        // index for both lists.
        ASSERT_EQ(p.successors.size(), c.faces.size()) << c.name;
        for (std::size_t s = 0; s < got.size(); ++s) {
            EXPECT_NEAR(got[s][0], c.widths[s], 1e-3) << c.name << " successor " << s;
            EXPECT_EQ(p.successors[s]->geometry->getFaceCount(), c.faces[s]) << c.name << " successor " << s;
        }
    }
}

} // namespace

// Street selectors: footprint edges classified by the street-width function, normals matched
// against them, and the one object per rule prefix that concurrent workers share.
#include "SplitTestSupport.h"

#include "shape/Shape.h"
#include "util/mesh/CoreGeometry.h"
#include "vm/DerivationContext.h"
#include "vm/InitialShapeSelectors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

using V3 = util::Vector3<float>;

// Lot$streetWidth returns widths[i] for edge i (0 beyond the list) and prints i.
std::string streetRules(const std::vector<double>& widths, const std::string& extraCode = "") {
    // The extra code runs before the edge index is printed, so code that throws there leaves no
    // print for that edge.
    std::string code = extraCode + "    dload_0\n    invokestatic builtin:print(D)D\n    pop2\n";
    // One comparison per listed width: dcmpl leaves 0 when the index equals i, otherwise ifne
    // jumps to the label skip<i> and the next comparison. With widths {0, 4}, edge 1 fails the
    // first comparison, passes the second and returns 4; edge 2 falls through both and returns 0.
    for (std::size_t i = 0; i < widths.size(); ++i)
        code += "    dload_0\n    ldc2_w " + std::to_string(i) + ".0\n    dcmpl\n    ifne skip" + std::to_string(i) +
                "\n    ldc2_w " + std::to_string(widths[i]) + "\n    dreturn\n  skip" + std::to_string(i) + ":\n";
    code += "    dconst_0\n    dreturn\n";
    // Mark does nothing; it is there as the successor of the comp split that the recursion test
    // places into the street-width function.
    return "class R\ncompiler-version 1.16\npool rule:Start()V\npool rule:Lot$streetWidth(D)D\npool rule:Mark()V\n"
           "method Start ()V\n  is-rule\n  code\n    return\n  end\nend\n"
           "method Mark ()V\n  is-rule\n  code\n    return\n  end\nend\n"
           "method public static Lot$streetWidth (D)D\n  code\n" +
           code + "  end\nend\n";
}

// The footprint faces (facing up) as the derivation's initial shape.
void setFootprint(testsupport::RuleRunner& r, const std::vector<V3>& points,
                  const std::vector<std::vector<std::uint32_t>>& faces) {
    // The selectors read the footprint from the context's root shape, not from the runner's shape,
    // which only serves as the current shape of the call.
    Shape& root = *r.context->rootShape;
    root.setGeometry(CoreGeometryRef(new CoreGeometry("footprint", splittest::mesh(points, faces))));
    // Needs the new geometry in place, as the scope is taken from it.
    root.adaptScopeToGeometry();
}

// The order of the points makes the face look up: the edges +z and then +x have the cross product
// +y. Edge i runs from point i to the next one, so edge 0 lies at x = 0 and faces -x.
const std::vector<V3> SQUARE = {{0, 0, 0}, {0, 0, 10}, {10, 0, 10}, {10, 0, 0}};
// Edge normals of SQUARE's edges 0 to 3: -x, +z, +x, -z.
const V3 TOWARD_EDGE[] = {{-1, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, -1}};

// Numbered from 1 to 7 without gaps, so the tests can loop over the codes; these are the numbers
// that matches takes.
enum Code { STREET_SIDE = 1, NO_STREET_SIDE, FRONT, BACK, LEFT, RIGHT, SIDE };

// One set of street widths and the full expected answer for a square lot. Codes that are not
// listed for a wall must not match it.
struct StreetCase {
    const char* name;
    std::vector<double> widths;
    // Per wall (facing edge 0 to 3), the codes that match it.
    std::vector<std::vector<int>> matching;
};

// Each wall normal is matched with the edge it faces, and the edge's kind decides. From street
// edge 0, the next edge 1 is right, the previous edge 3 is left, and the opposite edge 2 is back.
// With edge 2 a street as well, it becomes front, but edges 1 and 3 keep the sides given from edge
// 0; seen from edge 2 they would be swapped.
TEST(StreetSelectors, WallsMatchTheKindOfTheEdgeTheyFace) {
    const std::vector<StreetCase> cases = {
        {"street on edge 0",
         {3},
         {{STREET_SIDE, FRONT}, {NO_STREET_SIDE, RIGHT, SIDE}, {NO_STREET_SIDE, BACK}, {NO_STREET_SIDE, LEFT, SIDE}}},
        {"streets on edges 0 and 2: the first claims both sides",
         {3, 0, 3},
         {{STREET_SIDE, FRONT}, {NO_STREET_SIDE, RIGHT, SIDE}, {STREET_SIDE, FRONT}, {NO_STREET_SIDE, LEFT, SIDE}}},
        {"no street", {}, {{NO_STREET_SIDE, BACK}, {NO_STREET_SIDE, BACK}, {NO_STREET_SIDE, BACK}, {NO_STREET_SIDE, BACK}}},
    };
    for (const StreetCase& c : cases) {
        // Each case gets a fresh runner, because the context keeps the selectors of a prefix once
        // they are built and would answer the next case with the old widths.
        testsupport::RuleRunner r(streetRules(c.widths));
        setFootprint(r, SQUARE, {{0, 1, 2, 3}});
        // Set in every test here before the selectors are asked for, together with the footprint;
        // the selectors are built on the first request, so both must be in place by then.
        r.context->hasStreetWidths = true;
        Processor& p = splittest::insideStart(r);
        InitialShapeSelectors* s = r.context->getInitialShapeSelectors(p, L"Lot");
        ASSERT_NE(s, nullptr) << c.name;
        for (int wall = 0; wall < 4; ++wall)
            for (int code = STREET_SIDE; code <= SIDE; ++code) {
                // All 28 pairs of wall and code are checked, so a selector that matches too much
                // fails just like one that matches too little.
                const bool expected = std::find(c.matching[wall].begin(), c.matching[wall].end(), code) !=
                                      c.matching[wall].end();
                EXPECT_EQ(s->matches(code, TOWARD_EDGE[wall]), expected)
                    << c.name << ", wall " << wall << ", code " << code;
            }
    }
}

TEST(StreetSelectors, RoofsMatchNothingAndStreetSidesHaveATolerance) {
    testsupport::RuleRunner r(streetRules({3}));
    setFootprint(r, SQUARE, {{0, 1, 2, 3}});
    r.context->hasStreetWidths = true;
    Processor& p = splittest::insideStart(r);
    InitialShapeSelectors& s = *r.context->getInitialShapeSelectors(p, L"Lot");

    // This normal is about 8 degrees off the vertical, with a y of about 0.99 after normalising,
    // so it counts as a roof although it leans slightly towards +x.
    V3 roof(0.14f, 0.99f, 0.f);
    roof.normalize();
    // The codes 0 and 9 do not exist, yet they give false here instead of an exception: a roof is
    // turned away before the code is looked at.
    for (int code : {1, 2, 3, 4, 5, 6, 7, 0, 9})
        EXPECT_FALSE(s.matches(code, roof)) << code;
    try {
        // With a wall normal the code does get looked at, and the same 9 throws.
        s.matches(9, TOWARD_EDGE[0]);
        ADD_FAILURE() << "code 9 was taken";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Illegal street selector!");
    }

    // Turned away from edge 0's normal within the ground plane.
    auto turned = [](double degrees) {
        // An angle of 0 gives (-1, 0, 0), the normal of edge 0, and growing angles turn towards
        // +z, the normal of edge 1.
        const double a = degrees * 3.141592653589793 / 180.0;
        return V3(static_cast<float>(-std::cos(a)), 0.f, static_cast<float>(std::sin(a)));
    };
    // The two angles enclose the tolerance of the street side, which lies between 12.4 and 12.6
    // degrees. Front has no such limit here: it goes by the nearest edge, and at 12.6 degrees that
    // is still edge 0.
    EXPECT_TRUE(s.matches(STREET_SIDE, turned(12.4)));
    EXPECT_FALSE(s.matches(STREET_SIDE, turned(12.6)));
    EXPECT_TRUE(s.matches(FRONT, turned(12.6))); // still nearest to the street edge
}

TEST(StreetSelectors, SideWalksStopAtAnEdgeTurnedBackAgainstTheStreet) {
    // The L: edges +z, +x (the street), -z, +x, -z, -x.
    testsupport::RuleRunner r(streetRules({0, 4}));
    // Edge 1 is the street and faces +z. Going on from it come edges 2, 3 and 4, going back comes
    // edge 0; edge 5 faces -z, opposite to the street, and neither walk passes it.
    setFootprint(r, {{0, 0, 0}, {0, 0, 20}, {10, 0, 20}, {10, 0, 10}, {20, 0, 10}, {20, 0, 0}}, {{0, 1, 2, 3, 4, 5}});
    r.context->hasStreetWidths = true;
    Processor& p = splittest::insideStart(r);
    InitialShapeSelectors& s = *r.context->getInitialShapeSelectors(p, L"Lot");
    EXPECT_TRUE(s.matches(LEFT, V3(-1, 0, 0)));  // edge 0
    // Edges 1 and 3 have the same normal, so both are equally near; the earlier one decides, and
    // that is the street.
    EXPECT_TRUE(s.matches(FRONT, V3(0, 0, 1)));  // edge 1 before edge 3
    EXPECT_TRUE(s.matches(RIGHT, V3(1, 0, 0)));  // edges 2 and 4
    EXPECT_TRUE(s.matches(BACK, V3(0, 0, -1)));  // edge 5 ends both walks
    // Side stands for left or right, so a false here shows that neither walk claimed edge 5.
    EXPECT_FALSE(s.matches(SIDE, V3(0, 0, -1)));
}

TEST(StreetSelectors, EdgeIndicesRestartInEveryFaceAndAShapeWithoutMeshHasNoFaces) {
    testsupport::RuleRunner r(streetRules({3}));
    // The two squares share the edge between points 2 and 3. It is edge 2 of the first face and
    // edge 0 of the second, and is asked for in both.
    setFootprint(r, {{0, 0, 0}, {0, 0, 10}, {10, 0, 10}, {10, 0, 0}, {20, 0, 10}, {20, 0, 0}},
                 {{0, 1, 2, 3}, {3, 2, 4, 5}});
    r.context->hasStreetWidths = true;
    Processor& p = splittest::insideStart(r);
    ASSERT_NE(r.context->getInitialShapeSelectors(p, L"Lot"), nullptr);
    // The street-width function runs on the processor that asks, so its prints show the order of
    // the calls: eight calls, with the index starting again at 0 in the second face.
    EXPECT_EQ(splittest::printedLines(p), (std::vector<std::string>{"0", "1", "2", "3", "0", "1", "2", "3"}));

    testsupport::RuleRunner bare(streetRules({3}));
    // A geometry with an empty mesh list still yields a selectors object, but one without edges,
    // so no valid code matches and none throws.
    bare.context->rootShape->setGeometry(CoreGeometryRef(new CoreGeometry("none", CoreGeometry::MeshList())));
    bare.context->hasStreetWidths = true;
    Processor& q = splittest::insideStart(bare);
    InitialShapeSelectors& s = *bare.context->getInitialShapeSelectors(q, L"Lot");
    for (int code = 1; code <= 7; ++code)
        EXPECT_FALSE(s.matches(code, V3(1, 0, 0))) << code;
}

// Building the selectors runs the street-width function, whose comp split needs the same
// selectors. The context must notice this and throw; waiting for the unfinished object would never
// end.
TEST(StreetSelectors, AStreetWidthFunctionAskingItsOwnPrefixFailsAndLeavesNothing) {
    // Lot$streetWidth runs a comp split with a street selector on the current shape, which asks
    // for the street selectors of prefix Lot while they are being built.
    const std::string ask =
        "    getstatic enum:CompSelector.f\n    iconst_0\n"
        "    invokestatic builtin:_$createSplitRoot(I)Lcom/vorn/rx/SplitNode;\n"
        "    dup\n    getstatic enum:Comp.street$front\n    dconst_0\n    iconst_1\n    iconst_0\n"
        "    invokestatic builtin:_$createSplitNode(Lcom/vorn/rx/Comp;DZI)Lcom/vorn/rx/SplitNode;\n"
        "    dup\n    sipush rule:Mark()V\n    invokestatic builtin:_$addOpSeq(Lcom/vorn/rx/SplitNode;I)V\n"
        "    invokestatic builtin:_$addSplitNode(Lcom/vorn/rx/SplitNode;Lcom/vorn/rx/SplitNode;)V\n"
        "    invokestatic builtin:comp(Lcom/vorn/rx/CompSelector;Lcom/vorn/rx/SplitNode;)V\n";
    testsupport::RuleRunner r(streetRules({3}, ask));
    setFootprint(r, SQUARE, {{0, 1, 2, 3}});
    r.context->hasStreetWidths = true;
    Processor& p = splittest::insideStart(r);
    // The comp split works on the current shape, so that one needs faces for the street selector
    // to be asked about.
    splittest::putMesh(*p.shapeStack.back(), splittest::cube());
    try {
        r.context->getInitialShapeSelectors(p, L"Lot");
        ADD_FAILURE() << "the recursion was not refused";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("recursive street width evaluation for rule prefix 'Lot'"),
                  std::string::npos)
            << e.what();
    }
    // Neither a half-built object nor the mark that one is being built may stay in the context, or
    // later requests for this prefix would be answered wrongly or refused.
    EXPECT_EQ(r.context->initialShapeSelectors.count(L"Lot"), 0u);
    EXPECT_TRUE(r.context->selectorsBeingBuilt.empty());
}

// Four threads ask for the same prefix together. Each has its own processor and writes only its
// own slot of `got` and `printed`, so the vectors need no lock and are read after the joins.
TEST(StreetSelectors, WorkersAskingAtOnceShareOneObject) {
    testsupport::RuleRunner r(streetRules({3}));
    setFootprint(r, SQUARE, {{0, 1, 2, 3}});
    r.context->hasStreetWidths = true;
    std::vector<InitialShapeSelectors*> got(4, nullptr);
    std::vector<std::size_t> printed(4, 0);
    std::atomic<int> ready{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&, w] {
            Processor p(r.context);
            p.shapeStack.push_back(std::make_unique<Shape>(r.shape, false));
            p.call(r.method("Start", "()V"));
            ++ready;
            // Holds every worker until all four are ready, so that the requests really fall
            // together rather than one after the other.
            while (ready < 4)
                std::this_thread::yield();
            got[w] = r.context->getInitialShapeSelectors(p, L"Lot");
            printed[w] = splittest::printedLines(p).size();
        });
    for (auto& t : workers)
        t.join();
    for (int w = 0; w < 4; ++w)
        EXPECT_EQ(got[w], got[0]);
    EXPECT_NE(got[0], nullptr);
    // Only the worker that builds the object runs the street-width function and prints; the others
    // print nothing. A second build would bring the sum to 8.
    EXPECT_EQ(printed[0] + printed[1] + printed[2] + printed[3], 4u); // one run over the four edges
}

} // namespace

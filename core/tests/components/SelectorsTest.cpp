// Component selectors on single components: scope, object and world directions, inclination
// bands at their exact single-precision limits, class bits, street selectors with and without
// street information, and the unknown-selector error.
#include "ComponentFixtures.h"

#include "shape/Shape.h"
#include "testsupport/RuleRunner.h"
#include "util/RuntimeErrorST.h"
#include "values/CallFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

using namespace comptest;

// Asks components with hand-set normals and class bits whether a selector code matches them.
// Selecting loads a rule text into a runner and puts one shape and one call frame on the
// processor, which stand for the running rule; its matches() then builds a fresh component for
// each query. Street selectors also leave an entry in the runner's context under the rule's
// prefix, so state carries over between queries on the same Selecting object, and tests that look
// at it start with a new one.
const std::string RULES = "class T\n"
                          "pool rule:Lot$Building()V\npool rule:Lot$streetWidth(D)D\n"
                          "method public static Lot$Building ()V\n  is-rule\n  code\n    return\n  end\nend\n"
                          "method private static Lot$streetWidth (D)D\n  code\n    dload_0\n    dreturn\n  end\nend\n";

// A processor running "Lot$Building" on a shape of the given scope size.
struct Selecting {
    explicit Selecting(V3 size = V3(1, 1, 1), const std::string& rules = RULES,
                       const std::string& rule = "Lot$Building")
        : runner(rules) {
        auto shape = std::make_unique<Shape>();
        shape->scopeSize = size;
        // Shape and frame must name the same rule; both take it from the runner's method of that
        // name.
        shape->ruleIndex = runner.method(rule).cpIndex;
        // The raw pointer is taken before the next line moves the shape away. The move hands over
        // ownership and leaves the object where it is, so the pointer stays valid.
        runner.processor.predecessorShape = shape.get();
        runner.processor.shapeStack.push_back(std::move(shape));
        auto frame = std::make_unique<CallFrame>();
        frame->method = &runner.method(rule);
        runner.processor.frameStack.push_back(std::move(frame));
    }
    ~Selecting() {
        // The processor outlives this body, so the frame goes first and the borrowed shape pointer
        // is cleared before the stack frees the shape.
        runner.processor.frameStack.clear();
        runner.processor.predecessorShape = nullptr;
        runner.processor.shapeStack.clear();
    }

    // A component owning a polygon with the given scope normal, object normal and world normal.
    bool matches(std::int32_t selector, V3 scope, V3 object = V3(), V3 world = V3(), std::int32_t classes = 0) {
        // A polygon of one corner is enough, since the tests give its normal directly. Corner 0 is
        // the single vertex of the mesh below.
        SingleComponent c(mesh, std::make_unique<Mesh::Polygon>(0u, scope), classes);
        // The object and world normals are set by hand and not derived from the scope normal, so a
        // test can drive one of the three spaces alone.
        c.objectNormal = object;
        c.worldNormal = world;
        return c.matches(runner.processor, selector);
    }

    testsupport::RuleRunner runner;
    Mesh mesh{"m", Mesh::VertexList{{0, 0, 0}}, Mesh::PolygonList{}};
};

// matches() takes plain integers, which also lets tests step through neighbouring selectors by
// adding an offset.
std::int32_t sel(Comp c) {
    return static_cast<std::int32_t>(c);
}

TEST(ComponentSelectors, AngleToleranceTable) {
    const AngleTolerances& t = getAngleTolerances();
    // The values are close to the cosines of 11.25, 78.75, 101.25 and 168.75 degrees, to be
    // compared with the y of a unit normal. They are checked for exact equality because the band
    // test below relies on the very next float falling on the other side.
    EXPECT_EQ(t.c11, 0.98078525f);
    EXPECT_EQ(t.c78, 0.19509032f);
    EXPECT_EQ(t.c101, -0.19509032f);
    EXPECT_EQ(t.c168, -0.98078525f);
}

TEST(ComponentSelectors, BandsAtTheExactFloatLimits) {
    const AngleTolerances& t = getAngleTolerances();
    // The smallest float greater than the limit: c11 itself is still aslant, this one is already
    // horizontal.
    const float above = std::nextafter(t.c11, 2.f);
    // Comparisons with NaN are false, so such a normal must fall into no band at all.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // vertical, horizontal, aslant, nutant, side
    struct Case {
        float y;
        // Bands can overlap and their ends differ. c78 still belongs to vertical and the next
        // float up to aslant; c101 is both vertical and nutant; c168 is side but not nutant. Side
        // takes in both outer limits, and -1 is horizontal just as a value above c11 is.
        bool band[5];
    } cases[] = {
        {t.c11, {false, false, true, false, true}},   {above, {false, true, false, false, false}},
        {t.c78, {true, false, false, false, true}},   {std::nextafter(t.c78, 2.f), {false, false, true, false, true}},
        {t.c101, {true, false, false, true, true}},   {std::nextafter(t.c101, -2.f), {false, false, false, true, true}},
        {t.c168, {false, false, false, false, true}}, {std::nextafter(t.c168, 2.f), {false, false, false, true, true}},
        {-1.f, {false, true, false, false, false}},   {0.f, {true, false, false, false, true}},
        {nan, {false, false, false, false, false}},
    };
    Selecting s;
    // The columns stand in the order of the selector codes, so adding b to the first code of each
    // space picks the band. Reordering either one breaks the test.
    for (const Case& c : cases)
        for (int b = 0; b < 5; ++b) {
            // The vector is not of unit length on purpose. Normalising it would turn each nonzero
            // y into 1 or -1, so the expected results hold only if y is compared as given.
            const V3 n(0.f, c.y, 0.f);
            // The same test on the scope, object and world normals.
            EXPECT_EQ(s.matches(sel(Comp::vertical) + b, n), c.band[b]) << c.y << " band " << b;
            EXPECT_EQ(s.matches(sel(Comp::object_vertical) + b, V3(), n), c.band[b]) << c.y << " band " << b;
            EXPECT_EQ(s.matches(sel(Comp::world_vertical) + b, V3(), V3(), n), c.band[b]) << c.y << " band " << b;
        }
}

TEST(ComponentSelectors, Directions) {
    const V3 diagonal(0.7071f, 0, 0.7071f);
    struct Case {
        // A negative size mirrors the scope directions on that axis: with z = -2 the normal (0, 0,
        // -1) is front and (0, 0, 1) is back. Directions do not exclude each other, so the
        // diagonal is both front and right. A component of 0.6 is enough for top, while 0.5 is too
        // little for right.
        V3 size, normal;
        Comp selector;
        bool expected;
    } cases[] = {
        {{1, 1, 1}, diagonal, Comp::front, true},        {{1, 1, 1}, diagonal, Comp::right, true},
        {{1, 1, 1}, diagonal, Comp::back, false},        {{1, 1, 1}, V3(0, 0, 0), Comp::front, false},
        {{1, 1, 1}, V3(0, 0, 0), Comp::top, false},      {{1, 1, -2}, V3(0, 0, -1), Comp::front, true},
        {{1, 1, -2}, V3(0, 0, 1), Comp::back, true},     {{1, 1, -2}, V3(0, 0, 1), Comp::front, false},
        {{1, 1, 0}, V3(0, 0, 1), Comp::front, true}, // size 0 counts as positive
        {{-1, 1, 1}, V3(-1, 0, 0), Comp::right, true},   {{-1, 1, 1}, V3(-1, 0, 0), Comp::left, false},
        {{1, -1, 1}, V3(0, -1, 0), Comp::top, true},     {{1, 1, 1}, V3(0, -1, 0), Comp::bottom, true},
        {{1, 1, 1}, V3(0.5f, 0.6f, 0), Comp::top, true}, {{1, 1, 1}, V3(0.5f, 0.6f, 0), Comp::right, false},
    };
    for (const Case& c : cases) {
        // The scope size is fixed at construction, so each case needs its own processor.
        Selecting s(c.size);
        EXPECT_EQ(s.matches(sel(c.selector), c.normal), c.expected)
            << sel(c.selector) << " size z " << c.size.z << " normal " << c.normal.x << "," << c.normal.z;
    }
    // Object and world directions ignore the scope size; world north is -z.
    Selecting s(V3(1, 1, -2));
    // With this size the scope front would be -z, yet the object front stays +z.
    EXPECT_TRUE(s.matches(sel(Comp::object_front), V3(), V3(0, 0, 1)));
    EXPECT_FALSE(s.matches(sel(Comp::object_back), V3(), V3(0, 0, 1)));
    const struct {
        Comp selector;
        V3 world;
    } world[] = {{Comp::world_north, {0, 0, -1}}, {Comp::world_south, {0, 0, 1}}, {Comp::world_east, {1, 0, 0}},
                 {Comp::world_west, {-1, 0, 0}},  {Comp::world_up, {0, 1, 0}},    {Comp::world_down, {0, -1, 0}}};
    // Each selector meets all six normals. Comparing addresses expects a match only where selector
    // and normal come from the same row.
    for (const auto& w : world)
        for (const auto& other : world)
            EXPECT_EQ(s.matches(sel(w.selector), V3(), V3(), other.world), &w == &other) << sel(w.selector);
}

TEST(ComponentSelectors, AllClassesAndUnknownSelectors) {
    Selecting s;
    // `all` needs no shape: with an empty shape stack it still answers.
    auto shapes = std::move(s.runner.processor.shapeStack);
    EXPECT_TRUE(s.matches(sel(Comp::all), V3(0, 0, 0)));
    // Later queries run with the shape back in place. Moving the stack out and in never freed the
    // shape, so predecessorShape still points to it.
    s.runner.processor.shapeStack = std::move(shapes);

    // The class selectors have consecutive codes in the order of their bits. For classes 34, which
    // is 2 + 32, only offsets 1 and 5 match; 63 matches all six.
    for (int bit = 0; bit < 6; ++bit)
        for (std::int32_t classes : {0, 1, 2, 5, 34, 63}) {
            EXPECT_EQ(s.matches(sel(Comp::border) + bit, V3(0, 1, 0), V3(), V3(), classes), (classes & (1 << bit)) != 0)
                << bit << " " << classes;
        }
    // 0 and -1 lie below the selector codes, and 48 is the first one after the street selectors,
    // which end at 47.
    for (std::int32_t selector : {0, 48, -1}) {
        try {
            s.matches(selector, V3(0, 1, 0));
            // Reached only if nothing was thrown. It records the failure and lets the loop go on
            // to the next code.
            ADD_FAILURE() << selector;
        } catch (const std::runtime_error& e) {
            // The message names the rule from the processor's state, descriptor included, so this
            // query needs the frame that Selecting pushed.
            EXPECT_EQ(std::string(e.what()),
                      "Rule 'Lot$Building()V' : unknown component selector " + std::to_string(selector) + ".");
        }
    }
}

TEST(ComponentSelectors, StreetSelectorsWithoutStreetInformation) {
    Selecting s;
    // The roof's y of 0.99 is above c11, so it is no side face. It leans towards +z but must still
    // fail street_front.
    const V3 wallFront(0, 0, 1), wallLeft(-1, 0, 0), roof(0, 0.99f, 0.14106736f);
    struct Case {
        Comp selector;
        bool front, left, roof;
    } cases[] = {
        {Comp::streetSide, false, false, false},  {Comp::noStreetSide, true, true, false},
        {Comp::street_front, true, false, false}, {Comp::street_back, false, false, false},
        {Comp::street_left, false, true, false},  {Comp::street_right, false, false, false},
        {Comp::street_side, true, true, false},
    };
    for (const Case& c : cases) {
        // Without street information, front, back, left and right follow the object normal, no
        // wall is a streetSide and every wall is a noStreetSide. The roof matches none of them,
        // not even noStreetSide.
        EXPECT_EQ(s.matches(sel(c.selector), V3(), wallFront), c.front) << sel(c.selector);
        EXPECT_EQ(s.matches(sel(c.selector), V3(), wallLeft), c.left) << sel(c.selector);
        EXPECT_EQ(s.matches(sel(c.selector), V3(), roof), c.roof) << sel(c.selector);
    }
    // Null was remembered for the prefix of the running rule.
    ASSERT_EQ(s.runner.context->initialShapeSelectors.count(L"Lot"), 1u);
    // An entry holding null is not the same as no entry; the count checked before it tells the two
    // apart and keeps at() from throwing.
    EXPECT_EQ(s.runner.context->initialShapeSelectors.at(L"Lot"), nullptr);
}

TEST(ComponentSelectors, StreetSelectorsOfARuleWithoutPrefix) {
    // A rule name without "$" has the empty prefix: its street-width function is "$streetWidth".
    const std::string rules = "class T\npool rule:Building()V\npool rule:$streetWidth(D)D\n"
                              "method public static Building ()V\n  is-rule\n  code\n    return\n  end\nend\n"
                              "method private static $streetWidth (D)D\n  code\n    dload_0\n    dreturn\n  end\n"
                              "end\n";
    Selecting s(V3(1, 1, 1), rules, "Building");
    EXPECT_TRUE(s.matches(sel(Comp::street_front), V3(), V3(0, 0, 1)));
    // The empty prefix is a key like any other.
    EXPECT_EQ(s.runner.context->initialShapeSelectors.count(L""), 1u);
    // Without a street-width function for the prefix the lookup error ends the query.
    Selecting missing(V3(1, 1, 1),
                      "class T\npool rule:Building()V\nmethod public static Building ()V\n  is-rule\n"
                      "  code\n    return\n  end\nend\n",
                      "Building");
    try {
        // The throw comes from looking up the street-width function, before the normal of the wall
        // can decide anything.
        missing.matches(sel(Comp::streetSide), V3(), V3(0, 0, 1));
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "No method '$streetWidth' found in lbc!");
    }
}

TEST(ComponentSelectors, StreetSelectorsWithStreetInformationAskTheStreetEdges) {
    Selecting s;
    // Set before the first query, as the queries below create the entry for the prefix, this time
    // with an object in place of null.
    s.runner.context->hasStreetWidths = true;
    // A roof normal faces no street, whatever the selector; walls get an answer, no failure.
    for (std::int32_t selector = 41; selector <= 47; ++selector) {
        EXPECT_FALSE(s.matches(selector, V3(), V3(0, 1, 0))) << selector;
        // Only the absence of an exception is checked; the answer for a wall is left open.
        EXPECT_NO_THROW(s.matches(selector, V3(), V3(0, 0, 1))) << selector;
    }
    ASSERT_EQ(s.runner.context->initialShapeSelectors.count(L"Lot"), 1u);
    EXPECT_NE(s.runner.context->initialShapeSelectors.at(L"Lot"), nullptr);
    // Selectors that do not concern streets answer as before.
    EXPECT_TRUE(s.matches(sel(Comp::object_front), V3(), V3(0, 0, 1)));
}

TEST(ComponentSelectors, GroupsMatchThroughTheirMembers) {
    Selecting s;
    GroupedComponent group;
    // A group has no answer of its own: without members it fails even `all`, which a single
    // component passes whatever its normal.
    EXPECT_FALSE(group.matches(s.runner.processor, sel(Comp::all)));
    group.addMember(
        std::make_unique<SingleComponent>(s.mesh, std::make_unique<Mesh::Polygon>(0u, V3(0, 1, 0)), Component::BORDER));
    group.addMember(std::make_unique<SingleComponent>(s.mesh, std::make_unique<Mesh::Polygon>(0u, V3(1, 0, 0)),
                                                      Component::INSIDE | Component::EAVE));
    // Adding a member merges its class bits into the group's.
    EXPECT_EQ(group.classes, Component::BORDER | Component::INSIDE | Component::EAVE);
    // One matching member is enough. The first faces up and the second faces right and carries the
    // eave bit, so the group passes all three although no member does; neither faces down, so
    // bottom fails.
    EXPECT_TRUE(group.matches(s.runner.processor, sel(Comp::top)));
    EXPECT_TRUE(group.matches(s.runner.processor, sel(Comp::right)));
    EXPECT_TRUE(group.matches(s.runner.processor, sel(Comp::eave)));
    EXPECT_FALSE(group.matches(s.runner.processor, sel(Comp::bottom)));
}

} // namespace

// The occlusion and context builtins on assembled rules: every row dispatched, the target switches,
// the empty-label texts and the ranking margin.
#include "OcclusionFixtures.h"

#include "occlusion/InterOccluder.h"
#include "occlusion/IntraOccluder.h"
#include "testsupport/RuleRunner.h"
#include "util/mesh/CoreGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace occltest;
using testsupport::RuleRunner;

namespace {

// Type descriptors for building builtin signatures. A builtin is chosen by name plus descriptor,
// so "inside" + "(" + TARGET + LABEL + ")Z" names the overload taking a target and a label, and
// "inside()Z" the one without arguments.
const std::string TARGET = "Lcom/vorn/rx/TargetSelector;";
const std::string LABEL = "Ljava/lang/String;";

std::string target(const std::string& name) {
    return "    getstatic enum:TargetSelector." + name + "\n";
}
std::string text(const std::string& s) {
    return "    ldc \"" + s + "\"\n";
}
// The print builtin gives its argument back, so the pop discards it. Each fragment thus leaves the
// operand stack as it found it, which lets the tests join fragments in any order.
std::string printBool() {
    return "    invokestatic builtin:print(Z)Z\n    pop\n";
}
// A double takes two stack slots, hence pop2 where the boolean version needs pop.
std::string printDouble() {
    return "    invokestatic builtin:print(D)D\n    pop2\n";
}
// A boolean query with no arguments, a target, or a target and a label.
std::string ask(const std::string& name, const std::string& on = "", const std::string& label = "") {
    if (on.empty())
        return "    invokestatic builtin:" + name + "()Z\n" + printBool();
    // An empty label selects the overload with a target alone for the targets used here. Empty
    // label texts are therefore tested through distance, count and compare, which push the label
    // whatever it holds.
    if (label.empty() && on != "label")
        return target(on) + "    invokestatic builtin:" + name + "(" + TARGET + ")Z\n" + printBool();
    return target(on) + text(label) + "    invokestatic builtin:" + name + "(" + TARGET + LABEL + ")Z\n" + printBool();
}
// Operands go on the stack in descriptor order, target first and label second.
std::string distance(const std::string& on, const std::string& label) {
    return target(on) + text(label) + "    invokestatic builtin:minimumDistance(" + TARGET + LABEL + ")D\n" +
           printDouble();
}
std::string count(const std::string& on, const std::string& label) {
    return target(on) + text(label) + "    invokestatic builtin:contextCount(" + TARGET + LABEL + ")D\n" +
           printDouble();
}
// The comparison is pushed last because it is the third parameter in the descriptor. The ranking
// comes back as a double, so it is printed like a distance.
std::string compare(const std::string& on, const std::string& label, const std::string& comparison) {
    return target(on) + text(label) + "    getstatic enum:ComparisonSelector." + comparison +
           "\n    invokestatic builtin:contextCompare(" + TARGET + LABEL + "Lcom/vorn/rx/ComparisonSelector;)D\n" +
           printDouble();
}
// Returns void, so there is nothing to print or pop. Its effect shows up in the processor's
// occluderShapes and not in the printed text.
std::string label(const std::string& name) {
    return text(name) + "    invokestatic builtin:label(" + LABEL + ")V\n";
}

// Wraps a fragment into class T with the single rule method Lot, the name the tests pass to run.
// The closing return is added here, so fragments must not bring their own.
std::string file(const std::string& code) {
    return "class T\ncompiler-version 1.16\npool rule:Lot()V\nmethod Lot ()V\n  is-rule\n  code\n" + code +
           "    return\n  end\nend\n";
}

// The messages of the run's rule errors and warnings.
std::vector<std::wstring> messagesOf(const Processor& p) {
    std::vector<std::wstring> out;
    for (const auto& e : p.lumoErrors)
        out.push_back(e->getMessage());
    return out;
}

// The length test comes first because the subtraction is unsigned and would wrap for a text
// shorter than the ending.
bool endsWith(const std::wstring& s, const std::wstring& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// An intra occluder whose distances always fail.
class FailingDistance final : public IntraOccluder {
public:
    // Only minimumDistance is overridden. Its -1 stands for a failed computation, which the
    // builtin is expected to turn into infinity plus a message.
    FailingDistance() : IntraOccluder({0, 0, 0}, 1) {}
    double minimumDistance(const util::Matrix<float>&, const double*, std::uint64_t,
                           const std::wstring&) const override {
        return -1;
    }
};

} // namespace

TEST(OcclusionBuiltins, FirstPassAnswersFalseAndMarksTheShape) {
    // No occluder is set on the context, so all three questions answer false. The run still
    // records that intra occlusion was asked for, which the query without a target and the "intra"
    // one both call for.
    RuleRunner runner(file(ask("inside") + ask("overlaps", "inter") + ask("touches", "intra", "x")));
    Processor& p = runner.run("Lot");
    ASSERT_EQ(p.error, 0) << p.errorText;
    EXPECT_EQ(p.printOutput, L"false\nfalse\nfalse\n");
    EXPECT_TRUE(p.hasIntraOcclusionQuery);

    // A question about "inter" alone must leave the mark unset.
    RuleRunner interOnly(file(ask("inside", "inter")));
    EXPECT_FALSE(interOnly.run("Lot").hasIntraOcclusionQuery);
}

TEST(OcclusionBuiltins, EveryRowDispatchesAgainstTheTreeOccluder) {
    // The root form's unit cube, inside a labelled closed box and next to a labelled unit cube.
    const auto container = box({-5, -5, -5}, {5, 5, 5});
    const auto neighbour = box({3, 0, 0}, {4, 1, 1});
    const OccluderLabel house = std::make_shared<const std::wstring>(L"house");
    // The order of the fragments fixes the order of the printed values: three each for inside,
    // overlaps and touches, then distance, count and ranking. The final label call prints nothing,
    // so there are twelve lines. The two false answers come from the label "garage", which no
    // entry carries, and from "inter", for which no occluder is registered.
    const std::string code = ask("inside") + ask("inside", "intra") + ask("inside", "intra", "house") +
                             ask("overlaps") + ask("overlaps", "all") + ask("overlaps", "intra", "garage") +
                             ask("touches") + ask("touches", "inter") + ask("touches", "all", "house") +
                             distance("intra", "house") + count("all", "house") +
                             compare("intra", "house", "world$easternmost") + label("house");
    RuleRunner runner(file(code));
    auto occluder = std::make_unique<IntraOccluder>(util::Vector3<float>{0, 0, 0}, 8.0f);
    occluder->add(1, {container.get()}, util::Matrix<float>(), util::Matrix<float>(), 0, house);
    occluder->add(2, {neighbour.get()}, util::Matrix<float>(), translation(3, 0, 0), 1, house);
    // The occluder is moved into the context and the local pointer is null afterwards, so both add
    // calls have to come before this.
    runner.context->setIntraOccluder(std::move(occluder));
    Processor& p = runner.run("Lot");
    ASSERT_EQ(p.error, 0) << p.errorText;
    // touches: the container overlaps the cube, and overlapping counts as touching; distances:
    // the cube to the neighbour's scope 2, the container's identity scope 0; ranking: the
    // neighbour's max x 4 and the container's 5 both lie east of the cube's 1.
    EXPECT_EQ(p.printOutput, L"true\ntrue\ntrue\ntrue\ntrue\nfalse\ntrue\nfalse\ntrue\n0\n2\n2\n");
    // The count is asserted first because operator[] on the map would insert an empty entry for a
    // missing name.
    ASSERT_EQ(p.occluderShapes.count(L"house"), 1u);
    EXPECT_EQ(p.occluderShapes[L"house"].size(), 1u);
    EXPECT_TRUE(p.lumoErrors.empty());
}

TEST(OcclusionBuiltins, TargetsAreSwitchedOffBySettings) {
    const auto container = box({-5, -5, -5}, {5, 5, 5});
    // One set serves all cases. It is declared outside the loop, so it outlives each runner that
    // holds its address.
    InterOccluder set;
    const double origin[3] = {0, 0, 0};
    set.add({InterOccluder::Group{{container.get()}, util::Matrix<float>(), util::Matrix<float>(), 0, nullptr}}, origin,
            "around");
    struct Case {
        const char* what;
        bool disableIntra, disableInter;
        std::string code;
        std::wstring printed;
        bool marked;
    };
    // The only geometry is the box in the inter set. With intra off, "all" still finds it and
    // answers true; with inter off, the query without a target finds nothing but still sets the
    // mark, since its intra half remains enabled. Intra off clears the mark for "intra" and "all"
    // alike.
    const Case cases[] = {
        {"intra off", true, false, ask("inside", "intra"), L"false\n", false},
        {"intra off, all", true, false, ask("inside", "all"), L"true\n", false},
        {"inter off", false, true, ask("overlaps", "inter"), L"false\n", false},
        {"inter on", false, false, ask("overlaps", "inter"), L"true\n", false},
        {"inter off, all", false, true, ask("overlaps"), L"false\n", true},
    };
    for (const Case& c : cases) {
        EnvironmentSettings settings;
        settings.occlDisableIntra = c.disableIntra;
        settings.occlDisableInter = c.disableInter;
        RuleRunner runner(file(c.code), settings);
        runner.context->interOccluders.push_back(&set);
        Processor& p = runner.run("Lot");
        ASSERT_EQ(p.error, 0) << p.errorText;
        EXPECT_EQ(p.printOutput, c.printed) << c.what;
        EXPECT_EQ(p.hasIntraOcclusionQuery, c.marked) << c.what;
    }
}

TEST(OcclusionBuiltins, EmptyLabelsUnknownLabelsAndFailedDistances) {
    // The messages are compared by index below, so this order matters. The unknown label "nobody"
    // comes last: it prints inf like the empty label but adds no message, which leaves four
    // messages for five calls.
    const std::string code = distance("all", "") + compare("all", "", "area$largest") + count("all", "") + label("") +
                             distance("all", "nobody");
    RuleRunner runner(file(code));
    runner.context->setIntraOccluder(std::make_unique<IntraOccluder>(util::Vector3<float>{0, 0, 0}, 1.0f));
    Processor& p = runner.run("Lot");
    ASSERT_EQ(p.error, 0) << p.errorText;
    EXPECT_EQ(p.printOutput, L"inf\n0\n0\ninf\n");
    const std::vector<std::wstring> messages = messagesOf(p);
    const std::wstring expected[] = {L"Processor::minimumDistance(): Empty label encountered, returning infinity.",
                                     L"Processor::contextCompare(): Empty label encountered, returning 0.",
                                     L"Processor::contextCount(): Empty label encountered, returning 0.",
                                     L"Processor::label(): Empty label encountered, nothing done."};
    // Asserted, not expected, so that the loop cannot index past the end of the list.
    ASSERT_EQ(messages.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(endsWith(messages[i], expected[i])) << messages[i];
    EXPECT_TRUE(p.occluderShapes.empty());

    RuleRunner failing(file(distance("intra", "house")));
    failing.context->setIntraOccluder(std::make_unique<FailingDistance>());
    Processor& f = failing.run("Lot");
    EXPECT_EQ(f.printOutput, L"inf\n");
    ASSERT_EQ(messagesOf(f).size(), 1u);
    EXPECT_TRUE(endsWith(messagesOf(f)[0], L"Processor::minimumDistance(): Error in computation, returning infinity."));
    EXPECT_EQ(f.lumoErrors[0]->getLevel(), 0);
}

TEST(OcclusionBuiltins, RankingMarginAndOwnModelExclusion) {
    // The unit cube's top is at 1; labelled quads 0.0005 and 0.002 higher.
    const auto roof = quad();
    const OccluderLabel tower = std::make_shared<const std::wstring>(L"tower");
    // Builds a fresh runner per call with one labelled quad per height, each under its own id. The
    // deduced return type is a value, so the printed text is copied before the local runner goes
    // away.
    auto ranking = [&](std::vector<float> heights) {
        RuleRunner runner(file(compare("intra", "tower", "world$highest")));
        auto occluder = std::make_unique<IntraOccluder>(util::Vector3<float>{0, 0, 0}, 4.0f);
        std::int32_t id = 1;
        for (float h : heights)
            occluder->add(id++, {roof.get()}, translation(0, h, 0), util::Matrix<float>(), 0, tower);
        runner.context->setIntraOccluder(std::move(occluder));
        return runner.run("Lot").printOutput;
    };
    // A quad at 1.0005 is above the cube's top at 1 by too little to count, so the rank stays 0.
    // Adding one at 1.002 raises it to 1, not 2, which puts the margin between 0.0005 and 0.002.
    EXPECT_EQ(ranking({1.0005f}), L"0\n");
    EXPECT_EQ(ranking({1.0005f, 1.002f}), L"1\n");

    const auto cube = box();
    InterOccluder set;
    const double origin[3] = {0, 0, 0};
    const auto labelled = InterOccluder::Group{{cube.get()}, util::Matrix<float>(), util::Matrix<float>(), 1, tower};
    const std::uint64_t own = set.add({labelled}, origin, "own");
    set.add({labelled, labelled}, origin, "neighbour");
    RuleRunner runner(file(count("inter", "tower") + count("intra", "tower")));
    runner.context->interOccluders.push_back(&set);
    // The handle returned by add identifies the asking model. Its own labelled group is left out,
    // so the inter count is the neighbour's 2 and not 3. The intra count is 0 because this runner
    // has no intra occluder.
    runner.context->occlusionHandle = own;
    EXPECT_EQ(runner.run("Lot").printOutput, L"2\n0\n");
}

TEST(OcclusionBuiltins, LabelOnEmptyMeshesRegistersNothingSilently) {
    RuleRunner runner(file(label("house")));
    // The root shape gets a mesh without vertices or faces before the run. The label itself is not
    // empty, so neither a shape nor an empty-label message may appear.
    runner.shape.geometry = CoreGeometryRef(new CoreGeometry("empty", std::make_unique<util::Mesh>("empty")));
    Processor& p = runner.run("Lot");
    EXPECT_TRUE(p.occluderShapes.empty());
    EXPECT_TRUE(p.lumoErrors.empty());
}

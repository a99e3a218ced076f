// The component split by rule: which child takes which component, what successors its rule
// runs on, the warnings, the labelled copies and the tracker nodes.
#include "CompRules.h"

#include "builtins/split/ComponentExtraction.h"
#include "testsupport/CapturingLogHandler.h"
#include "util/common/StringUtils.h"
#include "util/mesh/CoreGeometry.h"
#include "vm/SRTracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace comptest;
using testsupport::RuleRunner;

std::unique_ptr<RuleRunner> runnerOn(const std::string& code, std::vector<std::unique_ptr<util::Mesh>> meshes,
                                     const std::string& moreMethods = std::string()) {
    auto r = std::make_unique<RuleRunner>(startRules(code, moreMethods));
    putMeshes(r->shape, std::move(meshes));
    r->shape.ruleIndex = START;
    return r;
}

std::vector<std::unique_ptr<util::Mesh>> one(std::unique_ptr<util::Mesh> mesh) {
    std::vector<std::unique_ptr<util::Mesh>> meshes;
    meshes.push_back(std::move(mesh));
    return meshes;
}

std::string text(const std::wstring& s) {
    return std::string(s.begin(), s.end());
}

TEST(CompSplit, RuleFileHasTheChildRulesAtTheirIndices) {
    RuleRunner r(startRules(""));
    const std::pair<Rule, const LBC::RuleMethod*> rules[] = {
        {START, &r.method("Start")},      {MARK, &r.method("Mark")},
        {TRUE, &r.method("True", "()Z")}, {INDEX, &r.method("Index", "()D")},
        {SX, &r.method("Sx", "()D")},     {NAME, &r.method("Name", "()Ljava/lang/String;")},
        {SHOW, &r.method("Show")},        {TOP, &r.method("Top")},
        {WALL, &r.method("Wall")}};
    for (const auto& [index, method] : rules)
        EXPECT_EQ(method->cpIndex, index) << util::StringUtils::toUTF8(method->name);
}

// A face's scope as worked out by hand from the cube's corners: the pivot at the face's first
// corner, x along its first edge, z along its normal, the unit face as scope and no depth.
struct FaceFrame {
    util::Vector3<float> pivot, x, z;
};

// Faces 0 to 5 of cube(): bottom, top, front (z = 1), back (z = 0), left (x = 0), right (x = 1).
const FaceFrame CUBE_FACES[] = {
    {{0, 0, 0}, {1, 0, 0}, {0, -1, 0}}, {{0, 1, 0}, {0, 0, 1}, {0, 1, 0}},  {{0, 0, 1}, {1, 0, 0}, {0, 0, 1}},
    {{0, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {{0, 0, 0}, {0, 0, 1}, {-1, 0, 0}}, {{1, 0, 0}, {0, 1, 0}, {1, 0, 0}},
};

void expectNear(const util::Vector3<float>& actual, const util::Vector3<float>& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-6) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-6) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-6) << what;
}

void expectFaceScope(const Shape& s, const FaceFrame& face) {
    expectNear(s.pivotPosition, face.pivot, "pivot position");
    const util::Matrix<float> pivot = s.getPivotMatrix();
    expectNear(pivot.transformDirection({1, 0, 0}), face.x, "x axis");
    expectNear(pivot.transformDirection({0, 0, 1}), face.z, "z axis");
    expectNear(s.scopeSize, {1, 1, 0}, "scope size");
}

// Each face goes to the first child that takes it; the successors are made in face order and
// numbered among their child's successors.
TEST(CompSplit, RepeatingChildMakesOneSuccessorPerFaceInFaceOrder) {
    auto r = runnerOn(compCode("f", {{"all", 0, true, MARK}, {"all", 0, true, MARK}}), one(cube()));
    Processor& p = r->run("Start");
    ASSERT_EQ(p.error, 0) << text(p.errorText);
    ASSERT_EQ(p.successors.size(), 6u);
    for (std::size_t n = 0; n < 6; ++n) {
        SCOPED_TRACE(n);
        const Shape& s = *p.successors[n];
        EXPECT_EQ(s.ruleIndex, 9);
        EXPECT_EQ(s.compSel, 12);
        EXPECT_EQ(s.compIndex, static_cast<std::int32_t>(n));
        EXPECT_EQ(s.compTotal, 6);
        expectFaceScope(s, CUBE_FACES[n]);
    }
}

// Selection by index rounds half to even, counts negative values from the end and wraps; a slot
// an earlier child took makes nothing.
TEST(CompSplit, IndexSelectionTakesASlotOnce) {
    auto r = runnerOn(compCode("f", {{"idx", 3.5, true, MARK}, {"idx", -2, true, MARK}, {"idx", 10, true, MARK}}),
                      one(cube()));
    Processor& p = r->run("Start");
    ASSERT_EQ(p.error, 0) << text(p.errorText);
    ASSERT_EQ(p.successors.size(), 1u); // 3.5 -> 4; -2 -> 4 and 10 -> 4 find the slot empty
    EXPECT_EQ(p.successors[0]->compSel, 0);
    EXPECT_EQ(p.successors[0]->compIndex, 0);
    EXPECT_EQ(p.successors[0]->compTotal, 1);
    // The slot taken is face 4, the left face.
    expectFaceScope(*p.successors[0], CUBE_FACES[4]);
}

// The int form of the selector node takes its value from a value method, called on the current
// shape: the scope's x size 2 selects the same face as the constant 2.
TEST(CompSplit, IndexFromAValueMethod) {
    const std::string byMethod =
        "    getstatic enum:CompSelector.f\n    iconst_0\n"
        "    invokestatic builtin:_$createSplitRoot(I)Lcom/vorn/rx/SplitNode;\n"
        "    dup\n    getstatic enum:Comp.idx\n    bipush " +
        std::to_string(SX) +
        "\n    iconst_1\n    iconst_0\n"
        "    invokestatic builtin:_$createSplitNode(Lcom/vorn/rx/Comp;IZI)Lcom/vorn/rx/SplitNode;\n"
        "    dup\n    bipush " +
        std::to_string(MARK) +
        "\n    invokestatic builtin:_$addOpSeq(Lcom/vorn/rx/SplitNode;I)V\n"
        "    invokestatic builtin:_$addSplitNode(Lcom/vorn/rx/SplitNode;Lcom/vorn/rx/SplitNode;)V\n"
        "    invokestatic builtin:comp(Lcom/vorn/rx/CompSelector;Lcom/vorn/rx/SplitNode;)V\n";
    auto a = runnerOn(byMethod, one(cube()));
    auto b = runnerOn(compCode("f", {{"idx", 2, true, MARK}}), one(cube()));
    a->shape.scopeSize.x = 2.f;
    b->shape.scopeSize.x = 2.f;
    Processor& pa = a->run("Start");
    Processor& pb = b->run("Start");
    ASSERT_EQ(pa.error, 0) << text(pa.errorText);
    ASSERT_EQ(pa.successors.size(), 1u);
    ASSERT_EQ(pb.successors.size(), 1u);
    EXPECT_TRUE(pa.successors[0]->pivotPosition == pb.successors[0]->pivotPosition);
    EXPECT_TRUE(pa.successors[0]->pivotOrientation == pb.successors[0]->pivotOrientation);
}

// A merging child makes exactly one successor, also from nothing: then it has no geometry and
// keeps the current scope (fitting it to the empty box would make it infinite).
TEST(CompSplit, MergingChildMakesOneSuccessorAndAnEmptyOneKeepsTheScope) {
    auto r = runnerOn(compCode("f", {{"side", 0, false, MARK}, {"nutant", 0, false, SHOW}}), one(cube()));
    r->shape.scopeSize = {2.f, 3.f, 4.f};
    r->shape.scopeTranslation = {1.f, 2.f, 3.f};
    Processor& p = r->run("Start");
    ASSERT_EQ(p.error, 0) << text(p.errorText);

    ASSERT_EQ(p.successors.size(), 1u);
    const Shape& sides = *p.successors[0];
    EXPECT_EQ(sides.compSel, 11);
    EXPECT_EQ(sides.compIndex, 0);
    EXPECT_EQ(sides.compTotal, 1);
    ASSERT_EQ(sides.geometry->meshes.size(), 1u);
    EXPECT_EQ(sides.geometry->meshes[0]->faces.size(), 4u);

    EXPECT_EQ(p.printOutput, L"2\n3\n4\n1\n2\n3\n0\n1\n");
}

// Roof-edge selectors only work on edges and class selectors not on holes: one warning of each
// kind per call, the roof-edge one first, and the children find no component.
TEST(CompSplit, UnsupportedSelectorsWarnOncePerCallInOrder) {
    const std::wstring prefix = L"[Method: 'Start'] comp(): ";
    const std::wstring roof = L" does not support roof edge selectors; ignoring selector.";
    struct Case {
        const char* kind;
        std::vector<Child> children;
        std::vector<std::wstring> warnings;
        std::size_t successors;
    };
    const Case cases[] = {
        {"e", {{"eave", 0, true, MARK}}, {}, 4},
        {"f",
         {{"eave", 0, true, MARK}, {"hip", 0, true, MARK}, {"all", 0, true, MARK}},
         {prefix + L"comp(f)" + roof},
         1},
        {"v",
         {{"inside", 0, true, MARK}, {"valley", 0, true, MARK}, {"ridge", 0, true, MARK}},
         {prefix + L"comp(v)" + roof},
         0},
        {"h",
         {{"border", 0, true, MARK}, {"ridge", 0, true, MARK}},
         {prefix + L"comp(h)" + roof,
          prefix + L"comp(h) does not support border and inside selectors; ignoring selector."},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto r = runnerOn(compCode(c.kind, c.children), one(square()));
        Processor& p = r->run("Start");
        ASSERT_EQ(p.error, 0) << text(p.errorText);
        EXPECT_EQ(ruleMessages(p), c.warnings);
        EXPECT_EQ(p.successors.size(), c.successors);
    }
}

// The kind comes from an enum constant, so only a call from C++ can pass a wrong one.
TEST(CompSplit, UnknownKindOrSelectorThrows) {
    RuleRunner r(startRules(""));
    putMeshes(r.shape, one(cube()));
    Processor& p = insideStart(r);
    try {
        p.compSplit(7, *pattern({{"all", 0, true, MARK}}));
        ADD_FAILURE() << "kind 7 was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unknown comp set selector.");
    }
    auto bad = pattern({});
    bad->addChild(std::make_shared<RX::SplitNode>(48, -1, 0.0, true));
    try {
        p.compSplit(3, *bad);
        ADD_FAILURE() << "selector 48 was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Rule 'Start()V' : unknown component selector 48.");
    }
}

// A child without operation sequence takes its components and makes nothing of them.
TEST(CompSplit, ChildWithoutRuleTakesItsComponentsAndRunsNothing) {
    auto r = runnerOn(compCode("f", {{"top", 0, true, NO_RULE}, {"all", 0, true, MARK}, {"side", 0, false, NO_RULE}}),
                      one(cube()));
    Processor& p = r->run("Start");
    ASSERT_EQ(p.error, 0) << text(p.errorText);
    EXPECT_EQ(p.successors.size(), 5u);
}

// comp registers the shape before the split once per call under the empty label; the array twins
// and calls on shapes without geometry elements register nothing.
TEST(CompSplit, OneLabelledCopyPerComp) {
    const std::string twin = "    getstatic enum:CompSelector.f\n" + patternCode({{"all", 0, true, SX}}) +
                             "    invokestatic builtin:_$compFloat(Lcom/vorn/rx/CompSelector;Lcom/vorn/rx/SplitNode;)"
                             "Lcom/vorn/rx/FloatArray;\n    pop\n";
    const std::string code = compCode("f", {{"all", 0, true, MARK}}) + twin + compCode("h", {{"all", 0, true, MARK}});
    testsupport::CapturingLogHandler log;
    auto r = runnerOn(code, one(cube()));
    Processor& p = r->run("Start");
    ASSERT_EQ(p.error, 0) << text(p.errorText);
    ASSERT_EQ(p.occluderShapes.size(), 1u);
    const auto& copies = p.occluderShapes.at(L"");
    ASSERT_EQ(copies.size(), 2u); // comp(h) finds no holes but registers before it looks
    EXPECT_EQ(copies[0]->geometry.get(), r->shape.geometry.get());
    EXPECT_TRUE(copies[0]->scopeSize == r->shape.scopeSize);
    const std::vector<std::wstring> logged = log.messages();
    EXPECT_EQ(std::count(logged.begin(), logged.end(), L"Rule 'Start()V' : comp split: no components selected."), 1);

    auto empty = std::make_unique<RuleRunner>(startRules(compCode("f", {{"all", 0, true, MARK}})));
    std::vector<std::unique_ptr<util::Mesh>> meshes;
    meshes.push_back(std::make_unique<util::Mesh>("empty"));
    empty->shape.setGeometry(CoreGeometryRef(new CoreGeometry("g", std::move(meshes))));
    log.clear();
    Processor& q = empty->run("Start");
    ASSERT_EQ(q.error, 0);
    EXPECT_TRUE(q.occluderShapes.empty());
    EXPECT_TRUE(q.successors.empty());
    EXPECT_TRUE(ruleMessages(q).empty());
    EXPECT_TRUE(log.messages().empty());
}

// The call and each child get a tracker node, closed on every way out, and the tracker is back
// at the node it started from.
TEST(CompSplit, TrackerIsBackAtItsNodeOnEveryPath) {
    struct Case {
        const char* name;
        bool geometry;
        std::int32_t kind;
        std::vector<std::size_t> childNodes; // per pattern child: its successors' nodes
    };
    const Case cases[] = {
        {"two children", true, split::COMP_FACES, {6, 0}},
        {"no geometry elements", false, split::COMP_FACES, {}},
        {"no components", true, split::COMP_HOLES, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleRunner r(startRules(""));
        std::vector<std::unique_ptr<util::Mesh>> meshes;
        meshes.push_back(c.geometry ? cube() : std::make_unique<util::Mesh>("empty"));
        putMeshes(r.shape, std::move(meshes));
        Processor& p = insideStart(r);
        p.srTracker = std::make_unique<SRTracker>(false, nullptr);
        p.srTracker->startRun();
        SRTrackerNode* const start = p.srTracker->current;

        p.compSplit(c.kind, *pattern({{"all", 0, true, MARK}, {"top", 0, true, MARK}}));
        EXPECT_EQ(p.srTracker->current, start);
        ASSERT_EQ(start->children.size(), 1u);
        const SRTrackerNode& call = *start->children[0];
        EXPECT_EQ(call.closed, 1);
        ASSERT_EQ(call.children.size(), c.childNodes.size());
        for (std::size_t i = 0; i < c.childNodes.size(); ++i) {
            EXPECT_EQ(call.children[i]->closed, 1);
            EXPECT_EQ(call.children[i]->children.size(), c.childNodes[i]);
        }
    }
}

// Without street information the street selectors fall back to the object frame; with it they
// ask the initial shape's street edges.
TEST(CompSplit, StreetSelectorsFallBackOnlyWithoutStreetInformation) {
    const std::string streetWidth = [](const char* flags) {
        return std::string("pool rule:$streetWidth(D)D\nmethod ") + flags +
               " $streetWidth (D)D\n  is-rule\n  code\n    dload_0\n    dreturn\n"
               "  end\nend\n";
    }("private static");
    auto object = runnerOn(compCode("f", {{"object$front", 0, true, MARK}}), one(cube()));
    auto street = runnerOn(compCode("f", {{"street$front", 0, true, MARK}}), one(cube()), streetWidth);
    Processor& po = object->run("Start");
    Processor& ps = street->run("Start");
    ASSERT_EQ(ps.error, 0) << text(ps.errorText);
    ASSERT_EQ(ps.successors.size(), 1u);
    ASSERT_EQ(po.successors.size(), 1u);
    EXPECT_TRUE(ps.successors[0]->pivotPosition == po.successors[0]->pivotPosition);
    EXPECT_TRUE(ps.successors[0]->pivotOrientation == po.successors[0]->pivotOrientation);

    auto withStreets = runnerOn(compCode("f", {{"street$front", 0, true, MARK}}), one(cube()), streetWidth);
    withStreets->context->hasStreetWidths = true;
    Processor& pw = withStreets->run("Start");
    ASSERT_EQ(pw.error, 0) << text(pw.errorText);
    EXPECT_NE(withStreets->context->initialShapeSelectors.at(L""), nullptr);
    // The root cube's footprint edges 1 to 3 (width = index) face streets: three walls face them.
    EXPECT_EQ(pw.successors.size(), 3u);
}

} // namespace

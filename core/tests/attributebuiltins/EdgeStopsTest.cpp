// Bounds of the attribute and shape-stack builtins: the map look-ahead at the end of the code,
// an initialiser end without a pending entry, the tracker walk of _$pop at the root, and the
// rounding of the alignments' face and edge numbers.
#include "testsupport/RuleRunner.h"
#include "vm/SRTracker.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

const std::string S = "Ljava/lang/String;";

std::string rule(const std::string& code, const std::string& locals = "") {
    return "class R\ncompiler-version 1.16\npool rule:Start()V\nmethod Start ()V\n  is-rule\n" + locals + "  code\n" +
           code + "  end\nend\n";
}

std::string why(const Processor& p) {
    return std::string(p.errorText.begin(), p.errorText.end());
}

TEST(EdgeStops, LoadAtTheEndOfTheCodeIsNoMapUse) {
    // After the handle a local load, then only the last instruction: the look-ahead has no
    // invokestatic to read, so height resolves in the store (and its read is recorded), not as the
    // map of the same name.
    testsupport::RuleRunner r(
        rule("    ldc \"height\"\n    invokestatic builtin:_$getHandle(" + S + ")D\n    dload_0\n    return\n",
             "  local key D\n"));
    r.shape.attrIndexSet = r.context->attributeStore.setFloat(r.shape.attrIndexSet, L"height", 10.0);
    r.context->streetWidthStore.addMap(L"height");
    Processor tracking(r.context, true);
    tracking.run(r.shape, r.method("Start"), nullptr, 1);
    ASSERT_EQ(tracking.error, 0) << why(tracking);
    EXPECT_EQ(tracking.readAttributeTracker.readIndices.size(), 1u);
}

TEST(EdgeStops, InitialiserEndWithoutPendingEntryRecordsNothing) {
    testsupport::RuleRunner r(
        rule("    ldc \"a\"\n    ldc2_w 1.0\n    invokestatic builtin:set(" + S + "D)V\n    return\n"));
    Processor tracking(r.context, true);
    tracking.run(r.shape, r.method("Start"), nullptr, 0);
    ASSERT_EQ(tracking.error, 0) << why(tracking);
    EXPECT_TRUE(tracking.readAttributeTracker.initializerDependencies.empty());
    EXPECT_TRUE(tracking.readAttributeTracker.pendingInitializers.empty());
}

TEST(EdgeStops, PopWhoseTrackerHasNoPushNodeStaysAtTheRoot) {
    testsupport::RuleRunner r(rule("    return\n"));
    Processor locating(r.context, false, true);
    ASSERT_NE(locating.srTracker, nullptr);
    locating.srTracker->startRun();
    locating.shapeStack.push_back(std::make_unique<Shape>(r.shape, false));
    locating.shapeStack.push_back(std::make_unique<Shape>(r.shape, true));
    locating.srTracker->pushNode(SRTrackerNode::LATE_ACCESS);
    locating.pop();
    EXPECT_EQ(locating.shapeStack.size(), 1u);
    EXPECT_EQ(locating.srTracker->current, locating.srTracker->root.get());
}

using Scope = std::array<util::Vector3<float>, 5>;

// Scope and pivot after alignScopeToGeometry(yUp, face, edge) on the root
// cube.
Scope aligned(const std::string& face, const std::string& edge) {
    testsupport::RuleRunner r(rule("    iconst_0\n    getstatic enum:UpAxisSelector.yUp\n    ldc2_w " + face +
                                   "\n    ldc2_w " + edge +
                                   "\n    invokestatic builtin:alignScopeToGeometry(Lcom/vorn/rx/UpAxisSelector;DD)V\n"
                                   "    iconst_2\n    invokestatic builtin:_$createShape(I)V\n    return\n"));
    const Processor& p = r.run("Start");
    EXPECT_EQ(p.error, 0) << why(p);
    if (p.successors.empty())
        return Scope();
    const Shape& s = *p.successors.back();
    return {s.scopeTranslation, s.scopeRotation, s.scopeSize, s.pivotPosition, s.pivotOrientation};
}

TEST(EdgeStops, AlignmentNumbersRoundHalfToEven) {
    struct Case {
        const char *given, *same, *other;
    };
    const Case cases[] = {{"2.5", "2.0", "3.0"}, {"3.5", "4.0", "3.0"}, {"1.4999", "1.0", "2.0"}};
    for (const Case& c : cases) {
        const Scope given = aligned("0.0", c.given);
        EXPECT_EQ(given, aligned("0.0", c.same)) << c.given;
        EXPECT_NE(given, aligned("0.0", c.other)) << c.given;
    }
    // Faces round the same way: face 2.5 is face 2.
    EXPECT_EQ(aligned("2.5", "0.0"), aligned("2.0", "0.0"));
    EXPECT_NE(aligned("2.0", "0.0"), aligned("3.0", "0.0"));
}

} // namespace

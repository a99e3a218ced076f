/*
 * Checks that attribute reads made by a rule are recorded, first on a processor directly and then
 * through a whole shape tree derivation. Both parts use the same small rule set, run on a shape
 * whose height is 10.
 */
#include "generate/ShapeTree.h"
#include "generate/ShapeTreeDerivation.h"
#include "generate/ThreadedExecutor.h"
#include "testsupport/RuleRunner.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string S = "Ljava/lang/String;";

// Read reads height through its handle; Quiet reads nothing. Rule index 0 (the first method) is
// reserved.
const std::string RULES =
    "class R\ncompiler-version 1.16\npool rule:Zero()V\npool rule:Read()V\npool rule:Quiet()V\n"
    "method Zero ()V\n  is-rule\n  code\n    return\n  end\nend\n"
    "method Read ()V\n  is-rule\n  code\n    ldc \"height\"\n    invokestatic builtin:_$getHandle(" +
    S +
    ")D\n    invokestatic builtin:_$peekFloat(D)D\n    pop2\n    return\n  end\nend\n"
    "method Quiet ()V\n  is-rule\n  code\n    return\n  end\nend\n";

TEST(ReadTracker, DerivationReadsReachTheTreeAndEachRunStartsEmpty) {
    testsupport::RuleRunner r(RULES);
    r.shape.attrIndexSet = r.context->attributeStore.setFloat(r.shape.attrIndexSet, L"height", 10.0);
    r.lbc->attributeTypes[L"height"] = 2;

    // The same processor runs both rules. Read leaves one index in the tracker, and the run of
    // Quiet must clear it, or reads of an earlier rule would be credited to a later one.
    Processor tracking(r.context, true);
    tracking.run(r.shape, r.method("Read"), nullptr, 1);
    ASSERT_EQ(tracking.error, 0) << std::string(tracking.errorText.begin(), tracking.errorText.end());
    EXPECT_EQ(tracking.readAttributeTracker.readIndices.size(), 1u);
    tracking.run(r.shape, r.method("Quiet"), nullptr, 1);
    EXPECT_TRUE(tracking.readAttributeTracker.readIndices.empty());

    ASSERT_GT(r.method("Read").cpIndex, 0);
    // With tracking on, the tree reports height. With it off, the same rule still reads the
    // attribute but the list of names stays empty.
    for (const bool track : {true, false}) {
        util::ThreadedExecutor executor(0);
        r.shape.ruleIndex = r.method("Read").cpIndex;
        const auto tree = deriveShapeTree(executor, r.context, r.shape, track, false);
        std::vector<std::wstring> names;
        tree->getReadAttributeNames(names);
        EXPECT_EQ(names, track ? std::vector<std::wstring>{L"height"} : std::vector<std::wstring>{}) << track;
    }
}

} // namespace

// Nested runs of an operation sequence on a successor shape.
#include "shape/Shape.h"
#include "testsupport/RuleRunner.h"
#include "vm/SRTracker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Start takes a double argument; Sub reads the scope's x size into a successor of rule 5 together with its own first
// argument, so the test sees both which shape was current and which arguments the nested call got.
const char* const RULES = "class R\ncompiler-version 1.16\npool rule:Start(D)V\npool rule:Sub(D)V\n"
                          "method Start (D)V\n  is-rule\n  code\n    return\n  end\nend\n"
                          "method Sub (D)V\n  is-rule\n  code\n"
                          "    bipush 5\n    dload_0\n    invokestatic builtin:scope$sx()D\n"
                          "    iconst_4\n    invokestatic builtin:_$createShape(I)V\n    return\n  end\nend\n";

TEST(ApplyRuleToSuccessor, RunsOnThePrototypeWithTheCallersArgumentsAndRestoresTheStacks) {
    testsupport::RuleRunner r(RULES);
    OperandStack arguments;
    arguments.pushDouble(7.5);
    r.shape.ruleArguments.assign(arguments);
    Processor& p = r.run("Start", "(D)V");
    ASSERT_EQ(p.error, 0) << std::string(p.errorText.begin(), p.errorText.end());

    // Inside a call of Start: its frame and its argument, the root shape current.
    p.shapeStack.clear();
    p.shapeStack.push_back(std::make_unique<Shape>(r.shape, false));
    p.operandStack.clear();
    p.operandStack.pushDouble(7.5);
    p.call(r.method("Start", "(D)V"));
    const std::size_t tagsBefore = p.operandStack.tags.size();
    p.successors.clear();

    // A tracker: the nested run gets a node of its own, closed afterwards, and the tracker is
    // back at the node it started from.
    p.srTracker = std::make_unique<SRTracker>(false, nullptr);
    p.srTracker->startRun();
    SRTrackerNode* const start = p.srTracker->current;
    ASSERT_NE(start, nullptr);

    auto prototype = std::make_unique<Shape>(r.shape, true);
    prototype->scopeSize = {4.f, 1.f, 1.f};
    p.applyRuleToSuccessor(std::move(prototype), r.method("Sub", "(D)V").cpIndex);

    ASSERT_EQ(p.successors.size(), 1u);
    const OperandStack out = p.successors[0]->ruleArguments.toStack();
    ASSERT_EQ(out.doubles.size(), 2u);
    EXPECT_EQ(out.doubles[0], 7.5);
    EXPECT_EQ(out.doubles[1], 4.0);
    EXPECT_EQ(p.successors[0]->ruleIndex, 5);
    EXPECT_EQ(p.successors[0]->scopeSize.x, 4.f);
    EXPECT_EQ(p.shapeStack.size(), 1u);
    EXPECT_EQ(p.operandStack.tags.size(), tagsBefore);
    EXPECT_EQ(p.srTracker->current, start);
    ASSERT_EQ(start->children.size(), 1u);
    EXPECT_EQ(start->children[0]->kind, SRTrackerNode::GENERAL);
    EXPECT_EQ(start->children[0]->closed, 1);
}

TEST(ApplyRuleToSuccessor, IndexOfNoRuleMethodFails) {
    testsupport::RuleRunner r(RULES);
    Processor& p = r.processor;
    // "NIL", the pool entry of a name (no method), past the pool, negative.
    const std::int32_t start = r.method("Start", "(D)V").cpIndex;
    for (const std::int32_t index : {0, start - 1, 999, -1}) {
        EXPECT_THROW(p.applyRuleToSuccessor(std::make_unique<Shape>(r.shape, true), index), std::exception) << index;
        EXPECT_TRUE(p.shapeStack.empty()) << index;
    }
}

} // namespace

// Selector pattern nodes: values from value methods, child links, and the pattern builtins.
#include "builtins/split/SplitNode.h"
#include "shape/Shape.h"
#include "testsupport/RuleRunner.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Start (D)V does nothing; Val adds the current shape's x size to the call's argument; NoVal
// returns nothing.
const char* const RULES = "class R\ncompiler-version 1.16\npool rule:Start(D)V\npool rule:Val(D)D\n"
                          "pool rule:NoVal(D)V\n"
                          "method Start (D)V\n  is-rule\n  code\n    return\n  end\nend\n"
                          "method Val (D)D\n  is-rule\n  code\n    dload_0\n    invokestatic builtin:scope$sx()D\n"
                          "    dadd\n    dreturn\n  end\nend\n"
                          "method NoVal (D)V\n  is-rule\n  code\n    return\n  end\nend\n";

// The processor of r inside a call of Start(7.5) on a shape of x size 4.
Processor& insideStart(testsupport::RuleRunner& r) {
    Processor& p = r.processor;
    p.shapeStack.clear();
    auto shape = std::make_unique<Shape>(r.shape, false);
    shape->scopeSize = {4.f, 1.f, 1.f};
    p.shapeStack.push_back(std::move(shape));
    p.operandStack.clear();
    p.operandStack.pushDouble(7.5);
    p.call(r.method("Start", "(D)V"));
    return p;
}

TEST(SplitNode, ValueIsTheConstantOrWhatTheValueMethodReturnsOnTheCurrentShape) {
    testsupport::RuleRunner r(RULES);
    Processor& p = insideStart(r);
    const std::size_t height = p.operandStack.height();

    EXPECT_EQ(RX::SplitNode(12, -1, 2.5, false).evaluateValue(p), 2.5);
    const RX::SplitNode byMethod(0, r.method("Val", "(D)D").cpIndex, 99.0, false);
    EXPECT_EQ(byMethod.evaluateValue(p), 11.5);
    p.shapeStack.back()->scopeSize.x = -1.f;
    EXPECT_EQ(byMethod.evaluateValue(p), 6.5); // evaluated anew on every call
    EXPECT_EQ(p.operandStack.height(), height);

    // A method that returns no double, or no method at all, fails and leaves the stack as it was.
    const RX::SplitNode noValue(0, r.method("NoVal", "(D)V").cpIndex, 0.0, false);
    EXPECT_THROW(noValue.evaluateValue(p), std::runtime_error);
    EXPECT_EQ(p.operandStack.height(), height);
    EXPECT_THROW(RX::SplitNode(0, 77, 0.0, false).evaluateValue(p), std::runtime_error);
    EXPECT_EQ(p.operandStack.height(), height);
}

TEST(SplitNodeParent, ChildrenKeepTheirOrderAndNoChildLinkClosesACycle) {
    auto root = std::make_shared<RX::SplitNodeParent>();
    EXPECT_EQ(root->constraint, -1);
    EXPECT_EQ(root->opSeq, -1);
    auto a = std::make_shared<RX::SplitNode>(12, -1, 0.0, true);
    auto group = std::make_shared<RX::SplitNodeParent>(0, -1, 1.0, false);
    root->addChild(a);
    root->addChild(group);
    ASSERT_EQ(root->children.size(), 2u);
    EXPECT_EQ(root->children[0], a);
    EXPECT_EQ(root->children[1], group);
    EXPECT_EQ(a->parent, root.get());

    // A node shared by two parents keeps the last one as its parent, but a link back up through
    // either is refused, as is a node added to itself.
    auto other = std::make_shared<RX::SplitNodeParent>();
    other->addChild(group);
    EXPECT_EQ(group->parent, other.get());
    EXPECT_THROW(group->addChild(root), std::runtime_error);
    EXPECT_THROW(group->addChild(other), std::runtime_error);
    EXPECT_THROW(group->addChild(group), std::runtime_error);
    EXPECT_THROW(group->addChild(nullptr), std::runtime_error);
    EXPECT_TRUE(group->children.empty());

    // A child that outlives its parent does not point to it.
    root.reset();
    EXPECT_EQ(a->parent, nullptr);
    EXPECT_EQ(group->parent, other.get());
}

// Links in any order: a node that grows after it was linked makes every node holding it deeper,
// and a link back up from far below is refused however the nodes were put together.
TEST(SplitNodeParent, DepthsReachEveryHolderAndNoLinkFromBelowClosesACycle) {
    const auto group = [] { return std::make_shared<RX::SplitNodeParent>(0, -1, 1.0, false); };
    auto first = std::make_shared<RX::SplitNodeParent>();
    auto second = std::make_shared<RX::SplitNodeParent>();
    auto shared = group();
    first->addChild(shared);
    second->addChild(shared);
    // Top down below the shared node: each new node is linked before it has children.
    std::vector<std::shared_ptr<RX::SplitNodeParent>> chain{shared};
    for (int i = 0; i < 4; ++i) {
        chain.push_back(group());
        chain[chain.size() - 2]->addChild(chain.back());
    }
    EXPECT_EQ(shared->depth(), 5u);
    EXPECT_EQ(first->depth(), 6u);
    EXPECT_EQ(second->depth(), 6u);

    // Bottom up: a group with children joins the deepest node, and a node already below joins
    // a node higher up; neither closes a cycle.
    auto side = group();
    side->addChild(group());
    side->addChild(std::make_shared<RX::SplitNode>(12, -1, 0.0, false));
    chain.back()->addChild(side);
    chain[1]->addChild(chain[3]);
    EXPECT_EQ(first->depth(), 8u);
    EXPECT_EQ(second->depth(), 8u);
    EXPECT_EQ(chain[1]->children.size(), 2u);

    for (const auto& [below, above] :
         {std::pair{side, first}, {chain.back(), second}, {chain[3], chain[1]}, {side, shared}, {chain[2], chain[2]}})
        EXPECT_THROW(below->addChild(above), std::runtime_error);
    EXPECT_EQ(side->children.size(), 2u);
    EXPECT_EQ(chain.back()->children.size(), 1u);
    EXPECT_EQ(chain[3]->children.size(), 1u);
    EXPECT_EQ(chain[2]->children.size(), 1u);
    EXPECT_EQ(first->depth(), 8u);
}

// A pattern built by rule code: a node that cannot own children refuses one and ends the run.
TEST(SplitPatternBuiltins, AddingToANodeWithoutChildrenEndsTheRun) {
    testsupport::RuleRunner r(
        "class R\ncompiler-version 1.16\npool rule:Start()V\n"
        "method Start ()V\n  is-rule\n  code\n"
        "    getstatic enum:Comp.all\n    dconst_0\n    iconst_0\n    iconst_0\n"
        "    invokestatic builtin:_$createSplitNode(Lcom/vorn/rx/Comp;DZI)Lcom/vorn/rx/SplitNode;\n"
        "    iconst_0\n"
        "    invokestatic builtin:_$createSplitRoot(I)Lcom/vorn/rx/SplitNode;\n"
        "    invokestatic builtin:_$addSplitNode(Lcom/vorn/rx/SplitNode;Lcom/vorn/rx/SplitNode;)V\n"
        "    return\n  end\nend\n");
    Processor& p = r.run("Start");
    EXPECT_EQ(p.error, -1);
    EXPECT_NE(p.errorText.find(L"illegal split pattern node"), std::wstring::npos)
        << std::string(p.errorText.begin(), p.errorText.end());
}

} // namespace

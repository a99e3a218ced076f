// The pattern rows of rule code: split parts and groups, selector nodes of every kind, operation
// sequences, and the style selector table shared by a derivation's workers.
#include "SplitTestSupport.h"

#include "vm/DerivationContext.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Start does nothing, because these tests call the processor's methods directly and only need a
// program that loads.
const char* const RULES = "class R\ncompiler-version 1.16\npool rule:Start()V\n"
                          "method Start ()V\n  is-rule\n  code\n    return\n  end\nend\n";

TEST(SplitPatternRows, ScaleNodesArePartsOrGroupsAndSelectorsIgnoreTheirLastInt) {
    testsupport::RuleRunner r(RULES);
    Processor& p = r.processor;
    // The last argument decides the kind: 0 makes a part, 1 a group. A part drops the repeat flag
    // it was given, and -1 in valueMethod marks a value given as a number.
    const vm::SplitNodeRef part = p.createSplitNodeScale(RX::FLT, 2.5, true, 0);
    ASSERT_NE(dynamic_cast<RX::SNLeaf*>(part.get()), nullptr);
    EXPECT_FALSE(part->repeat);
    EXPECT_EQ(part->constraint, RX::FLT);
    EXPECT_EQ(part->valueMethod, -1);
    EXPECT_EQ(part->value, 2.5);

    // The integer 7 selects the overload that takes a method index, so it lands in valueMethod and
    // value stays 0.
    const vm::SplitNodeRef groupNode = p.createSplitNodeScale(RX::RATIO, 7, true, 1);
    EXPECT_EQ(dynamic_cast<RX::SNLeaf*>(groupNode.get()), nullptr);
    ASSERT_NE(dynamic_cast<RX::SSplitNode*>(groupNode.get()), nullptr);
    EXPECT_TRUE(groupNode->repeat);
    EXPECT_EQ(groupNode->valueMethod, 7);
    EXPECT_EQ(groupNode->value, 0.0);

    using Make = vm::SplitNodeRef (Processor::*)(std::int32_t, double, bool, std::int32_t);
    // The casts to Make pick the overload with a double value, since a bare name would be
    // ambiguous.
    for (Make make : {static_cast<Make>(&Processor::createSplitNodeComp),
                      static_cast<Make>(&Processor::createSplitNodeInnerRectangle),
                      static_cast<Make>(&Processor::createSplitNodeSetback),
                      static_cast<Make>(&Processor::createSplitNodeShapeLUO)}) {
        const vm::SplitNodeRef a = (p.*make)(1, 3.0, true, 0);
        const vm::SplitNodeRef b = (p.*make)(1, 3.0, true, 1);
        for (const auto& n : {a, b}) {
            EXPECT_EQ(dynamic_cast<RX::SplitNodeParent*>(n.get()), nullptr);
            EXPECT_EQ(n->constraint, 1);
            EXPECT_EQ(n->value, 3.0);
            EXPECT_TRUE(n->repeat);
            EXPECT_EQ(n->opSeq, -1);
        }
    }
    const vm::SplitNodeRef byMethod = p.createSplitNodeSetback(4, std::int32_t{9}, false, 0);
    EXPECT_EQ(byMethod->valueMethod, 9);

    p.addOpSeq(part, 3);
    // A node holds one sequence: the second call replaces the first.
    p.addOpSeq(part, 5);
    EXPECT_EQ(part->opSeq, 5);
}

TEST(StyleSelectors, TheTableGrowsShrinksAndRefusesBadIndices) {
    EnvironmentSettings settings;
    settings.maxArraySize = 100;
    testsupport::RuleRunner r(RULES, settings);
    Processor& p = r.processor;
    // Setting an entry makes the table end at that index: index 2 gives three entries with zeros
    // in the gap, and index 0 then cuts it back to one. Reads outside the table give 0 instead of
    // failing.
    p.setStyleSelector(2, 7);
    EXPECT_EQ(r.context->styleSelectors, (std::vector<std::int32_t>{0, 0, 7}));
    p.setStyleSelector(0, 5);
    EXPECT_EQ(r.context->styleSelectors, (std::vector<std::int32_t>{5}));
    EXPECT_EQ(p.getStyleSelector(0), 5);
    EXPECT_EQ(p.getStyleSelector(1), 0);
    EXPECT_EQ(p.getStyleSelector(-1), 0);
    EXPECT_EQ(p.getStyleSelector(2147483647), 0);

    try {
        p.setStyleSelector(-3, 1);
        ADD_FAILURE() << "a negative index was taken";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "illegal style selector index -3");
    }
    p.setStyleSelector(99, 1); // 100 entries: at the limit
    try {
        // Index 100 would need 101 entries. The refusal comes before any change, so the table
        // still has its 100 entries at the end.
        p.setStyleSelector(100, 1);
        ADD_FAILURE() << "the table grew past the array limit";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Array size 101 exceeds maximum size 100");
    }
    EXPECT_EQ(r.context->styleSelectors.size(), 100u);
}

TEST(StyleSelectors, WorkersOfOneDerivationShareTheTableSafely) {
    testsupport::RuleRunner r(RULES);
    std::vector<std::thread> workers;
    for (int w = 0; w < 8; ++w)
        workers.emplace_back([&r, w] {
            // Each worker has a processor of its own; only the context with the table is shared.
            Processor p(r.context);
            for (int i = 0; i < 2000; ++i) {
                p.setStyleSelector((i * 7 + w) % 50, w + 1);
                // Writes use indices 0 to 49 and values 1 to 8, while reads go up to 59. So a read
                // may hit a missing entry and give 0, but a value outside 0..8 would mean a
                // damaged table.
                const std::int32_t v = p.getStyleSelector((i * 3 + w) % 60);
                if (v < 0 || v > 8)
                    ADD_FAILURE() << "read " << v;
            }
        });
    for (auto& t : workers)
        t.join();
    // The last write sets the length, and which one is last depends on the threads, so only the
    // upper bound is certain.
    EXPECT_LE(r.context->styleSelectors.size(), 50u);
}

} // namespace

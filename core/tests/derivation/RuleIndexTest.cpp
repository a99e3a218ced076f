// Rule indices through real derivations: the start rule found for an initial shape, successors
// that name rules, "NIL" successors and the rule names of the leaves, whatever position the
// rules have among the file's methods.
#include "ContextTestSupport.h"
#include "DerivationTestSupport.h"

#include "generate/GenerateContextImpl.h"
#include "generate/GenerateShapeTree.h"
#include "moxx/Shape.h"
#include "moxx/ShapeIterator.h"
#include "moxx/ShapeUtils.h"
#include "vm/DerivationContext.h"

#include <gtest/gtest.h>

using namespace derivationtest;
using namespace derivtest;

namespace {

// Lot makes two Tip successors with a "NIL" successor between them; Tip makes nothing, so its
// working copy is a leaf. The rules sit in the file in the given order.
std::string lotAndTip(bool lotFirst) {
    const std::string lot =
        method("Default$Lot", "()V", successor("Default$Tip()V") + nilSuccessor() + successor("Default$Tip()V"));
    const std::string tip = method("Default$Tip", "()V", "");
    return ruleFile({"Default$Lot()V", "Default$Tip()V"}, lotFirst ? lot + tip : tip + lot);
}

struct Derivation {
    Derivation(const std::wstring& uri, const std::string& rules) {
        putRule(uri, rules);
        shape.ruleFile = uri;
        shape.geometry = lot();
        shape.attributes = &attributes;
        shape.startRule = L"Default$Lot";
    }

    TestInitialShape shape;
    FakeAttributeMap attributes;
};

} // namespace

TEST(RuleIndex, RulesDeriveAtEveryMethodPositionAndLeavesNameTheirRule) {
    backendtest::Started library;
    for (const bool lotFirst : {true, false}) {
        SCOPED_TRACE(lotFirst ? "start rule is the first method" : "successor rule is the first method");
        Derivation d(lotFirst ? L"test:/lot-first.lbc" : L"test:/tip-first.lbc", lotAndTip(lotFirst));
        util::ThreadedExecutor executor(0);
        const auto tree = generateShapeTree(executor, d.shape, nullptr, nullptr, {}, 0, 0, false, false);
        const LBC& lbc = *tree->derivationContext->lbc;
        const std::int32_t lotIndex = lbc.findMethod(L"Default$Lot", L"()V")->cpIndex;
        const std::int32_t tipIndex = lbc.findMethod(L"Default$Tip", L"()V")->cpIndex;
        ASSERT_GT(lotIndex, 0);
        ASSERT_GT(tipIndex, 0);

        // The root ran its rule: it is derived, and only the "NIL" successor left the tree.
        EXPECT_EQ(tree->root->ruleIndex, lotIndex);
        EXPECT_EQ(tree->root->derivationState, Shape::DERIVATION_DERIVED);
        EXPECT_EQ(tree->widthPerDepth, std::vector<std::int32_t>({1, 3, 2}));
        ASSERT_EQ(tree->root->children.size(), 2u);
        for (const Shape* tip : tree->root->children) {
            EXPECT_EQ(tip->ruleIndex, tipIndex);
            EXPECT_EQ(tip->derivationState, Shape::DERIVATION_DERIVED);
            ASSERT_EQ(tip->children.size(), 1u);
            EXPECT_EQ(tip->children[0]->derivationState, Shape::DERIVATION_LEAF);
        }
        EXPECT_EQ(tree->leaves.size(), 2u);

        // The leaves seen by hosts carry the rule that made them.
        const mox::InitialShape* shapes[] = {&d.shape};
        GenerateContextImpl context(shapes, nullptr, 1, nullptr, nullptr,
                                    std::vector<std::vector<const mox::OcclusionSet*>>(1));
        context.executor = util::acquireExecutor(0);
        context.deriveTree = [](GenerateContextImpl& c, std::size_t i) { return deriveShapeTreeOf(c, i); };
        auto leaves = moxx::LeafIterator::create(context, 0);
        std::size_t count = 0;
        while (auto leaf = leaves->getNext()) {
            ++count;
            EXPECT_EQ(leaf->getRuleIndex(), tipIndex);
            EXPECT_EQ(moxx::ShapeUtils::getRuleName(*leaf), L"Tip");
            EXPECT_EQ(moxx::ShapeUtils::getStyledRuleName(*leaf), L"Default$Tip");
            EXPECT_EQ(leaf->getString(L"initialShape.startRule"), L"Default$Lot");
        }
        EXPECT_EQ(count, 2u);
    }
}

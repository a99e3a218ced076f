// The layout of split patterns: sizes of the laid-out leaves for the kinds of parts and repeats,
// the repeat counts, the diagnostic dump and the index list output.
#include "SplitTestSupport.h"

#include "builtins/split/IndexListOutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>
#include <sstream>

namespace {

using splittest::group;
using splittest::leaf;
using Parts = std::vector<std::shared_ptr<RX::SSplitNode>>;

// Checks the full layout of split patterns over a length: the sizes of the leaves, the repeat
// counts, and the number of records obtained without collecting them. Most tests build a pattern
// from group and leaf, lay it out with a processor inside Start, and read the state that the
// layout leaves in the nodes. Dump, index list output and the refusal of foreign child nodes are
// tested alongside. Nan is a value method that returns NaN.
const char* const RULES = "class R\ncompiler-version 1.16\npool rule:Start()V\npool rule:Nan()D\n"
                          "method Start ()V\n  is-rule\n  code\n    return\n  end\nend\n"
                          "method Nan ()D\n  code\n    ldc2_w double:nan\n    dreturn\n  end\nend\n";

// The pattern is built together with the table, and the layout changes its nodes, so each case has
// a tree of its own.
struct LayoutCase {
    const char* name;
    double length;
    std::shared_ptr<RX::SSplitNode> top;
    std::vector<double> sizes;
};

// Lists the given sizes n times in a row, as a repeat with n repetitions yields them; a count of 0
// gives an empty list.
std::vector<double> times(int n, const std::vector<double>& sizes) {
    std::vector<double> out;
    for (int i = 0; i < n; ++i)
        out.insert(out.end(), sizes.begin(), sizes.end());
    return out;
}

TEST(SplitLayout, LeafSizesFollowTheKindsOfThePartsAndTheRepeats) {
    using namespace RX;
    // Three repetitions of a fixed 2 leave 10 - 6 = 4 for three floating parts, 4/3 each.
    const double third = 4.0 / 3.0;
    // 14 / 2.5 = 5.6 rounds to six tiles of 14/6, about 2.33. The last case then splits such a
    // tile into a frame of 0.5 on both sides and a middle part that takes the rest.
    const double tile = 14.0 / 6.0;
    const std::vector<LayoutCase> cases = {
        {"floating part takes the rest", 10, group(false, {leaf(ABS, 2), leaf(FLT, 1), leaf(ABS, 3)}), {2, 5, 3}},
        {"overflow truncates and collapses", 4, group(false, {leaf(ABS, 3), leaf(ABS, 3), leaf(FLT, 1)}), {3, 1}},
        {"ratios share the rest", 10, group(false, {leaf(ABS, 2), leaf(RATIO, 1), leaf(RATIO, 3)}), {2, 2, 6}},
        {"floating part stretched", 10, group(false, {leaf(ABS, 2), leaf(FLT, 4), leaf(ABS, 2)}), {2, 6, 2}},
        {"floating part shrunk", 5, group(false, {leaf(ABS, 2), leaf(FLT, 4)}), {2, 3}},
        {"repeat filled with a cut leaf", 10, group(true, {leaf(ABS, 3)}), {3, 3, 3, 1}},
        {"repeat keeps its count", 10, group(true, {leaf(ABS, 2), leaf(FLT, 1)}), times(3, {2, third})},
        {"relative to the top, not the group", 20, group(false, {group(true, {leaf(REL, 0.25)})}), {5, 5, 5, 5}},
        {"top below epsilon", 1e-9, group(false, {leaf(ABS, 2), leaf(FLT, 1)}), {0, 0}},
        {"floors of the facade", 24, group(true, {leaf(FLT, 3)}), times(8, {3})},
        {"short facade takes one more tile", 14, group(true, {leaf(FLT, 2.5)}), times(6, {tile})},
        {"long facade tiles", 20, group(true, {leaf(FLT, 2.5)}), times(8, {2.5})},
        {"a facade tile", tile, group(false, {leaf(ABS, 0.5), leaf(FLT, 1.5), leaf(ABS, 0.5)}),
         {0.5, tile - 1.0, 0.5}},
    };
    testsupport::RuleRunner r(RULES);
    Processor& p = splittest::insideStart(r);
    for (const LayoutCase& c : cases) {
        const std::vector<double> sizes = splittest::layOut(p, *c.top, c.length);
        ASSERT_EQ(sizes.size(), c.sizes.size()) << c.name;
        // Stretched sizes come from divisions, so they are compared with a small tolerance and not
        // for equality.
        for (std::size_t i = 0; i < sizes.size(); ++i)
            EXPECT_NEAR(sizes[i], c.sizes[i], 1e-12) << c.name << " leaf " << i;
        // The count is worked out from the nodes and has to agree with the records that were
        // really collected.
        EXPECT_EQ(c.top->countLeafRecords(), sizes.size()) << c.name;
    }
    EXPECT_TRUE(p.lumoErrors.empty());
}

TEST(SplitLayout, ContentWithoutSizeRepeatsNoTimesAndANaNValueCollapses) {
    using namespace RX;
    testsupport::RuleRunner r(RULES);
    Processor& p = splittest::insideStart(r);

    // A ratio part has no size of its own: the repeat finds no content to count.
    auto empty = group(true, {leaf(RATIO, 1)});
    EXPECT_TRUE(splittest::layOut(p, *empty, 10).empty());
    // The repeat count is left at the smallest 32-bit integer, so code that reads repetitions has
    // to treat a negative value as no repetition, as the record count does.
    EXPECT_EQ(empty->repetitions, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(empty->countLeafRecords(), 0u);

    auto nan = std::make_shared<SNLeaf>(ABS, r.method("Nan", "()D").cpIndex, 0.0, false);
    auto top = group(false, {leaf(ABS, 2), nan, leaf(FLT, 1)});
    const std::vector<double> sizes = splittest::layOut(p, *top, 10);
    // The NaN part counts as 0 and gives no leaf at all, not one of size 0. The floating part
    // therefore gets the full 10 - 2 = 8.
    EXPECT_EQ(sizes, (std::vector<double>{2, 8}));
    EXPECT_EQ(nan->mValue, 0.0);
    EXPECT_EQ(nan->repetitions, 0);
    const auto messages = splittest::ruleMessages(p);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("NaN occurred, replacing it with 0."), std::string::npos) << messages[0];
}

// The same nodes are laid out twice. Over 10 a cut leaf of 1 remains as the remainder; 6 is
// exactly two parts, so a remainder kept from the first run would appear as a third leaf.
TEST(SplitLayout, EveryLayoutStartsFromAFreshState) {
    using namespace RX;
    testsupport::RuleRunner r(RULES);
    Processor& p = splittest::insideStart(r);
    auto top = group(true, {leaf(ABS, 3)});
    EXPECT_EQ(splittest::layOut(p, *top, 10), (std::vector<double>{3, 3, 3, 1}));
    EXPECT_EQ(splittest::layOut(p, *top, 6), (std::vector<double>{3, 3}));
    EXPECT_TRUE(top->mRemainderLeaves.empty());
}

TEST(SplitLayout, DumpWritesOneLinePerNode) {
    using namespace RX;
    testsupport::RuleRunner r(RULES);
    Processor& p = splittest::insideStart(r);
    auto top = group(true, {leaf(FLT, 3, 7)});
    // The dump shows the state of the latest layout: the length 24 appears as the top's value and
    // space, and 24 / 3 as its 8 repetitions.
    splittest::layOut(p, *top, 24);
    std::ostringstream os;
    top->dump(os, 0);
    // Node addresses change from run to run, so they are matched by a pattern. The whole output
    // has to match, which also fixes the number of lines and the indent of three blanks for the
    // child.
    const std::regex expected(
        "SSplitNode at 0x[0-9a-f]+,  constraint = 0, repeat = 1, repetitions = 8, opSeq = -1, mValue = 24, "
        "mSpace = 24, mUsedSpace = 0, mFloatingSpace = 3, mSizeSet = 1, mRemainderLeaves\\(0\\)\n"
        "   SNLeaf at 0x[0-9a-f]+,  constraint = 2, repeat = 0, repetitions = 1, opSeq = 7, mValue = 3, "
        "mSpace = 3, mUsedSpace = 0, mFloatingSpace = 3, mSizeSet = 0, mRemainderLeaves\\(0\\)\n");
    EXPECT_TRUE(std::regex_match(os.str(), expected)) << os.str();
}

TEST(SplitLayout, IndexListsPrintWithTheirCount) {
    std::ostringstream a, b;
    // Called by its qualified name, because argument-dependent lookup for a standard vector of
    // integers searches std and would not find an operator in util.
    util::operator<<(a, std::vector<std::uint32_t>{4, 7, 9});
    util::operator<<(b, std::vector<std::uint32_t>{});
    EXPECT_EQ(a.str(), "(3) [ 4, 7, 9 ]");
    EXPECT_EQ(b.str(), "(0) [ ]");
}

TEST(SplitLayout, OnlySplitNodesArePartsAndWideLayoutsAreCountedWithoutRecords) {
    using namespace RX;
    auto top = group(false, {});
    // Both foreign node types have to be refused before anything is stored, so that neither of the
    // two child lists ends up with an entry the other lacks.
    EXPECT_THROW(top->addChild(std::make_shared<SplitNode>(0, -1, 1.0, false)), std::runtime_error);
    EXPECT_THROW(top->addChild(std::make_shared<SplitNodeParent>()), std::runtime_error);
    EXPECT_TRUE(top->children.empty());
    EXPECT_TRUE(top->splitChildren().empty());

    // 10^9 leaves, nested 10^6 x 10^3: counted, never collected here.
    testsupport::RuleRunner r(RULES);
    Processor& p = splittest::insideStart(r);
    // The inner group is fixed at 1000 and holds 1000 leaves of 1, and it fits 10^6 times into
    // 10^9. As records, each with a double and a 32-bit number, they would need more than 12 GB.
    auto wide = group(true, {group(true, {leaf(ABS, 1)}, ABS, 1000)});
    wide->layOut(p, 1e9);
    EXPECT_EQ(wide->countLeafRecords(), 1000000000u);
}

TEST(SplitLayout, RepetitionsThatYieldNothingAreNotWalked) {
    using namespace RX;
    testsupport::RuleRunner r(RULES);
    Processor& p = splittest::insideStart(r);
    // The innermost part collapses; 10^3 outer repetitions of 10^6 middle ones leave one empty
    // remainder each, and the top one more.
    auto top = group(true, {group(true, {group(true, {leaf(FLT, 1e-9)}, FLT, 1e-5)}, FLT, 1e-2)});
    // Visiting each repetition would take 1000 * 1,000,000 = 10^9 steps to produce 1001 records,
    // so empty repetitions have to be skipped as a block.
    EXPECT_EQ(splittest::layOut(p, *top, 10), std::vector<double>(1001, 0.0));
    EXPECT_EQ(top->repetitions, 1000);
    EXPECT_EQ(top->splitChildren()[0]->repetitions, 1000000);
    EXPECT_EQ(top->countLeafRecords(), 1001u);
}

} // namespace
// A floating repeat of parts far smaller than the group's space balances to the count that brings
// the stretch nearest 1 - epsilon: 10 / ((1 - 1e-8) * 1.6e-8) = 625,000,006.25 repetitions.
TEST(SplitLayout, ALoneRepeatOfTinyPartsBalancesToItsCountWithoutTakingThemOneByOne) {
    using namespace RX;
    testsupport::RuleRunner r(RULES);
    Processor& p = splittest::insideStart(r);
    auto top = group(false, {group(true, {leaf(FLT, 1.6e-8)}, FLT, 1)});
    top->layOut(p, 10);
    // A plain 10 / 1.6e-8 would give 625,000,000, so the last digit shows that the epsilon enters
    // the balance. Only the count is read, as collecting the leaves would create that many
    // records.
    EXPECT_EQ(top->splitChildren()[0]->repetitions, 625000006);
}

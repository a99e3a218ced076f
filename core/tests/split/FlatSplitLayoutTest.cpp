// The layout of flat patterns on rows against the full layout over the nodes: the same records,
// bit for bit, over a grid of patterns and lengths; and the patterns the rows refuse.
#include "SplitTestSupport.h"

#include "builtins/split/FlatSplitLayout.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>

namespace {

using splittest::group;
using splittest::leaf;
using Parts = std::vector<std::shared_ptr<RX::SSplitNode>>;

// Compares layOutFlat, which lays a single-level pattern out on rows, with layOut over the split
// nodes. The first test runs a grid of patterns, repeat flags and lengths through both ways and
// compares the records, or only their number where there are too many. The second test feeds
// patterns that layOutFlat has to turn down by returning false, and checks that it leaves their
// top's constraint alone. Start is there only to give the full layout a processor inside a rule.
const char* const RULES = "class R\ncompiler-version 1.16\npool rule:Start()V\n"
                          "method Start ()V\n  is-rule\n  code\n    return\n  end\nend\n";

// Parts numbered by their operation sequence, so that records name the part they come from.
Parts parts(const std::vector<std::pair<std::int32_t, double>>& kinds) {
    Parts out;
    // The sequence number is the part's position, taken before it is appended: the three parts of
    // "tile" get 0, 1 and 2.
    for (const auto& [scale, value] : kinds)
        out.push_back(leaf(scale, value, static_cast<std::int32_t>(out.size())));
    return out;
}

// Layouts with more records are compared by their count.
constexpr std::uint64_t MAX_COMPARED_RECORDS = 100000;

// Works in place: layOut writes its results into the nodes, and collectLeaves then reads the
// records from them.
std::vector<RX::SplitLeafRecord> fullLayout(Processor& p, RX::SSplitNode& top, double length) {
    top.layOut(p, length);
    std::vector<RX::SplitLeafRecord> records;
    top.collectLeaves(records, nullptr);
    return records;
}

TEST(FlatSplitLayout, RowsGiveTheRecordsOfTheFullLayout) {
    using namespace RX;
    // The float value nearest to 1e-8, widened to double, is not the same number as the double
    // 1e-8. The parts at the limit need exactly this value, or they would fall to one side of it.
    const double tiny = static_cast<double>(1e-8f);
    const std::vector<std::pair<const char*, std::vector<std::pair<std::int32_t, double>>>> shapes = {
        {"tile", {{ABS, 0.5}, {FLT, 1.5}, {ABS, 0.5}}},
        {"window", {{ABS, 0.5}, {FLT, 1.8}, {ABS, 0.7}}},
        {"floor", {{FLT, 3}}},
        {"absolute", {{ABS, 3}}},
        {"absolute with an empty part", {{ABS, 2}, {ABS, 0}, {ABS, 1.5}}},
        {"ratios", {{ABS, 2}, {RATIO, 1}, {RATIO, 3}}},
        {"ratio with floating", {{RATIO, 1}, {FLT, 2}}},
        {"relative", {{REL, 0.25}, {FLT, 1}, {REL, 0.1}}},
        {"values at and below zero", {{ABS, -1}, {FLT, 0}, {RATIO, 0}, {FLT, 2}, {RATIO, -2}}},
        {"values at epsilon", {{ABS, tiny}, {FLT, tiny * 0.5}, {RATIO, tiny}}},
        {"overflowing", {{ABS, 3}, {ABS, 3}, {FLT, 1}}},
        {"two floating", {{FLT, 1}, {ABS, 0.25}, {FLT, 2}}},
        {"tiny floating", {{FLT, 1e-3}}},
        {"unknown kind", {{7, 1}, {ABS, 1}}},
        {"huge", {{ABS, 1e300}, {REL, 1e300}, {FLT, 1e300}}},
        {"none", {}},
    };
    // Runs from nothing and a length below the epsilon up to 1e6, where a repeated part of 1e-3
    // gives about 10^9 records. 14 / 6 is a length with no exact binary form.
    const double lengths[] = {0.0, 1e-9, 0.3, 1.0, 2.5, 4.0, 7.3, 10.0, 14.0 / 6.0, 24.0, 1e6};
    testsupport::RuleRunner r(RULES);
    Processor& p = splittest::insideStart(r);
    FlatLayout flat;
    for (const auto& [name, kinds] : shapes)
        for (const bool repeat : {false, true})
            for (const double length : lengths) {
                const std::string what = std::string(name) + (repeat ? " repeated" : "") + " over " +
                                         std::to_string(length);
                auto top = group(repeat, parts(kinds));
                // The rows are computed first, on freshly built nodes, before the full layout
                // writes its state into them. The same FlatLayout serves the whole grid, so
                // anything left over from the preceding pattern would show up as a difference.
                ASSERT_TRUE(layOutFlat(*top, length, flat)) << what;
                // Here neither side builds its records; both only count them, which keeps memory
                // use small.
                if (flat.recordCount() > MAX_COMPARED_RECORDS) {
                    top->layOut(p, length);
                    EXPECT_EQ(flat.recordCount(), top->countLeafRecords()) << what;
                    continue;
                }
                std::vector<SplitLeafRecord> rows;
                // appendRecords adds to the vector it is given, so each combination starts with an
                // empty one.
                flat.appendRecords(rows);
                const std::vector<SplitLeafRecord> full = fullLayout(p, *top, length);
                EXPECT_EQ(flat.recordCount(), rows.size()) << what;
                ASSERT_EQ(rows.size(), full.size()) << what;
                for (std::size_t i = 0; i < rows.size(); ++i) {
                    // Comparing the bits tells 0.0 from -0.0 and lets equal NaN patterns match,
                    // neither of which a comparison of doubles would do.
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(rows[i].size), std::bit_cast<std::uint64_t>(full[i].size))
                        << what << " record " << i << ": " << rows[i].size << " vs " << full[i].size;
                    EXPECT_EQ(rows[i].opSeq, full[i].opSeq) << what << " record " << i;
                }
            }
    EXPECT_TRUE(p.lumoErrors.empty());
}

TEST(FlatSplitLayout, PatternsWhoseNodesTheLayoutMustVisitAreRefused) {
    using namespace RX;
    FlatLayout flat;
    // Refusing must have no side effect on the top, since the caller still needs the pattern for
    // the full layout. The constraint is compared whichever answer comes back.
    const auto refused = [&flat](SSplitNode& top, double length = 10.0) {
        const auto before = top.constraint;
        const bool taken = layOutFlat(top, length, flat);
        EXPECT_EQ(top.constraint, before);
        return !taken;
    };
    EXPECT_TRUE(refused(*group(false, {leaf(ABS, 1), group(false, {leaf(ABS, 1)})})));
    // The second argument is the constant pool index of a value method, so this part's size would
    // have to come from calling it.
    EXPECT_TRUE(refused(*group(false, {std::make_shared<SNLeaf>(ABS, 0, 1.0, false)})));
    EXPECT_TRUE(refused(*std::make_shared<SSplitNode>(RATIO, 0, 1.0, false)));
    EXPECT_TRUE(refused(*group(false, {leaf(ABS, std::numeric_limits<double>::quiet_NaN())})));
    // A value that is not finite is refused wherever it enters: as a part's value, as the top's
    // own value here, or as the length in the next check.
    EXPECT_TRUE(refused(*group(false, {leaf(FLT, 1)}, RATIO, std::numeric_limits<double>::infinity())));
    EXPECT_TRUE(refused(*group(false, {leaf(FLT, 1)}), std::numeric_limits<double>::infinity()));

    // A part linked twice shares its state between its places; one linked elsewhere too, or
    // added elsewhere last, names another parent.
    auto twice = leaf(ABS, 1);
    // Both places hold the same node, so a size written for one would overwrite the other.
    EXPECT_TRUE(refused(*group(false, {twice, twice})));
    auto shared = leaf(ABS, 1);
    auto top = group(false, {shared});
    auto other = group(false, {shared});
    EXPECT_TRUE(refused(*top));
    // The leaf names this group as its parent, having been added here last, yet the group is
    // refused too because the leaf is also linked in the first one.
    EXPECT_TRUE(refused(*other));

    // A top inside another pattern takes its size from there.
    auto inner = group(false, {leaf(ABS, 1)});
    // Being linked is enough: the outer group is never laid out, and the inner one is refused from
    // then on.
    auto outer = group(false, {inner});
    EXPECT_TRUE(refused(*inner));
}

} // namespace

/*
 * Walks small hand-built shape trees with the three collecting functions and checks what the
 * returned strategies answer. Shapes go in through TestShapeIterator, an accumulator decides how
 * values with equal or different keys combine, and floatsOf turns the result into a short string.
 * A strategy answers either per shape id or for the whole tree, and the tests cover both kinds,
 * the empty results and the exceptions.
 */
#include "core/moxx/reports/ReportingStrategyImpl.h"
#include "testsupport/TestShape.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using testsupport::reportKey;
using testsupport::TestShape;
using testsupport::TestShapeIterator;
using namespace ReportingStrategyWalks;
using Shapes = std::vector<std::shared_ptr<moxx::Shape>>;

// Writes the entries as key=value, separated by spaces, in the order the container yields them, so
// the expected strings check the order too. Values are cut to whole numbers, which is enough for
// the ones used here. The pointer must not be empty.
std::wstring floatsOf(const std::shared_ptr<moxx::Reports>& reports) {
    std::wstring out;
    for (const auto& [key, value] : reports->floats)
        out += (out.empty() ? L"" : L" ") + *key + L"=" + std::to_wstring(static_cast<int>(value));
    return out;
}

// Root R (1) reports a=1; its leaves L1 (2) report b=2 and L2 (3) nothing.
struct SmallTree {
    // make takes the shape's id and its depth. No parent links are set here: the tree's form lies
    // in the depths together with the order of depthFirst(), where a parent comes before its
    // children.
    std::shared_ptr<TestShape> root = TestShape::make(1, 0);
    std::shared_ptr<TestShape> leaf1 = TestShape::make(2, 1);
    std::shared_ptr<TestShape> leaf2 = TestShape::make(3, 1);

    SmallTree() {
        root->addFloatReport(reportKey(L"a"), 1.0);
        leaf1->addFloatReport(reportKey(L"b"), 2.0);
    }
    Shapes leaves() const { return {leaf1, leaf2}; }
    Shapes depthFirst() const { return {root, leaf1, leaf2}; }
    Shapes reportShapes() const { return {root, leaf1}; }
};

std::shared_ptr<moxx::ReportingStrategy> leafStrategy(const Shapes& leaves, const Shapes& all,
                                                      std::shared_ptr<moxx::ReportsAccumulator> accumulator) {
    // The iterators end with this call while the strategy is queried later, so the walks have to
    // be complete when the collector returns.
    TestShapeIterator leafIterator(leaves), allIterator(all);
    return collectLeafShapeReports(leafIterator, allIterator, std::move(accumulator));
}

std::shared_ptr<moxx::ReportingStrategy> reportStrategy(bool perShape, const Shapes& shapes,
                                                        std::shared_ptr<moxx::ReportsAccumulator> accumulator) {
    TestShapeIterator iterator(shapes);
    // With perShape set, the result is queried by shape id through getShapeReports; otherwise one
    // merged result is read through getReports.
    return perShape ? collectSingleShapeReports(iterator, std::move(accumulator))
                    : collectAllShapesReports(iterator, std::move(accumulator));
}

TEST(ReportingStrategy, LeavesGetTheirOwnValuesFirstThenTheirAncestors) {
    const SmallTree tree;
    const auto leaf = leafStrategy(tree.leaves(), tree.depthFirst(), moxx::AppendingReportsAccumulator::create());
    // Shape 2 contributes its own b before the root's a. Shape 3 reports nothing itself but still
    // inherits a from the root, in a Reports object of its own.
    EXPECT_EQ(floatsOf(leaf->getShapeReports(2)), L"b=2 a=1");
    EXPECT_EQ(floatsOf(leaf->getShapeReports(3)), L"a=1");
    EXPECT_NE(leaf->getShapeReports(2).get(), leaf->getShapeReports(3).get());
    EXPECT_FALSE(leaf->getShapeReports(1)); // not a leaf

    const auto single = reportStrategy(true, tree.reportShapes(), moxx::AppendingReportsAccumulator::create());
    EXPECT_EQ(floatsOf(single->getShapeReports(1)), L"a=1");
    // Unlike the leaf strategy, this one adds nothing from ancestors, so the root's a is absent
    // here.
    EXPECT_EQ(floatsOf(single->getShapeReports(2)), L"b=2");
    EXPECT_FALSE(single->getShapeReports(3));

    const auto all = reportStrategy(false, tree.reportShapes(), moxx::AppendingReportsAccumulator::create());
    EXPECT_EQ(floatsOf(all->getReports()), L"a=1 b=2");
}

TEST(ReportingStrategy, DeepLeafWalksEveryAncestorOnce) {
    // Root 1 -> C 2 -> leaves 3 and 4; only the root and C report.
    auto root = TestShape::make(1, 0), c = TestShape::make(2, 1), l1 = TestShape::make(3, 2),
         l2 = TestShape::make(4, 2);
    root->addFloatReport(reportKey(L"a"), 1.0);
    c->addFloatReport(reportKey(L"b"), 2.0);
    const auto leaf = leafStrategy({l1, l2}, {root, c, l1, l2}, moxx::AppendingReportsAccumulator::create());
    // Values run upwards from the nearest ancestor: C, then the root. Leaf 4 must get the same
    // ones after leaf 3 has already used them.
    EXPECT_EQ(floatsOf(leaf->getShapeReports(3)), L"b=2 a=1");
    EXPECT_EQ(floatsOf(leaf->getShapeReports(4)), L"b=2 a=1");
    EXPECT_NE(leaf->getShapeReports(3).get(), leaf->getShapeReports(4).get());
}

TEST(ReportingStrategy, WriteFirstLetsTheLeafWinOverItsParent) {
    const auto key = reportKey(L"h");
    auto root = TestShape::make(1, 0), leaf = TestShape::make(2, 1);
    root->addFloatReport(key, 1.0);
    leaf->addFloatReport(key, 2.0);
    // The accumulator keeps the first value written for a key. Leaves are written before
    // ancestors, so h=2 goes in first and the root's h=1 is dropped; walking from the root down
    // would give h=1.
    const auto strategy = leafStrategy({leaf}, {root, leaf}, moxx::WriteFirstReportsAccumulator::create());
    EXPECT_EQ(floatsOf(strategy->getShapeReports(2)), L"h=2");
}

TEST(ReportingStrategy, NoReportsGiveEmptyPointersAndASingleShapeIsKeyedByItsId) {
    auto lone = TestShape::make(1, 0);
    // A visited shape without any values yields an empty pointer, not an empty Reports object, so
    // callers have to test the pointer before reading it.
    EXPECT_FALSE(leafStrategy({lone}, {lone}, moxx::AppendingReportsAccumulator::create())->getShapeReports(1));
    EXPECT_FALSE(reportStrategy(true, {}, moxx::AppendingReportsAccumulator::create())->getShapeReports(1));
    EXPECT_FALSE(reportStrategy(false, {}, moxx::SumReportsAccumulator::create())->getReports());

    lone->addFloatReport(reportKey(L"a"), 1.0);
    EXPECT_TRUE(leafStrategy({lone}, {lone}, moxx::AppendingReportsAccumulator::create())->getShapeReports(1));
    EXPECT_TRUE(reportStrategy(true, {lone}, moxx::AppendingReportsAccumulator::create())->getShapeReports(1));
}

TEST(ReportingStrategy, QueriesOutsideTheStrategysDomainThrowTheirTexts) {
    const SmallTree tree;
    const auto leaf = leafStrategy(tree.leaves(), tree.depthFirst(), moxx::AppendingReportsAccumulator::create());
    const auto all = reportStrategy(false, tree.reportShapes(), moxx::AppendingReportsAccumulator::create());
    const auto single = reportStrategy(true, tree.reportShapes(), moxx::AppendingReportsAccumulator::create());
    struct Case {
        std::function<void()> call;
        const char* text;
    };
    const Case cases[] = {
        {[&] { leaf->getReports(); }, "LeafShapeReportsCollector does not support domain-less reports"},
        {[&] { all->getShapeReports(1); }, "InitialShapeReportsCollector does not support individual shapes"},
        {[&] { single->getReports(); }, "SingleShapeReportsCollector does not support whole shape tree"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            // This failure is not fatal, so the remaining cases still run. An exception of another
            // type is not caught here and fails the test.
            ADD_FAILURE() << "no exception for " << c.text;
        } catch (const std::domain_error& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
    }
}

TEST(ReportingStrategy, SummariesRunOnceAtTheEndAndIterationFailuresPropagate) {
    // Each key has a single value in this tree, so its sum, average, minimum and maximum are all
    // equal: 1 for a and 2 for b.
    const SmallTree tree;
    const auto summed = reportStrategy(false, tree.reportShapes(), moxx::SummarizingReportsAccumulator::create());
    // Every count, then the sums and averages of every key, then the minima and maxima.
    EXPECT_EQ(floatsOf(summed->getReports()), L"a_n=1 b_n=1 a_sum=1 a_avg=1 b_sum=2 b_avg=2 a_min=1 a_max=1 b_min=2 "
                                              L"b_max=2");

    // The extra argument makes this iterator fail, and the collector must let the error out rather
    // than return a strategy holding only part of the values.
    TestShapeIterator failing(tree.reportShapes(), 1);
    EXPECT_THROW(collectAllShapesReports(failing, moxx::AppendingReportsAccumulator::create()), std::runtime_error);
}

} // namespace

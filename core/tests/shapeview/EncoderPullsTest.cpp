/*
 * Drives the report encoder, the three reporting strategies and the store attribute reader over a
 * small hand-made shape tree and compares what they pull out of it. The report tests wire a
 * Request to the fixture and fill its lists before the first call that needs a tree, because the
 * request's deriveTree callback reads those lists when it makes the tree. The attribute test
 * derives no tree and reads through a view of the initial shape.
 */
#include "ShapeViewRequest.h"

#include "core/moxx/encoders/AttributeEvalEncoder.h"
#include "core/moxx/encoders/LumoReportEncoder.h"
#include "mox/Callbacks.h"
#include "moxx/ReportingStrategy.h"
#include "moxx/ReportsAccumulator.h"
#include "testsupport/AcceptingCallbacks.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Records the report calls as "id key value" lines.
class ReportRecorder : public testsupport::AcceptingCallbacks<> {
public:
    // One entry per report call in call order, so a comparison checks the order as well as the
    // content.
    std::vector<std::wstring> lines;

    mox::Status lumoReportBool(std::size_t, std::int32_t id, const wchar_t* key, bool value) override {
        return add(id, key, value ? L"true" : L"false");
    }
    mox::Status lumoReportFloat(std::size_t, std::int32_t id, const wchar_t* key, double value) override {
        return add(id, key, std::to_wstring(value));
    }
    mox::Status lumoReportString(std::size_t, std::int32_t id, const wchar_t* key, const wchar_t* value) override {
        return add(id, key, value);
    }

private:
    // Returns STATUS_OK for every report, so the recorder never signals a failure to the encoder.
    mox::Status add(std::int32_t id, const wchar_t* key, const std::wstring& value) {
        lines.push_back(std::to_wstring(id) + L" " + key + L" " + value);
        return mox::STATUS_OK;
    }
};

// The returned MapPtr owns the map; the builder is released separately, once the map has been
// created from it.
MapPtr options() {
    mox::AttributeMapBuilder* builder = mox::AttributeMapBuilder::create();
    builder->setInt(L"errorHandling", 0);
    MapPtr map(builder->createAttributeMap());
    builder->destroy();
    return map;
}

TEST(EncoderPulls, ReportEncoderPullsTheReportShapesOfItsTree) {
    testsupport::HandMadeTree f;
    Request request(f);
    request.floatReports = {{3, 1.5}, {2, 2.0}};
    request.stringReports = {{3, L"x"}};
    ReportRecorder callbacks;
    const MapPtr encoderOptions = options();
    LumoReportEncoder encoder(L"com.vorn.mox.core.LumoReportEncoder", encoderOptions.get(), &callbacks);
    encoder.init(*request.context);
    encoder.encode(*request.context, 0);
    encoder.finish(*request.context);
    // The order is that of the shapes in the tree, not that of the request's list, and shape 3
    // gives its float before its string. std::to_wstring writes six decimals, so 1.5 reads
    // 1.500000.
    EXPECT_EQ(callbacks.lines, (std::vector<std::wstring>{L"2 f 2.000000", L"3 f 1.500000", L"3 s x"}));
    // With errorHandling 0 a failing pull reaches the caller.
    EXPECT_THROW(encoder.encode(*request.context, 7), std::out_of_range);
}

TEST(EncoderPulls, ShapeStrategiesWalkTheReportShapes) {
    testsupport::HandMadeTree f;
    Request request(f);
    request.floatReports = {{3, 1.5}, {2, 2.0}};
    // deriveTree turns these ids into the tree's leaves, which the leaf strategy below walks.
    request.leafIds = {3, 4};
    const auto single =
        moxx::SingleShapeReportingStrategy::create(*request.context, 0, moxx::AppendingReportsAccumulator::create());
    ASSERT_NE(single->getShapeReports(3), nullptr);
    ASSERT_EQ(single->getShapeReports(3)->floats.size(), 1u);
    EXPECT_EQ(single->getShapeReports(3)->floats[0].second, 1.5);
    // A single-shape lookup does not climb to the parent: A1 (4) has no value of its own, so the
    // answer is null although A (2) reported 2.0.
    EXPECT_EQ(single->getShapeReports(4), nullptr);
    // The tree's leaves (B and A1 here): each leaf's entry holds its own values, then its
    // ancestors'.
    const auto leaf =
        moxx::LeafShapeReportingStrategy::create(*request.context, 0, moxx::AppendingReportsAccumulator::create());
    ASSERT_NE(leaf->getShapeReports(4), nullptr);
    ASSERT_EQ(leaf->getShapeReports(4)->floats.size(), 1u); // A1 (4) has only the value of A (2)
    EXPECT_EQ(leaf->getShapeReports(4)->floats[0].second, 2.0);
    ASSERT_NE(leaf->getShapeReports(3), nullptr);
    EXPECT_EQ(leaf->getShapeReports(3)->floats[0].second, 1.5);
    const auto all =
        moxx::AllShapesReportingStrategy::create(*request.context, 0, moxx::AppendingReportsAccumulator::create());
    ASSERT_NE(all->getReports(), nullptr);
    // Shapes 2 and 3 gave one float each and the accumulator appends them, which makes two.
    EXPECT_EQ(all->getReports()->floats.size(), 2u);
}

TEST(EncoderPulls, EvaluationReadsEveryDeclaredStoreValue) {
    testsupport::HandMadeTree f;
    f.declare(L"height", ATTR_FLOAT);
    f.declare(L"grid", ATTR_FLOATARRAY);
    f.setRootFloat(L"height", 10.0);
    f.setRootFloatArray(L"grid", {1, 2, 3, 4}, 2);
    f.setRootFloat(L"secret", 3.0); // undeclared: skipped
    const auto view = f.initialView();
    std::vector<std::pair<std::wstring, std::int32_t>> seen;
    double height = 0.0;
    std::size_t gridSize = 0;
    AttributeEvalEncoder::readStoreAttributes(
        *view, [&](const std::wstring& key, std::int32_t code, const AttributeEvalEncoder::AttributeValue& value) {
            seen.emplace_back(key, code);
            // std::get throws std::bad_variant_access when the value holds another type, so code 2
            // has to come with a double and code 5 with a float array.
            if (code == 2)
                height = std::get<double>(value);
            if (code == 5)
                gridSize = std::get<std::shared_ptr<const RX::FloatArray>>(value)->size();
        });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(height, 10.0);
    // The size counts values, not rows: the grid has 2 rows but 4 values.
    EXPECT_EQ(gridSize, 4u);
}

} // namespace

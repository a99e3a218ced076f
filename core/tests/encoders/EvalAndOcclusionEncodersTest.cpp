/*
 * Runs the attribute evaluation encoder and the occlusion encoder with functions passed in by the
 * tests in place of a real evaluation. For attributes, a ShapeSource supplies the shape and a
 * reader pushes key, type code and value into a sink, which ends in the matching eval call on the
 * callbacks. For occlusion, a function returns the handle that is stored at the index of its
 * initial shape. In both, the errorHandling option decides whether an exception from these
 * functions reaches the caller.
 */
#include "EncoderTestSupport.h"

#include "core/moxx/encoders/AttributeEvalEncoder.h"
#include "core/moxx/encoders/OcclusionEncoder.h"
#include "mox/OutputCallbacks.h"
#include "moxx/StatusException.h"
#include "testsupport/CapturingLogHandler.h"
#include "testsupport/TestShape.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace enctest;
using testsupport::TestShape;
using testsupport::TestShapeIterator;
using Value = AttributeEvalEncoder::AttributeValue;

const wchar_t* const EVAL_ID = L"com.vorn.mox.core.AttributeEvalEncoder";

// rows describes the layout of the flat values, so {1, 0, 1, 1, 0, 0} with 2 rows has three values
// in each row.
template <typename T> std::shared_ptr<const RX::Array<T>> array(std::vector<T> values, std::uint64_t rows) {
    return std::make_shared<const RX::Array<T>>(std::make_shared<const std::vector<T>>(std::move(values)), rows);
}

std::shared_ptr<const std::wstring> text(const wchar_t* value) {
    return std::make_shared<const std::wstring>(value);
}

// Each call of the source makes a fresh iterator over one new shape; id is captured by value, as
// the function runs after rootOnly has returned.
ShapeSource rootOnly(std::int32_t id = 1) {
    return [id] {
        return std::make_shared<TestShapeIterator>(std::vector<std::shared_ptr<moxx::Shape>>{TestShape::make(id)});
    };
}

TEST(AttributeEvalEncoder, EachTypeCodeReachesItsEvalOperation) {
    RecordingCallbacks callbacks;
    struct Case {
        std::int32_t code;
        Value value;
        const wchar_t* call;
    };
    // Bool arrays hold uint8_t elements yet arrive as const bool*. An empty array is still
    // reported, with the counts 0/0.
    const Case cases[] = {
        {1, true, L"evalBool 2 7 k=true"},
        {2, 10.0, L"evalFloat 2 7 k=10"},
        {3, std::wstring(L"v"), L"evalString 2 7 k=v"},
        // Arrays: the element count, then the row count.
        {4, array<std::uint8_t>({1, 0, 1, 1, 0, 0}, 2), L"evalBoolArray 2 7 k=101100 6/2"},
        {5, array<double>({1.0, 2.5}, 1), L"evalFloatArray 2 7 k=1,2.5 2/1"},
        {6, array<std::shared_ptr<const std::wstring>>({text(L"x"), text(L"y"), text(L"z")}, 3),
         L"evalStringArray 2 7 k=x,y,z 3/3"},
        {5, array<double>({}, 0), L"evalFloatArray 2 7 k= 0/0"},
    };
    for (const Case& c : cases) {
        callbacks.calls.clear();
        AttributeEvalEncoder::reportAttribute(callbacks, 2, 7, L"k", c.code, c.value);
        EXPECT_EQ(callbacks.calls, std::vector<std::wstring>{c.call});
    }
    callbacks.calls.clear();
    // Codes outside 1 to 6, such as these, are dropped without a call or an exception.
    for (std::int32_t code : {0, 7, -1})
        AttributeEvalEncoder::reportAttribute(callbacks, 2, 7, L"k", code, Value(true));
    EXPECT_TRUE(callbacks.calls.empty());
    // The code, not the held type, picks the alternative to read: code 2 asks for a double, and a
    // value holding a bool makes the variant access throw.
    EXPECT_THROW(AttributeEvalEncoder::reportAttribute(callbacks, 2, 7, L"k", 2, Value(true)), std::bad_variant_access);
}

TEST(AttributeEvalEncoder, InitNeedsShapeIdAlwaysAndNameOnlyWithOutputBlocks) {
    testsupport::CapturingLogHandler log;
    RecordingCallbacks plain;
    TestContext context(1, &plain);
    // shapeId keeps its default of -1 here, so make leaves the key out.
    const MapPtr noShapeId = Options{.name = L"LumoReport.txt"}.make();
    try {
        AttributeEvalEncoder(EVAL_ID, noShapeId.get(), &plain).init(context);
        ADD_FAILURE() << "no exception";
    } catch (const moxx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), mox::STATUS_KEY_NOT_FOUND);
    }
    EXPECT_EQ(log.messages(), std::vector<std::wstring>{
                                  L"AttributeEvalEncoder::init() : did not find attribute 'shapeId' in options."});

    const MapPtr noName = Options{.name = nullptr, .shapeId = 0}.make();
    AttributeEvalEncoder withoutName(EVAL_ID, noName.get(), &plain);
    EXPECT_NO_THROW(withoutName.init(context));
    EXPECT_EQ(withoutName.getContentType(), mox::CT_ATTRIBUTE);

    // Memory output writes named blocks, so the options that were enough for plain callbacks are
    // refused here.
    mox::MemoryOutputCallbacks* memory =
        mox::MemoryOutputCallbacks::create(mox::SimpleOutputCallbacks::SE_UTF8, nullptr);
    log.clear();
    EXPECT_THROW(AttributeEvalEncoder(EVAL_ID, noName.get(), memory).init(context), moxx::StatusException);
    EXPECT_EQ(log.messages(),
              std::vector<std::wstring>{L"AttributeEvalEncoder::init() : did not find attribute 'name' in options."});

    const MapPtr full = Options{.name = L"LumoReport.txt", .shapeId = 0}.make();
    AttributeEvalEncoder encoder(EVAL_ID, full.get(), memory);
    encoder.init(context);
    ASSERT_EQ(memory->getNumBlocks(), 1u);
    EXPECT_STREQ(memory->getBlockName(0), L"LumoReport.txt");
    // The reader hands one value to the sink: 2 is the code for a float, which must match the
    // double passed with it.
    encoder.encodeAttributes(0, rootOnly(), [](const moxx::Shape&, const AttributeEvalEncoder::AttributeSink& sink) {
        sink(L"height", 2, 10.0);
    });
    encoder.finish(context);
    std::size_t size = 0;
    const std::uint8_t* bytes = memory->getBlock(0, &size);
    // The block is bytes with a length, so the string is built from both; searching for the key
    // leaves the layout of the text open.
    EXPECT_NE(std::string(reinterpret_cast<const char*>(bytes), size).find("height"), std::string::npos);
    memory->destroy();
}

TEST(AttributeEvalEncoder, OnlyShapeIdZeroIsSupportedWhateverTheErrorHandling) {
    testsupport::CapturingLogHandler log;
    RecordingCallbacks callbacks;
    const MapPtr options = Options{.errorHandling = 2, .name = L"LumoReport.txt", .shapeId = 1}.make();
    AttributeEvalEncoder encoder(EVAL_ID, options.get(), &callbacks);
    TestContext context(1, &callbacks);
    // init accepts shapeId 1; the refusal comes from encodeAttributes, before the reader runs, and
    // errorHandling 2 does not swallow it.
    encoder.init(context);
    EXPECT_EQ(encoder.getShapeID(), 1);
    bool read = false;
    try {
        encoder.encodeAttributes(0, rootOnly(), [&](const moxx::Shape&, const auto&) { read = true; });
        ADD_FAILURE() << "no exception";
    } catch (const moxx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), mox::STATUS_ILLEGAL_VALUE);
    }
    EXPECT_FALSE(read);
    EXPECT_EQ(log.messages(), std::vector<std::wstring>{L"com.vorn.mox.core.AttributeEvalEncoder : currently only "
                                                        L"support shapeId 0 (= initial shape)"});
}

TEST(AttributeEvalEncoder, AFailingReadSkipsTheRestUnderErrorHandling) {
    // One value goes out before the failure, which shows that what was sent stays sent while the
    // rest is given up.
    const auto reader = [](const moxx::Shape&, const AttributeEvalEncoder::AttributeSink& sink) {
        sink(L"a", 1, true);
        throw std::runtime_error("Invalid attr key b");
    };
    RecordingCallbacks callbacks;
    const MapPtr ignore = Options{.name = L"LumoReport.txt", .shapeId = 0}.make();
    AttributeEvalEncoder(EVAL_ID, ignore.get(), &callbacks).encodeAttributes(4, rootOnly(3), reader);
    EXPECT_EQ(callbacks.calls, std::vector<std::wstring>{L"evalBool 4 3 a=true"});

    const MapPtr none = Options{.errorHandling = 0, .name = L"LumoReport.txt", .shapeId = 0}.make();
    EXPECT_THROW(AttributeEvalEncoder(EVAL_ID, none.get(), &callbacks).encodeAttributes(4, rootOnly(3), reader),
                 std::runtime_error);
}

TEST(OcclusionEncoder, HandlesPerInitialShapeSurviveASecondInit) {
    const MapPtr options = Options{.name = nullptr}.make();
    OcclusionEncoder encoder(L"com.vorn.mox.core.OcclusionEncoder", options.get(), nullptr);
    EXPECT_EQ(encoder.getContentType(), mox::CT_UNDEFINED);
    EXPECT_TRUE(encoder.getOcclusionHandles().empty());
    TestContext three(3);
    encoder.init(three);
    EXPECT_EQ(encoder.getOcclusionHandles(), (std::vector<std::uint64_t>{0, 0, 0}));

    encoder.storeOccluderHandle(0, [] { return std::uint64_t{11}; });
    // A failing evaluation is swallowed under errorHandling 2 and its entry stays 0; the
    // neighbouring handles keep their own indices.
    encoder.storeOccluderHandle(1, []() -> std::uint64_t { throw std::runtime_error("rule run failed"); });
    encoder.storeOccluderHandle(2, [] { return std::uint64_t{13}; });
    EXPECT_EQ(encoder.getOcclusionHandles(), (std::vector<std::uint64_t>{11, 0, 13}));

    // A second init with the same count must not reset the handles already stored.
    encoder.init(three);
    EXPECT_EQ(encoder.getOcclusionHandles(), (std::vector<std::uint64_t>{11, 0, 13}));
    // The log is captured only from here, so the check covers finish alone; the base class finish
    // would log a warning.
    testsupport::CapturingLogHandler log;
    encoder.finish(three);
    EXPECT_TRUE(log.messages().empty());

    const MapPtr strict = Options{.errorHandling = 0, .name = nullptr}.make();
    OcclusionEncoder failing(L"com.vorn.mox.core.OcclusionEncoder", strict.get(), nullptr);
    failing.init(three);
    EXPECT_THROW(failing.storeOccluderHandle(1, []() -> std::uint64_t { throw std::runtime_error("x"); }),
                 std::runtime_error);
}

} // namespace

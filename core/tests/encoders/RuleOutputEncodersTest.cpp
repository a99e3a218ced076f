/*
 * Feeds prepared shapes to the print, error and report encoders and checks which callbacks they
 * make, in what order, and what is left out after a failure. A ShapeSource gives an encoder its
 * iterator on demand, so failures in making or advancing the iterator happen inside the encoder
 * and fall under its errorHandling option. With callbacks that write blocks, init opens a named
 * block, the encode calls fill it and finish closes it; with plain callbacks each item becomes a
 * call of its own. The base class bodies, which log warnings, are checked as well.
 */
#include "EncoderTestSupport.h"

#include "core/moxx/encoders/LumoErrorEncoder.h"
#include "core/moxx/encoders/LumoPrintEncoder.h"
#include "core/moxx/encoders/LumoReportEncoder.h"
#include "mox/OutputCallbacks.h"
#include "moxx/AssetError.h"
#include "moxx/StatusException.h"
#include "moxx/URI.h"
#include "testsupport/CapturingLogHandler.h"
#include "testsupport/TempDir.h"
#include "testsupport/TestShape.h"

#include <gtest/gtest.h>

namespace {

using namespace enctest;
using testsupport::reportKey;
using testsupport::TestShape;
using testsupport::TestShapeIterator;
using Shapes = std::vector<std::shared_ptr<moxx::Shape>>;

const wchar_t* const PRINT_ID = L"com.vorn.mox.core.LumoPrintEncoder";
const wchar_t* const ERROR_ID = L"com.vorn.mox.core.LumoErrorEncoder";
const wchar_t* const REPORT_ID = L"com.vorn.mox.core.LumoReportEncoder";

// The shapes are captured by value, so the source works after its arguments are gone, and each
// call starts a new iterator. failAt makes the iterator throw at that step; 0 fails before the
// first shape is delivered.
ShapeSource source(const Shapes& shapes, std::size_t failAt = TestShapeIterator::NEVER) {
    return [shapes, failAt] { return std::make_shared<TestShapeIterator>(shapes, failAt); };
}

struct MemoryOutput {
    // Owned by this struct: encoders and contexts are given the raw pointer, so a MemoryOutput has
    // to be declared before them to be destroyed after them.
    mox::MemoryOutputCallbacks* out = mox::MemoryOutputCallbacks::create(mox::SimpleOutputCallbacks::SE_UTF8, nullptr);
    ~MemoryOutput() { out->destroy(); }
    std::string block(std::size_t index) const {
        std::size_t size = 0;
        const std::uint8_t* bytes = out->getBlock(index, &size);
        // A null pointer from getBlock reads as an empty string.
        return bytes != nullptr ? std::string(reinterpret_cast<const char*>(bytes), size) : std::string();
    }
};

TEST(RuleOutputEncoders, PrintBlockOpensInInitAndClosesInFinish) {
    MemoryOutput memory;
    const MapPtr options = Options{}.make();
    LumoPrintEncoder encoder(PRINT_ID, options.get(), memory.out);
    TestContext context(1, memory.out);
    EXPECT_EQ(encoder.getContentType(), mox::CT_LUMOPRINT);

    encoder.init(context);
    ASSERT_EQ(memory.out->getNumBlocks(), 1u);
    EXPECT_STREQ(memory.out->getBlockName(0), L"LumoPrint.txt");

    auto root = TestShape::make(0);
    root->setPrint(L"root says\n");
    auto a = TestShape::make(1), silent = TestShape::make(2), b = TestShape::make(3);
    // silent has no print text and must leave no trace, not even an empty line, between a and b.
    a->setPrint(L"a\n");
    b->setPrint(L"b\n");
    // The root comes from its own source and is written first; the second source supplies the
    // other shapes in order.
    encoder.encodePrints(0, source({root}), source({a, silent, b}));
    // Each \n of a print text appears as \r\n in the block.
    EXPECT_EQ(memory.block(0), "root says\r\na\r\nb\r\n");

    encoder.finish(context);
    // Once closed, the encoder has no block to write to: a further encodePrints adds nothing, and
    // a second finish neither fails nor opens a new block.
    encoder.encodePrints(0, source({root}), source({}));
    encoder.finish(context);
    EXPECT_EQ(memory.out->getNumBlocks(), 1u);
    EXPECT_EQ(memory.block(0), "root says\r\na\r\nb\r\n");
}

TEST(RuleOutputEncoders, PlainCallbacksGetEveryPrintAndNoBlock) {
    RecordingCallbacks callbacks;
    const MapPtr options = Options{.name = nullptr}.make();
    LumoPrintEncoder encoder(PRINT_ID, options.get(), &callbacks);
    TestContext context(1, &callbacks);
    encoder.init(context); // no "name" needed without output blocks
    auto root = TestShape::make(0), empty = TestShape::make(1), printed = TestShape::make(2);
    printed->setPrint(L"hello");
    encoder.encodePrints(3, source({root}), source({empty, printed}));
    encoder.finish(context);
    EXPECT_EQ(callbacks.calls, std::vector<std::wstring>{L"lumoPrint 3 2 hello"});

    RecordingCallbacks none;
    LumoPrintEncoder quiet(PRINT_ID, options.get(), &none);
    // encodePrints is called without init here, which works with plain callbacks because there is
    // no block to open.
    quiet.encodePrints(0, source({root}), source({empty}));
    EXPECT_TRUE(none.calls.empty());
}

TEST(RuleOutputEncoders, InitFailuresAreLoggedAndThrownWithTheirStatus) {
    testsupport::CapturingLogHandler log;
    struct Case {
        const wchar_t* name;
        std::function<void(mox::Callbacks*, const mox::AttributeMap*, TestContext&)> init;
        std::wstring message;
    };
    const Case missing[] = {
        {L"print", [](auto* cb, auto* o, auto& c) { LumoPrintEncoder(PRINT_ID, o, cb).init(c); },
         L"LumoPrintEncoder::init() : did not find attribute 'name' in options."},
        {L"error", [](auto* cb, auto* o, auto& c) { LumoErrorEncoder(ERROR_ID, o, cb).init(c); },
         L"LumoErrorEncoder::init() : did not find attribute 'name' in options."},
        {L"report", [](auto* cb, auto* o, auto& c) { LumoReportEncoder(REPORT_ID, o, cb).init(c); },
         L"LumoReportEncoder::init() : did not find attribute 'name' in options."},
    };
    MemoryOutput memory;
    const MapPtr withoutName = Options{.name = nullptr}.make();
    for (const Case& c : missing) {
        TestContext context(1, memory.out);
        log.clear();
        // A try block rather than EXPECT_THROW, because the status inside the exception is checked
        // as well.
        try {
            c.init(memory.out, withoutName.get(), context);
            ADD_FAILURE() << "no exception for " << c.name;
        } catch (const moxx::StatusException& e) {
            EXPECT_EQ(e.getStatus(), mox::STATUS_KEY_NOT_FOUND);
        }
        EXPECT_EQ(log.messages(), std::vector<std::wstring>{c.message});
    }

    // File output refuses a name that leaves its folder.
    testsupport::TempDir dir;
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    mox::FileOutputCallbacks* files = mox::FileOutputCallbacks::create(
        dir.path().wstring().c_str(), mox::SimpleOutputCallbacks::SE_UTF8, nullptr, &status);
    ASSERT_NE(files, nullptr);
    // The name climbs out of the output folder, so opening fails although the name option is
    // present.
    const MapPtr escaping = Options{.name = L"../LumoPrint.txt"}.make();
    TestContext context(1, files);
    log.clear();
    try {
        LumoPrintEncoder(PRINT_ID, escaping.get(), files).init(context);
        ADD_FAILURE() << "no exception";
    } catch (const moxx::StatusException& e) {
        EXPECT_NE(e.getStatus(), mox::STATUS_OK);
    }
    const auto messages = log.messages();
    // Searched for rather than compared as a whole list, so that further messages do not matter.
    EXPECT_NE(
        std::find(messages.begin(), messages.end(), L"LumoPrintEncoder::init() : could not open '../LumoPrint.txt'"),
        messages.end());
    files->destroy();
}

TEST(RuleOutputEncoders, ErrorsGoRootFirstThenAssetsThenErrorShapes) {
    RecordingCallbacks callbacks;
    const MapPtr options = Options{.name = L"LumoError.txt"}.make();
    LumoErrorEncoder encoder(ERROR_ID, options.get(), &callbacks);
    EXPECT_EQ(encoder.getContentType(), mox::CT_LUMOERROR);

    auto root = TestShape::make(0);
    // The arguments are level, method, pc and text: 0, 4, 17 becomes the line lumoError 2 0 0 4
    // 17, after the initial shape index 2 and the shape id 0.
    root->addError(0, 4, 17, L"init failed").addError(1, 4, 18, L"init warned");
    auto failing = TestShape::make(5, 1);
    failing->addError(0, 9, 3, L"bad split");
    // The level 1 asset error stays ahead of the level 0 one: the order of the list is kept, not
    // sorted by level. The null uri is reported as an empty text.
    std::vector<std::shared_ptr<moxx::AssetError>> assets = {
        std::make_shared<moxx::AssetError>(1, L"tex.png", moxx::URI::create(L"memory://1/2"), L"missing"),
        std::make_shared<moxx::AssetError>(0, L"rule", nullptr, L"no uri"),
    };
    bool madeErrorShapes = false;
    // The function fills the asset list and returns the iterator in one step, so asset errors are
    // known only after it has run. They are reported before the iterator's shapes.
    encoder.encodeErrors(2, source({root}), [&](std::vector<std::shared_ptr<moxx::AssetError>>& out) {
        madeErrorShapes = true;
        out = assets;
        return std::make_shared<TestShapeIterator>(Shapes{failing});
    });
    EXPECT_TRUE(madeErrorShapes);
    const std::vector<std::wstring> expected = {L"lumoError 2 0 0 4 17 init failed",
                                                L"lumoError 2 0 1 4 18 init warned",
                                                L"assetError 2 1 tex.png [memory://1/2] missing",
                                                L"assetError 2 0 rule [] no uri", L"lumoError 2 5 0 9 3 bad split"};
    EXPECT_EQ(callbacks.calls, expected);
}

TEST(RuleOutputEncoders, ReportsGoBoolsThenFloatsThenStrings) {
    RecordingCallbacks callbacks;
    const MapPtr options = Options{.name = L"LumoReport.txt"}.make();
    LumoReportEncoder encoder(REPORT_ID, options.get(), &callbacks);
    EXPECT_EQ(encoder.getContentType(), mox::CT_LUMOREPORT);
    auto shape = TestShape::make(4, 1), other = TestShape::make(6, 1);
    // Added in mixed order. Within one shape the types are grouped, and inside a type the order of
    // adding holds, so f comes before g; all of shape 4 is reported before shape 6.
    shape->addStringReport(reportKey(L"s"), L"text")
        .addFloatReport(reportKey(L"f"), 1.5)
        .addBoolReport(reportKey(L"b"), true)
        .addFloatReport(reportKey(L"g"), 2.0);
    other->addBoolReport(reportKey(L"c"), false);
    encoder.encodeReports(1, source({shape, other}));
    const std::vector<std::wstring> expected = {L"reportBool 1 4 b=true", L"reportFloat 1 4 f=1.5",
                                                L"reportFloat 1 4 g=2", L"reportString 1 4 s=text",
                                                L"reportBool 1 6 c=false"};
    EXPECT_EQ(callbacks.calls, expected);
}

TEST(RuleOutputEncoders, ErrorHandlingDecidesWhetherAFailureLeavesEncode) {
    // a is sent, b fails and c must not be sent, which gives two recorded calls in each case.
    auto shape = TestShape::make(1);
    shape->addFloatReport(reportKey(L"a"), 1.0)
        .addFloatReport(reportKey(L"b"), 2.0)
        .addFloatReport(reportKey(L"c"), 3.0);
    struct Case {
        Options options;
        bool leaves;
    };
    // Only 0 and 1 let the failure out. The other numbers tried, a missing key and a value of the
    // wrong type behave like 2 and swallow it.
    const Case cases[] = {
        {Options{.errorHandling = 0}, true},
        {Options{.errorHandling = 1}, true},
        {Options{.errorHandling = 2}, false},
        {Options{.errorHandling = 7}, false},
        {Options{.errorHandling = -1}, false},
        {Options{.errorHandling = Options::NONE}, false},
        {Options{.errorHandlingText = L"none"}, false}, // not an int: counts as 2
    };
    for (const Case& c : cases) {
        RecordingCallbacks callbacks;
        callbacks.failAt = 1;
        // This status must come back unchanged in the StatusException when the failure leaves
        // encodeReports.
        callbacks.failStatus = static_cast<mox::Status>(10);
        const MapPtr options = c.options.make();
        LumoReportEncoder encoder(REPORT_ID, options.get(), &callbacks);
        if (c.leaves) {
            try {
                encoder.encodeReports(0, source({shape}));
                ADD_FAILURE() << "no exception";
            } catch (const moxx::StatusException& e) {
                EXPECT_EQ(e.getStatus(), 10);
            }
        } else {
            EXPECT_NO_THROW(encoder.encodeReports(0, source({shape})));
        }
        // The call that failed is the last one: the rest of the initial shape is skipped.
        EXPECT_EQ(callbacks.calls.size(), 2u);
    }

    // Failures of the iteration itself are handled alike.
    RecordingCallbacks callbacks;
    const MapPtr ignore = Options{}.make();
    const MapPtr none = Options{.errorHandling = 0}.make();
    // Step 0 throws before a shape is delivered, so no report call is made in either setting.
    EXPECT_NO_THROW(LumoReportEncoder(REPORT_ID, ignore.get(), &callbacks).encodeReports(0, source({shape}, 0)));
    EXPECT_THROW(LumoReportEncoder(REPORT_ID, none.get(), &callbacks).encodeReports(0, source({shape}, 0)),
                 std::runtime_error);
    // Here the source itself throws, before an iterator exists; errorHandling 0 lets that out too.
    EXPECT_THROW(
        LumoPrintEncoder(PRINT_ID, none.get(), &callbacks)
            .encodePrints(
                0, []() -> std::shared_ptr<moxx::ShapeIterator> { throw std::runtime_error("no tree"); }, source({})),
        std::runtime_error);
    EXPECT_TRUE(callbacks.calls.empty());
}

// An encoder that keeps every generic body.
class GenericEncoder : public moxx::Encoder {
public:
    GenericEncoder() : moxx::Encoder(L"generic", nullptr, nullptr) {}
    // The one override; init, both encode overloads and finish stay with the base class, whose
    // texts the test compares.
    mox::ContentType getContentType() const override { return mox::CT_UNDEFINED; }
};

TEST(RuleOutputEncoders, GenericBodiesWarnWithTheirExactTexts) {
    testsupport::CapturingLogHandler log;
    TestContext context(1);
    GenericEncoder generic;
    generic.init(context);
    // Two overloads: this one takes the context and an index, the next a list of contents, and
    // each has its own text.
    generic.encode(context, 0);
    generic.encode(std::vector<std::shared_ptr<moxx::Content>>{});
    generic.finish(context);
    // The uneven spaces are part of the texts, which are compared character for character and in
    // call order.
    const std::vector<std::wstring> expected = {
        L"detected call to generic moxx::Encoder::init()!", L"detected call to generic moxx:: Encoder::encode()!",
        L"detected call to generic  moxx::Encoder::encode()!", L"detected call to generic  moxx::Encoder::finish()!"};
    EXPECT_EQ(log.messages(), expected);
    for (const auto& entry : log.entries())
        EXPECT_EQ(entry.level, mox::LOG_WARNING);

    // The core encoders have bodies of their own: they pull shapes from the context's iterators,
    // which refuse a context the core did not make; the default error handling swallows that.
    log.clear();
    RecordingCallbacks callbacks;
    const MapPtr options = Options{}.make();
    LumoPrintEncoder(PRINT_ID, options.get(), &callbacks).encode(context, 0);
    // Other messages are allowed, as the swallowed failure may be logged; the texts of the base
    // class are not.
    for (const auto& message : log.messages())
        EXPECT_EQ(message.find(L"generic"), std::wstring::npos);
    EXPECT_TRUE(callbacks.calls.empty());
}

} // namespace

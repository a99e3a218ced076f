/*
 * Runs the generate and generateOccluders entry points against a started library and checks the
 * returned status, the callbacks and the order of encoder calls. The driver fixture registers two
 * recording encoders that write to one journal, so a test can compare how init, validate, encode
 * and finish interleave across both. Shapes share the first 75 percent of the progress and
 * finishing brings it to 100, so the recorded values also tell how far a request got. Output
 * arrays are filled with marker values beforehand, which shows whether a request wrote to them.
 */
#include "GenerateTestSupport.h"

#include "generate/ThreadedExecutor.h"
#include "moxx/GenerateContext.h"
#include "moxx/InitialShape.h"
#include "testsupport/CapturingLogHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <functional>

using namespace gentest;
using testsupport::EncoderScript;

namespace {

// Needs the same level and the whole message; a text that is only part of an entry does not match.
bool logged(const testsupport::CapturingLogHandler& log, mox::LogLevel level, const std::wstring& text) {
    for (const auto& entry : log.entries())
        if (entry.level == level && entry.message == text)
            return true;
    return false;
}

// A started library with recording encoders "A" and "B" sharing one journal.
struct Driver {
    // Declared first, so the library runs before the members below are built and before the
    // constructor registers the encoders, and it is the last member to be destroyed.
    Library library;
    std::shared_ptr<EncoderScript> a = std::make_shared<EncoderScript>();
    std::shared_ptr<EncoderScript> b = std::make_shared<EncoderScript>();
    // Has to stand before optionList, whose initializer reads this pointer.
    MapPtr options = emptyMap();
    DriverCallbacks callbacks;
    std::vector<const wchar_t*> ids{L"A", L"B"};
    // Runs parallel to ids: entry i holds the options of encoder i, here the same empty map for
    // both.
    std::vector<const mox::AttributeMap*> optionList{options.get(), options.get()};

    Driver() {
        // Joined before registration, so entries of A and B form one sequence and their relative
        // order can be checked.
        b->journal = a->journal;
        testsupport::registerRecordingEncoder(L"A", a);
        testsupport::registerRecordingEncoder(L"B", b);
    }
    const std::vector<std::wstring>& journal() const { return *a->journal; }
    // For the next request in the same library.
    void reset() {
        // Emptied in place, because both encoders keep using this same journal. What the scripts
        // refuse or fail on is not reset.
        a->journal->clear();
        callbacks = DriverCallbacks();
    }

    mox::Status run(const std::vector<const mox::InitialShape*>& shapes,
                    const mox::AttributeMap* generateOptions = nullptr) {
        // Passes no occlusion handles, sets or counts; tests that need them call generate
        // directly.
        return mox::generate(shapes.data(), shapes.size(), nullptr, ids.data(), ids.size(), optionList.data(),
                             &callbacks, nullptr, nullptr, nullptr, generateOptions);
    }
};

// fill sets the options on the builder before the map is made from it; afterwards the builder is
// destroyed and the map lives on alone.
MapPtr optionsWith(const std::function<void(mox::AttributeMapBuilder&)>& fill) {
    mox::AttributeMapBuilder* builder = mox::AttributeMapBuilder::create();
    fill(*builder);
    MapPtr map(builder->createAttributeMap());
    builder->destroy();
    return map;
}

} // namespace

TEST(GenerateDriver, NothingHappensWhileTheLibraryIsNotRunning) {
    DriverCallbacks callbacks;
    const ShapePtr shape = makeShape();
    const mox::InitialShape* shapes[] = {shape.get()};
    std::uint64_t handles[1] = {7};
    StubOcclusionSet set;
    // Run twice, before this test starts a library and after that library is gone, so both states
    // get the same calls.
    auto all = [&] {
        return std::vector<mox::Status>{
            mox::generate(shapes, 1, nullptr, nullptr, 0, nullptr, &callbacks, nullptr, nullptr, nullptr, nullptr),
            mox::generate(shapes, 1, nullptr, nullptr, 0, nullptr, &callbacks, nullptr, nullptr, nullptr),
            mox::generateOccluders(shapes, 1, handles, nullptr, 0, nullptr, &callbacks, nullptr, &set, nullptr),
        };
    };
    const std::vector<mox::Status> notInitialized(3, mox::STATUS_NOT_INITIALIZED);
    EXPECT_EQ(all(), notInitialized);
    {
        Library library;
        ASSERT_NE(library.handle, nullptr);
    }
    EXPECT_EQ(all(), notInitialized);
    EXPECT_EQ(callbacks.callCount(), 0u);
    // The 7 survives, so the refusal comes before the handles are written.
    EXPECT_EQ(handles[0], 7u);
}

TEST(GenerateDriver, NoShapesStillCreatesInitsAndFinishesEncoders) {
    Driver d;
    EXPECT_EQ(d.run({}), mox::STATUS_OK);
    // All encoders are initialised before the first one finishes, each time in the order of ids.
    EXPECT_EQ(d.journal(), std::vector<std::wstring>({L"A init", L"B init", L"A finish", L"B finish"}));
    EXPECT_EQ(d.callbacks.progressValues, std::vector<float>({100.0f}));
}

TEST(GenerateDriver, NoEncodersStillVisitsEveryShape) {
    Driver d;
    d.ids.clear();
    d.optionList.clear();
    const ShapePtr s0 = makeShape(), s1 = makeShape();
    EXPECT_EQ(d.run({s0.get(), s1.get()}), mox::STATUS_OK);
    // Two shapes share 75 percent, so each adds 75 / 2 = 37.5; finishing gives the last value.
    EXPECT_EQ(d.callbacks.progressValues, std::vector<float>({37.5f, 75.0f, 100.0f}));
    EXPECT_TRUE(d.callbacks.errors.empty());
}

TEST(GenerateDriver, MissingOrForeignShapeIsReportedAndSkipped) {
    ForeignShape foreign;
    Driver d;
    // A null pointer and an object of a foreign class go the same way and give the same status and
    // message.
    for (const mox::InitialShape* bad :
         {static_cast<const mox::InitialShape*>(nullptr), static_cast<const mox::InitialShape*>(&foreign)}) {
        d.reset();
        testsupport::CapturingLogHandler log;
        const ShapePtr good = makeShape();
        EXPECT_EQ(d.run({good.get(), bad}), mox::STATUS_NOT_ALL_IS_GENERATED);
        ASSERT_EQ(d.callbacks.errors.size(), 1u);
        EXPECT_EQ(d.callbacks.errors[0].index, 1u);
        EXPECT_EQ(d.callbacks.errors[0].status, mox::STATUS_NO_INITIAL_SHAPE);
        EXPECT_EQ(d.callbacks.errors[0].message, L"mox::generate: shape 1 of 2 is nullptr, ignoring.");
        // Index 1 appears in no entry: the bad shape is dropped before an encoder sees it, while
        // shape 0 passes through both encoders.
        EXPECT_EQ(d.journal(), std::vector<std::wstring>({L"A init", L"B init", L"A validate 0", L"A encode 0",
                                                          L"B validate 0", L"B encode 0", L"A finish", L"B finish"}));
        EXPECT_TRUE(logged(log, mox::LOG_ERROR, L"mox::generate : 1 of 2 initial shapes failed!"));
    }
}

// The context's extension views of a request mixing the library's shapes with foreign ones and
// gaps, in either order: each view is the library's own, the others none.
TEST(GenerateDriver, ExtensionViewsOfMixedShapes) {
    ForeignShape foreign;
    const ShapePtr a = makeShape(), b = makeShape();
    // The foreign shape comes first and again after b, and a follows a foreign shape twice, so a
    // view carried over from the previous shape would show as a mismatch.
    const std::vector<const mox::InitialShape*> shapes = {&foreign, a.get(), nullptr, b.get(), &foreign, a.get()};
    struct Context : moxx::GenerateContext {
        explicit Context(const std::vector<const mox::InitialShape*>& shapes)
            : moxx::GenerateContext(shapes.data(), nullptr, shapes.size(), nullptr, nullptr, {}) {}
    };
    const Context context(shapes);
    ASSERT_EQ(context.getInitialShapeCount(), shapes.size());
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const auto* expected = shapes[i] != nullptr ? dynamic_cast<const moxx::InitialShape*>(shapes[i]) : nullptr;
        EXPECT_EQ(context.getInitialShape(i), expected) << "shape " << i;
        // A second check that does not rest on the cast: it names the two shapes that must have a
        // view and demands none for the rest.
        EXPECT_EQ(context.getInitialShape(i) != nullptr, shapes[i] == a.get() || shapes[i] == b.get()) << "shape " << i;
    }
}

TEST(GenerateDriver, RefusalsAndFailuresCountOncePerShape) {
    Driver d;
    testsupport::CapturingLogHandler log;
    // A refuses shape 1 when validating, and both encoders fail on shape 2. That makes three
    // errors for two failed shapes.
    d.a->refuse = {1};
    d.a->failEncode = {2};
    d.b->failEncode = {2};
    const ShapePtr s0 = makeShape(), s1 = makeShape(), s2 = makeShape();
    EXPECT_EQ(d.run({s0.get(), s1.get(), s2.get()}), mox::STATUS_NOT_ALL_IS_GENERATED);

    // The search below looks for this as an unbroken run, so an "A encode 1" in between would fail
    // it. B still handles the shape that A refused.
    const std::vector<std::wstring> shape1 = {L"A validate 1", L"B validate 1", L"B encode 1"};
    const auto& j = d.journal();
    EXPECT_NE(std::search(j.begin(), j.end(), shape1.begin(), shape1.end()), j.end());
    ASSERT_EQ(d.callbacks.errors.size(), 3u);
    EXPECT_EQ(d.callbacks.errors[0].index, 1u);
    EXPECT_EQ(d.callbacks.errors[0].status, mox::STATUS_INITIAL_SHAPE_NOT_COMPATIBLE);
    EXPECT_EQ(d.callbacks.errors[0].message, L"mox::generate: encoder A: shape 1 of 3 is incompatible with encoder.");
    EXPECT_TRUE(logged(log, mox::LOG_WARNING, L"initial shape 1 is not compatible with encoder 'A'"));
    // Errors 1 and 2 both concern shape 2, one for each encoder: a failure in A does not keep B
    // from trying.
    for (std::size_t e : {1u, 2u}) {
        EXPECT_EQ(d.callbacks.errors[e].index, 2u);
        EXPECT_EQ(d.callbacks.errors[e].status, mox::STATUS_UNSPECIFIED_ERROR);
        EXPECT_NE(d.callbacks.errors[e].message.find(L"encode failed"), std::wstring::npos);
    }
    // The total counts shapes and not errors: shapes 1 and 2 failed, hence 2 of 3 although three
    // errors were reported.
    EXPECT_TRUE(logged(log, mox::LOG_ERROR, L"mox::generate : 2 of 3 initial shapes failed!"));
    // A failed shape still takes its progress step of 75 / 3 = 25.
    EXPECT_EQ(d.callbacks.progressValues, std::vector<float>({25.0f, 50.0f, 75.0f, 100.0f}));
}

TEST(GenerateDriver, CancellationStopsAfterTheAnsweringShape) {
    struct Case {
        mox::Callbacks::Continuation answer;
        bool finishes;
    };
    Driver d;
    // Both answers stop the remaining shapes, but after CANCEL the encoders still finish, while
    // after ABORT they do not.
    for (const Case& c : {Case{mox::Callbacks::CANCEL, true}, Case{mox::Callbacks::ABORT, false}}) {
        d.reset();
        testsupport::CapturingLogHandler log;
        // Answers the first progress report, which comes once both encoders are done with shape 0.
        d.callbacks.answers = {c.answer};
        const ShapePtr s0 = makeShape(), s1 = makeShape(), s2 = makeShape();
        EXPECT_EQ(d.run({s0.get(), s1.get(), s2.get()}), mox::STATUS_CANCELED);
        std::vector<std::wstring> expected = {L"A init",     L"B init",       L"A validate 0",
                                              L"A encode 0", L"B validate 0", L"B encode 0"};
        if (c.finishes) {
            expected.push_back(L"A finish");
            expected.push_back(L"B finish");
        }
        EXPECT_EQ(d.journal(), expected);
        // Neither case reports 100, not even the one in which the encoders finish.
        EXPECT_EQ(d.callbacks.progressValues, std::vector<float>({25.0f}));
        EXPECT_TRUE(logged(log, mox::LOG_DEBUG, L"mox::generate() was cancelled."));
    }
}

TEST(GenerateDriver, UnknownEncoderFailsBeforeAnyInit) {
    Driver d;
    // The known encoder stands first, so an empty journal shows that the ids are all looked up
    // before the first init.
    d.ids = {L"A", L"com.vorn.mox.test.NoSuchEncoder"};
    const ShapePtr s0 = makeShape();
    EXPECT_EQ(d.run({s0.get()}), mox::STATUS_ENCODER_NOT_FOUND);
    EXPECT_TRUE(d.journal().empty());
    EXPECT_TRUE(d.callbacks.progressValues.empty());
}

TEST(GenerateDriver, IllegalArgumentsGiveIllegalValue) {
    Driver d;
    const ShapePtr s0 = makeShape();
    const mox::InitialShape* shapes[] = {s0.get()};
    const MapPtr negative = optionsWith([](auto& b) { b.setInt(L"numberWorkerThreads", -1); });
    // One thing is wrong in each call, in this order: no callbacks, no shape array, no encoder
    // options, a negative worker count, occlusion sets without their counts, and an occluder
    // request without callbacks.
    const std::vector<std::function<mox::Status()>> calls = {
        [&] {
            return mox::generate(shapes, 1, nullptr, d.ids.data(), 2, d.optionList.data(), nullptr, nullptr, nullptr,
                                 nullptr, nullptr);
        },
        [&] {
            return mox::generate(nullptr, 1, nullptr, d.ids.data(), 2, d.optionList.data(), &d.callbacks, nullptr,
                                 nullptr, nullptr, nullptr);
        },
        [&] {
            return mox::generate(shapes, 1, nullptr, d.ids.data(), 2, nullptr, &d.callbacks, nullptr, nullptr, nullptr,
                                 nullptr);
        },
        [&] {
            return mox::generate(shapes, 1, nullptr, d.ids.data(), 2, d.optionList.data(), &d.callbacks, nullptr,
                                 nullptr, nullptr, negative.get());
        },
        [&] {
            StubOcclusionSet set;
            const mox::OcclusionSet* sets[] = {&set};
            return mox::generate(shapes, 1, nullptr, d.ids.data(), 2, d.optionList.data(), &d.callbacks, nullptr, sets,
                                 nullptr, nullptr);
        },
        [&] {
            std::uint64_t handles[1];
            StubOcclusionSet set;
            return mox::generateOccluders(shapes, 1, handles, nullptr, 0, nullptr, nullptr, nullptr, &set, nullptr);
        },
    };
    for (std::size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(calls[i](), mox::STATUS_ILLEGAL_VALUE) << i;
    // Looked at once after the loop, since none of the calls may reach an encoder or a callback.
    EXPECT_TRUE(d.journal().empty());
    EXPECT_EQ(d.callbacks.callCount(), 0u);
}

TEST(GenerateDriver, WorkerCountChoosesThePooledExecutor) {
    Driver d;
    const ShapePtr s0 = makeShape();
    // The option counts only as an integer. The float 3.0 is not converted, so the request uses
    // the executor pooled under 0 and none appears under 3.
    const MapPtr asFloat = optionsWith([](auto& b) { b.setFloat(L"numberWorkerThreads", 3.0); });
    const MapPtr three = optionsWith([](auto& b) { b.setInt(L"numberWorkerThreads", 3); });
    EXPECT_EQ(d.run({s0.get()}, asFloat.get()), mox::STATUS_OK);
    EXPECT_EQ(util::pooledExecutorCount(0), 1u);
    EXPECT_EQ(util::pooledExecutorCount(3), 0u);
    EXPECT_EQ(d.run({s0.get()}, three.get()), mox::STATUS_OK);
    EXPECT_EQ(d.run({s0.get()}, three.get()), mox::STATUS_OK);
    // Each request gave its executor back once, and the next one took it again.
    EXPECT_EQ(util::pooledExecutorCount(0), 1u);
    EXPECT_EQ(util::pooledExecutorCount(3), 1u);
    // Shutdown empties the pool.
    d.library.shutdown();
    EXPECT_EQ(util::pooledExecutorCount(3), 0u);
}

TEST(GenerateDriver, OcclusionSetsReachTheContextPerShape) {
    Driver d;
    StubOcclusionSet x, y, z;
    const ShapePtr s0 = makeShape(), s1 = makeShape(), s2 = makeShape();
    std::vector<std::vector<const mox::OcclusionSet*>> seen;
    std::vector<std::uint64_t> handles;
    // Only A records, so each shape adds one entry; with B recording too there would be two.
    d.a->onEncode = [&](moxx::GenerateContext& context, std::size_t i) {
        seen.push_back(context.getOcclusionSets(i));
        handles.push_back(context.getOcclusionHandle(i));
    };
    const mox::InitialShape* shapes[] = {s0.get(), s1.get(), s2.get()};
    const mox::OcclusionSet* sets[] = {&x, &y, &z};
    // The flat list of sets is split by these counts: shape 0 takes x and y, shape 1 takes nothing
    // and shape 2 takes z. Their sum, 2 + 0 + 1 = 3, must not exceed the length of sets.
    const std::size_t counts[] = {2, 0, 1};
    const std::uint64_t given[] = {5, 6, 7};
    EXPECT_EQ(mox::generate(shapes, 3, given, d.ids.data(), 2, d.optionList.data(), &d.callbacks, nullptr, sets, counts,
                            nullptr),
              mox::STATUS_OK);
    using Sets = std::vector<const mox::OcclusionSet*>;
    EXPECT_EQ(seen, std::vector<Sets>({Sets{&x, &y}, Sets{}, Sets{&z}}));
    EXPECT_EQ(handles, std::vector<std::uint64_t>({5, 6, 7}));

    // The next request appends to the same vectors, so the old entries have to go first.
    seen.clear();
    handles.clear();
    // This overload takes a single set instead of a list with counts, and every shape then sees
    // that set. As no handles are given, each shape's handle reads 0.
    EXPECT_EQ(
        mox::generate(shapes, 3, nullptr, d.ids.data(), 2, d.optionList.data(), &d.callbacks, nullptr, &y, nullptr),
        mox::STATUS_OK);
    EXPECT_EQ(seen, std::vector<Sets>({Sets{&y}, Sets{&y}, Sets{&y}}));
    EXPECT_EQ(handles, std::vector<std::uint64_t>({0, 0, 0}));
}

TEST(GenerateOccluders, HandlesAndSetMustComeTogether) {
    Driver d;
    testsupport::CapturingLogHandler log;
    const ShapePtr s0 = makeShape();
    const mox::InitialShape* shapes[] = {s0.get()};
    std::uint64_t handles[1] = {9};
    StubOcclusionSet set;
    // Handles without a set, and then a set without handles: either half alone is refused.
    EXPECT_EQ(mox::generateOccluders(shapes, 1, handles, nullptr, 0, nullptr, &d.callbacks, nullptr, nullptr, nullptr),
              mox::STATUS_ARGUMENTS_MISMATCH);
    EXPECT_EQ(mox::generateOccluders(shapes, 1, nullptr, nullptr, 0, nullptr, &d.callbacks, nullptr, &set, nullptr),
              mox::STATUS_ARGUMENTS_MISMATCH);
    EXPECT_TRUE(logged(log, mox::LOG_ERROR, L"inconsistent occlusionHandles/occlSet arguments"));
    // The marker is intact, so the mismatch is found before the output is touched.
    EXPECT_EQ(handles[0], 9u);
    // Both null: the request runs and writes nothing.
    EXPECT_EQ(mox::generateOccluders(shapes, 1, nullptr, d.ids.data(), 2, d.optionList.data(), &d.callbacks, nullptr,
                                     nullptr, nullptr),
              mox::STATUS_OK);
    EXPECT_EQ(d.journal(), std::vector<std::wstring>({L"A init", L"B init", L"A validate 0", L"A encode 0",
                                                      L"B validate 0", L"B encode 0", L"A finish", L"B finish"}));
}

TEST(GenerateOccluders, HostEncodersNeedTheirOptions) {
    Driver d;
    const ShapePtr s0 = makeShape();
    const mox::InitialShape* shapes[] = {s0.get()};
    std::uint64_t handles[1] = {9};
    StubOcclusionSet set;
    // Ids without an option list are no error here, unlike in generate: the request runs without
    // these encoders and their journal stays empty.
    EXPECT_EQ(
        mox::generateOccluders(shapes, 1, handles, d.ids.data(), 2, nullptr, &d.callbacks, nullptr, &set, nullptr),
        mox::STATUS_OK);
    EXPECT_TRUE(d.journal().empty());
    // The request did run, so the marker is replaced, here by 0.
    EXPECT_EQ(handles[0], 0u);
    // The only shape takes the whole 75 percent, even with no host encoder at work.
    EXPECT_EQ(d.callbacks.progressValues, std::vector<float>({75.0f, 100.0f}));
}

TEST(GenerateOccluders, HandlesAreWrittenAfterShapeFailuresButNotAfterARaisedFailure) {
    Driver d;
    const ShapePtr s0 = makeShape();
    const mox::InitialShape* shapes[] = {s0.get(), nullptr};
    std::uint64_t handles[2] = {9, 9};
    StubOcclusionSet set;
    // The null shape lowers the status, yet both handles are written, including the one at its own
    // index.
    EXPECT_EQ(mox::generateOccluders(shapes, 2, handles, d.ids.data(), 2, d.optionList.data(), &d.callbacks, nullptr,
                                     &set, nullptr),
              mox::STATUS_NOT_ALL_IS_GENERATED);
    EXPECT_EQ(handles[0], 0u);
    EXPECT_EQ(handles[1], 0u);

    // A cancelled request writes them too.
    handles[0] = handles[1] = 9;
    d.callbacks.answers = {mox::Callbacks::ABORT};
    EXPECT_EQ(mox::generateOccluders(shapes, 2, handles, nullptr, 0, nullptr, &d.callbacks, nullptr, &set, nullptr),
              mox::STATUS_CANCELED);
    EXPECT_EQ(handles[0], 0u);

    // The markers are set again, so that a value left by the cancelled request cannot pass for a
    // write by the next one.
    handles[0] = handles[1] = 9;
    // One id is passed, so only the first of the two entries in optionList belongs to it.
    const wchar_t* unknown[] = {L"com.vorn.mox.test.NoSuchEncoder"};
    EXPECT_EQ(mox::generateOccluders(shapes, 2, handles, unknown, 1, d.optionList.data(), &d.callbacks, nullptr, &set,
                                     nullptr),
              mox::STATUS_ENCODER_NOT_FOUND);
    // The lookup of the encoder ends this request before the handles are written, so both markers
    // stay.
    EXPECT_EQ(handles[0], 9u);
    EXPECT_EQ(handles[1], 9u);
}

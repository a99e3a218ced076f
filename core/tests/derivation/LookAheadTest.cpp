// Requests of many initial shapes, whose later trees the workers derive ahead of the encoders:
// what the host and the encoders see is the same at every worker count, the window stays
// bounded, cancellation stops it and cached trees are not derived again.
#include "../generate/GenerateTestSupport.h"
#include "ContextTestSupport.h"
#include "DerivationTestSupport.h"

#include "generate/GenerateContextImpl.h"
#include "generate/HostRequests.h"
#include "generate/LookAheadWindow.h"
#include "generate/ShapeTree.h"
#include "mox/Cache.h"
#include "mox/Generate.h"
#include "moxx/EncodeTasks.h"
#include "moxx/HostRecords.h"
#include "moxx/Shape.h"
#include "moxx/ShapeIterator.h"
#include "moxx/ShapePreparation.h"
#include "moxx/ShapeUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using namespace derivationtest;
using namespace derivtest;

namespace {

// The start rule asks the host for a coordinate once, so the host counts the derivations that
// ran, on whatever thread.
class CountingCallbacks final : public gentest::DriverCallbacks {
public:
    double lumoGetCoord(std::size_t, CoordSelector, double, double, double, mox::Status* status) override {
        ++derivations;
        if (status != nullptr)
            *status = mox::STATUS_OK;
        return 0.0;
    }
    std::atomic<std::size_t> derivations{0};
};

// The fan-out fixture (with its failing run and "NIL" shapes), its start rule asking first.
std::string countedFanOut(int depth = 2, int parts = 4) {
    std::string text = fanOutFile(depth, parts);
    const std::string lot = "method Lot ()V\n  is-rule\n  code\n";
    text.insert(text.find(lot) + lot.size(),
                "    ldc \"lat\"\n    invokestatic selector:GeoCoordSelector\n"
                "    invokestatic builtin:getGeoCoord(Lcom/vorn/rx/GeoCoordSelector;)D\n    pop2\n");
    return text;
}

struct Outcome {
    mox::Status status = mox::STATUS_OK;
    std::vector<std::wstring> journal;
    std::vector<std::tuple<std::size_t, mox::Status, std::wstring>> errors;
    std::vector<float> progress;

    bool operator==(const Outcome&) const = default;
};

// Shapes with the counted rule, each its own cache key.
struct Shapes {
    explicit Shapes(std::size_t n, const std::string& rule = countedFanOut()) {
        putRule(L"test:/rule.lbc", rule);
        for (std::size_t i = 0; i < n; ++i) {
            owned.push_back(std::make_unique<TestInitialShape>());
            TestInitialShape& shape = *owned.back();
            shape.geometry = lot(10.0 * static_cast<double>(i));
            shape.attributes = &attributes;
            shape.startRule = L"Lot";
            shape.seed = static_cast<std::int32_t>(i);
            shape.cacheKey = L"shape" + std::to_wstring(i);
            list.push_back(&shape);
        }
    }
    backendtest::Started library;
    FakeAttributeMap attributes;
    std::vector<std::unique_ptr<TestInitialShape>> owned;
    std::vector<const mox::InitialShape*> list;
};

// An encoder that writes what it reads of each tree into the journal: every leaf's id, parent,
// rule and error count. check, when set, runs at each encode first; with lookBack, each encode
// reads the tree that many shapes back before its own.
struct Request {
    std::shared_ptr<testsupport::EncoderScript> script = std::make_shared<testsupport::EncoderScript>();
    gentest::MapPtr options = gentest::emptyMap();
    CountingCallbacks callbacks;
    std::function<void(moxx::GenerateContext&, std::size_t)> check;
    std::size_t lookBack = 0;

    Request() {
        script->onEncode = [this](moxx::GenerateContext& context, std::size_t i) {
            if (check)
                check(context, i);
            if (lookBack > 0 && i >= lookBack)
                journalTree(context, i - lookBack);
            journalTree(context, i);
        };
        testsupport::registerRecordingEncoder(L"Ahead", script);
    }

    void journalTree(moxx::GenerateContext& context, std::size_t i) {
        std::wstring line = L"tree " + std::to_wstring(i) + L":";
        auto leaves = moxx::LeafIterator::create(context, i);
        while (auto leaf = leaves->getNext())
            line += L" " + std::to_wstring(leaf->getID()) + L"<" + std::to_wstring(leaf->getParentID()) + L" " +
                    moxx::ShapeUtils::getRuleName(*leaf) + L" " + std::to_wstring(leaf->getLumoErrors().size());
        script->journal->push_back(line);
    }

    Outcome run(const std::vector<const mox::InitialShape*>& shapes, std::int32_t workers,
                mox::Cache* cache = nullptr) {
        mox::AttributeMapBuilder* builder = mox::AttributeMapBuilder::create();
        builder->setInt(L"numberWorkerThreads", workers);
        builder->setBool(L"cacheShapeTree", cache != nullptr);
        gentest::MapPtr generateOptions(builder->createAttributeMap());
        builder->destroy();
        const wchar_t* ids[] = {L"Ahead"};
        const mox::AttributeMap* optionList[] = {options.get()};
        script->journal->clear();
        callbacks.errors.clear();
        callbacks.progressValues.clear();
        Outcome outcome;
        outcome.status = mox::generate(shapes.data(), shapes.size(), nullptr, ids, 1, optionList, &callbacks, cache,
                                       nullptr, nullptr, generateOptions.get());
        outcome.journal = *script->journal;
        for (const auto& e : callbacks.errors)
            outcome.errors.emplace_back(e.index, e.status, e.message);
        outcome.progress = callbacks.progressValues;
        return outcome;
    }
};

using CachePtr = moxx::MOXUtils::ObjectPtr<mox::CacheObject>;

CachePtr newCache() {
    return CachePtr(mox::CacheObject::create(mox::CacheObject::CACHE_TYPE_DEFAULT));
}

} // namespace

// Shape 5 fails to derive (no such start rule), shape 8 is missing, shapes 2 and 3 share a cache
// key: files, errors, progress and the count of derivations are those of the inline request.
TEST(LookAhead, SameRequestAtEveryWorkerCount) {
    Shapes shapes(12);
    shapes.owned[5]->startRule = L"Missing";
    shapes.list[8] = nullptr;
    shapes.owned[3]->cacheKey = shapes.owned[2]->cacheKey;
    Request request;
    for (const bool cached : {false, true}) {
        CachePtr inlineCache = newCache();
        request.callbacks.derivations = 0;
        const Outcome expected = request.run(shapes.list, 0, cached ? inlineCache.get() : nullptr);
        const std::size_t derivations = cached ? 9u : 10u;
        EXPECT_EQ(request.callbacks.derivations, derivations);
        ASSERT_EQ(expected.status, mox::STATUS_NOT_ALL_IS_GENERATED);
        ASSERT_EQ(expected.errors.size(), 2u);
        EXPECT_EQ(std::get<0>(expected.errors[0]), 5u);
        EXPECT_EQ(std::get<1>(expected.errors[0]), mox::STATUS_UNKNOWN_RULE);
        EXPECT_EQ(std::get<0>(expected.errors[1]), 8u);
        EXPECT_EQ(expected.journal.size(), 1u + 2u * 11u + 10u + 1u); // init, validate + encode, trees, finish
        for (const std::int32_t workers : {1, 4, 15}) {
            CachePtr cache = newCache();
            request.callbacks.derivations = 0;
            EXPECT_EQ(request.run(shapes.list, workers, cached ? cache.get() : nullptr), expected)
                << workers << " workers, cached " << cached;
            EXPECT_EQ(request.callbacks.derivations, derivations) << workers << " workers, cached " << cached;
        }
    }
}

// Trees of over 4,096 shapes: those the request's thread derives go to the workers to be freed,
// the others back to their own.
TEST(LookAhead, SameRequestWithLargeTrees) {
    Shapes shapes(6, countedFanOut(7, 4));
    Request request;
    const Outcome expected = request.run(shapes.list, 0);
    ASSERT_EQ(expected.journal.size(), 1u + 2u * 6u + 6u + 1u); // init, validate + encode, trees, finish
    std::size_t longest = 0;
    for (const std::wstring& line : expected.journal)
        longest = std::max(longest, line.size());
    ASSERT_GT(longest, 4096u * 8u); // every leaf writes at least eight characters
    for (const std::int32_t workers : {1, 4})
        EXPECT_EQ(request.run(shapes.list, workers), expected) << workers << " workers";
}

namespace {

// At shape s no more than s + 1 shapes and the window have been derived: the window reaches
// LOOK_AHEAD_PER_WORKER x workers, with small trees twice that once as many have been taken. A
// cancellation at the first shape leaves the rest of the window underived.
void checkWindowBounds(int fanOutDepth, bool small) {
    Shapes shapes(60, countedFanOut(fanOutDepth, 4));
    Request request;
    const std::size_t workers = 3, window = LOOK_AHEAD_PER_WORKER * workers;
    std::size_t widest = 0;
    // A slow encoder lets the workers run to the window's end on their own.
    request.check = [&](moxx::GenerateContext& context, std::size_t s) {
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        const LookAheadWindow* lookAhead = dynamic_cast<GenerateContextImpl&>(context).lookAheadWindow();
        const std::size_t reach = lookAhead != nullptr ? lookAhead->currentReach() : window;
        // Shapes 0 ... s - 1 have been taken.
        EXPECT_EQ(reach, small && s >= window ? 2 * window : window) << "shape " << s;
        widest = std::max(widest, reach);
        EXPECT_LE(request.callbacks.derivations, s + 1 + reach) << "shape " << s;
    };
    EXPECT_EQ(request.run(shapes.list, static_cast<std::int32_t>(workers)).status, mox::STATUS_OK);
    EXPECT_EQ(request.callbacks.derivations, 60u);
    EXPECT_EQ(widest, small ? 2 * window : window);

    request.callbacks.derivations = 0;
    request.callbacks.answers = {mox::Callbacks::CANCEL};
    const Outcome cancelled = request.run(shapes.list, static_cast<std::int32_t>(workers));
    EXPECT_EQ(cancelled.status, mox::STATUS_CANCELED);
    EXPECT_EQ(cancelled.progress.size(), 1u);
    EXPECT_GE(request.callbacks.derivations, 1u);
    EXPECT_LE(request.callbacks.derivations, 1u + window);
}

} // namespace

// Trees of 21 shapes: small.
TEST(LookAhead, WindowIsBoundedAndStopsOnCancellation) {
    checkWindowBounds(2, true);
}

// Trees of 341 shapes, more than SMALL_TREE_SHAPES: the window never widens.
TEST(LookAhead, WindowOfLargerTreesStaysAtItsDepth) {
    checkWindowBounds(4, false);
}

// An encoder that goes back two shapes at every shape: the earlier tree is derived again, and the
// trees the workers had finished beyond it are still handed out without being derived again.
TEST(LookAhead, EncoderGoingBackKeepsTheTreesDerivedAhead) {
    Shapes shapes(40);
    Request request;
    request.lookBack = 2;
    const Outcome expected = request.run(shapes.list, 0);
    ASSERT_EQ(expected.status, mox::STATUS_OK);
    EXPECT_EQ(request.callbacks.derivations, 40u + 38u);
    for (const std::int32_t workers : {1, 4, 15}) {
        request.callbacks.derivations = 0;
        EXPECT_EQ(request.run(shapes.list, workers), expected) << workers << " workers";
        EXPECT_EQ(request.callbacks.derivations, 40u + 38u) << workers << " workers";
    }
}

// Far more small trees than the window holds at its widest, so that it widens and is refilled
// many times: with failing shapes, which the request's thread takes at their turn, and with an
// encoder going back (shapes dropped from the window and queued again), the request's outcome
// and derivation count are those of the inline request.
TEST(LookAhead, ManySmallTreesGiveTheInlineRequest) {
    Shapes shapes(700);
    Request request;
    for (const std::size_t lookBack : {0u, 2u}) {
        for (std::size_t k = 37; k < shapes.owned.size(); k += 97)
            shapes.owned[k]->startRule = lookBack == 0 ? L"Missing" : L"Lot";
        request.lookBack = lookBack;
        request.callbacks.derivations = 0;
        const Outcome expected = request.run(shapes.list, 0);
        ASSERT_EQ(expected.errors.size(), lookBack == 0 ? 7u : 0u);
        const std::size_t derivations = request.callbacks.derivations;
        for (const std::int32_t workers : {2, 15}) {
            request.callbacks.derivations = 0;
            EXPECT_EQ(request.run(shapes.list, workers), expected) << workers << " workers, back " << lookBack;
            EXPECT_EQ(request.callbacks.derivations, derivations) << workers << " workers, back " << lookBack;
        }
    }
}

TEST(LookAhead, LaterRequestReusesTheCachedTrees) {
    Shapes shapes(6);
    Request request;
    CachePtr cache = newCache();
    const Outcome first = request.run(shapes.list, 4, cache.get());
    EXPECT_EQ(request.callbacks.derivations, 6u);
    request.callbacks.derivations = 0;
    EXPECT_EQ(request.run(shapes.list, 4, cache.get()), first);
    EXPECT_EQ(request.callbacks.derivations, 0u);
}

// Counts the meshes the renderer receives, on whatever thread converts them.
struct CountingRenderer final : TreeRenderRequest {
    void addMesh(const util::Mesh&, const util::Material&, const float*, util::Triangulator&) override { ++meshes; }
    void addShape(std::uint32_t, const std::vector<const util::Mesh*>&, const float*) override {}
    void setBoundingBox(const util::Mesh&) override {}
    std::atomic<std::size_t> meshes{0};
};

// Each tree goes to the renderer while the workers derive the next ones: the renderer's
// conversion must not hand its commands to the executor the look-ahead uses, or the two would
// take each other's finished commands from its one completion queue.
TEST(LookAhead, RendererHandOffWhileTheWindowRuns) {
    Shapes shapes(40);
    Request request;
    std::vector<std::size_t> rendered;
    request.script->onEncode = [&](moxx::GenerateContext& context, std::size_t i) {
        CountingRenderer renderer;
        renderer.generateContext = &context;
        addShapeTreeToRenderer(*dynamic_cast<GenerateContextImpl&>(context).getShapeTree(i), renderer);
        rendered.push_back(renderer.meshes);
    };
    ASSERT_EQ(request.run(shapes.list, 0).status, mox::STATUS_OK);
    const std::vector<std::size_t> inlineCounts = rendered;
    ASSERT_EQ(inlineCounts.size(), 40u);
    EXPECT_GT(inlineCounts.front(), 0u);
    for (const std::int32_t workers : {4, 15}) {
        rendered.clear();
        EXPECT_EQ(request.run(shapes.list, workers).status, mox::STATUS_OK) << workers << " workers";
        EXPECT_EQ(rendered, inlineCounts) << workers << " workers";
    }
}

// Encoders hand pieces of their work to the request's threads while the window derives ahead (and
// with no workers, on the calling thread): each piece runs once, what they make is the same at
// every worker count, and a failing piece ends the encode of its shape with the failure of the
// lowest-numbered failing piece, without ending a worker. The tasks say whether workers run them.
TEST(LookAhead, EncoderPiecesRunOnTheRequestsThreads) {
    Shapes shapes(24);
    Request request;
    std::vector<std::uint64_t> made;
    std::atomic<std::size_t> runs{0};
    std::size_t onWorkers = 0;
    request.script->onEncode = [&](moxx::GenerateContext& context, std::size_t i) {
        if (context.getEncodeTasks().runsOnWorkers())
            ++onWorkers;
        auto leaves = moxx::LeafIterator::create(context, i);
        std::size_t count = 0;
        while (leaves->getNext())
            ++count;
        std::vector<std::uint64_t> slots(64, 0);
        context.getEncodeTasks().run(slots.size(), [&](std::size_t k) {
            ++runs;
            if (i == 7 && (k == 40 || k == 17 || k == 60))
                throw std::runtime_error("piece " + std::to_string(k) + " failed");
            std::uint64_t value = i * 1000 + k + count;
            for (int round = 0; round < 2000; ++round)
                value = value * 6364136223846793005ull + 1442695040888963407ull;
            slots[k] = value;
        });
        made.insert(made.end(), slots.begin(), slots.end());
    };
    const Outcome expected = request.run(shapes.list, 0);
    const std::vector<std::uint64_t> inlineMade = made;
    ASSERT_EQ(runs, 24u * 64u);
    ASSERT_EQ(inlineMade.size(), 23u * 64u);
    EXPECT_EQ(onWorkers, 0u);
    ASSERT_EQ(expected.errors.size(), 1u);
    EXPECT_EQ(std::get<0>(expected.errors[0]), 7u);
    EXPECT_NE(std::get<2>(expected.errors[0]).find(L"piece 17 failed"), std::wstring::npos)
        << std::get<2>(expected.errors[0]);
    for (const std::int32_t workers : {1, 4, 15}) {
        made.clear();
        runs = 0;
        onWorkers = 0;
        EXPECT_EQ(request.run(shapes.list, workers), expected) << workers << " workers";
        EXPECT_EQ(runs, 24u * 64u) << workers << " workers";
        EXPECT_EQ(made, inlineMade) << workers << " workers";
        EXPECT_EQ(onWorkers, 24u) << workers << " workers";
    }
}

// What an encoder hands over to let go of later is let go of exactly once, before the request
// returns: with workers on the window's pumps or when the window goes, never inside the hand-over
// on the encoder's thread; without workers at once, there. The files are those of the inline
// request.
TEST(LookAhead, HandedOverObjectsAreLetGoOfOnceBeforeTheRequestEnds) {
    struct Held {
        Held(std::atomic<std::size_t>& count, std::atomic<std::size_t>& onCaller)
            : count(count), onCaller(onCaller), caller(std::this_thread::get_id()), payload(4096, 7) {}
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
        std::atomic<std::size_t>& count;
        std::atomic<std::size_t>& onCaller;
        const std::thread::id caller;
        std::vector<std::uint64_t> payload;
        ~Held() {
            ++count;
            if (std::this_thread::get_id() == caller)
                ++onCaller;
        }
    };
    constexpr std::size_t SHAPES = 24, PER_SHAPE = 3;
    Shapes shapes(SHAPES);
    Request request;
    std::atomic<std::size_t> released{0}, onCaller{0};
    std::size_t laterTasks = 0, freedInHandOver = 0;
    const auto journal = request.script->onEncode;
    request.script->onEncode = [&](moxx::GenerateContext& context, std::size_t i) {
        journal(context, i);
        moxx::EncodeTasks& tasks = context.getEncodeTasks();
        laterTasks += tasks.releasesLater() ? 1 : 0;
        for (std::size_t k = 0; k < PER_SHAPE; ++k) {
            const std::size_t before = onCaller;
            tasks.releaseLater(std::make_shared<Held>(released, onCaller));
            freedInHandOver += onCaller - before;
        }
    };
    const Outcome expected = request.run(shapes.list, 0);
    EXPECT_EQ(laterTasks, 0u);
    EXPECT_EQ(released, SHAPES * PER_SHAPE);
    EXPECT_EQ(freedInHandOver, SHAPES * PER_SHAPE);
    for (const std::int32_t workers : {1, 4, 15}) {
        released = 0;
        onCaller = 0;
        laterTasks = 0;
        freedInHandOver = 0;
        EXPECT_EQ(request.run(shapes.list, workers), expected) << workers << " workers";
        EXPECT_EQ(laterTasks, SHAPES) << workers << " workers";
        EXPECT_EQ(released, SHAPES * PER_SHAPE) << workers << " workers";
        EXPECT_EQ(freedInHandOver, 0u) << workers << " workers";
    }
}

// What an encoder prepares of each tree may be made on the worker that derived it, ahead of the
// shape's turn: each shape is prepared once, the encoder sees the same results and the same
// failures at the same turns at every worker count (a failed derivation and a failed preparation
// each fail their shape only), and a cancellation while preparations run ahead ends cleanly.
TEST(LookAhead, PreparationsMadeAheadReachTheirShapesTurn) {
    struct LeafNames final : moxx::ShapePreparation {
        mutable std::atomic<std::size_t> made{0};
        std::shared_ptr<void> prepare(moxx::LeafIterator& leaves, std::size_t i) const override {
            ++made;
            if (i == 9)
                throw std::runtime_error("preparing shape 9 failed");
            auto names = std::make_shared<std::wstring>();
            while (auto leaf = leaves.getNext())
                *names += L" " + std::to_wstring(leaf->getID()) + L" " + moxx::ShapeUtils::getRuleName(*leaf);
            return names;
        }
    };
    Shapes shapes(20);
    shapes.owned[5]->startRule = L"Missing";
    Request request;
    std::shared_ptr<LeafNames> preparation;
    request.script->onEncode = [&](moxx::GenerateContext& context, std::size_t i) {
        if (i == 0)
            context.prepareAhead(preparation);
        const auto names = std::static_pointer_cast<std::wstring>(context.takePrepared(*preparation, i));
        request.script->journal->push_back(L"tree " + std::to_wstring(i) + L":" + *names);
    };
    preparation = std::make_shared<LeafNames>();
    const Outcome expected = request.run(shapes.list, 0);
    ASSERT_EQ(expected.errors.size(), 2u);
    EXPECT_EQ(std::get<0>(expected.errors[0]), 5u);
    EXPECT_EQ(std::get<1>(expected.errors[0]), mox::STATUS_UNKNOWN_RULE);
    EXPECT_EQ(std::get<0>(expected.errors[1]), 9u);
    EXPECT_NE(std::get<2>(expected.errors[1]).find(L"preparing shape 9 failed"), std::wstring::npos);
    EXPECT_EQ(preparation->made, 19u);
    for (const std::int32_t workers : {1, 4, 15}) {
        preparation = std::make_shared<LeafNames>();
        EXPECT_EQ(request.run(shapes.list, workers), expected) << workers << " workers";
        EXPECT_EQ(preparation->made, 19u) << workers << " workers";
    }
    preparation = std::make_shared<LeafNames>();
    request.callbacks.answers = {mox::Callbacks::CANCEL};
    EXPECT_EQ(request.run(shapes.list, 4).status, mox::STATUS_CANCELED);
    EXPECT_LE(preparation->made, 1u + LOOK_AHEAD_PER_WORKER * 4u);
}

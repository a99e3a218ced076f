// Derivations of real initial shapes: the rule file served by the test adaptor, the derivation
// context built from the shape, the tree read through the generate context and the leaf
// iterator, and whole generate requests.
#include "../generate/GenerateTestSupport.h"
#include "ContextTestSupport.h"
#include "DerivationTestSupport.h"

#include "generate/GenerateContextImpl.h"
#include "generate/GenerateShapeTree.h"
#include "mox/Cache.h"
#include "mox/Generate.h"
#include "moxx/Shape.h"
#include "moxx/ShapeIterator.h"
#include "moxx/StatusException.h"
#include "testsupport/RecordingEncoder.h"
#include "vm/DerivationContext.h"

#include <gtest/gtest.h>

using namespace derivationtest;
using namespace derivtest;

namespace {

// The library is declared first, so it is up before the constructor stores the rule file and goes
// down after the shape and attributes. The shape points at the attributes member beside it, so an
// object of this type must stay where it was built.
struct EndToEnd {
    backendtest::Started library;
    TestInitialShape shape;
    FakeAttributeMap attributes;

    explicit EndToEnd(const std::string& rules = fanOutFile(), const wchar_t* startRule = L"Lot") {
        // The constructor leaves the shape's rule file at its default, so this path has to match
        // the one a TestInitialShape starts with.
        putRule(L"test:/rule.lbc", rules);
        shape.geometry = lot();
        shape.attributes = &attributes;
        shape.startRule = startRule;
    }

    // Derives directly on the caller's executor, without a Request or iterator, so a test can
    // inspect the whole tree and the executor afterwards.
    std::unique_ptr<ShapeTree> derive(util::ThreadedExecutor& executor) {
        return generateShapeTree(executor, shape, nullptr, nullptr, {}, 0, 0, false, false);
    }
};

// A request context over the one test shape.
struct Request {
    explicit Request(const moxx::InitialShape& shape, std::size_t workers = 0, mox::Callbacks* callbacks = nullptr,
                     mox::Cache* cache = nullptr) {
        const mox::InitialShape* shapes[] = {&shape};
        context = std::make_unique<GenerateContextImpl>(shapes, nullptr, 1, callbacks, cache,
                                                        std::vector<std::vector<const mox::OcclusionSet*>>{});
        // Tree caching is switched on only when the test supplies a cache.
        context->cacheShapeTree = cache != nullptr;
        context->executor = util::acquireExecutor(workers);
        // Wraps the real derivation to count its runs. The lambda captures this, so a Request must
        // not be moved or copied.
        context->deriveTree = [this](GenerateContextImpl& c, std::size_t i) {
            ++derivations;
            return deriveShapeTreeOf(c, i);
        };
    }
    std::unique_ptr<GenerateContextImpl> context;
    // Stays unchanged when a tree comes from the context's current tree or from the cache, which
    // is how the tests detect reuse.
    int derivations = 0;
};

} // namespace

TEST(DerivationEndToEnd, UnknownStartRuleFailsBeforeATreeExists) {
    EndToEnd e(fanOutFile(), L"Missing");
    util::ThreadedExecutor executor(2);
    try {
        e.derive(executor);
        FAIL() << "no failure";
    } catch (const moxx::StatusException& failure) {
        EXPECT_EQ(failure.getStatus(), mox::STATUS_UNKNOWN_RULE);
    }
    Request request(e.shape, 2);
    EXPECT_THROW(moxx::LeafIterator::create(*request.context, 0), moxx::StatusException);
    // The failed attempt must not leave a half-made tree behind as the current one.
    EXPECT_FALSE(request.context->currentTree);
    // Checks the local executor used by the direct derivation above; the request acquired its own.
    EXPECT_TRUE(executor.isClear());
}

TEST(DerivationEndToEnd, SameTreeForEveryWorkerCountWithLocalEdits) {
    EndToEnd e;
    // A local edit on a shape that does not exist: every machine tracks and asks for its path.
    e.attributes.number(L"/shapeTree/localEdits/0;9;9;(0);height", 9.0);
    std::unique_ptr<Snapshot> reference;
    for (std::size_t workers : {0u, 1u, 4u, 15u}) {
        util::ThreadedExecutor executor(workers);
        auto tree = e.derive(executor);
        // The edit matches no shape but still has to count, or the comparison below would run
        // without local edit tracking.
        ASSERT_TRUE(tree->derivationContext->hasLocalEdits());
        // These are 3237 shapes plus the unused slot 0, as ids start at 1. A Part at depth 5
        // counts 2 with its leaf copy, and each level up counts 1 plus three times the level
        // below: 7, 22, 67, 202, 607. The ten Parts start at 0 four times, and at 1 and 2 three
        // times each: 2428 + 606 + 201 = 3235. Lot and Fail make 3237; "NIL" shapes take no slot.
        ASSERT_EQ(tree->shapesById.size(), 3238u) << workers;
        const Snapshot s = snapshot(*tree);
        // The run with 0 workers comes first and sets the reference for the other worker counts.
        if (!reference) {
            reference = std::make_unique<Snapshot>(s);
            continue;
        }
        EXPECT_TRUE(s == *reference) << workers;
    }
}

TEST(DerivationEndToEnd, LeafIteratorsShareTheCurrentTree) {
    // Lot makes no successors, so the tree is the root with id 1 and its leaf copy with id 2.
    EndToEnd e(ruleFile({"Lot()V"}, method("Lot", "()V", "")));
    Request request(e.shape, 4);
    auto first = moxx::LeafIterator::create(*request.context, 0);
    auto second = moxx::LeafIterator::create(*request.context, 0);
    // The second iterator finds the tree that the first one left in the context.
    EXPECT_EQ(request.derivations, 1);
    auto a = first->getNext();
    auto b = second->getNext();
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_EQ(a->getID(), 2);
    EXPECT_EQ(b->getID(), 2);
    // An exhausted iterator has to keep returning null. Its position is its own and does not move
    // the second iterator.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(first->getNext());
    // The iterator keeps its tree when the context lets go of it.
    request.context->currentTree.reset();
    EXPECT_EQ(second->getNext(), nullptr);
    EXPECT_EQ(b->getParentID(), 1);
    // The request holds one shape, so index 1 is out of range.
    EXPECT_THROW(moxx::LeafIterator::create(*request.context, 1), std::out_of_range);
}

TEST(DerivationEndToEnd, LeafViewsHoldTheirTreeUntilTheLastOfThemGoes) {
    // 117 leaves: views made in a full block and in part of a second one.
    EndToEnd e(fanOutFile(4, 3));
    Request request(e.shape);
    auto leaves = moxx::LeafIterator::create(*request.context, 0);
    std::vector<std::shared_ptr<moxx::Shape>> views;
    while (auto view = leaves->getNext())
        views.push_back(view);
    // Guards the premise of the test: with too few views there would be no second block to check.
    ASSERT_GT(views.size(), 64u);
    // A weak pointer observes the tree without keeping it alive. The context and the iterator then
    // let go, so the views are its only owners.
    const std::weak_ptr<ShapeTree> tree = request.context->currentTree;
    request.context->currentTree.reset();
    leaves.reset();
    // The last view, in the block that was not filled, keeps the tree alone.
    std::shared_ptr<moxx::Shape> last = views.back();
    // The copy in last has to be taken before this, otherwise the tree would go with the vector.
    views.clear();
    EXPECT_FALSE(tree.expired());
    EXPECT_GT(last->getID(), 0);
    last.reset();
    EXPECT_TRUE(tree.expired());
}

TEST(DerivationEndToEnd, GenerateRequestPullsEveryLeaf) {
    EndToEnd e(fanOutFile(2, 3));
    auto script = std::make_shared<testsupport::EncoderScript>();
    std::size_t leaves = 0;
    script->onEncode = [&](moxx::GenerateContext& context, std::size_t i) {
        auto it = moxx::LeafIterator::create(context, i);
        while (it->getNext())
            ++leaves;
    };
    testsupport::registerRecordingEncoder(L"Leaves", script);
    const gentest::MapPtr options = gentest::emptyMap();
    const mox::InitialShape* shapes[] = {&e.shape};
    const wchar_t* ids[] = {L"Leaves"};
    const mox::AttributeMap* optionList[] = {options.get()};
    mox::AttributeMapBuilder* builder = mox::AttributeMapBuilder::create();
    builder->setInt(L"numberWorkerThreads", 4);
    moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> generateOptions(builder->createAttributeMap());
    builder->destroy();
    gentest::DriverCallbacks callbacks;
    EXPECT_EQ(mox::generate(shapes, 1, nullptr, ids, 1, optionList, &callbacks, nullptr, nullptr, nullptr,
                            generateOptions.get()),
              mox::STATUS_OK);
    // The failing rule run is recorded on its own shape in the tree, so it neither reaches the
    // callbacks nor spoils the OK status of the request.
    EXPECT_TRUE(callbacks.errors.empty());
    // Fail, and per Part subtree (depths 0, 1, 2 from Lot) 9, 3 and 1 leaf copies.
    EXPECT_EQ(leaves, 1u + 9u + 3u + 1u);
}

TEST(DerivationEndToEnd, CachedTreeOutlivesTheCallbacksOfItsRequest) {
    EndToEnd e(fanOutFile(1, 2));
    moxx::MOXUtils::ObjectPtr<mox::CacheObject> cache(mox::CacheObject::create(mox::CacheObject::CACHE_TYPE_DEFAULT));
    {
        // Declared before the request that uses them, so they are destroyed after it but before
        // the second request starts.
        auto callbacks = std::make_unique<gentest::DriverCallbacks>();
        Request first(e.shape, 2, callbacks.get(), cache.get());
        // Derives the tree and leaves it in the cache for the second request.
        first.context->getShapeTree(0);
        EXPECT_EQ(first.derivations, 1);
    }
    // The first request's callbacks are gone; the second reads every view of the stored tree.
    gentest::DriverCallbacks callbacks;
    Request second(e.shape, 2, &callbacks, cache.get());
    auto it = moxx::LeafIterator::create(*second.context, 0);
    // No derivation ran, so the tree being read is the stored one.
    EXPECT_EQ(second.derivations, 0);
    std::size_t leaves = 0, errors = 0;
    while (auto shape = it->getNext()) {
        ++leaves;
        errors += shape->getLumoErrors().size();
        // Id 1 is the root, which has successors here and so cannot be a leaf.
        EXPECT_GT(shape->getID(), 1);
    }
    // With depth 1, Part(0) gives three leaves and Part(1) gives one; Fail is the fifth and
    // carries the single error.
    EXPECT_EQ(leaves, 5u);
    EXPECT_EQ(errors, 1u);
}

TEST(DerivationEndToEnd, FailedDerivationIsAGenerateErrorOfItsShape) {
    EndToEnd e(fanOutFile(1, 1), L"Missing");
    auto script = std::make_shared<testsupport::EncoderScript>();
    // The exception from create() leaves the encoder uncaught, and generate has to turn it into an
    // error of that shape.
    script->onEncode = [](moxx::GenerateContext& context, std::size_t i) { moxx::LeafIterator::create(context, i); };
    testsupport::registerRecordingEncoder(L"Leaves", script);
    const gentest::MapPtr options = gentest::emptyMap();
    const mox::InitialShape* shapes[] = {&e.shape};
    const wchar_t* ids[] = {L"Leaves"};
    const mox::AttributeMap* optionList[] = {options.get()};
    gentest::DriverCallbacks callbacks;
    // The request as a whole reports an incomplete result, while the cause, the unknown rule,
    // arrives through the callbacks. Progress must still end at 100.
    EXPECT_EQ(mox::generate(shapes, 1, nullptr, ids, 1, optionList, &callbacks, nullptr, nullptr, nullptr, nullptr),
              mox::STATUS_NOT_ALL_IS_GENERATED);
    ASSERT_EQ(callbacks.errors.size(), 1u);
    EXPECT_EQ(callbacks.errors[0].status, mox::STATUS_UNKNOWN_RULE);
    EXPECT_EQ(callbacks.progressValues.back(), 100.0f);
}

TEST(DerivationEndToEnd, ShapesOfTwoRuleFilesInOneRequestEachGetTheirOwnRules) {
    backendtest::Started library;
    putRule(L"test:/deep.lbc", fanOutFile(2, 3));
    putRule(L"test:/flat.lbc", fanOutFile(1, 2));
    // Runs of the same file, then alternating: each deriving thread's last file changes often.
    const std::vector<bool> deep = {true, true, false, false, true, false, true, false, false, true, true, false};
    // Sized once up front, because the pointers collected below lead into this vector and a later
    // growth would break them.
    std::vector<TestInitialShape> shapes(deep.size());
    std::vector<const mox::InitialShape*> pointers;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        shapes[i].ruleFile = deep[i] ? L"test:/deep.lbc" : L"test:/flat.lbc";
        shapes[i].startRule = L"Lot";
        shapes[i].geometry = lot();
        pointers.push_back(&shapes[i]);
    }
    // One counter per shape index, so encode calls for different shapes do not write to the same
    // element.
    std::vector<std::size_t> leaves(shapes.size());
    auto script = std::make_shared<testsupport::EncoderScript>();
    script->onEncode = [&](moxx::GenerateContext& context, std::size_t i) {
        auto it = moxx::LeafIterator::create(context, i);
        while (it->getNext())
            ++leaves[i];
    };
    testsupport::registerRecordingEncoder(L"Leaves", script);
    const gentest::MapPtr options = gentest::emptyMap();
    const wchar_t* ids[] = {L"Leaves"};
    const mox::AttributeMap* optionList[] = {options.get()};
    moxx::MOXUtils::ObjectPtr<mox::CacheObject> cache(mox::CacheObject::create(mox::CacheObject::CACHE_TYPE_DEFAULT));
    for (int workers : {0, 1, 4}) {
        // The cache object outlives the loops, so later cached runs can meet what earlier ones
        // stored, also under another worker count.
        for (mox::Cache* withCache : {static_cast<mox::Cache*>(nullptr), static_cast<mox::Cache*>(cache.get())}) {
            // The encoder only adds to the counters, so they have to start from zero in each run.
            std::fill(leaves.begin(), leaves.end(), 0);
            mox::AttributeMapBuilder* builder = mox::AttributeMapBuilder::create();
            builder->setInt(L"numberWorkerThreads", workers);
            moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> generateOptions(builder->createAttributeMap());
            builder->destroy();
            gentest::DriverCallbacks callbacks;
            ASSERT_EQ(mox::generate(pointers.data(), pointers.size(), nullptr, ids, 1, optionList, &callbacks,
                                    withCache, nullptr, nullptr, generateOptions.get()),
                      mox::STATUS_OK);
            EXPECT_TRUE(callbacks.errors.empty());
            // The expected counts differ, so a shape derived with the other file's rules shows up.
            // The deep file gives 9 + 3 + 1 leaf copies plus Fail, 14 in all; the flat one gives 3
            // + 1 plus Fail, 5 in all.
            for (std::size_t i = 0; i < shapes.size(); ++i)
                EXPECT_EQ(leaves[i], deep[i] ? 14u : 5u) << "shape " << i << ", " << workers << " workers";
        }
    }
}

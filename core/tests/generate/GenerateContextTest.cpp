/*
 * Checks how a context finds the shape tree of an initial shape: from its current tree, from the
 * cache, or by calling the deriver. A staged deriver replaces real derivation and records the
 * index of each successful call, so that record tells a reused tree from a fresh one. A request
 * owns its callbacks and context but borrows the shapes, the cache and the staged record, which
 * are therefore declared before it. Two more tests cover the executor's return to its pool and the
 * occluder form of the constructor.
 */
#include "GenerateTestSupport.h"

#include "generate/GenerateContextImpl.h"
#include "generate/ShapeTree.h"
#include "generate/ThreadedExecutor.h"
#include "mox/Cache.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace gentest;

namespace {

using CachePtr = moxx::MOXUtils::ObjectPtr<mox::CacheObject>;

// Stages derivations: counts them per initial shape and makes a one-shape tree, or throws.
struct StagedDerivations {
    std::vector<std::size_t> derived;
    bool fail = false;

    // The returned function captures this object by address, so the object must stay in place and
    // outlive the context that holds the function.
    GenerateContextImpl::TreeDeriver deriver() {
        return [this](GenerateContextImpl&, std::size_t i) -> std::unique_ptr<ShapeTree> {
            // Throws before the index is recorded, so a failed call leaves no trace in derived.
            if (fail)
                throw std::runtime_error("derivation failed");
            derived.push_back(i);
            return std::make_unique<ShapeTree>(nullptr, Shape());
        };
    }
};

MapPtr cacheKeyMap(const wchar_t* key) {
    mox::AttributeMapBuilder* builder = mox::AttributeMapBuilder::create();
    builder->setString(L"/cache/key", key);
    MapPtr map(builder->createAttributeMap());
    builder->destroy();
    return map;
}

struct Request {
    Request(const std::vector<const mox::InitialShape*>& shapes, mox::Cache* cache, StagedDerivations& staged,
            bool cacheTrees)
        : context(shapes.data(), nullptr, shapes.size(), &callbacks, cache, {}) {
        context.cacheShapeTree = cacheTrees;
        context.deriveTree = staged.deriver();
    }
    // Declared ahead of context, so it is constructed before the context uses its address and
    // destroyed after the context.
    DriverCallbacks callbacks;
    GenerateContextImpl context;
};

} // namespace

TEST(GenerateContext, CurrentTreeIsSharedUntilAnotherShapeIsAsked) {
    for (bool cacheTrees : {false, true}) {
        CachePtr cache(mox::CacheObject::create(mox::CacheObject::CACHE_TYPE_DEFAULT));
        StagedDerivations staged;
        const ShapePtr s0 = makeShape(), s1 = makeShape();
        Request request({s0.get(), s1.get()}, cache.get(), staged, cacheTrees);
        auto first = request.context.getShapeTree(0);
        auto second = request.context.getShapeTree(0);
        EXPECT_EQ(first, second);
        request.context.getShapeTree(1);
        auto again = request.context.getShapeTree(0);
        // Asking for shape 1 displaces the current tree of shape 0. The third request for 0 then
        // finds it in the cache (derivations 0, 1) or has to derive it again (0, 1, 0).
        if (cacheTrees) {
            EXPECT_EQ(staged.derived, std::vector<std::size_t>({0, 1}));
            EXPECT_EQ(again, first);
        } else {
            EXPECT_EQ(staged.derived, std::vector<std::size_t>({0, 1, 0}));
            // first still holds the old tree, so a new one cannot have the same address and the
            // comparison is reliable.
            EXPECT_NE(again, first);
        }
    }
}

TEST(GenerateContext, LaterRequestTakesTheTreeStoredUnderTheSameCacheKey) {
    CachePtr cache(mox::CacheObject::create(mox::CacheObject::CACHE_TYPE_DEFAULT));
    const MapPtr keyed = cacheKeyMap(L"block 7");
    StagedDerivations staged;
    std::shared_ptr<ShapeTree> stored;
    {
        const ShapePtr s = makeShape(L"Lot", keyed.get());
        auto request =
            std::make_unique<Request>(std::vector<const mox::InitialShape*>{s.get()}, cache.get(), staged, true);
        // Kept beyond the request, so the pointer comparison below is made against a tree that is
        // still alive.
        stored = request->context.getShapeTree(0);
    }
    // The first request and its callbacks are gone; the second reads the stored tree.
    const ShapePtr other = makeShape(L"Lot", keyed.get());
    Request second({other.get()}, cache.get(), staged, true);
    EXPECT_EQ(second.context.getShapeTree(0), stored);
    EXPECT_EQ(staged.derived.size(), 1u);

    // A shape without the key has a key of its own, also at an address that another shape had.
    const void* address = nullptr;
    {
        const ShapePtr plain = makeShape();
        address = plain.get();
        Request request({plain.get()}, cache.get(), staged, true);
        request.context.getShapeTree(0);
    }
    ShapePtr reused = makeShape();
    std::vector<ShapePtr> tries;
    // Rejected shapes are held in tries, so their addresses stay taken and each attempt gets
    // another one. If 64 attempts miss the old address, the count below must still hold.
    while (reused.get() != address && tries.size() < 64) {
        tries.push_back(std::move(reused));
        reused = makeShape();
    }
    Request later({reused.get()}, cache.get(), staged, true);
    later.context.getShapeTree(0);
    // One derivation each for the keyed shape, for plain, and for the last shape.
    EXPECT_EQ(staged.derived.size(), 3u);
}

TEST(GenerateContext, FailedDerivationLeavesNoTreeAndNoEntry) {
    CachePtr cache(mox::CacheObject::create(mox::CacheObject::CACHE_TYPE_DEFAULT));
    const MapPtr keyed = cacheKeyMap(L"failing");
    const ShapePtr s = makeShape(L"Lot", keyed.get());
    StagedDerivations staged;
    staged.fail = true;
    Request request({s.get()}, cache.get(), staged, true);
    EXPECT_THROW(request.context.getShapeTree(0), std::runtime_error);
    EXPECT_FALSE(request.context.currentTree);
    EXPECT_EQ(cache->getTransientBlob(mox::CT_SHAPETREE, L"failing"), nullptr);
    staged.fail = false;
    EXPECT_TRUE(request.context.getShapeTree(0));
    // Only the second attempt is counted, since the first threw before recording its index.
    EXPECT_EQ(staged.derived.size(), 1u);
}

TEST(GenerateContext, CachedTreeIsReleasedByTheCacheAfterFlush) {
    CachePtr cache(mox::CacheObject::create(mox::CacheObject::CACHE_TYPE_DEFAULT));
    const MapPtr keyed = cacheKeyMap(L"flushed");
    const ShapePtr s = makeShape(L"Lot", keyed.get());
    StagedDerivations staged;
    // A weak pointer, because a shared one would itself keep the tree alive after the flush.
    std::weak_ptr<ShapeTree> watch;
    {
        Request request({s.get()}, cache.get(), staged, true);
        watch = request.context.getShapeTree(0);
    }
    // Nobody holds the entry any more, so a flush frees the tree.
    EXPECT_FALSE(watch.expired());
    cache->flushAll();
    EXPECT_TRUE(watch.expired());
}

TEST(GenerateContext, ExecutorGoesBackToThePoolOnce) {
    StagedDerivations staged;
    const ShapePtr s = makeShape();
    {
        Request request({s.get()}, nullptr, staged, false);
        request.context.executor = util::acquireExecutor(2);
    }
    // The context's destruction at the end of the block gave the executor back; a second return
    // would show as 2.
    EXPECT_EQ(util::pooledExecutorCount(2), 1u);
    // Leaves no executor behind for other tests in this process that count pooled ones.
    util::destroyExecutorPool();
}

TEST(GenerateContext, OccluderRequestHasNoHandlesOrSets) {
    const ShapePtr s0 = makeShape(), s1 = makeShape();
    const mox::InitialShape* shapes[] = {s0.get(), nullptr};
    StubOcclusionSet target;
    DriverCallbacks callbacks;
    GenerateContextImpl context(shapes, 2, &callbacks, nullptr, &target);
    EXPECT_EQ(context.getInitialShapeCount(), 2u);
    EXPECT_NE(context.getInitialShape(0), nullptr);
    EXPECT_EQ(context.getInitialShape(1), nullptr);
    EXPECT_EQ(context.getTargetOcclusionSet(), &target);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(context.getOcclusionHandle(i), 0u);
        EXPECT_TRUE(context.getOcclusionSets(i).empty());
    }
    // The null shape can be queried and answers with null, 0 or an empty list, but asking for its
    // tree throws.
    EXPECT_THROW(context.getShapeTree(1), std::invalid_argument);
}

/*
 * Serves the shape trees of one request, holding one current tree at a time. A request for another
 * index drops the current tree, then asks the cache if that is enabled, and otherwise derives,
 * either directly or through the look-ahead window. The window's workers can also run the
 * registered preparations on a tree; those results arrive with the tree and are handed out once by
 * takePrepared. Preparations without a waiting result run on the spot.
 */
#include "generate/GenerateContextImpl.h"

#include "generate/LeafIterators.h"
#include "generate/LookAheadWindow.h"
#include "generate/ShapeTree.h"
#include "generate/ShapeTreeDerivation.h"
#include "generate/ThreadedExecutor.h"
#include "mox/Cache.h"
#include "moxx/InitialShape.h"
#include "moxx/ShapePreparation.h"
#include "resources/TypedTransientCacheEntry.h"

#include <stdexcept>

namespace {

using TreeEntry = resources::TypedTransientCacheEntry<ShapeTree>;

} // namespace

// Both constructors store the plain function pointer in deriveTree; derive() later recognizes the
// default by exactly that pointer.
GenerateContextImpl::GenerateContextImpl(const mox::InitialShape* const* shapes, const std::uint64_t* handles,
                                         std::size_t count, mox::Callbacks* callbacks, mox::Cache* cache,
                                         const std::vector<std::vector<const mox::OcclusionSet*>>& sets)
    : moxx::GenerateContext(shapes, handles, count, callbacks, cache, sets), deriveTree(&deriveShapeTreeOf) {}

GenerateContextImpl::GenerateContextImpl(const mox::InitialShape* const* shapes, std::size_t count,
                                         mox::Callbacks* callbacks, mox::Cache* cache, mox::OcclusionSet* target)
    : moxx::GenerateContext(shapes, count, callbacks, cache, target), deriveTree(&deriveShapeTreeOf) {}

GenerateContextImpl::~GenerateContextImpl() {
    // Goes first because the window works on this context and on the executor, both of which are
    // given up below.
    lookAhead.reset();
    // The last tree is freed on the workers before they go back to the pool: for a large single
    // tree that is a third of the request's time on one thread otherwise.
    if (executor != nullptr && currentTree && currentTree.use_count() == 1 && !executor->isBroken())
        freeShapesOn(*executor, *currentTree);
    // Comes after the last use of the workers here. Null is accepted, and a broken executor is
    // deleted rather than pooled.
    util::releaseExecutor(executor);
    executor = nullptr;
    currentTree.reset();
}

std::shared_ptr<ShapeTree> GenerateContextImpl::getShapeTree(std::size_t i) {
    // The index alone would not do: currentIndex is 0 before any tree exists and keeps its old
    // value after a failed derivation.
    if (currentTree && i == currentIndex)
        return currentTree;
    if (lookAhead)
        lookAhead->release(std::move(currentTree));
    // Tree and prepared results are cleared before anything below can throw, so a failure cannot
    // leave an old tree or another shape's results behind.
    currentTree.reset();
    currentPrepared.clear();
    if (i >= getInitialShapeCount() || getInitialShape(i) == nullptr)
        throw std::invalid_argument("GenerateContextImpl::getShapeTree : no initial shape at index " +
                                    std::to_string(i));
    // On a cache hit nothing is derived and currentPrepared stays empty, so takePrepared then runs
    // its preparation directly.
    if (cacheShapeTree && cache != nullptr)
        currentTree = takeFromCacheOrDerive(i);
    else
        currentTree = derive(i);
    currentIndex = i;
    return currentTree;
}

std::shared_ptr<ShapeTree> GenerateContextImpl::takeFromCacheOrDerive(std::size_t i) {
    // The key of the shape itself: its "/cache/key" or a key unique to that shape object. It does
    // not take the tracking switches or occlusion sets into account.
    const wchar_t* key = getInitialShape(i)->getCacheKey();
    std::shared_ptr<ShapeTree> tree;
    if (const void* held = cache->getTransientBlob(mox::CT_SHAPETREE, key)) {
        const TreeEntry* entry = TreeEntry::fromBlob(held);
        if (entry != nullptr)
            tree = entry->content;
        // Released only once the shared pointer is copied out, since the entry is not to be
        // touched afterwards. The copy keeps the tree alive by itself.
        cache->releaseTransientBlob(mox::CT_SHAPETREE, key);
        if (tree)
            return tree;
    }
    tree = derive(i);
    auto made = std::make_unique<TreeEntry>(tree, std::wstring());
    const void* kept = cache->insertTransientBlob(mox::CT_SHAPETREE, key, made->asBlob());
    // The cache may answer with a different blob than the one offered. In that case made still
    // owns its entry and frees it on return.
    if (kept == made->asBlob())
        (void)made.release(); // the cache owns it now
    // If the cache kept another entry, its tree replaces the one just derived, so that users of
    // the key share a single tree.
    std::shared_ptr<ShapeTree> result = tree;
    if (const TreeEntry* keptEntry = TreeEntry::fromBlob(kept); keptEntry != nullptr && keptEntry->content)
        result = keptEntry->content;
    cache->releaseTransientBlob(mox::CT_SHAPETREE, key);
    return result;
}

std::shared_ptr<ShapeTree> GenerateContextImpl::derive(std::size_t i) {
    using Deriver = std::unique_ptr<ShapeTree> (*)(GenerateContextImpl&, std::size_t);
    // target() gives null when deriveTree holds something of another type, such as a lambda, and
    // the comparison below rules out other functions of the same signature. Either way no window
    // is started.
    const Deriver* deriver = deriveTree.target<Deriver>();
    const bool ownDeriver = deriver != nullptr && *deriver == &deriveShapeTreeOf;
    if (!lookAhead && !lookAheadStopped && ownDeriver && executor != nullptr && executor->getWorkerCount() > 0 &&
        getInitialShapeCount() > 1)
        lookAhead =
            std::make_unique<LookAheadWindow>(*this, *executor, LOOK_AHEAD_PER_WORKER * executor->getWorkerCount());
    // An existing window goes on serving requests after stopLookAhead; the flag only keeps a new
    // one from being created.
    if (lookAhead)
        return lookAhead->derive(i, currentPrepared);
    return deriveTree(*this, i);
}

void GenerateContextImpl::prepareAhead(const std::shared_ptr<const moxx::ShapePreparation>& preparation) {
    // The window's workers read the list without a lock: once it runs, later ones run at the turn.
    if (preparation && !lookAhead)
        preparations.push_back(preparation);
}

std::vector<GenerateContextImpl::Prepared> GenerateContextImpl::prepareOn(ShapeTree& tree, std::size_t i) const {
    std::vector<Prepared> made;
    if (preparations.empty())
        return made;
    // The views share no ownership: the window keeps the tree until the request takes it, and
    // results hold no views.
    const std::shared_ptr<ShapeTree> view(std::shared_ptr<ShapeTree>(), &tree);
    for (const auto& preparation : preparations) {
        // The entry exists before prepare runs, so a failure has a place to be stored and each
        // preparation has its own entry.
        Prepared& entry = made.emplace_back();
        entry.preparation = preparation.get();
        try {
            // An iterator only moves forward, so each preparation gets a fresh one that starts at
            // the first leaf.
            const std::shared_ptr<moxx::LeafIterator> leaves = createLeafIterator(view);
            entry.result = preparation->prepare(*leaves, i);
        } catch (...) {
            entry.failure = std::current_exception();
        }
    }
    return made;
}

std::shared_ptr<void> GenerateContextImpl::takePrepared(const moxx::ShapePreparation& preparation, std::size_t i) {
    // Must come before the search: moving to shape i is what replaces currentPrepared with the
    // results for i.
    const std::shared_ptr<ShapeTree> tree = getShapeTree(i);
    for (Prepared& entry : currentPrepared) {
        if (entry.preparation != &preparation)
            continue;
        Prepared taken = std::move(entry);
        // Emptying the entry makes the result, or its failure, good for one call. A second call
        // for the same preparation finds no match and runs it anew below.
        entry = Prepared();
        if (taken.failure)
            std::rethrow_exception(taken.failure);
        return std::move(taken.result);
    }
    const std::shared_ptr<moxx::LeafIterator> leaves = createLeafIterator(tree);
    return preparation.prepare(*leaves, i);
}

void GenerateContextImpl::stopLookAhead() {
    // Set even without a window, so that a later derive() does not start one.
    lookAheadStopped = true;
    if (lookAhead)
        lookAhead->stop();
}

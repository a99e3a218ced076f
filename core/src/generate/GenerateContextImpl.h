#pragma once

#include "generate/RequestEncodeTasks.h"
#include "moxx/GenerateContext.h"
#include "vm/RuleFileMemo.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class LookAheadWindow;
class ShapeTree;

namespace util {
class ThreadedExecutor;
}

// The generate context of one request as the core sees it: the request's options, the
// executor lent by the pool, and the one current shape tree, derived on demand or taken from
// the cache. Used by the request's thread only. With workers and more than one initial shape,
// the trees of the shapes after the current one are derived ahead on the workers (see
// LookAheadWindow); a replaced deriveTree turns that off.
class GenerateContextImpl final : public moxx::GenerateContext {
public:
    // Derives the tree of initial shape i of the context; replaceable so that tests can count
    // or stage derivations.
    using TreeDeriver = std::function<std::unique_ptr<ShapeTree>(GenerateContextImpl&, std::size_t)>;
    // What one preparation made of one shape ahead of its turn.
    struct Prepared {
        const moxx::ShapePreparation* preparation = nullptr;
        std::shared_ptr<void> result;
        std::exception_ptr failure;
    };

    GenerateContextImpl(const mox::InitialShape* const* shapes, const std::uint64_t* handles, std::size_t count,
                        mox::Callbacks* callbacks, mox::Cache* cache,
                        const std::vector<std::vector<const mox::OcclusionSet*>>& sets);
    GenerateContextImpl(const mox::InitialShape* const* shapes, std::size_t count, mox::Callbacks* callbacks,
                        mox::Cache* cache, mox::OcclusionSet* target);
    // Stops the look-ahead and waits for it, gives the executor back to the pool, then lets go
    // of the current tree.
    ~GenerateContextImpl() override;

    // The tree of initial shape i: the current one when i is the current index, else taken from
    // the cache (with cacheShapeTree) or derived. A failed derivation leaves no current tree and
    // no cache entry. std::invalid_argument for an index without an initial shape.
    std::shared_ptr<ShapeTree> getShapeTree(std::size_t i);

    mox::OcclusionSet* getTargetOcclusionSet() const { return targetOcclusionSet; }

    // No more trees are derived ahead (cancellation); asked-for trees are still derived.
    void stopLookAhead();
    // The lent executor when encoders may hand it commands of their own: not while the workers
    // derive ahead, whose commands come back through the same completion queue.
    util::ThreadedExecutor* executorForEncoders() const { return lookAhead ? nullptr : executor; }
    // The window deriving ahead, once the first tree was asked for with workers; else null.
    LookAheadWindow* lookAheadWindow() const { return lookAhead.get(); }
    moxx::EncodeTasks& getEncodeTasks() override { return encodeTasks; }
    void prepareAhead(const std::shared_ptr<const moxx::ShapePreparation>& preparation) override;
    std::shared_ptr<void> takePrepared(const moxx::ShapePreparation& preparation, std::size_t i) override;
    // Runs the preparations given ahead on tree, the tree of initial shape i (any thread; the
    // window calls it right after deriving). Failures are kept with their preparation.
    std::vector<Prepared> prepareOn(ShapeTree& tree, std::size_t i) const;

    bool cacheShapeTree = false;
    bool trackAttributeAccessLocations = false;
    bool trackReadAttributes = false;
    util::ThreadedExecutor* executor = nullptr;
    TreeDeriver deriveTree;
    // The request thread's, for its own derivations.
    RuleFileMemo requestRuleFile;

private:
    std::shared_ptr<ShapeTree> takeFromCacheOrDerive(std::size_t i);
    std::shared_ptr<ShapeTree> derive(std::size_t i);

    std::unique_ptr<LookAheadWindow> lookAhead;
    bool lookAheadStopped = false;
    // Given before the window started, read by its workers: fixed from then on.
    std::vector<std::shared_ptr<const moxx::ShapePreparation>> preparations;
    RequestEncodeTasks encodeTasks{*this};

public:
    // Written for every shape by the request's thread, on lines of their own: the lines before
    // hold what the workers read for every derivation, and sharing one made the request's thread
    // wait for its line back from them at every shape.
    alignas(64) std::uint64_t currentIndex = 0;
    std::shared_ptr<ShapeTree> currentTree;

private:
    // What was prepared ahead for the current tree, and not taken yet.
    std::vector<Prepared> currentPrepared;
};

// The derivation of the request's tree for initial shape i, on the context's executor.
std::unique_ptr<ShapeTree> deriveShapeTreeOf(GenerateContextImpl& context, std::size_t i);
// The same on the given executor, with the calling thread's rule-file memo; safe on any thread
// while the context lives.
std::unique_ptr<ShapeTree> deriveShapeTreeOn(GenerateContextImpl& context, std::size_t i,
                                             util::ThreadedExecutor& executor, RuleFileMemo& ruleFileMemo);

#pragma once

#include "generate/ProcRunCmd.h"
#include "generate/ThreadedExecutor.h"
#include "util/RecycledBlocks.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace mox {
class Cache;
class Callbacks;
class OcclusionSet;
} // namespace mox
namespace moxx {
class InitialShape;
}
class DerivationContext;
class Shape;
class ShapeTree;

// The machinery of one derivation on an executor: up to 20 x workers + 1 rule-run commands, each
// with its own machine, made when a queued shape finds no idle one (a machine is costly to make,
// and most trees never have that many runs at once), the idle ones in a queue; one scratch cache
// per worker (one without workers); the command vector handed to the executor and the count of
// commands out on it.
struct DerivationRun {
    DerivationRun(util::ThreadedExecutor& executor, std::shared_ptr<DerivationContext> context,
                  bool trackReadAttributes, bool trackAttributeAccessLocations);
    // Every command is back by then (the derivation waits for them, also when it fails).
    ~DerivationRun();
    DerivationRun(const DerivationRun&) = delete;
    DerivationRun& operator=(const DerivationRun&) = delete;

    // Waits until every command out on the executor is back; what they produced is dropped.
    void collectOutstanding() noexcept;
    // True when takeIdle has a command to give: a waiting one, or room for a new one.
    bool hasIdle() const;
    // A waiting command, or a new one while fewer than commandLimit exist; util::RuntimeErrorST
    // when every command is busy.
    ProcRunCmd* takeIdle();
    // The scratch cache of the driving thread while it derives pieces of a subtree round beside
    // the workers (made on first use; the inline runs use cache 0).
    util::ThreadedExecutor::ThreadCache* driverCache();

    util::ThreadedExecutor& executor;
    std::shared_ptr<DerivationContext> context;
    RuleMethodTable methods;
    bool trackReadAttributes;
    bool trackAttributeAccessLocations;
    std::size_t commandLimit;
    std::vector<std::unique_ptr<ProcRunCmd>> owned;
    std::deque<ProcRunCmd*, util::recycledblocks::Allocator<ProcRunCmd*>> idle;
    std::vector<std::unique_ptr<ProcRunThreadCache>> caches;
    std::vector<util::ThreadedExecutor::ThreadCache*> cachePointers;
    std::vector<util::ThreadedExecutor::Command*> commands;
    std::size_t inFlight = 0;
    // Room for the tree's leaves, taken by a subtree round that needs more than the tree has: the
    // leaf list of the last large tree this thread freed on workers.
    std::vector<Shape*> leafRoom;
    // Test seam: called with each finished shape before its run is merged.
    std::function<void(Shape&)> beforeMerge;
};

using RunSeam = std::function<void(Shape&)>;

// Derives the tree of initialShape (copied as the root) under the context on the executor: the
// rule runs, the limits, the occlusion pass when rules asked for it, and the final numbering.
// beforeMerge, when set, is called with each finished shape before its run is merged.
std::unique_ptr<ShapeTree> deriveShapeTree(util::ThreadedExecutor& executor, std::shared_ptr<DerivationContext> context,
                                           const Shape& initialShape, bool trackReadAttributes,
                                           bool trackAttributeAccessLocations, const RunSeam& beforeMerge = {});

// The second pass over the shapes whose rules asked occlusion questions about their own model:
// the tree's intra occluder is built from the first pass and installed in the context, then each
// asking shape is derived again with its own parts switched off.
void intraOcclusionPass(ShapeTree& tree, DerivationRun& run);

// Derives the given shapes again: their subtrees go, then each one is queued and derived with its
// own occluder entries switched off (switchEntries(id, false)) and on again afterwards. False when
// a limit aborted one of the derivations.
bool rederiveWithIntraOcclusion(DerivationRun& run, ShapeTree& tree, const std::vector<Shape*>& shapes,
                                const std::function<void(std::int32_t, bool)>& switchEntries);

// Deletes every shape of the tree, on the executor's workers and this thread grouped by the
// allocator heap the shapes lie in when it has workers (a large tree's freeing is otherwise a
// third of its derivation's wall time), inline without. The tree keeps no shapes and is only fit
// to be destroyed. Nothing may be out on the executor; never throws (what the workers cannot
// take is deleted here).
void freeShapesOn(util::ThreadedExecutor& executor, ShapeTree& tree) noexcept;

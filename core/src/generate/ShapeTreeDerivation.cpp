#include "generate/ShapeTreeDerivation.h"

#include "generate/GenerateContextImpl.h"
#include "generate/MergeRun.h"
#include "generate/PrepareOcclusion.h"
#include "generate/ShapeTree.h"
#include "generate/SubtreeRound.h"
#include "moxx/LogFormatter.h"
#include "occlusion/IntraOccluder.h"
#include "shape/ShapeSlabs.h"
#include "util/RuntimeErrorST.h"
#include "util/mesh/CoreGeometry.h"
#include "vm/DerivationContext.h"
#include "vm/Processor.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <numeric>

DerivationRun::DerivationRun(util::ThreadedExecutor& executor, std::shared_ptr<DerivationContext> context,
                             bool trackReadAttributes, bool trackAttributeAccessLocations)
    : executor(executor), context(std::move(context)), methods(*this->context->lbc),
      trackReadAttributes(trackReadAttributes), trackAttributeAccessLocations(trackAttributeAccessLocations),
      commandLimit(20 * executor.getWorkerCount() + 1) {
    const std::size_t workers = executor.getWorkerCount();
    for (std::size_t i = 0; i < std::max<std::size_t>(workers, 1); ++i) {
        caches.push_back(takeSpareThreadCache());
        cachePointers.push_back(caches.back().get());
    }
}

DerivationRun::~DerivationRun() {
    collectOutstanding();
    if (inFlight == 0) {
        keepSpareCommands(owned, trackReadAttributes, trackAttributeAccessLocations);
        keepSpareThreadCaches(caches);
    }
}

void DerivationRun::collectOutstanding() noexcept {
    while (inFlight > 0) {
        std::vector<util::ThreadedExecutor::Command*> back;
        try {
            executor.execute(back, cachePointers);
        } catch (...) {
            return; // nothing more can come back
        }
        inFlight -= std::min(inFlight, back.size());
    }
}

bool DerivationRun::hasIdle() const {
    return !idle.empty() || owned.size() < commandLimit;
}

ProcRunCmd* DerivationRun::takeIdle() {
    if (!idle.empty()) {
        ProcRunCmd* command = idle.front();
        idle.pop_front();
        return command;
    }
    if (owned.size() >= commandLimit)
        throw util::RuntimeErrorST("DerivationRun::takeIdle() : every rule-run command is busy!");
    owned.push_back(takeSpareCommand(context, trackReadAttributes, trackAttributeAccessLocations, methods));
    return owned.back().get();
}

util::ThreadedExecutor::ThreadCache* DerivationRun::driverCache() {
    const std::size_t driver = std::max<std::size_t>(executor.getWorkerCount(), 1);
    if (caches.size() <= driver)
        caches.push_back(takeSpareThreadCache());
    return caches[driver].get();
}

namespace {

// Hands queued shapes to idle commands. "NIL" shapes leave the tree instead. A machine that
// tracks splits gets the shape's tree path now, while only this thread touches the tree; earlier
// siblings have left the queue already, so it is the path a run in queue order would see.
void dispatch(ShapeTree& tree, DerivationRun& run) {
    while (run.hasIdle()) {
        Shape* shape = tree.popQueued();
        if (shape == nullptr)
            break;
        if (shape->ruleIndex == 0) {
            tree.removeShape(shape);
            continue;
        }
        ProcRunCmd* command = run.takeIdle();
        shape->random.state = shape->random.seed;
        command->shape = shape;
        // The machine's path queries answer from this, so no worker reads a tree container.
        if (command->processor->srTracker || run.context->lbc->linksTreeKey)
            computeShapePath(shape, command->processor->runShapePath);
        run.commands.push_back(command);
    }
}

} // namespace

bool ShapeTree::generate(DerivationRun& run) {
    const EnvironmentSettings& settings = *run.context->settings;
    bool abort = false;
    // Wide waves go out as whole subtrees once the single runs still out are back, the others as
    // single runs.
    auto dispatchNext = [&] {
        while (!abort && subtreeRoundFits(*this, run)) {
            if (run.inFlight > 0)
                return;
            deriveSubtreeRound(*this, run, abort);
        }
        if (!abort)
            dispatch(*this, run);
    };
    run.commands.clear();
    try {
        dispatchNext();
        while (!run.commands.empty() || run.inFlight > 0) {
            const std::size_t handed = run.commands.size();
            run.inFlight += handed;
            try {
                run.executor.execute(run.commands, run.cachePointers);
            } catch (...) {
                run.inFlight -= handed; // an inline run failed: its commands are back
                throw;
            }
            run.inFlight -= std::min(run.inFlight, run.commands.size());
            std::vector<util::ThreadedExecutor::Command*> finished;
            finished.swap(run.commands);
            for (util::ThreadedExecutor::Command* back : finished) {
                auto* command = static_cast<ProcRunCmd*>(back);
                if (command->failure)
                    std::rethrow_exception(command->failure);
                if (run.beforeMerge)
                    run.beforeMerge(*command->shape);
                mergeFinishedRun(*this, *command->processor, command->shape, run.methods);
                enforceDerivationLimits(*this, command->shape, settings, abort);
                command->shape = nullptr;
                run.idle.push_back(command);
            }
            // The next wave fills the storage of this one.
            finished.clear();
            run.commands.swap(finished);
            dispatchNext();
        }
    } catch (...) {
        // Machines still running must neither be destroyed under their workers nor be left in
        // the completion queue for the next derivation.
        run.commands.clear();
        run.collectOutstanding();
        throw;
    }
    return !abort;
}

namespace {

// The box of the root's geometry under pivot x scope x geometry-to-scope (the initial shape's
// transformation left out).
util::AABB<float> rootGeometryBox(const Shape& root) {
    util::Matrix<float> m;
    util::Matrix<float>::multiply(m, root.getPivotScopeMatrix(), root.geometry->getGeometryToScopeTrafo());
    util::AABB<float> box;
    for (const auto& mesh : root.geometry->meshes)
        for (const util::Vector3<float>& v : mesh->vertices)
            box.add(m.transformPoint(v));
    return box;
}

} // namespace

void intraOcclusionPass(ShapeTree& tree, DerivationRun& run) {
    tree.keepTopmostIntraOcclusionShapes();
    const util::AABB<float> box = rootGeometryBox(*tree.root);
    util::Vector3<float> center;
    float extent = 0;
    for (int a = 0; a < 3; ++a) {
        center[a] = box.min[a] + 0.5f * (box.max[a] - box.min[a]);
        extent = std::max(extent, box.max[a] - box.min[a]);
    }
    auto occluder = std::make_unique<IntraOccluder>(center, 0.55f * extent);
    const std::vector<Shape*> again = prepareIntraOcclusion(tree, *occluder);
    IntraOccluder& installed = *occluder;
    run.context->setIntraOccluder(std::move(occluder));
    rederiveWithIntraOcclusion(run, tree, again,
                               [&](std::int32_t id, bool enabled) { installed.switchEntries(id, enabled); });
}

bool rederiveWithIntraOcclusion(DerivationRun& run, ShapeTree& tree, const std::vector<Shape*>& shapes,
                                const std::function<void(std::int32_t, bool)>& switchEntries) {
    tree.removeSubtrees(shapes);
    bool ok = true;
    for (Shape* shape : shapes) {
        if (!ok)
            break;
        tree.requeueForRederive(shape);
        switchEntries(shape->id, false);
        ok = tree.generate(run);
        switchEntries(shape->id, true);
    }
    return ok;
}

namespace {

// Trees of at least this many shapes are numbered on the workers.
constexpr std::size_t PARALLEL_NUMBERING_SHAPES = 8192;
// The id table of the last large tree this thread freed on workers, kept up to this many entries
// for the next tree's numbering: the table of a fresh tree was first touched by the numbering's
// serial part, a page fault per 512 shapes.
constexpr std::size_t KEPT_ID_TABLE_ENTRIES = std::size_t(1) << 19;

std::vector<Shape*>& keptIdTable() {
    thread_local std::vector<Shape*> table;
    return table;
}

// The leaf list of the last large tree this thread freed on workers, kept up to this many entries
// for the next tree's subtree rounds: freed with its tree, its pages went back to the system on
// the driving thread between two trees (half a percent of a large tree's time at 8 workers), and
// the next tree's list took fresh ones.
constexpr std::size_t KEPT_LEAF_ENTRIES = std::size_t(1) << 18;

std::vector<Shape*>& keptLeafTable() {
    thread_local std::vector<Shape*> table;
    return table;
}

} // namespace

std::unique_ptr<ShapeTree> deriveShapeTree(util::ThreadedExecutor& executor, std::shared_ptr<DerivationContext> context,
                                           const Shape& initialShape, bool trackReadAttributes,
                                           bool trackAttributeAccessLocations, const RunSeam& seam) {
    auto tree = std::make_unique<ShapeTree>(context, initialShape);
    if (!executor.isClear())
        moxx::LogError("ThreadExecutor was not in a clear state! Check for previous errors!");
    DerivationRun run(executor, context, trackReadAttributes, trackAttributeAccessLocations);
    run.beforeMerge = seam;
    run.leafRoom.swap(keptLeafTable());
    const bool ok = tree->generate(run);
    if (ok && !tree->intraOcclusionShapeIds.empty() && !context->settings->occlDisableIntra) {
        // The occluder knows shapes by id.
        if (tree->unnumberedShapes)
            tree->finalizeIds();
        intraOcclusionPass(*tree, run);
    }
    // The widths count shapes made in subtree rounds too, which have no table entry yet.
    const auto shapes = std::accumulate(tree->widthPerDepth.begin(), tree->widthPerDepth.end(), std::size_t(0));
    if (executor.getWorkerCount() > 0 && shapes >= PARALLEL_NUMBERING_SHAPES)
        tree->finalizeIds(
            [&](std::size_t count, const std::function<void(std::size_t)>& work) {
                util::forEachIndex(executor, count, work);
            },
            std::move(keptIdTable()));
    else
        tree->finalizeIds();
    // Room no round took waits for the next tree.
    if (run.leafRoom.capacity() > keptLeafTable().capacity())
        keptLeafTable().swap(run.leafRoom);
    return tree;
}

namespace {

// Below this many shapes a hand-over costs more than the deletes it spares.
constexpr std::size_t PARALLEL_FREE_SHAPES = 4096;
// The allocator serves each thread from heaps of its own, aligned to 64 MiB, and a free takes the
// lock of the heap the memory came from: threads that free a tree in id ranges all wait on the
// same locks (that cost more than the frees themselves). Freed heap by heap, one thread each,
// they seldom meet.
constexpr unsigned HEAP_ALIGNMENT_BITS = 26;

std::uintptr_t heapOf(const void* memory) {
    return reinterpret_cast<std::uintptr_t>(memory) >> HEAP_ALIGNMENT_BITS;
}

// The heaps the shapes lie in, read off every SAMPLE_STRIDE-th shape (a pass over every entry of a
// large tree's table was a tenth of its free on the calling thread), with their sample counts, the
// one with most samples first so that threads even out. A heap the samples missed is found by the
// threads that free.
constexpr std::size_t HEAP_SAMPLE_STRIDE = 64;

std::vector<std::pair<std::uintptr_t, std::size_t>> sampledHeapsOf(const std::vector<Shape*>& shapes) {
    std::vector<std::pair<std::uintptr_t, std::size_t>> counted;
    // Shapes made one after the other mostly share a heap: the last one found is tried first.
    std::size_t last = 0;
    for (std::size_t i = 0; i < shapes.size(); i += HEAP_SAMPLE_STRIDE) {
        const Shape* shape = shapes[i];
        if (shape == nullptr) // ids below the root's
            continue;
        const std::uintptr_t key = heapOf(shape);
        if (last >= counted.size() || counted[last].first != key) {
            last = 0;
            while (last < counted.size() && counted[last].first != key)
                ++last;
            if (last == counted.size())
                counted.emplace_back(key, 0);
        }
        ++counted[last].second;
    }
    std::stable_sort(counted.begin(), counted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return counted;
}

// What one call of the free deletes: the shapes of one heap within a range of the table.
struct FreePiece {
    std::uintptr_t heap;
    std::size_t from;
    std::size_t to;
};

// Each heap cut into ranges of the table, FREE_PIECES_PER_SHARE per thread's share of the samples
// it holds (at least one): shapes of threads that took slabs their thread had cut from another
// thread's heap lie in that heap (a thread that derived alone before the workers came leaves its
// slabs to them), and with one piece per heap one thread freed the whole tree while the others
// waited. Heaps are seldom even (a thread that took part of another's heap keeps those slabs), so
// with one range per share the threads with the larger heaps freed for twice as long as the
// others; with smaller pieces a thread frees its own heap first, then helps with the others'.
constexpr std::size_t FREE_PIECES_PER_SHARE = 4;

std::vector<FreePiece> freePieces(const std::vector<std::pair<std::uintptr_t, std::size_t>>& heaps,
                                  std::size_t shapes, std::size_t threads) {
    std::size_t samples = 0;
    for (const auto& [heap, count] : heaps)
        samples += count;
    std::vector<FreePiece> pieces;
    for (const auto& [heap, count] : heaps) {
        const std::size_t ranges =
            std::clamp<std::size_t>((count * threads * FREE_PIECES_PER_SHARE + samples - 1) / samples, 1,
                                    threads * FREE_PIECES_PER_SHARE);
        for (std::size_t r = 0; r < ranges; ++r)
            pieces.push_back({heap, r * shapes / ranges, (r + 1) * shapes / ranges});
    }
    return pieces;
}

bool listed(const std::vector<std::pair<std::uintptr_t, std::size_t>>& heaps, std::uintptr_t heap) {
    return std::find_if(heaps.begin(), heaps.end(), [&](const auto& entry) { return entry.first == heap; }) !=
           heaps.end();
}

// The slabs whose shapes the threads of a parallel free delete, each claimed by the thread that
// meets the first of its shapes in the table first. A slab can be in two threads' lists (it
// emptied and another thread cut from it again): the first claim wins, so each shape has one
// deleter and the threads only read the table while they scan it (nulling each entry deleted, or
// claiming entries one by one, made them take each other's lines: three tenths of the free at 8
// workers). Open addressing on the slab's address, room for every live slab twice over; a slab
// that finds no room is claimed by no one and left to the free by heaps.
class ClaimedSlabs {
public:
    explicit ClaimedSlabs(std::size_t liveSlabs)
        : bits(std::bit_width(std::max<std::size_t>(2 * liveSlabs, 64) - 1)),
          entries(std::make_unique<std::atomic<std::uintptr_t>[]>(std::size_t(1) << bits)) {
        claimedList.reserve(std::size_t(1) << bits);
    }

    // True when this call claimed the slab, false when it was claimed before or finds no room.
    bool claim(std::uintptr_t slab) {
        const std::size_t mask = (std::size_t(1) << bits) - 1;
        std::size_t i = static_cast<std::size_t>((std::uint64_t(slab) * 0x9E3779B97F4A7C15ull) >> (64 - bits));
        for (std::size_t probes = 0; probes <= mask; ++probes, i = (i + 1) & mask) {
            std::uintptr_t seen = 0;
            if (entries[i].compare_exchange_strong(seen, slab, std::memory_order_relaxed))
                return true;
            if (seen == slab)
                return false;
        }
        return false;
    }

    // Every claimed slab, sorted; once the threads are done. Room for them was made up front.
    std::vector<std::uintptr_t>& claimed() noexcept {
        claimedList.clear();
        for (std::size_t i = 0; i < (std::size_t(1) << bits); ++i)
            if (const std::uintptr_t slab = entries[i].load(std::memory_order_relaxed); slab != 0)
                claimedList.push_back(slab);
        std::sort(claimedList.begin(), claimedList.end());
        return claimedList;
    }

private:
    int bits;
    std::unique_ptr<std::atomic<std::uintptr_t>[]> entries;
    std::vector<std::uintptr_t> claimedList;
};

// Calls visit(entry, k) for each non-empty entry of the table whose shape lies in slabs[k] (the
// slabs sorted). A shape's slab is read off its address, so no shape is touched here.
template <typename Table, typename Visit>
void forShapesInSlabs(Table& shapes, const std::vector<std::uintptr_t>& slabs, Visit&& visit) noexcept {
    const std::uintptr_t span = shapeslabs::slabBytes();
    // The last slab an address fell in, or the gap between two listed slabs it fell in: shapes
    // next to each other in the table mostly lie in one slab.
    std::uintptr_t from = 0, to = 0;
    std::size_t k = 0;
    bool inSlab = false;
    for (auto& entry : shapes) {
        if (entry == nullptr)
            continue;
        const auto address = reinterpret_cast<std::uintptr_t>(entry);
        if (address < from || address >= to) {
            const auto next = std::upper_bound(slabs.begin(), slabs.end(), address);
            inSlab = next != slabs.begin() && address - *(next - 1) < span;
            k = static_cast<std::size_t>(next - slabs.begin()) - (inSlab ? 1 : 0);
            from = next == slabs.begin() ? 0 : inSlab ? *(next - 1) : *(next - 1) + span;
            to = inSlab ? from + span : next == slabs.end() ? UINTPTR_MAX : *next;
        }
        if (inSlab)
            visit(entry, k);
    }
}

// Deletes the table's shapes that lie in the slabs this thread took to cut from since its last
// such free and that it claims first, and returns how many. The table is only read.
std::size_t deleteShapesCutHere(const std::vector<Shape*>& shapes, std::vector<std::uintptr_t>& slabs,
                                std::vector<std::uint8_t>& claimState, ClaimedSlabs& claims) {
    enum : std::uint8_t { UNCLAIMED, MINE, ANOTHERS };
    std::size_t count = 0;
    const std::uintptr_t* log = shapeslabs::cutLog(count);
    slabs.assign(log, log + count);
    std::sort(slabs.begin(), slabs.end());
    slabs.erase(std::unique(slabs.begin(), slabs.end()), slabs.end());
    claimState.assign(slabs.size(), UNCLAIMED);
    // Nothing below throws: a thread whose lists failed claims nothing and deletes nothing.
    std::size_t deleted = 0;
    forShapesInSlabs(shapes, slabs, [&](Shape* const& shape, std::size_t k) {
        if (claimState[k] == UNCLAIMED)
            claimState[k] = claims.claim(slabs[k]) ? MINE : ANOTHERS;
        if (claimState[k] == MINE) {
            delete shape;
            ++deleted;
        }
    });
    shapeslabs::restartCutLog();
    return deleted;
}

// Each thread of the executor deletes the shapes it cut (they are mostly where its core last
// touched them, and the slabs it empties so are the ones it cuts the next tree from). True when
// that was all of them; otherwise the entries deleted are nulled, and the rest are left.
bool deleteShapesWhereCut(util::ThreadedExecutor& executor, std::vector<Shape*>& shapes, std::size_t count) noexcept {
    std::atomic<std::size_t> deleted{0};
    std::unique_ptr<ClaimedSlabs> claims;
    try {
        claims = std::make_unique<ClaimedSlabs>(shapeslabs::liveSlabs());
    } catch (...) {
        return false; // nothing deleted: the shapes are left to the free by heaps
    }
    try {
        util::onEveryThread(executor, [&] {
            thread_local std::vector<std::uintptr_t> slabs;
            thread_local std::vector<std::uint8_t> claimState;
            try {
                deleted.fetch_add(deleteShapesCutHere(shapes, slabs, claimState, *claims), std::memory_order_relaxed);
            } catch (...) {
                // no room for the list: the shapes are left to the free by heaps
            }
        });
    } catch (...) {
    }
    if (deleted.load(std::memory_order_relaxed) == count)
        return true;
    forShapesInSlabs(shapes, claims->claimed(), [](Shape*& entry, std::size_t) { entry = nullptr; });
    return false;
}

} // namespace

void freeShapesOn(util::ThreadedExecutor& executor, ShapeTree& tree) noexcept {
    std::vector<Shape*> shapes;
    shapes.swap(tree.shapesById);
    tree.root = nullptr;
    tree.queued.clear();
    std::vector<Shape*> leaves;
    leaves.swap(tree.leaves);
    tree.occluderShapes.clear();
    if (executor.getWorkerCount() > 0 && shapes.size() >= PARALLEL_FREE_SHAPES && executor.outstandingCount() == 0) {
        try {
            std::size_t first = 0; // the entries below the root's id are empty
            while (first < shapes.size() && shapes[first] == nullptr)
                ++first;
            // What is left (shapes of threads outside the request, of slabs that dropped out of a
            // full list, or of a slab no claim found room for) goes heap by heap. An empty entry
            // within the table leaves the count short, and the pass below finds nothing more to free.
            const bool allDeleted =
                shapeslabs::pooled() && deleteShapesWhereCut(executor, shapes, shapes.size() - first);
            if (!allDeleted) {
                const auto heaps = sampledHeapsOf(shapes);
                const std::vector<FreePiece> pieces = freePieces(heaps, shapes.size(), executor.getWorkerCount() + 1);
                auto taken = std::make_unique<std::atomic<bool>[]>(pieces.size());
                // With no sample on a shape (every sampled entry removed), every heap is a missed one.
                std::atomic<bool> missed{pieces.empty()};
                // A failure above leaves every shape not yet deleted (its entry not nulled) to the loop below.
                // Each call frees one piece: first one of the heap its own thread cuts from, whose
                // shapes it made and last touched (another thread would wait on each of them). A
                // shape's heap is read off its address, so the others are passed over untouched; where
                // the heap changes along the table, one the samples missed is noted.
                util::forEachIndex(executor, pieces.size(), [&](std::size_t) {
                    const void* own = shapeslabs::cuttingSlab();
                    std::size_t p = 0;
                    if (own != nullptr)
                        while (p < pieces.size() && (pieces[p].heap != heapOf(own) || taken[p].exchange(true)))
                            ++p;
                    if (own == nullptr || p == pieces.size())
                        for (p = 0; taken[p].exchange(true); ++p) {
                        }
                    const FreePiece& piece = pieces[p];
                    std::uintptr_t other = piece.heap;
                    for (std::size_t i = piece.from; i < piece.to; ++i) {
                        Shape* shape = shapes[i];
                        if (shape == nullptr)
                            continue;
                        const std::uintptr_t heap = heapOf(shape);
                        if (heap == piece.heap) {
                            delete shape;
                        } else if (heap != other) {
                            other = heap;
                            if (!listed(heaps, heap))
                                missed.store(true, std::memory_order_relaxed);
                        }
                    }
                });
                if (missed.load(std::memory_order_relaxed))
                    for (Shape* shape : shapes)
                        if (shape != nullptr && !listed(heaps, heapOf(shape)))
                            delete shape;
            }
            if (shapes.capacity() <= KEPT_ID_TABLE_ENTRIES) {
                shapes.clear();
                keptIdTable().swap(shapes);
            }
            if (leaves.capacity() <= KEPT_LEAF_ENTRIES && leaves.capacity() > keptLeafTable().capacity()) {
                leaves.clear();
                keptLeafTable().swap(leaves);
            }
            return;
        } catch (...) {
        }
    }
    for (Shape* shape : shapes)
        delete shape;
}

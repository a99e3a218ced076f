#include "generate/LookAheadWindow.h"

#include "generate/GenerateContextImpl.h"
#include "generate/ShapeTree.h"
#include "mox/Cache.h"
#include "moxx/InitialShape.h"
#include "util/LookFor.h"
#include "util/RecycledBlocks.h"

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <exception>
#include <stdexcept>
#include <utility>

namespace {

// How long a pump looks for more work before its worker goes back to sleep: a few derivations
// of a small building, far below the cost of waking a sleeping thread on a loaded machine.
constexpr std::chrono::microseconds PUMP_LINGER{300};
// How long a thread tries for the window's lock before it sleeps on it.
constexpr std::chrono::microseconds LOCK_SPIN{50};

// Each worker derives whole trees with machines and scratch of its own: an executor without
// workers runs every wave of the tree on that worker.
class WorkerScratch final : public util::ThreadedExecutor::ThreadCache {
public:
    explicit WorkerScratch(std::size_t worker) : worker(worker) {}
    const std::size_t worker;
    util::ThreadedExecutor inlineExecutor{0};
    RuleFileMemo ruleFile;
};

constexpr std::size_t DERIVED_HERE = static_cast<std::size_t>(-1);

// Trees of the request's thread with fewer shapes are freed there: a worker's frees of them would
// take the request thread's heap lock under its allocations, and cost it more than they spare.
constexpr std::size_t FREE_ELSEWHERE_SHAPES = 4096;

// The next piece of the board of generation, when one is left.
bool takePiece(std::atomic<std::uint64_t>& next, std::uint64_t limit, std::uint64_t& piece) {
    std::uint64_t value = next.load(std::memory_order_acquire);
    while ((value >> 32) == (limit >> 32) && value < limit) {
        if (next.compare_exchange_weak(value, value + 1, std::memory_order_acq_rel)) {
            piece = value & 0xFFFFFFFFu;
            return true;
        }
    }
    return false;
}

// The request's handle of a tree, made on the thread that derived it: the control block is freed
// with the tree, on that thread (release), from the thread's recycled blocks.
std::shared_ptr<ShapeTree> shareTree(std::unique_ptr<ShapeTree> tree) {
    if (!tree)
        return nullptr;
    return std::shared_ptr<ShapeTree>(tree.release(), std::default_delete<ShapeTree>(),
                                      util::recycledblocks::Allocator<ShapeTree>());
}

// Everything done under the window's lock is bookkeeping of a few hundred nanoseconds, but when a
// refill queues shapes every lingering pump reaches for the lock at once.
void lockSpinningFirst(std::unique_lock<std::mutex>& lock) {
    util::lockSpinningFirst(lock, LOCK_SPIN);
}

} // namespace

struct LookAheadWindow::Slot {
    // A running slot is done once finished is set (without the lock, by the thread deriving it).
    enum class State { QUEUED, RUNNING };

    explicit Slot(std::size_t index) : index(index) {}

    std::size_t index;
    State state = State::QUEUED;
    std::shared_ptr<ShapeTree> tree;
    std::exception_ptr failure;
    std::vector<GenerateContextImpl::Prepared> prepared;
    std::size_t deriver = DERIVED_HERE;
    // The tree's shape count, read where it was derived.
    std::size_t shapes = 0;
    // Its tree, failure, preparations and shape count are set: published with release.
    std::atomic<bool> finished{false};

    // Sequentially consistent, for the request thread's look after it has set requestWaits.
    bool done() const { return finished.load(std::memory_order_seq_cst); }
};

class LookAheadWindow::Pump final : public util::ThreadedExecutor::Command {
public:
    explicit Pump(LookAheadWindow& window) : window(window) { timed = false; }

    bool execute() override {
        auto* scratch = static_cast<WorkerScratch*>(threadCache);
        window.pump(scratch->worker, scratch->inlineExecutor);
        return true;
    }

private:
    LookAheadWindow& window;
};

LookAheadWindow::LookAheadWindow(GenerateContextImpl& context, util::ThreadedExecutor& executor, std::size_t depth)
    : context(context), executor(executor), depth(std::max<std::size_t>(depth, 1)), workers(executor.getWorkerCount()),
      here(std::make_unique<util::ThreadedExecutor>(0)), reach(this->depth) {
    for (std::size_t w = 0; w < workers; ++w) {
        scratch.push_back(std::make_unique<WorkerScratch>(w));
        scratchPointers.push_back(scratch.back().get());
    }
    // A pump that has given up but is not collected yet must not keep its worker from a new one.
    for (std::size_t p = 0; p < 2 * workers; ++p) {
        pumps.push_back(std::make_unique<Pump>(*this));
        idlePumps.push_back(pumps.back().get());
    }
    released.resize(workers);
}

LookAheadWindow::~LookAheadWindow() {
    stop();
    try {
        while (pumpsOut > 0)
            collectPumps(true);
    } catch (...) {
        // Nothing more can come back: the pumps stay with the executor rather than be destroyed
        // under a worker, and so does the window they point to.
        for (auto& pump : pumps)
            if (std::find(idlePumps.begin(), idlePumps.end(), pump.get()) == idlePumps.end())
                (void)pump.release();
        return;
    }
    // What the encoders handed over and no pump took goes on the workers, side by side.
    if (!heldToFree.empty() && !executor.isBroken()) {
        try {
            util::forEachIndex(executor, heldToFree.size(), [&](std::size_t k) { heldToFree[k].reset(); });
        } catch (...) {
            // what is left is let go of here
        }
    }
    heldToFree.clear();
    // The trees no pump came for any more are freed on the workers too, when they are worth
    // waking them for.
    passReleased();
    freeHere.clear();
    std::size_t shapes = 0;
    for (const auto& trees : released)
        for (const auto& tree : trees)
            shapes += tree->shapesById.size();
    if (shapes < FREE_ELSEWHERE_SHAPES || executor.isBroken())
        return;
    try {
        util::forEachIndex(executor, released.size(), [&](std::size_t worker) { released[worker].clear(); });
    } catch (...) {
        // what is left is freed here
    }
}

void LookAheadWindow::stop() {
    std::unique_lock<std::mutex> lock(mutex, std::defer_lock);
    lockSpinningFirst(lock);
    // The trees given back last go to their workers' pumps still out, which free them side by side
    // on their way back instead of the request's thread alone when the window goes.
    passReleased();
    stopped.store(true, std::memory_order_release);
}

void LookAheadWindow::pump(std::size_t worker, util::ThreadedExecutor& inlineExecutor) {
    std::unique_lock<std::mutex> lock(mutex, std::defer_lock);
    lockSpinningFirst(lock);
    std::vector<std::shared_ptr<ShapeTree>> trees;
    for (;;) {
        trees.swap(released[worker]);
        if (boardHasPieces()) {
            runBoardPieces(lock);
            continue;
        }
        if (releaseOneHeld(lock))
            continue;
        Slot* slot = stopped.load(std::memory_order_relaxed) ? nullptr : nextToDerive();
        if (slot == nullptr) {
            lock.unlock();
            trees.clear();
            util::lookFor(PUMP_LINGER, [&] {
                return queued.load(std::memory_order_acquire) != 0 || stopped.load(std::memory_order_acquire) ||
                       boardNext.load(std::memory_order_acquire) < boardLimit.load(std::memory_order_acquire) ||
                       heldWaiting.load(std::memory_order_acquire) != 0;
            });
            lockSpinningFirst(lock);
            trees.swap(released[worker]);
            if (boardHasPieces()) {
                runBoardPieces(lock);
                continue;
            }
            if (releaseOneHeld(lock))
                continue;
            slot = stopped.load(std::memory_order_relaxed) ? nullptr : nextToDerive();
            if (slot == nullptr) {
                --activePumps;
                lock.unlock();
                trees.clear();
                return;
            }
        }
        // Small trees with more than enough queued for every worker: the next one too, one lock
        // per two shapes, and no worker that is about to come goes without. Not for larger trees,
        // whose second would wait a whole derivation, at the end for every other worker.
        Slot* second = currentReach() > depth && queued.load(std::memory_order_relaxed) > 2 * workers
                           ? firstQueued(slot->index + 1)
                           : nullptr;
        deriveSlots(*slot, second, worker, inlineExecutor, lock, trees);
    }
}

bool LookAheadWindow::boardHasPieces() const {
    return boardPiece != nullptr &&
           boardNext.load(std::memory_order_acquire) < boardLimit.load(std::memory_order_acquire);
}

void LookAheadWindow::runBoardPieces(std::unique_lock<std::mutex>& lock) {
    const std::function<void(std::size_t)>& piece = *boardPiece;
    const std::uint64_t limit = boardLimit.load(std::memory_order_relaxed);
    lock.unlock();
    bool last = false;
    std::uint64_t i = 0;
    while (takePiece(boardNext, limit, i)) {
        piece(static_cast<std::size_t>(i));
        last = boardDone.fetch_add(1, std::memory_order_acq_rel) + 1 == (limit & 0xFFFFFFFFu);
    }
    lockSpinningFirst(lock);
    if (last)
        boardFinished.notify_all();
}

bool LookAheadWindow::releaseOneHeld(std::unique_lock<std::mutex>& lock) {
    if (heldToFree.empty())
        return false;
    std::shared_ptr<void> held = std::move(heldToFree.back());
    heldToFree.pop_back();
    heldWaiting.store(heldToFree.size(), std::memory_order_release);
    lock.unlock();
    held.reset();
    lockSpinningFirst(lock);
    return true;
}

void LookAheadWindow::releaseLater(std::shared_ptr<void> held) {
    if (!held)
        return;
    collectPumps(false);
    std::unique_lock<std::mutex> lock(mutex, std::defer_lock);
    lockSpinningFirst(lock);
    heldToFree.push_back(std::move(held));
    heldWaiting.store(heldToFree.size(), std::memory_order_release);
    // Also once stopped: a pump then lets go of what waits and returns.
    wakePumps(std::min(workers, heldToFree.size()));
}

void LookAheadWindow::runPieces(std::size_t count, const std::function<void(std::size_t)>& piece) {
    startPieces(count, piece);
    finishPieces();
}

void LookAheadWindow::startPieces(std::size_t count, const std::function<void(std::size_t)>& piece) {
    if (count == 0)
        return;
    if (count > 0xFFFFFFFFu)
        throw std::length_error("LookAheadWindow::runPieces : too many pieces");
    collectPumps(false);
    std::unique_lock<std::mutex> lock(mutex, std::defer_lock);
    lockSpinningFirst(lock);
    const std::uint64_t generation = ++boardGeneration & 0xFFFFFFFFu;
    const std::uint64_t limit = (generation << 32) | count;
    boardPiece = &piece;
    boardDone.store(0, std::memory_order_relaxed);
    boardNext.store(generation << 32, std::memory_order_release);
    boardLimit.store(limit, std::memory_order_release);
    if (!stopped.load(std::memory_order_relaxed))
        wakePumps(std::min(workers, count - 1));
}

void LookAheadWindow::finishPieces() {
    // Only the request's thread sets the board's piece: read here without the lock.
    if (boardPiece == nullptr)
        return;
    const std::function<void(std::size_t)>& piece = *boardPiece;
    const std::uint64_t limit = boardLimit.load(std::memory_order_relaxed);
    const std::uint64_t count = limit & 0xFFFFFFFFu;
    std::uint64_t i = 0;
    while (takePiece(boardNext, limit, i)) {
        piece(static_cast<std::size_t>(i));
        boardDone.fetch_add(1, std::memory_order_acq_rel);
    }
    // The pieces still out are short: look for a while before sleeping.
    util::lookFor(PUMP_LINGER, [&] { return boardDone.load(std::memory_order_acquire) == count; });
    std::unique_lock<std::mutex> lock(mutex, std::defer_lock);
    lockSpinningFirst(lock);
    boardFinished.wait(lock, [&] { return boardDone.load(std::memory_order_acquire) == count; });
    boardPiece = nullptr;
}

void LookAheadWindow::deriveSlots(Slot& slot, Slot* second, std::size_t deriver, util::ThreadedExecutor& on,
                                  std::unique_lock<std::mutex>& lock, std::vector<std::shared_ptr<ShapeTree>>& toFree) {
    for (Slot* taken : {&slot, second}) {
        if (taken == nullptr)
            continue;
        taken->state = Slot::State::RUNNING;
        taken->deriver = deriver;
        takeQueued(*taken);
    }
    lock.unlock();
    toFree.clear();
    for (Slot* taken : {&slot, second}) {
        if (taken == nullptr)
            continue;
        std::shared_ptr<ShapeTree> tree;
        std::exception_ptr failure;
        try {
            tree = shareTree(deriveShapeTreeOn(context, taken->index, on,
                                               deriver == DERIVED_HERE
                                                   ? context.requestRuleFile
                                                   : static_cast<WorkerScratch&>(*scratch[deriver]).ruleFile));
        } catch (...) {
            failure = std::current_exception();
        }
        // The encoders' work on this tree that needs nothing but the tree, while it is fresh here.
        taken->shapes = tree ? tree->shapesById.size() : 0;
        if (tree)
            taken->prepared = context.prepareOn(*tree, taken->index);
        finishSlot(*taken, std::move(tree), failure);
    }
    lockSpinningFirst(lock);
}

void LookAheadWindow::release(std::shared_ptr<ShapeTree> tree) {
    if (!tree || released.empty())
        return;
    auto found =
        std::find_if(handedOut.begin(), handedOut.end(), [&](const auto& entry) { return entry.first == tree.get(); });
    std::size_t worker = nextFreer;
    if (found != handedOut.end()) {
        worker = found->second;
        handedOut.erase(found);
    } else if (tree->shapesById.size() >= FREE_ELSEWHERE_SHAPES) {
        // A large tree this thread derived or took from the cache goes to the workers in turn:
        // the encoders would wait while this thread frees it.
        nextFreer = (nextFreer + 1) % released.size();
    } else {
        return;
    }
    if (tree.use_count() == 1)
        toRelease.emplace_back(std::move(tree), worker);
}

void LookAheadWindow::passReleased() {
    for (auto& [tree, worker] : toRelease) {
        // A worker that gets no pump for a while must not collect trees without bound.
        if (released[worker].size() < depth)
            released[worker].push_back(std::move(tree));
        else
            freeHere.push_back(std::move(tree));
    }
    toRelease.clear();
}

LookAheadWindow::Slot* LookAheadWindow::nextToDerive() {
    if (Slot* slot = firstQueued(0))
        return slot;
    // Only the request thread refilling the window would leave workers idle while it derives or
    // encodes a shape: a worker out of work moves the window's end on itself, within the depth.
    const std::size_t from = encoderAt.load(std::memory_order_relaxed);
    std::size_t next = nextAhead.load(std::memory_order_relaxed);
    for (const std::size_t end = windowEnd(from); next < end; ++next)
        if (worthDerivingAhead(next, from)) {
            nextAhead.store(next + 1, std::memory_order_relaxed);
            return queueSlot(next);
        }
    nextAhead.store(next, std::memory_order_relaxed);
    return nullptr;
}

std::size_t LookAheadWindow::windowEnd(std::size_t from) const {
    return std::min(from + currentReach() + 1, context.getInitialShapeCount());
}

LookAheadWindow::Slot* LookAheadWindow::queueSlot(std::size_t j) {
    if (spareSlots.empty()) {
        slots.push_back(std::make_unique<Slot>(j));
    } else {
        slots.push_back(std::move(spareSlots.back()));
        spareSlots.pop_back();
        slots.back()->index = j;
    }
    queuedSlots.push_back(slots.back().get());
    queued.fetch_add(1, std::memory_order_release);
    return slots.back().get();
}

LookAheadWindow::Slot* LookAheadWindow::firstQueued(std::size_t after) const {
    for (Slot* slot : queuedSlots)
        if (slot->index >= after)
            return slot;
    return nullptr;
}

void LookAheadWindow::takeQueued(Slot& slot) {
    // Nearly always the first: shapes are taken in index order.
    queuedSlots.erase(std::find(queuedSlots.begin(), queuedSlots.end(), &slot));
    queued.fetch_sub(1, std::memory_order_release);
}

void LookAheadWindow::finishSlot(Slot& slot, std::shared_ptr<ShapeTree> tree, std::exception_ptr failure) {
    // Without the lock: the slot is this thread's alone until finished is set, and untouched after.
    slot.tree = std::move(tree);
    slot.failure = failure;
    slot.finished.store(true, std::memory_order_seq_cst);
    // The request's thread sets requestWaits before its last look at finished and sleeps under the
    // lock: one of the two sees the other, and the wake-up under the lock cannot come between its
    // look and its sleep.
    if (requestWaits.load(std::memory_order_seq_cst)) {
        const std::lock_guard<std::mutex> guard(mutex);
        slotDone.notify_one();
    }
}

void LookAheadWindow::noteTaken(std::size_t shapes) {
    if (largeTreeTaken)
        return;
    if (shapes > SMALL_TREE_SHAPES) {
        largeTreeTaken = true;
        reach.store(depth, std::memory_order_relaxed);
    } else if (++smallTreesTaken == depth) {
        // As many small trees as the window holds: the request is one of small buildings.
        reach.store(2 * depth, std::memory_order_relaxed);
    }
}

std::shared_ptr<ShapeTree> LookAheadWindow::derive(std::size_t i,
                                                   std::vector<GenerateContextImpl::Prepared>& prepared) {
    prepared.clear();
    if (takeReady(i))
        return handOut(prepared);
    // Enough pumps at hand to wake every worker: the ones back can wait for a later call.
    if (idlePumps.size() < workers)
        collectPumps(false);
    std::unique_lock<std::mutex> lock(mutex, std::defer_lock);
    lockSpinningFirst(lock);
    if (lastTaken)
        recycle(std::move(lastTaken));
    for (auto& slot : taken)
        recycle(std::move(slot));
    taken.clear();
    // Ready slots not handed out (the encoders went back, or a refill was due first) lie before
    // every slot of the window.
    while (ready.size() > readyAt) {
        slots.push_front(std::move(ready.back()));
        ready.pop_back();
    }
    ready.clear();
    readyAt = 0;
    passReleased();
    dropBefore(i);
    if (!stopped.load(std::memory_order_relaxed)) {
        fill(i);
        wakePumps(std::min(workers, queued.load(std::memory_order_relaxed)));
    }

    auto found = std::find_if(slots.begin(), slots.end(), [i](const auto& slot) { return slot->index == i; });
    if (found == slots.end()) {
        lock.unlock();
        freeHere.clear();
        return deriveHere(i);
    }
    Slot& slot = **found;
    if (slot.state == Slot::State::QUEUED) {
        // No worker has started on it.
        takeQueued(slot);
        recycle(take(i));
        lock.unlock();
        freeHere.clear();
        return deriveHere(i);
    }
    // Rather than wait while a worker derives shape i, derive a later queued shape here, but only
    // while at least as many wait as there are workers, so that no worker is about to take it:
    // every encoder call waits behind a tree derived here, and this thread, its caches full of
    // the encoders' data, took about 1.7 times a worker's time for one (small buildings at eight
    // workers: a sixtieth of the shapes, a sixth of this thread's time).
    const auto workersBehind = [&](std::memory_order order) {
        return !stopped.load(order) && queued.load(order) >= workers;
    };
    const auto toHelpWith = [&]() -> Slot* {
        return workersBehind(std::memory_order_relaxed) ? firstQueued(i + 1) : nullptr;
    };
    while (!slot.done()) {
        Slot* ahead = toHelpWith();
        if (ahead == nullptr) {
            // A sleeping thread takes long to wake on a loaded machine: look again for a while first.
            lock.unlock();
            util::lookFor(PUMP_LINGER, [&] {
                return slot.finished.load(std::memory_order_acquire) || workersBehind(std::memory_order_acquire);
            });
            lockSpinningFirst(lock);
            requestWaits.store(true, std::memory_order_seq_cst);
            if (slot.done() || toHelpWith() != nullptr) {
                requestWaits.store(false, std::memory_order_relaxed);
                continue;
            }
            slotDone.wait(lock, [&] { return slot.done() || toHelpWith() != nullptr; });
            requestWaits.store(false, std::memory_order_relaxed);
            continue;
        }
        deriveSlots(*ahead, nullptr, DERIVED_HERE, *here, lock, freeHere);
    }
    lastTaken = take(i);
    for (std::size_t next = i + 1; !slots.empty() && slots.front()->index == next && slots.front()->done(); ++next) {
        ready.push_back(std::move(slots.front()));
        slots.pop_front();
    }
    lock.unlock();
    freeHere.clear();
    return handOut(prepared);
}

bool LookAheadWindow::takeReady(std::size_t i) {
    for (; readyAt < ready.size() && ready[readyAt]->index <= i; ++readyAt) {
        std::unique_ptr<Slot>& slot = ready[readyAt];
        if (slot->index == i) {
            // A refill is due: the lock's turn, which queues it and wakes the pumps.
            if (!stopped.load(std::memory_order_relaxed) &&
                refillDue(std::max(nextAhead.load(std::memory_order_relaxed), i + 1), windowEnd(i)))
                return false;
            if (lastTaken)
                taken.push_back(std::move(lastTaken));
            lastTaken = std::move(slot);
            ++readyAt;
            // Workers that come back for more see the window move on.
            encoderAt.store(i, std::memory_order_relaxed);
            return true;
        }
        // The encoders passed it by: its tree goes now, outside the lock.
        slot->tree.reset();
        taken.push_back(std::move(slot));
    }
    return false;
}

std::shared_ptr<ShapeTree> LookAheadWindow::handOut(std::vector<GenerateContextImpl::Prepared>& prepared) {
    Slot& done = *lastTaken;
    if (done.failure)
        std::rethrow_exception(std::exchange(done.failure, nullptr));
    prepared = std::move(done.prepared);
    noteTaken(done.shapes);
    if (done.tree && done.deriver != DERIVED_HERE)
        handedOut.emplace_back(done.tree.get(), done.deriver);
    return std::move(done.tree);
}

void LookAheadWindow::dropBefore(std::size_t i) {
    // Slots a worker still derives stay until it is done; nothing waits for them. A vector, as an
    // empty deque allocates (this runs once per shape).
    std::vector<std::unique_ptr<Slot>> dropped;
    // The slots are in index order, so only a few at the front lie before i: looking at every
    // slot of the window read a line that its worker had written, per slot and shape.
    const auto before = std::find_if(slots.begin(), slots.end(), [i](const auto& slot) { return slot->index >= i; });
    slots.erase(std::remove_if(slots.begin(), before,
                               [&](auto& slot) {
                                   if (slot->state == Slot::State::RUNNING && !slot->done())
                                       return false;
                                   if (slot->state == Slot::State::QUEUED)
                                       takeQueued(*slot);
                                   dropped.push_back(std::move(slot));
                                   return true;
                               }),
                before);
}

void LookAheadWindow::fill(std::size_t i) {
    encoderAt.store(i, std::memory_order_relaxed);
    std::size_t next = std::max(nextAhead.load(std::memory_order_relaxed), i + 1);
    const std::size_t end = windowEnd(i);
    if (refillDue(next, end))
        for (; next < end; ++next)
            if (worthDerivingAhead(next, i))
                queueSlot(next);
    nextAhead.store(next, std::memory_order_relaxed);
}

bool LookAheadWindow::refillDue(std::size_t next, std::size_t end) const {
    // In bursts: only once half of the window ahead has been used up (or to the end).
    const std::size_t missing = end > next ? end - next : 0;
    return missing != 0 && (missing >= (currentReach() + 1) / 2 || end >= context.getInitialShapeCount());
}

bool LookAheadWindow::worthDerivingAhead(std::size_t j, std::size_t from) const {
    const moxx::InitialShape* shape = context.getInitialShape(j);
    if (shape == nullptr)
        return false;
    mox::Cache* cache = context.getCache();
    if (!context.cacheShapeTree || cache == nullptr)
        return true;
    const wchar_t* key = shape->getCacheKey();
    if (cache->getTransientBlob(mox::CT_SHAPETREE, key) != nullptr) {
        cache->releaseTransientBlob(mox::CT_SHAPETREE, key);
        return false;
    }
    for (std::size_t k = from; k < j; ++k) {
        const moxx::InitialShape* earlier = context.getInitialShape(k);
        if (earlier != nullptr && std::wcscmp(earlier->getCacheKey(), key) == 0)
            return false;
    }
    return true;
}

void LookAheadWindow::wakePumps(std::size_t wanted) {
    while (activePumps < wanted && !idlePumps.empty()) {
        Pump* next = idlePumps.back();
        idlePumps.pop_back();
        ++activePumps;
        ++pumpsOut;
        executor.submit(next, scratchPointers);
    }
}

void LookAheadWindow::recycle(std::unique_ptr<Slot> slot) {
    // Its tree and preparations were handed out; a slot taken while queued never had any.
    slot->state = Slot::State::QUEUED;
    slot->tree.reset();
    slot->failure = nullptr;
    slot->prepared.clear();
    slot->deriver = DERIVED_HERE;
    slot->shapes = 0;
    slot->finished.store(false, std::memory_order_relaxed);
    spareSlots.push_back(std::move(slot));
}

std::unique_ptr<LookAheadWindow::Slot> LookAheadWindow::take(std::size_t i) {
    auto found = std::find_if(slots.begin(), slots.end(), [i](const auto& slot) { return slot->index == i; });
    std::unique_ptr<Slot> slot = std::move(*found);
    slots.erase(found);
    return slot;
}

void LookAheadWindow::collectPumps(bool wait) {
    if (pumpsOut == 0)
        return;
    std::vector<util::ThreadedExecutor::Command*> back;
    if (wait)
        executor.execute(back, scratchPointers);
    else
        executor.collectFinished(back);
    for (util::ThreadedExecutor::Command* command : back) {
        idlePumps.push_back(static_cast<Pump*>(command));
        --pumpsOut;
    }
}

std::shared_ptr<ShapeTree> LookAheadWindow::deriveHere(std::size_t i) {
    std::shared_ptr<ShapeTree> tree = shareTree(deriveShapeTreeOn(context, i, *here, context.requestRuleFile));
    noteTaken(tree ? tree->shapesById.size() : 0);
    return tree;
}

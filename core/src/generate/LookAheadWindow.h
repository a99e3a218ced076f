#pragma once

#include "generate/GenerateContextImpl.h"
#include "generate/ThreadedExecutor.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class ShapeTree;

// Shapes a request's window reaches ahead per worker. Two kept every worker with a tree waiting
// while it derived the next; four let the workers run on while the request's thread is held
// up (deriving a shape itself, encoding), which gave small buildings at eight workers about a
// tenth more speed, for at most twice the trees held.
constexpr std::size_t LOOK_AHEAD_PER_WORKER = 4;
// Trees of at most this many shapes are small: while every tree the request has taken so far is
// small, the window reaches twice as far ahead. Small buildings at eight workers ran about a
// twentieth faster, for a few hundred small trees held at most; one larger tree ends it.
constexpr std::size_t SMALL_TREE_SHAPES = 256;

// Derives the trees of the initial shapes after the one the encoders are at, each whole on one
// worker with an inline executor of its own, at most `depth` shapes ahead (twice that while the
// trees are small), so that memory stays bounded by the window and not by the request. Only the
// request's thread calls it; trees reach the encoders through it in the order they ask, so
// nothing they see depends on timing. With "cacheShapeTree", shapes whose tree the cache holds,
// or whose cache key an earlier shape in the window shares, are not derived ahead: the cache
// answers them at their turn as before.
//
// Workers run "pumps": a pump derives queued shapes of the window one after the other and only
// returns once it has found nothing to do for a little while, so a worker is woken about once
// per burst of shapes instead of once per shape. A pump out of work moves the window's end on
// itself (never beyond depth past the encoders), so workers do not wait for the request thread
// while it derives or encodes; the request thread refills in bursts, once less than half of the
// window is left ahead of the encoders.
class LookAheadWindow {
public:
    LookAheadWindow(GenerateContextImpl& context, util::ThreadedExecutor& executor, std::size_t depth);
    // Stops the look-ahead and waits for the pumps still out.
    ~LookAheadWindow();
    LookAheadWindow(const LookAheadWindow&) = delete;
    LookAheadWindow& operator=(const LookAheadWindow&) = delete;

    // The tree of initial shape i: the one derived ahead, else derived on the calling thread
    // (also when no worker has started on it yet; while a worker derives it and at least as many
    // shapes as there are workers wait in the queue, this thread derives later queued ones).
    // Before that the window moves on to i + 1 ... i + depth; derivations for shapes before i
    // are dropped. The failure of shape i's derivation passes on here, at its turn; a later call
    // for i derives it again. What the preparations made of it ahead goes to prepared (emptied
    // first).
    std::shared_ptr<ShapeTree> derive(std::size_t i, std::vector<GenerateContextImpl::Prepared>& prepared);
    // How far ahead the window reaches now: depth, or twice that while the trees are small.
    std::size_t currentReach() const { return reach.load(std::memory_order_relaxed); }
    // No derivation starts any more ahead, here or on a worker; the ones running finish. Request
    // side: the trees given back so far are passed on to their workers.
    void stop();
    // The request is done with a tree derive gave: when nothing else holds it, a tree a worker
    // derived goes back to that worker to be freed there (freeing another thread's memory
    // contends with that thread's allocations) with the next call of derive, which takes the
    // lock anyway; a large tree of any other source goes to the workers in turn, a small one is
    // freed here. Trees no pump took by the end are freed on the workers when the window goes, if
    // they hold 4096 shapes or more together.
    void release(std::shared_ptr<ShapeTree> tree);
    // Runs piece(0) ... piece(count - 1) on the pumps and on this thread, and returns once all
    // have run (request side; piece must not throw). Pumps take pieces before queued shapes: the
    // request's thread waits for them.
    void runPieces(std::size_t count, const std::function<void(std::size_t)>& piece);
    // runPieces in two calls: startPieces hands the pieces to the pumps and returns; finishPieces
    // takes what is left on this thread and returns once all have run. piece lives until then.
    void startPieces(std::size_t count, const std::function<void(std::size_t)>& piece);
    void finishPieces();
    // Request side: held is let go of on a pump, which takes it before its next shape (pumps are
    // woken for it); what no pump took is let go of on the workers when the window goes.
    void releaseLater(std::shared_ptr<void> held);

private:
    struct Slot;
    class Pump;

    // Request side: widens or narrows the reach by the shape count of a tree the request takes.
    void noteTaken(std::size_t shapes);

    // Worker side: derives queued slots until none has come for a while.
    void pump(std::size_t worker, util::ThreadedExecutor& inlineExecutor);
    // The first queued slot, else a new one at the window's end while that is within the depth.
    Slot* nextToDerive();
    Slot* firstQueued(std::size_t after) const;
    // Derives slot, then second (when not null), taken from the queue together, on executor on,
    // outside the lock, after freeing toFree there; each is published as it is done, without the
    // lock. deriver is the worker or DERIVED_HERE.
    void deriveSlots(Slot& slot, Slot* second, std::size_t deriver, util::ThreadedExecutor& on,
                     std::unique_lock<std::mutex>& lock, std::vector<std::shared_ptr<ShapeTree>>& toFree);
    // The slot leaves the queue: a worker or the request's thread derives it, or it is dropped.
    void takeQueued(Slot& slot);
    void finishSlot(Slot& slot, std::shared_ptr<ShapeTree> tree, std::exception_ptr failure);

    // Request side, under the lock.
    // Hands the trees release collected on to their workers.
    void passReleased();
    void dropBefore(std::size_t i);
    void fill(std::size_t i);
    bool worthDerivingAhead(std::size_t j, std::size_t from) const;
    // Whether the window is refilled from next, with end one past the last shape it may reach.
    bool refillDue(std::size_t next, std::size_t end) const;
    // One past the last shape the window may reach when the encoders are at shape from.
    std::size_t windowEnd(std::size_t from) const;
    Slot* queueSlot(std::size_t j);
    void wakePumps(std::size_t wanted);
    // Pump side, under the lock: whether the open board has a piece left, and running its pieces
    // (outside the lock, which is held again on return).
    bool boardHasPieces() const;
    void runBoardPieces(std::unique_lock<std::mutex>& lock);
    // Pump side, under the lock: lets go of one object of heldToFree outside it (held again on
    // return); false when none waits.
    bool releaseOneHeld(std::unique_lock<std::mutex>& lock);
    std::unique_ptr<Slot> take(std::size_t i);
    // Request side, without the lock: the slot of shape i when it was taken ready (ready ones
    // before i are dropped); and handing out the tree of lastTaken.
    bool takeReady(std::size_t i);
    std::shared_ptr<ShapeTree> handOut(std::vector<GenerateContextImpl::Prepared>& prepared);
    // Keeps the slot for the next queued shape: a slot per shape was an allocation, often on a
    // worker, and a free of it on the request's thread.
    void recycle(std::unique_ptr<Slot> slot);
    // Lets go of the pumps that have come back; with wait, first waits for one.
    void collectPumps(bool wait);
    std::shared_ptr<ShapeTree> deriveHere(std::size_t i);

    GenerateContextImpl& context;
    util::ThreadedExecutor& executor;
    const std::size_t depth;
    // The executor's worker count, read per shape: the executor's object lies on lines its workers write.
    const std::size_t workers;
    std::unique_ptr<util::ThreadedExecutor> here;

    // The members come in groups on lines of their own, by who writes them and who reads them
    // without the lock: a line the request's thread writes for every shape and that lingering
    // pumps read as they look for work went back and forth between them at every shape.

    // The lock, and what it guards.
    alignas(64) std::mutex mutex;
    std::condition_variable slotDone;
    // The window in index order; slots a worker derives stay until it is done with them.
    std::deque<std::unique_ptr<Slot>> slots;
    // The request's thread sleeps on slotDone (set under the lock, read by finishing threads
    // without it).
    std::atomic<bool> requestWaits{false};
    std::size_t activePumps = 0;
    // The queued slots in index order; their count is queued. Taken nearly always at the front:
    // a vector's erase there moved the whole list, lines other threads had written, under the lock.
    std::deque<Slot*> queuedSlots;
    std::vector<std::unique_ptr<Slot>> spareSlots;
    // Per worker: trees given back to be freed there.
    std::vector<std::vector<std::shared_ptr<ShapeTree>>> released;
    // What the encoders handed over to be let go of on the pumps; its count is heldWaiting.
    std::vector<std::shared_ptr<void>> heldToFree;
    // Pieces of encoder work the request's thread waits for (see boardNext).
    const std::function<void(std::size_t)>* boardPiece = nullptr;
    std::uint64_t boardGeneration = 0;
    std::condition_variable boardFinished;

    // What lingering pumps look at without the lock. boardNext holds the board's generation in its
    // high half and the next piece in its low half, boardLimit the generation and the count: a
    // pump that read an earlier board never takes a piece of a later one.
    alignas(64) std::atomic<std::size_t> queued{0};
    std::atomic<bool> stopped{false};
    std::atomic<std::size_t> heldWaiting{0};
    std::atomic<std::uint64_t> boardNext{0};
    std::atomic<std::uint64_t> boardLimit{0};
    std::atomic<std::size_t> boardDone{0};

    // The next shape to queue (read by the request's thread without the lock, to see whether a
    // refill is due) and the shape the encoders are at (the window reaches at most depth beyond
    // it; written by the request's thread, also without the lock while it hands out finished
    // trees).
    alignas(64) std::atomic<std::size_t> nextAhead{0};
    std::atomic<std::size_t> encoderAt{0};
    // The window's reach (see currentReach), written by the request's thread only.
    std::atomic<std::size_t> reach;

    // Request side only. The slot of the last tree handed out, kept until the next call. Slots
    // done in a row after the one asked for are taken with it (ready, from readyAt on) and handed
    // out without the lock: the request's thread takes it once per run of finished trees, not
    // once per tree, and its lock was what the workers waited on. The slots handed out since the
    // lock was last taken wait in taken, to be recycled under it.
    alignas(64) std::unique_ptr<Slot> lastTaken;
    std::vector<std::unique_ptr<Slot>> ready;
    std::size_t readyAt = 0;
    std::vector<std::unique_ptr<Slot>> taken;
    // Trees handed out that a worker derived, with that worker; trees given back and not yet
    // passed on; trees to free on this thread once the lock is let go.
    std::vector<std::pair<const ShapeTree*, std::size_t>> handedOut;
    std::vector<std::pair<std::shared_ptr<ShapeTree>, std::size_t>> toRelease;
    std::vector<std::shared_ptr<ShapeTree>> freeHere;
    // The worker that frees the next tree not derived by a worker.
    std::size_t nextFreer = 0;
    // Small trees taken in a row from the start, and whether a larger one came.
    std::size_t smallTreesTaken = 0;
    bool largeTreeTaken = false;
    // Pump commands and which of them are out on the executor.
    std::vector<std::unique_ptr<Pump>> pumps;
    std::vector<Pump*> idlePumps;
    std::vector<std::unique_ptr<util::ThreadedExecutor::ThreadCache>> scratch;
    std::vector<util::ThreadedExecutor::ThreadCache*> scratchPointers;
    std::size_t pumpsOut = 0;
};

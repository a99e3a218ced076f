#include "generate/SubtreeRound.h"

#include "generate/MergeRun.h"
#include "generate/ShapeTree.h"
#include "generate/ShapeTreeDerivation.h"
#include "rules/LBC.h"
#include "vm/DerivationContext.h"
#include "vm/EnvironmentSettings.h"
#include "vm/Processor.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace {

// Below this many queued shapes a wave goes out as single runs.
constexpr std::size_t ROUND_QUEUE = 64;
// Pieces per thread of the first cut: most threads take whole pieces before any takes from another.
constexpr std::size_t PIECES_PER_THREAD = 4;
// Pieces a round may add per thread by taking from the queues of others; past them a thread out
// of work waits for the others.
constexpr std::size_t TAKEN_PIECES_PER_THREAD = 64;
// Shapes per depth a piece keeps to itself before it adds them to the round's counts: adding after
// every run kept the counts' cache lines moving between the cores.
constexpr std::int32_t WIDTH_BATCH = 256;
// Shapes a thread takes from the front of its queue at once, where no run reads the tree's child
// lists: a lock per run was about 5 % of a large round's CPU time at 8 workers.
constexpr std::size_t TAKEN_RUNS = 8;
// Depths a round can reach beyond the tree's depth before a piece stops for the next round.
constexpr std::size_t ROUND_DEPTHS = 256;

// What one piece of a round produced, taken into the tree after the round.
struct Piece {
    struct Occluder {
        Shape* maker;
        Shape* shape;
        ShapeTree::OccluderLabelSetPtr labels;
    };
    template <typename Entry> using Entries = std::vector<std::pair<const Shape*, Entry>>;

    std::vector<Shape*> tops;
    std::vector<Shape*> leftover;
    // While a thread derives the piece: its queue, which threads out of work take halves of.
    // The lock guards the queue and the child lists of the queue's parents ("NIL" shapes leave
    // them), which the path of a run reads.
    struct alignas(64) Queue {
        std::mutex lock;
        std::deque<Shape*> shapes;
        // "NIL" shapes in shapes: a thief's pass that drops them reads every shape of the queue,
        // on another core, while it holds both locks. The tops of a piece hold none.
        std::size_t nils = 0;
        bool open = false;
        // The queue's length, for threads looking for one to take from without the lock.
        std::atomic<std::size_t> length{0};
    } queue;
    std::vector<Shape*> leaves;
    std::vector<Occluder> occluders;
    std::vector<Shape*> intraOcclusionShapes;
    std::set<std::int32_t> readAttributes;
    Entries<ShapeTree::LumoErrors> errors;
    Entries<std::wstring> prints;
    Entries<moxx::Reports::BoolReports> boolReports;
    Entries<moxx::Reports::FloatReports> floatReports;
    Entries<moxx::Reports::StringReports> stringReports;
    Entries<ShapeTree::SRDataPtr> localEdits;
    std::exception_ptr failure;

    // Empties every member for another round, keeping the storage of the lists.
    void clear() noexcept {
        tops.clear();
        leftover.clear();
        queue.shapes.clear();
        queue.nils = 0;
        queue.open = false;
        queue.length.store(0, std::memory_order_relaxed);
        leaves.clear();
        occluders.clear();
        intraOcclusionShapes.clear();
        readAttributes.clear();
        errors.clear();
        prints.clear();
        boolReports.clear();
        floatReports.clear();
        stringReports.clear();
        localEdits.clear();
        failure = nullptr;
    }

    // Whether no list holds room for more than entries entries (the queue and the set free theirs
    // as they are cleared).
    bool roomAtMost(std::size_t entries) const noexcept {
        for (const std::size_t room :
             {tops.capacity(), leftover.capacity(), leaves.capacity(), occluders.capacity(),
              intraOcclusionShapes.capacity(), errors.capacity(), prints.capacity(), boolReports.capacity(),
              floatReports.capacity(), stringReports.capacity(), localEdits.capacity()})
            if (room > entries)
                return false;
        return true;
    }
};

// The pieces of finished rounds, kept by the thread that drives them for its next rounds: a
// large round's pieces freed on that thread (their lists grown on the other threads, into those
// threads' heaps) took it about as long as taking them into the tree. At most KEPT_PIECES, each
// with room for at most KEPT_ROOM entries in each of its lists.
constexpr std::size_t KEPT_PIECES = 128;
constexpr std::size_t KEPT_ROOM = 2048;

std::vector<std::unique_ptr<Piece>>& keptPieces() {
    thread_local std::vector<std::unique_ptr<Piece>> kept;
    return kept;
}

// The state all threads of a round share.
struct Round {
    Round(ShapeTree& tree, DerivationRun& run, std::size_t threads)
        : tree(tree), run(run), settings(*run.context->settings), tracksPaths(run.context->lbc->linksTreeKey),
          threads(threads), capacity((PIECES_PER_THREAD + TAKEN_PIECES_PER_THREAD) * threads),
          slots(std::make_unique<std::unique_ptr<Piece>[]>(capacity)),
          depths(std::min<std::size_t>(tree.widthPerDepth.size() + ROUND_DEPTHS,
                                       static_cast<std::size_t>(std::max(settings.maxDerivationDepth, 0)) + 1)),
          widths(std::make_unique<std::atomic<std::int32_t>[]>(depths)),
          heldStride((depths + 15) / 16 * 16 + 16),
          held(std::make_unique<std::atomic<std::int32_t>[]>(threads * heldStride)),
          farWidth(std::int64_t(settings.maxDerivationWidth) - std::int64_t(threads) * WIDTH_BATCH) {
        kept.reserve(KEPT_PIECES); // the destructor keeps pieces without allocating
        for (std::size_t d = 0; d < depths; ++d) {
            const std::int32_t width = d < tree.widthPerDepth.size() ? tree.widthPerDepth[d] : 0;
            widths[d].store(width, std::memory_order_relaxed);
            if (width > farWidth)
                nearWidthLimit.store(true, std::memory_order_relaxed);
        }
    }

    std::atomic<std::int32_t>* heldRow(std::size_t thread) const { return held.get() + thread * heldStride; }
    // What the threads other than thread hold back at depth d.
    std::int64_t heldBesides(std::size_t thread, std::size_t d) const {
        std::int64_t sum = 0;
        for (std::size_t t = 0; t < threads; ++t)
            if (t != thread)
                sum += heldRow(t)[d].load(std::memory_order_acquire);
        return sum;
    }
    std::size_t pieceCount() const { return count.load(std::memory_order_acquire); }
    Piece& piece(std::size_t i) const { return *slots[i]; }
    // A new piece at the end; null when the round holds as many as it may. Under takeLock once
    // the threads run.
    Piece* addPiece() {
        const std::size_t i = count.load(std::memory_order_relaxed);
        if (i == capacity)
            return nullptr;
        if (kept.empty()) {
            slots[i] = std::make_unique<Piece>();
        } else {
            slots[i] = std::move(kept.back());
            kept.pop_back();
        }
        count.store(i + 1, std::memory_order_release);
        return slots[i].get();
    }
    ~Round() {
        for (std::size_t i = 0, n = pieceCount(); i < n && kept.size() < KEPT_PIECES; ++i) {
            Piece& piece = *slots[i];
            if (!piece.roomAtMost(KEPT_ROOM))
                continue;
            piece.clear();
            kept.push_back(std::move(slots[i]));
        }
    }
    Round(const Round&) = delete;
    Round& operator=(const Round&) = delete;

    ShapeTree& tree;
    DerivationRun& run;
    const EnvironmentSettings& settings;
    bool tracksPaths;
    const std::size_t threads;
    // The pieces of the first cut, then the halves threads took from others' queues.
    const std::size_t capacity;
    std::unique_ptr<std::unique_ptr<Piece>[]> slots;
    // The driving thread's kept pieces; taken from under takeLock once the threads run.
    std::vector<std::unique_ptr<Piece>>& kept = keptPieces();
    std::size_t cutPieces = 0;
    // Written as threads take pieces, apart from what every run reads: a run's read of abort
    // after each such write was a miss on every other core.
    alignas(64) std::atomic<std::size_t> count{0};
    std::atomic<std::size_t> nextPiece{0};
    std::mutex takeLock;
    // Threads deriving a piece: a queue with shapes has a thread deriving it, so once none is
    // busy, nothing is left to take.
    std::atomic<std::size_t> busy{0};
    // What failed while a thread looked for a piece, under takeLock.
    std::exception_ptr failure;
    // Read after every run, written at most once per thread.
    alignas(64) std::atomic<bool> abort{false};
    // Shapes per depth over the tree and every piece, as far as the pieces have told; children
    // are made at most at depth `depths - 1`.
    std::size_t depths;
    std::unique_ptr<std::atomic<std::int32_t>[]> widths;
    // Per thread and depth: the shapes its piece made and holds back from widths, so that a
    // thread that adds its own can tell whether all together passed the limit. One row per
    // thread, apart from the others' cache lines, read only near the limit.
    const std::size_t heldStride;
    std::unique_ptr<std::atomic<std::int32_t>[]> held;
    // Set once a depth's count in widths passes farWidth. Until then no depth can have passed the
    // limit, whatever the threads hold back (each less than WIDTH_BATCH), so a thread holds its
    // counts back without reading widths: every add moves those lines away from the readers'
    // cores, and the read after each run was about 3 % of a large tree's CPU time at 8 workers. On
    // a line of its own, written at most once.
    const std::int64_t farWidth;
    alignas(64) std::atomic<bool> nearWidthLimit{false};
};

// A piece as the sink of its runs: the successors of the last run for its queue, and shape
// counts per depth not yet added to the round's.
class PieceSink final : public RunSink {
public:
    PieceSink(Round& round, Piece& piece, std::size_t thread)
        : round(round), piece(piece), thread(thread), held(round.heldRow(thread)), unpublished(round.depths, 0),
          heldByOthers(static_cast<std::int64_t>(round.threads - 1) * (WIDTH_BATCH - 1)),
          limit(round.settings.maxDerivationWidth) {}

    void addChild(Shape* parent, Shape* child) override {
        child->id = 0;
        child->parent = parent;
        parent->children.push_back(child);
        child->depth = parent->depth + 1;
        const auto depth = static_cast<std::size_t>(child->depth);
        ++unpublished[depth];
        deepest = std::max(deepest, depth);
        touchedFrom = std::min(touchedFrom, depth);
        touched = std::max(touched, depth + 1);
    }
    void queue(Shape* shape) override { made.push_back(shape); }
    void leaf(Shape* shape) override { piece.leaves.push_back(shape); }
    void occluder(Shape* maker, Shape* shape, const ShapeTree::OccluderLabelSetPtr& labels) override {
        piece.occluders.push_back({maker, shape, labels});
    }
    void intraOcclusionQuery(Shape* shape) override { piece.intraOcclusionShapes.push_back(shape); }
    void readAttributes(const std::set<std::int32_t>& indices) override {
        piece.readAttributes.insert(indices.begin(), indices.end());
    }
    void errors(Shape* shape, const ShapeTree::LumoErrors& list) override { piece.errors.emplace_back(shape, list); }
    void print(Shape* shape, const std::wstring& text) override { piece.prints.emplace_back(shape, text); }
    void boolReports(Shape* shape, const moxx::Reports::BoolReports& list) override {
        piece.boolReports.emplace_back(shape, list);
    }
    void floatReports(Shape* shape, const moxx::Reports::FloatReports& list) override {
        piece.floatReports.emplace_back(shape, list);
    }
    void stringReports(Shape* shape, const moxx::Reports::StringReports& list) override {
        piece.stringReports.emplace_back(shape, list);
    }
    void localEdits(Shape* shape, const ShapeTree::SRDataPtr& data) override {
        piece.localEdits.emplace_back(shape, data);
    }

    // Adds the counts to the round's and says whether some depth now holds more shapes than the
    // width limit allows. A depth's count is held back (in the thread's row, where others see
    // it) while it is small and the round's count with it and all that the other threads may
    // hold back stays within the limit (certain, without reading the round's count, until some
    // count comes near it): then no depth can have passed it. A thread that adds its
    // count near the limit adds what the others hold, so a passed limit is seen as with counts
    // added after every run: every thread stops within the run it is in. With all, every count
    // is added.
    bool publishWidths(bool all = false) {
        bool passed = false;
        std::size_t from = SIZE_MAX, to = 0;
        for (std::size_t d = touchedFrom; d < touched; ++d) {
            const std::int32_t count = unpublished[d];
            if (count == 0)
                continue;
            if (!all && count < WIDTH_BATCH &&
                (!round.nearWidthLimit.load(std::memory_order_acquire) ||
                 std::int64_t(round.widths[d].load(std::memory_order_acquire)) + count + heldByOthers <= limit)) {
                held[d].store(count, std::memory_order_release);
                from = std::min(from, d);
                to = d + 1;
                continue;
            }
            // Out of the row first: a thread that reads the row after this count is in widths
            // must not count it twice.
            held[d].store(0, std::memory_order_release);
            std::int64_t total = std::int64_t(round.widths[d].fetch_add(count, std::memory_order_acq_rel)) + count;
            if (total > round.farWidth && !round.nearWidthLimit.load(std::memory_order_relaxed))
                round.nearWidthLimit.store(true, std::memory_order_release);
            if (total <= limit && total + heldByOthers > limit)
                total += round.heldBesides(thread, d);
            passed = passed || total > limit;
            unpublished[d] = 0;
        }
        touchedFrom = from;
        touched = to;
        return passed;
    }

    // The successors of the last run, in order.
    std::vector<Shape*> made;
    std::size_t deepest = 0;

private:
    Round& round;
    Piece& piece;
    const std::size_t thread;
    std::atomic<std::int32_t>* const held;
    std::vector<std::int32_t> unpublished;
    const std::int64_t heldByOthers;
    // The width limit, read once rather than from the settings after every run.
    const std::int32_t limit;
    std::size_t touchedFrom = SIZE_MAX; // the depths [touchedFrom, touched) hold unpublished counts
    std::size_t touched = 0;
};

void appendLimitError(Round& round, Piece& piece, Shape* shape, const wchar_t* format, std::int32_t limit) {
    auto record = limitErrorRecord(round.tree, format, limit);
    if (!piece.errors.empty() && piece.errors.back().first == shape)
        piece.errors.back().second.push_back(record);
    else
        piece.errors.emplace_back(shape, ShapeTree::LumoErrors{record});
}

// Removes a "NIL" shape made in this piece: its parent and siblings belong to the piece too.
void dropNil(Shape* shape) {
    auto& siblings = shape->parent->children;
    siblings.erase(std::find(siblings.begin(), siblings.end(), shape));
    delete shape;
}

// Passes the limits after the run of shape: its records, and every thread stops.
void passLimits(Round& round, Piece& piece, PieceSink& sink, Shape* shape, bool depthPassed, bool all) {
    bool passed = depthPassed;
    if (depthPassed)
        appendLimitError(round, piece, shape, DEPTH_LIMIT_TEXT, round.settings.maxDerivationDepth);
    if (sink.publishWidths(all)) {
        appendLimitError(round, piece, shape, WIDTH_LIMIT_TEXT, round.settings.maxDerivationWidth);
        passed = true;
    }
    if (passed)
        round.abort.store(true, std::memory_order_relaxed);
}

void derivePiece(Round& round, Piece& piece, ProcRunCmd& command, std::size_t thread) {
    PieceSink sink(round, piece, thread);
    Piece::Queue& queue = piece.queue;
    const auto maxDepth = static_cast<std::size_t>(std::max(round.settings.maxDerivationDepth, 0));
    // A run's path reads the child lists of its parents, which thieves change under the lock.
    const bool tracksPaths = command.processor->srTracker || round.tracksPaths;
    const std::size_t take = tracksPaths ? 1 : TAKEN_RUNS;
    Shape* taken[TAKEN_RUNS];
    Shape* last = nullptr;
    {
        std::unique_lock<std::mutex> hold(queue.lock);
        queue.shapes.assign(piece.tops.begin(), piece.tops.end());
        queue.nils = 0;
        queue.open = true;
        // Whatever ends the piece, no thread takes from its queue any more, and what is left in
        // it is the piece's leftover.
        struct Close {
            Piece& piece;
            std::unique_lock<std::mutex>& hold;
            ~Close() {
                if (!hold.owns_lock())
                    hold.lock();
                piece.queue.open = false;
                piece.queue.length.store(0, std::memory_order_relaxed);
                piece.leftover.assign(piece.queue.shapes.begin(), piece.queue.shapes.end());
                piece.queue.shapes.clear();
            }
        } close{piece, hold};
        for (;;) {
            for (Shape* made : sink.made)
                queue.nils += made->ruleIndex == 0 ? 1 : 0;
            queue.shapes.insert(queue.shapes.end(), sink.made.begin(), sink.made.end());
            sink.made.clear();
            if (round.abort.load(std::memory_order_relaxed))
                break;
            // Shapes taken together run in queue order, and their successors join the queue in
            // that order after them, as with one at a time.
            std::size_t count = 0;
            while (count < take && !queue.shapes.empty()) {
                Shape* shape = queue.shapes.front();
                if (shape->ruleIndex == 0) {
                    queue.shapes.pop_front();
                    --queue.nils;
                    dropNil(shape);
                    continue;
                }
                // Its children would lie beyond the round's counts: the next round goes deeper.
                if (static_cast<std::size_t>(shape->depth) + 1 >= round.depths)
                    break;
                queue.shapes.pop_front();
                taken[count++] = shape;
            }
            if (count == 0)
                break;
            queue.length.store(queue.shapes.size(), std::memory_order_relaxed);
            if (tracksPaths)
                computeShapePath(taken[0], command.processor->runShapePath);
            hold.unlock();
            std::size_t ran = 0;
            while (ran < count) {
                Shape* shape = taken[ran++];
                shape->random.state = shape->random.seed;
                command.shape = shape;
                command.execute();
                sink.deepest = 0;
                mergeFinishedRun(sink, *command.processor, shape, round.run.methods);
                command.shape = nullptr;
                last = shape;
                // Every run tells what its counts may have passed at once: the other threads stop
                // within their current run once a limit is passed, as the single runs without
                // workers do.
                passLimits(round, piece, sink, shape, sink.deepest + 1 > maxDepth, false);
                if (round.abort.load(std::memory_order_relaxed))
                    break;
            }
            hold.lock();
            // Shapes taken and not run go back to the front, before what the runs made.
            queue.shapes.insert(queue.shapes.begin(), taken + ran, taken + count);
        }
    }
    if (last != nullptr)
        passLimits(round, piece, sink, last, false, true);
}

// Half of the longest open queue of another thread, as a new piece of this thread; null when no
// queue holds two shapes or the round has no room for another piece.
Piece* takeHalfOfAQueue(Round& round) {
    const auto longest = [&] {
        Piece* found = nullptr;
        std::size_t length = 1;
        for (std::size_t i = 0, n = round.pieceCount(); i < n; ++i) {
            Piece& candidate = round.piece(i);
            if (const std::size_t l = candidate.queue.length.load(std::memory_order_relaxed); l > length) {
                found = &candidate;
                length = l;
            }
        }
        return found;
    };
    if (longest() == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> taking(round.takeLock);
    Piece* victim = longest();
    if (victim == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> hold(victim->queue.lock);
    std::deque<Shape*>& shapes = victim->queue.shapes;
    if (!victim->queue.open)
        return nullptr;
    // Siblings end up in different pieces: their "NIL" shapes go first, as at the cut, so that
    // every run's path is the one of a run in queue order.
    for (auto it = shapes.begin(); victim->queue.nils > 0 && it != shapes.end();) {
        if ((*it)->ruleIndex == 0) {
            dropNil(*it);
            it = shapes.erase(it);
            --victim->queue.nils;
        } else {
            ++it;
        }
    }
    victim->queue.length.store(shapes.size(), std::memory_order_relaxed);
    if (shapes.size() < 2)
        return nullptr;
    Piece* taken = round.addPiece();
    if (taken == nullptr)
        return nullptr;
    const auto half = shapes.begin() + static_cast<std::ptrdiff_t>(shapes.size() - shapes.size() / 2);
    taken->tops.assign(half, shapes.end());
    // Busy before the victim's lock goes: a queue with shapes always has a busy thread.
    round.busy.fetch_add(1, std::memory_order_acq_rel);
    shapes.erase(half, shapes.end());
    victim->queue.length.store(shapes.size(), std::memory_order_relaxed);
    return taken;
}

// The next piece for a thread of the round: one of the first cut, else half of another's queue,
// waiting while other threads derive and may make more; null once nothing is left. A thread is
// busy from taking a piece until donePiece.
Piece* nextPiece(Round& round) {
    round.busy.fetch_add(1, std::memory_order_acq_rel);
    if (const std::size_t i = round.nextPiece.fetch_add(1, std::memory_order_acq_rel); i < round.cutPieces)
        return &round.piece(i);
    round.busy.fetch_sub(1, std::memory_order_acq_rel);
    // Every piece of the cut has a busy thread now; an open queue has one too.
    while (!round.abort.load(std::memory_order_relaxed)) {
        if (Piece* taken = takeHalfOfAQueue(round))
            return taken;
        if (round.busy.load(std::memory_order_acquire) == 0)
            break;
        std::this_thread::yield();
    }
    return nullptr;
}

void donePiece(Round& round) {
    round.busy.fetch_sub(1, std::memory_order_acq_rel);
}

// Takes pieces until none is left; one per thread of the round, its machine from the run.
class PieceTaker final : public util::ThreadedExecutor::Command {
public:
    PieceTaker(Round& round, ProcRunCmd& command, std::size_t thread) : round(round), command(command), thread(thread) {
        timed = false;
    }
    bool execute() override {
        command.threadCache = threadCache;
        for (;;) {
            Piece* piece = nullptr;
            try {
                piece = nextPiece(round);
            } catch (...) {
                std::lock_guard<std::mutex> taking(round.takeLock);
                if (!round.failure)
                    round.failure = std::current_exception();
                round.abort.store(true, std::memory_order_relaxed);
            }
            if (piece == nullptr)
                break;
            try {
                derivePiece(round, *piece, command, thread);
            } catch (...) {
                piece->failure = std::current_exception();
                piece->leftover.clear();
                round.abort.store(true, std::memory_order_relaxed);
            }
            donePiece(round);
        }
        return true;
    }

private:
    Round& round;
    ProcRunCmd& command;
    const std::size_t thread;
};

void cutQueue(ShapeTree& tree, Round& round, std::size_t threads) {
    std::vector<Shape*> queued;
    queued.reserve(tree.queued.size());
    while (Shape* shape = tree.popQueued()) {
        if (shape->ruleIndex == 0)
            tree.removeShape(shape); // siblings may lie in other pieces
        else
            queued.push_back(shape);
    }
    const std::size_t count = std::min(queued.size(), PIECES_PER_THREAD * threads);
    for (std::size_t i = 0; i < count; ++i) {
        Piece& piece = *round.addPiece();
        piece.tops.assign(queued.begin() + static_cast<std::ptrdiff_t>(i * queued.size() / count),
                          queued.begin() + static_cast<std::ptrdiff_t>((i + 1) * queued.size() / count));
        piece.leftover = piece.tops; // until a thread takes the piece
    }
    round.cutPieces = count;
}

template <typename Entry> void adopt(ShapeTree::Table<Entry>& table, Piece::Entries<Entry>& entries) {
    for (auto& [shape, entry] : entries)
        table.entries[shape] = std::move(entry);
}

void takeIntoTree(ShapeTree& tree, Round& round, bool aborted) {
    tree.unnumberedShapes = true;
    tree.occludersByMaker = true;
    std::size_t leaves = tree.leaves.size();
    for (std::size_t i = 0, n = round.pieceCount(); i < n; ++i)
        leaves += round.piece(i).leaves.size();
    if (tree.leaves.capacity() < leaves && round.run.leafRoom.capacity() >= leaves) {
        round.run.leafRoom.assign(tree.leaves.begin(), tree.leaves.end());
        tree.leaves.swap(round.run.leafRoom);
    }
    tree.leaves.reserve(leaves);
    for (std::size_t i = 0, n = round.pieceCount(); i < n; ++i) {
        Piece& piece = round.piece(i);
        for (Shape* shape : piece.leftover) {
            if (!aborted) {
                // Runs of the single-run path record their products under the shape's id.
                if (shape->id == 0)
                    tree.setIdAndAddToMap(shape);
                tree.pushQueued(shape);
            } else if (shape->ruleIndex == 0)
                dropNil(shape);
            else
                shape->derivationState = Shape::DERIVATION_DERIVED;
        }
        tree.leaves.insert(tree.leaves.end(), piece.leaves.begin(), piece.leaves.end());
        for (const Piece::Occluder& made : piece.occluders)
            tree.addOccluderShape(made.maker, made.shape, made.labels);
        for (Shape* shape : piece.intraOcclusionShapes) {
            if (shape->id == 0) // a queue given back to an earlier round registered it already
                tree.setIdAndAddToMap(shape);
            tree.intraOcclusionShapeIds.insert(shape->id);
        }
        tree.readAttributes.insert(piece.readAttributes.begin(), piece.readAttributes.end());
        adopt(tree.errors, piece.errors);
        adopt(tree.prints, piece.prints);
        adopt(tree.boolReports, piece.boolReports);
        adopt(tree.floatReports, piece.floatReports);
        adopt(tree.stringReports, piece.stringReports);
        adopt(tree.localEdits, piece.localEdits);
    }
    std::size_t depthCount = tree.widthPerDepth.size();
    while (depthCount < round.depths && round.widths[depthCount].load(std::memory_order_relaxed) > 0)
        ++depthCount;
    tree.widthPerDepth.resize(depthCount, 0);
    for (std::size_t d = 0; d < depthCount; ++d) {
        tree.widthPerDepth[d] = round.widths[d].load(std::memory_order_relaxed);
        tree.maxWidth = std::max(tree.maxWidth, tree.widthPerDepth[d]);
    }
}

} // namespace

bool subtreeRoundFits(const ShapeTree& tree, const DerivationRun& run) {
    return run.executor.getWorkerCount() > 0 && tree.queued.size() >= ROUND_QUEUE && !run.beforeMerge &&
           !run.context->lbc->linksUid;
}

void deriveSubtreeRound(ShapeTree& tree, DerivationRun& run, bool& abort) {
    const std::size_t workers = run.executor.getWorkerCount();
    Round round(tree, run, workers + 1);
    cutQueue(tree, round, workers + 1);
    std::vector<ProcRunCmd*> machines;
    std::vector<std::unique_ptr<PieceTaker>> takers;
    std::vector<util::ThreadedExecutor::Command*> others;
    // Every thread takes part: those without a piece of the cut take halves of the others' queues.
    for (std::size_t i = 0; i <= workers; ++i) {
        machines.push_back(run.takeIdle());
        takers.push_back(std::make_unique<PieceTaker>(round, *machines.back(), i));
        if (i > 0)
            others.push_back(takers.back().get());
    }
    if (!takers.empty()) {
        // The driving thread takes pieces too, with a scratch cache no worker uses.
        takers[0]->threadCache = run.driverCache();
        run.executor.runAlongside(*takers[0], others, run.cachePointers);
    }
    for (ProcRunCmd* machine : machines)
        run.idle.push_back(machine);
    if (round.abort.load(std::memory_order_relaxed))
        abort = true;
    takeIntoTree(tree, round, abort);
    for (std::size_t i = 0, n = round.pieceCount(); i < n; ++i)
        if (round.piece(i).failure)
            std::rethrow_exception(round.piece(i).failure);
    if (round.failure)
        std::rethrow_exception(round.failure);
}

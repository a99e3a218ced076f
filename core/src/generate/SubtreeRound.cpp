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

namespace {

// Below this many queued shapes a wave goes out as single runs.
constexpr std::size_t ROUND_QUEUE = 64;
// Pieces per thread: enough for the threads to even out subtrees of different sizes.
constexpr std::size_t PIECES_PER_THREAD = 4;
// Runs after which a piece gives its queue back for the next round.
constexpr std::size_t PIECE_RUN_BUDGET = 4096;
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
};

// The state all threads of a round share.
struct Round {
    Round(ShapeTree& tree, DerivationRun& run)
        : tree(tree), run(run), settings(*run.context->settings), tracksPaths(run.context->lbc->linksTreeKey),
          depths(std::min<std::size_t>(tree.widthPerDepth.size() + ROUND_DEPTHS,
                                       static_cast<std::size_t>(std::max(settings.maxDerivationDepth, 0)) + 1)),
          widths(std::make_unique<std::atomic<std::int32_t>[]>(depths)) {
        for (std::size_t d = 0; d < depths; ++d)
            widths[d].store(d < tree.widthPerDepth.size() ? tree.widthPerDepth[d] : 0, std::memory_order_relaxed);
    }

    ShapeTree& tree;
    DerivationRun& run;
    const EnvironmentSettings& settings;
    bool tracksPaths;
    std::vector<Piece> pieces;
    std::atomic<std::size_t> nextPiece{0};
    std::atomic<bool> abort{false};
    // Shapes per depth over the tree and every piece, as far as the pieces have told; children
    // are made at most at depth `depths - 1`.
    std::size_t depths;
    std::unique_ptr<std::atomic<std::int32_t>[]> widths;
};

// A piece as the sink of its runs: its own queue, and shape counts per depth not yet added to
// the round's.
class PieceSink final : public RunSink {
public:
    PieceSink(Round& round, Piece& piece) : round(round), piece(piece), unpublished(round.depths, 0) {}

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
    void queue(Shape* shape) override { pending.push_back(shape); }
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
    // width limit allows.
    bool publishWidths() {
        bool passed = false;
        for (std::size_t d = touchedFrom; d < touched; ++d) {
            if (unpublished[d] == 0)
                continue;
            const std::int32_t total =
                round.widths[d].fetch_add(unpublished[d], std::memory_order_relaxed) + unpublished[d];
            passed = passed || total > round.settings.maxDerivationWidth;
            unpublished[d] = 0;
        }
        touchedFrom = SIZE_MAX;
        touched = 0;
        return passed;
    }

    std::deque<Shape*> pending;
    std::size_t deepest = 0;

private:
    Round& round;
    Piece& piece;
    std::vector<std::int32_t> unpublished;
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

void derivePiece(Round& round, Piece& piece, ProcRunCmd& command) {
    PieceSink sink(round, piece);
    sink.pending.assign(piece.tops.begin(), piece.tops.end());
    const auto maxDepth = static_cast<std::size_t>(std::max(round.settings.maxDerivationDepth, 0));
    std::size_t runs = 0;
    while (!sink.pending.empty() && !round.abort.load(std::memory_order_relaxed) && runs < PIECE_RUN_BUDGET) {
        Shape* shape = sink.pending.front();
        if (shape->ruleIndex == 0) {
            sink.pending.pop_front();
            dropNil(shape);
            continue;
        }
        // Its children would lie beyond the round's counts: the next round goes deeper.
        if (static_cast<std::size_t>(shape->depth) + 1 >= round.depths)
            break;
        sink.pending.pop_front();
        shape->random.state = shape->random.seed;
        command.shape = shape;
        if (command.processor->srTracker || round.tracksPaths)
            computeShapePath(shape, command.processor->runShapePath);
        command.execute();
        sink.deepest = 0;
        mergeFinishedRun(sink, *command.processor, shape, round.run.methods);
        command.shape = nullptr;
        ++runs;
        // Every run tells its counts at once: the other threads stop within their current run
        // once a limit is passed, as the single runs without workers do.
        bool passed = false;
        if (sink.deepest + 1 > maxDepth) {
            appendLimitError(round, piece, shape, DEPTH_LIMIT_TEXT, round.settings.maxDerivationDepth);
            passed = true;
        }
        if (sink.publishWidths()) {
            appendLimitError(round, piece, shape, WIDTH_LIMIT_TEXT, round.settings.maxDerivationWidth);
            passed = true;
        }
        if (passed)
            round.abort.store(true, std::memory_order_relaxed);
    }
    piece.leftover.assign(sink.pending.begin(), sink.pending.end());
}

// Takes pieces until none is left; one per thread of the round, its machine from the run.
class PieceTaker final : public util::ThreadedExecutor::Command {
public:
    PieceTaker(Round& round, ProcRunCmd& command) : round(round), command(command) { timed = false; }
    bool execute() override {
        command.threadCache = threadCache;
        for (std::size_t i = round.nextPiece.fetch_add(1); i < round.pieces.size(); i = round.nextPiece.fetch_add(1)) {
            Piece& piece = round.pieces[i];
            try {
                derivePiece(round, piece, command);
            } catch (...) {
                piece.failure = std::current_exception();
                piece.leftover.clear();
                round.abort.store(true, std::memory_order_relaxed);
            }
        }
        return true;
    }

private:
    Round& round;
    ProcRunCmd& command;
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
    round.pieces.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        Piece& piece = round.pieces[i];
        piece.tops.assign(queued.begin() + static_cast<std::ptrdiff_t>(i * queued.size() / count),
                          queued.begin() + static_cast<std::ptrdiff_t>((i + 1) * queued.size() / count));
        piece.leftover = piece.tops; // until a thread takes the piece
    }
}

template <typename Entry> void adopt(ShapeTree::Table<Entry>& table, Piece::Entries<Entry>& entries) {
    for (auto& [shape, entry] : entries)
        table.entries[shape] = std::move(entry);
}

void takeIntoTree(ShapeTree& tree, Round& round, bool aborted) {
    tree.unnumberedShapes = true;
    tree.occludersByMaker = true;
    for (Piece& piece : round.pieces) {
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
    Round round(tree, run);
    cutQueue(tree, round, workers + 1);
    std::vector<ProcRunCmd*> machines;
    std::vector<std::unique_ptr<PieceTaker>> takers;
    std::vector<util::ThreadedExecutor::Command*> others;
    for (std::size_t i = 0; i <= workers && machines.size() < round.pieces.size(); ++i) {
        machines.push_back(run.takeIdle());
        takers.push_back(std::make_unique<PieceTaker>(round, *machines.back()));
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
    for (Piece& piece : round.pieces)
        if (piece.failure)
            std::rethrow_exception(piece.failure);
}

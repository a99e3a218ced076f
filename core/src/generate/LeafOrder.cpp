#include "generate/LeafOrder.h"

#include "generate/ShapeTree.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Leaves of at least this many find their makers in chunks of about CHUNK_LEAVES.
constexpr std::size_t PARALLEL_LEAVES = 8192;
constexpr std::size_t CHUNK_LEAVES = 2048;

// The shape whose run made the leaf. A working copy keeps the rule index of the shape that ran
// and never has an error record of its own; a leaf whose run failed has one, and a leaf whose
// rule was unknown carries an index that cannot be its parent's (the parent's rule ran).
const Shape& makerOf(const ShapeTree& tree, const Shape& leaf) {
    if (leaf.parent == nullptr || tree.errors.find(&leaf) != nullptr || leaf.ruleIndex != leaf.parent->ruleIndex)
        return leaf;
    return *leaf.parent;
}

// A leaf and the id of its maker. Not initialised when made: the large tables' pages are first
// touched where they are filled, on several threads, and not in one pass on the caller's.
struct Keyed {
    std::int32_t maker;
    Shape* leaf;
};

bool byMaker(const Keyed& a, const Keyed& b) {
    return a.maker < b.maker;
}

// At most this many pieces are sorted side by side: each doubling of them adds a merge pass.
constexpr std::size_t MAX_SORT_PIECES = 16;
// Leaves in at most this many runs already in order are merged as they lie, without a sort: each
// piece of a subtree round leaves one such run, and threads that take halves of others' queues
// add pieces. A sort of the pieces costs about as many passes as merging this many runs.
constexpr std::size_t MAX_ORDERED_RUNS = 256;

// The bounds of the runs of keyed[0, n) in order (0 first, n last); empty when there are more
// than `most`.
std::vector<std::size_t> orderedRuns(const Keyed* keyed, std::size_t n, std::size_t most) {
    std::vector<std::size_t> bounds{0};
    for (std::size_t i = 1; i < n; ++i)
        if (byMaker(keyed[i], keyed[i - 1])) {
            if (bounds.size() == most)
                return {};
            bounds.push_back(i);
        }
    bounds.push_back(n);
    return bounds;
}

// Stably sorts keyed[0, n) by maker from pieces between `bounds`, each sorted on several threads
// unless `piecesInOrder`, then merged pairwise, each pass's merges side by side (a merge keeps
// equal keys of its first range first, so the whole stays stable). The result lies in keyed or
// in buffer: returns the one.
Keyed* sortInPieces(Keyed* keyed, Keyed* buffer, const std::vector<std::size_t>& bounds, bool piecesInOrder,
                    const ChunkRunner& runChunks) {
    const std::size_t pieces = bounds.size() - 1;
    const auto bound = [&](std::size_t p) { return bounds[std::min(p, pieces)]; };
    if (!piecesInOrder)
        runChunks(pieces, [&](std::size_t p) { std::stable_sort(keyed + bound(p), keyed + bound(p + 1), byMaker); });
    Keyed* from = keyed;
    Keyed* to = buffer;
    for (std::size_t width = 1; width < pieces; width *= 2) {
        runChunks((pieces + 2 * width - 1) / (2 * width), [&](std::size_t m) {
            const std::size_t lo = bound(2 * width * m), mid = bound(2 * width * m + width),
                              hi = bound(2 * width * (m + 1));
            std::merge(from + lo, from + mid, from + mid, from + hi, to + lo, byMaker);
        });
        std::swap(from, to);
    }
    return from;
}

} // namespace

void orderLeavesByMakingRun(ShapeTree& tree, const ChunkRunner& runChunks) {
    const std::size_t n = tree.leaves.size();
    const bool parallel = runChunks && n >= PARALLEL_LEAVES;
    const std::size_t chunks = parallel ? n / CHUNK_LEAVES : 1;
    const auto inChunks = [&](const auto& work) {
        if (parallel)
            runChunks(chunks, [&](std::size_t c) { work(c * n / chunks, (c + 1) * n / chunks); });
        else
            work(0, n);
    };
    auto keyed = std::make_unique_for_overwrite<Keyed[]>(n);
    inChunks([&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            keyed[i] = {makerOf(tree, *tree.leaves[i]).id, tree.leaves[i]};
    });
    // Runs are taken in queue order, so the leaves are mostly in order already, or in a few runs
    // in order where subtree rounds handed queues on to later rounds; the check costs far less
    // than a sort of a large tree's leaves.
    std::vector<std::size_t> runs = orderedRuns(keyed.get(), n, parallel ? MAX_ORDERED_RUNS : 1);
    if (runs.size() == 2)
        return;
    std::unique_ptr<Keyed[]> buffer;
    const Keyed* sorted = keyed.get();
    if (parallel) {
        const bool inOrder = !runs.empty();
        if (!inOrder) {
            const std::size_t pieces = std::min(MAX_SORT_PIECES, n / CHUNK_LEAVES);
            for (std::size_t p = 0; p <= pieces; ++p)
                runs.push_back(p * n / pieces);
        }
        buffer = std::make_unique_for_overwrite<Keyed[]>(n);
        sorted = sortInPieces(keyed.get(), buffer.get(), runs, inOrder, runChunks);
    } else {
        std::stable_sort(keyed.get(), keyed.get() + n, byMaker);
    }
    inChunks([&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            tree.leaves[i] = sorted[i].leaf;
    });
}

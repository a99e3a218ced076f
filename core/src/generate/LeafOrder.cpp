#include "generate/LeafOrder.h"

#include "generate/ShapeTree.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Leaves of at least this many find their makers in chunks of about FILL_CHUNK_LEAVES; sorts and
// merges take parts of about CHUNK_LEAVES. The fill waits on cache misses whose cost varies from
// core to core: with chunks four times larger, the threads that drew the slow ones finished
// well after the others.
constexpr std::size_t PARALLEL_LEAVES = 8192;
constexpr std::size_t CHUNK_LEAVES = 2048;
constexpr std::size_t FILL_CHUNK_LEAVES = 512;

// At most this many pieces are sorted side by side: each doubling of them adds a merge pass.
constexpr std::size_t MAX_SORT_PIECES = 16;
// Leaves in at most this many runs already in order are merged as they lie, without a sort: each
// piece of a subtree round leaves one such run, and threads that take halves of others' queues
// add pieces.
constexpr std::size_t MAX_ORDERED_RUNS = 256;

// The bounds of the runs of keyed[0, n) in order (0 first, n last); empty when there are more
// than `most`.
std::vector<std::size_t> orderedRuns(const MadeLeaf* keyed, std::size_t n, std::size_t most) {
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

// Fills keyed[0, n) on several threads in chunks and returns the bounds of its runs in order as
// orderedRuns does: each chunk notes where the keys fall within it as it fills (a pass over all
// keys on the calling thread after the fill was an eighth of a large tree's leaf order at 8
// workers), and only the keys on either side of a chunk's start are compared afterwards.
std::vector<std::size_t> fillKeysFindingRuns(const ShapeTree& tree, MadeLeaf* keyed, std::size_t most,
                                             const ChunkRunner& runChunks) {
    const std::size_t n = tree.leaves.size();
    const std::size_t chunks = std::max<std::size_t>(n / FILL_CHUNK_LEAVES, 1);
    const auto start = [&](std::size_t c) { return c * n / chunks; };
    // Per chunk, at most `most` falls: one more than the result can hold.
    std::vector<std::vector<std::size_t>> falls(chunks);
    runChunks(chunks, [&](std::size_t c) {
        const std::size_t begin = start(c), end = start(c + 1);
        for (std::size_t i = begin; i < end; ++i) {
            keyed[i] = {makerOfLeaf(tree, *tree.leaves[i]).id, tree.leaves[i]};
            if (i > begin && byMaker(keyed[i], keyed[i - 1]) && falls[c].size() < most)
                falls[c].push_back(i);
        }
    });
    std::vector<std::size_t> bounds{0};
    const auto add = [&](std::size_t i) {
        if (bounds.size() == most)
            return false;
        bounds.push_back(i);
        return true;
    };
    for (std::size_t c = 0; c < chunks; ++c) {
        const std::size_t begin = start(c);
        if (begin > 0 && byMaker(keyed[begin], keyed[begin - 1]) && !add(begin))
            return {};
        for (std::size_t i : falls[c])
            if (!add(i))
                return {};
    }
    bounds.push_back(n);
    return bounds;
}

// Stably sorts keyed[0, n) by maker from pieces between `bounds`, each sorted on several threads,
// then merged pairwise, each pass's merges side by side (a merge keeps equal keys of its first
// range first, so the whole stays stable). The result lies in keyed or in buffer: returns the one.
MadeLeaf* sortInPieces(MadeLeaf* keyed, MadeLeaf* buffer, const std::vector<std::size_t>& bounds,
                    const ChunkRunner& runChunks) {
    const std::size_t pieces = bounds.size() - 1;
    const auto bound = [&](std::size_t p) { return bounds[std::min(p, pieces)]; };
    runChunks(pieces, [&](std::size_t p) { std::stable_sort(keyed + bound(p), keyed + bound(p + 1), byMaker); });
    MadeLeaf* from = keyed;
    MadeLeaf* to = buffer;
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

// Merges the runs of sorted[i] from pieces between `bounds` pairwise, in passes through buffer;
// returns where the result lies. A merge keeps equal keys of its first range first, so runs in
// order keep their order among equal keys.
MadeLeaf* mergeRuns(MadeLeaf* sorted, MadeLeaf* buffer, const std::vector<std::size_t>& bounds) {
    const std::size_t runs = bounds.size() - 1;
    const auto bound = [&](std::size_t r) { return bounds[std::min(r, runs)]; };
    for (std::size_t width = 1; width < runs; width *= 2) {
        for (std::size_t m = 0; 2 * width * m < runs; ++m) {
            const std::size_t lo = bound(2 * width * m), mid = bound(2 * width * m + width),
                              hi = bound(2 * width * (m + 1));
            std::merge(sorted + lo, sorted + mid, sorted + mid, sorted + hi, buffer + lo, byMaker);
        }
        std::swap(sorted, buffer);
    }
    return sorted;
}

// Parts of the merged leaves that the threads make side by side: each takes the keys of one range
// from every run and merges them where they belong, so one pass does what a merge pass per
// doubling of the runs did.
constexpr std::size_t MAX_MERGE_PARTS = 64;
constexpr std::size_t SAMPLES_PER_PART = 8;

// Writes the leaves of keyed[0, n), in runs in order between `bounds`, to leaves stably merged by
// maker.
void mergeRunsInParts(const MadeLeaf* keyed, std::size_t n, const std::vector<std::size_t>& bounds,
                      std::vector<Shape*>& leaves, const ChunkRunner& runChunks) {
    const std::size_t runs = bounds.size() - 1;
    const std::size_t parts = std::clamp<std::size_t>(n / CHUNK_LEAVES, 1, MAX_MERGE_PARTS);
    // Keys between the parts from evenly spaced samples: each run gives samples in proportion to
    // its length, so the parts hold about as many leaves each.
    std::vector<std::int32_t> samples;
    for (std::size_t i = 1; i < parts * SAMPLES_PER_PART; ++i)
        samples.push_back(keyed[i * n / (parts * SAMPLES_PER_PART)].maker);
    std::sort(samples.begin(), samples.end());
    std::vector<std::int32_t> splits;
    for (std::size_t i = SAMPLES_PER_PART; i < samples.size(); i += SAMPLES_PER_PART)
        if (splits.empty() || samples[i - 1] > splits.back())
            splits.push_back(samples[i - 1]);
    const auto firstAtLeast = [&](std::size_t r, std::size_t split) {
        if (split == splits.size())
            return bounds[r + 1];
        const MadeLeaf probe{splits[split], nullptr};
        return static_cast<std::size_t>(std::lower_bound(keyed + bounds[r], keyed + bounds[r + 1], probe, byMaker) -
                                        keyed);
    };
    // Part p takes the keys in [splits[p - 1], splits[p]).
    runChunks(splits.size() + 1, [&](std::size_t p) {
        std::vector<MadeLeaf> taken;
        std::vector<std::size_t> takenBounds{0};
        std::size_t before = 0;
        for (std::size_t r = 0; r < runs; ++r) {
            const std::size_t from = p == 0 ? bounds[r] : firstAtLeast(r, p - 1);
            const std::size_t to = firstAtLeast(r, p);
            before += from - bounds[r];
            taken.insert(taken.end(), keyed + from, keyed + to);
            takenBounds.push_back(taken.size());
        }
        std::vector<MadeLeaf> buffer(taken.size());
        const MadeLeaf* merged = mergeRuns(taken.data(), buffer.data(), takenBounds);
        for (std::size_t i = 0; i < taken.size(); ++i)
            leaves[before + i] = merged[i].leaf;
    });
}

} // namespace

// A working copy keeps the rule index of the shape that ran and never has an error record of its
// own; a leaf whose run failed has one, and a leaf whose rule was unknown carries an index that
// cannot be its parent's (the parent's rule ran).
const Shape& makerOfLeaf(const ShapeTree& tree, const Shape& leaf) {
    if (leaf.parent == nullptr || tree.errors.find(&leaf) != nullptr || leaf.ruleIndex != leaf.parent->ruleIndex)
        return leaf;
    return *leaf.parent;
}

void orderLeavesByMakingRun(ShapeTree& tree, const ChunkRunner& runChunks) {
    const std::size_t n = tree.leaves.size();
    const bool parallel = runChunks && n >= PARALLEL_LEAVES;
    const std::size_t chunks = parallel ? n / FILL_CHUNK_LEAVES : 1;
    const auto inChunks = [&](const auto& work) {
        if (parallel)
            runChunks(chunks, [&](std::size_t c) { work(c * n / chunks, (c + 1) * n / chunks); });
        else
            work(0, n);
    };
    auto keyed = std::make_unique_for_overwrite<MadeLeaf[]>(n);
    // Runs are taken in queue order, so the leaves are mostly in order already, or in a few runs
    // in order where subtree rounds handed queues on to later rounds; the check costs far less
    // than a sort of a large tree's leaves.
    std::vector<std::size_t> runs;
    if (parallel) {
        runs = fillKeysFindingRuns(tree, keyed.get(), MAX_ORDERED_RUNS, runChunks);
    } else {
        for (std::size_t i = 0; i < n; ++i)
            keyed[i] = {makerOfLeaf(tree, *tree.leaves[i]).id, tree.leaves[i]};
        runs = orderedRuns(keyed.get(), n, 1);
    }
    if (runs.size() == 2)
        return;
    if (parallel && !runs.empty()) {
        mergeRunsInParts(keyed.get(), n, runs, tree.leaves, runChunks);
        return;
    }
    std::unique_ptr<MadeLeaf[]> buffer;
    const MadeLeaf* sorted = keyed.get();
    if (parallel) {
        const std::size_t pieces = std::min(MAX_SORT_PIECES, n / CHUNK_LEAVES);
        for (std::size_t p = 0; p <= pieces; ++p)
            runs.push_back(p * n / pieces);
        buffer = std::make_unique_for_overwrite<MadeLeaf[]>(n);
        sorted = sortInPieces(keyed.get(), buffer.get(), runs, runChunks);
    } else {
        std::stable_sort(keyed.get(), keyed.get() + n, byMaker);
    }
    inChunks([&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            tree.leaves[i] = sorted[i].leaf;
    });
}

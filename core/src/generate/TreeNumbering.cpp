#include "generate/TreeNumbering.h"

#include "shape/Shape.h"
#include "shape/ShapeSlabs.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>

namespace {

// A level at least this wide is cut into chunks of at least MIN_CHUNK_TOPS shapes, at most
// MAX_CHUNKS of them: enough for threads to even out subtrees of different sizes.
constexpr std::size_t CUT_WIDTH = 256;
constexpr std::size_t MIN_CHUNK_TOPS = 8;
constexpr std::size_t MAX_CHUNKS = 64;

void appendChildren(const Shape* shape, std::vector<Shape*>& out) {
    out.insert(out.end(), shape->children.begin(), shape->children.end());
}

// Appends the children of [first, last) to out, its room made once: growing it as it filled moved
// each level's list several times over. The counting pass reads the lines the copy reads next.
void appendLevelBelow(Shape* const* first, Shape* const* last, std::vector<Shape*>& out) {
    std::size_t count = out.size();
    for (Shape* const* s = first; s != last; ++s)
        count += (*s)->children.size();
    out.reserve(count);
    for (Shape* const* s = first; s != last; ++s)
        appendChildren(*s, out);
}

// Which chunk each call of a pass takes: one whose first top lies in a slab of the calling thread
// if one is left, else the first left. The shapes of a chunk's subtrees were mostly made on one
// thread, so each thread walks shapes it made, and the second pass finds a chunk's lists where
// the first left them; with a shared counter a chunk changed cores between the passes. Every call
// takes one chunk, so every chunk is taken once.
class ChunkClaims {
public:
    explicit ChunkClaims(const std::vector<const void*>& makers)
        : makers(makers), taken(std::make_unique<std::atomic<bool>[]>(makers.size())) {}
    std::size_t claim() noexcept {
        const void* self = shapeslabs::thisThreadToken();
        for (std::size_t c = 0; c < makers.size(); ++c)
            if (makers[c] == self && !taken[c].load(std::memory_order_relaxed) && !taken[c].exchange(true))
                return c;
        for (std::size_t c = 0;; ++c)
            if (!taken[c].load(std::memory_order_relaxed) && !taken[c].exchange(true))
                return c;
    }

private:
    const std::vector<const void*>& makers;
    std::unique_ptr<std::atomic<bool>[]> taken;
};

// Entries a chunk's leaf list keeps room for from one numbering to the next (the lists of up to
// 64 chunks hold up to 6 MiB so; a tree of 100,000 shapes fills about 800 entries of two of them).
constexpr std::size_t KEPT_CHUNK_LEAVES = 2048;

// What a chunk's numbering met of leaves. A maker's leaf is itself or a child, so per level of the
// chunk's walk (the wide level first) the leaves of each kind come in their makers' order, level
// after level: its own leaves, and the working copies of its makers, met on the level below. On
// lines of its own, as each chunk's thread appends to its lists.
struct alignas(64) ChunkLeaves {
    std::vector<MadeLeaf> above; // working copies on the wide level, of makers above it
    std::vector<MadeLeaf> own, copies;
    std::vector<std::size_t> ownEnds, copyEnds; // per level

    // Empties the lists for another numbering, keeping their room unless it is large.
    void clear() noexcept {
        for (std::vector<MadeLeaf>* list : {&above, &own, &copies})
            if (list->capacity() > KEPT_CHUNK_LEAVES)
                std::vector<MadeLeaf>().swap(*list);
            else
                list->clear();
        ownEnds.clear();
        copyEnds.clear();
    }
    void add(const LeavesByMaker& leaves, Shape* shape, bool wideLevel) {
        const std::int32_t maker = leaves.makerId(*shape);
        if (maker == shape->id)
            own.push_back({maker, shape});
        else
            (wideLevel ? above : copies).push_back({maker, shape});
    }
    // Closes a level: its own leaves and the copies of the level above.
    void endLevel(bool wideLevel) {
        ownEnds.push_back(own.size());
        if (!wideLevel)
            copyEnds.push_back(copies.size());
    }
};

std::vector<ChunkLeaves>& keptChunkLeaves() {
    thread_local std::vector<ChunkLeaves> kept;
    return kept;
}

bool isLeaf(const Shape* shape) {
    return shape->derivationState == Shape::DERIVATION_LEAF;
}

// Appends the leaves of a and b (each in maker order) to out merged by maker; false when two
// share a maker or come out of order after last (their order would be that of the tree's leaf
// list, which this one does not know).
bool appendMerged(const MadeLeaf* a, const MadeLeaf* aEnd, const MadeLeaf* b, const MadeLeaf* bEnd,
                  std::int32_t& last, std::vector<Shape*>& out) {
    while (a != aEnd || b != bEnd) {
        const MadeLeaf& next = b == bEnd || (a != aEnd && a->maker < b->maker) ? *a++ : *b++;
        if (next.maker <= last)
            return false;
        last = next.maker;
        out.push_back(next.leaf);
    }
    return true;
}

} // namespace

void numberBreadthFirst(Shape* root, std::vector<Shape*>& order, const ChunkRunner& runChunks,
                        std::size_t expectedSize, LeavesByMaker* leaves) {
    if (leaves != nullptr)
        leaves->ordered.clear();
    // One pass per level, numbering each shape as its children are read: the walk is bound by
    // cache misses on shapes, so a second pass for the ids would cost as much again.
    std::size_t begin = order.size();
    order.push_back(root);
    const std::size_t first = begin;
    while (begin < order.size() && !(runChunks && order.size() - begin >= CUT_WIDTH)) {
        const std::size_t end = order.size();
        for (std::size_t i = begin; i < end; ++i) {
            order[i]->id = static_cast<std::int32_t>(i);
            appendChildren(order[i], order);
        }
        begin = end;
    }
    if (begin == order.size())
        return;
    // The leaves above the wide level and their makers, whose ids are final now.
    std::vector<MadeLeaf> aboveWide;
    if (leaves != nullptr)
        for (std::size_t i = first; i < begin; ++i)
            if (isLeaf(order[i]))
                aboveWide.push_back({leaves->makerId(*order[i]), order[i]});

    // order[begin, end) is a wide level, not numbered yet. A level below it is the chunks' own
    // parts of it one after the other, as each chunk's tops are a run of the wide level.
    const std::size_t end = order.size();
    const std::size_t chunks = std::clamp<std::size_t>((end - begin) / MIN_CHUNK_TOPS, 1, MAX_CHUNKS);
    const auto top = [&](std::size_t c) { return begin + c * (end - begin) / chunks; };
    std::vector<const void*> makers(chunks);
    for (std::size_t c = 0; c < chunks; ++c)
        makers[c] = shapeslabs::slabOwnerOf(order[top(c)]);
    // below[c][d]: chunk c's shapes d + 1 levels under the wide one, in order.
    std::vector<std::vector<std::vector<Shape*>>> below(chunks);
    ChunkClaims walks(makers), numberings(makers);
    // The table's entries below the wide level are made (zeroed) by the first call while the
    // others walk, up to the expected size within the table's room: on the calling thread between
    // the passes that was a tenth of the numbering at 8 workers. The walks read the wide level
    // through data(), taken before; within its room the table does not move.
    Shape* const* const levelWide = order.data();
    const std::size_t madeAhead = std::min(expectedSize, order.capacity());
    std::atomic<bool> sized{madeAhead <= order.size()};
    runChunks(chunks, [&](std::size_t) {
        if (!sized.exchange(true, std::memory_order_relaxed))
            order.resize(madeAhead);
        const std::size_t c = walks.claim();
        std::vector<std::vector<Shape*>>& levels = below[c];
        std::vector<Shape*> next;
        appendLevelBelow(levelWide + top(c), levelWide + top(c + 1), next);
        while (!next.empty()) {
            levels.push_back(std::move(next));
            next = {};
            appendLevelBelow(levels.back().data(), levels.back().data() + levels.back().size(), next);
        }
    });

    std::size_t depths = 0;
    for (const auto& levels : below)
        depths = std::max(depths, levels.size());
    // Where each chunk's part of each level starts in order.
    std::vector<std::size_t> starts(chunks * depths);
    std::size_t position = end;
    for (std::size_t d = 0; d < depths; ++d)
        for (std::size_t c = 0; c < chunks; ++c) {
            starts[c * depths + d] = position;
            position += d < below[c].size() ? below[c][d].size() : 0;
        }
    order.resize(position);
    // Kept by this thread for its next numberings; their lists grow on the chunks' threads. Freed
    // here after the merge, each list a free into another thread's heap, they took about as long
    // as the merge (a tenth of a large tree's numbering at 8 workers).
    std::vector<ChunkLeaves>& chunkLeaves = keptChunkLeaves();
    if (leaves != nullptr && chunkLeaves.size() < chunks)
        chunkLeaves.resize(chunks);
    runChunks(chunks, [&](std::size_t) {
        const std::size_t c = numberings.claim();
        ChunkLeaves* found = leaves != nullptr ? &chunkLeaves[c] : nullptr;
        if (found != nullptr) {
            found->clear();
            std::size_t shapes = top(c + 1) - top(c);
            for (const std::vector<Shape*>& level : below[c])
                shapes += level.size();
            found->own.reserve(shapes / 2 + 1);
            found->copies.reserve(shapes / 2 + 1);
        }
        for (std::size_t i = top(c); i < top(c + 1); ++i) {
            order[i]->id = static_cast<std::int32_t>(i);
            if (found != nullptr && isLeaf(order[i]))
                found->add(*leaves, order[i], true);
        }
        if (found != nullptr)
            found->endLevel(true);
        for (std::size_t d = 0; d < below[c].size(); ++d) {
            std::size_t at = starts[c * depths + d];
            for (Shape* shape : below[c][d]) {
                shape->id = static_cast<std::int32_t>(at);
                order[at++] = shape;
                if (found != nullptr && isLeaf(shape))
                    found->add(*leaves, shape, false);
            }
            if (found != nullptr)
                found->endLevel(false);
        }
        if (found != nullptr)
            found->copyEnds.push_back(found->copies.size()); // nothing below the last level
        // Freed here, mostly by the thread whose walk made them: on the calling thread after the
        // passes, those frees into the heaps of other threads were an eighth of the numbering.
        std::vector<std::vector<Shape*>>().swap(below[c]);
    });
    if (leaves == nullptr)
        return;

    // In id order: the makers above the wide level (a level there may hold leaves of both kinds),
    // then level by level each chunk's part.
    for (std::size_t c = 0; c < chunks; ++c)
        aboveWide.insert(aboveWide.end(), chunkLeaves[c].above.begin(), chunkLeaves[c].above.end());
    std::sort(aboveWide.begin(), aboveWide.end(), byMaker);
    std::size_t count = aboveWide.size();
    for (std::size_t c = 0; c < chunks; ++c)
        count += chunkLeaves[c].own.size() + chunkLeaves[c].copies.size();
    std::vector<Shape*>& ordered = leaves->ordered;
    ordered.reserve(count);
    std::int32_t last = -1;
    const MadeLeaf* none = nullptr;
    bool unique = appendMerged(aboveWide.data(), aboveWide.data() + aboveWide.size(), none, none, last, ordered);
    for (std::size_t level = 0; unique && level <= depths; ++level)
        for (std::size_t c = 0; unique && c < chunks; ++c) {
            const ChunkLeaves& found = chunkLeaves[c];
            if (level >= found.ownEnds.size())
                continue;
            const MadeLeaf* own = found.own.data();
            const MadeLeaf* copies = found.copies.data();
            unique = appendMerged(own + (level > 0 ? found.ownEnds[level - 1] : 0), own + found.ownEnds[level],
                                  copies + (level > 0 ? found.copyEnds[level - 1] : 0),
                                  copies + found.copyEnds[level], last, ordered);
        }
    if (!unique || ordered.size() != count)
        ordered.clear();
}

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

class Shape;
class ShapeTree;

// Runs work(0) ... work(count - 1), each once, possibly on several threads at a time; returns
// when all are done.
using ChunkRunner = std::function<void(std::size_t count, const std::function<void(std::size_t)>& work)>;

// Puts the leaves of a tree whose ids are final into the order a derivation without workers
// appends them: stably by the id of the shape whose rule run made the leaf. A run that failed or
// met an unknown rule makes its own shape a leaf; a sound run without successors makes its
// working copy, a child of the running shape, the leaf. Workers finish runs in any order, so
// without this the leaf order would change from one derivation to the next. With runChunks, a
// large tree's leaves find their makers on several threads (that walk is bound by cache misses).
void orderLeavesByMakingRun(ShapeTree& tree, const ChunkRunner& runChunks = {});

// The shape whose rule run made the leaf, as orderLeavesByMakingRun reads it.
const Shape& makerOfLeaf(const ShapeTree& tree, const Shape& leaf);

// A leaf and the id of its maker. Not initialised when made: the large tables' pages are first
// touched where they are filled, on several threads, and not in one pass on the caller's.
struct MadeLeaf {
    std::int32_t maker;
    Shape* leaf;
};

inline bool byMaker(const MadeLeaf& a, const MadeLeaf& b) {
    return a.maker < b.maker;
}

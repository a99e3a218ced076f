#pragma once

#include "generate/LeafOrder.h"

#include <cstdint>
#include <functional>
#include <vector>

class Shape;

// The leaves of a tree in the order of the runs that made them, as a chunked numbering finds them
// (see numberBreadthFirst).
struct LeavesByMaker {
    // The id of the shape whose run made the leaf: its own or its parent's, read once both are
    // final.
    std::function<std::int32_t(const Shape&)> makerId;
    // Every shape in the leaf state, by maker id; empty when the numbering did not walk in chunks
    // or two leaves have one maker.
    std::vector<Shape*> ordered;
};

// Appends root and every shape below it to order breadth-first, each level in the order of its
// parents' children, and gives each shape its index in order as id. With runChunks, the subtrees
// below the first wide level are walked on several threads (the walk is bound by cache misses on
// shapes that other threads made); the ids are the same. expectedSize is what order will hold at
// most, when the caller made room for it (entries up to it are then made beside the walks).
// With leaves, a walk in chunks also orders the leaves it meets by their makers' ids: a run makes
// at most one leaf, so each chunk's part of a level holds its makers in id order already, and a
// leaf is met on the level of its maker or the one below.
void numberBreadthFirst(Shape* root, std::vector<Shape*>& order, const ChunkRunner& runChunks = {},
                        std::size_t expectedSize = 0, LeavesByMaker* leaves = nullptr);

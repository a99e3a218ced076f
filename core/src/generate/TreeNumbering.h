#pragma once

#include "generate/LeafOrder.h"

#include <vector>

class Shape;

// Appends root and every shape below it to order breadth-first, each level in the order of its
// parents' children, and gives each shape its index in order as id. With runChunks, the subtrees
// below the first wide level are walked on several threads (the walk is bound by cache misses on
// shapes that other threads made); the ids are the same. expectedSize is what order will hold at
// most, when the caller made room for it (entries up to it are then made beside the walks).
void numberBreadthFirst(Shape* root, std::vector<Shape*>& order, const ChunkRunner& runChunks = {},
                        std::size_t expectedSize = 0);

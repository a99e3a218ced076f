#pragma once

#include "shape/Shape.h"

#include <cstddef>

// Walks over a large tree's shapes are bound by cache misses, one shape at a time: the loads of a
// visit depend on each other, so the core seldom has more than one shape's lines in flight. These
// ask for a shape's lines some visits ahead.
namespace shapeprefetch {

// How many visits ahead a walk asks for a shape; its child list (a block of its own for two and
// more) is asked for at half the distance, once the shape's line is in.
constexpr std::size_t AHEAD = 16;

// The lines a walk over the tree's links reads: id, rule index, parent and children.
inline void links(const Shape* shape) {
    __builtin_prefetch(&shape->id);
    __builtin_prefetch(&shape->parent);
    __builtin_prefetch(&shape->children);
}

inline void childList(const Shape* shape) {
    __builtin_prefetch(shape->children.begin());
}

// Every line the destructor and the slab's release touch: the block header before the shape up to
// the shape's end.
inline void whole(const Shape* shape) {
    const auto* bytes = reinterpret_cast<const char*>(shape);
    for (std::ptrdiff_t at = -16; at < static_cast<std::ptrdiff_t>(sizeof(Shape)); at += 64)
        __builtin_prefetch(bytes + at, 1);
}

} // namespace shapeprefetch

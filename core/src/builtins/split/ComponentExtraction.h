#pragma once

#include "vm/ComponentTypes.h"

#include <cstdint>

// Component kinds of the component split: the values of the rule language's CompSelector.
namespace split {

enum CompKind : std::int32_t {
    COMP_VERTICES = 0,   // v
    COMP_EDGES = 1,      // e
    COMP_FACE_EDGES = 2, // fe
    COMP_FACES = 3,      // f
    COMP_MESHES = 4,     // g
    COMP_MATERIALS = 5,  // m
    COMP_HOLES = 6,      // h
};

// The kind's name as rules write it, or null outside 0 ... 6.
const char* compKindName(std::int32_t kind);

// The components of one kind over the component meshes in order (out is cleared first): single
// components for v, e, fe, f and h, one group per mesh for g (also an empty one), one group per
// distinct material for m in order of first appearance. For h the faces of the mesh copies are
// inverted first. util::RuntimeErrorST "Unknown comp set selector." for another kind when there
// are meshes.
void extractComponents(std::int32_t kind, ComponentMeshList& meshes, ComponentList& out, bool classify, bool roofEdges);

} // namespace split

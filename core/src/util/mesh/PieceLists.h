#pragma once

#include "util/mesh/Mesh.h"

#include <cstddef>

// A few lists of small meshes, kept by the thread that frees them for the next small meshes it
// makes: vertex lists, face lists and corner lists longer than a polygon holds in place. A
// component split makes a mesh per face, and a small tree is freed on the thread that derived it,
// so one tree's blocks serve the next tree there instead of the heap. A thread keeps a freed list only for a capacity it was asked for since, and
// at most about two small trees' worth: every kept block holds its page in the heap, and blocks kept
// by the thousand in every worker's heap raised a city export's peak. Every list handed out is
// empty and has exactly the capacity asked for, as a new one reserved so would: the encoders'
// memory estimate, and with it where a budget cuts files, reads capacities. Under the address
// sanitizer nothing is kept, so that it sees every list's own block.
namespace util::piecelists {

// Takes what the mesh's lists hold within the limits into this thread's spares; a mesh being
// destroyed calls it.
void keep(Mesh& mesh) noexcept;

// Empty lists of exactly this capacity.
Mesh::VertexList vertexList(std::size_t capacity);
Mesh::PolygonList polygonList(std::size_t capacity);
Mesh::IndexList cornerList(std::size_t capacity);
// Appends copies of the polygons, their corner lists from cornerList.
void appendCopies(const Mesh::PolygonList& polygons, Mesh::PolygonList& out);

} // namespace util::piecelists

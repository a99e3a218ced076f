#pragma once

#include "util/mesh/Mesh.h"

#include <cstddef>

// The storage of small meshes' lists, kept by the thread that frees them for the next small meshes
// it makes: vertex lists, face lists and polygons with their corner lists. A component split makes
// a mesh per face, and a small tree is freed on the thread that derived it, so the blocks come back
// to the thread that needs them next instead of going through the heap's locks. Every list handed
// out is empty (a polygon has no corner, normal index or texture index, normal zero, flag 0); a
// vertex or face list has exactly the capacity asked for, as a new one reserved so would, since the
// encoders' memory estimate, and with it where a budget cuts files, reads those capacities. Only a
// polygon's own index lists may hold more. Under the address sanitizer nothing is kept, so that it
// sees every list's own block.
namespace util::piecelists {

// Takes what the mesh's lists hold within the size limits into this thread's spares; a mesh being
// destroyed calls it.
void keep(Mesh& mesh) noexcept;

// Empty lists of exactly this capacity.
Mesh::VertexList vertexList(std::size_t capacity);
Mesh::PolygonList polygonList(std::size_t capacity);
Mesh::Polygon polygon();
// Appends copies of the polygons, made in kept polygons while the thread has any.
void appendCopies(const Mesh::PolygonList& polygons, Mesh::PolygonList& out);

} // namespace util::piecelists

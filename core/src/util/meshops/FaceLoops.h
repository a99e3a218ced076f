#pragma once

#include "util/mesh/Mesh.h"

namespace util {

// The angle in degrees at b between the directions to a and to c.
float cornerAngleDegrees(const Mesh::VertexList& vertices, std::uint32_t a, std::uint32_t b, std::uint32_t c);

// Splits a face whose loop visits a vertex more than once into its loops: the loop that keeps the
// face's orientation (else the larger) stays the face, the others are appended to holes (holes
// inside a hole loop before it). With spike handling, corners enclosing less than 0.5 degrees at a
// single shared vertex are removed first and a detached hole gets its own copy of that vertex,
// nudged into it.
void extractAndRemoveHoles(Mesh::VertexList& vertices, Mesh::Polygon& face, Mesh::PolygonList& holes,
                           bool spikeHandling);

// Face 1 becomes the union of both faces along the run of edges they share from `key`; face 2 is
// emptied (both when they are one loop walked both ways). A run of one vertex or none changes
// nothing.
void mergeFacesWithSharedEdge(const Mesh::VertexList& vertices, Mesh::Polygon& face1, Mesh::Polygon& face2,
                              std::uint32_t key);

} // namespace util

#pragma once

// Entry points over the straight skeleton (CGAL stays behind these; this header includes none of
// it). Faces handed in lie in a plane of constant z, the outer ring counter-clockwise seen from +z,
// holes clockwise.

#include "util/mesh/Mesh.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace cgal {

// The boundary moved by `distance` (negative or zero inward, positive outward) as border faces,
// one per input edge, followed by the offset rings. Null when the polygon cannot be offset; throws
// util::RuntimeErrorST "skeleton computation failed!" for a skeleton vertex at infinite time.
std::unique_ptr<util::Mesh> offsetMesh(const util::Mesh& mesh, const util::Mesh::HoleMap& holes, double distance);

// Toolbox of packed (x, y, z) float triples in a y-up world (the polygon in the x-z plane, y the
// mean height). The largest inward offset ring, as triples; empty on any failure.
void computeOffsetPolygons(float distance, const float* points, std::uint64_t count, std::vector<float>& out);
// Every interior skeleton face as triples, each face closed by one +infinity; empty on failure.
void computeSkeletonEdges(const float* points, std::uint64_t count, std::vector<float>& out);

} // namespace cgal

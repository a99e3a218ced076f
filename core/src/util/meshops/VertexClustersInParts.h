#pragma once

#include "util/mesh/Mesh.h"
#include "util/meshops/RunPieces.h"

#include <cstddef>
#include <vector>

namespace util {

// The clusters of clusterVerticesWithOctree(vertices, tolerance, 0, 0, nullptr, clusters), found
// part by part on runPieces. The vertex runs (runStarts[r] up to the next start, the first at 0)
// whose boxes, widened by the tolerance, meet are one part: no vertex is within the tolerance of
// another part's, so a part's clusters are those of the whole, and the parts' clusters in the
// order of their first vertices are the whole's list. Returns false, with clusters untouched,
// when there is only one part or the split cannot promise that (a tolerance or a coordinate
// that is not finite); the caller then clusters the whole.
bool clusterVerticesInParts(const Mesh::VertexList& vertices, float tolerance,
                            const std::vector<std::size_t>& runStarts, const RunPieces& runPieces,
                            Mesh::ClusterList& clusters);

// The box of a run of vertices as clusterVerticesInParts measures it.
struct VertexRunBox {
    double lo[3];
    double hi[3];
};
// The box of vertices [begin, end); false when a coordinate is not finite (clusterVerticesInParts
// then declines).
bool boxVertexRun(const Mesh::VertexList& vertices, std::size_t begin, std::size_t end, VertexRunBox& box);
// Whether clusterVerticesInParts, given runs with these boxes (empty: runs without vertices), would
// make each run with vertices a part of its own, and there are two such runs or more: then each
// run's clusters are those clusterVerticesWithOctree finds in that run's vertices alone. False
// for a tolerance that is not finite or not above zero.
bool runsStandApart(const std::vector<VertexRunBox>& boxes, const std::vector<bool>& empty, float tolerance);

// mesh.mergeVertices(tolerance, 0, 0, false, removedFaces) with the clusters that
// clusterVerticesWithOctree(mesh.vertices, tolerance, 0, 0, nullptr, ...) finds given; with
// runPieces, the faces' clean-up after the merge runs in runs of faces on it.
std::size_t mergeVerticesInClusters(Mesh& mesh, float tolerance, Mesh::ClusterList clusters,
                                    Mesh::IndexList* removedFaces = nullptr, const RunPieces* runPieces = nullptr);

} // namespace util

#pragma once

// Edge straightening of a planar mesh: edges within a tolerance angle of one of the plane's two
// frame axes become parallel to it, and edges on one such line share one coordinate. Vertices move
// only within the plane through their old positions.
//
// Notation: (u, v) is the plane's 2D frame (the normal's dominant coordinate dropped). Edge class
// 0 runs along u, 1 along v, 2 unclassified; the class is the index of the coordinate the edge runs
// along, and the other coordinate (o = 1 - class) is what the vertices of one line share.

#include "util/math/Vector.h"
#include "util/mesh/Mesh.h"
#include "util/mesh/MeshConnectivity.h"

#include <cstdint>
#include <vector>

namespace util {

constexpr std::int32_t RECTIFY_ALONG_U = 0;
constexpr std::int32_t RECTIFY_ALONG_V = 1;
constexpr std::int32_t RECTIFY_UNCLASSIFIED = 2;

using RectifyPoints = std::vector<Vector2<float>>;
using RectifyIncidence = std::vector<std::vector<std::size_t>>;

// Nothing is done for an angle of 0 degrees or less; angles above 45 degrees act as 45.
void rectifyVertices(Mesh::VertexList& positions, const Mesh::PolygonList& faces, const MeshConnectivity& connectivity,
                     float angleDegrees);

// Class and 2D length of every edge; edges shorter than 0.0008 stay unclassified.
void classifyRectifyEdges(std::vector<std::int32_t>& classes, std::vector<float>& lengths,
                          const std::vector<MeshConnectivity::Edge>& edges, const RectifyPoints& points,
                          float sineThreshold);
// Of two edges of one class leaving a vertex in the same direction, the less well aligned one
// loses its class.
void resolveRectifyConflicts(std::vector<std::int32_t>& classes, const std::vector<MeshConnectivity::Edge>& edges,
                             const RectifyPoints& points, const std::vector<float>& lengths,
                             const RectifyIncidence& incident);
// One common coordinate per line of connected same-class edges: their length-weighted mean,
// kept 0.0008 short of the midpoint of any other edge touching the line.
void computeRectifyLines(std::vector<float>& lineValues, std::vector<std::size_t>& lineOfEdge,
                         const std::vector<MeshConnectivity::Edge>& edges, const std::vector<std::int32_t>& classes,
                         const RectifyPoints& points, const std::vector<float>& lengths,
                         const RectifyIncidence& incident);

} // namespace util

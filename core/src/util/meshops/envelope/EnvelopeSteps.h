#pragma once

// The steps of util::computeEnvelope. All work is in the face's local frame (y the height above
// the face's lowest corner, base polygons in planes y = constant) unless a step says otherwise.
//
// Key:
//   stage       one base polygon swept upward until its outline changes (EnvelopeStage).
//   rows        stages by sweep generation: row 0 holds the stage on the face itself, and each
//               stage of row k appends the stages it makes to row k + 1. A deque, so that appending
//               a row leaves references to the stages of earlier rows valid.
//   edge id     the footprint edge (face edge index) whose side plane an edge of a base polygon
//               carries; edge k of a polygon runs from corner k to corner k + 1.
//   side face   face k of a stage's side faces stands on base edge k: a quad (0 base start, 1 base
//               end, 2 top end, 3 top start) or a triangle (0, 1, 2 apex) once its top has shrunk
//               to a point.

#include "util/meshops/envelope/Envelope.h"

#include <deque>
#include <string>

namespace util {

class TriangleMesh;

struct EnvelopeStage {
    std::unique_ptr<Mesh> baseMesh; // one horizontal face
    std::vector<std::uint32_t> edgeIds;
    std::unique_ptr<Mesh> sideFaces; // after trimming and cutting; null when there are none
    std::vector<std::uint32_t> splitEdgeIds;
    std::vector<Vector3<float>> splitPoints; // one per entry of splitEdgeIds
    bool isTop = false;                      // a closing cap, not swept
    std::uint64_t levelIndex = 0;
};
using EnvelopeRows = std::deque<std::vector<EnvelopeStage>>;

// Internal diagnostics of the sweep: one line to standard error, never to the user.
void writeEnvelopeDiagnostic(const std::string& line);

// ---- EnvelopeFrame.cpp
// One-face copy of the face's outer boundary in the local frame with every y set to 0; frameOut
// maps mesh space to the local frame, offsetsOut holds each corner's height above the lowest.
std::unique_ptr<Mesh> flattenFace(const Mesh& mesh, std::size_t faceIndex, Matrix<float>& frameOut,
                                  std::vector<float>& offsetsOut);
// The face frame of makeFaceFrame turned so that the face normal becomes +y.
Matrix<float> makeEnvelopeRotation(const Mesh& mesh, std::size_t faceIndex);
// Welds the assembled volume with a growing tolerance until no edge is open, then drops vertices
// with two neighbours; an assembly that stays open only loses its collinear vertices.
void closeEnvelopeMesh(Mesh& mesh);

// ---- EnvelopeStage.cpp
// Sweeps rows[row][index] up to its next event; 1 when trimming lost side faces (the stage then
// becomes a cap), else 0. May append stages to row + 1.
int processEnvelopeStage(EnvelopeRows& rows, std::size_t row, std::size_t index, float maxHeight,
                         const std::vector<float>& perEdgeAngles, const std::vector<EnvelopeLevel>& levels,
                         const Vector3<float>& direction, std::wstring* errorText);
// One side quad per base edge, reaching 20 units past its ends and 20 up its plane.
std::unique_ptr<Mesh> makeSidePlanesMesh(const Mesh& baseMesh, const std::vector<float>& perEdgeAngles,
                                         const std::vector<std::uint32_t>& edgeIds, const Vector3<float>& direction,
                                         std::wstring* errorText);
// Each side face cut back by its neighbours' planes (a bisector where they are parallel within the
// tolerance); lostFaces receives the faces that vanished.
std::unique_ptr<Mesh> trimSidePlanes(const Mesh& baseMesh, const Mesh& sidePlanes, float parallelTolerance,
                                     std::vector<std::uint32_t>& lostFaces);
// Lowest height above the base at which the rising line over a corner meets another side face.
float findSplitEventHeight(const Mesh& sideFaces);

// ---- EnvelopeEnforce.cpp
// Makes neighbouring cut side faces share their top corners: short tops become apices and gaps
// between neighbours are closed.
void enforceSideFaces(std::unique_ptr<Mesh>& sideFaces, float shortEdge);

// ---- EnvelopeOutlines.cpp
// The top outline of the cut side faces as new base polygons, split where it touches or crosses
// itself; each split is recorded as (edge id, point).
void extractNewBaseMeshes(const Mesh& cutSideFaces, const std::vector<std::uint32_t>& edgeIds,
                          std::vector<std::unique_ptr<Mesh>>& meshesOut,
                          std::vector<std::vector<std::uint32_t>>& idsOut, std::vector<std::uint32_t>& splitIdsOut,
                          std::vector<Vector3<float>>& splitPointsOut);
// The split of an outline nearest to a corner: edge edgeStart crossed by, or touched by, corner
// `corner` (positions in the corner list).
bool findSplitCorners(const Mesh::VertexList& points, const Mesh::IndexList& corners, std::size_t& edgeStart,
                      std::size_t& corner);
// The two loops that meet where corner k lies on edge j.
void splitPolygonAtCorners(const Mesh::IndexList& corners, const std::vector<std::uint32_t>& ids, std::size_t j,
                           std::size_t k, Mesh::IndexList& cornersA, Mesh::IndexList& cornersB,
                           std::vector<std::uint32_t>& idsA, std::vector<std::uint32_t>& idsB);

// ---- EnvelopeStacking.cpp
// Every stage's side face over footprint edge faceEdge, stacked into one face per part that starts
// at the foot or at slopeStart; null when no stage raised one.
std::unique_ptr<Mesh> combineSideFaces(const EnvelopeRows& rows, std::uint32_t faceEdge, float slopeStart);

// ---- EnvelopeNonplanar.cpp
// Moves the volume (local frame) by the corner offsets of a face that is not planar, the bottom
// onto the face and everything above with it.
void nonplanarizeEnvelope(Mesh& result, const Mesh& flatFace, const std::vector<float>& offsets,
                          const Vector3<float>& direction, const Mesh& volume);
// Moves each vertex along its direction as far as its amount allows without crossing an edge of
// the faces it belongs to; applied receives how far each moved.
void applyLimitedDisplacements(Mesh::VertexList& positions, const Mesh::PolygonList& faces,
                               const Mesh::VertexList& directions, const std::vector<float>& amounts,
                               std::vector<float>& applied);
bool isDirectionInsideCorner(const Mesh::VertexList& positions, const Mesh::Polygon& face, std::size_t corner,
                             const Vector3<float>& direction);
float rayDistanceToOtherEdges(const Mesh::VertexList& positions, const Mesh::Polygon& face, std::size_t corner,
                              const Vector3<float>& direction);

// ---- EnvelopeHoles.cpp (mesh space)
// Punches every hole of the face through the volume and lines it with walls; a failure stops the
// hole work, keeps what was built and appends the reason to errorText.
void punchEnvelopeHoles(std::unique_ptr<Mesh>& volume, const Mesh& mesh, const Mesh::IndexList& holeFaces,
                        const Matrix<float>& frame, const std::vector<float>& offsets, float maxHeight,
                        const Vector3<float>& direction, std::wstring* errorText);
// The volume vertices lowest and highest on the line through origin along direction.
bool findVertexClosestToRay(const Mesh::VertexList& vertices, const Vector3<float>& origin,
                            const Vector3<float>& direction, std::uint32_t& low, std::uint32_t& high);
bool isOverSegment(const Mesh::VertexList& vertices, std::uint32_t a, std::uint32_t b, std::uint32_t v,
                   const Vector3<float>& direction);
// The volume with one wall per hole edge from its bottom to its top, named "EnvelopeWithInnerFaces".
std::unique_ptr<Mesh> addInnerSideFacesAndNonplanarizeHoles(const Mesh& volume, const Mesh& mesh,
                                                            std::uint32_t holeFace, const Vector3<float>& direction);

} // namespace util

#pragma once

// The setback family's working record of one face and the steps around it. Notation:
// - Face frame: the rotation F of util::makeFaceFrame; the face lies at z' = planeHeight with its
//   first edge along x'. Corners Q[i] are the (x', y') of the outer corners, counterclockwise.
// - Edge i runs from corner i to corner (i + 1) mod n; a strip is the band of one edge between
//   its line and the line moved by its distance into the face.
// - Global edge numbers count the corners of every face (holes included) of every mesh before
//   the face, in mesh and face order; the distance arrays of the rule are indexed by them.
// - Polygon sets live on the integer grid of util::PolygonBooleanOps (1/8192 units).

#include "util/math/Matrix.h"
#include "util/math/Vector.h"
#include "util/mesh/Mesh.h"
#include "util/mesh/PlanarFaceFrame.h"
#include "util/poly2d/PolygonBooleanOps.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

class Processor;

namespace RX {
class SplitNode;
}

namespace util {
class Triangulator;
}

namespace setback {

using PolygonSet = util::PolygonBooleanOps::PolygonSet;
// A point or direction of the face plane, in double.
struct Point2 {
    double x = 0.0;
    double y = 0.0;
    Point2 operator+(const Point2& o) const { return {x + o.x, y + o.y}; }
    Point2 operator-(const Point2& o) const { return {x - o.x, y - o.y}; }
    Point2 operator*(double s) const { return {x * s, y * s}; }
    double dot(const Point2& o) const { return x * o.x + y * o.y; }
    double cross(const Point2& o) const { return x * o.y - y * o.x; }
    double length() const;
};
using EdgeList = std::vector<std::uint32_t>;
using EdgeSet = std::set<std::uint32_t>;
using PieceList = std::vector<std::unique_ptr<util::Mesh>>;

// Single-precision tolerances as they meet doubles.
inline constexpr double TOLERANCE = static_cast<double>(8e-4f);
inline constexpr double TINY = static_cast<double>(1e-25f);
inline constexpr double TOLERANCE_SQUARED = 6.399999676644806e-07;
// Gap length the setback builtins close between selected edges; shapeL/U/O pass NO_GAP_FILLING.
inline constexpr float SETBACK_GAP = 0.02f;
inline constexpr float NO_GAP_FILLING = -1.f;
// The Setback selector value of the remainder part.
inline constexpr std::int32_t REMAINDER = 25;
// Each strip is clipped against the whole face and cut from the remainder, so a face's work grows
// with strips times corners: the most one evaluation may take (an all-edge setback of a face of
// 1,024 corners, about two seconds), and the most all evaluations of a face may take together
// (setbackToArea evaluates a face up to 52 times).
inline constexpr std::uint64_t MAX_SETBACK_WORK = std::uint64_t{1} << 20;
inline constexpr std::uint64_t MAX_SETBACK_FACE_WORK = std::uint64_t{1} << 21;

// Thrown before a face's strips would pass MAX_SETBACK_WORK or MAX_SETBACK_FACE_WORK; the operation keeps its shape.
class SetbackTooDense : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SetbackFace;

struct SetbackParams {
    double area = 0.0;
    bool toArea = false;
    double distance = 0.0;
    std::vector<double> distances;
    std::vector<double> maxDistances;

    // Widens every record's bands until the summed remainder area meets `area` (alternating
    // bisection and secant steps); the records end in the state of the chosen extra distance.
    // `iterations` receives the number of evaluations when given.
    void fitToArea(std::vector<std::unique_ptr<SetbackFace>>& records, int* iterations = nullptr) const;
};

struct Strip {
    double distance = 0.0;
    std::unique_ptr<PolygonSet> set; // null when the boolean operations left nothing
};

class SetbackFace {
public:
    SetbackFace(const util::Mesh& mesh, const util::Mesh::HoleMap& holeMap, std::uint32_t face, std::int64_t edgeOffset,
                std::size_t partCount, util::Triangulator& triangulator);
    SetbackFace(const SetbackFace&) = delete;
    SetbackFace& operator=(const SetbackFace&) = delete;

    // SetbackSelection.cpp: recomputes part k's selection; edges of earlier parts stay theirs.
    void selectEdges(Processor& processor, std::size_t part, std::int32_t selector, double indexValue,
                     std::size_t uvSet, float gapLength);

    // SetbackFace.cpp
    void computeDistances(const SetbackParams& params, double extra);
    void assignDistances(std::size_t part, const SetbackParams& params, double extra);
    // Strips of every map entry (SetbackSideWalk.cpp builds their outlines) and the remainder;
    // throws SetbackTooDense when this would pass the face's work bound.
    void computeSetback();
    double remainderArea() const;
    // Removes what lies inside the face's holes from a piece in the scope frame.
    void cutHoles(util::Mesh& piece) const;

    // SetbackPieceMesh.cpp: the piece of one part (all parts together when part is null), taking
    // its bands out of the strip map; the ring when the part owns a band on every edge.
    std::unique_ptr<util::Mesh> buildPiece(const std::size_t* part, const util::Mesh* remainder);

    const util::Mesh& mesh;
    std::uint32_t face;
    std::int64_t edgeOffset;
    float planeHeight = 0.f;
    std::vector<Point2> corners;
    util::Matrix<float> frame; // face frame back to the mesh frame
    PolygonSet faceSet;
    std::unique_ptr<PolygonSet> remainderSet;
    std::vector<EdgeList> selections;
    std::vector<std::unique_ptr<util::Mesh>> holeVolumes;
    std::unique_ptr<util::PlanarFaceFrame> planarFrame;
    std::map<std::uint32_t, Strip> strips;
    std::uint64_t work = 0; // strips times corners of every computeSetback so far
};

// SetbackSideWalk.cpp: the outline of the band of edge a with distance d over the corners Q
// (counterclockwise); throws util::RuntimeErrorST "Setback failed, parallel lines!" when a ray
// runs parallel to the band.
std::vector<Point2> stripOutline(const std::vector<Point2>& q, std::uint32_t a, double d,
                                 const std::map<std::uint32_t, Strip>& strips);

// SetbackSelection.cpp
void selectEdgesBySelector(const util::Mesh& mesh, std::uint32_t face, std::size_t uvSet, Processor& processor,
                           std::int32_t selector, double indexValue, EdgeSet& taken, EdgeList& list);
void fillSelectionGaps(const util::Mesh& mesh, std::uint32_t face, EdgeSet& taken, EdgeList& list, float gapLength);
// The idx selector's edge on a face of n corners, or -1: rounded half to even, converted as the
// machine converts, negatives wrapped once.
std::int64_t indexSelectorEdge(double value, std::size_t n);

// SetbackPieceMesh.cpp: a polygon set of the record as a cleaned mesh in the scope frame, faces
// in their fixed order; null for an empty set or when nothing survives.
std::unique_ptr<util::Mesh> polygonSetToMesh(const SetbackFace& record, const PolygonSet& set, const EdgeList* edges);
// Faces touching a listed edge first (ascending edge), each starting on it; the others by their
// distance to the source face's first edge.
std::unique_ptr<util::Mesh> orderPieceFaces(const util::Mesh& mesh, const std::vector<Point2>& corners,
                                            const EdgeList& sortedEdges);

// SetbackPieces.cpp: hands the piece to the list, merged into slot `slot` of `count` slots, or
// one entry per outer face.
void collectPiece(PieceList& list, std::unique_ptr<util::Mesh> piece, std::size_t slot, std::size_t count, bool merge);

// Cuts the holes, carries attributes over and collects a piece for one part; empty pieces go.
void handPiece(const SetbackFace& record, std::unique_ptr<util::Mesh> piece, PieceList& list, std::size_t slot,
               std::size_t count, bool merge);

inline constexpr const char* SUCCESSOR_GEOMETRY_NAME = "from Setback";
// The first part of kind 0 (shape) and of kind 1 (remainder) among the pattern's children, each
// null when missing; false for a pattern without children.
bool findShapeAndRemainderParts(const RX::SplitNode& pattern, const RX::SplitNode*& shapePart,
                                const RX::SplitNode*& remainderPart);
// The part's successors: one per piece with the repeat flag, else one of all pieces.
void createPartSuccessors(Processor& processor, const RX::SplitNode& part, PieceList& list,
                          const std::string& geometryName = SUCCESSOR_GEOMETRY_NAME);

// The scope-frame copies of the current shape's meshes (size matrix times geometry-to-scope).
std::vector<std::unique_ptr<util::Mesh>> scopeFrameMeshes(const Processor& processor);

} // namespace setback

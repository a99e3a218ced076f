#pragma once

// Faces of one skeleton at one offset distance: border faces (the strip between the old and the new
// boundary, one per contour edge) and offset rings (where the front crosses skeleton halfedges).

#include "util/cgal/SkeletonKernel.h"
#include "util/mesh/Mesh.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace cgal {

class OffsetMeshBuilder {
public:
    // ringSizes: corner counts of the outer ring and then each hole, in skeleton entry order; with
    // ringsOrdered and an inward distance they put the border faces in ring-by-ring edge order.
    OffsetMeshBuilder(SkeletonPtr skeleton, float z, double distance, bool ringsOrdered, bool invertFaces,
                      const std::vector<unsigned>* ringSizes = nullptr);

    // Takes over a hole's faces: its border faces and its last offset ring, reversed.
    void appendHole(const OffsetMeshBuilder& hole);
    // The border faces then the offset rings, on the default material.
    std::unique_ptr<util::Mesh> createMesh(const std::string& name) const;

    bool ringsOrdered;
    double distance;
    util::Mesh::VertexList vertices;
    util::Mesh::PolygonList borderFaces;
    util::Mesh::PolygonList offsetPolygons;
    // Output vertex per key: crossing points are shared by a halfedge and its opposite, node
    // points are per halfedge. The kind sits in the top bits, so the two ranges never meet.
    std::map<std::uint64_t, std::uint32_t> vertexIndex;
    std::map<int, std::array<float, 3>> crossings;
    std::set<int> beyondFront;

private:
    void classifyHalfedges();
    void buildBorderFaces(const std::vector<unsigned>* ringSizes);
    void traceOffsetContours();
    bool isFrameFace(const Halfedge& contour) const;
    std::uint32_t crossingVertex(const Halfedge& h);
    std::uint32_t nodeVertex(const Halfedge& h);

    SkeletonPtr skeleton;
    float z;
    bool invertFaces;
};

// The hole table of the offset rings from face `firstOffsetPolygon` on: each ring facing +z
// followed by the rings facing away that have a corner inside it, then HOLE_END. Stores the
// rings' normals, which the containment test projects along.
util::Mesh::IndexList buildOffsetHoleList(const util::Mesh::VertexList& vertices, util::Mesh::PolygonList& faces,
                                          std::size_t firstOffsetPolygon);

// Keys of the builder's output vertices: the kind in the top bits, the halfedge id below.
enum class OffsetVertexKind : std::uint64_t { Node = 0, Crossing = 1 };
std::uint64_t offsetVertexKey(OffsetVertexKind kind, int halfedgeId);

// The halfedge of a skeleton face that lies on the contour.
Halfedge contourHalfedge(Skeleton::Face_const_handle face);

} // namespace cgal

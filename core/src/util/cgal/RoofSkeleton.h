#pragma once

// One attempt's working state of a skeleton roof: the skeleton with a position (x, y, height) and a
// time per skeleton vertex id, the corner heights (contour vertex k is corner k), the gable end
// faces and the halfedges between coplanar faces. Sources: RoofSkeleton.cpp (ridge ends, levelling,
// overhangs), RoofFaceBuilder.cpp (faces and gable walls), SkeletonRoof.cpp (the attempts).

#include "util/cgal/SkeletonKernel.h"
#include "util/math/Vector.h"

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace cgal {

using Position = util::Vector3<float>;

struct GableRidgeEnd {
    Point point;
    double time;
};

// sin 2 degrees, the angle below which corners count as straight and ridges as aligned.
extern const double SIN_2_DEGREES;

// The end p of ridge halfedge h (r to p) where it meets a triangular hip end between two corners;
// the point on the end edge the ridge line reaches, and the time there.
std::optional<GableRidgeEnd> findGableRidgeEnd(const Halfedge& h);
// A square stretched by 1e-8 along its edges 1 and 3, so its skeleton gets a ridge.
void perturbSquare(std::vector<Point>& ring);
// Joins a and b into the first group holding either, merging a second such group into it.
void mergeVertexGroups(std::vector<std::set<int>>& groups, int a, int b);
// Drops the removed entries of an ascending list and lowers the others by the removed ones below.
void remapFaceIndices(std::vector<std::uint32_t>& list, const std::vector<std::uint32_t>& removed);

class RoofFaceBuilder {
public:
    explicit RoofFaceBuilder(SkeletonPtr skeleton);

    void moveRidgeEndsToGables();
    void levelRidges(bool byHeight);
    bool applyEaveOverhang(double angle, double overhang);
    bool applyGableOverhang(double overhang);
    bool moveAlongEdge(const Halfedge& h, const Position& normal, double distance);
    void collectGableEnds();
    void buildRoofFaces();
    void buildGableWalls(double angle, double gableOverhang);

    SkeletonPtr skeleton;
    std::map<int, Position> positions;
    std::map<int, double> times;
    std::vector<float> cornerHeights;
    std::vector<int> gableEnds;
    std::set<int> mergeSet;
    util::Mesh::VertexList vertices;
    util::Mesh::PolygonList faces;
    std::vector<std::uint32_t> gableFaces;

private:
    bool isGableEnd(int faceId) const;
};

} // namespace cgal

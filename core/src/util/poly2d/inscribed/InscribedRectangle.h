#pragma once

// The largest axis-parallel rectangle inside a polygon with holes, searched by a leaf of the
// trapezoidal decomposition's divide-and-conquer recursion.
//
// Key:
//   record     a rectangle with its area and the squared distance of its centre from the origin
//              of the working frame (the outer ring's centroid); invalid while max < min
//   outcode    bits 1 below, 2 right, 4 above, 8 left of the rectangle, within 8e-4 of a side
//              counting as beyond it; 0 is strictly inside
//   edge line  slope, intercept, box and kind (1 sloped, 2 horizontal, 3 vertical, 0 a point)

#include "util/poly2d/Polygon2d.h"
#include "util/poly2d/trapezoid/Trapezoidalization.h"

#include <cfloat>
#include <cstdint>

namespace util {

struct InscribedRectangle {
    double minX = 1.0, minY = 1.0, maxX = -1.0, maxY = -1.0;
    double area = -1.0;
    double centreDistance = DBL_MAX;

    // The normalised record of the box spanned by two corners.
    static InscribedRectangle spanning(double x0, double y0, double x1, double y1);
    bool isValid() const { return maxX >= minX && maxY >= minY; }
    // Area first (within max(0.005, 5e-5 of the larger area)), then the centre nearer the origin.
    bool isBetterThan(const InscribedRectangle& other) const;
    Polygon2d toPolygon() const;
    std::uint8_t outcode(const Trapezoidalization::Vertex& p) const;
    // True when the edge p-q cannot enter the rectangle's interior.
    bool edgeStaysOutside(const Trapezoidalization::Vertex& p, const Trapezoidalization::Vertex& q, std::uint8_t cp,
                          std::uint8_t cq) const;
};

struct EdgeLine {
    enum Kind { POINT = 0, SLOPED = 1, HORIZONTAL = 2, VERTICAL = 3 };

    EdgeLine(const Trapezoidalization::Vertex& p, const Trapezoidalization::Vertex& q);
    double yAt(double x) const { return slope * x + intercept; }
    double clampX(double x) const;
    double clampY(double y) const;

    double slope = 0.0;
    double intercept = 0.0;
    double minX, minY, maxX, maxY;
    Trapezoidalization::Vertex p, q;
    Kind kind = POINT;
};

class LargestRectangleDanielsFast final : public Trapezoidalization::RecursionLeaf {
public:
    explicit LargestRectangleDanielsFast(const InscribedRectangle& start) : best(start) {}

    bool processTrapezoid(const Trapezoidalization& region, Trapezoidalization::Index i0, Trapezoidalization::Index i1,
                          Trapezoidalization::Index i2, Trapezoidalization::Index i3, bool rotated) override;
    void processRegion(const Trapezoidalization& region) override;
    bool mayImprove(const Trapezoidalization& region, bool useChains) override;

    // Each writes `out` only with a rectangle that beats `best`, and says whether it wrote.
    bool solveTwoEdges(const EdgeLine& a, const EdgeLine& b, InscribedRectangle& out) const;
    // Side 0: the rectangle leans on the vertical side a, its right corners on the bottom edge b
    // and the top edge c. Side 1: it leans on the vertical side b, its left corners on the bottom
    // edge a and the top edge c.
    bool solveThreeEdges(const EdgeLine& a, const EdgeLine& b, const EdgeLine& c, int side,
                         InscribedRectangle& out) const;
    // Corners (X1, Y1) on d's segment, (X1, Y2) on a's line, (X2, Y2) on b's, (X2, Y1) on c's.
    bool solveFourEdges(const EdgeLine& a, const EdgeLine& b, const EdgeLine& c, const EdgeLine& d,
                        InscribedRectangle& out) const;

    InscribedRectangle best;

private:
    // A free corner on `carrier` at parameter t; the rectangle's vertical side through it ends on
    // `verticalReach`'s line, its horizontal side on `horizontalReach`'s line.
    bool offerCornerOnEdge(const EdgeLine& carrier, const EdgeLine& verticalReach, const EdgeLine& horizontalReach,
                           InscribedRectangle& out) const;
    bool offer(const InscribedRectangle& candidate, InscribedRectangle& out) const;

    // While set, a candidate must also pass the boundary test of this region.
    const Trapezoidalization* boundary = nullptr;
};

// True when `best` was improved: it then holds the rectangle in the polygon's own frame.
bool findLargestInscribedRectangle(const Polygon2DUtils::Polygon2dWithHoles& polygon, InscribedRectangle& best);

} // namespace util

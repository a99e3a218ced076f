/*
 * Builds a counter-clockwise hull by sweeping the sorted points left to right for the lower side,
 * then back for the upper side. It sorts indices instead of points, so that the flags follow the
 * caller's order. The direction search takes such a ring, closing edge included, and measures the
 * rectangle lying along each edge. Nothing is kept between calls.
 */
#include "util/poly2d/ConvexHull2D.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace util {

namespace {

using Point = Vector2<double>;

// Positive when b lies left of the line from o to a, zero for collinear or repeated points: (0,0),
// (2,0), (2,1) gives 2 * 1 - 0 * 2 = 2.
double turn(const Point& o, const Point& a, const Point& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

} // namespace

std::vector<Point> convexHull2D(const std::vector<Point>& points, std::vector<bool>& marked) {
    const std::size_t n = points.size();
    if (n < 4) {
        marked.assign(n, true);
        return points;
    }
    marked.assign(n, false);
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return points[a].x != points[b].x ? points[a].x < points[b].x : points[a].y < points[b].y;
    });

    std::vector<std::size_t> chain;
    chain.reserve(2 * n);
    auto extend = [&](std::size_t index, std::size_t floor) {
        // Popping on zero also drops repeated points and points inside a straight side. The floor
        // keeps the return sweep from removing the rightmost point or the finished lower chain.
        while (chain.size() >= floor + 2 &&
               turn(points[chain[chain.size() - 2]], points[chain.back()], points[index]) <= 0.0)
            chain.pop_back();
        chain.push_back(index);
    };
    for (std::size_t i = 0; i < n; ++i)
        extend(order[i], 0);
    const std::size_t lowerEnd = chain.size() - 1;
    for (std::size_t i = n - 1; i-- > 0;)
        extend(order[i], lowerEnd);
    chain.pop_back(); // the first point closes the upper chain

    std::vector<Point> hull;
    hull.reserve(chain.size());
    for (std::size_t index : chain) {
        hull.push_back(points[index]);
        marked[index] = true;
    }
    return hull;
}

Vector2<double> minAreaRectangleDirection(const std::vector<Point>& hull) {
    const std::size_t n = hull.size();
    bool found = false;
    double bestArea = 0.0, bestU = 0.0, bestV = 0.0;
    Point bestDirU(1.0, 0.0), bestDirV(0.0, 1.0);
    for (std::size_t i = 0; i < n; ++i) {
        const Point& a = hull[i];
        const Point& b = hull[(i + 1) % n];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double length = std::sqrt(dx * dx + dy * dy);
        // The negated test also skips a NaN length, and a repeated point never causes a division
        // by zero.
        if (!(length > static_cast<double>(1e-25f)))
            continue;
        const Point u(dx / length, dy / length), v(-u.y, u.x);
        double uMin = std::numeric_limits<double>::max(), uMax = -uMin, vMin = uMin, vMax = -uMin;
        for (const Point& p : hull) {
            const double pu = p.x * u.x + p.y * u.y, pv = p.x * v.x + p.y * v.y;
            uMin = std::min(uMin, pu);
            uMax = std::max(uMax, pu);
            vMin = std::min(vMin, pv);
            vMax = std::max(vMax, pv);
        }
        const double extentU = uMax - uMin, extentV = vMax - vMin, area = extentU * extentV;
        if (!found || area < bestArea - 1e-5 * bestArea) {
            found = true;
            bestArea = area;
            bestU = extentU;
            bestV = extentV;
            bestDirU = u;
            bestDirV = v;
        }
    }
    if (!found)
        return {1.0, 0.0};
    // For a hull 2 wide and 4 high whose first edge is horizontal, u is (1, 0) with extent 2 and v
    // has extent 4, so (0, 1) is returned.
    return bestV > bestU + 1e-5 * bestU ? bestDirV : bestDirU;
}

} // namespace util

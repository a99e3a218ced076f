#pragma once

#include "util/poly2d/Polygon2d.h"

// Boost.Geometry reaches a Boost header that announces its own deprecation.
#define BOOST_ALLOW_DEPRECATED_HEADERS
// The packaged Boost.Geometry's envelope and rescaling read members GCC cannot see set.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace poly2dtest {

using P2 = util::Vector2<float>;
using Ring = std::vector<P2>;
namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint, false>; // counter-clockwise outer rings

inline util::Polygon2dPtr ring(const Ring& points) {
    return std::make_shared<util::Polygon2d>(points);
}

// A Boost.Geometry polygon of an outer ring and holes (each any orientation; corrected).
inline BPolygon toBoost(const Ring& outer, const std::vector<Ring>& holes = {}) {
    BPolygon p;
    for (const P2& q : outer)
        p.outer().push_back(BPoint(q.x, q.y));
    for (const Ring& h : holes) {
        p.inners().emplace_back();
        for (const P2& q : h)
            p.inners().back().push_back(BPoint(q.x, q.y));
    }
    bg::correct(p);
    return p;
}

inline double area(const Ring& r) {
    return util::Polygon2d(r).getSignedArea() * 0.5;
}

// A star-shaped ring about the origin: n corners at jittered angles, radii in [rMin, rMax];
// counter-clockwise unless reversed.
inline Ring starRing(std::mt19937& random, int n, double rMin, double rMax, bool clockwise = false) {
    std::uniform_real_distribution<double> jitter(-0.3, 0.3), radius(rMin, rMax);
    Ring r;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * (i + jitter(random)) / n;
        const double d = radius(random);
        r.emplace_back(static_cast<float>(d * std::cos(a)), static_cast<float>(d * std::sin(a)));
    }
    if (clockwise)
        std::reverse(r.begin(), r.end());
    return r;
}

// The largest rectangle of grid nodes that all lie within the polygon (a 200 x 200 grid over its
// box): the maximal-rectangle-in-a-histogram sweep over the rows of inside nodes.
struct GridRectangle {
    double width = 0.0, height = 0.0, cellWidth = 0.0, cellHeight = 0.0;
};

inline GridRectangle largestGridRectangle(const BPolygon& poly) {
    constexpr int N = 200;
    bg::model::box<BPoint> box;
    bg::envelope(poly, box);
    GridRectangle best;
    best.cellWidth = (box.max_corner().x() - box.min_corner().x()) / N;
    best.cellHeight = (box.max_corner().y() - box.min_corner().y()) / N;
    std::vector<int> run(N + 1, 0); // inside nodes straight below, this row included
    double bestArea = 0.0;
    for (int i = 0; i <= N; ++i) {
        for (int j = 0; j <= N; ++j) {
            const BPoint q(box.min_corner().x() + j * best.cellWidth, box.min_corner().y() + i * best.cellHeight);
            run[j] = bg::within(q, poly) ? run[j] + 1 : 0;
        }
        for (int a = 0; a <= N; ++a) {
            int lowest = run[a];
            for (int b = a + 1; b <= N && lowest > 1; ++b) {
                lowest = std::min(lowest, run[b]);
                const double w = (b - a) * best.cellWidth, h = (lowest - 1) * best.cellHeight;
                if (w * h > bestArea) {
                    bestArea = w * h;
                    best.width = w;
                    best.height = h;
                }
            }
        }
    }
    return best;
}

} // namespace poly2dtest

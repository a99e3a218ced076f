/*
 * Turns short coordinate lists into polygons and decomposed regions, and offers lookups that do
 * not depend on vertex numbering. A point list passes through ring and polygon into build, and
 * decomposed then runs the sweep in both directions, so tests can start from a finished
 * decomposition.
 */
#pragma once

#include "util/poly2d/trapezoid/Trapezoidalization.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace trapezoidtest {

using util::Trapezoidalization;
using Points = std::vector<std::pair<float, float>>;

inline util::Polygon2dPtr ring(const Points& points) {
    auto polygon = std::make_shared<util::Polygon2d>();
    for (const auto& [x, y] : points)
        polygon->points.emplace_back(x, y);
    return polygon;
}

inline util::Polygon2DUtils::Polygon2dWithHoles polygon(const Points& outer, const std::vector<Points>& holes = {}) {
    util::Polygon2DUtils::Polygon2dWithHoles p;
    p.outer = ring(outer);
    for (const auto& h : holes)
        p.holes.push_back(ring(h));
    return p;
}

// The check is non-fatal because a fatal gtest assertion cannot be used in a function that returns
// a value.
inline Trapezoidalization decomposed(const Points& outer, const std::vector<Points>& holes = {}) {
    Trapezoidalization t;
    EXPECT_TRUE(t.build(polygon(outer, holes)));
    t.trapezoidalize(true, true);
    return t;
}

// The index of the first vertex at (x, y), or the vertex count when none is.
inline Trapezoidalization::Index at(const Trapezoidalization& t, double x, double y) {
    for (std::size_t i = 0; i < t.vertices.size(); ++i)
        if (t.vertices[i].x == x && t.vertices[i].y == y)
            return i;
    return t.vertices.size();
}

// Twice the signed area of every ring, summed: the region's area in any renumbering.
inline double twiceArea(const Trapezoidalization& t) {
    // Clockwise holes contribute negative terms, so they are subtracted without special treatment.
    double sum = 0.0;
    for (const auto& v : t.vertices) {
        const auto& w = t.vertices[v.next];
        sum += v.x * w.y - w.x * v.y;
    }
    return sum;
}

// Counter-clockwise, as build requires of an outer ring; (1, 1) is the one reflex corner.
inline const Points L_HEXAGON = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
inline const Points TRIANGLE = {{0, 0}, {4, 0}, {2, 3}};
inline const Points RECTANGLE = {{0, 0}, {4, 0}, {4, 2}, {0, 2}};

} // namespace trapezoidtest

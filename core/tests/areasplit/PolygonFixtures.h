/*
 * Shared builders for test polygons. Rings are plain point lists until multiPolygon copies them
 * into one store; listOf then takes over the finished polygons.
 */
#pragma once

#include "util/math/Vector.h"
#include "util/poly2d/multipolygon/MultiPolygon.h"

#include <memory>
#include <vector>

namespace areasplittest {

using Point = util::Vector2<double>;
using Ring = std::vector<Point>;

// A multipolygon from rings of positions (ring 0 outer), appended through the store.
inline std::unique_ptr<util::poly2d::MultiPolygon> multiPolygon(const std::vector<Ring>& rings) {
    auto m = std::make_unique<util::poly2d::MultiPolygon>();
    for (const Ring& ring : rings) {
        const auto first = static_cast<std::uint32_t>(m->store.vertexCount());
        // The store must grow before positions are written. A square with a square hole gives the
        // rings {0, 4} and {4, 4}.
        m->store.setVertexCount(first + ring.size());
        for (std::size_t k = 0; k < ring.size(); ++k)
            (*m->position)[first + k] = ring[k];
        m->rings.push_back({first, static_cast<std::uint32_t>(ring.size())});
    }
    return m;
}

// Counter-clockwise when x0 < x1 and y0 < y1; reversed turns it into a hole.
inline Ring square(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}
inline Ring reversed(Ring r) {
    return Ring(r.rbegin(), r.rend());
}

// An owned list of the given multipolygons.
inline util::poly2d::OwnedMultiPolygonList listOf(std::vector<std::unique_ptr<util::poly2d::MultiPolygon>> parts) {
    util::poly2d::OwnedMultiPolygonList list(new util::poly2d::MultiPolygonList());
    for (auto& p : parts)
        list->push_back(p.release());
    return list;
}

} // namespace areasplittest

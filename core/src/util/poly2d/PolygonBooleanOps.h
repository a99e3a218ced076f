#pragma once

#include "util/materials/Material.h"
#include "util/mesh/Mesh.h"
#include "util/math/Vector.h"

#include <boost/polygon/polygon.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace util {

// Union, intersection and difference of plane polygons with holes. Coordinates go onto an integer
// grid of 1/8192 model units, where Boost.Polygon computes exactly; when the library fails
// numerically the second operand is perturbed by a few grid units and the operation retried.
class PolygonBooleanOps {
public:
    using Point = boost::polygon::point_data<int>;
    using Polygon = boost::polygon::polygon_with_holes_data<int>;
    // Polygons with holes; every ring stored closed (its last point repeats its first).
    using PolygonSet = std::vector<Polygon>;
    using Ring = std::vector<Vector2<double>>;

    static constexpr int UNION = 0;
    static constexpr int INTERSECTION = 1;
    static constexpr int DIFFERENCE = 2;
    static constexpr double GRID_SCALE = 8192.0;
    // What callers pass: the nearest integer to 8.192 grid units.
    static constexpr int DEFAULT_AMPLITUDE = 8;
    static constexpr int ATTEMPTS = 3;

    // The library's boolean operation, a op b for codes 0 to 2. The library reports numerical
    // failure with std::runtime_error.
    using Engine = std::function<PolygonSet(const PolygonSet& a, const PolygonSet& b, int operation)>;

    // One polygon: the outer ring and the holes, each point on the grid (c * 8192 rounded to the
    // nearest integer, ties to even) and each ring closed. An empty outer ring gives the empty
    // set; so does a coordinate that is not finite or whose grid value, plus the perturbation
    // amplitude, leaves the 32-bit range (logged as a warning).
    static std::unique_ptr<PolygonSet> toPolygonSet(const Ring& outer, const std::vector<Ring>* holes = nullptr);

    // a op b; a and b are not changed. Codes other than 0 to 2 give a copy of a. After three
    // failures of the library the result is empty.
    static PolygonSet apply(const PolygonSet& a, const PolygonSet& b, int operation, int amplitude);
    static PolygonSet apply(const PolygonSet& a, const PolygonSet& b, int operation, int amplitude,
                            const Engine& engine);
    // a := a union b with the default amplitude.
    static void unite(PolygonSet& a, const PolygonSet& b);

    // Faces for every outer ring (normal (0, 0, 1)) and every hole ring (normal (0, 0, -1)) at the
    // given height, no vertex shared between faces, and the hole table of the set.
    static std::unique_ptr<Mesh> toMesh(const std::string& name, const Material& material, const PolygonSet& set,
                                        float height);

    // The Boost.Polygon operation itself.
    static PolygonSet runBoost(const PolygonSet& a, const PolygonSet& b, int operation);
};

} // namespace util

/*
 * Snaps rings of double coordinates to a 32-bit integer grid, combines them through Boost.Polygon
 * and turns the result into a flat mesh. Data runs from toPolygonSet through apply, which calls an
 * engine (runBoost by default), to toMesh, which divides the grid scale out again. When the engine
 * throws a runtime error, apply tries again with a slightly moved second operand. Rings between
 * these steps repeat their first point at the end, and both the perturbation and the mesh
 * conversion rely on that by leaving out the last point.
 */
#include "util/poly2d/PolygonBooleanOps.h"

#include "moxx/LogFormatter.h"
#include "util/math/RandomGenerator.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>

namespace util {

namespace bp = boost::polygon;

namespace {

using Point = PolygonBooleanOps::Point;
using PolygonSet = PolygonBooleanOps::PolygonSet;

// Held in 64 bits so that a moved coordinate can be computed and compared before it is narrowed to
// int.
constexpr std::int64_t GRID_MAX = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t GRID_MIN = std::numeric_limits<std::int32_t>::min();

// The grid value of a coordinate, or nothing when it would leave the 32-bit range once perturbed.
std::optional<int> toGrid(double c) {
    const double g = std::nearbyint(c * PolygonBooleanOps::GRID_SCALE);
    // Keeping DEFAULT_AMPLITUDE units clear of the limit means a later move of up to that size
    // still fits in 32 bits.
    const double limit = static_cast<double>(GRID_MAX - PolygonBooleanOps::DEFAULT_AMPLITUDE);
    // Written as a negated comparison so that NaN is refused as well.
    if (!(std::fabs(g) <= limit))
        return std::nullopt;
    return static_cast<int>(g);
}

void closeRing(std::vector<Point>& ring) {
    // Rings that are already closed, including those of a single point, stay as they are, so
    // closing twice does no harm.
    if (!ring.empty() && !(ring.front() == ring.back()))
        ring.push_back(ring.front());
}

// The library's polygons with holes, every ring closed.
PolygonSet collect(const bp::polygon_set_data<int>& set) {
    PolygonSet polygons;
    set.get(polygons);
    for (auto& polygon : polygons) {
        // The points are copied out first because set() below replaces the very ring they are read
        // from.
        std::vector<Point> outer(polygon.begin(), polygon.end());
        closeRing(outer);
        std::vector<bp::polygon_data<int>> holes;
        for (auto h = polygon.begin_holes(); h != polygon.end_holes(); ++h) {
            std::vector<Point> ring(h->begin(), h->end());
            closeRing(ring);
            holes.emplace_back(ring.begin(), ring.end());
        }
        polygon.set(outer.begin(), outer.end());
        polygon.set_holes(holes.begin(), holes.end());
    }
    return polygons;
}

// The outer rings of s, each point moved by up to amplitude grid units in x and y; false when a
// moved point would leave the 32-bit range.
bool perturbedCopy(const PolygonSet& s, RandomGenerator& generator, int amplitude, PolygonSet& out) {
    out.clear();
    const double m = amplitude;
    auto draw = [&]() {
        // Maps a drawn value from 0 to 1 onto -m to m in whole grid units: 0.75 with m = 10 gives
        // 10 * (1.5 - 1) = 5.
        return static_cast<std::int64_t>(std::trunc(std::nearbyint(m * (2.0 * generator.nextValue() - 1.0))));
    };
    for (const auto& polygon : s) {
        std::vector<Point> ring(polygon.begin(), polygon.end());
        if (ring.empty())
            continue;
        std::vector<Point> moved;
        moved.reserve(ring.size());
        // The closing point is left out because a draw of its own would pull it away from the
        // first point. The moved first point is appended after the loop instead.
        for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
            // Two separate statements fix the order of the draws, x before y, so a given generator
            // state leads to the same ring.
            const std::int64_t dx = draw();
            const std::int64_t dy = draw();
            const std::int64_t x = static_cast<std::int64_t>(ring[i].x()) + dx;
            const std::int64_t y = static_cast<std::int64_t>(ring[i].y()) + dy;
            // Returning here leaves the polygons finished so far in out, so the caller must not
            // use it after false.
            if (x < GRID_MIN || x > GRID_MAX || y < GRID_MIN || y > GRID_MAX)
                return false;
            moved.emplace_back(static_cast<int>(x), static_cast<int>(y));
        }
        if (moved.empty())
            continue;
        moved.push_back(moved.front());
        // Moving points can make a ring cross itself. Passing it through a polygon set resolves
        // that, so one ring may come back as several polygons or none.
        bp::polygon_set_data<int> single;
        single.insert(bp::polygon_data<int>(moved.begin(), moved.end()));
        for (auto& p : collect(single))
            out.push_back(std::move(p));
    }
    return true;
}

} // namespace

// Returns a set even when there is nothing to convert: it is empty for an empty outer ring, and
// also when one coordinate of the outer ring or of a hole does not fit the grid. A hole is not
// dropped on its own, since that would fill it in. A null holes pointer means no holes.
std::unique_ptr<PolygonSet> PolygonBooleanOps::toPolygonSet(const Ring& outer, const std::vector<Ring>* holes) {
    auto set = std::make_unique<PolygonSet>();
    if (outer.empty())
        return set;
    auto convert = [](const Ring& ring, std::vector<Point>& points) {
        for (const Vector2<double>& p : ring) {
            const std::optional<int> x = toGrid(p.x), y = toGrid(p.y);
            if (!x || !y) {
                moxx::LogWarning("PolygonBooleanOps: coordinate (%1%, %2%) lies outside the integer grid, polygon "
                                 "ignored.") %
                    p.x % p.y;
                return false;
            }
            points.emplace_back(*x, *y);
        }
        closeRing(points);
        return true;
    };
    std::vector<Point> outerPoints;
    if (!convert(outer, outerPoints))
        return set;
    std::vector<bp::polygon_data<int>> holeRings;
    if (holes != nullptr) {
        for (const Ring& hole : *holes) {
            std::vector<Point> points;
            if (!convert(hole, points))
                return set;
            if (!points.empty())
                holeRings.emplace_back(points.begin(), points.end());
        }
    }
    Polygon polygon;
    polygon.set(outerPoints.begin(), outerPoints.end());
    polygon.set_holes(holeRings.begin(), holeRings.end());
    set->push_back(std::move(polygon));
    return set;
}

PolygonSet PolygonBooleanOps::runBoost(const PolygonSet& a, const PolygonSet& b, int operation) {
    using namespace bp::operators;
    // Loading the polygons into sets lets the library's set operators work on whole operands,
    // overlapping members included.
    bp::polygon_set_data<int> first, second;
    first.insert(a.begin(), a.end());
    second.insert(b.begin(), b.end());
    bp::polygon_set_data<int> result;
    // Codes other than UNION and INTERSECTION subtract b from a; apply filters out unknown codes
    // before it gets here.
    if (operation == UNION)
        result = first | second;
    else if (operation == INTERSECTION)
        result = first & second;
    else
        result = first - second;
    return collect(result);
}

PolygonSet PolygonBooleanOps::apply(const PolygonSet& a, const PolygonSet& b, int operation, int amplitude) {
    return apply(a, b, operation, amplitude, &PolygonBooleanOps::runBoost);
}

PolygonSet PolygonBooleanOps::apply(const PolygonSet& a, const PolygonSet& b, int operation, int amplitude,
                                    const Engine& engine) {
    // An unknown operation hands back the first operand unchanged, without calling the engine.
    if (operation != UNION && operation != INTERSECTION && operation != DIFFERENCE)
        return a;
    // The first attempt uses b exactly as given, so an operation that succeeds at once is not
    // distorted. If it fails twice, the engine sees b, then one perturbation of b, then another,
    // while a stays untouched throughout.
    PolygonSet second = b;
    RandomGenerator generator;
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        try {
            // Only runtime errors lead to a retry; other exceptions pass on to the caller.
            return engine(a, second, operation);
        } catch (const std::runtime_error&) {
            // Every retry perturbs the caller's b afresh; the generator moves on, so each retry
            // gets another perturbation.
            if (!perturbedCopy(b, generator, amplitude, second)) {
                moxx::LogWarning("PolygonBooleanOps: perturbed polygon lies outside the integer grid.");
                // Giving up yields an empty set, as does running out of attempts, so a caller
                // cannot tell either from an operation whose result is empty.
                return PolygonSet();
            }
        }
    }
    return PolygonSet();
}

void PolygonBooleanOps::unite(PolygonSet& a, const PolygonSet& b) {
    // The result replaces a entirely, so a is left empty if apply gives up.
    a = apply(a, b, UNION, DEFAULT_AMPLITUDE);
}

std::unique_ptr<Mesh> PolygonBooleanOps::toMesh(const std::string& name, const Material& material,
                                                const PolygonSet& set, float height) {
    Mesh::VertexList vertices;
    Mesh::PolygonList faces;
    Mesh::IndexList holes;
    // Appends one ring as a face with vertices of its own and returns the face's index, which the
    // hole list below refers to.
    auto addRing = [&](auto begin, auto end, const Vector3<float>& normal) {
        std::vector<Point> ring(begin, end);
        Mesh::Polygon face;
        face.normal = normal;
        // Skips the repeated closing point, as a face closes implicitly. Writing i + 1 < size
        // rather than i < size - 1 also keeps an empty ring from wrapping the unsigned size.
        for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
            vertices.emplace_back(static_cast<float>(ring[i].x() / GRID_SCALE),
                                  static_cast<float>(ring[i].y() / GRID_SCALE), height);
            face.vertexIndices.push_back(static_cast<std::uint32_t>(vertices.size() - 1));
        }
        faces.push_back(std::move(face));
        return static_cast<std::uint32_t>(faces.size() - 1);
    };
    for (const auto& polygon : set) {
        const std::uint32_t outer = addRing(polygon.begin(), polygon.end(), {0.f, 0.f, 1.f});
        if (polygon.begin_holes() == polygon.end_holes())
            continue;
        // Each polygon with holes adds its outer face, its hole faces and a terminator. If polygon
        // 0 is plain and polygon 1 has two holes, the faces are 0 and 1, 2, 3, and the list reads
        // 1, 2, 3, HOLE_END.
        holes.push_back(outer);
        for (auto h = polygon.begin_holes(); h != polygon.end_holes(); ++h)
            holes.push_back(addRing(h->begin(), h->end(), {0.f, 0.f, -1.f}));
        holes.push_back(Mesh::HOLE_END);
    }
    return std::make_unique<Mesh>(name, vertices, Mesh::VertexList(), Mesh::UVSetList(), faces, material, holes);
}

} // namespace util

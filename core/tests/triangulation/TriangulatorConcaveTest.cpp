// Concave rings, in every corner order and both windings, in the plane and turned in space: the
// triangles cover the face's area exactly, each has area and the face's normal. GLU makes a
// triangle of three collinear corners for some orders of rings such as an L.
#include "TriangulationTestSupport.h"
#include "util/mesh/Triangulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

namespace {

using namespace tritest;
using util::Triangulator;

struct Point2 {
    double x, z;
};
using Ring = std::vector<Point2>;

struct ConcaveCase {
    const char* name;
    Ring outer;
    Ring hole;
};

// Rings in the plane y = 0 as (x, z); a hole lies inside its outer ring and is listed against it.
const std::vector<ConcaveCase>& concaveCases() {
    static const std::vector<ConcaveCase> cases = {
        // The reflex corner lies on the diagonal between the arms' ends.
        {"L", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, {}},
        {"L with a corner on its long edge", {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, {}},
        // Both reflex corners on the line of the bar's lower edge.
        {"T", {{0, 0}, {3, 0}, {3, 1}, {2, 1}, {2, 3}, {1, 3}, {1, 1}, {0, 1}}, {}},
        // Two reflex corners on the diagonal x + z = 3.
        {"stairs", {{0, 0}, {3, 0}, {3, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 3}, {0, 3}}, {}},
        {"comb", {{0, 0}, {5, 0}, {5, 2}, {4, 2}, {4, 1}, {3, 1}, {3, 2}, {2, 2}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, {}},
        // The hole's corners lie on the outline's diagonals.
        {"square with a square hole", {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {1, 3}, {3, 3}, {3, 1}}},
        // Rings without collinear corners, one whose reflex corner is off the diagonal by a real
        // 0.05 % of the face's size, and one of thin arms: every triangle of these is kept.
        {"L with unequal arms", {{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {0, 3}}, {}},
        {"chevron", {{0, 0}, {2, 1}, {4, 0}, {2, 3}}, {}},
        {"L nearly through its diagonal", {{0, 0}, {2, 0}, {2, 1}, {0.999, 0.999}, {1, 2}, {0, 2}}, {}},
        // Arms 0.05 wide on a face of 100: thin triangles that are real.
        {"thin L", {{0, 0}, {100, 0}, {100, 0.05}, {0.05, 0.05}, {0.05, 100}, {0, 100}}, {}},
    };
    return cases;
}

// Shoelace area of a ring in its own plane, positive when it runs from +x towards +z.
double signedRingArea(const Ring& ring) {
    double twice = 0.0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Point2& a = ring[i];
        const Point2& b = ring[(i + 1) % ring.size()];
        twice += a.x * b.z - b.x * a.z;
    }
    return twice / 2;
}

// A rigid placement of the plane y = 0 in space.
struct Placement {
    const char* name;
    // Rows of a rotation matrix and a translation.
    double r[3][3];
    double t[3];

    V3 apply(const Point2& p) const {
        const double v[3] = {p.x, 0.0, p.z};
        double out[3];
        for (int i = 0; i < 3; ++i)
            out[i] = r[i][0] * v[0] + r[i][1] * v[1] + r[i][2] * v[2] + t[i];
        return V3(float(out[0]), float(out[1]), float(out[2]));
    }
    V3 normal(double sign) const { return V3(float(sign * r[0][1]), float(sign * r[1][1]), float(sign * r[2][1])); }
};

// A turn of 40 degrees about x, then 25 about z: no coordinate of a turned corner is exact in float.
Placement turned(const char* name, double tx, double ty, double tz) {
    const double a = 40.0 * 3.141592653589793 / 180, b = 25.0 * 3.141592653589793 / 180;
    const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    return {name, {{cb, -sb * ca, sb * sa}, {sb, cb * ca, -cb * sa}, {0, sa, ca}}, {tx, ty, tz}};
}

const std::vector<Placement>& placements() {
    static const std::vector<Placement> all = {
        {"flat", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}},
        turned("turned", 0, 0, 0),
        turned("turned far from the origin", 800, 35, -650),
    };
    return all;
}

// The case's rings, starting at corner `start` and reversed when asked, placed in space.
Mesh placedMesh(const ConcaveCase& c, const Placement& placement, std::size_t start, bool reversed) {
    Mesh::VertexList vertices;
    Mesh::PolygonList faces;
    auto addRing = [&](const Ring& ring, bool reverse) {
        Mesh::Polygon face;
        const std::size_t n = ring.size();
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t i = (start + (reverse ? n - k : k)) % n;
            face.vertexIndices.push_back(static_cast<std::uint32_t>(vertices.size()));
            vertices.push_back(placement.apply(ring[i]));
        }
        faces.push_back(face);
    };
    addRing(c.outer, reversed);
    Mesh::IndexList holes;
    if (!c.hole.empty()) {
        addRing(c.hole, reversed);
        holes = {0, 1, Mesh::HOLE_END};
    }
    return meshOf(vertices, faces, holes);
}

// Area of a placed planar face with its holes, from the vector area of each ring in double.
double faceArea(const Mesh& m) {
    double area = 0.0;
    for (std::size_t f = 0; f < m.faces.size(); ++f) {
        const Mesh::IndexList& ring = m.faces[f].vertexIndices;
        util::Vector3<double> twice;
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const V3& a = m.vertices[ring[i]];
            const V3& b = m.vertices[ring[(i + 1) % ring.size()]];
            twice += util::Vector3<double>::cross({a.x, a.y, a.z}, {b.x, b.y, b.z});
        }
        area += (f == 0 ? 0.5 : -0.5) * twice.length();
    }
    return area;
}

// How far the triangles' area may be from the face's: float corners are each off by up to half a
// unit in the last place, so a triangle that is only that rounding is dropped, and the area is
// known to the rings' length times it.
double areaTolerance(const Mesh& m, double area) {
    double length = 0.0, largest = 0.0;
    for (const Mesh::Polygon& f : m.faces) {
        for (std::size_t i = 0; i < f.vertexIndices.size(); ++i) {
            const V3& a = m.vertices[f.vertexIndices[i]];
            const V3& b = m.vertices[f.vertexIndices[(i + 1) % f.vertexIndices.size()]];
            length += (b - a).length();
            largest = std::max({largest, std::abs(double(a.x)), std::abs(double(a.y)), std::abs(double(a.z))});
        }
    }
    return 1e-6 * area + length * largest * FLT_EPSILON / 2;
}

TEST(TriangulatorConcave, TrianglesHaveAreaAndTheFaceNormalAndTileTheFace) {
    Triangulator t;
    for (const ConcaveCase& c : concaveCases()) {
        const double signedArea = signedRingArea(c.outer);
        const double expected = std::abs(signedArea) - (c.hole.empty() ? 0.0 : std::abs(signedRingArea(c.hole)));
        for (const Placement& placement : placements()) {
            for (std::size_t start = 0; start < c.outer.size(); ++start) {
                for (bool reversed : {false, true}) {
                    const std::string where = std::string(c.name) + ", " + placement.name + ", from corner " +
                                              std::to_string(start) + (reversed ? ", reversed" : "");
                    const Mesh m = placedMesh(c, placement, start, reversed);
                    // The float corners of a turned face bound a slightly different area.
                    const double placedArea = faceArea(m);
                    ASSERT_NEAR(placedArea, expected, expected * 1e-4) << where;
                    const double tolerance = areaTolerance(m, placedArea);
                    // The ring's winding decides the face's normal: a ring from +x towards +z faces -y.
                    const V3 normal = placement.normal((signedArea > 0) == reversed ? 1.0 : -1.0);
                    ASSERT_GT(V3::dot(m.faces[0].normal, normal), 0.9999f) << where;

                    Mesh::IndexList origins;
                    const auto result = t.createTriangulatedMesh(m, &origins);
                    double area = 0.0;
                    for (const Mesh::Polygon& f : result->faces) {
                        ASSERT_EQ(f.vertexIndices.size(), 3u) << where;
                        const V3& a = result->vertices[f.vertexIndices[0]];
                        const V3& b = result->vertices[f.vertexIndices[1]];
                        const V3& d = result->vertices[f.vertexIndices[2]];
                        const util::Vector3<double> twice = doubleAreaVector(a, b, d);
                        // Each triangle has an area of its own, well above the float rounding of
                        // its corners, and faces the way the face does.
                        EXPECT_GT(twice.length() / 2, 1e-4 * expected) << where;
                        const double facing =
                            (twice.x * normal.x + twice.y * normal.y + twice.z * normal.z) / twice.length();
                        EXPECT_GT(facing, 1.0 - 1e-6) << where;
                        EXPECT_GT(V3::dot(f.normal, normal), 1.f - 1e-5f) << where;
                        area += twice.length() / 2;
                    }
                    EXPECT_NEAR(area, placedArea, tolerance) << where;
                    EXPECT_EQ(origins, Mesh::IndexList(result->faces.size(), 0)) << where;

                    const auto indexed = t.createTriangleMesh(m, m.vertices, 0);
                    const auto& v = *indexed->vertices;
                    const auto& i = *indexed->indices;
                    ASSERT_EQ(i.size(), 3 * result->faces.size()) << where;
                    for (std::size_t k = 0; k < i.size(); k += 3)
                        EXPECT_GT(triangleArea(v[i[k]], v[i[k + 1]], v[i[k + 2]]), 1e-4 * expected) << where;
                    EXPECT_NEAR(totalArea(*indexed), placedArea, tolerance) << where;
                }
            }
        }
    }
}

} // namespace

// Offsets through the straight skeleton: the border strip and the offset rings of squares, holes
// and a closing notch, random polygons against CGAL's own offset polygons, and random convex
// polygons against Boost.Geometry's mitred buffer.
#include "mox/PolygonOps.h"
#include "util/cgal/OffsetMeshBuilder.h"
#include "util/cgal/SkeletonOps.h"

#include <CGAL/create_offset_polygons_2.h>
#include <CGAL/random_polygon_2.h>
// GCC 12 sees uninitialised box corners in Boost.Geometry's envelope strategy (inlined from the
// headers) where there are none. Left on to the end of the unit, where templates instantiate.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <thread>

namespace {

using util::Mesh;
using V3 = util::Vector3<float>;

Mesh planarMesh(const std::vector<std::vector<std::pair<float, float>>>& rings, float z = 2.f) {
    Mesh mesh("face");
    for (const auto& ring : rings) {
        Mesh::IndexList corners;
        for (const auto& [x, y] : ring) {
            corners.push_back(static_cast<std::uint32_t>(mesh.vertices.size()));
            mesh.vertices.push_back({x, y, z});
        }
        mesh.faces.emplace_back(corners);
    }
    for (std::uint32_t hole = 1; hole < rings.size(); ++hole)
        mesh.holes.push_back(hole);
    if (rings.size() > 1)
        mesh.holes.insert(mesh.holes.begin(), 0), mesh.holes.push_back(Mesh::HOLE_END);
    mesh.updateFaceNormals();
    return mesh;
}

std::unique_ptr<Mesh> offset(const Mesh& mesh, double distance) {
    return cgal::offsetMesh(mesh, Mesh::HoleMap(mesh.holes), distance);
}

V3 corner(const Mesh& m, std::size_t face, std::size_t k) {
    return m.vertices[m.faces[face].vertexIndices[k]];
}

double twiceArea(const Mesh& m, std::size_t face) {
    double sum = 0;
    const auto& c = m.faces[face].vertexIndices;
    for (std::size_t k = 0; k < c.size(); ++k) {
        const auto& a = m.vertices[c[k]];
        const auto& b = m.vertices[c[(k + 1) % c.size()]];
        sum += double(a.x) * b.y - double(b.x) * a.y;
    }
    return sum;
}

const std::vector<std::pair<float, float>> SQUARE = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
const std::vector<std::pair<float, float>> HOLE = {{4, 4}, {4, 6}, {6, 6}, {6, 4}};

TEST(OffsetMesh, InwardSquareGivesFourBorderQuadsAndTheOffsetSquare) {
    const auto m = offset(planarMesh({SQUARE}), -1);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->faces.size(), 5u);
    EXPECT_TRUE(m->holes.empty());
    const V3 inner[] = {{1, 1, 2}, {9, 1, 2}, {9, 9, 2}, {1, 9, 2}};
    for (std::size_t i = 0; i < 4; ++i) {
        ASSERT_EQ(m->faces[i].vertexIndices.size(), 4u) << i;
        EXPECT_EQ(corner(*m, i, 0), (V3{SQUARE[i].first, SQUARE[i].second, 2}));
        EXPECT_EQ(corner(*m, i, 1), (V3{SQUARE[(i + 1) % 4].first, SQUARE[(i + 1) % 4].second, 2}));
        EXPECT_EQ(corner(*m, i, 2), inner[(i + 1) % 4]);
        EXPECT_EQ(corner(*m, i, 3), inner[i]);
        EXPECT_EQ(corner(*m, 4, i), inner[i]);
    }
    for (const auto& f : m->faces)
        EXPECT_GT(f.normal.z, 0.99f);
}

TEST(OffsetMesh, InwardBeyondTheInscribedDistanceLeavesOnlyBorderFaces) {
    const auto m = offset(planarMesh({SQUARE}), -6);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->faces.size(), 4u);
    double covered = 0;
    for (std::size_t i = 0; i < 4; ++i)
        covered += twiceArea(*m, i);
    EXPECT_NEAR(covered, 200.0, 1e-4);
}

TEST(OffsetMesh, OutwardSquareKeepsEdgeOrderAndDropsTheFrame) {
    const auto m = offset(planarMesh({SQUARE}), 1);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->faces.size(), 5u);
    for (std::size_t i = 0; i < 4; ++i) {
        // The face of edge i runs over corners i and i + 1, turning opposite to the input.
        const auto& c = m->faces[i].vertexIndices;
        const V3 a{SQUARE[i].first, SQUARE[i].second, 2};
        const V3 b{SQUARE[(i + 1) % 4].first, SQUARE[(i + 1) % 4].second, 2};
        EXPECT_NE(std::find_if(c.begin(), c.end(), [&](auto v) { return m->vertices[v] == a; }), c.end()) << i;
        EXPECT_NE(std::find_if(c.begin(), c.end(), [&](auto v) { return m->vertices[v] == b; }), c.end()) << i;
        EXPECT_LT(m->faces[i].normal.z, -0.99f) << i;
    }
    EXPECT_GT(m->faces[4].normal.z, 0.99f);
    EXPECT_NEAR(twiceArea(*m, 4), 2 * 144.0, 1e-3);
    for (const auto& v : m->vertices)
        EXPECT_TRUE(v.x >= -1.001f && v.x <= 11.001f && v.y >= -1.001f && v.y <= 11.001f);
}

TEST(OffsetMesh, InwardWithHoleOrdersBorderFacesRingByRingAndListsTheHole) {
    const auto m = offset(planarMesh({SQUARE, HOLE}), -1);
    ASSERT_TRUE(m);
    // 4 + 4 border faces, then the shrunken outer ring and the grown hole ring.
    ASSERT_EQ(m->faces.size(), 10u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(corner(*m, i, 0), (V3{SQUARE[i].first, SQUARE[i].second, 2}));
        EXPECT_EQ(corner(*m, 4 + i, 0), (V3{HOLE[i].first, HOLE[i].second, 2}));
        EXPECT_EQ(corner(*m, 4 + i, 1), (V3{HOLE[(i + 1) % 4].first, HOLE[(i + 1) % 4].second, 2}));
    }
    EXPECT_EQ(m->holes, (Mesh::IndexList{8, 9, Mesh::HOLE_END}));
    EXPECT_NEAR(twiceArea(*m, 8), 2 * 64.0, 1e-3);
    EXPECT_NEAR(twiceArea(*m, 9), -2 * 16.0, 1e-3);
}

TEST(OffsetMesh, OutwardWithHoleShrinksTheHole) {
    const auto m = offset(planarMesh({SQUARE, HOLE}), 0.5);
    ASSERT_TRUE(m);
    // 4 outer border faces, 4 hole border faces, the grown outer ring, the shrunken hole ring.
    ASSERT_EQ(m->faces.size(), 10u);
    EXPECT_EQ(m->holes, (Mesh::IndexList{8, 9, Mesh::HOLE_END}));
    EXPECT_NEAR(twiceArea(*m, 8), 2 * 121.0, 1e-3);
    EXPECT_NEAR(twiceArea(*m, 9), -2 * 1.0, 1e-3);
    for (std::size_t i = 4; i < 8; ++i)
        EXPECT_LT(m->faces[i].normal.z, -0.99f) << i;
}

TEST(OffsetMesh, RingsThatAreNotSimpleGiveNull) {
    const std::vector<std::pair<float, float>> repeated = {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}};
    const std::vector<std::pair<float, float>> crossing = {{0, 0}, {10, 10}, {10, 0}, {0, 10}};
    EXPECT_FALSE(offset(planarMesh({repeated}), -1));
    EXPECT_FALSE(offset(planarMesh({crossing}), 1));
    EXPECT_FALSE(offset(planarMesh({SQUARE, {{4, 4}, {6, 6}, {6, 4}, {4, 6}}}), -1));
    EXPECT_FALSE(offset(planarMesh({SQUARE, {{4, 4}, {4, 6}, {4, 6}, {6, 6}, {6, 4}}}), 1));
}

TEST(OffsetMesh, ClosingNotchGivesAnEnclosingAndAnEnclosedRing) {
    // A C whose mouth (width 1) closes at distance 1 while its inner room (4 x 4) stays open.
    const auto m = offset(planarMesh({{{0, 0},
                                       {10, 0},
                                       {10, 10},
                                       {0, 10},
                                       {0, 5.5f},
                                       {3, 5.5f},
                                       {3, 8},
                                       {7, 8},
                                       {7, 2},
                                       {3, 2},
                                       {3, 4.5f},
                                       {0, 4.5f}}}),
                          1);
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->holes.empty());
    std::vector<double> areas;
    for (std::size_t f = 12; f < m->faces.size(); ++f)
        areas.push_back(twiceArea(*m, f));
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_GT(areas[0], 0);
    EXPECT_LT(areas[1], 0);
}

TEST(OffsetMesh, VertexKeysOfTheTwoKindsNeverMeet) {
    using cgal::OffsetVertexKind;
    // Ids of a million halfedges and more: crossing 5 and node 1,000,005 must stay apart.
    EXPECT_NE(cgal::offsetVertexKey(OffsetVertexKind::Crossing, 5),
              cgal::offsetVertexKey(OffsetVertexKind::Node, 1000005));
    EXPECT_LT(cgal::offsetVertexKey(OffsetVertexKind::Node, 1000005),
              cgal::offsetVertexKey(OffsetVertexKind::Node, 1000006));
    EXPECT_LT(cgal::offsetVertexKey(OffsetVertexKind::Crossing, 7),
              cgal::offsetVertexKey(OffsetVertexKind::Crossing, 8));
}

using cgal::Kernel;
using cgal::Point;
using cgal::Ring;

// A simple counter-clockwise ring through `size` distinct random grid points of [0, extent]^2.
Ring randomRing(std::mt19937& random, int extent, std::size_t size) {
    std::uniform_int_distribution<int> coordinate(0, extent);
    std::vector<Point> points;
    while (points.size() < size) {
        const Point p(coordinate(random), coordinate(random));
        if (std::find(points.begin(), points.end(), p) == points.end())
            points.push_back(p);
    }
    Ring ring;
    CGAL::random_polygon_2(points.size(), std::back_inserter(ring), points.begin());
    if (ring.is_clockwise_oriented())
        ring.reverse_orientation();
    return ring;
}

// Our offset rings against CGAL's high-level offset polygons of the same random polygon: the same
// number of rings, each with CGAL's area and corners; inward, border faces and rings tile the input.
TEST(OffsetMesh, RandomPolygonsMatchCGALsOffsetPolygons) {
    std::mt19937 random(140);
    int compared = 0;
    for (int round = 0; round < 30; ++round) {
        const Ring ring = randomRing(random, 100, 10 + static_cast<std::size_t>(round % 8));
        std::vector<std::pair<float, float>> corners;
        for (const auto& p : ring.vertices())
            corners.emplace_back(static_cast<float>(p.x()), static_cast<float>(p.y()));
        const Mesh input = planarMesh({corners}, 0);
        for (const double distance : {-2.0, 3.0}) {
            const auto ours = offset(input, distance);
            if (!ours)
                continue; // a skeleton that fails our checks; CGAL has no verdict to compare with
            const auto theirs = distance < 0 ? CGAL::create_interior_skeleton_and_offset_polygons_2(-distance, ring)
                                             : CGAL::create_exterior_skeleton_and_offset_polygons_2(distance, ring);
            std::vector<double> theirAreas;
            for (const auto& p : theirs)
                theirAreas.push_back(std::abs(p->area()));
            std::sort(theirAreas.begin(), theirAreas.end());
            // The exterior result also holds the offset of CGAL's frame, the largest ring by far.
            if (distance > 0 && !theirAreas.empty())
                theirAreas.pop_back();
            const std::size_t border = input.faces[0].vertexIndices.size();
            std::vector<double> ourAreas;
            for (std::size_t f = border; f < ours->faces.size(); ++f)
                ourAreas.push_back(std::abs(twiceArea(*ours, f) / 2));
            std::sort(ourAreas.begin(), ourAreas.end());
            std::sort(theirAreas.begin(), theirAreas.end());
            ASSERT_EQ(ourAreas.size(), theirAreas.size()) << round << " " << distance;
            for (std::size_t k = 0; k < ourAreas.size(); ++k)
                EXPECT_NEAR(ourAreas[k], theirAreas[k], 1e-3 * std::max(1.0, std::abs(theirAreas[k]))) << round;
            if (distance < 0) {
                double covered = 0;
                for (std::size_t f = 0; f < ours->faces.size(); ++f)
                    covered += twiceArea(*ours, f) / 2;
                EXPECT_NEAR(covered, ring.area(), 1e-3 * ring.area()) << round;
            }
            ++compared;
        }
    }
    EXPECT_GT(compared, 40);
}

} // namespace

namespace {

namespace bg = boost::geometry;
using BoostPoint = bg::model::d2::point_xy<double>;
using BoostPolygon = bg::model::polygon<BoostPoint>;

BoostPolygon boostRing(const Mesh& m, std::size_t face) {
    BoostPolygon p;
    for (std::uint32_t v : m.faces[face].vertexIndices)
        bg::append(p.outer(), BoostPoint(m.vertices[v].x, m.vertices[v].y));
    bg::correct(p);
    return p;
}

// The convex polygon cut back to the side of every edge line moved d inward (Boost.Geometry's
// intersection with one large half-plane quad per edge): the exact inward offset of a convex
// polygon, also where short edges vanish. Boost's negative buffer is not: it keeps traces of them.
BoostPolygon inwardHalfPlanes(const BoostPolygon& convex, double d) {
    std::vector<BoostPolygon> current{convex};
    const auto& ring = convex.outer();
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
        const double ax = ring[i].x(), ay = ring[i].y(), bx = ring[i + 1].x(), by = ring[i + 1].y();
        const double length = std::hypot(bx - ax, by - ay);
        const double ux = (bx - ax) / length, uy = (by - ay) / length;
        // Boost's rings run clockwise: the inside lies to the right of each edge.
        // Large enough to cover the polygon, small enough for Boost's rescaling to keep its precision.
        const double nx = uy, ny = -ux, far = 300;
        const double px = ax + nx * d, py = ay + ny * d;
        BoostPolygon half;
        for (const auto& [x, y] : {std::pair{px - ux * far, py - uy * far}, std::pair{px + ux * far, py + uy * far},
                                   std::pair{px + ux * far + nx * far, py + uy * far + ny * far},
                                   std::pair{px - ux * far + nx * far, py - uy * far + ny * far}})
            bg::append(half.outer(), BoostPoint(x, y));
        bg::correct(half);
        std::vector<BoostPolygon> next;
        for (const BoostPolygon& piece : current)
            bg::intersection(piece, half, next);
        current = next;
    }
    return current.empty() ? BoostPolygon() : current.front();
}

// On a convex polygon the skeleton's offset is the mitred offset: outward Boost.Geometry's buffer
// with a mitre join whose limit never cuts a corner, inward the intersection of the moved
// half-planes.
TEST(OffsetMesh, ConvexOffsetsMatchBoostGeometry) {
    std::mt19937 random(1402);
    std::uniform_real_distribution<double> angle(0.0, 2 * M_PI);
    int compared = 0;
    for (int round = 0; round < 20; ++round) {
        std::vector<double> angles(5 + round % 9);
        for (double& a : angles)
            a = angle(random);
        std::sort(angles.begin(), angles.end());
        std::vector<std::pair<float, float>> corners;
        for (double a : angles)
            corners.emplace_back(static_cast<float>(50 + 40 * std::cos(a)), static_cast<float>(50 + 25 * std::sin(a)));
        const Mesh input = planarMesh({corners}, 0);
        const BoostPolygon footprint = boostRing(input, 0);
        for (const double distance : {-2.0, 3.0}) {
            SCOPED_TRACE(testing::Message() << round << " " << distance);
            const auto ours = offset(input, distance);
            ASSERT_TRUE(ours);
            const std::size_t border = input.faces[0].vertexIndices.size();
            ASSERT_EQ(ours->faces.size(), border + 1);
            bg::model::multi_polygon<BoostPolygon> theirs;
            if (distance > 0)
                bg::buffer(footprint, theirs, bg::strategy::buffer::distance_symmetric<double>(distance),
                           bg::strategy::buffer::side_straight(), bg::strategy::buffer::join_miter(1e6),
                           bg::strategy::buffer::end_flat(), bg::strategy::buffer::point_square());
            else
                theirs.push_back(inwardHalfPlanes(footprint, -distance));
            ASSERT_EQ(theirs.size(), 1u);
            bg::model::multi_polygon<BoostPolygon> difference;
            bg::sym_difference(boostRing(*ours, border), theirs, difference);
            // Our rings hold floats: about 4e-6 of rounding along a perimeter of some 150 units.
            EXPECT_LT(bg::area(difference), 1e-5 * bg::area(theirs));
            ++compared;
        }
    }
    EXPECT_EQ(compared, 40);
}

// Eight workers build roofs and offsets at once (the thread sanitizer preset watches this one);
// the offsets agree with a single-threaded run.
TEST(OffsetMesh, ConcurrentRoofsAndOffsetsAgreeWithASingleRun) {
    const Mesh input = planarMesh({{{0, 0}, {10, 0}, {10, 10}, {6, 10}, {6, 4}, {4, 4}, {4, 10}, {0, 10}}}, 1);
    const auto expected = offset(input, -0.5);
    ASSERT_TRUE(expected);
    std::vector<std::thread> workers;
    std::vector<int> agreed(8, 0);
    for (int w = 0; w < 8; ++w)
        workers.emplace_back([&, w] {
            for (int k = 0; k < 20; ++k) {
                std::vector<std::uint32_t> gables;
                const auto roof = cgal::createSkeletonRoof(input, Mesh::HoleMap(input.holes), 0, cgal::RoofKind::Gable,
                                                           30, false, 0.3, 0.3, gables);
                if (!roof)
                    continue;
                const auto m = offset(input, w % 2 ? -0.5 : 0.5);
                if (w % 2 && m && m->vertices == expected->vertices && m->faces.size() == expected->faces.size())
                    ++agreed[w];
            }
        });
    for (auto& t : workers)
        t.join();
    for (int w = 1; w < 8; w += 2)
        EXPECT_EQ(agreed[w], 20) << w;
}

// The exported functions on random rings in the x-z plane: the offset ring has the area of CGAL's
// largest interior offset polygon, and the skeleton has one face per edge.
TEST(OffsetMesh, ExportedOffsetAndSkeletonMatchCGAL) {
    std::mt19937 random(377);
    int compared = 0;
    for (int round = 0; round < 20; ++round) {
        const Ring ring = randomRing(random, 60, 8 + static_cast<std::size_t>(round % 6));
        std::vector<float> triples;
        for (const auto& p : ring.vertices())
            triples.insert(triples.end(), {static_cast<float>(p.x()), 1.5f, static_cast<float>(p.y())});
        const std::uint64_t n = ring.size();
        const std::vector<float>* ours = VoraZozadez::PolygonOps::computeOffset(2.f, triples.data(), n);
        double theirs = 0;
        for (const auto& q : CGAL::create_interior_skeleton_and_offset_polygons_2(2.0, ring))
            theirs = std::max(theirs, q->area());
        double area = 0;
        const std::size_t m = ours->size() / 3;
        for (std::size_t k = 0; k < m; ++k) {
            const float* a = ours->data() + 3 * k;
            const float* b = ours->data() + 3 * ((k + 1) % m);
            area += (double(a[0]) * b[2] - double(b[0]) * a[2]) / 2;
            EXPECT_EQ(a[1], 1.5f);
        }
        EXPECT_NEAR(area, theirs, 1e-3 * std::max(1.0, theirs)) << round;
        compared += m > 0;
        VoraZozadez::PolygonOps::deleteVector(ours);

        // The skeleton reads the ring from its last point to its first.
        std::vector<float> reversed;
        for (std::size_t k = n; k-- > 0;)
            reversed.insert(reversed.end(), triples.begin() + 3 * k, triples.begin() + 3 * k + 3);
        const std::vector<float>* faces = VoraZozadez::PolygonOps::computeSkeleton(reversed.data(), n);
        EXPECT_EQ(std::count(faces->begin(), faces->end(), std::numeric_limits<float>::infinity()),
                  static_cast<std::ptrdiff_t>(n))
            << round;
        VoraZozadez::PolygonOps::deleteVector(faces);
    }
    EXPECT_GT(compared, 10);
}

} // namespace

// Random simple polygons with disjoint holes, made and checked by CGAL, through every mode of the
// triangulator: the triangles must cover exactly the polygon with holes, wind like the face and
// stay inside the outline and outside every hole.
#include "TriangulationTestSupport.h"
#include "util/mesh/Triangulator.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_2.h>
#include <CGAL/random_polygon_2.h>
#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

using namespace tritest;
using util::Triangulator;

// Exact predicates decide every inside test; the integer coordinates keep areas exact in double.
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point = Kernel::Point_2;
using Segment = Kernel::Segment_2;
using Polygon = CGAL::Polygon_2<Kernel>;

// Coordinates are (x, z) of the mesh: a point's second coordinate becomes z in meshOfFootprint.
// The outline may have either winding, and the holes have the opposite one.
struct Footprint {
    Polygon outer;
    std::vector<Polygon> holes;
};

// Touching counts as crossing, so a hole that only meets the outline in a point is refused as
// well.
bool crossesOutline(const Polygon& hole, const Polygon& outer) {
    for (auto h = hole.edges_begin(); h != hole.edges_end(); ++h)
        for (auto o = outer.edges_begin(); o != outer.edges_end(); ++o)
            if (CGAL::do_intersect(*h, *o))
                return true;
    return false;
}

// A simple polygon over n distinct integer points, with up to holeCount small square holes
// strictly inside it and apart from each other, each wound against the outline.
Footprint randomFootprint(std::mt19937& random, std::size_t n, std::size_t holeCount) {
    std::uniform_int_distribution<int> coordinate(0, 999);
    std::set<std::pair<int, int>> seen;
    std::vector<Point> points;
    while (points.size() < n) {
        const int x = coordinate(random), z = coordinate(random);
        // A repeated point is drawn again; with at most 64 out of a million grid points the loop
        // soon ends.
        if (seen.insert({x, z}).second)
            points.emplace_back(x, z);
    }
    Footprint f;
    CGAL::random_polygon_2(n, std::back_inserter(f.outer), points.begin());
    // About half of the outlines are turned round, so that faces of both directions are tested.
    if (random() % 2 == 0)
        f.outer.reverse_orientation();

    std::uniform_int_distribution<int> side(2, 30);
    // The limit ends the search in narrow outlines, which may therefore get fewer holes than asked
    // for, or none.
    for (int attempt = 0; attempt < 400 && f.holes.size() < holeCount; ++attempt) {
        const int x = coordinate(random), z = coordinate(random), s = side(random);
        Polygon hole;
        hole.push_back(Point(x, z));
        hole.push_back(Point(x + s, z));
        hole.push_back(Point(x + s, z + s));
        hole.push_back(Point(x, z + s));
        // The corners above run counter-clockwise, so the hole is reversed when the outline does
        // too.
        if (hole.orientation() == f.outer.orientation())
            hole.reverse_orientation();
        bool inside = true;
        for (auto v = hole.vertices_begin(); v != hole.vertices_end(); ++v)
            if (f.outer.bounded_side(*v) != CGAL::ON_BOUNDED_SIDE)
                inside = false;
        // Four corners inside are not enough: a spike of a concave outline can reach into the
        // square between them, which only the edge test finds.
        if (!inside || crossesOutline(hole, f.outer))
            continue;
        bool apart = true;
        // The squares are parallel to the axes, so their bounding boxes are the squares
        // themselves; holes that touch or lie within each other are refused too.
        for (const Polygon& other : f.holes)
            if (CGAL::do_overlap(hole.bbox(), other.bbox()))
                apart = false;
        if (apart)
            f.holes.push_back(hole);
    }
    return f;
}

double areaWithHoles(const Footprint& f) {
    // Signed areas depend on the winding, hence the absolute values: an outline of 100 with one
    // hole of side 5 leaves 75.
    Kernel::FT area = CGAL::abs(f.outer.area());
    for (const Polygon& h : f.holes)
        area -= CGAL::abs(h.area());
    return CGAL::to_double(area);
}

Mesh meshOfFootprint(const Footprint& f) {
    Mesh::VertexList vertices;
    Mesh::PolygonList faces(1);
    // The list names the outer face, then its holes, then HOLE_END: two holes give {0, 1, 2,
    // HOLE_END}.
    Mesh::IndexList holes{0};
    auto addContour = [&](const Polygon& p, Mesh::Polygon& face) {
        for (auto v = p.vertices_begin(); v != p.vertices_end(); ++v) {
            face.vertexIndices.push_back(static_cast<std::uint32_t>(vertices.size()));
            vertices.emplace_back(float(CGAL::to_double(v->x())), 0.f, float(CGAL::to_double(v->y())));
        }
    };
    addContour(f.outer, faces[0]);
    for (const Polygon& h : f.holes) {
        holes.push_back(static_cast<std::uint32_t>(faces.size()));
        faces.emplace_back();
        // The reference is taken after emplace_back, which may move the faces and would leave an
        // earlier one dangling.
        addContour(h, faces.back());
    }
    holes.push_back(Mesh::HOLE_END);
    return meshOf(vertices, faces, f.holes.empty() ? Mesh::IndexList{} : holes);
}

// Checks triangles given as position triples against the footprint.
struct Checker {
    const Footprint& footprint;
    V3 faceNormal;
    double area = 0.0;
    std::size_t triangles = 0;

    void check(const V3& a, const V3& b, const V3& c, const std::string& where) {
        const util::Vector3<double> twice = doubleAreaVector(a, b, c);
        // GLU's triangles of collinear corners are not passed on.
        EXPECT_GT(twice.length(), 0.0) << where;
        ++triangles;
        area += twice.length() / 2;
        // A positive dot product means that the corners turn the same way as the face's.
        EXPECT_GT(twice.x * faceNormal.x + twice.y * faceNormal.y + twice.z * faceNormal.z, 0.0) << where;
        // The centroid tests one point of each triangle; a gap or an overlap shows instead in the
        // summed area, which the test compares afterwards.
        const Point centroid((double(a.x) + b.x + c.x) / 3, (double(a.z) + b.z + c.z) / 3);
        EXPECT_EQ(footprint.outer.bounded_side(centroid), CGAL::ON_BOUNDED_SIDE) << where;
        for (const Polygon& h : footprint.holes)
            EXPECT_EQ(h.bounded_side(centroid), CGAL::ON_UNBOUNDED_SIDE) << where;
    }
};

TEST(TriangulationChecker, RandomPolygonsWithHolesInEveryMode) {
    std::mt19937 random(20240607);
    std::uniform_int_distribution<std::size_t> corners(3, 64);
    std::uniform_int_distribution<std::size_t> holeCount(0, 6);
    // One instance serves all rounds and modes, so anything left over from an earlier call would
    // show.
    Triangulator t;
    std::size_t withHoles = 0;
    for (int round = 0; round < 160; ++round) {
        const Footprint f = randomFootprint(random, corners(random), holeCount(random));
        // Holes are asked for in about 6 of 7 rounds, some 137 of 160, and some of those may find
        // no room; the bound checked at the end allows for that.
        withHoles += f.holes.empty() ? 0 : 1;
        const Mesh m = meshOfFootprint(f);
        const double expected = areaWithHoles(f);
        const std::string where = "round " + std::to_string(round);

        Mesh::IndexList origins;
        auto faces = t.createTriangulatedMesh(m, &origins);
        Checker face{f, m.faces[0].normal};
        for (const Mesh::Polygon& p : faces->faces) {
            ASSERT_EQ(p.vertexIndices.size(), 3u) << where;
            face.check(faces->vertices[p.vertexIndices[0]], faces->vertices[p.vertexIndices[1]],
                       faces->vertices[p.vertexIndices[2]], where + " face mode");
        }
        EXPECT_NEAR(face.area, expected, expected * 1e-5) << where;
        EXPECT_EQ(origins, Mesh::IndexList(faces->faces.size(), 0)) << where;

        auto plain = t.createTriangleMesh(m, m.vertices, 0);
        auto attributed = t.createTriangleMeshWithAttributes(m, m.material, -1);
        for (const util::TriangleMesh* tm : {plain.get(), attributed.get()}) {
            // Each mesh gets a new checker, since area and triangle count add up over its calls.
            Checker index{f, m.faces[0].normal};
            const auto& v = *tm->vertices;
            const auto& i = *tm->indices;
            ASSERT_EQ(i.size() % 3, 0u);
            for (std::size_t k = 0; k < i.size(); k += 3)
                index.check(v[i[k]], v[i[k + 1]], v[i[k + 2]], where + " index mode");
            EXPECT_NEAR(index.area, expected, expected * 1e-5) << where;
            EXPECT_EQ(index.triangles, face.triangles) << where;
        }
    }
    // The generator must really have made holes.
    EXPECT_GT(withHoles, 100u);
}

} // namespace

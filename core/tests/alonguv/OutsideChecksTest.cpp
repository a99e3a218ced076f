// Outside checks of "insertAlongUV" results: CGAL's border halfedges for cracks between cells,
// shapely for the area a clipped cell covers.
#include "AlongUVFixture.h"

#include "testsupport/Command.h"
#include "testsupport/TempDir.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Surface_mesh.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

using namespace alonguv;
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;

// The mesh as a CGAL surface; false when a face does not fit a manifold surface.
bool toSurface(const Mesh& mesh, SurfaceMesh& out) {
    // Faces refer to vertices by index and nothing is merged by position, so a seam whose vertices
    // were not welded stays open and shows up as border.
    std::vector<SurfaceMesh::Vertex_index> vertices;
    for (const V3& v : mesh.vertices)
        vertices.push_back(out.add_vertex(Kernel::Point_3(v.x, v.y, v.z)));
    for (const Mesh::Polygon& f : mesh.faces) {
        std::vector<SurfaceMesh::Vertex_index> loop;
        for (std::uint32_t v : f.vertexIndices)
            loop.push_back(vertices[v]);
        // add_face refuses a loop whose edge is already taken in that direction, so neighbours
        // with inconsistent winding fail here as well as edges with three faces.
        if (out.add_face(loop) == SurfaceMesh::null_face())
            return false;
    }
    return true;
}

// A 2 x 1 face whose coordinates run 2.5 x 1.5 cells: whole, cut and corner cells.
std::unique_ptr<Shape> clippedFloor() {
    // One cell is 2 / 2.5 = 0.8 wide in x and 1 / 1.5 = 0.67 deep in z, so cell borders lie at x =
    // 0.8 and 1.6 and at z = 0.67. Two cells are whole, the other four are cut.
    return shapeWith(
        texturedMesh({{{{0, 0, 0}, {2, 0, 0}, {2, 0, 1}, {0, 0, 1}}, {{0, 0}, {2.5f, 0}, {2.5f, 1.5f}, {0, 1.5f}}}}));
}

TEST(InsertAlongUVOutside, FlatCopiesOpenOnlyOnTheFaceOutline) {
    AlongUVRun run(clippedFloor(), flatTile());
    run.insert(0, 1);
    ASSERT_EQ(run.errors(), "");
    SurfaceMesh surface;
    ASSERT_TRUE(toSurface(run.result(), surface));
    EXPECT_EQ(surface.number_of_faces(), 6u);
    const auto onOutline = [](const Kernel::Point_3& p, const Kernel::Point_3& q) {
        const auto same = [](double a, double b, double c) {
            return std::fabs(a - c) < 1e-5 && std::fabs(b - c) < 1e-5;
        };
        // Both ends have to lie on the same side of the outline. Testing each end alone would
        // accept an edge that crosses the face from one side to another.
        return same(p.x(), q.x(), 0) || same(p.x(), q.x(), 2) || same(p.z(), q.z(), 0) || same(p.z(), q.z(), 1);
    };
    std::size_t border = 0;
    for (SurfaceMesh::Halfedge_index h : surface.halfedges()) {
        if (!surface.is_border(h))
            continue;
        ++border;
        const Kernel::Point_3& p = surface.point(surface.source(h));
        const Kernel::Point_3& q = surface.point(surface.target(h));
        EXPECT_TRUE(onOutline(p, q)) << "open edge inside the face: " << p << " - " << q;
    }
    // 3 x 2 cells: 3 + 3 + 2 + 2 edges round the outline.
    EXPECT_EQ(border, 10u);
}

TEST(InsertAlongUVOutside, BoxCopiesJoinIntoOneClosedSolid) {
    AlongUVRun run(clippedFloor(), box({0, 0, 0}, {1, 1, 1}));
    run.insert(0, 0.5);
    ASSERT_EQ(run.errors(), "");
    SurfaceMesh surface;
    // The conversion already fails on an edge with more than two faces; is_closed then demands
    // that none has just one. That includes the sides cut at u = 2.5 and v = 1.5.
    ASSERT_TRUE(toSurface(run.result(), surface));
    EXPECT_TRUE(CGAL::is_closed(surface));
}

TEST(InsertAlongUVOutside, HalfCellTriangleCoversHalfTheCell) {
    AlongUVRun run(shapeWith(texturedMesh({{{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0}, {1, 0}, {0, 1}}}})),
                   flatTile());
    run.insert(0, 1);
    ASSERT_EQ(run.errors(), "");
    testsupport::TempDir dir;
    const auto rings = dir.path() / "rings.txt";
    {
        // The inner block closes the file, and so writes it out, before the script reads it.
        std::ofstream file(rings);
        // Nine significant digits bring a float back exactly.
        file.precision(9);
        const Mesh& m = run.result();
        for (const Mesh::Polygon& f : m.faces) {
            for (std::uint32_t v : f.vertexIndices)
                file << m.vertices[v].x << ' ' << m.vertices[v].z << ' ';
            file << '\n';
        }
    }
    const auto script = dir.path() / "area.py";
    {
        std::ofstream file(script);
        // The union counts overlapping faces once, and the symmetric difference with the expected
        // triangle catches a result of the right area in the wrong place. Shapely areas have no
        // sign, so the winding of the faces does not matter.
        file << "import sys\n"
                "from shapely.geometry import Polygon\n"
                "from shapely.ops import unary_union\n"
                "faces = []\n"
                "for line in open(sys.argv[1]):\n"
                "    c = [float(x) for x in line.split()]\n"
                "    faces.append(Polygon(list(zip(c[0::2], c[1::2]))))\n"
                "got = unary_union(faces)\n"
                "half = Polygon([(0, 0), (1, 0), (0, 1)])\n"
                "print('%.9f %.9f' % (got.area, got.symmetric_difference(half).area))\n";
    }
    const testsupport::CommandResult result = testsupport::runCommand(
        "/usr/bin/python3 " + testsupport::shellQuote(script.string()) + " " + testsupport::shellQuote(rings.string()));
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::istringstream numbers(result.output);
    // These starting values fail both checks below if the script prints nothing.
    double area = 0, difference = 1;
    numbers >> area >> difference;
    EXPECT_NEAR(area, 0.5, 1e-6);
    EXPECT_NEAR(difference, 0.0, 1e-6);
}

} // namespace

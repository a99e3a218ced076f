/*
 * Checks the ready-made meshes (quad, disk, cylinder, cone, sphere, donut) against expected
 * element counts, index layouts, winding and normals. Solids are triangulated and rebuilt as CGAL
 * surface meshes, so an independent library judges closedness, orientation and volume. The
 * remaining tests read the face, vertex and coordinate arrays by fixed position, so they depend on
 * the order in which the constructors emit their elements. Changing that order breaks them even
 * where the shape stays the same.
 */
#include "util/mesh/PrimitiveMeshes.h"
#include "util/mesh/Triangulator.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/boost/graph/helpers.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using util::Mesh;
using V3 = util::Vector3<float>;
using SurfaceMesh = CGAL::Surface_mesh<CGAL::Exact_predicates_inexact_constructions_kernel::Point_3>;

// The triangulated mesh as a CGAL surface mesh; false when a face cannot be added (a
// non-manifold or inconsistently wound configuration).
bool toSurfaceMesh(const Mesh& mesh, SurfaceMesh& out) {
    util::Triangulator t;
    // Triangulating first gives three corners per face, which the three-vertex add_face below and
    // CGAL's volume and orientation functions need.
    auto triangles = t.createTriangulatedMesh(mesh);
    std::vector<SurfaceMesh::Vertex_index> vertices;
    // Handles are stored in vertex order, so a corner index of a triangle looks up its handle
    // directly. On a false return the output keeps whatever was added before the failing face.
    for (const V3& v : triangles->vertices)
        vertices.push_back(out.add_vertex({v.x, v.y, v.z}));
    for (const Mesh::Polygon& f : triangles->faces) {
        const auto& c = f.vertexIndices;
        if (out.add_face(vertices[c[0]], vertices[c[1]], vertices[c[2]]) == SurfaceMesh::null_face())
            return false;
    }
    return true;
}

TEST(PrimitiveMeshes, CountsAndClamping) {
    struct Case {
        const char* what;
        std::unique_ptr<Mesh> mesh;
        std::size_t vertices, faces, uvs;
    };
    // Expected values for n segments: a cylinder has n coordinates for the top, n more for the
    // bottom if n is odd, and 2(n + 1) for the sides, so 16 gives 50 and 5 gives 22. A sphere of s
    // segments and r rings has s(r - 1) + 2 vertices and (s + 1)(r - 1) + 2s coordinates. Requests
    // that are too small are raised to 3 segments and 2 rings: "sphere 1 1" expects 3 + 2 = 5
    // vertices.
    Case cases[] = {
        {"quad", std::make_unique<util::QuadMesh>("q"), 4, 1, 4},
        {"disk 16", std::make_unique<util::DiskMesh>("d", 16), 16, 1, 16},
        {"disk 1", std::make_unique<util::DiskMesh>("d", 1), 3, 1, 3},
        {"cylinder 16", std::make_unique<util::CylinderMesh>("c", 16), 32, 18, 3 * 16 + 2},
        {"cylinder 5", std::make_unique<util::CylinderMesh>("c", 5), 10, 7, 4 * 5 + 2},
        {"cylinder 0", std::make_unique<util::CylinderMesh>("c", 0), 6, 5, 4 * 3 + 2},
        {"cone 8", std::make_unique<util::ConeMesh>("c", 8), 9, 9, 18},
        {"cone 2", std::make_unique<util::ConeMesh>("c", 2), 4, 4, 8},
        {"sphere 4 2", std::make_unique<util::SphereMesh>("s", util::SphereMesh::Resolution{4, 2}), 6, 8, 13},
        {"sphere 16 8", std::make_unique<util::SphereMesh>("s", util::SphereMesh::Resolution{16, 8}), 1 + 7 * 16 + 1,
         8 * 16, 17 * 7 + 32},
        {"sphere 1 1", std::make_unique<util::SphereMesh>("s", util::SphereMesh::Resolution{1, 1}), 5, 6, 4 + 6},
        {"donut", std::make_unique<util::DonutMesh>("builtin:unknownasset.png"), 16, 12, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.mesh->vertices.size(), c.vertices) << c.what;
        EXPECT_EQ(c.mesh->faces.size(), c.faces) << c.what;
        EXPECT_EQ(c.mesh->uvSets[0].size(), c.uvs) << c.what;
        EXPECT_EQ(c.mesh->uvSets.size(), Mesh::UV_SET_COUNT) << c.what;
        for (const Mesh::Polygon& f : c.mesh->faces) {
            // The donut has no texture coordinates, so only the other meshes must have one
            // coordinate index per corner.
            if (c.uvs != 0) {
                EXPECT_EQ(f.uvIndices[0].size(), f.vertexIndices.size()) << c.what;
            }
        }
    }
    // Rows are addressed by position here and below: 11 is the donut, 8 is "sphere 4 2". A row
    // inserted before them shifts both.
    EXPECT_EQ(cases[11].mesh->name, "builtin:unknownasset.png");
    // Two caps of s triangles and no band.
    for (const Mesh::Polygon& f : cases[8].mesh->faces)
        EXPECT_EQ(f.vertexIndices.size(), 3u);
}

TEST(PrimitiveMeshes, ClosedPrimitivesFaceOutward) {
    std::vector<std::pair<std::string, std::unique_ptr<Mesh>>> closed;
    for (int n : {3, 4, 7, 16}) {
        closed.emplace_back("cylinder " + std::to_string(n), std::make_unique<util::CylinderMesh>("c", n));
        closed.emplace_back("cone " + std::to_string(n), std::make_unique<util::ConeMesh>("c", n));
    }
    for (auto [s, r] : {std::pair{3, 2}, {4, 2}, {8, 3}, {16, 16}, {5, 7}})
        closed.emplace_back("sphere " + std::to_string(s) + " " + std::to_string(r),
                            std::make_unique<util::SphereMesh>("s", util::SphereMesh::Resolution{s, r}));
    closed.emplace_back("donut", std::make_unique<util::DonutMesh>("d"));
    for (const auto& [what, mesh] : closed) {
        SurfaceMesh sm;
        // A failed conversion ends the test, since the queries below would judge a partial mesh.
        // Orientation has a meaning only for a closed surface.
        ASSERT_TRUE(toSurfaceMesh(*mesh, sm)) << what;
        EXPECT_TRUE(CGAL::is_closed(sm)) << what;
        EXPECT_TRUE(CGAL::Polygon_mesh_processing::is_outward_oriented(sm)) << what;
    }
}

TEST(PrimitiveMeshes, CylinderVolumeIsItsPolygonArea) {
    for (int n : {3, 6, 16, 64}) {
        SurfaceMesh sm;
        ASSERT_TRUE(toSurfaceMesh(util::CylinderMesh("c", n), sm));
        // A regular n-gon of radius 0.5 has area n / 2 * 0.25 * sin(2 pi / n), and at height 1 the
        // volume is the same number; n = 6 gives about 0.6495. The volume is signed, so inward
        // winding would fail too.
        const double area = n / 2.0 * 0.25 * std::sin(6.283185307179586 / n);
        EXPECT_NEAR(CGAL::Polygon_mesh_processing::volume(sm), area, 1e-5) << n;
    }
    SurfaceMesh donut;
    ASSERT_TRUE(toSurfaceMesh(util::DonutMesh("d"), donut));
    EXPECT_NEAR(CGAL::Polygon_mesh_processing::volume(donut), 0.75, 1e-6);
}

TEST(PrimitiveMeshes, FlatPrimitivesFaceUp) {
    const util::QuadMesh quad("q");
    EXPECT_EQ(quad.faces[0].normal, V3(0, 1, 0));
    // The stored normal alone would not show a wrong corner order; recomputing it on a copy
    // derives it from the winding.
    Mesh recomputed = quad;
    recomputed.updateFaceNormals();
    EXPECT_NEAR(recomputed.faces[0].normal.y, 1.f, 1e-6f);
    const util::DiskMesh disk("d", 12);
    EXPECT_EQ(disk.faces[0].normal, V3(0, 1, 0));
    recomputed = disk;
    recomputed.updateFaceNormals();
    EXPECT_NEAR(recomputed.faces[0].normal.y, 1.f, 1e-6f);
    for (const V3& v : disk.vertices)
        EXPECT_NEAR(std::hypot(v.x, v.z), 0.5f, 1e-6f);
    EXPECT_TRUE(quad.normals.empty());
    EXPECT_TRUE(disk.normals.empty());
}

TEST(PrimitiveMeshes, DonutHolesFaceAgainstTheirFaces) {
    const util::DonutMesh donut("d");
    // Each group names a face, then its hole faces, then the end mark: face 6 is the hole of face
    // 0, face 7 that of face 1.
    EXPECT_EQ(donut.holes, (Mesh::IndexList{0, 6, Mesh::HOLE_END, 1, 7, Mesh::HOLE_END}));
    EXPECT_EQ(donut.faces[0].normal, V3(0, -1, 0));
    EXPECT_EQ(donut.faces[6].normal, V3(0, 1, 0));
    EXPECT_EQ(donut.faces[1].normal, V3(0, 1, 0));
    EXPECT_EQ(donut.faces[7].normal, V3(0, -1, 0));
    // The inner sides face the hole's axis (0.5, y, 0.5).
    for (std::size_t f = 8; f < 12; ++f) {
        const V3& p = donut.vertices[donut.faces[f].vertexIndices[0]];
        const V3& q = donut.vertices[donut.faces[f].vertexIndices[2]];
        // Corners 0 and 2 are opposite, so their midpoint is the middle of the side. With y left
        // at 0 only the horizontal direction counts.
        const V3 towardAxis(0.5f - (p.x + q.x) / 2, 0, 0.5f - (p.z + q.z) / 2);
        EXPECT_GT(V3::dot(donut.faces[f].normal, towardAxis), 0.f) << f;
    }
    EXPECT_TRUE(donut.normals.empty());
}

TEST(PrimitiveMeshes, CylinderTextureCoordinates) {
    // An even ring reuses the top-cap coordinates for the bottom, rotated left by n / 2 + 1.
    const util::CylinderMesh even("c", 4);
    EXPECT_EQ(even.faces[1].uvIndices[0], (Mesh::IndexList{3, 0, 1, 2}));
    // Side coordinates follow the 4 cap ones in pairs, (u, 0) then (u, 1). Column 0 is thus 4 and
    // 5, column 1 is 6 and 7, and the first side goes round them as 4, 6, 7, 5.
    EXPECT_EQ(even.faces[2].uvIndices[0], (Mesh::IndexList{4, 6, 7, 5}));
    // An odd ring has its own, after the top's.
    const util::CylinderMesh odd("c", 3);
    EXPECT_EQ(odd.faces[1].uvIndices[0], (Mesh::IndexList{3, 4, 5}));
    // Half a segment step, 60 degrees for three sides, which puts the first bottom coordinate at
    // about (0.067, 0.75).
    const float p = 6.2831855f / 3 / 2;
    EXPECT_FLOAT_EQ(odd.uvSets[0][3].x, 0.5f - 0.5f * std::sin(p));
    EXPECT_FLOAT_EQ(odd.uvSets[0][3].y, 0.5f + 0.5f * std::cos(p));
    // Side coordinates step by repeated float addition of 1 / n, ending at (1, 0), (1, 1).
    const util::CylinderMesh ten("c", 10);
    float u = 0.f;
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(ten.uvSets[0][10 + 2 * k], util::Vector2<float>(u, 0.f)) << k;
        EXPECT_EQ(ten.uvSets[0][10 + 2 * k + 1], util::Vector2<float>(u, 1.f)) << k;
        u += 1.f / 10;
    }
    // The summed value at k = 8 differs from the direct quotient, so computing u as k / n would
    // fail the exact comparisons above.
    EXPECT_NE(ten.uvSets[0][10 + 2 * 8].x, 8.f / 10);
    // Index 30 is 10 + 2 * 10, the closing column. It must be exactly 1, which ten float additions
    // of 0.1 do not give.
    EXPECT_EQ(ten.uvSets[0][30], util::Vector2<float>(1.f, 0.f));
    // Bottom vertex n + k lies below top vertex (n - k) mod n.
    for (std::size_t k = 0; k < 10; ++k) {
        const V3& b = ten.vertices[10 + k];
        const V3& t = ten.vertices[(10 - k) % 10];
        EXPECT_NEAR(b.x, t.x, 1e-6f);
        EXPECT_NEAR(b.z, t.z, 1e-6f);
    }
}

TEST(PrimitiveMeshes, SphereTradesItsFirstFace) {
    const util::SphereMesh sphere("s", {4, 4});
    // Face 0 is the first quad of the band next to the equator; the first bottom triangle
    // took its place.
    ASSERT_EQ(sphere.faces[0].vertexIndices.size(), 4u);
    // Vertex 0 is the bottom pole, 1 to 4 the first ring and 5 to 8 the second, so this quad joins
    // columns 0 and 1 of the two rings.
    EXPECT_EQ(sphere.faces[0].vertexIndices, (Mesh::IndexList{1 + 4 + 1, 1 + 4, 1, 2}));
    EXPECT_EQ(sphere.faces[4].vertexIndices, (Mesh::IndexList{2, 1, 0}));
    // Coordinates 0 to 3 serve the pole, one per segment, and the first ring starts at 4.
    EXPECT_EQ(sphere.faces[4].uvIndices[0], (Mesh::IndexList{5, 4, 0}));
}

TEST(PrimitiveMeshes, SidesSoftenUpTo66Degrees) {
    // Neighbouring sides meet at 360 / n degrees: 60 for six sides (smooth), 72 for five (hard).
    auto sideNormalsAreRadial = [](const Mesh& m, std::size_t firstSide) {
        // A smoothed side normal points straight away from the y axis, so each corner's normal is
        // compared with its vertex position flattened to y = 0. The caps come first and are
        // skipped through firstSide.
        bool radial = true;
        for (std::size_t f = firstSide; f < m.faces.size(); ++f)
            for (std::size_t c = 0; c < m.faces[f].vertexIndices.size(); ++c) {
                const V3& v = m.vertices[m.faces[f].vertexIndices[c]];
                V3 out(v.x, 0, v.z);
                out.normalize();
                const V3& n = m.normals[m.faces[f].normalIndices[c]];
                radial = radial && std::fabs(V3::dot(n, out) - 1.f) < 1e-5f;
            }
        return radial;
    };
    const util::CylinderMesh six("c", 6), five("c", 5);
    EXPECT_TRUE(sideNormalsAreRadial(six, 2));
    EXPECT_FALSE(sideNormalsAreRadial(five, 2));
    // Each hard side must keep its own flat normal at all its corners.
    for (const Mesh::Polygon& side : std::vector<Mesh::Polygon>(five.faces.begin() + 2, five.faces.end()))
        for (std::uint32_t n : side.normalIndices)
            EXPECT_GT(V3::dot(five.normals[n], side.normal), 1.f - 1e-6f);
    // Caps stay flat; the cylinder keeps one normal per cap plus one per side vertex column.
    for (std::uint32_t n : six.faces[0].normalIndices)
        EXPECT_EQ(six.normals[n], V3(0, 1, 0));
    // Top and bottom corners of a column share one normal, hence 6 for the sides and not 12.
    EXPECT_EQ(six.normals.size(), 2u + 6u);

    // A fine sphere shades smoothly everywhere: every normal points away from its centre.
    const util::SphereMesh sphere("s", {16, 16});
    for (const Mesh::Polygon& f : sphere.faces)
        for (std::size_t c = 0; c < f.vertexIndices.size(); ++c) {
            V3 radial = sphere.vertices[f.vertexIndices[c]] - V3(0, 0.5f, 0);
            radial.normalize();
            // The limit 0.99 allows about 8 degrees, because averaged facet normals only
            // approximate the true radial direction.
            EXPECT_GT(V3::dot(sphere.normals[f.normalIndices[c]], radial), 0.99f);
        }
}

} // namespace

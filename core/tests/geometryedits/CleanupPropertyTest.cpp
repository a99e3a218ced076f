// "cleanupGeometry"("all") on random extruded footprints with a hole, with collinear corners that
// split their walls into coplanar pieces: the clean-up must keep area and volume (measured by
// CGAL) and leave a hole table that validation finds clean.
#include "../meshops/MeshOpsSupport.h"
#include "shape/Shape.h"
#include "util/mesh/CoreGeometry.h"
#include "util/meshops/CornerAngles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

using namespace meshops;

// With the defaults, a geometry that can't be converted, or has an open boundary, reads as not
// closed and without volume, so the test's check on closed fails rather than comparing a made-up
// number.
struct Measures {
    bool closed = false;
    double area = 0.0, volume = 0.0;
};

Measures measure(const CoreGeometry& g) {
    Measures out;
    SurfaceMesh sm;
    for (const auto& mesh : g.meshes)
        if (!toSurfaceMesh(*mesh, sm))
            return out;
    out.closed = CGAL::is_closed(sm);
    out.area = CGAL::Polygon_mesh_processing::area(sm);
    // CGAL defines the volume of a closed mesh only, so an open one keeps 0 here while its area is
    // still reported.
    if (out.closed)
        out.volume = CGAL::Polygon_mesh_processing::volume(sm);
    return out;
}

// A star-shaped footprint (facing up) around a square hole of side 2, with every other side split
// by a collinear midpoint; its area and its outline's length (hole included) computed apart.
Mesh footprint(std::mt19937& random, double& area, double& outline) {
    std::uniform_real_distribution<float> radius(4.f, 9.f);
    std::uniform_int_distribution<int> sides(5, 12);
    Mesh m("footprint");
    const int n = sides(random);
    std::vector<V3> corners;
    // Corners within the clean-up's 0.1 degrees of straight would go too: drawn again.
    for (bool straight = true; straight;) {
        corners.clear();
        for (int k = 0; k < n; ++k) {
            // The angle runs backwards so that the loop faces up (+y). From (1, 0) to (0, -1) in x
            // and z, the area term below is 0 * 0 - 1 * -1 = 1, which is positive.
            const float a = -2.f * 3.14159265f * float(k) / float(n);
            const float r = radius(random);
            corners.push_back({r * std::cos(a), 0, r * std::sin(a)});
        }
        Mesh::IndexList loop(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k)
            loop[static_cast<std::size_t>(k)] = static_cast<std::uint32_t>(k);
        std::vector<float> angles;
        util::computeCornerAngles(loop, corners, angles);
        // The limit of 179.5 leaves a wider margin than the 0.1 degrees, so rounding can't bring a
        // kept corner within the clean-up's reach.
        straight = std::any_of(angles.begin(), angles.end(), [](float a) { return a > 179.5f; });
    }
    // The sums start from the hole: its 2 x 2 square takes 4 off the area and adds 4 * 2 = 8 to
    // the outline.
    area = -4.0;
    outline = 8.0;
    for (int k = 0; k < n; ++k) {
        const V3& p = corners[k];
        const V3& q = corners[(k + 1) % n];
        // Shoelace term of one side in the xz plane, in double so that the expected values don't
        // carry float rounding from the sum.
        area += 0.5 * (double(p.z) * q.x - double(p.x) * q.z);
        outline += std::hypot(double(q.x) - p.x, double(q.z) - p.z);
    }
    Mesh::Polygon outer, hole;
    for (int k = 0; k < n; ++k) {
        outer.vertexIndices.push_back(static_cast<std::uint32_t>(m.vertices.size()));
        m.vertices.push_back(corners[k]);
        // With n = 5 the sides 0, 2 and 4 are split, which gives 8 outline vertices. The midpoints
        // add neither area nor length, so the sums above still hold.
        if (k % 2 == 0) {
            outer.vertexIndices.push_back(static_cast<std::uint32_t>(m.vertices.size()));
            const V3& next = corners[(k + 1) % n];
            m.vertices.push_back({(corners[k].x + next.x) * 0.5f, 0, (corners[k].z + next.z) * 0.5f});
        }
    }
    // The hole runs the opposite way round to the outline. Its corners lie 1.42 from the centre,
    // while no side comes nearer than 4 * cos(36 degrees) = 3.2, so the two loops never touch.
    for (const V3& p : {V3(-1, 0, -1), V3(1, 0, -1), V3(1, 0, 1), V3(-1, 0, 1)}) {
        hole.vertexIndices.push_back(static_cast<std::uint32_t>(m.vertices.size()));
        m.vertices.push_back(p);
    }
    m.faces = {outer, hole};
    // Face 0 is the outline, face 1 its hole, and HOLE_END closes the group.
    m.holes = {0, 1, Mesh::HOLE_END};
    m.updateFaceNormals();
    return m;
}

} // namespace

TEST(CleanupProperty, AllKeepsAreaVolumeAndAValidHoleTable) {
    // The fixed seed lets a failing round, named by the trace, be run again with the same
    // footprints.
    std::mt19937 random(29);
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        double area = 0.0, outline = 0.0;
        const double height = 3.0 + round % 4;
        Shape shape;
        shape.setGeometry(CoreGeometryRef(new CoreGeometry("g", std::make_unique<Mesh>(footprint(random, area, outline)))));
        shape.adaptScopeToGeometry();
        ASSERT_TRUE(shape.extrude(height, Matrix<float>(), nullptr, 1));

        std::size_t facesBefore = 0;
        for (const auto& mesh : shape.geometry->meshes)
            facesBefore += mesh->faces.size();

        // This second reference is the one cleanup may point at new geometry.
        CoreGeometryRef cleaned = shape.geometry;
        ASSERT_EQ(CoreGeometry::cleanup(cleaned, shape.getSizeMatrix(), 3, 0.f), 1);
        const Measures after = measure(*cleaned);
        EXPECT_TRUE(after.closed);
        // An extruded footprint has two caps and one wall strip around both loops. An area of 100,
        // an outline of 48 and a height of 3 would give 200 + 144 = 344, and a volume of 300.
        EXPECT_NEAR(after.area, 2 * area + outline * height, 1e-5 * after.area);
        EXPECT_NEAR(after.volume, area * height, 1e-5 * after.volume);
        std::size_t facesAfter = 0;
        for (const auto& mesh : cleaned->meshes) {
            facesAfter += mesh->faces.size();
            // The repair runs on a copy, so its hole table can be compared with the one the
            // clean-up left.
            Mesh check = *mesh;
            std::uint64_t illegal = 0, removed = 0, inverted = 0;
            check.repairHoles(illegal, removed, inverted, true);
            EXPECT_EQ(illegal + removed + inverted, 0u);
            EXPECT_EQ(check.holes, mesh->holes);
            // Without this, a clean-up that dropped the hole table would pass the checks above
            // with nothing to repair.
            EXPECT_FALSE(mesh->holes.empty());
        }
        // The split walls were joined.
        EXPECT_LT(facesAfter, facesBefore);
    }
}

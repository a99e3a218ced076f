// The area, volume and closedness queries against CGAL's measures of the same geometry, on random
// footprints with a hole: extruded (closed, also turned inside out) and flat (open), in scopes
// stretched and turned at random. CGAL measures the shape's geometry in object space, where the
// stretch is applied and the turn changes no measure.
#include "../meshops/MeshOpsSupport.h"
#include "PlacementFixture.h"

#include "util/mesh/CoreGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using namespace placement;
using meshops::SurfaceMesh;
namespace PMP = CGAL::Polygon_mesh_processing;

// A star-shaped ring of 5 to 12 corners (radii 3 to 5) facing up, with a square hole of half-size
// 1 wound the other way.
std::unique_ptr<Mesh> footprintWithHole(std::mt19937& rng) {
    const int n = std::uniform_int_distribution<int>(5, 12)(rng);
    Mesh::VertexList v;
    Mesh::IndexList outer, hole;
    for (int k = 0; k < n; ++k) {
        const float angle = -6.2831853f * (static_cast<float>(k) + uniform(rng, -0.3f, 0.3f)) / static_cast<float>(n);
        const float r = uniform(rng, 3.f, 5.f);
        outer.push_back(static_cast<std::uint32_t>(v.size()));
        v.push_back({r * std::cos(angle), 0.f, r * std::sin(angle)});
    }
    for (const V3& corner : {V3(-1, 0, -1), V3(1, 0, -1), V3(1, 0, 1), V3(-1, 0, 1)}) {
        hole.push_back(static_cast<std::uint32_t>(v.size()));
        v.push_back(corner);
    }
    Mesh::Polygon outerFace, holeFace;
    outerFace.vertexIndices = outer;
    holeFace.vertexIndices = hole;
    return meshOf(v, {outerFace, holeFace}, {0, 1, Mesh::HOLE_END});
}

struct Measures {
    bool built = false;
    bool closed = false;
    double area = 0.0;
    double volume = 0.0;
};

// Our triangulation of the object-space geometry, welded by its vertex indices, measured by CGAL.
Measures measureWithCGAL(const Shape& shape) {
    Measures m;
    const Matrix<float> x = objectTransform(shape);
    SurfaceMesh sm;
    for (const auto& mesh : shape.geometry->meshes)
        if (!meshops::toSurfaceMesh(Mesh(*mesh, x), sm))
            return m;
    m.built = true;
    m.closed = CGAL::is_closed(sm);
    m.area = PMP::area(sm);
    if (m.closed)
        m.volume = PMP::volume(sm);
    return m;
}

TEST(QueriesAgainstCGAL, AreaVolumeAndClosednessOfRandomFootprintsWithAHole) {
    std::mt19937 rng(32);
    enum Kind { SOLID, INSIDE_OUT, FLAT };
    for (int round = 0; round < 30; ++round) {
        const Kind kind = static_cast<Kind>(round % 3);
        SCOPED_TRACE(testing::Message() << "round " << round << " kind " << kind);
        auto shape = std::make_unique<Shape>();
        shape->setGeometry(geometryOf(footprintWithHole(rng)));
        shape->adaptScopeToGeometry();
        if (kind != FLAT) {
            std::wstring error;
            ASSERT_TRUE(shape->extrude(uniform(rng, 1.f, 10.f), Matrix<float>(), &error, 1));
        }
        if (kind == INSIDE_OUT)
            CoreGeometry::invertFaces(shape->geometry);
        // Stretch the scope unevenly and turn it.
        for (int a = 0; a < 3; ++a)
            shape->scopeSize[a] *= uniform(rng, 0.5f, 2.f);
        shape->scopeRotation = randomVector(rng, -180.f, 180.f);

        const Measures expected = measureWithCGAL(*shape);
        ASSERT_TRUE(expected.built);
        ASSERT_EQ(expected.closed, kind != FLAT);
        Running run(std::move(shape));
        EXPECT_EQ(run.p().geometryIsClosedSurface(), expected.closed);
        EXPECT_NEAR(run.p().geometryArea(), expected.area, 1e-4 * expected.area);
        if (expected.closed) {
            // Signed: the inside-out solid has the negative volume.
            EXPECT_EQ(expected.volume < 0.0, kind == INSIDE_OUT);
            EXPECT_NEAR(run.p().geometryVolume(), expected.volume, 1e-4 * std::fabs(expected.volume));
        }
    }
}

} // namespace

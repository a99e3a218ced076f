// Extrusion of shapes, checked in object space; closedness, orientation and volume are judged by
// CGAL on our triangulation of the result.
#include "../shape/ShapeTestSupport.h"
#include "util/materials/CoreShaderKeyIndices.h"
#include "util/materials/Shader.h"
#include "util/mesh/Triangulator.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/boost/graph/helpers.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

using namespace shapetest;
using SurfaceMesh = CGAL::Surface_mesh<CGAL::Exact_predicates_inexact_constructions_kernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

util::Material coloured(double red) {
    util::Material m(util::Shader::getEmptyShader());
    m.setFloatArrayItem(util::coreShaderKeyIndexTable[8], 0, red);
    return m;
}

double red(const util::Material& m) {
    return m.floatElement(util::coreShaderKeyIndexTable[8], 0);
}

// The unit square in the xz plane, facing up.
std::unique_ptr<Mesh> unitSquare() {
    return meshOf({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, {face({0, 1, 2, 3})});
}

// A 4 x 4 square facing up with a 1 x 1 hole (wound the other way), and optionally a separate
// unit square beside it as a third face.
std::unique_ptr<Mesh> courtyard(bool withNeighbour) {
    Mesh::VertexList v{{0, 0, 0}, {0, 0, 4}, {4, 0, 4}, {4, 0, 0}, {1, 0, 1}, {2, 0, 1}, {2, 0, 2}, {1, 0, 2}};
    Mesh::PolygonList f{face({0, 1, 2, 3}), face({4, 5, 6, 7})};
    if (withNeighbour) {
        v.insert(v.end(), {{6, 0, 0}, {6, 0, 1}, {7, 0, 1}, {7, 0, 0}});
        f.push_back(face({8, 9, 10, 11}));
    }
    return meshOf(v, f, {0, 1, Mesh::HOLE_END});
}

// A shape holding the mesh with its scope fitted to it.
std::unique_ptr<Shape> shapeOn(std::unique_ptr<Mesh> mesh) {
    auto shape = std::make_unique<Shape>();
    shape->setGeometry(geometryOf(std::move(mesh)));
    shape->adaptScopeToGeometry();
    return shape;
}

// Every mesh of the shape carried into object space, as encoders see it.
std::vector<std::unique_ptr<Mesh>> objectMeshes(const Shape& shape) {
    std::vector<std::unique_ptr<Mesh>> out;
    const Matrix<float> x = objectTransform(shape);
    for (const auto& mesh : shape.geometry->meshes)
        out.push_back(std::make_unique<Mesh>(*mesh, x));
    return out;
}

struct SolidCheck {
    bool built = false;
    bool closed = false;
    bool outward = false;
    double volume = 0.0;
};

// The mesh triangulated with its holes, welded by its shared vertex indices, judged by CGAL.
SolidCheck checkSolid(const Mesh& mesh) {
    SolidCheck check;
    util::Triangulator triangulator;
    auto triangles = triangulator.createTriangulatedMesh(mesh);
    SurfaceMesh sm;
    std::vector<SurfaceMesh::Vertex_index> vertices;
    for (const V3& v : triangles->vertices)
        vertices.push_back(sm.add_vertex({v.x, v.y, v.z}));
    for (const Mesh::Polygon& f : triangles->faces) {
        const auto& c = f.vertexIndices;
        if (sm.add_face(vertices[c[0]], vertices[c[1]], vertices[c[2]]) == SurfaceMesh::null_face())
            return check;
    }
    check.built = true;
    check.closed = CGAL::is_closed(sm);
    if (check.closed) {
        check.outward = PMP::is_outward_oriented(sm);
        check.volume = PMP::volume(sm);
    }
    return check;
}

std::size_t faceCount(const Shape& shape) {
    std::size_t n = 0;
    for (const auto& mesh : shape.geometry->meshes)
        n += mesh->faces.size();
    return n;
}

// The direction the scope's y axis points to in object space.
V3 scopeUp(const Shape& shape) {
    return Matrix<float>::makeRotation(shape.scopeRotation).transformDirection({0.f, 1.f, 0.f});
}

void expectNear(const V3& actual, const V3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

util::AABB<float> objectBox(const Shape& shape) {
    util::AABB<float> box;
    for (const V3& p : objectPositions(shape))
        box.add(p);
    return box;
}

constexpr unsigned int ALONG_X = 0, ALONG_Y = 1, FLAT_TOP = 2, ALONG_Z = 3, FACE_NORMAL = 4, VERTEX_NORMAL = 5;

TEST(ExtrudeTest, SolidsAreClosedOutwardAndHoldAreaTimesHeight) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Mesh>()> make;
        double distance;
        unsigned int mode;
        std::size_t faces;
        double volume;
    };
    auto twoSquares = [] {
        return meshOf({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {2, 0, 1}, {2, 0, 0}},
                      {face({0, 1, 2, 3}), face({3, 2, 4, 5})});
    };
    const Case cases[] = {
        {"unit square up", unitSquare, 3.0, ALONG_Y, 6, 3.0},
        {"unit square down", unitSquare, -3.0, ALONG_Y, 6, 3.0},
        {"unit square along its normal", unitSquare, 2.0, FACE_NORMAL, 6, 2.0},
        {"unit square along vertex normals", unitSquare, 2.0, VERTEX_NORMAL, 6, 2.0},
        {"courtyard", [] { return courtyard(false); }, 2.0, ALONG_Y, 12, 30.0},
        {"courtyard down", [] { return courtyard(false); }, -2.0, ALONG_Y, 12, 30.0},
        {"two adjacent squares", twoSquares, 1.5, ALONG_Y, 10, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto shape = shapeOn(c.make());
        std::wstring error;
        ASSERT_TRUE(shape->extrude(c.distance, Matrix<float>(), &error, c.mode));
        EXPECT_EQ(shape->geometry->name, "from extrude");
        EXPECT_EQ(faceCount(*shape), c.faces);
        const auto meshes = objectMeshes(*shape);
        ASSERT_EQ(meshes.size(), 1u);
        const SolidCheck check = checkSolid(*meshes[0]);
        EXPECT_TRUE(check.built);
        EXPECT_TRUE(check.closed);
        EXPECT_TRUE(check.outward);
        EXPECT_NEAR(check.volume, c.volume, 1e-3);
        const util::AABB<float> box = objectBox(*shape);
        EXPECT_NEAR(box.min.y, c.distance < 0 ? c.distance : 0.0, 1e-4);
        EXPECT_NEAR(box.max.y, c.distance < 0 ? 0.0 : c.distance, 1e-4);
    }
}

TEST(ExtrudeTest, UnitSquareScopeFollowsTheExtrusion) {
    auto up = shapeOn(unitSquare());
    ASSERT_TRUE(up->extrude(3.0, Matrix<float>(), nullptr, ALONG_Y));
    expectNear(up->scopeSize, {1.f, 3.f, 1.f});
    expectNear(scopeUp(*up), {0.f, 1.f, 0.f});

    // Below the square, the scope mirrored on y: its origin stays at the square, its y size runs
    // down.
    auto down = shapeOn(unitSquare());
    ASSERT_TRUE(down->extrude(-3.0, Matrix<float>(), nullptr, ALONG_Y));
    expectNear(down->scopeSize, {1.f, -3.f, 1.f});
    expectNear(scopeUp(*down), {0.f, 1.f, 0.f});
    EXPECT_NEAR(down->scopeTranslation.y, 0.f, 1e-4f);
}

TEST(ExtrudeTest, WorldAxesAreCarriedIntoPivotSpace) {
    // A wall facing +x; the world turned by 90 degrees about z puts world y on pivot x.
    auto wall = [] { return meshOf({{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}}, {face({0, 1, 2, 3})}); };
    struct Case {
        unsigned int mode;
        Matrix<float> world;
        V3 expectedMax;
    };
    const Case cases[] = {
        {ALONG_X, Matrix<float>(), {2.f, 1.f, 1.f}},
        {ALONG_Y, Matrix<float>::makeRotation(0.f, 0.f, 90.f), {2.f, 1.f, 1.f}},
        {ALONG_Z, Matrix<float>::makeRotation(0.f, -90.f, 0.f), {2.f, 1.f, 1.f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto shape = shapeOn(wall());
        ASSERT_TRUE(shape->extrude(2.0, c.world, nullptr, c.mode));
        const util::AABB<float> box = objectBox(*shape);
        expectNear(box.min, {0.f, 0.f, 0.f});
        expectNear(box.max, c.expectedMax);
        const SolidCheck check = checkSolid(*objectMeshes(*shape)[0]);
        EXPECT_TRUE(check.closed);
        EXPECT_TRUE(check.outward);
        EXPECT_NEAR(check.volume, 2.0, 1e-3);
    }
}

TEST(ExtrudeTest, FlatTopOnASlopeRisesToTheHighestVertexAndMergesThere) {
    // A roof face rising from y = 0 to y = 1; distance 0 still builds a wedge up to y = 1.
    auto shape = shapeOn(meshOf({{0, 0, 0}, {0, 1, 1}, {1, 1, 1}, {1, 0, 0}}, {face({0, 1, 2, 3})}));
    ASSERT_TRUE(shape->extrude(0.0, Matrix<float>(), nullptr, FLAT_TOP));
    const auto meshes = objectMeshes(*shape);
    const Mesh& m = *meshes[0];
    // The two corners already at the top level were merged with their tops.
    EXPECT_EQ(m.vertices.size(), 6u);
    std::size_t atTop = 0;
    for (const V3& v : m.vertices)
        if (std::fabs(v.y - 1.f) < 1e-4f)
            ++atTop;
    EXPECT_EQ(atTop, 4u);
    const SolidCheck check = checkSolid(m);
    EXPECT_TRUE(check.closed);
    EXPECT_TRUE(check.outward);
    EXPECT_NEAR(check.volume, 0.5, 1e-3);

    // A distance above the height range sets the top that far above the lowest vertex.
    auto higher = shapeOn(meshOf({{0, 0, 0}, {0, 1, 1}, {1, 1, 1}, {1, 0, 0}}, {face({0, 1, 2, 3})}));
    ASSERT_TRUE(higher->extrude(3.0, Matrix<float>(), nullptr, FLAT_TOP));
    EXPECT_NEAR(objectBox(*higher).max.y, 3.f, 1e-4f);
}

TEST(ExtrudeTest, FaceNormalsMoveEachFaceAlongItsOwnNormal) {
    // A floor facing +y and, apart from it, a wall facing +x; the scope's y axis follows the
    // first face.
    const Mesh::VertexList floor{{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
    const Mesh::VertexList wall{{3, 0, 0}, {3, 1, 0}, {3, 1, 1}, {3, 0, 1}};
    for (bool floorFirst : {true, false}) {
        SCOPED_TRACE(floorFirst);
        Mesh::VertexList v = floorFirst ? floor : wall;
        const Mesh::VertexList& second = floorFirst ? wall : floor;
        v.insert(v.end(), second.begin(), second.end());
        auto shape = shapeOn(meshOf(v, {face({0, 1, 2, 3}), face({4, 5, 6, 7})}));
        ASSERT_TRUE(shape->extrude(1.0, Matrix<float>(), nullptr, FACE_NORMAL));
        EXPECT_EQ(faceCount(*shape), 12u);
        expectNear(scopeUp(*shape), floorFirst ? V3(0.f, 1.f, 0.f) : V3(1.f, 0.f, 0.f));
        const util::AABB<float> box = objectBox(*shape);
        expectNear(box.min, {0.f, 0.f, 0.f});
        expectNear(box.max, {4.f, 1.f, 1.f});
        // Each face's top stands on its own vertices: the floor's at y = 1 over x <= 1 only.
        const std::vector<V3> positions = objectPositions(*shape);
        EXPECT_TRUE(
            std::any_of(positions.begin(), positions.end(), [](const V3& p) { return std::fabs(p.x - 4.f) < 1e-4f; }));
        for (const V3& p : positions)
            if (std::fabs(p.y - 1.f) < 1e-4f && p.x < 2.f) {
                EXPECT_LE(p.x, 1.f + 1e-4f);
            }
        const SolidCheck check = checkSolid(*objectMeshes(*shape)[0]);
        EXPECT_TRUE(check.closed);
        EXPECT_TRUE(check.outward);
        EXPECT_NEAR(check.volume, 2.0, 1e-3);
    }
}

TEST(ExtrudeTest, CourtyardWallsItsHoleAndPairsTheHoleTables) {
    auto shape = shapeOn(courtyard(false));
    ASSERT_TRUE(shape->extrude(2.0, Matrix<float>(), nullptr, ALONG_Y));
    const Mesh& m = *shape->geometry->meshes[0];
    // Bottom, top, four outer walls, hole bottom, hole top, four hole walls.
    ASSERT_EQ(m.faces.size(), 12u);
    ASSERT_EQ(m.holes.size(), 6u);
    EXPECT_EQ(m.holes[2], Mesh::HOLE_END);
    EXPECT_EQ(m.holes[5], Mesh::HOLE_END);
    const Mesh::HoleMap holes(m.holes);
    EXPECT_EQ(holes.holesOfFace.size(), 2u);
    // Each block pairs a face with a hole of the same orientation side: bottom with bottom.
    for (const auto& [outer, list] : holes.holesOfFace) {
        ASSERT_EQ(list.size(), 1u);
        const float dot = V3::dot(m.faces[outer].normal, m.faces[list[0]].normal);
        EXPECT_LT(dot, -0.99f); // holes wound against their face
        EXPECT_NEAR(m.vertices[m.faces[outer].vertexIndices[0]].y, m.vertices[m.faces[list[0]].vertexIndices[0]].y,
                    1e-4f);
    }
}

TEST(ExtrudeTest, FaceRangesKeepTheirMaterials) {
    const util::Material a = coloured(0.1), b = coloured(0.4), c = coloured(0.7);
    struct Case {
        const char* name;
        Mesh::IndexList starts;
        std::vector<util::Material> materials;
        Mesh::IndexList expectedStarts;
        std::vector<util::Material> expectedMaterials;
    };
    // Source faces: 0 the courtyard, 1 its hole, 2 a separate square. New faces: 0 ... 11 from
    // the courtyard, 12 ... 17 from the square.
    const Case cases[] = {
        {"range of the hole alone is dropped", {0, 1, 2}, {a, b, c}, {0, 12}, {a, c}},
        {"range starting at the hole starts at the next outer face", {0, 1}, {a, b}, {0, 12}, {a, b}},
        {"one range per outer face", {0, 2}, {a, c}, {0, 12}, {a, c}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto mesh = courtyard(true);
        mesh->faceRangeStarts = k.starts;
        mesh->faceRangeMaterials = k.materials;
        auto shape = shapeOn(std::move(mesh));
        ASSERT_TRUE(shape->extrude(1.0, Matrix<float>(), nullptr, ALONG_Y));
        const Mesh& m = *shape->geometry->meshes[0];
        ASSERT_EQ(m.faces.size(), 18u);
        EXPECT_EQ(m.faceRangeStarts, k.expectedStarts);
        ASSERT_EQ(m.faceRangeMaterials.size(), k.expectedMaterials.size());
        for (std::size_t i = 0; i < k.expectedMaterials.size(); ++i)
            EXPECT_EQ(red(m.faceRangeMaterials[i]), red(k.expectedMaterials[i]));
        EXPECT_EQ(red(m.getFaceMaterial(17)), red(k.expectedMaterials.back()));
        EXPECT_EQ(red(m.getFaceMaterial(11)), red(k.expectedMaterials.front()));
    }

    // A single range becomes the default material, without a table.
    auto single = unitSquare();
    single->faceRangeStarts = {0};
    single->faceRangeMaterials = {b};
    auto shape = shapeOn(std::move(single));
    ASSERT_TRUE(shape->extrude(1.0, Matrix<float>(), nullptr, ALONG_Y));
    const Mesh& m = *shape->geometry->meshes[0];
    EXPECT_TRUE(m.faceRangeStarts.empty());
    EXPECT_TRUE(m.faceRangeMaterials.empty());
    EXPECT_EQ(red(m.material), red(b));
}

TEST(ExtrudeTest, SideQuadsTakeTheirCornersUVs) {
    auto mesh = unitSquare();
    mesh->uvSets[0] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    mesh->uvSets[2] = {{5, 5}, {6, 6}, {7, 7}, {8, 8}};
    mesh->faces[0].uvIndices.edit(0) = {0, 1, 2, 3};
    mesh->faces[0].uvIndices.edit(2) = {3, 2, 1, 0};
    auto shape = shapeOn(std::move(mesh));
    ASSERT_TRUE(shape->extrude(1.0, Matrix<float>(), nullptr, ALONG_Y));
    const Mesh& m = *shape->geometry->meshes[0];
    ASSERT_EQ(m.faces.size(), 6u);
    EXPECT_EQ(m.uvSets[0].size(), 4u);
    // Top keeps the face's indices; the bottom is the reversed face.
    EXPECT_EQ(m.faces[1].uvIndices[0], (Mesh::IndexList{0, 1, 2, 3}));
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::uint32_t j = (i + 1) % 4;
        const Mesh::Polygon& side = m.faces[2 + i];
        EXPECT_EQ(side.uvIndices[0], (Mesh::IndexList{i, j, j, i}));
        EXPECT_EQ(side.uvIndices[2], (Mesh::IndexList{3 - i, 3 - j, 3 - j, 3 - i}));
        EXPECT_TRUE(side.uvIndices[1].empty());
        EXPECT_TRUE(side.normalIndices.empty());
    }
    EXPECT_TRUE(m.normals.empty());
}

TEST(ExtrudeTest, TooShortOrFacelessLeavesTheShapeUnchanged) {
    for (unsigned int mode : {ALONG_X, ALONG_Y, ALONG_Z, FACE_NORMAL, VERTEX_NORMAL}) {
        SCOPED_TRACE(mode);
        auto shape = shapeOn(unitSquare());
        const CoreGeometry* before = shape->geometry.get();
        std::wstring error;
        EXPECT_TRUE(shape->extrude(0.001, Matrix<float>(), &error, mode));
        EXPECT_EQ(shape->geometry.get(), before);
        EXPECT_TRUE(error.empty());
    }
    // A flat top on a flat face with a distance below the threshold.
    auto flat = shapeOn(unitSquare());
    const CoreGeometry* flatBefore = flat->geometry.get();
    EXPECT_TRUE(flat->extrude(0.001, Matrix<float>(), nullptr, FLAT_TOP));
    EXPECT_EQ(flat->geometry.get(), flatBefore);

    auto edges =
        std::make_unique<Mesh>("e", Mesh::VertexList{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}},
                               Mesh::PolygonList{Mesh::Polygon(0, 1, {0, 1, 0}), Mesh::Polygon(1, 2, {0, 1, 0})},
                               Mesh::PolygonList{}, coloured(0.2));
    auto shape = std::make_unique<Shape>();
    shape->setGeometry(geometryOf(std::move(edges)));
    const CoreGeometry* before = shape->geometry.get();
    const V3 size = shape->scopeSize;
    std::wstring error;
    EXPECT_FALSE(shape->extrude(3.0, Matrix<float>(), &error, ALONG_Y));
    EXPECT_EQ(error, L"Extrude failed (no faces).");
    EXPECT_EQ(shape->geometry.get(), before);
    EXPECT_TRUE(shape->scopeSize == size);
}

} // namespace

#include "ShapeTestSupport.h"

#include "testsupport/CapturingLogHandler.h"
#include "util/RuntimeErrorST.h"
#include "util/mesh/MeshMaterial.h"
#include "util/mesh/TrimPlane.h"

#include "mox/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <latch>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace shapetest;

bool logged(const testsupport::CapturingLogHandler& log, mox::LogLevel level, const std::wstring& text) {
    for (const auto& e : log.entries())
        if (e.level == level && e.message == text)
            return true;
    return false;
}

// The 10 x 20 footprint: first edge 10 long along z, facing up, with texture coordinates per
// corner.
std::unique_ptr<Mesh> footprint() {
    auto mesh = meshOf({{0, 0, 0}, {0, 0, 10}, {20, 0, 10}, {20, 0, 0}}, {face({0, 1, 2, 3})});
    mesh->uvSets[0] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    mesh->faces[0].uvIndices.edit(0) = {0, 1, 2, 3};
    return mesh;
}

TEST(ShapeFromLot, TenByTwentyFootprint) {
    Shape root;
    root.setGeometry(geometryOf(footprint(), "initial"));
    root.initFromLot();
    expectNear(root.scopeSize, {10, 0, 20}, 1e-6f);
    expectNear(root.scopeTranslation, {0, 0, -20}, 1e-6f);
    EXPECT_EQ(root.scopeRotation, V3());
    EXPECT_EQ(root.pivotPosition, V3());
    expectNear(axisOf(root.pivotOrientation, 1), {0, 1, 0}, 1e-6f);
    EXPECT_EQ(root.geometry->name, "initFromLot");
    EXPECT_TRUE(root.geometry->hasDefaultFitBox());
    const Mesh& lot = *root.geometry->meshes[0];
    EXPECT_EQ(lot.name, "m");
    ASSERT_EQ(lot.vertices.size(), 4u);
    expectNear(lot.vertices[0], {0, 0, 0}, 0.f);
    expectNear(lot.vertices[2], {10, 0, -20}, 1e-5f);
    EXPECT_EQ(lot.faces[0].uvIndices[0], (Mesh::IndexList{0, 1, 2, 3}));
    EXPECT_EQ(lot.uvSets[0][2], util::Vector2<float>(1, 1));
    EXPECT_TRUE(lot.normals.empty());
    expectNear(lot.faces[0].normal, {0, 1, 0}, 1e-6f);
    // The footprint is still where it was: corner 2 at (20, 0, 10).
    expectNear(objectPositions(root)[2], {20, 0, 10}, 1e-4f);
}

TEST(ShapeFromLot, CornersOutOfOrderAreCopiedPerCorner) {
    // Corner list 3, 0, 1, 2 over five vertices (one unused) and texture indices per corner: each
    // vertex of the lot is a corner with that corner's coordinates, nothing read past a list.
    auto mesh = meshOf({{0, 0, 10}, {20, 0, 10}, {20, 0, 0}, {0, 0, 0}, {99, 99, 99}}, {face({3, 0, 1, 2})});
    mesh->uvSets[1] = {{0.1f, 0}, {0.2f, 0}, {0.3f, 0}, {0.4f, 0}};
    mesh->faces[0].uvIndices.edit(1) = {3, 0, 1, 2};
    mesh->uvSets[2] = {{5, 5}};
    mesh->faces[0].uvIndices.edit(2) = {0, 0, 7, 0}; // names a coordinate that does not exist: not copied
    Shape root;
    root.setGeometry(geometryOf(std::move(mesh)));
    root.initFromLot();
    const Mesh& lot = *root.geometry->meshes[0];
    ASSERT_EQ(lot.vertices.size(), 4u);
    EXPECT_EQ(lot.faces[0].vertexIndices, (Mesh::IndexList{0, 1, 2, 3}));
    EXPECT_EQ(lot.uvSets[1], (Mesh::UVSet{{0.4f, 0}, {0.1f, 0}, {0.2f, 0}, {0.3f, 0}}));
    EXPECT_TRUE(lot.uvSets[2].empty());
    EXPECT_TRUE(lot.faces[0].uvIndices[2].empty());
    expectNear(root.scopeSize, {10, 0, 20}, 1e-6f);
}

TEST(ShapeFromLot, ZeroAreaFootprintWarnsAndStays) {
    testsupport::CapturingLogHandler log;
    Shape root;
    root.setGeometry(geometryOf(meshOf({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {face({0, 1, 2})})));
    CoreGeometry* before = root.geometry.get();
    root.initFromLot();
    EXPECT_EQ(root.geometry.get(), before);
    EXPECT_EQ(root.scopeSize, V3(1, 1, 1));
    EXPECT_TRUE(logged(log, mox::LOG_WARNING, L"Initial Shape [Lot] has zero area!"));
}

// A parent whose scope places a mesh in object space.
std::unique_ptr<Shape> parentShape() {
    auto parent = std::make_unique<Shape>();
    parent->pivotPosition = {1, 2, 3};
    parent->pivotOrientation = {0, 30, 0};
    parent->scopeTranslation = {0.5f, 0, 0};
    parent->scopeRotation = {0, 0, 10};
    parent->trimPlanes.push_back(std::make_shared<const util::TrimPlane>(
        V3(0, 0, 0), V3(1, 0, 0), Mesh::VertexList{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, face({0, 1, 2}),
        util::makeDefaultMeshMaterial()));
    return parent;
}

Matrix<float> parentPlacement(const Shape& parent) {
    Matrix<float> m = parent.getPivotMatrix();
    m *= parent.getScopePlacement();
    return m;
}

TEST(ShapePieces, PointsEdgesAndFaces) {
    std::unique_ptr<Shape> parent = parentShape();
    const Matrix<float> m = parentPlacement(*parent);
    auto source = std::make_unique<Mesh>("source", Mesh::VertexList{{0, 0, 0}, {3, 0, 0}, {3, 0, 4}},
                                         Mesh::PolygonList{face({0, 2, 1})});
    source->updateFaceNormals();
    source->points.push_back(Mesh::Polygon(1u, V3(0, 1, 0)));
    source->edges.push_back(Mesh::Polygon(1u, 2u, V3(0, 1, 0)));
    const auto inputs = trimPlaneInputsOf(std::move(source), 1.0);
    const Mesh& mesh = *inputs->meshes[0];

    std::unique_ptr<Shape> point = parent->polyToShape(mesh, mesh.points[0], 0, inputs);
    ASSERT_TRUE(point);
    EXPECT_EQ(point->scopeSize, V3());
    expectNear(point->pivotPosition, m.transformPoint({3, 0, 0}), 1e-5f);
    EXPECT_EQ(point->geometry->name, "from component split");
    ASSERT_EQ(point->geometry->meshes.size(), 1u);
    EXPECT_EQ(point->geometry->meshes[0]->name, "source");
    EXPECT_EQ(point->geometry->meshes[0]->vertices, (Mesh::VertexList{{0, 0, 0}}));
    ASSERT_EQ(point->geometry->meshes[0]->points.size(), 1u);
    EXPECT_EQ(point->geometry->meshes[0]->points[0].normal, V3(0, 0, 1));
    EXPECT_TRUE(point->trimPlanes.empty());

    std::unique_ptr<Shape> edge = parent->polyToShape(mesh, mesh.edges[0], 0, inputs);
    ASSERT_TRUE(edge);
    expectNear(edge->scopeSize, {4, 0, 0}, 1e-5f);
    EXPECT_EQ(edge->geometry->meshes[0]->vertices, (Mesh::VertexList{{0, 0, 0}, {1, 0, 0}}));
    ASSERT_EQ(edge->geometry->meshes[0]->edges.size(), 1u);
    // The unit edge stretched onto the scope runs from corner 1 to corner 2 in object space.
    expectNear(objectTransform(*edge).transformPoint({1, 0, 0}), m.transformPoint({3, 0, 4}), 1e-4f);

    std::unique_ptr<Shape> piece = parent->polyToShape(mesh, mesh.faces[0], 0, nullptr);
    ASSERT_TRUE(piece);
    // The piece's geometry is the face where it was, each corner its own vertex.
    const std::vector<V3> positions = objectPositions(*piece);
    ASSERT_EQ(positions.size(), 3u);
    for (std::size_t c = 0; c < 3; ++c)
        expectNear(positions[c], m.transformPoint(mesh.vertices[mesh.faces[0].vertexIndices[c]]), 1e-4f);
    expectNear(axisOf(piece->pivotOrientation, 2), m.transformDirection(mesh.faces[0].normal), 1e-5f);
    EXPECT_TRUE(piece->trimPlanes.empty());

    // Successor seeding, and degenerate pieces give nothing.
    EXPECT_NE(piece->random.seed, parent->random.seed);
    EXPECT_FALSE(parent->polyToShape(mesh, Mesh::Polygon(1u, 1u, V3(0, 1, 0)), 0, nullptr));
    Shape plain;
    EXPECT_FALSE(plain.polyToShape(
        Mesh("flat", Mesh::VertexList{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, Mesh::PolygonList{face({0, 1, 2})}),
        face({0, 1, 2}), 0, nullptr));
    try {
        parent->polyToShape(mesh, Mesh::Polygon(), 0, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const util::RuntimeErrorST& e) {
        EXPECT_STREQ(e.what(), "Shape::polyToShape() : polygon with 0 vertices!");
    }
}

TEST(ShapePieces, FaceWithTwoHolesKeepsItsHolesAndTheirTextureCoordinates) {
    auto mesh = meshOf({{0, 0, 0},
                        {10, 0, 0},
                        {10, 10, 0},
                        {0, 10, 0}, // outer
                        {1, 1, 0},
                        {1, 2, 0},
                        {2, 2, 0}, // hole 1
                        {5, 5, 0},
                        {5, 6, 0},
                        {6, 6, 0},
                        {6, 5, 0}}, // hole 2
                       {face({0, 1, 2, 3}), face({4, 5, 6}), face({7, 8, 9, 10})}, {0, 1, 2, Mesh::HOLE_END});
    mesh->uvSets[3] = Mesh::UVSet(11, util::Vector2<float>(0.5f, 0.5f));
    mesh->uvSets[3][6] = {0.25f, 0.75f};
    mesh->faces[1].uvIndices.edit(3) = {4, 5, 6};
    Shape parent;
    std::unique_ptr<Shape> piece = parent.polyToShape(*mesh, mesh->faces[0], 0, nullptr);
    ASSERT_TRUE(piece);
    const Mesh& m = *piece->geometry->meshes[0];
    ASSERT_EQ(m.faces.size(), 3u);
    EXPECT_EQ(m.holes, (Mesh::IndexList{0, 1, 2, Mesh::HOLE_END}));
    EXPECT_EQ(m.vertices.size(), 11u);
    EXPECT_EQ(m.faces[1].vertexIndices, (Mesh::IndexList{4, 5, 6}));
    EXPECT_EQ(m.faces[1].uvIndices[3], (Mesh::IndexList{0, 1, 2}));
    EXPECT_EQ(m.uvSets[3][2], util::Vector2<float>(0.25f, 0.75f));
    EXPECT_TRUE(m.faces[0].uvIndices[3].empty());
    const std::vector<V3> positions = objectPositions(*piece);
    expectNear(positions[9], {6, 6, 0}, 1e-4f);
}

TEST(ShapePieces, CornersSharedInTheSourceGetVerticesOfTheirOwn) {
    // A face that passes twice through vertex 0.
    auto mesh = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {-1, 1, 0}, {-1, 0, 0}}, {face({0, 1, 2, 0, 3, 4})});
    Shape parent;
    std::unique_ptr<Shape> piece = parent.polyToShape(*mesh, mesh->faces[0], 0, nullptr);
    ASSERT_TRUE(piece);
    EXPECT_EQ(piece->geometry->meshes[0]->faces[0].vertexIndices, (Mesh::IndexList{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(piece->geometry->meshes[0]->vertices.size(), 6u);
}

// Every field a piece's consumers read, compared with a piece made from lists of its own.
void expectSamePiece(const Mesh& got, const Mesh& fresh, const std::string& label) {
    SCOPED_TRACE(label);
    EXPECT_EQ(got.name, fresh.name);
    EXPECT_EQ(got.vertices, fresh.vertices);
    EXPECT_EQ(got.holes, fresh.holes);
    EXPECT_TRUE(got.normals.empty() && got.edges.empty() && got.points.empty());
    ASSERT_EQ(got.uvSets.size(), fresh.uvSets.size());
    for (std::size_t k = 0; k < got.uvSets.size(); ++k)
        EXPECT_EQ(got.uvSets[k], fresh.uvSets[k]) << "set " << k;
    ASSERT_EQ(got.faces.size(), fresh.faces.size());
    for (std::size_t f = 0; f < got.faces.size(); ++f) {
        const Mesh::Polygon& a = got.faces[f];
        const Mesh::Polygon& b = fresh.faces[f];
        EXPECT_EQ(a.vertexIndices, b.vertexIndices) << "face " << f;
        EXPECT_EQ(a.normalIndices, b.normalIndices) << "face " << f;
        EXPECT_TRUE(a.uvIndices == b.uvIndices) << "face " << f;
        EXPECT_EQ(a.uvIndices.usedCount(), b.uvIndices.usedCount()) << "face " << f;
        EXPECT_EQ(a.normal, b.normal) << "face " << f;
        EXPECT_EQ(a.edgeNormals, b.edgeNormals) << "face " << f;
    }
}

// Every list capacity of a piece: the encoders' memory estimate reads the vertex and face lists'.
std::vector<std::size_t> capacitiesOf(const Mesh& mesh) {
    std::vector<std::size_t> capacities{mesh.vertices.capacity(), mesh.faces.capacity()};
    for (const Mesh::Polygon& polygon : mesh.faces)
        capacities.push_back(polygon.vertexIndices.capacity());
    return capacities;
}

// A thread reuses the lists of the pieces it frees for its next ones: pieces with holes, texture
// sets, shared corners and different corner counts, each made after pieces whose lists were
// overwritten or grown and given normal and texture indices and an edge-normal flag before they
// went, give what a thread with no lists kept makes, with the same capacities.
TEST(ShapePieces, PiecesFromTheListsOfFreedPiecesAreTheFreshPieces) {
    std::vector<std::unique_ptr<Mesh>> sources;
    sources.push_back(footprint());
    sources.push_back(meshOf({{0, 0, 0}, {8, 0, 0}, {8, 8, 0}, {0, 8, 0}, {2, 2, 0}, {2, 4, 0}, {4, 4, 0}},
                             {face({0, 1, 2, 3}), face({4, 5, 6})}, {0, 1, Mesh::HOLE_END}));
    sources[1]->uvSets[0] = Mesh::UVSet(7, util::Vector2<float>(0.5f, 0.25f));
    sources[1]->faces[0].uvIndices.edit(0) = {0, 1, 2, 3};
    sources[1]->faces[1].uvIndices.edit(0) = {4, 5, 6};
    sources.push_back(meshOf({{0, 0, 0}, {3, 0, 0}, {0, 0, 4}}, {face({0, 2, 1})}));
    sources.push_back(meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {-1, 1, 0}, {-1, 0, 0}}, {face({0, 1, 2, 0, 3, 4})}));
    sources.push_back(meshOf({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {1, 1, 0}, {1, 2, 0}, {2, 2, 0},
                              {5, 5, 0}, {5, 6, 0}, {6, 6, 0}},
                             {face({0, 1, 2, 3}), face({4, 5, 6}), face({7, 8, 9})}, {0, 1, 2, Mesh::HOLE_END}));
    sources[4]->uvSets[3] = Mesh::UVSet(10, util::Vector2<float>(0.75f, 0.5f));
    sources[4]->faces[2].uvIndices.edit(3) = {7, 8, 9};
    const std::size_t count = sources.size();

    // A new thread has kept nothing, and frees no piece before the last is made.
    std::vector<Mesh> fresh;
    std::vector<std::vector<std::size_t>> freshCapacities;
    fresh.reserve(count);
    std::thread([&] {
        Shape parent;
        std::vector<std::unique_ptr<Shape>> pieces;
        for (const auto& source : sources)
            pieces.push_back(parent.polyToShape(*source, source->faces[0], 0, nullptr));
        for (const auto& piece : pieces) {
            const Mesh& made = *piece->geometry->meshes[0];
            fresh.push_back(made);
            freshCapacities.push_back(capacitiesOf(made));
        }
    }).join();
    ASSERT_EQ(fresh.size(), count);

    Shape parent;
    for (std::size_t round = 0; round < 4 * count; ++round) {
        // Forwards, then backwards: each piece follows pieces of more and of fewer corners.
        const std::size_t i = (round / count) % 2 == 0 ? round % count : count - 1 - round % count;
        std::unique_ptr<Shape> piece = parent.polyToShape(*sources[i], sources[i]->faces[0], 0, nullptr);
        ASSERT_TRUE(piece);
        Mesh& made = *piece->geometry->meshes[0];
        const std::string label = "source " + std::to_string(i) + ", round " + std::to_string(round);
        expectSamePiece(made, fresh[i], label);
        EXPECT_EQ(capacitiesOf(made), freshCapacities[i]) << label;
        // Overwritten in place, so that a later piece of as many corners takes these lists, or grown.
        for (Mesh::Polygon& polygon : made.faces) {
            polygon.edgeNormals = 1;
            polygon.normalIndices.assign(polygon.vertexIndices.size(), 0u);
            polygon.uvIndices.edit(0).assign(polygon.vertexIndices.size(), 1u);
            for (std::uint32_t& corner : polygon.vertexIndices)
                corner += 7;
            if (round % 3 == 2)
                polygon.vertexIndices.push_back(0);
        }
        made.vertices.front() = {9, 9, 9};
        if (round % 3 == 2)
            made.vertices.push_back({9, 9, 9});
    }
}

// The closed unit box of shared corners.
TEST(ShapeTrimPlanes, EveryEdgeOfABoxFaceGetsOneClassifiedPlane) {
    const auto inputs = trimPlaneInputsOf(box({0, 0, 0}, {1, 1, 1}), 0.5);
    const Mesh* mesh = inputs->meshes[0].get();
    Shape parent;
    parent.trimPlanes = parentShape()->trimPlanes;
    for (std::size_t f = 0; f < mesh->faces.size(); ++f) {
        std::unique_ptr<Shape> piece = parent.polyToShape(*mesh, mesh->faces[f], f, inputs);
        ASSERT_TRUE(piece);
        ASSERT_EQ(piece->trimPlanes.size(), 4u) << f;
        int horizontal = 0;
        for (const Shape::TrimPlanePtr& plane : piece->trimPlanes) {
            EXPECT_NE(plane->horizontal, plane->vertical);
            EXPECT_FALSE(plane->limited);
            horizontal += plane->horizontal ? 1 : 0;
            // The plane bisects the two faces: 45 degrees against this one.
            const V3 n = plane->normal();
            EXPECT_NEAR(std::fabs(n.z), std::sqrt(0.5f), 1e-5f) << f;
        }
        // In the piece's pivot space the face lies in the xy plane: the edges along x give
        // horizontal planes, those along y vertical ones.
        EXPECT_EQ(horizontal, 2) << f;
    }
    // The inputs hold the one connectivity the six pieces shared.
    EXPECT_EQ(inputs->connectivity.size(), 1u);
    // Size 0 and below: no planes, and the parent's are dropped in every case.
    for (double size : {0.0, -1.0}) {
        const auto sized = trimPlaneInputsOf(box({0, 0, 0}, {1, 1, 1}), size);
        std::unique_ptr<Shape> piece = parent.polyToShape(*sized->meshes[0], sized->meshes[0]->faces[0], 0, sized);
        EXPECT_TRUE(piece->trimPlanes.empty());
    }
}

TEST(ShapeTrimPlanes, CoplanarNeighboursGiveAPlaneFoldedOnesNone) {
    // Face 0 and face 1 share the edge 1-2 and lie in one plane; face 2 shares the edge 0-1 with
    // face 0 but is folded back onto it.
    const auto inputs = trimPlaneInputsOf(meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {0.5f, 0.5f, 0}},
                                                 {face({0, 1, 2}), face({1, 3, 2}), face({1, 0, 4})}),
                                          1.0);
    const Mesh& mesh = *inputs->meshes[0];
    Shape parent;
    std::unique_ptr<Shape> piece = parent.polyToShape(mesh, mesh.faces[0], 0, inputs);
    ASSERT_TRUE(piece);
    ASSERT_EQ(piece->trimPlanes.size(), 1u);
    // Perpendicular to both faces, through their common edge (1, 0, 0)-(1, 1, 0).
    const Matrix<float> p = piece->getPivotMatrix();
    const util::TrimPlane& plane = *piece->trimPlanes[0];
    expectNear(p.transformPoint(plane.edgeStart), {1, 1, 0}, 1e-5f);
    expectNear(p.transformPoint(plane.edgeEnd), {1, 0, 0}, 1e-5f);
    EXPECT_NEAR(std::fabs(p.transformDirection(plane.normal()).x), 1.f, 1e-5f);
}

// An L-shaped prism with outward faces: the top face (0) is an L whose corner 2 is reflex; every
// edge of it borders a wall.
std::unique_ptr<Mesh> lPrism() {
    const Mesh::VertexList base{{0, 0, 0}, {2, 0, 0}, {2, 0, 1}, {1, 0, 1}, {1, 0, 2}, {0, 0, 2}};
    Mesh::VertexList v;
    for (const V3& b : base)
        v.push_back(b);
    for (const V3& b : base)
        v.push_back({b.x, 1.f, b.z});
    Mesh::PolygonList faces{face({11, 10, 9, 8, 7, 6})};
    for (std::uint32_t i = 0; i < 6; ++i)
        faces.push_back(face({(i + 1) % 6, i, 6 + i, 6 + (i + 1) % 6}));
    return meshOf(v, faces);
}

TEST(ShapeTrimPlanes, ConcaveFaceLimitsAndCutsThePlanesAtItsReflexCorner) {
    const auto inputs = trimPlaneInputsOf(lPrism(), 0.5);
    const Mesh& mesh = *inputs->meshes[0];
    ASSERT_TRUE(mesh.isFaceConcave(mesh.faces[0]));
    Shape parent;
    std::unique_ptr<Shape> piece = parent.polyToShape(mesh, mesh.faces[0], 0, inputs);
    ASSERT_TRUE(piece);
    ASSERT_EQ(piece->trimPlanes.size(), 6u);
    int limited = 0;
    for (std::size_t i = 0; i < 6; ++i) {
        const util::TrimPlane& plane = *piece->trimPlanes[i];
        const Mesh& planeMesh = plane.mesh();
        if (!plane.limited) {
            EXPECT_EQ(planeMesh.faces[0].vertexIndices.size(), 4u);
            EXPECT_EQ(planeMesh.vertices.size(), 4u);
            continue;
        }
        ++limited;
        // Cut against its limited neighbour: the quad lost a piece and gained the crossings.
        EXPECT_GT(planeMesh.vertices.size(), 4u) << i;
        EXPECT_GE(planeMesh.faces[0].vertexIndices.size(), 3u);
    }
    // The two edges at the reflex corner run into the face's inside: their planes are limited.
    EXPECT_EQ(limited, 2);
}

// A prism over an outline given in the x-z plane, with outward faces; face 0 is the top.
std::unique_ptr<Mesh> prism(const std::vector<std::pair<float, float>>& outline) {
    Mesh::VertexList v;
    const std::uint32_t n = static_cast<std::uint32_t>(outline.size());
    for (const auto& [x, z] : outline)
        v.push_back({x, 0.f, z});
    for (const auto& [x, z] : outline)
        v.push_back({x, 1.f, z});
    Mesh::IndexList top;
    for (std::uint32_t i = n; i-- > 0;)
        top.push_back(n + i);
    Mesh::PolygonList faces{Mesh::Polygon(top)};
    for (std::uint32_t i = 0; i < n; ++i)
        faces.push_back(face({(i + 1) % n, i, n + i, n + (i + 1) % n}));
    return meshOf(v, faces);
}

TEST(ShapeTrimPlanes, APlaneSqueezedBetweenItsNeighboursIsDropped) {
    // A notch 1e-4 wide cut into a 3 x 3 square: the plane along the notch's bottom is cut by the
    // planes of both notch sides and nothing of it is left.
    testsupport::CapturingLogHandler log;
    mox::setLogLevel(mox::LOG_DEBUG);
    const float half = 5e-5f;
    const auto inputs = trimPlaneInputsOf(
        prism({{0, 0}, {3, 0}, {3, 3}, {1.5f + half, 3}, {1.5f + half, 1}, {1.5f - half, 1}, {1.5f - half, 3}, {0, 3}}),
        8e-4);
    Shape parent;
    std::unique_ptr<Shape> piece = parent.polyToShape(*inputs->meshes[0], inputs->meshes[0]->faces[0], 0, inputs);
    ASSERT_TRUE(piece);
    // The planes are made, and the failure logged, when first read.
    EXPECT_FALSE(logged(log, mox::LOG_DEBUG, L"Some trim planes could not be generated!"));
    EXPECT_EQ(piece->trimPlanes.size(), 7u);
    mox::setLogLevel(mox::LOG_WARNING);
    EXPECT_TRUE(logged(log, mox::LOG_DEBUG, L"Some trim planes could not be generated!"));
    const Matrix<float> p = piece->getPivotMatrix();
    int limited = 0;
    for (const Shape::TrimPlanePtr& plane : piece->trimPlanes) {
        // No plane is left along the notch's bottom (z = 1 in object space).
        EXPECT_FALSE(std::fabs(p.transformPoint(plane->edgeStart).z - 1.f) < 1e-3f &&
                     std::fabs(p.transformPoint(plane->edgeEnd).z - 1.f) < 1e-3f);
        limited += plane->limited ? 1 : 0;
    }
    EXPECT_EQ(limited, 3);
    // With a notch of 0.5 every plane survives.
    const auto wide =
        trimPlaneInputsOf(prism({{0, 0}, {3, 0}, {3, 3}, {1.75f, 3}, {1.75f, 1}, {1.25f, 1}, {1.25f, 3}, {0, 3}}), 8e-4);
    EXPECT_EQ(parent.polyToShape(*wide->meshes[0], wide->meshes[0]->faces[0], 0, wide)->trimPlanes.size(), 8u);
}

} // namespace

namespace {

// Corners of the outline other than edge i's on both sides of the edge's line, in double.
bool straddlesBruteForce(const std::vector<std::pair<float, float>>& outline, std::size_t i) {
    const std::size_t n = outline.size();
    const auto [ax, az] = outline[i];
    const auto [bx, bz] = outline[(i + 1) % n];
    bool left = false, right = false;
    for (std::size_t j = 0; j < n; ++j) {
        if (j == i || j == (i + 1) % n)
            continue;
        const double side =
            (double(bx) - ax) * (double(outline[j].second) - az) - (double(bz) - az) * (double(outline[j].first) - ax);
        left = left || side > 1e-3;
        right = right || side < -1e-3;
    }
    return left && right;
}

} // namespace

// A 400-gon on a circle with every tenth corner pulled in: only the edges next to a dent have
// corners on both sides. Large faces take the hull's shortcut, so it must agree with the plain
// corner test everywhere.
TEST(ShapeTrimPlanes, LimitedPlanesOfALargeDentedRingAgreeWithTheCornerSides) {
    std::vector<std::pair<float, float>> outline;
    const std::size_t n = 400;
    for (std::size_t i = 0; i < n; ++i) {
        const double angle = 6.283185307179586 * double(i) / double(n);
        const double radius = i % 10 == 0 ? 90.0 : 100.0;
        outline.emplace_back(float(radius * std::cos(angle)), float(-radius * std::sin(angle)));
    }
    const auto inputs = trimPlaneInputsOf(prism(outline), 0.01);
    const Mesh& mesh = *inputs->meshes[0];
    ASSERT_TRUE(mesh.isFaceConcave(mesh.faces[0]));
    Shape parent;
    std::unique_ptr<Shape> piece = parent.polyToShape(mesh, mesh.faces[0], 0, inputs);
    ASSERT_TRUE(piece);
    ASSERT_EQ(piece->trimPlanes.size(), n);
    const Matrix<float> p = piece->getPivotMatrix();
    std::size_t limited = 0;
    for (const Shape::TrimPlanePtr& plane : piece->trimPlanes) {
        const V3 start = p.transformPoint(plane->edgeStart), end = p.transformPoint(plane->edgeEnd);
        // The outline edge of the plane: its corners are the plane's edge ends, in either order.
        std::size_t edge = n;
        for (std::size_t i = 0; i < n && edge == n; ++i) {
            const auto& a = outline[i];
            const auto& b = outline[(i + 1) % n];
            auto near = [](const V3& q, const std::pair<float, float>& c) {
                return std::fabs(q.x - c.first) < 1e-3f && std::fabs(q.z - c.second) < 1e-3f;
            };
            if ((near(start, a) && near(end, b)) || (near(start, b) && near(end, a)))
                edge = i;
        }
        ASSERT_LT(edge, n);
        EXPECT_EQ(plane->limited, straddlesBruteForce(outline, edge)) << "edge " << edge;
        limited += plane->limited ? 1 : 0;
    }
    EXPECT_EQ(limited, 80u); // two edges at each of the 40 dents
}

namespace {

// The planes as a plain list, made now: the reference that moves as planes made at once do.
Shape::TrimPlanes madeNow(const Shape::TrimPlanes& planes) {
    const auto copy = std::make_shared<Shape::TrimPlanePtr[]>(planes.size());
    std::copy(planes.begin(), planes.end(), copy.get());
    return Shape::TrimPlanes(copy, planes.size());
}

bool sameBits(const V3& a, const V3& b) {
    return std::memcmp(&a.x, &b.x, sizeof(float)) == 0 && std::memcmp(&a.y, &b.y, sizeof(float)) == 0 &&
           std::memcmp(&a.z, &b.z, sizeof(float)) == 0;
}

void expectSamePlanes(const Shape::TrimPlanes& actual, const Shape::TrimPlanes& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        const util::TrimPlane& a = *actual[i];
        const util::TrimPlane& e = *expected[i];
        EXPECT_TRUE(sameBits(a.edgeStart, e.edgeStart));
        EXPECT_TRUE(sameBits(a.edgeEnd, e.edgeEnd));
        EXPECT_TRUE(sameBits(a.normal(), e.normal()));
        EXPECT_EQ(std::make_tuple(a.horizontal, a.vertical, a.limited),
                  std::make_tuple(e.horizontal, e.vertical, e.limited));
        const Mesh::VertexList& av = a.mesh().vertices;
        const Mesh::VertexList& ev = e.mesh().vertices;
        ASSERT_EQ(av.size(), ev.size());
        for (std::size_t v = 0; v < av.size(); ++v)
            EXPECT_TRUE(sameBits(av[v], ev[v])) << "vertex " << v;
        EXPECT_EQ(a.mesh().faces[0].vertexIndices, e.mesh().faces[0].vertexIndices);
    }
}

// Scope edits that move trim planes, in the order a rule might run them.
void movePivotAndScope(Shape& shape) {
    const Matrix<float> rotation = Matrix<float>::makeRotation(0.f, 17.f, 0.f);
    shape.setPivot(2, 3);
    shape.alignScopeToAxes(rotation);
    shape.setPivot(3, 6);
    shape.alignScopeToAxis(4, rotation);
}

} // namespace

// The top of the L prism has limited planes cut at its reflex corner; its walls have plain ones.
TEST(PendingTrimPlanes, MovesBeforeTheFirstReadGiveThePlanesOfMovesAfterIt) {
    const auto inputs = trimPlaneInputsOf(lPrism(), 0.5);
    const Mesh& mesh = *inputs->meshes[0];
    std::unique_ptr<Shape> parent = parentShape();
    for (std::size_t f : {0u, 2u, 5u}) {
        SCOPED_TRACE(f);
        std::unique_ptr<Shape> atOnce = parent->polyToShape(mesh, mesh.faces[f], f, inputs);
        std::unique_ptr<Shape> pending = parent->polyToShape(mesh, mesh.faces[f], f, inputs);
        ASSERT_TRUE(atOnce && pending);
        atOnce->trimPlanes = madeNow(atOnce->trimPlanes);
        ASSERT_FALSE(atOnce->trimPlanes.empty());
        movePivotAndScope(*atOnce);
        movePivotAndScope(*pending);
        expectSamePlanes(pending->trimPlanes, atOnce->trimPlanes);
        // The moves changed the planes: the comparison is not of unmoved ones.
        EXPECT_FALSE(sameBits(pending->trimPlanes[0]->edgeStart,
                              parent->polyToShape(mesh, mesh.faces[f], f, inputs)->trimPlanes[0]->edgeStart));
    }
}

TEST(PendingTrimPlanes, ChangesToTheSplitShapeAfterThePieceDoNotReachItsPlanes) {
    const auto inputs = trimPlaneInputsOf(lPrism(), 0.5);
    const Mesh& mesh = *inputs->meshes[0];
    std::unique_ptr<Shape> parent = parentShape();
    std::unique_ptr<Shape> twin = parentShape();
    const Shape::TrimPlanes reference = madeNow(parent->polyToShape(mesh, mesh.faces[0], 0, inputs)->trimPlanes);
    std::unique_ptr<Shape> pending = twin->polyToShape(mesh, mesh.faces[0], 0, inputs);
    twin->setGeometry(geometryOf(box({0, 0, 0}, {3, 1, 2})));
    twin->setPivot(2, 5);
    twin->scopeTranslation = {7, -7, 7};
    twin->scopeSize = {3, 3, 3};
    movePivotAndScope(*twin);
    expectSamePlanes(pending->trimPlanes, reference);
}

// Copies of pieces and moved copies, all pending, read first on several threads at once: every
// reader gets the same planes, made once per record.
TEST(PendingTrimPlanes, ConcurrentFirstReadsSeeOnePlaneSet) {
    const auto inputs = trimPlaneInputsOf(lPrism(), 0.5);
    const Mesh& mesh = *inputs->meshes[0];
    std::unique_ptr<Shape> parent = parentShape();
    std::vector<std::unique_ptr<Shape>> shapes;
    for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
        std::unique_ptr<Shape> piece = parent->polyToShape(mesh, mesh.faces[f], f, inputs);
        ASSERT_TRUE(piece);
        auto moved = std::make_unique<Shape>(*piece, false);
        movePivotAndScope(*moved);
        auto copy = std::make_unique<Shape>(*moved, false);
        shapes.push_back(std::move(piece));
        shapes.push_back(std::move(moved));
        shapes.push_back(std::move(copy));
    }
    constexpr std::size_t THREADS = 6;
    std::vector<std::vector<std::vector<const util::TrimPlane*>>> seen(THREADS);
    std::latch start(THREADS);
    std::vector<std::thread> readers;
    for (std::size_t t = 0; t < THREADS; ++t)
        readers.emplace_back([&, t] {
            seen[t].resize(shapes.size());
            start.arrive_and_wait();
            // Each thread starts at another piece, so different pieces of the split are made at once.
            for (std::size_t k = 0; k < shapes.size(); ++k) {
                const std::size_t s = (k + 3 * t) % shapes.size();
                for (const Shape::TrimPlanePtr& plane : shapes[s]->trimPlanes)
                    seen[t][s].push_back(plane.get());
            }
        });
    for (std::thread& reader : readers)
        reader.join();
    for (std::size_t s = 0; s < shapes.size(); ++s) {
        EXPECT_FALSE(seen[0][s].empty()) << s;
        for (std::size_t t = 1; t < THREADS; ++t)
            EXPECT_EQ(seen[t][s], seen[0][s]) << "shape " << s << ", thread " << t;
    }
    // A moved copy's copy shares its record.
    for (std::size_t s = 1; s < shapes.size(); s += 3)
        EXPECT_EQ(seen[0][s + 1], seen[0][s]);
    // And the moved planes are those of planes made at once and moved after.
    std::unique_ptr<Shape> atOnce = parent->polyToShape(mesh, mesh.faces[0], 0, inputs);
    atOnce->trimPlanes = madeNow(atOnce->trimPlanes);
    movePivotAndScope(*atOnce);
    expectSamePlanes(shapes[1]->trimPlanes, atOnce->trimPlanes);
}

// Pending pieces share blocks, several pieces a block: the split's meshes still go once every
// piece has made its planes, or once the unread pieces are gone, and not before.
TEST(PendingTrimPlanes, TheSplitsMeshesGoWithTheLastPendingPiece) {
    for (const bool read : {true, false}) {
        SCOPED_TRACE(read ? "read" : "dropped");
        auto inputs = trimPlaneInputsOf(lPrism(), 0.5);
        const std::weak_ptr<FaceTrimPlaneInputs> watch = inputs;
        const Mesh& mesh = *inputs->meshes[0];
        std::unique_ptr<Shape> parent = parentShape();
        std::vector<std::unique_ptr<Shape>> pieces;
        for (std::size_t f = 0; f < mesh.faces.size(); ++f)
            pieces.push_back(parent->polyToShape(mesh, mesh.faces[f], f, inputs));
        inputs.reset();
        ASSERT_GT(pieces.size(), 4u); // more pieces than one block holds
        for (std::size_t i = 0; i + 1 < pieces.size(); ++i)
            read ? static_cast<void>(pieces[i]->trimPlanes.size()) : pieces[i].reset();
        EXPECT_FALSE(watch.expired());
        if (read)
            EXPECT_FALSE(pieces.back()->trimPlanes.empty());
        else
            pieces.back().reset();
        EXPECT_TRUE(watch.expired());
    }
}

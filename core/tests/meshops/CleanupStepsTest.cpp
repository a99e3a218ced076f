// The per-mesh clean-up steps: small faces, short edges, fold-back corners, collinear vertices
// and duplicate faces.
#include "MeshOpsSupport.h"
#include "util/mesh/MeshMaterial.h"
#include "util/meshops/CornerAngles.h"

#include <boost/dynamic_bitset.hpp>
#include <gtest/gtest.h>

using namespace meshops;

namespace {

// A unit square (area 1), a square of side 0.1 (area 0.01) and a flat triangle (area 0).
Mesh threeSizes() {
    return meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 0, 0}, {5.1f, 0, 0}, {5.1f, 0.1f, 0},
                   {5, 0.1f, 0}, {8, 0, 0}, {9, 0, 0}, {10, 0, 0}},
                  {face({0, 1, 2, 3}), face({4, 5, 6, 7}), face({8, 9, 10})});
}

} // namespace

TEST(RemoveSmallFaces, ThresholdsAndKeep) {
    struct Case {
        float threshold;
        bool keep;
        std::uint64_t removed;
        std::size_t facesLeft, verticesLeft;
    };
    const Case cases[] = {
        {0.f, false, 0, 3, 11},    // nothing, not even the flat triangle
        {1e-6f, false, 1, 2, 8},   // the flat triangle
        {1.f, false, 2, 1, 4},     // the unit square has exactly the threshold's area and stays
        {1.0001f, false, 3, 0, 0},
        {1.f, true, 2, 3, 11},     // emptied records stay, vertices too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threshold);
        Mesh m = threeSizes();
        (void)m.getBoundingBox();
        EXPECT_EQ(m.removeSmallFaces(c.threshold, c.keep), c.removed);
        EXPECT_EQ(m.faces.size(), c.facesLeft);
        EXPECT_EQ(m.vertices.size(), c.verticesLeft);
        if (c.keep) {
            EXPECT_TRUE(m.faces[1].vertexIndices.empty());
            EXPECT_TRUE(m.faces[2].vertexIndices.empty());
            EXPECT_FALSE(m.faces[0].vertexIndices.empty());
            // The cached box was not dropped.
            EXPECT_TRUE(m.cache.boundingBox != nullptr);
        }
    }
}

TEST(SnapShortEdges, Faces) {
    // A, B, C, D with C within the tolerance of B: C takes B's vertex and the repair drops the repeat.
    Mesh quad = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 0.001f, 0}, {0, 1, 0}}, {face({0, 1, 2, 3})});
    EXPECT_EQ(quad.snapShortEdges(0.01f), 1u);
    ASSERT_EQ(quad.faces.size(), 1u);
    EXPECT_EQ(positionsOf(quad, quad.faces[0]), (std::vector<V3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    EXPECT_EQ(quad.vertices.size(), 3u);

    // Every edge short: the face goes and counts its corners.
    Mesh tiny = meshOf({{0, 0, 0}, {1e-4f, 0, 0}, {0, 1e-4f, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}},
                       {face({0, 1, 2}), face({3, 4, 5})});
    EXPECT_EQ(tiny.snapShortEdges(0.01f), 3u);
    EXPECT_EQ(tiny.faces.size(), 1u);
    EXPECT_EQ(tiny.vertices.size(), 3u);

    // A mesh with points is left alone, faces and all.
    Mesh pointed = tiny;
    pointed.faces.push_back(face({0, 1, 2}));
    pointed.points.push_back(Mesh::Polygon(0u, V3(0, 1, 0)));
    const std::size_t before = pointed.faces.size();
    EXPECT_EQ(pointed.snapShortEdges(10.f), 0u);
    EXPECT_EQ(pointed.faces.size(), before);
}

TEST(SnapShortEdges, EdgeMeshesKeepTheirMaterials) {
    const util::Material red = coloured(0.9), blue = coloured(0.1);
    struct Case {
        const char* name;
        std::vector<util::Material> materials; // per edge record
        std::size_t ranges;                   // left in the table
    };
    const Case cases[] = {
        {"two materials", {red, red, blue, blue}, 2},
        {"one left", {red, blue, red, red}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m("e");
        m.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1e-4f, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
        // Record 1 is short; a record of one corner has no length and stays uncounted.
        m.edges = {Mesh::Polygon(0, 1, {}), Mesh::Polygon(1, 2, {}), Mesh::Polygon(2, 3, {}), Mesh::Polygon(4, 5, {})};
        m.edges.push_back(Mesh::Polygon(5u, V3{}));
        for (std::uint32_t e = 0; e < c.materials.size(); ++e) {
            m.faceRangeStarts.push_back(e);
            m.faceRangeMaterials.push_back(c.materials[e]);
        }
        EXPECT_EQ(m.snapShortEdges(0.01f), 1u);
        ASSERT_EQ(m.edges.size(), 4u);
        EXPECT_EQ(m.faceRangeMaterials.size(), c.ranges);
        EXPECT_EQ(m.faceRangeStarts.size(), c.ranges);
        for (std::size_t kept = 0, old = 0; old < c.materials.size(); ++old) {
            if (old == 1)
                continue;
            EXPECT_TRUE(util::haveEqualOwnValues(m.getFaceMaterial(kept), c.materials[old])) << old;
            ++kept;
        }
        if (c.ranges == 0) {
            EXPECT_TRUE(util::haveEqualOwnValues(m.material, red));
        }
    }
}

TEST(RemoveCollinearCorners, OnlyFoldBacksGo) {
    // A straight mid-side corner stays at any tolerance below 180.
    Mesh straight = meshOf({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, {face({0, 1, 2, 3, 4})});
    EXPECT_EQ(straight.removeCollinearCorners(10.f), 0u);
    EXPECT_EQ(straight.faces[0].vertexIndices.size(), 5u);

    // (0, 3) folds back onto the side from (0, 2) to (0, 0).
    Mesh spike = meshOf({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 3, 0}}, {face({0, 1, 2, 3, 4})});
    EXPECT_EQ(spike.removeCollinearCorners(0.26f), 1u);
    EXPECT_EQ(positionsOf(spike, spike.faces[0]), (std::vector<V3>{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}));
    EXPECT_EQ(spike.vertices.size(), 4u);

    // A folded triangle goes whole and counts 3.
    Mesh folded = meshOf({{0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}},
                         {face({0, 1, 2}), face({3, 4, 5})});
    EXPECT_EQ(folded.removeCollinearCorners(0.26f), 3u);
    EXPECT_EQ(folded.faces.size(), 1u);
}

TEST(ComputeCornerAngles, ExactDegrees) {
    // A right angle and a 45-degree corner, not rounded to whole degrees.
    const Mesh m = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {face({0, 1, 2})});
    std::vector<float> angles;
    util::computeCornerAngles(m.faces[0].vertexIndices, m.vertices, angles);
    ASSERT_EQ(angles.size(), 3u);
    EXPECT_NEAR(angles[0], 90.f, 1e-4f);
    EXPECT_NEAR(angles[1], 45.f, 1e-4f);
    EXPECT_NEAR(angles[2], 45.f, 1e-4f);
    const Mesh skew = meshOf({{0, 0, 0}, {1, 0, 0}, {0.3f, 1, 0}}, {face({0, 1, 2})});
    util::computeCornerAngles(skew.faces[0].vertexIndices, skew.vertices, angles);
    EXPECT_NEAR(angles[0], 73.30076f, 1e-3f);
}

namespace {

// Two unit squares side by side; vertex 5 at (1 + dx, 0.5) sits on their common side.
Mesh twoSquaresWithMidVertex(float dx) {
    return meshOf({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1 + dx, 0.5f, 0}, {0, 1, 0}},
                  {face({0, 1, 5, 4, 6}), face({1, 2, 3, 4, 5})});
}

} // namespace

TEST(RemoveCollinearVertices, StraightVerticesLeaveEveryFace) {
    struct Case {
        float dx, tolerance;
        std::uint64_t removed;
    };
    // dx = 0.5 tan(0.15 degrees) turns the corner to 179.7 degrees.
    const float bent = 0.5f * std::tan(0.15f * 3.14159265f / 180.f);
    const Case cases[] = {{0.f, 0.2f, 2}, {bent, 0.2f, 0}, {bent, 0.5f, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tolerance);
        Mesh m = twoSquaresWithMidVertex(c.dx);
        EXPECT_EQ(m.removeCollinearVertices(c.tolerance, false), c.removed);
        const std::size_t corners = c.removed == 0 ? 5u : 4u;
        EXPECT_EQ(m.faces[0].vertexIndices.size(), corners);
        EXPECT_EQ(m.faces[1].vertexIndices.size(), corners);
        EXPECT_EQ(m.vertices.size(), c.removed == 0 ? 7u : 6u);
        EXPECT_FALSE(hasVertexAt(m, {1 + c.dx, 0.5f, 0}) && c.removed != 0);
    }
}

TEST(RemoveCollinearVertices, NeighboursBoundaryAndTextures) {
    // Three faces meet at vertex 1 along the line 0-1-2 with no third neighbour: it leaves all.
    Mesh book = meshOf({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}, {1, 0, 1}, {1, -1, 0}},
                       {face({0, 1, 2, 3}), face({2, 1, 0, 4}), face({0, 1, 2, 5})});
    EXPECT_EQ(book.removeCollinearVertices(0.2f, false), 3u);
    for (const Mesh::Polygon& f : book.faces)
        EXPECT_EQ(f.vertexIndices.size(), 3u);

    // A third neighbour (vertex 7) keeps the vertex.
    Mesh fan = twoSquaresWithMidVertex(0.f);
    fan.vertices.push_back({1.5f, 0.5f, 0});
    fan.faces[1] = face({1, 2, 3, 7, 5});
    fan.faces.push_back(face({5, 7, 3, 4}));
    fan.updateFaceNormals();
    EXPECT_EQ(fan.removeCollinearVertices(0.2f, false), 0u);

    // keepBoundary keeps a straight vertex on an open border.
    for (const bool keep : {true, false}) {
        Mesh square = meshOf({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, {face({0, 1, 2, 3, 4})});
        EXPECT_EQ(square.removeCollinearVertices(0.2f, false, nullptr, keep), keep ? 0u : 1u);
    }

    // Coordinates bending at the vertex block it in both faces, and only when respected.
    for (const float bend : {0.f, 0.01f}) {
        Mesh m = twoSquaresWithMidVertex(0.f);
        m.uvSets[0] = {{0, 0}, {1, 0}, {1, 0.5f + bend}, {0, 1}, {1, 1}};
        m.faces[0].uvIndices.edit(0) = {0, 1, 2, 4, 3};
        EXPECT_EQ(m.removeCollinearVertices(0.2f, true), bend == 0.f ? 2u : 0u) << bend;
        EXPECT_EQ(twoSquaresWithMidVertex(0.f).removeCollinearVertices(0.2f, false), 2u);
    }

    // A triangle whose straight corner qualifies empties and goes, counting once.
    Mesh sliver = meshOf({{0, 0, 0}, {1, 1e-4f, 0}, {2, 0, 0}}, {face({0, 1, 2})});
    EXPECT_EQ(sliver.removeCollinearVertices(0.5f, false), 1u);
    EXPECT_TRUE(sliver.faces.empty());
}

namespace {

Mesh squareAnd(std::initializer_list<std::uint32_t> copy) {
    return meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {face({0, 1, 2, 3}), face(copy)});
}

} // namespace

TEST(RemoveDuplicateFaces, ModesOrientationsAndStarts) {
    struct Case {
        const char* name;
        std::initializer_list<std::uint32_t> copy;
        int mode;
        std::uint64_t removed;
    };
    const Case cases[] = {
        {"reversed, mode 0", {3, 2, 1, 0}, 0, 2}, {"reversed, mode 2", {3, 2, 1, 0}, 2, 1},
        {"same, mode 0", {0, 1, 2, 3}, 0, 0},     {"same, mode 2", {0, 1, 2, 3}, 2, 1},
        {"same, other start", {2, 3, 0, 1}, 2, 1}, {"reversed, other start", {1, 0, 3, 2}, 0, 2},
        {"other cycle", {0, 2, 1, 3}, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m = squareAnd(c.copy);
        EXPECT_EQ(m.removeDuplicateFaces(c.mode, false), c.removed);
        EXPECT_EQ(m.faces.size(), 2 - c.removed);
        if (c.removed == 1) {
            EXPECT_EQ(m.faces[0].vertexIndices, (Mesh::IndexList{0, 1, 2, 3}));
        }
    }
}

TEST(RemoveDuplicateFaces, TexturesMaterialsHolesAndRepeatedVertices) {
    // With texture coordinates respected, copies 0.001 apart stay and 0.0005 apart go.
    for (const float offset : {0.001f, 0.0005f}) {
        Mesh m = squareAnd({0, 1, 2, 3});
        m.uvSets[0] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {offset, 0}};
        m.faces[0].uvIndices.edit(0) = {0, 1, 2, 3};
        m.faces[1].uvIndices.edit(0) = {4, 1, 2, 3};
        EXPECT_EQ(m.removeDuplicateFaces(2, true), offset == 0.001f ? 0u : 1u) << offset;
    }
    Mesh coloured2 = squareAnd({0, 1, 2, 3});
    coloured2.faceRangeStarts = {0, 1};
    coloured2.faceRangeMaterials = {coloured(0.2), coloured(0.7)};
    EXPECT_EQ(coloured2.removeDuplicateFaces(2, true), 0u);
    EXPECT_EQ(coloured2.removeDuplicateFaces(2, false), 1u);

    // The later copy takes its hole along; hole faces are not compared.
    Mesh holed = meshOf({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {1, 2, 0}, {2, 2, 0}, {2, 1, 0}},
                        {face({0, 1, 2, 3}), face({0, 1, 2, 3}), face({4, 5, 6, 7}), face({4, 5, 6, 7})},
                        {1, 2, Mesh::HOLE_END});
    EXPECT_EQ(holed.removeDuplicateFaces(2, false), 1u);
    ASSERT_EQ(holed.faces.size(), 2u);
    EXPECT_TRUE(holed.holes.empty());

    // A face through one vertex twice is listed twice there but is no copy of itself.
    Mesh bowTie = meshOf({{0, 0, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {-1, -1, 0}}, {face({0, 1, 2, 0, 3, 4})});
    EXPECT_EQ(bowTie.removeDuplicateFaces(2, false), 0u);
    EXPECT_EQ(bowTie.faces.size(), 1u);
}

TEST(RemoveDegenerateCorners, SpikesGoSquaresStay) {
    // Corner (1, 0) is a spike: its next corner lies 1e-4 off the line back to its previous one.
    Mesh spike = meshOf({{0, 0, 0}, {1, 0, 0}, {0.5f, 1e-4f, 0}, {0.5f, 1, 0}}, {face({0, 1, 2, 3})});
    spike.removeDegenerateCorners(8e-4f);
    ASSERT_EQ(spike.faces.size(), 1u);
    EXPECT_EQ(positionsOf(spike, spike.faces[0]), (std::vector<V3>{{0, 0, 0}, {0.5f, 1e-4f, 0}, {0.5f, 1, 0}}));
    EXPECT_EQ(spike.vertices.size(), 3u);

    Mesh square = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {face({0, 1, 2, 3})});
    square.removeDegenerateCorners(8e-4f);
    EXPECT_EQ(square.faces[0].vertexIndices, (Mesh::IndexList{0, 1, 2, 3}));

    // A polygon that would keep two corners is emptied.
    Mesh::VertexList flat{{0, 0, 0}, {1, 0, 0}, {2, 1e-5f, 0}};
    Mesh::Polygon sliver = face({0, 1, 2});
    EXPECT_TRUE(Mesh::Polygon::removeDegenerateCorners(flat, sliver, 6.4e-7f));
    EXPECT_TRUE(sliver.vertexIndices.empty());
    // Only selected vertices are candidates.
    Mesh::Polygon kept = face({0, 1, 2});
    const util::VertexSelection none(3);
    EXPECT_FALSE(Mesh::Polygon::removeDegenerateCorners(flat, kept, 6.4e-7f, &none));
    EXPECT_EQ(kept.vertexIndices.size(), 3u);
}

namespace {

// Rectangle (0, 0)-(1, 2) and unit square (1, 0)-(2, 1) sharing the vertex (1, 0); vertices 7 to
// 10 are a hole in the square.
Mesh rectangleAndSquare() {
    return meshOf({{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1.25f, 0.25f, 0},
                   {1.25f, 0.75f, 0}, {1.75f, 0.75f, 0}, {1.75f, 0.25f, 0}},
                  {face({0, 1, 2, 3}), face({1, 4, 5, 6}), face({7, 8, 9, 10})}, {1, 2, Mesh::HOLE_END});
}

} // namespace

TEST(JoinFacesAlongOverlappingEdges, TJunctionJoins) {
    Mesh m = rectangleAndSquare();
    EXPECT_EQ(m.joinFacesAlongOverlappingEdges({{0, 1, 2}}, 8e-4f, 3.1372292f), 1u);
    ASSERT_EQ(m.faces.size(), 2u);
    EXPECT_EQ(positionsOf(m, m.faces[0]),
              (std::vector<V3>{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}));
    // The absorbed square's hole now belongs to the joined face.
    EXPECT_EQ(m.holes, (Mesh::IndexList{0, 1, Mesh::HOLE_END}));
    EXPECT_NEAR(cgalArea(m), 3.0 - 0.25, 1e-5);
    // Faces of different groups are not joined.
    Mesh apart = rectangleAndSquare();
    EXPECT_EQ(apart.joinFacesAlongOverlappingEdges({{0}, {1}}, 8e-4f, 3.1372292f), 0u);
}

TEST(JoinFacesAlongOverlappingEdges, NoJoin) {
    // Edges meeting end to end on one line.
    Mesh touching = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {1.5f, -1, 0}},
                           {face({0, 1, 2, 3}), face({1, 5, 4})});
    EXPECT_EQ(touching.joinFacesAlongOverlappingEdges({{0, 1}}, 8e-4f, 3.1372292f), 0u);
    // A hole is not joined with a face.
    Mesh holed = rectangleAndSquare();
    holed.holes = {0, 1, Mesh::HOLE_END};
    EXPECT_EQ(holed.joinFacesAlongOverlappingEdges({{0, 1}}, 8e-4f, 3.1372292f), 0u);
    // The square runs through the rectangle's corner (0, 2) too: the join would repeat it.
    Mesh twice = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 0}, {2, 0, 0}, {1, 1, 0}},
                        {face({0, 1, 2, 3}), face({1, 4, 3, 5})});
    const Mesh::IndexList before = twice.faces[0].vertexIndices;
    EXPECT_EQ(twice.joinFacesAlongOverlappingEdges({{0, 1}}, 8e-4f, 3.1372292f), 0u);
    EXPECT_EQ(twice.faces[0].vertexIndices, before);
    EXPECT_EQ(twice.faces.size(), 2u);
}

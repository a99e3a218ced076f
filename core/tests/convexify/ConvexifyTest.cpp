// convexify from assembled rules on flat faces in the x-z plane (facing +y): faces left alone,
// concave faces and faces with holes cut with their attributes carried over, length limits, and
// what is dropped or reported.
#include "builtins/Convexify.h"
#include "../mesh/MeshTestSupport.h"
#include "shape/Shape.h"
#include "testsupport/RuleRunner.h"
#include "util/mesh/CoreGeometry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace meshtest;

using testsupport::startRule;

// Instruction text spliced into the body of the rule that startRule assembles. This form passes no
// limit, so it is the baseline the limited cases are compared with.
const std::string CONVEXIFY = "    invokestatic builtin:convexify()V\n";
// Pushes the limit as a double before the call, because the (D) form takes it from the operand
// stack. std::to_string writes six decimals, so 0.5 becomes "0.500000" and a limit finer than that
// would be rounded.
std::string convexifyWithin(double limit) {
    return "    ldc2_w " + std::to_string(limit) + "\n    invokestatic builtin:convexify(D)V\n";
}

// Gives the shape its own copies of the meshes, so a test's local Mesh stays unchanged. The scope
// is fitted only after the geometry is set, since it is derived from it; the coordinate checks
// below rely on that fit.
void putMeshes(Shape& shape, const std::vector<Mesh>& meshes) {
    CoreGeometry::MeshList list;
    for (const Mesh& m : meshes)
        list.push_back(std::make_unique<Mesh>(m));
    shape.setGeometry(CoreGeometryRef(new CoreGeometry("g", std::move(list))));
    shape.adaptScopeToGeometry();
}

// Plane point (u, v) on the x-z plane so that counter-clockwise rings face +y.
V3 onPlane(float u, float v) {
    // Negating v is what turns the face up: (0,0), (1,0), (1,1) become (0,0,0), (1,0,0), (1,0,-1),
    // and the cross product of the two edges is (0,1,0). With +v the same ring would face -y.
    return {u, 0.f, -v};
}

// A face per ring (the first the outer face, the others its holes, given clockwise).
Mesh planarMesh(const std::vector<std::vector<std::pair<float, float>>>& rings) {
    // Corners are not shared between rings: each corner's index is the vertex count just before it
    // is appended, so face i holds exactly the points of ring i.
    Mesh::VertexList v;
    Mesh::PolygonList faces;
    Mesh::IndexList holes;
    for (const auto& r : rings) {
        Mesh::IndexList corners;
        for (const auto& [u, w] : r) {
            corners.push_back(static_cast<std::uint32_t>(v.size()));
            v.push_back(onPlane(u, w));
        }
        faces.emplace_back(corners);
    }
    // The hole list names the outer face, then its hole faces, then the end mark. Two rings give
    // 0, 1, HOLE_END, which is why the loop runs one step past the last ring. A single ring leaves
    // the list empty, meaning no holes.
    if (rings.size() > 1)
        for (std::uint32_t i = 0; i <= rings.size(); ++i)
            holes.push_back(i == rings.size() ? Mesh::HOLE_END : i);
    return meshOf(v, faces, holes);
}

// Counter-clockwise, with one reflex corner at (1,1). The straight cuts from there to (1,0) and to
// (0,1) are both 1 long, and either leaves two convex pieces. The area is 4 - 1 = 3.
const std::vector<std::pair<float, float>> L_RING{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
const std::vector<std::pair<float, float>> SQUARE{{0, 0}, {4, 0}, {4, 4}, {0, 4}};
// Runs clockwise, against SQUARE, as planarMesh expects of a hole. It removes 2 x 2 from 4 x 4,
// leaving 12.
const std::vector<std::pair<float, float>> SQUARE_HOLE{{1, 1}, {1, 3}, {3, 3}, {3, 1}};

// The meshes in the scope frame, scaled by the scope size.
std::vector<Mesh> scopeMeshes(const Shape& s) {
    // Stored vertices need not be in scope units, so both the geometry-to-scope transform and the
    // scope size go into one matrix. Areas and positions can then be compared with the input's
    // numbers, measured from the scope's origin.
    Matrix<float> m;
    Matrix<float>::multiply(m, s.getSizeMatrix(), s.geometry->getGeometryToScopeTrafo());
    std::vector<Mesh> out;
    for (const auto& mesh : s.geometry->meshes)
        out.emplace_back(*mesh, m);
    return out;
}

// The expectations are non-fatal, so each concave face is reported and the calling test goes on.
void expectConvexWithoutHoles(const Mesh& m) {
    EXPECT_TRUE(m.holes.empty());
    for (const Mesh::Polygon& f : m.faces)
        EXPECT_FALSE(m.isFaceConcave(f));
}

// Narrows character by character, which keeps ASCII only; enough here, as the result is just
// printed when an assertion fails.
std::string text(const std::wstring& w) {
    return std::string(w.begin(), w.end());
}

// Comparing the pointer, not the contents, shows that no equal copy was put in place of the
// geometry.
TEST(Convexify, ConvexFacesWithoutHolesLeaveTheGeometryAlone) {
    auto r = startRule(CONVEXIFY);
    putMeshes(r->shape, {cube()});
    const CoreGeometry* before = r->shape.geometry.get();
    Processor& p = r->run("Start");
    ASSERT_EQ(p.error, 0) << text(p.errorText);
    EXPECT_EQ(p.shapeStack.back()->geometry.get(), before);
    EXPECT_TRUE(p.lumoErrors.empty());
}

TEST(Convexify, TheLBecomesTwoFacesCarryingMaterialNormalsAndCoordinates) {
    Mesh l = planarMesh({L_RING});
    l.material = coloured(0.3);
    // Corner normals tilted away from the face normal and coordinates (u, v) / 2 of the plane.
    Mesh::Polygon& f = l.faces[0];
    // Each corner gets its own normal and coordinate, so both index lists stay parallel to
    // vertexIndices. Were they shared, a mix-up of corners during the cut could go unnoticed.
    for (std::size_t c = 0; c < f.vertexIndices.size(); ++c) {
        const V3& v = l.vertices[f.vertexIndices[c]];
        f.normalIndices.push_back(static_cast<std::uint32_t>(l.normals.size()));
        V3 n(0.1f, 1.f, 0.f);
        n.normalize();
        l.normals.push_back(n);
        f.uvIndices.edit(0).push_back(static_cast<std::uint32_t>(l.uvSets[0].size()));
        l.uvSets[0].emplace_back(v.x / 2.f, -v.z / 2.f);
    }
    auto r = startRule(CONVEXIFY);
    putMeshes(r->shape, {l});
    Processor& p = r->run("Start");
    ASSERT_EQ(p.error, 0) << text(p.errorText);
    const Shape& s = *p.shapeStack.back();
    EXPECT_EQ(s.geometry->name, "SplitToConvex");
    ASSERT_EQ(s.geometry->meshes.size(), 1u);
    const Mesh& out = *s.geometry->meshes[0];
    EXPECT_EQ(out.name, "m");
    ASSERT_EQ(out.faces.size(), 2u);
    const std::vector<Mesh> scoped = scopeMeshes(s);
    expectConvexWithoutHoles(scoped[0]);
    EXPECT_NEAR(scoped[0].getArea(), 3.0, 1e-5);
    // Material, normals and coordinates are checked on both pieces, including corners where the
    // cut meets the outline.
    for (std::size_t i = 0; i < out.faces.size(); ++i) {
        const Mesh::Polygon& g = out.faces[i];
        EXPECT_TRUE(out.getFaceMaterial(i).ownValues() == l.material.ownValues());
        ASSERT_EQ(g.normalIndices.size(), g.vertexIndices.size());
        ASSERT_EQ(g.uvIndices[0].size(), g.vertexIndices.size());
        for (std::size_t c = 0; c < g.vertexIndices.size(); ++c) {
            // The flat shape's scope has no height, so its size matrix keeps only the normals' y.
            const V3& n = out.normals[g.normalIndices[c]];
            // The tilted input normal has y of about 0.995, outside this tolerance, so the check
            // passes only once the x part is gone and the normal has length 1 again.
            EXPECT_NEAR(n.y, 1.f, 1e-5);
            // The position comes from the scoped copy but the index from the stored face, which
            // works because the transformed copy keeps the vertex order.
            const V3& v = scoped[0].vertices[g.vertexIndices[c]];
            const util::Vector2<float>& uv = out.uvSets[0][g.uvIndices[0][c]];
            EXPECT_NEAR(uv.x, v.x / 2.f, 1e-4);
            EXPECT_NEAR(uv.y, 1.f - v.z / 2.f, 1e-4); // the scope starts at z = -2
        }
    }
}

// Areas are outer minus hole: 16 - 4 = 12 for the square, 24 - 2 = 22 for the triangle. They must
// hold whether the hole is cut away or kept, so a lost or overlapping piece shows up even when
// every face is convex.
TEST(Convexify, HolesAreCutAwayUnlessNoCutIsShortEnough) {
    struct Case {
        const char* name;
        std::vector<std::vector<std::pair<float, float>>> rings;
        std::string code;
        double area;
        bool keepsHole;
    };
    // The last two rows fix the meaning of the limit: 0 and -1 both forbid all cuts, and a
    // negative value does not stand for "no limit".
    const Case cases[] = {
        {"square hole", {SQUARE, SQUARE_HOLE}, CONVEXIFY, 12.0, false},
        {"triangle with a hole", {{{0, 0}, {8, 0}, {4, 6}}, {{3, 1}, {3, 2}, {5, 2}, {5, 1}}}, CONVEXIFY, 22.0, false},
        {"convexify(0)", {SQUARE, SQUARE_HOLE}, convexifyWithin(0.0), 12.0, true},
        {"negative limit", {SQUARE, SQUARE_HOLE}, convexifyWithin(-1.0), 12.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = startRule(c.code);
        putMeshes(r->shape, {planarMesh(c.rings)});
        const CoreGeometry* before = r->shape.geometry.get();
        Processor& p = r->run("Start");
        ASSERT_EQ(p.error, 0) << text(p.errorText);
        const Shape& s = *p.shapeStack.back();
        // A face with a hole gets new geometry even when nothing could be cut, unlike the convex
        // faces in the first test.
        EXPECT_NE(s.geometry.get(), before);
        const std::vector<Mesh> scoped = scopeMeshes(s);
        ASSERT_EQ(scoped.size(), 1u);
        EXPECT_NEAR(scoped[0].getArea(), c.area, 1e-4);
        EXPECT_EQ(countHoles(s), c.keepsHole ? 1u : 0u);
        if (!c.keepsHole)
            expectConvexWithoutHoles(scoped[0]);
    }
}

// 0.5 is shorter than the two cuts of length 1, so the face keeps its 6 corners. Only the
// geometry's name tells that it was rebuilt.
TEST(Convexify, ALimitBelowBothCutsRebuildsTheLUncut) {
    auto r = startRule(convexifyWithin(0.5));
    putMeshes(r->shape, {planarMesh({L_RING})});
    Processor& p = r->run("Start");
    ASSERT_EQ(p.error, 0) << text(p.errorText);
    const Shape& s = *p.shapeStack.back();
    EXPECT_EQ(s.geometry->name, "SplitToConvex");
    ASSERT_EQ(s.geometry->meshes.size(), 1u);
    ASSERT_EQ(s.geometry->meshes[0]->faces.size(), 1u);
    EXPECT_EQ(s.geometry->meshes[0]->faces[0].vertexIndices.size(), 6u);
}

// The edge mesh vanishes without a message, while the two-corner face is reported. Neither stops
// the rule: p.error stays 0 and the report goes to lumoErrors.
TEST(Convexify, EdgeMeshesAndShortFacesAreDropped) {
    Mesh edges("edges");
    edges.vertices = {{0, 0, 0}, {1, 0, 0}};
    edges.edges = {Mesh::Polygon(0, 1, V3(0, 1, 0))};
    Mesh l = planarMesh({L_RING});
    // Reuses two of the L's vertices and comes after it in the same mesh, so the final count of 2
    // faces shows that the bad face costs the L none of its pieces.
    l.faces.push_back(face({0, 1}));
    auto r = startRule(CONVEXIFY);
    putMeshes(r->shape, {edges, l});
    Processor& p = r->run("Start");
    ASSERT_EQ(p.error, 0) << text(p.errorText);
    ASSERT_EQ(p.lumoErrors.size(), 1u);
    EXPECT_EQ(p.lumoErrors[0]->getMessage(),
              L"[Method: 'Start'] convexify(): splitToConvexPolys() failed (invalid Polygon - only 2 vertices).");
    const Shape& s = *p.shapeStack.back();
    ASSERT_EQ(s.geometry->meshes.size(), 1u);
    EXPECT_EQ(s.geometry->meshes[0]->name, "m");
    EXPECT_EQ(s.geometry->meshes[0]->faces.size(), 2u);
}

} // namespace

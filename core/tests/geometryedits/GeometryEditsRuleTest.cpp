// The geometry clean-up, reset and normal builtins called from assembled rules. Every case also
// checks that the geometry the runner's shape shares with the processor stays untouched.
#include "../meshops/MeshOpsSupport.h"
#include "shape/Shape.h"
#include "testsupport/RuleRunner.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"
#include "util/mesh/MeshMaterial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using namespace meshops;

// Assembles a class whose single rule Start runs the given code and then returns. The code must
// consist of whole lines, each ending in a newline, because "return" is appended directly after
// it. Snippets can therefore be joined with +.
std::unique_ptr<testsupport::RuleRunner> startRule(const std::string& code) {
    return std::make_unique<testsupport::RuleRunner>(
        "class R\ncompiler-version 1.16\npool rule:Start()V\nmethod Start ()V\n  is-rule\n  code\n" + code +
        "    return\n  end\nend\n");
}

// The selector is pushed before the tolerance, in the order of the builtin's signature.
// std::to_string writes six decimals, so finer tolerances would be lost.
std::string cleanup(const std::string& selector, double tolerance) {
    return "    getstatic enum:ComponentSelector." + selector + "\n    ldc2_w " + std::to_string(tolerance) +
           "\n    invokestatic builtin:cleanupGeometry(Lcom/vorn/rx/ComponentSelector;D)V\n";
}

std::string withDouble(const std::string& builtin, double value) {
    return "    ldc2_w " + std::to_string(value) + "\n    invokestatic builtin:" + builtin + "(D)V\n";
}

std::string setNormals(const std::string& mode) {
    return "    getstatic enum:NormalsMode." + mode +
           "\n    invokestatic builtin:setNormals(Lcom/vorn/rx/NormalsMode;)V\n";
}

std::string noArguments(const std::string& builtin) {
    return "    invokestatic builtin:" + builtin + "()V\n";
}

// The mesh is copied, so callers can go on comparing with their own. The scope is fitted after the
// geometry is set because it takes its size from it.
void putMesh(Shape& shape, Mesh mesh) {
    shape.setGeometry(CoreGeometryRef(new CoreGeometry("g", std::make_unique<Mesh>(mesh))));
    shape.adaptScopeToGeometry();
}

// A 4 x 4 square whose side x = 4 bends by atan(dx) on each side at (4 + 2 dx, 2).
Mesh bentSquare(float dx) {
    // Vertex 2 is the bent corner. With dx = 0.07 it lies at x = 4.14, and the two sides meeting
    // there are each 4 degrees off the straight line, 8 together.
    return meshOf({{0, 0, 0}, {4, 0, 0}, {4 + 2 * dx, 0, 2}, {4, 0, 4}, {0, 0, 4}}, {face({0, 1, 2, 3, 4})});
}

// The shape on top of the stack after the run. The reference belongs to the processor, so the
// runner has to stay alive while it is used.
const Shape& result(Processor& p) {
    return *p.shapeStack.back();
}

// Narrows character by character, which suits the plain ASCII messages printed here when a run
// fails.
std::string text(const std::wstring& w) {
    return std::string(w.begin(), w.end());
}

} // namespace

TEST(GeometryEditsRule, CleanupClampsItsToleranceAndCopiesSharedGeometry) {
    const float dx = std::tan(4.f * 3.14159265f / 180.f); // 8 degrees off straight
    struct Case {
        double tolerance;
        std::size_t vertices;
    };
    // -5 must give what 0 gives, keeping the corner that is 8 degrees off, and 7 what 1 gives,
    // dropping it. The ends of the range are thus tested from both sides.
    const Case cases[] = {{-5.0, 5}, {0.0, 5}, {1.0, 4}, {7.0, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tolerance);
        auto r = startRule(cleanup("vertices", c.tolerance));
        putMesh(r->shape, bentSquare(dx));
        // The raw pointer stays valid after the run because the runner's shape still holds the
        // geometry. The other tests use it the same way, to see whether the result is still the
        // same object and whether the original was altered.
        CoreGeometry* shared = r->shape.geometry.get();
        Processor& p = r->run("Start");
        ASSERT_EQ(p.error, 0) << text(p.errorText);
        const Shape& s = result(p);
        EXPECT_EQ(s.geometry->meshes[0]->vertices.size(), c.vertices);
        // A clean-up that removes nothing must leave the shared object in place; one that removes
        // a vertex must work on a copy.
        EXPECT_EQ(s.geometry.get() == shared, c.vertices == 5);
        EXPECT_EQ(shared->meshes[0]->vertices.size(), 5u);
        // The scope wraps the cleaned geometry: the bent corner is gone in x.
        EXPECT_NEAR(s.scopeSize.x, c.vertices == 5 ? 4 + 2 * dx : 4.f, 1e-5f);
    }
}

TEST(GeometryEditsRule, CleanupThatWouldDeleteEverythingKeepsTheGeometry) {
    auto r = startRule(cleanup("all", 0.0));
    // A lone triangle with legs of 0.0005, small enough for the clean-up to remove even at
    // tolerance 0, which would leave no face at all.
    putMesh(r->shape, meshOf({{0, 0, 0}, {5e-4f, 0, 0}, {0, 0, 5e-4f}}, {face({0, 2, 1})}));
    CoreGeometry* shared = r->shape.geometry.get();
    Processor& p = r->run("Start");
    ASSERT_EQ(p.error, 0) << text(p.errorText);
    // The refusal is reported as one logged message while the error code stays 0, so the rule runs
    // on.
    ASSERT_EQ(p.lumoErrors.size(), 1u);
    EXPECT_EQ(p.lumoErrors[0]->getMessage(), L"[Method: 'Start'] cleanupGeometry(): Whole geometry deleted, "
                                             L"ignoring operation (keeping original geometry).");
    EXPECT_EQ(result(p).geometry.get(), shared);
    EXPECT_EQ(shared->meshes[0]->faces.size(), 1u);
}

TEST(GeometryEditsRule, ReduceKeepsItsShareOfVertices) {
    // A closed pentagonal prism (10 vertices) and a tetrahedron (4).
    Mesh prism("prism");
    // Even indices form the lower ring and odd ones the upper ring: corner k has vertices 2k and
    // 2k + 1.
    for (int k = 0; k < 5; ++k) {
        const float a = 2.f * 3.14159265f * float(k) / 5.f;
        prism.vertices.push_back({std::cos(a), 0, std::sin(a)});
        prism.vertices.push_back({std::cos(a), 1, std::sin(a)});
    }
    for (std::uint32_t k = 0; k < 5; ++k) {
        const std::uint32_t n = (k + 1) % 5;
        // Side k goes up at corner k and down at the next one. For k = 4, n wraps to 0 and the
        // face is 8, 9, 1, 0.
        prism.faces.push_back(face({2 * k, 2 * k + 1, 2 * n + 1, 2 * n}));
    }
    // The lower cap faces down and the upper one runs backwards to face up. Every edge is then
    // used once in each direction, which keeps the prism closed and consistently wound.
    prism.faces.push_back(face({0, 2, 4, 6, 8}));
    prism.faces.push_back(face({9, 7, 5, 3, 1}));
    prism.updateFaceNormals();
    const Mesh tetrahedron =
        meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {face({0, 2, 1}), face({0, 1, 3}), face({0, 3, 2}),
                                                             face({1, 2, 3})});
    struct Case {
        const char* name;
        // A reference, so prism and tetrahedron must outlive the table of cases.
        const Mesh& mesh;
        double fraction;
        std::size_t atLeast;
    };
    // Half of the prism's 10 vertices is 5. Half of the tetrahedron's 4 would be 2, but at least 3
    // must stay. A fraction of 0 must leave all 10.
    const Case cases[] = {{"prism", prism, 0.5, 5}, {"tetrahedron", tetrahedron, 0.5, 3}, {"prism, 0", prism, 0.0, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = startRule(withDouble("reduceGeometry", c.fraction));
        putMesh(r->shape, c.mesh);
        CoreGeometry* shared = r->shape.geometry.get();
        Processor& p = r->run("Start");
        ASSERT_EQ(p.error, 0) << text(p.errorText);
        const std::size_t kept = result(p).geometry->meshes[0]->vertices.size();
        EXPECT_GE(kept, c.atLeast);
        // The shared object may stay only if no vertex went, and must stay in that case.
        EXPECT_EQ(result(p).geometry.get() == shared, kept == c.mesh.vertices.size());
        EXPECT_EQ(shared->meshes[0]->vertices.size(), c.mesh.vertices.size());
    }
}

// Every face of a component split runs Reset (pool index 9): "resetGeometry", then a successor.
TEST(GeometryEditsRule, ResetAfterACompSplitRestoresGeometryScopeAndPivotButNotTheMaterial) {
    // The stack carries the selector and the split root. Each dup keeps a node for later: addOpSeq
    // uses up one copy of the child with index 9, addSplitNode uses up the child and one copy of
    // the root, and comp takes the selector and the remaining root.
    const std::string start =
        "    getstatic enum:CompSelector.f\n    iconst_0\n"
        "    invokestatic builtin:_$createSplitRoot(I)Lcom/vorn/rx/SplitNode;\n"
        "    dup\n    getstatic enum:Comp.all\n    ldc2_w double:0\n    iconst_1\n    iconst_0\n"
        "    invokestatic builtin:_$createSplitNode(Lcom/vorn/rx/Comp;DZI)Lcom/vorn/rx/SplitNode;\n"
        "    dup\n    bipush 9\n    invokestatic builtin:_$addOpSeq(Lcom/vorn/rx/SplitNode;I)V\n"
        "    invokestatic builtin:_$addSplitNode(Lcom/vorn/rx/SplitNode;Lcom/vorn/rx/SplitNode;)V\n"
        "    invokestatic builtin:comp(Lcom/vorn/rx/CompSelector;Lcom/vorn/rx/SplitNode;)V\n";
    // The split code refers to Reset by number and not by name, so a change to the constant pool
    // that moves Reset must be followed in that code too.
    testsupport::RuleRunner r("class R\ncompiler-version 1.16\npool rule:Start()V\npool rule:Reset()V\n"
                              "method Start ()V\n  is-rule\n  code\n" + start + "    return\n  end\nend\n"
                              "method Reset ()V\n  is-rule\n  code\n" + noArguments("resetGeometry") +
                              "    bipush 9\n    iconst_2\n    invokestatic builtin:_$createShape(I)V\n"
                              "    return\n  end\nend\n");
    // The context's root shape gets a geometry, scope and pivot unlike those of the shape the rule
    // starts on, so the checks can tell which of the two was restored.
    Shape& root = *r.context->rootShape;
    putMesh(root, bentSquare(0.3f));
    root.pivotPosition = {5, 6, 7};
    root.pivotOrientation = {0, 30, 0};
    putMesh(r.shape, cube());
    r.shape.pivotPosition = {1, 2, 3};
    // The colour is set on the starting shape only. Finding it on the successors shows that the
    // reset left the material alone.
    r.shape.material = coloured(0.25);
    Processor& p = r.run("Start");
    ASSERT_EQ(p.error, 0) << text(p.errorText);
    // One successor for each of the cube's six faces.
    ASSERT_EQ(p.successors.size(), 6u);
    for (const auto& s : p.successors) {
        // The same object is expected, not an equal copy: a reset shares the root's geometry.
        EXPECT_EQ(s->geometry.get(), root.geometry.get());
        EXPECT_TRUE(s->scopeSize == root.scopeSize);
        EXPECT_TRUE(s->scopeTranslation == root.scopeTranslation);
        EXPECT_TRUE(s->scopeRotation == root.scopeRotation);
        EXPECT_TRUE(s->pivotPosition == root.pivotPosition);
        EXPECT_TRUE(s->pivotOrientation == root.pivotOrientation);
        EXPECT_TRUE(s->trimPlanes.empty());
        EXPECT_TRUE(util::haveEqualOwnValues(s->material, coloured(0.25)));
    }
    EXPECT_EQ(root.geometry->meshes[0]->faces.size(), 1u);
}

TEST(GeometryEditsRule, NormalModes) {
    // Runs the code on a copy of start and hands the mesh back through out, because ASSERT_EQ
    // needs a function that returns void. A failed assertion leaves only this lambda, with out
    // unchanged.
    auto normalsAfter = [](const std::string& code, const Mesh& start, Mesh& out) {
        auto r = startRule(code);
        putMesh(r->shape, start);
        CoreGeometry* shared = r->shape.geometry.get();
        Processor& p = r->run("Start");
        ASSERT_EQ(p.error, 0) << text(p.errorText);
        out = *result(p).geometry->meshes[0];
        EXPECT_EQ(shared->meshes[0]->normals.size(), start.normals.size());
        EXPECT_EQ(shared->meshes[0]->faces[0].normalIndices, start.faces[0].normalIndices);
    };
    // Normals may differ by rounding, but the indices must match exactly, so the two meshes must
    // also store their normals in the same order.
    auto sameNormals = [](const Mesh& a, const Mesh& b) {
        ASSERT_EQ(a.normals.size(), b.normals.size());
        for (std::size_t i = 0; i < a.normals.size(); ++i)
            EXPECT_LT((a.normals[i] - b.normals[i]).length(), 1e-6f) << i;
        for (std::size_t f = 0; f < a.faces.size(); ++f)
            EXPECT_EQ(a.faces[f].normalIndices, b.faces[f].normalIndices) << f;
    };
    // A cube with one face tilted by 20 degrees: 30 and 180 degrees give different normals.
    Mesh box = cube();
    box.vertices[6].y += 0.36f;
    box.vertices[7].y += 0.36f;
    // Moving the vertices leaves the stored face normals stale, so they are computed again before
    // the mesh is used.
    box.updateFaceNormals();
    Mesh soft, soft180, autoNormals, soft30, hard, rebuilt;
    normalsAfter(setNormals("soft"), box, soft);
    normalsAfter(withDouble("softenNormals", 180.0), box, soft180);
    normalsAfter(setNormals("auto"), box, autoNormals);
    normalsAfter(withDouble("softenNormals", 30.0), box, soft30);
    sameNormals(soft, soft180);
    sameNormals(autoNormals, soft30);
    // At 180 degrees no edge counts as sharp, so each of the 8 corners has a single normal shared
    // by its faces.
    EXPECT_EQ(soft.normals.size(), 8u);
    // Every edge of the box bends by 70 degrees or more: 30 keeps one normal per face.
    EXPECT_EQ(soft30.normals.size(), 6u);

    // Starts from the soft result, so that there are vertex normals to remove.
    normalsAfter(setNormals("hard"), soft, hard);
    EXPECT_TRUE(hard.normals.empty());
    for (const Mesh::Polygon& f : hard.faces)
        EXPECT_TRUE(f.normalIndices.empty());
    // Going through "hard" must leave no trace of the earlier soft normals: softening by 30
    // afterwards gives the same as on the untouched box.
    normalsAfter(setNormals("hard") + withDouble("softenNormals", 30.0), soft, rebuilt);
    sameNormals(rebuilt, soft30);
}

TEST(GeometryEditsRule, ReverseNormalsTwiceRestores) {
    Mesh once, twice;
    // Both runs start from a fresh cube, so the second one shows two reversals in the same rule
    // and not a reversal of the first run's result.
    for (int times : {1, 2}) {
        auto r = startRule(times == 1 ? noArguments("reverseNormals")
                                      : noArguments("reverseNormals") + noArguments("reverseNormals"));
        putMesh(r->shape, cube());
        CoreGeometry* shared = r->shape.geometry.get();
        Processor& p = r->run("Start");
        ASSERT_EQ(p.error, 0) << text(p.errorText);
        (times == 1 ? once : twice) = *result(p).geometry->meshes[0];
        EXPECT_EQ(shared->meshes[0]->faces[0].vertexIndices, cube().faces[0].vertexIndices);
    }
    const Mesh original = cube();
    for (std::size_t f = 0; f < original.faces.size(); ++f) {
        EXPECT_EQ(twice.faces[f].vertexIndices, original.faces[f].vertexIndices);
        EXPECT_NE(once.faces[f].vertexIndices, original.faces[f].vertexIndices);
        // Exact comparison works here, since negating a float doesn't round.
        EXPECT_TRUE(once.faces[f].normal == -original.faces[f].normal);
    }
}

TEST(GeometryEditsRule, DeleteHoles) {
    // Without holes the very same shared geometry stays.
    auto plain = startRule(noArguments("deleteHoles"));
    putMesh(plain->shape, cube());
    CoreGeometry* shared = plain->shape.geometry.get();
    // The comparison is by address, so even an identical copy would fail.
    EXPECT_EQ(plain->run("Start").shapeStack.back()->geometry.get(), shared);

    auto r = startRule(noArguments("deleteHoles"));
    putMesh(r->shape, meshOf({{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}, {1, 0, 1}, {1, 0, 2}, {2, 0, 2}, {2, 0, 1}},
                             {face({0, 3, 2, 1}), face({4, 5, 6, 7})}, {0, 1, Mesh::HOLE_END}));
    shared = r->shape.geometry.get();
    // Copied before the run, to compare with the scope afterwards.
    const util::Vector3<float> size = r->shape.scopeSize;
    Processor& p = r->run("Start");
    ASSERT_EQ(p.error, 0) << text(p.errorText);
    const Mesh& m = *result(p).geometry->meshes[0];
    EXPECT_EQ(m.faces.size(), 1u);
    EXPECT_TRUE(m.holes.empty());
    // The four corners of the hole, used by no other face, go with it: 8 vertices become 4.
    EXPECT_EQ(m.vertices.size(), 4u);
    // The hole lies inside the outline, so removing it can't change the size of the scope.
    EXPECT_TRUE(result(p).scopeSize == size);
    // The original still has its three entries: outline, hole and end mark.
    EXPECT_EQ(shared->meshes[0]->holes.size(), 3u);
}

TEST(GeometryEditsRule, ConformTurnsARandomlyWoundBoxOutwardUnderATurnedOrigin) {
    Mesh box = cube();
    // Half of the six faces are turned, so neighbours disagree about their direction and flipping
    // the whole box couldn't mend it.
    for (std::size_t f : {1u, 2u, 4u})
        box.faces[f].reverse();
    auto r = startRule(setNormals("conform"));
    // Neither this turn nor the pivot's below may affect which side counts as outward.
    r->context->initialShapeRotationMatrix = Matrix<float>::makeRotation(170.f, 20.f, -35.f);
    putMesh(r->shape, box);
    r->shape.pivotOrientation = {40, 0, 10};
    Processor& p = r->run("Start");
    ASSERT_EQ(p.error, 0) << text(p.errorText);

    SurfaceMesh sm;
    ASSERT_TRUE(toSurfaceMesh(*result(p).geometry->meshes[0], sm));
    // CGAL's orientation test needs a closed mesh, so this has to stop the test before the last
    // check.
    ASSERT_TRUE(CGAL::is_closed(sm));
    EXPECT_TRUE(CGAL::Polygon_mesh_processing::is_outward_oriented(sm));
}

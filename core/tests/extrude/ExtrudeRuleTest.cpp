// The extrude builtins called from assembled rules.
#include "shape/Shape.h"
#include "testsupport/RuleRunner.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using util::Matrix;
using util::Mesh;
using V3 = util::Vector3<float>;

using testsupport::startRule;

// Pushes the axis and then the distance, the order the (AxisWorld, double) signature expects.
// std::to_string writes six decimals, so 2.0 becomes "2.000000".
std::string extrudeAlong(const std::string& axis, double distance) {
    return "    getstatic enum:AxisWorld." + axis + "\n    ldc2_w " + std::to_string(distance) +
           "\n    invokestatic builtin:extrude(Lcom/vorn/rx/AxisWorld;D)V\n";
}

// A sloped unit square with its scope fitted to it.
void putSquare(Shape& shape) {
    // The face rises from y = 0 to y = 0.5 across z, so its normal is not the y axis and extruding
    // along y differs from extruding along the normal.
    auto mesh = std::make_unique<Mesh>("m", Mesh::VertexList{{0, 0, 0}, {0, 0.5f, 1}, {1, 0.5f, 1}, {1, 0, 0}},
                                       Mesh::PolygonList{Mesh::Polygon(Mesh::IndexList{0, 1, 2, 3})});
    // The polygon is built from indices alone, so its normal is computed before the mesh is handed
    // over.
    mesh->updateFaceNormals();
    shape.setGeometry(CoreGeometryRef(new CoreGeometry("g", std::move(mesh))));
    shape.adaptScopeToGeometry();
}

// Collects the stored vertices of all meshes in order, without applying the scope. Shapes are
// therefore compared by their scopes as well.
std::vector<V3> positions(const Shape& shape) {
    std::vector<V3> out;
    for (const auto& mesh : shape.geometry->meshes)
        out.insert(out.end(), mesh->vertices.begin(), mesh->vertices.end());
    return out;
}

void expectSameShape(const Shape& a, const Shape& b) {
    const std::vector<V3> pa = positions(a), pb = positions(b);
    // Stops this helper before the loop could read past the end of the shorter list.
    ASSERT_EQ(pa.size(), pb.size());
    // Exact equality suffices because both shapes go through the same extrusion with the same
    // input.
    for (std::size_t i = 0; i < pa.size(); ++i)
        EXPECT_TRUE(pa[i] == pb[i]) << i;
    EXPECT_TRUE(a.scopeSize == b.scopeSize);
    EXPECT_TRUE(a.scopeRotation == b.scopeRotation);
    EXPECT_TRUE(a.scopeTranslation == b.scopeTranslation);
}

// The scope-named axes extrude along the world axes of the initial shape's rotation, like their
// world twins; the distance-only form extrudes along the face normal in an identity world.
TEST(ExtrudeRule, AxesSelectTheModesOfShapeExtrude) {
    struct Case {
        const char* code;
        unsigned int mode;
    };
    const Case cases[] = {
        {"x", 0}, {"world$x", 0}, {"y", 1},           {"world$y", 1},       {"world$up", 1}, {"world$up$flatTop", 2},
        {"z", 3}, {"world$z", 3}, {"face$normal", 4}, {"vertex$normal", 5},
    };
    // Turned about all three axes; with an identity matrix, a rule that ignored the initial
    // shape's rotation would still pass.
    const Matrix<float> origin = Matrix<float>::makeRotation(10.f, 30.f, -20.f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        auto r = startRule(extrudeAlong(c.code, 2.0));
        r->context->initialShapeRotationMatrix = origin;
        putSquare(r->shape);
        Processor& p = r->run("Start");
        ASSERT_EQ(p.error, 0) << std::string(p.errorText.begin(), p.errorText.end());
        EXPECT_TRUE(p.lumoErrors.empty());
        // Built after the run from r->shape, which the rule leaves unextruded: its result is on
        // the shape stack.
        Shape expected(r->shape, false);
        ASSERT_TRUE(expected.extrude(2.0, origin, nullptr, c.mode));
        expectSameShape(*p.shapeStack.back(), expected);
    }

    auto r = startRule("    ldc2_w 1.5\n    invokestatic builtin:extrude(D)V\n");
    r->context->initialShapeRotationMatrix = origin;
    putSquare(r->shape);
    Processor& p = r->run("Start");
    ASSERT_EQ(p.error, 0);
    Shape expected(r->shape, false);
    // Uses the identity although the context holds the rotated origin, so a rule that applied that
    // rotation would differ from this shape.
    ASSERT_TRUE(expected.extrude(1.5, Matrix<float>(), nullptr, 4));
    expectSameShape(*p.shapeStack.back(), expected);
}

TEST(ExtrudeRule, FailuresAreReportedAndLeaveTheShape) {
    struct Case {
        const char* name;
        bool edgesOnly;
        int level;
        const wchar_t* message;
    };
    const Case cases[] = {
        {"edges only", true, 0, L"[Method: 'Start'] extrude(): Extrude failed : Extrude failed (no faces)."},
        {"empty mesh", false, 1,
         L"[Method: 'Start'] extrude(): Processor::extrude(): empty mesh encountered, aborting execution."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = startRule(extrudeAlong("y", 3.0));
        auto mesh = std::make_unique<Mesh>("m");
        // Two vertices joined by one edge give a mesh with content but no face. In the other case
        // the mesh stays entirely empty.
        if (c.edgesOnly) {
            mesh->vertices = {{0, 0, 0}, {1, 0, 0}};
            mesh->edges.push_back(Mesh::Polygon(0, 1, {0, 1, 0}));
        }
        r->shape.setGeometry(CoreGeometryRef(new CoreGeometry("g", std::move(mesh))));
        Processor& p = r->run("Start");
        // A failed extrusion does not abort the run: error stays 0 and the failure appears only as
        // one entry in lumoErrors.
        ASSERT_EQ(p.error, 0);
        ASSERT_EQ(p.lumoErrors.size(), 1u);
        EXPECT_EQ(p.lumoErrors[0]->getLevel(), c.level);
        EXPECT_EQ(p.lumoErrors[0]->getMessage(), c.message);
        // Compares pointers, so the shape must still hold the very same geometry object, not an
        // equal copy.
        EXPECT_EQ(p.shapeStack.back()->geometry.get(), r->shape.geometry.get());
    }
}

} // namespace

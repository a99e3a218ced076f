// "rectify" called from assembled rules: the scope-space copy is kept and refitted whenever the
// angle is positive, and nothing happens otherwise.
#include "../mesh/MeshTestSupport.h"
#include "shape/Shape.h"
#include "testsupport/RuleRunner.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using namespace meshtest;

std::unique_ptr<testsupport::RuleRunner> rectifyRule(double angle) {
    return std::make_unique<testsupport::RuleRunner>(
        "class R\ncompiler-version 1.16\npool rule:Start()V\nmethod Start ()V\n  is-rule\n  code\n    ldc2_w " +
        std::to_string(angle) + "\n    invokestatic builtin:rectify(D)V\n    return\n  end\nend\n");
}

// A 4 x 4 footprint turned by `degrees` about the y axis.
Mesh turnedFootprint(float degrees) {
    const float a = degrees * 3.14159265f / 180.f, c = std::cos(a), s = std::sin(a);
    Mesh::VertexList vertices;
    for (const auto& [x, z] : {std::pair{0.f, 0.f}, {0.f, 4.f}, {4.f, 4.f}, {4.f, 0.f}})
        vertices.push_back({c * x + s * z, 0, -s * x + c * z});
    return meshOf(vertices, {face({0, 1, 2, 3})});
}

struct Outcome {
    bool keptGeometry;
    util::Vector3<float> scopeSize;
};

Outcome run(double angle, const Mesh& mesh) {
    auto r = rectifyRule(angle);
    r->shape.setGeometry(CoreGeometryRef(new CoreGeometry("g", std::make_unique<Mesh>(mesh))));
    r->shape.adaptScopeToGeometry();
    const CoreGeometry* before = r->shape.geometry.get();
    Processor& p = r->run("Start");
    EXPECT_EQ(p.error, 0);
    const Shape& s = *p.shapeStack.back();
    return {s.geometry.get() == before, s.scopeSize};
}

TEST(RectifyRule, ActsOnlyForPositiveAnglesAndAlwaysRefits) {
    const Mesh turned = turnedFootprint(3);
    const Outcome original = run(0.0, turned);
    EXPECT_TRUE(original.keptGeometry);
    EXPECT_TRUE(run(-10.0, turned).keptGeometry);
    // The turned square's box is 4 (cos 3 + sin 3) wide; rectified, its mean sides lie 4 cos 3 apart.
    EXPECT_NEAR(original.scopeSize.x, 4 * (std::cos(0.0523599f) + std::sin(0.0523599f)), 1e-4f);
    const Outcome rectified = run(5.0, turned);
    EXPECT_FALSE(rectified.keptGeometry);
    EXPECT_NEAR(rectified.scopeSize.x, 4 * std::cos(0.0523599f), 1e-4f);
    EXPECT_NEAR(rectified.scopeSize.z, 4 * std::cos(0.0523599f), 1e-4f);
    // 60 acts as 45; an axis-aligned square moves nothing and still gets its copy and refit.
    const Outcome steep = run(60.0, turnedFootprint(40));
    const Outcome at45 = run(45.0, turnedFootprint(40));
    EXPECT_EQ(steep.scopeSize, at45.scopeSize);
    const Outcome square = run(5.0, turnedFootprint(0));
    EXPECT_FALSE(square.keptGeometry);
    EXPECT_NEAR(square.scopeSize.x, 4.f, 1e-5f);
    EXPECT_NEAR(square.scopeSize.z, 4.f, 1e-5f);
}

} // namespace

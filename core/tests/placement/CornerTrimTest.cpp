// A piece of an L-shaped mass cut off by the component split carries trim planes along its
// corners; geometry inserted into it and reaching past a corner is cut on the corner's bisector.
#include "../shape/ShapeTestSupport.h"

#include "util/mesh/CoreGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace shapetest;

// The L-shaped mass, in its component meshes.
std::unique_ptr<Mesh> lMass(Shape& mass) {
    auto footprint =
        meshOf({{0, 0, 0}, {0, 0, 2}, {1, 0, 2}, {1, 0, 1}, {2, 0, 1}, {2, 0, 0}}, {face({0, 1, 2, 3, 4, 5})});
    mass.setGeometry(geometryOf(std::move(footprint)));
    mass.scopeSize = {2, 0, 2};
    std::wstring error;
    EXPECT_TRUE(mass.extrude(3.0, Matrix<float>(), &error, 1));
    std::vector<std::unique_ptr<Mesh>> meshes;
    mass.getComponentMeshes(meshes);
    return std::move(meshes.at(0));
}

// A slab over the whole 2 x 2 roof square, 0.5 thick, loses the notch of the L: the two limited
// planes at the notch stand on its edges at 45 degrees, so the slab is mitred there. Negative
// sizes place the same slab from the opposite corner and must cut the same.
TEST(CornerTrim, TheRoofOfAnLLosesItsNotchOnTheMitres) {
    struct Case {
        V3 origin, size;
    };
    const Case cases[] = {{{0, 0, 0}, {2, 2, 0.5f}},
                          {{2, 0, 0}, {-2, 2, 0.5f}},
                          {{2, 2, 0}, {-2, -2, 0.5f}},
                          {{0, 0, 0.5f}, {2, 2, -0.5f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.x << " " << c.size.y << " " << c.size.z);
        Shape mass;
        const auto inputs = trimPlaneInputsOf(lMass(mass), 100.0);
        const Mesh* m = inputs->meshes[0].get();
        std::size_t top = m->faces.size();
        for (std::size_t f = 0; f < m->faces.size(); ++f)
            if (m->faces[f].normal.y > 0.9f)
                top = f;
        ASSERT_LT(top, m->faces.size());
        std::unique_ptr<Shape> roof = mass.polyToShape(*m, m->faces[top], top, inputs);
        ASSERT_TRUE(roof);
        ASSERT_TRUE(std::any_of(roof->trimPlanes.begin(), roof->trimPlanes.end(),
                                [](const Shape::TrimPlanePtr& p) { return p->limited; }));
        roof->setGeometry(geometryOf(box({0, 0, 0}, {1, 1, 1})));
        roof->translateLocal(c.origin);
        roof->scopeSize = c.size;
        roof->trimHorizontal = true;
        roof->trim();

        // The roof lies on y = 3 with its square over x, z in [0, 2]; h is the height above it.
        const std::vector<V3> after = objectPositions(*roof);
        ASSERT_FALSE(after.empty());
        for (const V3& p : after) {
            const float h = p.y - 3.f;
            EXPECT_FALSE(p.x > 1.f + h + 1e-3f && p.z > 1.f + h + 1e-3f) << p.x << " " << p.y << " " << p.z;
        }
        // The notch's corners on the mitres, at the slab's foot and top.
        const V3 corners[] = {{1, 3, 1}, {2, 3, 1}, {1, 3, 2}, {1.5f, 3.5f, 1.5f}, {2, 3.5f, 1.5f}, {1.5f, 3.5f, 2}};
        for (const V3& corner : corners)
            EXPECT_TRUE(
                std::any_of(after.begin(), after.end(), [&](const V3& p) { return (p - corner).length() < 1e-4f; }))
                << corner.x << " " << corner.y << " " << corner.z;
        EXPECT_EQ(roof->scopeSize.x < 0.f, c.size.x < 0.f);
        EXPECT_EQ(roof->scopeSize.z < 0.f, c.size.z < 0.f);
    }
}

TEST(CornerTrim, AWindowPastTheCornerIsCutOnTheBisector) {
    // The L footprint (0,0) (2,0) (2,1) (1,1) (1,2) (0,2) in xz, extruded 3 up.
    Shape mass;
    auto footprint =
        meshOf({{0, 0, 0}, {0, 0, 2}, {1, 0, 2}, {1, 0, 1}, {2, 0, 1}, {2, 0, 0}}, {face({0, 1, 2, 3, 4, 5})});
    ASSERT_GT(footprint->faces[0].normal.y, 0.f);
    mass.setGeometry(geometryOf(std::move(footprint)));
    mass.scopeSize = {2, 0, 2};
    std::wstring error;
    ASSERT_TRUE(mass.extrude(3.0, Matrix<float>(), &error, 1));

    std::vector<std::unique_ptr<Mesh>> meshes;
    mass.getComponentMeshes(meshes);
    ASSERT_FALSE(meshes.empty());
    const auto inputs = std::make_shared<FaceTrimPlaneInputs>(std::move(meshes), 100.0);
    const Mesh& m = *inputs->meshes[0];
    // The front wall: z = 0 from x = 0 to 2, facing -z; both of its corners are convex.
    std::size_t front = m.faces.size();
    for (std::size_t f = 0; f < m.faces.size(); ++f) {
        float maxAbsZ = 0.f;
        for (std::uint32_t v : m.faces[f].vertexIndices)
            maxAbsZ = std::max(maxAbsZ, std::fabs(m.vertices[v].z));
        if (m.faces[f].normal.z < -0.9f && maxAbsZ < 1e-5f)
            front = f;
    }
    ASSERT_LT(front, m.faces.size());
    std::unique_ptr<Shape> wall = mass.polyToShape(m, m.faces[front], front, inputs);
    ASSERT_TRUE(wall);
    ASSERT_FALSE(wall->trimPlanes.empty());
    expectNear(wall->scopeSize, {2, 3, 0}, 1e-4f);

    // A box 0.5 wider than the wall on each side and 0.2 deep.
    wall->setGeometry(geometryOf(box({0, 0, 0}, {1, 1, 1})));
    wall->translateLocal({-0.5f, 0.f, 0.f});
    wall->scopeSize = {3, 3, 0.2f};
    const auto reach = [](const std::vector<V3>& points, auto measure) {
        float worst = -INFINITY;
        for (const V3& p : points)
            worst = std::max(worst, measure(p));
        return worst;
    };
    const auto pastRight = [](const V3& p) { return p.x - std::fabs(p.z) - 2.f; };
    const auto pastLeft = [](const V3& p) { return -p.x - std::fabs(p.z); };
    ASSERT_GT(reach(objectPositions(*wall), pastRight), 0.4f);
    ASSERT_GT(reach(objectPositions(*wall), pastLeft), 0.4f);

    wall->trim();
    const std::vector<V3> after = objectPositions(*wall);
    ASSERT_FALSE(after.empty());
    // Nothing lies beyond either bisector, and the cut follows it out to the box's depth.
    EXPECT_LT(reach(after, pastRight), 1e-3f);
    EXPECT_LT(reach(after, pastLeft), 1e-3f);
    EXPECT_NEAR(reach(after, [](const V3& p) { return p.x; }), 2.2f, 1e-3f);
    EXPECT_NEAR(reach(after, [](const V3& p) { return -p.x; }), 0.2f, 1e-3f);
}

} // namespace

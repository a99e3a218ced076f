// Fitting an inserted geometry into a partly set scope, and trimming by trim planes.
#include "PlacementFixture.h"

#include "util/mesh/CoreGeometry.h"
#include "util/mesh/MeshMaterial.h"
#include "util/mesh/TrimPlane.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace placement;

TEST(InsertGeometry, UnsetAxesFollowTheAsset) {
    struct Case {
        const char* name;
        V3 scope, assetMin, assetMax, rotation, size, translation;
    } cases[] = {
        {"all unset", {0, 0, 0}, {-1, 0, -4}, {1, 4, 4}, {0, 0, 0}, {2, 4, 8}, {-1, 0, -4}},
        {"all unset, turned", {0, 0, 0}, {-1, 0, -4}, {1, 4, 4}, {0, 90, 0}, {2, 4, 8}, {-4, 0, 1}},
        {"two unset", {10, 0, 0}, {-1, 0, -4}, {1, 4, 4}, {0, 0, 0}, {10, 20, 40}, {0, 0, -20}},
        {"one unset", {0, 6, 6}, {-1, 0, -4}, {1, 4, 4}, {0, 0, 0}, {2.25f, 6, 6}, {0, 0, 0}},
        // A flat asset axis has ratio 1: x = (1 + 6 / 8) / 2 * 2.
        {"flat asset", {0, 6, 6}, {-1, 0, -4}, {1, 0, 4}, {0, 0, 0}, {1.75f, 6, 6}, {0, 0, 0}},
        {"none unset", {3, 5, 7}, {-1, 0, -4}, {1, 4, 4}, {0, 0, 0}, {3, 5, 7}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shape shape;
        shape.scopeSize = c.scope;
        shape.scopeRotation = c.rotation;
        shape.setGeometry(geometryOf(box(c.assetMin, c.assetMax)));
        shape.insertGeometry(c.assetMax - c.assetMin);
        expectNear(shape.scopeSize, c.size, 1e-5f);
        expectNear(shape.scopeTranslation, c.translation, 1e-5f);
    }
}

// A trim plane through `at` whose kept side lies along `keep`, made on an edge along `edge`
// (a vertical edge makes a vertical plane, a level one a horizontal plane).
std::shared_ptr<const util::TrimPlane> trimPlane(const V3& at, const V3& keep, const V3& edge, bool limited = false) {
    const V3 side = V3::cross(keep, edge);
    Mesh::VertexList corners{at - edge * 50.f - side * 50.f, at + edge * 50.f - side * 50.f,
                             at + edge * 50.f + side * 50.f, at - edge * 50.f + side * 50.f};
    auto plane = std::make_shared<util::TrimPlane>(at, at + edge, corners, Mesh::Polygon(Mesh::IndexList{0, 1, 2, 3}),
                                                   util::makeDefaultMeshMaterial());
    if (V3::dot(plane->normal(), keep) < 0.f)
        plane = std::make_shared<util::TrimPlane>(
            at, at + edge, Mesh::VertexList{corners[3], corners[2], corners[1], corners[0]},
            Mesh::Polygon(Mesh::IndexList{0, 1, 2, 3}), util::makeDefaultMeshMaterial());
    plane->limited = limited;
    return plane;
}

// A box shape of the given size whose scope starts at the origin.
std::unique_ptr<Shape> boxShape(const V3& size) {
    auto shape = std::make_unique<Shape>();
    shape->setGeometry(geometryOf(box({0, 0, 0}, {1, 1, 1})));
    shape->scopeSize = size;
    return shape;
}

// The object-space y of the normal (from the winding) of a face lying on y = 0.
float floorNormalY(const Shape& shape) {
    const Matrix<float> x = objectTransform(shape);
    for (const auto& mesh : shape.geometry->meshes)
        for (const auto& f : mesh->faces) {
            V3 normal(0, 0, 0);
            bool onFloor = true;
            for (std::size_t k = 0; k < f.vertexIndices.size(); ++k) {
                const V3 a = x.transformPoint(mesh->vertices[f.vertexIndices[k]]);
                const V3 b = x.transformPoint(mesh->vertices[f.vertexIndices[(k + 1) % f.vertexIndices.size()]]);
                onFloor = onFloor && std::fabs(a.y) < 1e-4f;
                normal += V3::cross(a, b);
            }
            if (onFloor)
                return normal.y;
        }
    return NAN;
}

const V3 UP{0, 1, 0}, ALONG_Z{0, 0, 1};

TEST(Trim, FlagsSidesAndEmptying) {
    // Vertical plane x = 1 keeping x < 1 on a 4 x 3 x 2 box.
    auto cut = boxShape({4, 3, 2});
    cut->trimPlanes.push_back(trimPlane({1, 0, 0}, {-1, 0, 0}, UP));
    const CoreGeometry* before = cut->geometry.get();
    cut->trim();
    EXPECT_NE(cut->geometry.get(), before);
    expectNear(cut->scopeSize, {1, 3, 2}, 1e-5f);
    expectNear(cut->scopeTranslation, {0, 0, 0}, 1e-5f);

    // trim.vertical off: the same plane is ignored.
    auto ignored = boxShape({4, 3, 2});
    ignored->trimVertical = false;
    ignored->trimPlanes.push_back(trimPlane({1, 0, 0}, {-1, 0, 0}, UP));
    const CoreGeometry* ignoredBefore = ignored->geometry.get();
    ignored->trim();
    EXPECT_EQ(ignored->geometry.get(), ignoredBefore);
    expectNear(ignored->scopeSize, {4, 3, 2}, 0.f);

    // Everything on the kept side: unchanged, the geometry still shared.
    auto kept = boxShape({4, 3, 2});
    kept->trimPlanes.push_back(trimPlane({5, 0, 0}, {-1, 0, 0}, UP));
    const CoreGeometry* keptBefore = kept->geometry.get();
    kept->trim();
    EXPECT_EQ(kept->geometry.get(), keptBefore);

    // Everything on the far side: emptied, and the later plane (which would cut) is skipped.
    auto gone = boxShape({4, 3, 2});
    gone->trimPlanes.push_back(trimPlane({-1, 0, 0}, {-1, 0, 0}, UP));
    gone->trimPlanes.push_back(trimPlane({1, 0, 0}, {-1, 0, 0}, UP));
    gone->trim();
    EXPECT_EQ(gone->geometry->name, "empty asset after trim");
    ASSERT_EQ(gone->geometry->meshes.size(), 1u);
    EXPECT_TRUE(gone->geometry->meshes[0]->faces.empty());
    expectNear(gone->scopeSize, {0, 0, 0}, 0.f);

    // A horizontal plane (level edge) y = 1 keeping below, with trim.horizontal set.
    auto flat = boxShape({4, 3, 2});
    flat->trimHorizontal = true;
    flat->trimPlanes.push_back(trimPlane({0, 1, 0}, {0, -1, 0}, ALONG_Z));
    flat->trim();
    expectNear(flat->scopeSize, {4, 1, 2}, 1e-5f);
}

TEST(Trim, NegativeSizesKeepTheirSignAndThePlace) {
    const V3 sizes[] = {{-2, 3, 4}, {-2, -3, 4}, {2, 3, 4}};
    for (const V3& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.x << " " << size.y);
        auto shape = boxShape(size);
        // The plane z = 1 keeping z < 1.
        shape->trimPlanes.push_back(trimPlane({0, 0, 1}, {0, 0, -1}, UP));
        const std::vector<V3> before = objectPositions(*shape);
        const float floorBefore = floorNormalY(*shape);
        shape->trim();
        EXPECT_EQ(shape->scopeSize.x < 0.f, size.x < 0.f);
        EXPECT_EQ(shape->scopeSize.y < 0.f, size.y < 0.f);
        EXPECT_NEAR(std::fabs(shape->scopeSize.z), 1.f, 1e-5f);
        // Every remaining vertex sits where a vertex of the kept part was.
        for (const V3& v : objectPositions(*shape)) {
            bool found = false;
            for (const V3& w : before)
                found = found || (V3(w.x, w.y, std::min(w.z, 1.f)) - v).length() < 1e-4f;
            EXPECT_TRUE(found) << v.x << " " << v.y << " " << v.z;
        }
        // Faces keep their object-space orientation: the face on y = 0 turns the same way.
        EXPECT_GT(floorNormalY(*shape) * floorBefore, 0.f);
    }
}

// An oblique cut leaves a part that no half turn maps onto itself: after the refit every vertex
// must still lie on the kept side, and the kept corner must stay, whatever the signs.
TEST(Trim, NegativeSizesKeepTheCutSideOfAnObliquePlane) {
    const V3 sizes[] = {{2, 3, 4}, {-2, 3, 4}, {-2, -3, 4}, {2, -3, -4}, {-2, -3, -4}};
    for (const V3& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.x << " " << size.y << " " << size.z);
        auto shape = boxShape(size);
        const V3 centre = size * 0.5f;
        V3 keep(-1, 0, -1);
        keep.normalize();
        shape->trimPlanes.push_back(trimPlane(centre, keep, {0, 1, 0}));
        shape->trim();
        const std::vector<V3> after = objectPositions(*shape);
        ASSERT_FALSE(after.empty());
        for (const V3& p : after)
            EXPECT_GE(V3::dot(p - centre, keep), -1e-4f) << p.x << " " << p.y << " " << p.z;
        const V3 corner(std::min(0.f, size.x), std::min(0.f, size.y), std::min(0.f, size.z));
        EXPECT_TRUE(
            std::any_of(after.begin(), after.end(), [&](const V3& p) { return (p - corner).length() < 1e-4f; }));
    }
}

TEST(Trim, LimitedPlanesNeedAGroup) {
    // Only limited planes and one flag set: no group, nothing changes.
    auto shape = boxShape({4, 3, 2});
    shape->trimPlanes.push_back(trimPlane({1, 0, 0}, {-1, 0, 0}, UP, true));
    shape->trimPlanes.push_back(trimPlane({0, 0, 1}, {0, 0, -1}, UP, true));
    const CoreGeometry* before = shape->geometry.get();
    shape->trim();
    EXPECT_EQ(shape->geometry.get(), before);
    expectNear(shape->scopeSize, {4, 3, 2}, 0.f);
}

} // namespace

// keepFaces: the current shape keeps its border or its inside faces, in place, with the scope
// fitted to them.
#include "CompRules.h"

#include "util/mesh/CoreGeometry.h"
#include "util/math/Matrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace comptest;
using testsupport::RuleRunner;
using V3 = util::Vector3<float>;

// Object-space corner positions of every face, sorted, rounded to 1e-4.
std::vector<std::vector<float>> objectCorners(const Shape& shape) {
    // The geometry's own transform comes first, then scope and pivot. Corners therefore compare
    // equal before and after a refit that changes the scope but leaves the faces in place.
    util::Matrix<float> m = shape.getPivotScopeMatrix();
    m *= shape.geometry->getGeometryToScopeTrafo();
    std::vector<std::vector<float>> out;
    for (const auto& mesh : shape.geometry->meshes)
        for (const auto& face : mesh->faces)
            for (std::uint32_t v : face.vertexIndices) {
                const V3 p = m.transformPoint(mesh->vertices[v]);
                // Rounding lets corners that went through different matrices be compared exactly.
                // A vertex is listed once per face using it, so the cube's 8 vertices give 24
                // entries.
                out.push_back(
                    {std::round(p.x * 1e4f) / 1e4f, std::round(p.y * 1e4f) / 1e4f, std::round(p.z * 1e4f) / 1e4f});
            }
    std::sort(out.begin(), out.end());
    return out;
}

// A closed cube (inside faces only) and, apart from it, a square (a border face), in a rotated
// scope.
void putCubeAndSquare(Shape& shape) {
    auto sq = square();
    for (auto& v : sq->vertices)
        v += V3(3.f, 2.f, 0.f);
    std::vector<std::unique_ptr<util::Mesh>> meshes;
    meshes.push_back(cube());
    meshes.push_back(std::move(sq));
    putMeshes(shape, std::move(meshes));
    // Set after putMeshes, so the scope is fitted along the unrotated axes and then turned as a
    // whole, geometry included.
    shape.scopeRotation = {0.f, 90.f, 0.f};
    shape.pivotPosition = {5.f, 0.f, 0.f};
}

// Each case runs on the same two meshes. The cube's edges all join two faces, so its six faces
// count as inside; the square's edges belong to one face, which makes it border.
TEST(KeepFaces, KeepsTheSelectedFacesInPlaceAndFitsTheScope) {
    struct Case {
        const char* name;
        std::int32_t selector;
        std::size_t faces;
        V3 size;
        V3 translation;
    };
    // The translation is the kept box's lowest corner, turned by the scope rotation. The square's
    // corner (3, 2, 0) turned 90 degrees about y becomes (0, 2, -3); the cube's corner at the
    // origin stays there.
    const Case cases[] = {
        {"border", 13, 1, {1.f, 0.f, 1.f}, {0.f, 2.f, -3.f}},
        {"inside", 14, 6, {1.f, 1.f, 1.f}, {0.f, 0.f, 0.f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleRunner r(startRules(""));
        putCubeAndSquare(r.shape);
        Processor& p = insideStart(r);
        // insideStart put a copy on the stack and keepFaces works on that copy, so r.shape still
        // shows the state before the call.
        const Shape& before = r.shape;
        Shape& shape = *p.shapeStack.back();
        std::vector<std::vector<float>> expected = objectCorners(before);
        // The kept faces' corners: the square's four come last in face order, the cube's 24 first.
        const std::size_t keptCorners = c.faces * 4;
        ASSERT_EQ(expected.size(), 28u);

        p.keepFaces(c.selector);
        EXPECT_TRUE(ruleMessages(p).empty());
        std::size_t faces = 0;
        for (const auto& mesh : shape.geometry->meshes)
            faces += mesh->faces.size();
        EXPECT_EQ(faces, c.faces);
        EXPECT_NEAR(shape.scopeSize.x, c.size.x, 1e-5f);
        EXPECT_NEAR(shape.scopeSize.y, c.size.y, 1e-5f);
        EXPECT_NEAR(shape.scopeSize.z, c.size.z, 1e-5f);
        EXPECT_NEAR(shape.scopeTranslation.x, c.translation.x, 1e-5f);
        EXPECT_NEAR(shape.scopeTranslation.y, c.translation.y, 1e-5f);
        EXPECT_NEAR(shape.scopeTranslation.z, c.translation.z, 1e-5f);
        // The refit may change only size and translation; a changed rotation or pivot would move
        // the frame that the expected translation is given in.
        EXPECT_TRUE(shape.scopeRotation == before.scopeRotation);
        EXPECT_TRUE(shape.pivotPosition == before.pivotPosition);
        const std::vector<std::vector<float>> kept = objectCorners(shape);
        EXPECT_EQ(kept.size(), keptCorners);
        // This only shows that no corner moved. The face count, size and translation above tell
        // whether the right mesh was kept.
        for (const auto& corner : kept)
            EXPECT_NE(std::find(expected.begin(), expected.end(), corner), expected.end());
    }
}

// Three ways to leave the geometry untouched: all is silent, a selector keepFaces does not know is
// an error, and a selection that comes out empty is a warning. The 5 is a valid Comp value, top,
// but not one for keepFaces.
TEST(KeepFaces, AllUnknownAndNothingKeptLeaveTheShape) {
    struct Case {
        const char* name;
        std::int32_t selector;
        bool cube;
        bool error;
        std::wstring message;
    };
    const Case cases[] = {
        {"all", 12, true, false, L""},
        {"unknown selector", 5, true, true, L"Rule 'Start()V' : internal error in keepFaces, unknown selector."},
        {"inside of a quad", 14, false, false, L"Rule 'Start()V' : no face selected, ignoring operation."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleRunner r(startRules(""));
        std::vector<std::unique_ptr<util::Mesh>> meshes;
        meshes.push_back(c.cube ? cube() : square());
        putMeshes(r.shape, std::move(meshes));
        Processor& p = insideStart(r);
        // Comparing the pointer shows that the very same geometry object stays, not an equal
        // rebuilt one.
        const CoreGeometry* geometry = p.shapeStack.back()->geometry.get();
        p.keepFaces(c.selector);
        EXPECT_EQ(p.shapeStack.back()->geometry.get(), geometry);
        const std::vector<std::wstring> messages = ruleMessages(p);
        if (c.message.empty()) {
            EXPECT_TRUE(messages.empty());
            continue;
        }
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], p.formatMethodPrefix() + c.message);
        EXPECT_EQ(p.lumoErrors[0]->getLevel(), c.error ? 0 : 1); // 0 error, 1 warning
    }
}

} // namespace

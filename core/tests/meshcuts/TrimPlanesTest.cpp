// Trim by bounded trim planes: which pieces a group removes (bounds, parallel planes, corners of
// the bounded face), the re-joined survivors, and loops registered as holes.
#include "util/meshcuts/TrimPlanes.h"
#include "CutsTestSupport.h"
#include "util/materials/BuiltinMaterial.h"
#include "util/mesh/TrimPlane.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace cutstest;
using TrimPlaneGroup = Mesh::TrimPlaneGroup;

// A trim plane through the four corners (counter-clockwise about its normal).
std::shared_ptr<const util::TrimPlane> plane(const Mesh::VertexList& corners) {
    // The face uses indices 0 to 3, so exactly four corners are expected, and their order decides
    // which way the plane faces.
    return std::make_shared<util::TrimPlane>(corners[0], corners[1], corners, face({0, 1, 2, 3}),
                                             util::Material(util::Shader::getEmptyShader()));
}

// The plane x = c facing -x, bounded to y in [y0, y1] and z in [-1, 1].
std::shared_ptr<const util::TrimPlane> facingMinusX(float c, float y0, float y1) {
    // Going along z first and then along y turns the normal to -x. This holds for y0 < y1 only;
    // swapped bounds would make the plane face the other way.
    return plane({{c, y0, -1}, {c, y0, 1}, {c, y1, 1}, {c, y1, -1}});
}
std::shared_ptr<const util::TrimPlane> facingPlusX(float c, float y0, float y1) {
    // The same corners with the second and fourth exchanged, which reverses the normal.
    return plane({{c, y0, -1}, {c, y1, -1}, {c, y1, 1}, {c, y0, 1}});
}
std::shared_ptr<const util::TrimPlane> facingMinusY(float c, float x0, float x1) {
    // Along x and then z gives a normal of -y; the +y variant below goes along z first. Both need
    // x0 < x1.
    return plane({{x0, c, -1}, {x1, c, -1}, {x1, c, 1}, {x0, c, 1}});
}
std::shared_ptr<const util::TrimPlane> facingPlusY(float c, float x0, float x1) {
    return plane({{x0, c, -1}, {x0, c, 1}, {x1, c, 1}, {x1, c, -1}});
}

// The square [0, s]^2 in the plane z = 0, facing +z.
Mesh square(float s) {
    return meshOf({{0, 0, 0}, {s, 0, 0}, {s, s, 0}, {0, s, 0}}, {face({0, 1, 2, 3})});
}

float maxX(const Mesh& m, const Mesh::Polygon& f) {
    // The start value lies below all coordinates used here, so the first corner replaces it.
    float x = -1e9f;
    for (std::uint32_t v : f.vertexIndices)
        x = std::max(x, m.vertices[v].x);
    return x;
}

TEST(TrimPlanes, WhichPiecesAGroupRemoves) {
    struct Case {
        const char* name;
        TrimPlaneGroup group;
        std::uint8_t code;
        double area;
    };
    // The plane x = 1 is used twice to show that its bounds matter: with y from -1 to 3 it halves
    // the square, with y from 3 to 5 it misses the square, which ends at y = 2. The parallel plane
    // lies at z = 1 and never meets the square at z = 0.
    const Case cases[] = {
        {"all in front", {facingPlusX(-1, -5, 5)}, Mesh::CUT_UNCHANGED, 4.0},
        {"halved: the piece the plane faces away from goes", {facingMinusX(1, -1, 3)}, Mesh::CUT_REPLACED, 2.0},
        {"bounded plane ending before the look ray", {facingMinusX(1, 3, 5)}, Mesh::CUT_UNCHANGED, 4.0},
        {"parallel plane", {plane({{-1, -1, 1}, {-1, 3, 1}, {3, 3, 1}, {3, -1, 1}})}, Mesh::CUT_UNCHANGED, 4.0},
        {"no plane", {}, Mesh::CUT_UNCHANGED, 4.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m = square(2);
        // One distance cache per plane of the group.
        Mesh::DistanceCaches caches(c.group.size());
        EXPECT_EQ(m.trimFace(0, c.group, caches), c.code);
        if (c.code == Mesh::CUT_REPLACED) {
            ASSERT_EQ(m.faces.size(), 1u);
            // The plane at x = 1 faces -x, so the piece with x up to 1 survives.
            EXPECT_NEAR(maxX(m, m.faces[0]), 1.f, 1e-6);
        }
        // A fresh square, because trimFace may already have cut the first one; the call on the
        // whole mesh must report the same code as the call on its single face.
        Mesh whole = square(2);
        EXPECT_EQ(whole.trimByTrimPlanes({c.group}), c.code);
        EXPECT_NEAR(whole.getArea(), c.area, 1e-6);
    }
    Mesh empty = square(2);
    empty.faces[0].clearIndices();
    Mesh::DistanceCaches none;
    // A face without corners reports as emptied even though no plane cuts it, unlike the whole
    // face with no plane above.
    EXPECT_EQ(empty.trimFace(0, {}, none), Mesh::CUT_EMPTIED);
}

TEST(TrimPlanes, APiercedFaceKeepsTheOpeningAsAHole) {
    // Four planes bound the centre cell of a 3 x 3 square and face away from it.
    const TrimPlaneGroup box{facingMinusX(1, 1, 2), facingPlusX(2, 1, 2), facingMinusY(1, 1, 2), facingPlusY(2, 1, 2)};
    Mesh m = square(3);
    EXPECT_EQ(m.trimByTrimPlanes({box}), Mesh::CUT_REPLACED);
    ASSERT_EQ(m.faces.size(), 2u);
    // Face 0 is the outline, face 1 its hole, then the end mark. The area is 9 - 1 = 8, checked a
    // second time with Boost.Geometry.
    EXPECT_EQ(m.holes, (Mesh::IndexList{0, 1, Mesh::HOLE_END}));
    EXPECT_NEAR(m.getArea(), 8.0, 1e-5);
    EXPECT_NEAR(boostArea(m, 0, {1}), 8.0, 1e-5);
}

TEST(TrimPlanes, ALineThroughCornersCrossesEachOnce) {
    const auto p = plane({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
    V3 d(1, 1, 0);
    // With a direction of unit length the crossings are distances from the start point: sqrt(2) to
    // the corner (0, 0) and 3 * sqrt(2) to (2, 2). Each corner ends two edges, so counting per
    // edge would give four crossings.
    d.normalize();
    std::vector<float> crossings;
    util::getLineCrossingsOfFace(p->mesh(), 0, {-1, -1, 0}, d, crossings);
    ASSERT_EQ(crossings.size(), 2u);
    std::sort(crossings.begin(), crossings.end());
    EXPECT_NEAR(crossings[0], std::sqrt(2.f), 1e-5);
    EXPECT_NEAR(crossings[1], 3.f * std::sqrt(2.f), 1e-5);

    // The vector still holds the two earlier results, so a size of 2 also shows that the call
    // clears it. From y = -1 the sides y = 0 and y = 2 are 1 and 3 away.
    util::getLineCrossingsOfFace(p->mesh(), 0, {1, -1, 0}, V3(0, 1, 0), crossings);
    ASSERT_EQ(crossings.size(), 2u);
    std::sort(crossings.begin(), crossings.end());
    EXPECT_NEAR(crossings[0], 1.f, 1e-5);
    EXPECT_NEAR(crossings[1], 3.f, 1e-5);
}

} // namespace

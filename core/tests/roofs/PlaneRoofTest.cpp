// roof, roofPyramid and the indexed roofGable from assembled rules: the kinds, the face chosen,
// the index and its fallbacks, the slope limits and the pyramid below the face.
#include "RoofTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

namespace {

using namespace rooftest;

using testsupport::startRule;

// The rule code pushes the arguments in the order of the signature, enum first and then the angle
// as a double, before the call takes them from the stack.
std::string roofOf(const char* type, double angle) {
    return std::string("    getstatic enum:RoofType.") + type + "\n" + number(angle) +
           "    invokestatic builtin:roof(Lcom/vorn/rx/RoofType;D)V\n";
}
std::string roofOfIndex(double index) {
    return std::string("    getstatic enum:RoofTypeGable.gable\n") + number(30) + number(index) +
           "    invokestatic builtin:roof(Lcom/vorn/rx/RoofTypeGable;DD)V\n";
}
// The iconst_0 fills the boolean parameter, the Z in the signature, with false; it has to stand
// between the gable overhang and the index.
std::string indexedGable(double angle, double overhang, double gableOverhang, double index) {
    return number(angle) + number(overhang) + number(gableOverhang) + "    iconst_0\n" + number(index) +
           "    invokestatic builtin:roofGable(DDDZD)V\n";
}
// The type follows byValue: 0 selects byAngle and any other number byHeight, so pyramidBy(1, 4)
// asks for a pyramid 4 high.
std::string pyramidBy(int type, double value) {
    return byValue(type) + number(value) + "    invokestatic builtin:roofPyramid(Lcom/vorn/rx/RoofValueType;D)V\n";
}

std::vector<std::wstring> messages(const Processor& p) {
    std::vector<std::wstring> out;
    for (const auto& e : p.lumoErrors)
        out.push_back(e->getMessage());
    return out;
}

// Sorted by x, then y, then z, so that two roofs can be compared corner by corner even if their
// meshes list the vertices in different orders.
std::vector<V3> sortedVertices(const Shape& s) {
    std::vector<V3> v = objectVertices(s);
    std::sort(v.begin(), v.end(),
              [](const V3& a, const V3& b) { return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z); });
    return v;
}

TEST(PlaneRoof, KindsAndTheirGeometryNames) {
    // About 0.577. The gable and hip slopes rise over half the 6 side, 3 * 0.577 = 1.732; the
    // pyramid rises over the 5 from the centre to the edge at x = 0, giving 2.887.
    const double tan30 = std::tan(30.0 * M_PI / 180.0);
    struct Case {
        std::string code;
        const char* name;
        double top; // over the 10 x 6 rectangle
    };
    // The pyramid's height is measured from the centre to the middle of the first edge (along z).
    const Case cases[] = {
        {roofOf("gable", 30), "gable roof", 3 * tan30}, // gable walls on edges 0 and 2, the 6 sides
        {roofOf("hip", 30), "hip roof", 3 * tan30},
        {roofOf("pyramid", 30), "pyramid roof", 5 * tan30},
        {pyramidBy(1, 4), "pyramid roof", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = startRule(c.code);
        Processor& p = runOn(r, {rectangle(10, 6)});
        ASSERT_EQ(p.error, 0) << text(p.errorText);
        // The message after << is evaluated only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(p.lumoErrors.empty()) << text(messages(p).front());
        const Shape& s = *p.shapeStack.back();
        EXPECT_EQ(s.geometry->name, c.name);
        EXPECT_NEAR(highest(s).y, c.top, 1e-3);
        // The scope must have been fitted to the new roof, not left flat as it was for the
        // rectangle.
        EXPECT_NEAR(s.scopeSize.y, c.top, 1e-3);
    }
}

// On a box the roof sits on the top face only; a face turned down still gets its roof.
TEST(PlaneRoof, TheTopFaceOrTheFirst) {
    {
        auto r = startRule(roofOf("hip", 30));
        Processor& p = runOn(r, {cube()});
        ASSERT_EQ(p.error, 0) << text(p.errorText);
        // Nothing of the result may lie below y = 1, so the roof takes the place of the whole box
        // instead of being added to it.
        for (const V3& v : objectVertices(*p.shapeStack.back()))
            EXPECT_GE(v.y, 1.f - 1e-4f);
    }
    {
        // The same kind of rectangle with its corners in the opposite order, which turns the
        // normal to -y. The assertion below makes sure of that before the roof is tried.
        Mesh down = meshOf({{0, 0, 0}, {10, 0, 0}, {10, 0, 6}, {0, 0, 6}}, {face({0, 1, 2, 3})});
        ASSERT_LT(down.faces[0].normal.y, -0.999f);
        auto r = startRule(roofOf("hip", 30));
        Processor& p = runOn(r, {down});
        ASSERT_EQ(p.error, 0) << text(p.errorText);
        EXPECT_TRUE(p.lumoErrors.empty());
        EXPECT_EQ(p.shapeStack.back()->geometry->name, "hip roof");
    }
}

TEST(PlaneRoof, GableIndexPicksTheWalls) {
    struct Case {
        double index;
        std::size_t walls;
    };
    // Index 4 wraps round the four edges and must give the same roof as 0. Of the negative ones,
    // -1 leaves a single wall and -3 none. Case 0 has to come before case 4, because it fills
    // atZero for the comparison.
    const Case cases[] = {{0, 2}, {4, 2}, {1, 2}, {-1, 1}, {-3, 0}};
    std::vector<V3> atZero;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        auto r = startRule(roofOfIndex(c.index));
        Processor& p = runOn(r, {rectangle(10, 6)});
        ASSERT_EQ(p.error, 0) << text(p.errorText);
        ASSERT_TRUE(p.lumoErrors.empty()) << text(messages(p).front());
        const Shape& s = *p.shapeStack.back();
        EXPECT_EQ(verticalFaces(*s.geometry->meshes[0]), c.walls);
        if (c.index == 0)
            atZero = sortedVertices(s);
        if (c.index == 4) {
            const std::vector<V3> v = sortedVertices(s);
            ASSERT_EQ(v.size(), atZero.size());
            for (std::size_t i = 0; i < v.size(); ++i)
                EXPECT_NEAR((v[i] - atZero[i]).length(), 0.f, 1e-4);
        }
    }
    // Index -1: the wall stands on edge 1 (the 10 side at z = 6).
    auto r = startRule(roofOfIndex(-1));
    Processor& p = runOn(r, {rectangle(10, 6)});
    ASSERT_EQ(p.error, 0) << text(p.errorText);
    const Shape& s = *p.shapeStack.back();
    const Mesh& m = *s.geometry->meshes[0];
    const Matrix<float> object = toObject(s);
    for (const Mesh::Polygon& f : m.faces) {
        // Sloping faces are skipped; what remains are the upright ones, and all their corners must
        // lie in the plane z = 6.
        if (std::fabs(f.normal.y) >= 1e-3f)
            continue;
        for (const std::uint32_t i : f.vertexIndices)
            EXPECT_NEAR(object.transformPoint(m.vertices[i]).z, 6.f, 1e-4);
    }
}

TEST(PlaneRoof, IndexFallsBackToTheSkeletonRoof) {
    // Three footprints that cannot take an index: two faces sharing the edge at x = 10, a 10 x 10
    // face with a 2 x 2 hole in the middle, and an L-shaped face.
    Mesh twoFaces = meshOf({{0, 0, 0}, {0, 0, 5}, {10, 0, 5}, {10, 0, 0}, {20, 0, 5}, {20, 0, 0}},
                           {face({0, 1, 2, 3}), face({3, 2, 4, 5})});
    Mesh holed = meshOf({{0, 0, 0}, {0, 0, 10}, {10, 0, 10}, {10, 0, 0}, {4, 0, 4}, {6, 0, 4}, {6, 0, 6}, {4, 0, 6}},
                        {face({0, 1, 2, 3}), face({4, 5, 6, 7})}, {0, 1, Mesh::HOLE_END});
    Mesh concave =
        meshOf({{0, 0, 0}, {0, 0, 10}, {4, 0, 10}, {4, 0, 4}, {10, 0, 4}, {10, 0, 0}}, {face({0, 1, 2, 3, 4, 5})});
    for (const Mesh& m : {twoFaces, holed, concave}) {
        SCOPED_TRACE(m.vertices.size());
        auto r = startRule(indexedGable(30, 0.5, 0.5, 0));
        Processor& p = runOn(r, {m});
        ASSERT_EQ(p.error, 0) << text(p.errorText);
        ASSERT_FALSE(p.lumoErrors.empty());
        EXPECT_EQ(p.lumoErrors[0]->getMessage(), L"[Method: 'Start'] roofGable(): Gable roof: can not apply index!");
        // The name tells the roofs apart: the skeleton roof is called Roof, a roof built with
        // gable planes is called gable roof.
        EXPECT_EQ(p.shapeStack.back()->geometry->name, "Roof");
    }
    // The overhangs reach the fallback: the eaves hang below the face.
    auto r = startRule(indexedGable(30, 0.5, 0.5, 0));
    Processor& p = runOn(r, {concave});
    ASSERT_EQ(p.error, 0) << text(p.errorText);
    // Starts at the height of the face, so a roof without overhang would leave it at 0 and fail
    // the check below.
    float lowest = 0.f;
    for (const V3& v : objectVertices(*p.shapeStack.back()))
        lowest = std::min(lowest, v.y);
    // The overhang is measured along the slope: 0.5 at 30 degrees drops the eaves by 0.5 * 0.5 =
    // 0.25.
    EXPECT_NEAR(lowest, -0.5f * std::sin(30.0 * M_PI / 180.0), 1e-4);
}

// On an L the plane of an inner edge cuts another face away: the gable roof hands over to the
// skeleton roof, the hip roof gives up.
TEST(PlaneRoof, ConcaveFaceGableFallsBackHipFails) {
    const Mesh l =
        meshOf({{0, 0, 0}, {0, 0, 10}, {4, 0, 10}, {4, 0, 4}, {10, 0, 4}, {10, 0, 0}}, {face({0, 1, 2, 3, 4, 5})});
    {
        auto r = startRule(roofOf("gable", 30));
        Processor& p = runOn(r, {l});
        ASSERT_EQ(p.error, 0) << text(p.errorText);
        ASSERT_FALSE(p.lumoErrors.empty());
        EXPECT_EQ(p.lumoErrors[0]->getMessage(),
                  L"[Method: 'Start'] roof(): Gable roof: applying offset failed, retrying without offset.");
        EXPECT_EQ(p.shapeStack.back()->geometry->name, "Roof");
    }
    auto r = startRule(roofOf("hip", 30));
    putMeshes(r->shape, {l});
    // Kept from before the run to compare with afterwards, which is why the meshes are put on the
    // shape here and not through runOn.
    CoreGeometry* before = r->shape.geometry.get();
    Processor& p = r->run("Start");
    // A roof that cannot be built is no processor error: the rule runs to its end and the failure
    // shows only in the messages.
    ASSERT_EQ(p.error, 0) << text(p.errorText);
    EXPECT_EQ(messages(p), (std::vector<std::wstring>{
                               L"[Method: 'Start'] roof(): Hip roof: empty mesh encountered, ignoring, no roof "
                               L"built...(concave face?)",
                               L"[Method: 'Start'] roof(): roof failed."}));
    // The same geometry object as before, so a failed roof leaves the shape unchanged.
    EXPECT_EQ(p.shapeStack.back()->geometry.get(), before);
}

TEST(PlaneRoof, OverhangsReachBeyondTheFace) {
    struct Case {
        double overhang, gableOverhang;
        float minX, minZ; // of the roof over the 10 x 6 rectangle, gable walls on the 6 sides
    };
    // The eaves overhang runs down the slope, so a length of 1 reaches only cos 30, about 0.866,
    // outwards in z. The gable overhang runs level along x and reaches its full 0.5.
    const Case cases[] = {
        {0, 0, 0.f, 0.f}, {1, 0, 0.f, -1.f * static_cast<float>(std::cos(M_PI / 6))}, {0, 0.5, -0.5f, 0.f}};
    for (const Case& c : cases) {
        // Gives each case its own number in the trace: 0, 1 and 5.
        SCOPED_TRACE(c.overhang + 10 * c.gableOverhang);
        auto r = startRule(indexedGable(30, c.overhang, c.gableOverhang, 0));
        Processor& p = runOn(r, {rectangle(10, 6)});
        ASSERT_EQ(p.error, 0) << text(p.errorText);
        ASSERT_TRUE(p.lumoErrors.empty()) << text(messages(p).front());
        EXPECT_EQ(p.shapeStack.back()->geometry->name, "gable roof");
        float minX = 1e9f, minZ = 1e9f;
        for (const V3& v : objectVertices(*p.shapeStack.back())) {
            minX = std::min(minX, v.x);
            minZ = std::min(minZ, v.z);
        }
        EXPECT_NEAR(minX, c.minX, 1e-3);
        EXPECT_NEAR(minZ, c.minZ, 1e-3);
    }
}

TEST(PlaneRoof, SlopeLimits) {
    struct Case {
        std::string code;
        std::wstring message; // empty: accepted
    };
    // The upper limit lies between 89.99, which is accepted, and 90, which is refused. An angle of
    // 0 is refused as well, here tried with the gable roof. The angle appears in the message with
    // six decimals.
    const Case cases[] = {
        {roofOf("gable", 90), L"Gable roof: angle too big (90.000000 degrees), ignoring."},
        {roofOf("hip", 90), L"Hip roof: angle too big (90.000000 degrees), ignoring."},
        {roofOf("gable", 0), L"Gable roof: angle too small (0.000000 degrees), ignoring."},
        {roofOf("hip", 89.99), L""},
        {roofOf("gable", 89.99), L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(text(c.message));
        auto r = startRule(c.code);
        putMeshes(r->shape, {rectangle(10, 6)});
        CoreGeometry* before = r->shape.geometry.get();
        Processor& p = r->run("Start");
        ASSERT_EQ(p.error, 0) << text(p.errorText);
        if (c.message.empty()) {
            EXPECT_TRUE(p.lumoErrors.empty());
            // An accepted angle must replace the geometry; without this check a roof that silently
            // did nothing would pass.
            EXPECT_NE(p.shapeStack.back()->geometry.get(), before);
            continue;
        }
        // A refusal leaves two messages, in this order: the reason from the roof kind, then the
        // general failure of the operation.
        ASSERT_EQ(p.lumoErrors.size(), 2u);
        EXPECT_EQ(p.lumoErrors[0]->getMessage(), L"[Method: 'Start'] roof(): " + c.message);
        EXPECT_EQ(p.lumoErrors[1]->getMessage(), L"[Method: 'Start'] roof(): roof failed.");
        EXPECT_EQ(p.shapeStack.back()->geometry.get(), before);
    }
}

// The sign of the height is kept: with -2 the tip lies 2 below the face while the base corners
// stay at 0.
TEST(PlaneRoof, PyramidByANegativeHeightHangsBelow) {
    auto r = startRule(pyramidBy(1, -2));
    Processor& p = runOn(r, {rectangle(10, 6)});
    ASSERT_EQ(p.error, 0) << text(p.errorText);
    const Shape& s = *p.shapeStack.back();
    EXPECT_EQ(s.geometry->name, "pyramid roof");
    // The start value of top lies below the face, so it reaches 0 only if the roof really has
    // vertices there; starting at 0 would hide their absence.
    float lowest = 0.f, top = -1.f;
    for (const V3& v : objectVertices(s)) {
        lowest = std::min(lowest, v.y);
        top = std::max(top, v.y);
    }
    EXPECT_NEAR(lowest, -2.f, 1e-4);
    EXPECT_NEAR(top, 0.f, 1e-4);
}

} // namespace

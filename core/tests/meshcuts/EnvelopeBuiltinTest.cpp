// The envelope rows on flat footprints facing +y: volumes judged by CGAL against closed forms, the
// side tables of the single-value and the array forms, the value checks and their texts, the
// shared height levels, world up on a tilted face, and the failures that keep the geometry.
#include "BuiltinRuns.h"
#include "CutsTestSupport.h"
#include "builtins/envelope/EnvelopeLevels.h"
#include "shape/Shape.h"
#include "testsupport/RuleRunner.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/CoreGeometryRef.h"
#include "util/mesh/Triangulator.h"
#include "util/meshops/envelope/Envelope.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <string>

namespace {

using namespace cutstest;

std::string number(double v) {
    char t[64];
    std::snprintf(t, sizeof t, "%.17g", v);
    return "    ldc2_w double:" + std::string(t) + "\n";
}

std::string doubles(const std::vector<double>& values) {
    std::string code;
    for (double v : values)
        code += number(v);
    return code;
}

std::string floatArray(const std::vector<double>& values) {
    std::string code = "    bipush " + std::to_string(values.size()) + "\n    newarray double\n";
    for (std::size_t i = 0; i < values.size(); ++i)
        code += "    dup\n    bipush " + std::to_string(i) + "\n" + number(values[i]) + "    dastore\n";
    return code + "    iconst_1\n    invokestatic builtin:_$createArray([DI)Lcom/vorn/rx/FloatArray;\n";
}

// envelope with the doubles, optionally after a Direction value.
std::string envelopeCall(const std::vector<double>& values, const char* direction = nullptr) {
    std::string code, descriptor(values.size(), 'D');
    if (direction != nullptr) {
        code = std::string("    getstatic enum:Direction.") + direction + "\n";
        descriptor = "Lcom/vorn/rx/Direction;" + descriptor;
    }
    return code + doubles(values) + "    invokestatic builtin:envelope(" + descriptor + ")V\n";
}

std::string arrayCall(double maxHeight, const std::vector<double>& heights, const std::vector<double>& angles) {
    return "    getstatic enum:Direction.normal\n" + number(maxHeight) + floatArray(heights) + floatArray(angles) +
           "    invokestatic builtin:envelope(Lcom/vorn/rx/Direction;DLcom/vorn/rx/FloatArray;Lcom/vorn/rx/"
           "FloatArray;)V\n";
}

BuiltinRun run(const std::string& code, const Mesh& mesh) {
    return runOn(code, {mesh});
}

// The shape's geometry in its scope frame at real size, triangulated for CGAL.
Mesh scopeVolume(const Shape& s) {
    Matrix<float> m;
    Matrix<float>::multiply(m, s.getSizeMatrix(), s.geometry->getGeometryToScopeTrafo());
    Mesh all;
    for (const auto& mesh : s.geometry->meshes)
        all.append(Mesh(*mesh, m), false);
    util::Triangulator triangulator;
    return all.holes.empty() ? all : *triangulator.triangulateFacesWithHoles(all);
}

void expectClosedVolume(const Shape& s, double volume) {
    const SolidVerdict verdict = judgeSolid(scopeVolume(s));
    ASSERT_TRUE(verdict.built);
    EXPECT_TRUE(verdict.closed);
    EXPECT_TRUE(verdict.outward);
    EXPECT_NEAR(verdict.volume, volume, 1e-3 * volume);
}

const Mesh SQUARE = flat({{square(0, 0, 10)}});

TEST(EnvelopeBuiltin, RowsGiveTheClosedFormVolumes) {
    struct Case {
        const char* name;
        std::string code;
        double volume;
        float height; // scope size along y
    };
    const std::vector<Case> cases{
        // The front leans from 5 at 45 degrees and meets the vertical back at 15.
        {"front only", envelopeCall({20, 5, 45}), 10 * 10 * 5 + 10 * 10 * 10 / 2.0, 15},
        {"every side from the ground, cut at 2", envelopeCall({2, 0, 45, 0, 45, 0, 45, 0, 45}), 392.0 / 3.0, 2},
        {"the same with a direction", envelopeCall({2, 0, 45, 0, 45, 0, 45, 0, 45}, "normal"), 392.0 / 3.0, 2},
        {"front and back: a gable", envelopeCall({20, 0, 45, 0, 45}), 10 * 10 * 5 / 2.0, 5},
        {"front, back and sides: a pyramid", envelopeCall({20, 0, 45, 0, 45, 0, 45}), 1000.0 / 6.0, 5},
        {"the sides alone lean", envelopeCall({20, 100, 90, 100, 90, 0, 45}, "normal"), 10 * 10 * 5 / 2.0, 5},
        {"the array form, from 3", arrayCall(30, {3, 3, 3, 3}, {45, 45, 45, 45}), 300 + 1000.0 / 6.0, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BuiltinRun r = run(c.code, SQUARE);
        ASSERT_EQ(r.processor->error, 0) << text(r.processor->errorText);
        EXPECT_TRUE(messages(*r.processor).empty());
        const Shape& s = r.shape();
        EXPECT_EQ(s.geometry->name, "ZoningVolume");
        EXPECT_NEAR(s.scopeSize.y, c.height, 1e-3f);
        EXPECT_NEAR(s.scopeSize.x, 10.f, 1e-4f);
        expectClosedVolume(s, c.volume);
    }
}

TEST(EnvelopeBuiltin, StreetInformationDecidesTheFront) {
    // A 10 x 4 lot; the street width of edge i is i, so edges 1 to 3 face streets, edge 0 not.
    const Mesh lot = flat({{{{0, 0}, {10, 0}, {10, 4}, {0, 4}}}});
    const std::string code = envelopeCall({20, 0, 45});
    // Without street information the object's front (edge 0) leans: a wedge over the short depth.
    const BuiltinRun object = runOn(code, {lot});
    ASSERT_EQ(object.processor->error, 0) << text(object.processor->errorText);
    expectClosedVolume(object.shape(), 10 * 4 * 4 / 2.0);
    // With it the three street edges lean and edge 0 stays vertical: the cross-section at height z
    // is (10 - 2z) x (4 - z).
    const BuiltinRun street = runOn(code, {lot}, true);
    ASSERT_EQ(street.processor->error, 0) << text(street.processor->errorText);
    expectClosedVolume(street.shape(), 176.0 / 3.0);
}

TEST(EnvelopeBuiltin, ValueChecksReportAndCorrect) {
    struct Case {
        const char* name;
        std::string code;
        std::vector<std::string> texts;
        double volume; // 0: not judged
    };
    const std::vector<Case> cases{
        {"a negative maximum height",
         envelopeCall({-3, 0, 45}),
         {"maxHeight is -3.00, heights < 0 not supported! Using 0."},
         0},
        {"a steep angle becomes vertical",
         envelopeCall({4, 0, 100}),
         {"frontAngle is 100.00 deg, angles > 90 deg not supported! Using 90 deg."},
         400},
        {"a negative base height starts at 0",
         envelopeCall({20, -1, 45, 0, 45, 0, 45}),
         {"frontBaseHeight is -1.00, heights < 0 not supported! Using 0."},
         1000.0 / 6.0},
        {"the side names of row 61",
         envelopeCall({20, 0, 45, 0, 45, -2, 95, -4, 91}),
         {"rightBaseHeight is -2.00", "rightAngle is 95.00 deg", "leftBaseHeight is -4.00", "leftAngle is 91.00 deg"},
         0},
        // Not corrected: the engine gets the angle as it is, and says what it makes of it.
        {"a negative angle", envelopeCall({2, 0, -10}), {"Edge 0: angle -10 leads to"}, 0},
        {"fewer heights than angles",
         arrayCall(4, {1}, {90, 90}),
         {"less number of heights (1) than angles (2) provided, filling up with 0."},
         400},
        {"fewer angles than heights",
         arrayCall(4, {1, 1}, {90}),
         {"less number of angles (1) than heights (2) provided, filling up with 90 deg."},
         400},
        {"array elements",
         arrayCall(4, {0, -2}, {90, 120}),
         {"Height element 1 is -2.00, heights < 0 not supported! Using 0.",
          "Angle element 1 is 120.00 deg, angles > 90 deg not supported! Using 90 deg."},
         400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BuiltinRun r = run(c.code, SQUARE);
        ASSERT_EQ(r.processor->error, 0) << text(r.processor->errorText);
        const std::vector<std::string> m = messages(*r.processor);
        EXPECT_EQ(m.size(), c.texts.size());
        for (const std::string& t : c.texts)
            EXPECT_TRUE(mentions(m, t)) << t;
        if (c.volume > 0)
            expectClosedVolume(r.shape(), c.volume);
    }
}

TEST(EnvelopeBuiltin, ArrayEntriesRunEdgeByEdgeThroughFacesAndHoles) {
    // Face 0 with a hole (entries 0-3 and 4-7), then a square apart (entries 8-11): vertical walls,
    // unused hole entries, then slopes.
    const Mesh mesh = flat({{square(0, 0, 10), {{4, 4}, {4, 6}, {6, 6}, {6, 4}}}, {square(20, 0, 10)}});
    const std::vector<double> heights(12, 0.0);
    std::vector<double> angles(12, 90.0);
    for (std::size_t i = 8; i < 12; ++i)
        angles[i] = 45;
    const BuiltinRun r = run(arrayCall(2, heights, angles), mesh);
    ASSERT_EQ(r.processor->error, 0) << text(r.processor->errorText);
    EXPECT_TRUE(messages(*r.processor).empty());
    expectClosedVolume(r.shape(), (100 - 4) * 2 + 392.0 / 3.0);
}

TEST(EnvelopeBuiltin, EdgesBeyondTheEntriesStayVertical) {
    // One entry pair (padded to two) for a face of four edges: edge 0 leans from 5, edge 1 from 0,
    // the other two rise to the top.
    const BuiltinRun padded = run(arrayCall(10, {5}, {45, 45}), SQUARE);
    ASSERT_EQ(padded.processor->error, 0);
    EXPECT_EQ(messages(*padded.processor).size(), 1u);
    // The cross-section at height z is (10 - z) x (10 - max(0, z - 5)): integrated, 375 below 5 and
    // 125 / 3 + 62.5 above.
    expectClosedVolume(padded.shape(), 375 + 125.0 / 3.0 + 62.5);
    // No entries at all: a box.
    const BuiltinRun none = run(arrayCall(3, {}, {}), SQUARE);
    ASSERT_EQ(none.processor->error, 0);
    expectClosedVolume(none.shape(), 300);
}

TEST(EnvelopeBuiltin, LevelsShareHeightsWithin8e4) {
    struct Case {
        const char* name;
        std::vector<double> heights, angles;
        std::vector<util::EnvelopeLevel> levels;
    };
    const float top = FLT_MAX;
    const std::vector<Case> cases{
        {"5 and 5.0005 share a level",
         {5, 5.0005, 7, FLT_MAX},
         {45, 30, 60, 90},
         {{0, {90, 90, 90, 90}}, {5, {45, 30, 90, 90}}, {7, {45, 30, 60, 90}}, {top, {45, 30, 60, 90}}}},
        {"ties keep list order, negatives count as 0",
         {2, -1, 2, 0},
         {10, 20, 30, 40},
         {{0, {90, 20, 90, 40}}, {2, {10, 20, 30, 40}}}},
        {"no sides", {}, {}, {{0, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<util::EnvelopeLevel> levels;
        buildEnvelopeLevels(c.heights, c.angles, levels);
        ASSERT_EQ(levels.size(), c.levels.size());
        for (std::size_t i = 0; i < levels.size(); ++i) {
            EXPECT_EQ(levels[i].height, c.levels[i].height) << i;
            EXPECT_EQ(levels[i].angles, c.levels[i].angles) << i;
        }
    }
}

// The volume of the engine's vertical walls over face 0 of the mesh, up along +y to maxHeight.
double uprightVolume(const Mesh& mesh, float maxHeight) {
    std::unique_ptr<Mesh> volume;
    const std::size_t n = mesh.faces[0].vertexIndices.size();
    util::computeEnvelope(mesh, 0, Mesh::HoleMap(mesh.holes), maxHeight, {{0.f, std::vector<float>(n, 90.f)}},
                          std::vector<double>(n, 0.0), std::vector<double>(n, 90.0), std::vector<std::uint32_t>(n, 0u),
                          {0.f, 1.f, 0.f}, volume, nullptr);
    return volume ? judgeSolid(*volume).volume : -1.0;
}

TEST(EnvelopeBuiltin, WorldUpOnATiltedFaceHalvesTheHeights) {
    // The square turned 60 degrees about x looks up by cos 60 = 1/2: maximum height 4 along the
    // world's up axis builds what the engine builds upright for 2.
    Mesh tilted(SQUARE, rotation(static_cast<float>(M_PI / 3), 0, 0));
    ASSERT_NEAR(tilted.faces[0].normal.y, 0.5f, 1e-5f);
    const double halved = uprightVolume(tilted, 2.f);
    ASSERT_GT(halved, 0.0);
    EXPECT_GT(std::fabs(uprightVolume(tilted, 4.f) - halved), 1.0);
    const BuiltinRun upright = run(envelopeCall({4, 100, 90}, "world$up"), tilted);
    ASSERT_EQ(upright.processor->error, 0) << text(upright.processor->errorText);
    expectClosedVolume(upright.shape(), halved);
    // Along the face's own normal the heights are what they say.
    const BuiltinRun along = run(envelopeCall({4, 100, 90}, "normal"), tilted);
    expectClosedVolume(along.shape(), 100 * 4);
}

TEST(EnvelopeBuiltin, WithoutAVolumeTheShapeStays) {
    Mesh edges("e");
    edges.vertices = {{0, 0, 0}, {1, 0, 0}};
    edges.edges.emplace_back(Mesh::IndexList{0, 1});
    for (const Mesh& m : {edges, flat({{{{0, 0}, {1, 0}}}})}) {
        const BuiltinRun r = run(envelopeCall({2, 0, 45}), m);
        ASSERT_EQ(r.processor->error, 0) << text(r.processor->errorText);
        EXPECT_EQ(r.shape().geometry.get(), r.before);
        EXPECT_TRUE(mentions(messages(*r.processor), "Operation failed, keeping original geometry"));
    }
}

} // namespace

// Building envelopes of single faces, judged by CGAL (closed, outward, no self-intersection) and
// by the closed-form volumes of boxes, pyramids, gables and hip roofs; the diagnostics, the
// user messages, the sweep limit and the failures that give no volume.
#include "util/meshops/envelope/Envelope.h"
#include "CutsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

using namespace cutstest;
using util::EnvelopeLevel;

// One table entry per footprint edge: its angle (degrees) and the height its slope starts at.
struct EdgeSlope {
    double angle;
    double baseHeight;
};

// The level list a caller builds: level 0 all vertical, then one level per distinct base height of
// a sloped entry, carrying the angles of every entry that has started sloping there.
std::vector<EnvelopeLevel> levelsFor(const std::vector<EdgeSlope>& slopes) {
    std::vector<EnvelopeLevel> levels{{0.f, std::vector<float>(slopes.size(), 90.f)}};
    std::map<float, bool> starts;
    for (const EdgeSlope& s : slopes)
        if (s.angle != 90.0)
            starts[static_cast<float>(s.baseHeight)] = true;
    for (const auto& [height, unused] : starts) {
        EnvelopeLevel level{height, std::vector<float>(slopes.size(), 90.f)};
        for (std::size_t e = 0; e < slopes.size(); ++e)
            if (slopes[e].angle != 90.0 && static_cast<float>(slopes[e].baseHeight) <= height)
                level.angles[e] = static_cast<float>(slopes[e].angle);
        if (height == 0.f)
            levels[0] = level;
        else
            levels.push_back(level);
    }
    return levels;
}

struct Envelope {
    std::unique_ptr<Mesh> volume;
    std::wstring errors;
};

Envelope envelopeOf(const Mesh& mesh, const std::vector<EdgeSlope>& slopes, float maxHeight,
                    const V3& direction = {0.f, 0.f, 1.f}) {
    std::vector<double> heights, angles;
    std::vector<std::uint32_t> entries;
    for (std::size_t e = 0; e < slopes.size(); ++e) {
        heights.push_back(slopes[e].baseHeight);
        angles.push_back(slopes[e].angle);
        entries.push_back(static_cast<std::uint32_t>(e));
    }
    Envelope result;
    util::computeEnvelope(mesh, 0, Mesh::HoleMap(mesh.holes), maxHeight, levelsFor(slopes), heights, angles, entries,
                          direction, result.volume, &result.errors);
    return result;
}

// The rectangle [0, a] x [0, b] at z = 0 facing +z.
Mesh rectangle(float a, float b) {
    return meshOf({{0, 0, 0}, {a, 0, 0}, {a, b, 0}, {0, b, 0}}, {face({0, 1, 2, 3})});
}

std::vector<EdgeSlope> all(std::size_t n, double angle, double baseHeight) {
    return std::vector<EdgeSlope>(n, EdgeSlope{angle, baseHeight});
}

void expectSolid(const Mesh& volume, double expectedVolume) {
    const SolidVerdict verdict = judgeSolid(volume);
    ASSERT_TRUE(verdict.built);
    EXPECT_TRUE(verdict.closed);
    EXPECT_TRUE(verdict.outward);
    EXPECT_FALSE(cgalSelfIntersects(volume));
    EXPECT_NEAR(verdict.volume, expectedVolume, 1e-3 * expectedVolume);
}

float highestZ(const Mesh& m) {
    float z = -1e30f;
    for (const V3& v : m.vertices)
        z = std::max(z, v.z);
    return z;
}

struct ClosedFormCase {
    const char* name;
    float a, b;
    std::vector<EdgeSlope> slopes;
    float maxHeight;
    double volume;
    float top;         // highest point
    std::size_t faces; // after stacking
};

TEST(Envelope, ClosedFormVolumes) {
    const double hip = 2.0 * 1.0 * (3.0 * 10.0 - 2.0) / 6.0; // b h (3a - b) / 6
    const std::vector<ClosedFormCase> cases{
        {"box", 10, 10, all(4, 90, 100), 5, 500, 5, 6},
        {"box in two stages", 10, 10, all(4, 90, 100), 30, 3000, 30, 6},
        {"pyramid", 10, 10, all(4, 45, 0), 100, 1000.0 / 6.0, 5, 5},
        {"truncated pyramid", 10, 10, all(4, 45, 0), 2, (1000.0 - 216.0) / 6.0, 2, 6},
        {"gable", 10, 4, {{45, 0}, {90, 100}, {45, 0}, {90, 100}}, 100, 10.0 * 4.0 * 2.0 / 2.0, 2, 5},
        {"gable with vertical long sides",
         10,
         4,
         {{90, 100}, {45, 0}, {90, 100}, {45, 0}},
         100,
         4.0 * 10.0 * 5.0 / 2.0,
         5,
         5},
        {"hip roof with a ridge at 1", 10, 2, all(4, 45, 0), 100, hip, 1, 5},
        {"walls then a pyramid", 10, 10, all(4, 45, 3), 100, 300 + 1000.0 / 6.0, 8, 9},
    };
    for (const ClosedFormCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Envelope e = envelopeOf(rectangle(c.a, c.b), c.slopes, c.maxHeight);
        ASSERT_TRUE(e.volume);
        EXPECT_TRUE(e.errors.empty());
        expectSolid(*e.volume, c.volume);
        EXPECT_NEAR(highestZ(*e.volume), c.top, 1e-3f);
        EXPECT_EQ(e.volume->faces.size(), c.faces);
    }
}

} // namespace

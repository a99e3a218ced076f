// World texture projections against scipy's rotations: object space placed by the initial
// shape's origin and orientation, tiled along the selector's world axes.
#include "PlacementFixture.h"
#include "testsupport/Command.h"
#include "testsupport/OutsideChecker.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

using namespace shapetest;

constexpr std::int32_t ABS = 0;
// Added to 0 to 5 from the table below, this gives the selectors 6 to 11.
constexpr std::int32_t FIRST_WORLD_SELECTOR = 6;
// The axis of u, of v and the third one per selector xy, xz, yx, yz, zx, zy.
constexpr int SELECTOR_AXES[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};

// Each round projects a random mesh through one selector and writes the inputs and resulting
// coordinates as one line; the script then works them out anew. The 60 rounds use each of the six
// selectors ten times.
TEST(WorldProjection, AgreesWithScipyUpToWholeTiles) {
    const char* python = "/usr/bin/python3";
    if (!std::filesystem::exists(python) ||
        testsupport::runCommand(std::string(python) + " -c 'import scipy.spatial.transform' 2>/dev/null").exitCode != 0)
        MOX_SKIP_WITHOUT_CHECKER("python3-scipy not installed");
    testsupport::TempDir dir;
    const std::filesystem::path data = dir.path() / "projections.txt";
    std::ofstream out(data);
    out.precision(10);
    std::mt19937 rng(11);
    int lines = 0;
    for (int i = 0; i < 60; ++i) {
        const int selector = i % 6;
        placement::Running r;
        Shape& s = r.shape();
        s.setGeometry(geometryOf(randomBlob(rng)));
        s.scopeSize = randomVector(rng, 1.f, 10.f);
        s.pivotPosition = randomVector(rng, -20.f, 20.f);
        s.pivotOrientation = randomVector(rng, -180.f, 180.f);
        s.scopeRotation = randomVector(rng, -180.f, 180.f);
        // Far from the world origin along u and v: the projection must not lose the tile's
        // resolution there. The third axis stays near, since w feeds it into u unreduced.
        double origin[3];
        // Double is needed here: near 2e5 neighbouring floats are about 0.016 apart, which is
        // coarse against tiles of 0.5 to 3 units.
        std::uniform_real_distribution<double> far(-2e5, 2e5);
        const int* axes = SELECTOR_AXES[selector];
        origin[axes[0]] = far(rng);
        origin[axes[1]] = far(rng);
        // Scales the range down to -20 to 20.
        origin[axes[2]] = far(rng) * 1e-4;
        const V3 angles = randomVector(rng, -180.f, 180.f);
        for (int k = 0; k < 3; ++k) {
            r.runner.context->initialShapeOrigin[k] = origin[k];
            r.runner.context->initialShapeRotation[k] = angles[k];
        }
        // The context holds the rotation both as angles and as a matrix, so both must be set from
        // the same angles or the projection would see two different orientations.
        r.runner.context->initialShapeRotationMatrix = Matrix<float>::makeRotation(angles);
        const double U = uniform(rng, 0.5f, 3.f), V = uniform(rng, 0.5f, 3.f);
        const double u0 = uniform(rng, -5.f, 5.f), v0 = uniform(rng, -5.f, 5.f);
        // Even rounds switch off the influence of the third axis, odd rounds draw a factor between
        // 0 and 1.
        const double w = i % 2 == 0 ? 0.0 : uniform(rng, 0.f, 1.f);
        // The setup has to come before projectUV, and both name set 4, which is the set read back
        // below.
        r.p().setupProjection(4.0, FIRST_WORLD_SELECTOR + selector, ABS, U, ABS, V, ABS, u0, ABS, v0, w);
        r.p().projectUV(4.0);
        // Stops the test here if either call reported an error, before the loops below index into
        // set 4.
        ASSERT_EQ(r.errors(), "");

        // Line layout: selector, origin, angles, tile sizes, offsets and w, then five numbers per
        // face corner up to the end of the line.
        out << selector;
        for (double o : origin)
            out << ' ' << o;
        out << ' ' << angles.x << ' ' << angles.y << ' ' << angles.z << ' ' << U << ' ' << V << ' ' << u0 << ' ' << v0
            << ' ' << w;
        const Matrix<float> toObject = objectTransform(s);
        for (const auto& mesh : s.geometry->meshes)
            for (const Mesh::Polygon& f : mesh->faces)
                for (std::size_t c = 0; c < f.vertexIndices.size(); ++c) {
                    const V3 p = toObject.transformPoint(mesh->vertices[f.vertexIndices[c]]);
                    // Vertex and coordinate indices of a face run in step, so corner c pairs the
                    // position with its own coordinates.
                    const auto& uv = mesh->uvSets[4][f.uvIndices[4][c]];
                    out << ' ' << p.x << ' ' << p.y << ' ' << p.z << ' ' << uv.x << ' ' << uv.y;
                    // Counts face corners, not lines of text; the script has to report the same
                    // number.
                    ++lines;
                }
        out << '\n';
    }
    out.close();
    // More corners than rounds are required, so that the comparison cannot pass on next to no
    // data.
    ASSERT_GT(lines, 60);
    const std::filesystem::path script = std::filesystem::path(MOX_TEST_SOURCE_DIR) / "check_world_projection.py";
    const testsupport::CommandResult result =
        testsupport::runCommand(std::string(python) + " " + testsupport::shellQuote(script.string()) + " " +
                                testsupport::shellQuote(data.string()) + " 2>&1");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("checked " + std::to_string(lines)), std::string::npos) << result.output;
}

} // namespace

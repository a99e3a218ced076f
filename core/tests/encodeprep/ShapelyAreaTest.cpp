// Outside check: a triangulated, merged footprint with a hole covers what shapely computes for
// the input polygon.
#include "PreparatorFixture.h"

#include "moxx/Geometry.h"
#include "moxx/Mesh.h"
#include "testsupport/Command.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace encodeprep;

// Adds a holed square and a strip touching its right side to one preparator, fetches them
// triangulated, and has shapely judge the result. The mesh's triangles go to a text file and a
// small Python script is written beside it. The script builds the expected polygon on its own, so
// the two sides share only the coordinates typed into both. It prints four numbers, which the test
// reads back and compares.
TEST(EncodePreparatorOutside, TriangulatedMergedFootprintWithHoleKeepsShapelysArea) {
    InitialShapeScene scene(0, L"lot", {1000.0, 0.0, -20.0});
    Preparator p;
    const util::Material m = namedMaterial(L"ground");
    p.handle->add(nullptr, scene.shape(squareWithHole(m), 1), nullptr, {});
    auto right = quadStrip(2, m);
    // Moves the strip from x 0..2 to 4..6, so it meets the square's edge at x = 4 without
    // overlapping it.
    right->transform([] {
        util::Matrix<float> t;
        t.translate(4.f, 0.f, 0.f);
        return t;
    }());
    p.handle->add(nullptr, scene.shape(std::move(right), 2), nullptr, {});
    const auto out = p.fetch(moxx::EncodePreparator::PreparationFlags().triangulate(true));
    ASSERT_EQ(out.size(), 1u);
    const moxx::Mesh& mesh = *out[0].getGeometry()->getMeshes().at(0);
    // With triangulation the hole must be left open by the triangles around it, not recorded as a
    // hole of a face.
    EXPECT_EQ(mesh.getHolesCount(), 0u);

    // Triangles as x-z rings, one per line.
    testsupport::TempDir dir;
    const auto triangles = dir.path() / "triangles.txt";
    {
        std::ofstream file(triangles);
        // Seventeen significant digits let a double survive the trip through text unchanged.
        file.precision(17);
        const std::vector<double>& v = mesh.getVertexCoords();
        for (std::size_t f = 0; f < mesh.getFaceCount(); ++f) {
            // The script reads exactly six numbers from a line, so a face of another size would be
            // misread.
            ASSERT_EQ(mesh.getFaceVertexCount(f), 3u);
            const std::uint32_t* idx = mesh.getFaceVertexIndices(f);
            for (int k = 0; k < 3; ++k)
                file << v[3 * idx[k]] << ' ' << v[3 * idx[k] + 2] << (k < 2 ? ' ' : '\n');
        }
    }
    const auto script = dir.path() / "check.py";
    {
        std::ofstream file(script);
        // The script's x0 and z0 must match the origin given to the scene above. The symmetric
        // difference catches a footprint of the right size in the wrong place; the overlap catches
        // doubled triangles, which the union would hide.
        file << "import sys\n"
                "from shapely.geometry import Polygon, box\n"
                "from shapely.ops import unary_union\n"
                "tris = []\n"
                "for line in open(sys.argv[1]):\n"
                "    c = [float(x) for x in line.split()]\n"
                "    tris.append(Polygon([(c[0], c[1]), (c[2], c[3]), (c[4], c[5])]))\n"
                "x0, z0 = 1000.0, -20.0\n"
                "outer = Polygon([(x0, z0), (x0, z0 + 4), (x0 + 4, z0 + 4), (x0 + 4, z0)],\n"
                "                [[(x0 + 1, z0 + 1), (x0 + 3, z0 + 1), (x0 + 3, z0 + 3), (x0 + 1, z0 + 3)]])\n"
                "expected = unary_union([outer, box(x0 + 4, z0, x0 + 6, z0 + 1)])\n"
                "got = unary_union(tris)\n"
                "overlap = sum(t.area for t in tris) - got.area\n"
                "print('%.9f %.9f %.9f %.9f' % (expected.area, got.area, got.symmetric_difference(expected).area, "
                "overlap))\n";
    }
    // Both files were closed at the end of their blocks, so their content is on disk before Python
    // opens them.
    const testsupport::CommandResult result =
        testsupport::runCommand("/usr/bin/python3 " + testsupport::shellQuote(script.string()) + " " +
                                testsupport::shellQuote(triangles.string()));
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::istringstream numbers(result.output);
    // Starting values that fail the checks below keep empty output from passing.
    double expected = 0, got = 0, difference = 1, overlap = 1;
    numbers >> expected >> got >> difference >> overlap;
    // 16 - 4 for the holed square plus 2 for the strip.
    EXPECT_NEAR(expected, 14.0, 1e-9);
    EXPECT_NEAR(got, expected, 1e-3);
    EXPECT_NEAR(difference, 0.0, 1e-3);
    EXPECT_NEAR(overlap, 0.0, 1e-3);
}

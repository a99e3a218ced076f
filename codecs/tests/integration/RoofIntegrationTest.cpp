// Shed and ridge roofs end to end: one-call rules on a rectangle and on the sample L, generated
// with 0 and 4 workers through the codecs plug-in's OBJ encoder; assimp reads the files, CGAL
// finds the bodies closed and outward and measures them.
#include "BuildingModelCheck.h"
#include "IntegrationGenerate.h"

#include "testsupport/Command.h"
#include "testsupport/LBCAssembler.h"
#include "testsupport/OutsideChecker.h"
#include "testsupport/StartedLibrary.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace integrationtest;

// "Lot --> <call>" with the call's argument pushes given in assembler text.
std::vector<std::uint8_t> roofRule(const std::string& pushes, const std::string& call) {
    return testsupport::lbc::assemble("class Roof\ncompiler-version 1.16 2.1\npool rule:Lot()V\npool rule:_$init()V\n"
                                      "method public static Lot ()V\n  is-rule\n  startrule\n  code\n" +
                                      pushes + "    invokestatic builtin:" + call +
                                      "\n    return\n  end\nend\n"
                                      "method public static _$init ()V\n  code\n    return\n  end\nend\n");
}

struct Library : testsupport::StartedLibrary {
    Library() : StartedLibrary({L"" MOX_CODECS_DIR}) {}
};

struct RoofCase {
    const char* name;
    std::string pushes;
    std::string call;
    Footprint footprint;
    double volume; // 0: not measured
};

TEST(RoofIntegration, ShedAndRidgeRoofsAreClosedOutwardBodiesOfTheirVolume) {
    if (!testsupport::haveProgram("assimp"))
        MOX_SKIP_WITHOUT_CHECKER("assimp not available");
    Library library;
    ASSERT_NE(library.handle, nullptr);
    const double tan30 = std::tan(30.0 * M_PI / 180.0), tan20 = std::tan(20.0 * M_PI / 180.0);
    const std::string ridge = "roofRidge(Lcom/vorn/rx/RoofValueType;D)V";
    const std::string shed = "roofShed(DD)V";
    const std::vector<RoofCase> cases = {
        // The scope's x axis follows the first edge (the 14 side): the ridge runs along it, over
        // the middle of the 20 side.
        {"ridge on the rectangle", "    getstatic enum:RoofValueType.byAngle\n    ldc2_w 30.0\n", ridge,
         rectangleFootprint(), 14.0 * 20.0 * 20.0 * tan30 / 4.0},
        // Edge 1 is the 20 side along x: the roof rises across the 14 depth.
        {"shed on the rectangle", "    ldc2_w 20.0\n    ldc2_w 1.0\n", shed, rectangleFootprint(),
         20.0 * 14.0 * 14.0 * tan20 / 2.0},
        {"ridge on the L", "    getstatic enum:RoofValueType.byAngle\n    ldc2_w 30.0\n", ridge, lFootprint(), 0.0},
        {"shed on the L", "    ldc2_w 20.0\n    ldc2_w 1.0\n", shed, lFootprint(), 0.0},
    };
    for (const RoofCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> rule = roofRule(c.pushes, c.call);
        std::map<std::wstring, std::string> reference;
        for (std::int32_t workers : {0, 4}) {
            SCOPED_TRACE(workers);
            testsupport::TempDir dir;
            Model model;
            const std::filesystem::path obj = generateAndRead(rule, c.footprint, workers, reference, dir.path(), model);
            ASSERT_FALSE(obj.empty());
            const MeshVerdict verdict = judgeWithCGAL(obj);
            ASSERT_TRUE(verdict.read);
            EXPECT_TRUE(verdict.closed);
            EXPECT_TRUE(verdict.outward);
            EXPECT_GT(verdict.volume, 0.0);
            if (c.volume > 0.0) {
                EXPECT_NEAR(verdict.volume, c.volume, 1e-4 * c.volume);
            }
        }
    }
}

} // namespace

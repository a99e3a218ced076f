// Roofs end to end: one-call rules on a rectangle and on the sample L, generated with 0 and 4
// workers through the codecs plug-in's OBJ encoder; assimp reads the files, CGAL finds the bodies
// closed and outward and measures them. A roof on the top of an extruded lot adds its faces to
// the walls'.
#include "IntegrationGenerate.h"

#include "testsupport/Command.h"
#include "testsupport/LBCAssembler.h"
#include "testsupport/OutsideChecker.h"
#include "testsupport/StartedLibrary.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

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
    // Relative; the OBJ file holds positions to three decimals, so a ridge at h carries an error
    // of up to 5e-4 / h.
    double tolerance = 1e-4;
};

void expectClosedOutwardBodies(const std::vector<RoofCase>& cases) {
    for (const RoofCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> rule = roofRule(c.pushes, c.call);
        expectClosedOutwardBody(rule, c.footprint, c.volume, c.tolerance);
    }
}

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
    expectClosedOutwardBodies(cases);
}

// On a × b = 20 × 14 at 30 degrees, h = (b / 2) tan 30: hip roofs b·h·(3a − b)/6, gable roofs
// with the walls on the short sides a·b·h/2; the pyramid's height is tan 30 times the distance
// from the centre to the middle of the first edge (a / 2), the taper's the given one.
TEST(RoofIntegration, SkeletonAndPlaneRoofsAreClosedOutwardBodiesOfTheirVolume) {
    if (!testsupport::haveProgram("assimp"))
        MOX_SKIP_WITHOUT_CHECKER("assimp not available");
    Library library;
    ASSERT_NE(library.handle, nullptr);
    const double a = 20.0, b = 14.0, tan30 = std::tan(30.0 * M_PI / 180.0), h = b / 2.0 * tan30;
    const double hipVolume = b * h * (3.0 * a - b) / 6.0, gableVolume = a * b * h / 2.0;
    const std::string angle = "    ldc2_w 30.0\n";
    const std::string hip = "    getstatic enum:RoofType.hip\n" + angle;
    const std::string gable = "    getstatic enum:RoofType.gable\n" + angle;
    const std::string plane = "roof(Lcom/vorn/rx/RoofType;D)V";
    const std::vector<RoofCase> cases = {
        {"roofHip on the rectangle", angle, "roofHip(D)V", rectangleFootprint(), hipVolume, 2e-4},
        {"roof(hip) on the rectangle", hip, plane, rectangleFootprint(), hipVolume, 2e-4},
        {"roofGable on the rectangle", angle, "roofGable(D)V", rectangleFootprint(), gableVolume, 2e-4},
        {"roof(gable) on the rectangle", gable, plane, rectangleFootprint(), gableVolume, 2e-4},
        {"roofPyramid on the rectangle", angle, "roofPyramid(D)V", rectangleFootprint(),
         a * b * (a / 2.0 * tan30) / 3.0},
        {"taper on the rectangle", "    ldc2_w 5.0\n", "taper(D)V", rectangleFootprint(), a * b * 5.0 / 3.0},
        {"roofHip on the L", angle, "roofHip(D)V", lFootprint(), 0.0},
        {"roofGable on the L", angle, "roofGable(D)V", lFootprint(), 0.0},
        // The ring 5 wide rises to a ridge on its centre line (60 long): section 5 · 2.5 tan 30 / 2.
        {"roofHip on the courtyard", angle, "roofHip(D)V", courtyardFootprint(), 60.0 * 6.25 * tan30, 4e-4},
        {"roofGable on the courtyard", angle, "roofGable(D)V", courtyardFootprint(), 0.0},
        {"taper on the L", "    ldc2_w 5.0\n", "taper(D)V", lFootprint(), 300.0 * 5.0 / 3.0},
    };
    expectClosedOutwardBodies(cases);
}

// The host sample with height 6 and its top roofed: Lot --> extrude(6) comp(f) { top: Roof | all:
// Wall }, Roof --> roofGable(30, 0.5). The file holds the walls and bottom plus what the roof alone
// has.
TEST(RoofIntegration, RoofOnTheTopAddsItsFacesToTheWalls) {
    if (!testsupport::haveProgram("assimp"))
        MOX_SKIP_WITHOUT_CHECKER("assimp not available");
    Library library;
    ASSERT_NE(library.handle, nullptr);
    std::string text = testsupport::lbc::readText(MOX_HOST_SAMPLES "/building.lbca");
    const std::string height = "ldc2_w 10.0",
                      colour = "ldc \"#ff0000\"\n    invokestatic builtin:color(Ljava/lang/String;)V";
    ASSERT_NE(text.find(height), std::string::npos);
    ASSERT_NE(text.find(colour), std::string::npos);
    text.replace(text.find(height), height.size(), "ldc2_w 6.0");
    text.replace(text.find(colour), colour.size(),
                 "ldc2_w 30.0\n    ldc2_w 0.5\n    invokestatic builtin:roofGable(DD)V");
    const std::vector<std::uint8_t> building = testsupport::lbc::assemble(text);
    const std::vector<std::uint8_t> roofAlone = roofRule("    ldc2_w 30.0\n    ldc2_w 0.5\n", "roofGable(DD)V");
    struct Case {
        const char* name;
        Footprint footprint;
        std::size_t wallsAndBottom;
    };
    for (const Case& c : {Case{"rectangle", rectangleFootprint(), 5}, Case{"L", lFootprint(), 7}}) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir roofDir;
        Model roofModel;
        std::map<std::wstring, std::string> roofReference;
        const std::filesystem::path roofObj =
            generateAndRead(roofAlone, c.footprint, 0, roofReference, roofDir.path(), roofModel);
        ASSERT_FALSE(roofObj.empty());
        const std::size_t roofFaces = assimpInfo(roofObj).faces;
        EXPECT_GE(roofFaces, 5u);
        std::map<std::wstring, std::string> reference;
        for (std::int32_t workers : {0, 4}) {
            SCOPED_TRACE(workers);
            testsupport::TempDir dir;
            Model model;
            const std::filesystem::path obj =
                generateAndRead(building, c.footprint, workers, reference, dir.path(), model);
            ASSERT_FALSE(obj.empty());
            const AssimpCounts counts = assimpInfo(obj);
            EXPECT_EQ(counts.exitCode, 0);
            EXPECT_EQ(counts.faces, c.wallsAndBottom + roofFaces);
        }
    }
}

} // namespace

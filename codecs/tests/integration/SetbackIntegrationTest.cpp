// Setbacks end to end: a lot set back from its street front, its core offset and extruded, on a
// rectangle and on the sample L, generated with 0 and 4 workers through the codecs plug-in's OBJ
// encoder; assimp reads the files, CGAL finds the bodies closed and outward and measures them.
#include "IntegrationGenerate.h"

#include "testsupport/Command.h"
#include "testsupport/LBCAssembler.h"
#include "testsupport/OutsideChecker.h"
#include "testsupport/StartedLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace integrationtest;

std::string part(const char* kind, const char* rule) {
    return std::string("    dup\n    getstatic enum:Setback.") + kind +
           "\n    dconst_0\n    iconst_0\n    iconst_0\n"
           "    invokestatic builtin:_$createSplitNode(Lcom/vorn/rx/Setback;DZI)Lcom/vorn/rx/SplitNode;\n"
           "    dup\n    sipush rule:" +
           rule +
           "()V\n    invokestatic builtin:_$addOpSeq(Lcom/vorn/rx/SplitNode;I)V\n"
           "    invokestatic builtin:_$addSplitNode(Lcom/vorn/rx/SplitNode;Lcom/vorn/rx/SplitNode;)V\n";
}

std::string method(const char* name, const std::string& code, const char* flags = "") {
    return std::string("method public static ") + name + " ()V\n  is-rule\n" + flags + "  code\n" + code +
           "    return\n  end\nend\n";
}

// An operation sequence that starts the successor rule.
std::string sequence(const char* name, const char* rule) {
    return std::string("method public static ") + name + " ()V\n  code\n    sipush rule:" + rule +
           "()V\n    iconst_2\n    invokestatic builtin:_$createShape(I)V\n    return\n  end\nend\n";
}

// Lot --> <operation> { front: Front | remainder: Core }.
std::vector<std::uint8_t> setbackRule(const std::string& operation, const std::string& front, const std::string& core) {
    const std::string lot = operation.substr(0, operation.find('|')) +
                            "    iconst_0\n    invokestatic builtin:_$createSplitRoot(I)Lcom/vorn/rx/SplitNode;\n" +
                            part("front", "Lot$0") + part("remainder", "Lot$1") +
                            "    invokestatic builtin:" + operation.substr(operation.find('|') + 1) + "\n";
    return testsupport::lbc::assemble(
        "class Parcel\ncompiler-version 1.16 2.1\npool rule:Lot()V\npool rule:Front()V\npool rule:Core()V\n"
        "pool rule:_$init()V\npool rule:Lot$0()V\npool rule:Lot$1()V\n" +
        method("Lot", lot, "  startrule\n") + method("Front", front) + method("Core", core) +
        sequence("Lot$0", "Front") + sequence("Lot$1", "Core") +
        "method public static _$init ()V\n  code\n    return\n  end\nend\n");
}

const std::string SETBACK_3 = "    ldc2_w 3.0\n|setback(DLcom/vorn/rx/SplitNode;)V";
const std::string TO_AREA_120 = "    ldc2_w 120.0\n|setbackToArea(DLcom/vorn/rx/SplitNode;)V";
const std::string NIL = "    invokestatic builtin:NIL()V\n";
const std::string OFFSET_INSIDE_EXTRUDE = "    ldc2_w -1.0\n    getstatic enum:OffsetSelector.inside\n"
                                          "    invokestatic builtin:offset(DLcom/vorn/rx/OffsetSelector;)V\n"
                                          "    ldc2_w 10.0\n    invokestatic builtin:extrude(D)V\n";
std::string extrude(double h) {
    return "    ldc2_w " + std::to_string(h) + "\n    invokestatic builtin:extrude(D)V\n";
}

struct Library : testsupport::StartedLibrary {
    Library() : StartedLibrary({L"" MOX_CODECS_DIR}) {}
};

struct SetbackCase {
    const char* name;
    std::vector<std::uint8_t> rule;
    Footprint footprint;
    double volume; // 0: not measured
    double tolerance;
};

TEST(SetbackIntegration, SetBackBodiesAreClosedOutwardAndOfTheirVolume) {
    if (!testsupport::haveProgram("assimp"))
        MOX_SKIP_WITHOUT_CHECKER("assimp not available");
    Library library;
    ASSERT_NE(library.handle, nullptr);
    const double areaTolerance = std::sqrt(120.0) * 0.00034526698300124393;
    const std::vector<SetbackCase> cases = {
        // The scope's x axis follows the first edge (the 14 side), so the front (outward +z in the
        // scope) is a 14 side. The core: (20 - 3) x 14, offset by 1 on every side, 10 high.
        {"core on the rectangle", setbackRule(SETBACK_3, NIL, OFFSET_INSIDE_EXTRUDE), rectangleFootprint(),
         (20.0 - 3.0 - 2.0) * (14.0 - 2.0) * 10.0, 1e-4},
        {"core on the L", setbackRule(SETBACK_3, NIL, OFFSET_INSIDE_EXTRUDE), lFootprint(), 0.0, 0.0},
        // The yard alone, 1 high: its area is 14 x 3.
        {"yard on the rectangle", setbackRule(SETBACK_3, extrude(1.0), NIL), rectangleFootprint(), 14.0 * 3.0, 1e-4},
        // The core of setbackToArea(120), 1 high: its area is the target.
        {"area core", setbackRule(TO_AREA_120, NIL, extrude(1.0)), rectangleFootprint(), 120.0, areaTolerance + 1e-3},
    };
    for (const SetbackCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectClosedOutwardBody(c.rule, c.footprint, c.volume, c.tolerance);
    }
}

} // namespace

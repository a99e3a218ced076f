// The roof builtins by rule: one call per lot on the example host's 1,000 timing footprints through
// mox::generate at 1 and 8 workers (derivation only), and the skeleton roof through one Processor
// on a concave footprint of 500 corners. Real time, no assertions on speed.
#if __has_include("testsupport/LBCAssembler.h")

#include "BuildingShapes.h"
#include "rules/LBC.h"
#include "rules/LBCLinker.h"
#include "shape/Shape.h"
#include "testsupport/LBCAssembler.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/CoreGeometryRef.h"
#include "vm/DerivationContext.h"
#include "vm/EnvironmentSettings.h"
#include "vm/Processor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using util::Mesh;

// "Lot --> <call>" with the call's argument pushes in assembler text.
std::string oneCallRule(const std::string& pushes, const std::string& call) {
    return "class Roofs\ncompiler-version 1.16 2.1\npool rule:Lot()V\npool rule:_$init()V\n"
           "method public static _$init ()V\n  code\n    return\n  end\nend\nmethod public static Lot ()V\n"
           "  is-rule\n  startrule\n  code\n" +
           pushes + "    invokestatic builtin:" + call + "\n    return\n  end\nend\n";
}

struct RoofCase {
    const char* label;
    std::string pushes;
    std::string call;
};

const std::vector<RoofCase>& roofCases() {
    static const std::vector<RoofCase> cases = {
        {"roofHip(30)", "    ldc2_w 30.0\n", "roofHip(D)V"},
        {"roofGable(30)", "    ldc2_w 30.0\n", "roofGable(D)V"},
        {"roof(hip, 30)", "    getstatic enum:RoofType.hip\n    ldc2_w 30.0\n", "roof(Lcom/vorn/rx/RoofType;D)V"},
    };
    return cases;
}

// Arguments: the case of roofCases(), the worker count.
void BM_RoofsOnTimingFootprints(benchmark::State& state) {
    benchsupport::startBuildingsLibrary();
    const RoofCase& c = roofCases()[static_cast<std::size_t>(state.range(1))];
    static std::vector<std::unique_ptr<benchsupport::RuleShapes>> rules(roofCases().size());
    auto& rule = rules[static_cast<std::size_t>(state.range(1))];
    if (!rule)
        rule = std::make_unique<benchsupport::RuleShapes>(testsupport::lbc::assemble(oneCallRule(c.pushes, c.call)));
    benchsupport::deriveBuildings(state, *rule);
    state.SetLabel(c.label);
}

// The rule on the shape once per iteration, stopping at the first failed run.
void runRepeatedly(benchmark::State& state, Processor& processor, const Shape& shape, const LBC::RuleMethod& rule,
                   const char* failure) {
    for (auto _ : state) {
        processor.run(shape, rule, nullptr, 1);
        if (processor.error != 0) {
            state.SkipWithError(failure);
            break;
        }
        benchmark::DoNotOptimize(processor.error);
    }
}

// 500 corners on a circle of radius 40, every other one pulled in to radius 25: concave at every
// second corner, so the skeleton has many split events.
std::unique_ptr<Mesh> concaveFootprint() {
    auto m = std::make_unique<Mesh>("footprint");
    Mesh::IndexList corners;
    for (int k = 0; k < 500; ++k) {
        const double a = 2.0 * M_PI * k / 500.0, r = k % 2 == 0 ? 40.0 : 25.0;
        corners.push_back(static_cast<std::uint32_t>(k));
        m->vertices.emplace_back(static_cast<float>(r * std::cos(a)), 0.f, static_cast<float>(-r * std::sin(a)));
    }
    m->faces.emplace_back(corners);
    m->updateFaceNormals();
    return m;
}

// Arguments: 0 roofHip(30), 1 roofGable(30).
void BM_SkeletonRoofOnConcaveFootprint(benchmark::State& state) {
    const RoofCase& c = roofCases()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(c.label);
    const std::vector<std::uint8_t> bytes = testsupport::lbc::assemble(oneCallRule(c.pushes, c.call));
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    const std::shared_ptr<LBC> lbc = decodeLBC(in);
    Processor processor(std::make_shared<DerivationContext>(lbc, EnvironmentSettings()));
    const LBC::RuleMethod* lot = lbc->findMethod(L"Lot", L"()V");
    Shape lotShape;
    lotShape.setGeometry(CoreGeometryRef(new CoreGeometry("footprint", concaveFootprint())));
    lotShape.adaptScopeToGeometry();
    runRepeatedly(state, processor, lotShape, *lot, "the roof rule failed");
}

// Lot --> innerRectangle(scope) { shape: | remainder: } on the timing footprints; the parts run
// nothing, so the rectangles and remainders are made and dropped. Argument: the worker count.
void BM_InnerRectangleOnTimingFootprints(benchmark::State& state) {
    benchsupport::startBuildingsLibrary();
    const auto part = [](const char* kind) {
        return std::string("    dup\n    getstatic enum:InnerRectangle.") + kind +
               "\n    ldc2_w 0.0\n    iconst_0\n    iconst_0\n"
               "    invokestatic builtin:_$createSplitNode(Lcom/vorn/rx/InnerRectangle;DZI)Lcom/vorn/rx/SplitNode;\n"
               "    invokestatic builtin:_$addSplitNode(Lcom/vorn/rx/SplitNode;Lcom/vorn/rx/SplitNode;)V\n";
    };
    static const benchsupport::RuleShapes rule(testsupport::lbc::assemble(
        oneCallRule("    getstatic enum:AlignmentMode.scope\n    iconst_0\n"
                    "    invokestatic builtin:_$createSplitRoot(I)Lcom/vorn/rx/SplitNode;\n" +
                        part("shape") + part("remainder"),
                    "innerRectangle(Lcom/vorn/rx/AlignmentMode;Lcom/vorn/rx/SplitNode;)V")));
    benchsupport::deriveBuildings(state, rule);
}

// Lot --> scatter(surface, 100000, uniform) Point, with Point a leaf, on a 20 x 10 x 14 box.
void BM_ScatteredSurfacePoints(benchmark::State& state) {
    // Pool order: Lot, _$init, Point; each rule entry takes three pool slots from 6.
    constexpr int POINT = 12;
    const std::string text =
        "class Scatter\ncompiler-version 1.16 2.1\npool rule:Lot()V\npool rule:_$init()V\npool rule:Point()V\n"
        "method public static _$init ()V\n  code\n    return\n  end\nend\n"
        "method public static Lot ()V\n  is-rule\n  startrule\n  code\n    getstatic enum:Domain.surface\n"
        "    ldc2_w 100000.0\n    getstatic enum:DistributionType.uniform\n    bipush " +
        std::to_string(POINT) +
        "\n    invokestatic builtin:scatter(Lcom/vorn/rx/Domain;DLcom/vorn/rx/DistributionType;I)V\n    return\n"
        "  end\nend\nmethod public static Point ()V\n  is-rule\n  code\n    return\n  end\nend\n";
    const std::vector<std::uint8_t> bytes = testsupport::lbc::assemble(text);
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    const std::shared_ptr<LBC> lbc = decodeLBC(in);
    const LBC::RuleMethod* point = lbc->findMethod(L"Point", L"()V");
    if (point == nullptr || point->cpIndex != POINT) {
        state.SkipWithError("the point rule is not at the expected pool index");
        return;
    }
    Processor processor(std::make_shared<DerivationContext>(lbc, EnvironmentSettings()));
    const LBC::RuleMethod* lot = lbc->findMethod(L"Lot", L"()V");
    Shape box;
    box.scopeSize = {20.f, 10.f, 14.f};
    runRepeatedly(state, processor, box, *lot, "the scatter rule failed");
}

// envelope(20, 5, 45) by rule on the timing footprints: the front found by the street selectors
// (no street information: the object's sides), every side a stack of levels. Argument: workers.
void BM_EnvelopeOnTimingFootprints(benchmark::State& state) {
    benchsupport::startBuildingsLibrary();
    static const benchsupport::RuleShapes rule(testsupport::lbc::assemble([] {
        std::string text = oneCallRule("    ldc2_w 20.0\n    ldc2_w 5.0\n    ldc2_w 45.0\n", "envelope(DDD)V");
        // The street selectors ask the rule for its street widths.
        text.replace(text.find("pool rule:_$init()V\n"), 0, "pool rule:$streetWidth(D)D\n");
        return text +
               "method private static $streetWidth (D)D\n  is-rule\n  code\n    dload_0\n    dreturn\n  end\nend\n";
    }()));
    benchsupport::deriveBuildings(state, rule);
}

} // namespace

BENCHMARK(BM_InnerRectangleOnTimingFootprints)
    ->Arg(1)
    ->Arg(8)
    ->ArgName("workers")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ScatteredSurfacePoints)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RoofsOnTimingFootprints)
    ->ArgsProduct({{1, 8}, {0, 1, 2}})
    ->ArgNames({"workers", "case"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SkeletonRoofOnConcaveFootprint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_EnvelopeOnTimingFootprints)
    ->Arg(1)
    ->Arg(8)
    ->ArgName("workers")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#endif

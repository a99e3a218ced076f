// The setback family: setback(3), setbackToArea and offset(-1) by rule on the example host's
// 1,000 timing footprints through mox::generate at 1 and 8 workers; the engine on 100 footprints
// of 20 edges with a hole, and the area search with its evaluations as a counter. Real time, no
// assertions on speed.
#if __has_include("testsupport/LBCAssembler.h")

#include "GenerateDerived.h"
#include "builtins/setback/SetbackFace.h"
#include "builtins/split/SplitNode.h"
#include "rules/LBC.h"
#include "rules/LBCLinker.h"
#include "shape/Shape.h"
#include "testsupport/LBCAssembler.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/CoreGeometryRef.h"
#include "vm/DerivationContext.h"
#include "vm/EnvironmentSettings.h"
#include "vm/ProcRunCache.h"
#include "vm/Processor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

using util::Mesh;

// Lot --> <operation> { front: Yard | remainder: Core } (offset: Lot --> offset(-1) Core); Yard
// and Core are leaves.
std::string rule(const std::string& operation) {
    // The setback operations expect a split tree on the operand stack, so the text first builds a
    // root and hangs two nodes on it.
    const std::string node =
        "    invokestatic builtin:_$createSplitNode(Lcom/vorn/rx/Setback;DZI)Lcom/vorn/rx/SplitNode;\n";
    // Each part starts and ends with just the root on top of the stack. The first dup saves the
    // root for the next part, and the second keeps the new node for _$addSplitNode after
    // _$addOpSeq has taken its own copy. Without either one, a later call would lack an operand.
    auto part = [&node](const char* kind, const char* sequence) {
        return std::string("    dup\n    getstatic enum:Setback.") + kind +
               "\n    dconst_0\n    iconst_0\n    iconst_0\n" + node + "    dup\n    sipush rule:" + sequence +
               "()V\n    invokestatic builtin:_$addOpSeq(Lcom/vorn/rx/SplitNode;I)V\n"
               "    invokestatic builtin:_$addSplitNode(Lcom/vorn/rx/SplitNode;Lcom/vorn/rx/SplitNode;)V\n";
    };
    const std::string pattern = "    iconst_0\n    invokestatic builtin:_$createSplitRoot(I)Lcom/vorn/rx/SplitNode;\n" +
                                part("front", "Lot$0") + part("remainder", "Lot$1");
    const auto successor = [](const char* name) {
        return std::string("    sipush rule:") + name +
               "()V\n    iconst_2\n    invokestatic builtin:_$createShape(I)V\n";
    };
    std::string code;
    // The number is pushed before the pattern because the descriptors take (D, SplitNode) in that
    // order. Any name other than the two tested here gives the offset rule, which uses no split
    // tree and creates Core directly.
    if (operation == "setback")
        code = "    ldc2_w 3.0\n" + pattern + "    invokestatic builtin:setback(DLcom/vorn/rx/SplitNode;)V\n";
    else if (operation == "setbackToArea")
        code = "    ldc2_w 60.0\n" + pattern + "    invokestatic builtin:setbackToArea(DLcom/vorn/rx/SplitNode;)V\n";
    else
        code = "    ldc2_w -1.0\n    invokestatic builtin:offset(D)V\n" + successor("Core");
    const std::string leaf = "  is-rule\n  code\n    return\n  end\nend\n";
    // The pool entries and methods are the same for all three operations, and only the body of Lot
    // differs. Lot$0 and Lot$1 are the operation sequences named by the pattern: the first creates
    // Yard, the second Core. With offset they are still declared, but Lot does not refer to them.
    return "class T\ncompiler-version 1.16 2.1\npool rule:_$init()V\npool rule:Lot()V\npool rule:Yard()V\n"
           "pool rule:Core()V\npool rule:Lot$0()V\npool rule:Lot$1()V\n"
           "method public static _$init ()V\n  code\n    return\n  end\nend\n"
           "method public static Lot ()V\n  is-rule\n  startrule\n  code\n" +
           code + "    return\n  end\nend\nmethod public static Yard ()V\n" + leaf + "method public static Core ()V\n" +
           leaf + "method public static Lot$0 ()V\n  code\n" + successor("Yard") +
           "    return\n  end\nend\nmethod public static Lot$1 ()V\n  code\n" + successor("Core") +
           "    return\n  end\nend\n";
}

// Takes over the mesh and hands it to the shape's geometry. The geometry has to be set before
// adaptScopeToGeometry, which fits the scope to it.
std::unique_ptr<Shape> shapeOf(std::unique_ptr<Mesh> mesh) {
    auto s = std::make_unique<Shape>();
    s->setGeometry(CoreGeometryRef(new CoreGeometry("footprint", std::move(mesh))));
    s->adaptScopeToGeometry();
    return s;
}

std::shared_ptr<LBC> linked(const std::string& operation) {
    const std::vector<std::uint8_t> bytes = testsupport::lbc::assemble(rule(operation));
    // Building the string from an iterator range keeps zero bytes in the binary; a C string would
    // end at the first one.
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    return decodeLBC(in);
}

// Arguments: workers, then the operation (0 setback, 1 setbackToArea, 2 offset).
void BM_SetbackFamilyGenerated(benchmark::State& state) {
    static const char* const OPERATIONS[] = {"setback", "setbackToArea", "offset"};
    const std::string operation = OPERATIONS[state.range(1)];
    // The library may enter this function several times per argument set while it settles the
    // iteration count. The static slots keep the assembled rules, so each operation is assembled
    // once and shared by the runs with 1 and 8 workers. The slot count must match OPERATIONS and
    // the second argument list below.
    static std::unique_ptr<benchsupport::RuleShapes> rules[3];
    std::unique_ptr<benchsupport::RuleShapes>& lots = rules[state.range(1)];
    if (!lots)
        lots = std::make_unique<benchsupport::RuleShapes>(testsupport::lbc::assemble(rule(operation)));
    benchsupport::generateDerived(state, *lots);
    state.SetLabel(operation + ", items: lots");
}
BENCHMARK(BM_SetbackFamilyGenerated)
    ->ArgsProduct({{1, 8}, {0, 1, 2}})
    ->ArgNames({"workers", "operation"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// 20 corners on a wobbly circle of radius r around (0, 0), with a square hole in the middle.
std::unique_ptr<Mesh> twentyEdgesWithHole(double r, int seed) {
    auto m = std::make_unique<Mesh>("lot");
    Mesh::IndexList outer, hole;
    for (int i = 0; i < 20; ++i) {
        // The radius varies by up to 10 percent in three waves, and seed shifts their phase, so
        // lots of equal r still differ. At the smallest r used here, 15, a corner stays at least
        // 13.5 from the centre, well outside the hole, whose corners are about 2.8 away.
        const double a = 2.0 * M_PI * i / 20.0, rr = r * (1.0 + 0.1 * std::sin(3.0 * a + seed));
        outer.push_back(static_cast<std::uint32_t>(m->vertices.size()));
        // Negating z makes the outer face point up, to +y.
        m->vertices.emplace_back(static_cast<float>(rr * std::cos(a)), 0.f, static_cast<float>(-rr * std::sin(a)));
    }
    for (const auto& [x, z] :
         {std::pair{-2.f, 2.f}, std::pair{2.f, 2.f}, std::pair{2.f, -2.f}, std::pair{-2.f, -2.f}}) {
        // The size before the insertion is the index of the vertex about to be added, so the hole
        // gets 20 to 23.
        hole.push_back(static_cast<std::uint32_t>(m->vertices.size()));
        m->vertices.emplace_back(x, 0.f, z);
    }
    m->faces.emplace_back(outer);
    m->faces.emplace_back(hole);
    // Face 0 is the outline and face 1 its hole, with HOLE_END closing the list. The two faces
    // must therefore be added in this order.
    m->holes = {0, 1, Mesh::HOLE_END};
    m->updateFaceNormals();
    return m;
}

// Input shared by the two engine benchmarks: a processor, 100 lots with r from 15 to 21, and the
// split nodes. The processor gets the linked setback program for its context, but these benchmarks
// call the engine directly and do not run the rule.
struct EngineSetup {
    EngineSetup() : processor(std::make_shared<DerivationContext>(linked("setback"), EnvironmentSettings())) {
        for (int i = 0; i < 100; ++i)
            shapes.push_back(shapeOf(twentyEdgesWithHole(15.0 + i % 7, i)));
        auto root = std::make_shared<RX::SplitNodeParent>();
        for (const std::int32_t kind : {1, 5, 25}) // front, all, remainder; no successors are run
            root->addChild(std::make_shared<RX::SplitNode>(kind, -1, 0.0, false));
        // The copied shared pointers keep the nodes alive once root goes out of scope at the end
        // of the constructor.
        children.assign(root->children.begin(), root->children.end());
    }
    Processor processor;
    std::vector<std::unique_ptr<Shape>> shapes;
    std::vector<std::shared_ptr<RX::SplitNode>> children;
};

void BM_SetbackEngineTwentyEdgesWithHole(benchmark::State& state) {
    EngineSetup setup;
    setback::SetbackParams params;
    params.distance = 2.0;
    for (auto _ : state)
        for (const std::unique_ptr<Shape>& s : setup.shapes) {
            // The engine works on a copy pushed on the shape stack, so the lots stay unchanged for
            // the next iteration, and the pop brings the stack back to its former depth. Copying
            // is part of the measured time.
            setup.processor.shapeStack.push_back(std::make_unique<Shape>(*s, false));
            setup.processor.applySetback(params, 0, setup.children);
            setup.processor.shapeStack.pop_back();
        }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * setup.shapes.size()));
}
BENCHMARK(BM_SetbackEngineTwentyEdgesWithHole)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SetbackAreaSearch(benchmark::State& state) {
    EngineSetup setup;
    setback::SetbackParams params;
    params.toArea = true;
    // A lot with r = 15 encloses roughly 695 before the hole of 16 is taken off, so the target is
    // smaller than even the smallest lots.
    params.area = 300.0;
    double evaluations = 0.0;
    for (auto _ : state)
        for (const std::unique_ptr<Shape>& s : setup.shapes) {
            setup.processor.shapeStack.push_back(std::make_unique<Shape>(*s, false));
            const auto meshes = setback::scopeFrameMeshes(setup.processor);
            const Mesh::HoleMap holes(meshes[0]->holes);
            // Being declared after meshes and holes, the records are destroyed before them.
            std::vector<std::unique_ptr<setback::SetbackFace>> records;
            records.push_back(std::make_unique<setback::SetbackFace>(*meshes[0], holes, 0, 0, 1,
                                                                     setup.processor.scratch->getTriangulator()));
            // The steps build on one another: edges are selected, then given distances, then a
            // first setback is computed, and only then does the search start.
            records[0]->selectEdges(setup.processor, 0, 5, 0.0, 0, setback::SETBACK_GAP);
            records[0]->computeDistances(params, 0.0);
            records[0]->computeSetback();
            // The counter starts at zero for each lot, so evaluations adds up single searches.
            int count = 0;
            params.fitToArea(records, &count);
            evaluations += count;
            setup.processor.shapeStack.pop_back();
        }
    // Divides by the number of searches, which is iterations times 100 lots: 1,600 evaluations in
    // 2 iterations would give 8.
    state.counters["evaluations_per_search"] =
        benchmark::Counter(evaluations / static_cast<double>(state.iterations() * setup.shapes.size()));
}
BENCHMARK(BM_SetbackAreaSearch)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

#endif

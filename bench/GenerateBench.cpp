#include "api/StartupHooks.h"
#include "generate/ShapeTree.h"
#include "generate/ShapeTreeDerivation.h"
#include "generate/ThreadedExecutor.h"
#include "rules/LBCLinker.h"
#include "shape/Shape.h"
#include "testsupport/LBCAssembler.h"
#include "vm/DerivationContext.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

class ScratchCache final : public util::ThreadedExecutor::ThreadCache {
public:
    double sink = 0.0;
};

// A small fixed amount of arithmetic, standing in for a short rule run.
class SpinCommand final : public util::ThreadedExecutor::Command {
public:
    explicit SpinCommand(int work) : work(work) {}
    bool execute() override {
        double x = 1.0;
        for (int i = 0; i < work; ++i)
            x = std::sqrt(x + i);
        static_cast<ScratchCache*>(threadCache)->sink += x;
        return true;
    }
    int work;
};

// The driver protocol over 20 x workers + 1 commands: hand out idle commands while work is left,
// collect, repeat. Items per second are commands per second.
void BM_ExecutorDriverCycles(benchmark::State& state) {
    const auto workers = static_cast<std::size_t>(state.range(0));
    const int work = static_cast<int>(state.range(1));
    const std::size_t total = 20000;
    util::ThreadedExecutor executor(workers);
    std::vector<std::unique_ptr<ScratchCache>> caches;
    std::vector<util::ThreadedExecutor::ThreadCache*> cachePointers;
    for (std::size_t i = 0; i < std::max<std::size_t>(workers, 1); ++i) {
        caches.push_back(std::make_unique<ScratchCache>());
        cachePointers.push_back(caches.back().get());
    }
    std::vector<std::unique_ptr<SpinCommand>> owned;
    for (std::size_t i = 0; i < 20 * workers + 1; ++i)
        owned.push_back(std::make_unique<SpinCommand>(work));
    for (auto _ : state) {
        std::deque<util::ThreadedExecutor::Command*> idle;
        for (auto& c : owned)
            idle.push_back(c.get());
        std::size_t left = total;
        std::vector<util::ThreadedExecutor::Command*> batch;
        while (true) {
            batch.clear();
            while (left > 0 && !idle.empty()) {
                batch.push_back(idle.front());
                idle.pop_front();
                --left;
            }
            if (batch.empty() && idle.size() == owned.size())
                break;
            executor.execute(batch, cachePointers);
            idle.insert(idle.end(), batch.begin(), batch.end());
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * total));
}

} // namespace

BENCHMARK(BM_ExecutorDriverCycles)
    ->ArgsProduct({{0, 1, 2, 4, 8}, {0, 2000}})
    ->ArgNames({"workers", "work"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

namespace {

// A successor of the rule with that key (its rule index is the pool index of the method reference).
std::string successorCall(const std::string& rule, const std::string& arguments, int count) {
    return "    sipush rule:" + rule + "\n" + arguments + "    bipush " + std::to_string(count + 2) +
           "\n    invokestatic builtin:_$createShape()V\n";
}

// Lot makes 10 Part(0); Part(d) below `depth` makes four Part(d + 1), Part(depth) nothing: with
// depth 6, 10 x (4^7 - 1) / 3 parts and 10 x 4^6 leaf copies, about 0.95 x 10^5 shapes.
std::shared_ptr<LBC> fanOutRules(int depth) {
    std::string lot;
    for (int i = 0; i < 10; ++i)
        lot += successorCall("Part(D)V", "    dconst_0\n", 1);
    std::string part = "    dload_0\n    ldc2_w " + std::to_string(depth) + ".0\n    dcmpl\n    ifge leaf\n";
    for (int k = 0; k < 4; ++k)
        part += successorCall("Part(D)V", "    dload_0\n    dconst_1\n    dadd\n", 1);
    part += "  leaf:\n";
    auto method = [](const std::string& name, const std::string& descriptor, const std::string& code) {
        return "method " + name + " " + descriptor + "\n  is-rule\n  code\n" + code + "    return\n  end\nend\n";
    };
    const std::string text =
        "class T\npool rule:Lot()V\npool rule:Part(D)V\n" + method("Lot", "()V", lot) + method("Part", "(D)V", part);
    const std::vector<std::uint8_t> bytes = testsupport::lbc::assemble(text);
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    return decodeLBC(in);
}

// The fan-out rules' start shape and context: one tree of about 10^5 shapes.
struct LargeTree {
    LargeTree() {
        static std::once_flag materials;
        std::call_once(materials, StartupHooks::buildBuiltinShaderAndMaterial);
        std::shared_ptr<LBC> rules = fanOutRules(6);
        root.ruleIndex = rules->findMethod(L"Lot", L"()V")->cpIndex;
        context = std::make_shared<DerivationContext>(std::move(rules), EnvironmentSettings());
    }
    Shape root;
    std::shared_ptr<DerivationContext> context;
};

// The CPU time of every thread of the process so far, in ms.
double processCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) * 1e-3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Shapes per second of whole derivations (rule runs, merges, renumbering) of about 10^5 shapes.
// The CPU of all threads per tree is a counter of its own: the driver's CPU time, which the
// benchmark reports, leaves out the workers, whose extra CPU per rule run is what grows with them.
void BM_DerivationThroughput(benchmark::State& state) {
    LargeTree large;
    util::ThreadedExecutor executor(static_cast<std::size_t>(state.range(0)));
    std::size_t shapes = 0;
    const double cpuBefore = processCpuMs();
    for (auto _ : state) {
        auto tree = deriveShapeTree(executor, large.context, large.root, false, false);
        shapes += tree->shapesById.size() - 1;
        benchmark::DoNotOptimize(tree.get());
        freeShapesOn(executor, *tree);
    }
    state.counters["process_cpu_ms_per_tree"] =
        (processCpuMs() - cpuBefore) / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.SetItemsProcessed(static_cast<std::int64_t>(shapes));
}

// The free of one derived tree of about 10^5 shapes, alone.
void BM_LargeTreeFree(benchmark::State& state) {
    LargeTree large;
    util::ThreadedExecutor executor(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = deriveShapeTree(executor, large.context, large.root, false, false);
        state.ResumeTiming();
        freeShapesOn(executor, *tree);
    }
}

} // namespace

BENCHMARK(BM_LargeTreeFree)->Arg(0)->Arg(8)->ArgName("workers")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DerivationThroughput)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->ArgName("workers")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

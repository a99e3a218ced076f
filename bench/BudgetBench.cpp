// 10,000 facade buildings (the benchmarks' facade rule) exported in one run to OBJ and GLB files
// cut by a memory budget of 256 MB, at 0 (the calling thread) and 8 workers, one run each. The
// files are counted, not kept. peakMiB is the process's peak resident size during the run above
// its size before it (the peak is reset through /proc/self/clear_refs), peak/budget that over the
// budget: what the encoder really holds against what its estimate allows. BM_CityDerivedPeak is
// the base beside it: the same buildings derived and walked with no encoder holding anything, so
// what the workers' trees and heaps take whatever the budget.

#include "ByteCountingOutput.h"
#include "GenerateDerived.h"
#include "ProcessMemory.h"

#include "mox/AttributeMap.h"
#include "moxx/MOXUtils.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int BUDGET_MB = 256;

void exportBudgeted(benchmark::State& state, const wchar_t* encoder) {
    const benchsupport::RuleShapes& city = benchsupport::cityFacadeShapes();
    moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> builder(mox::AttributeMapBuilder::create());
    builder->setInt(L"memoryBudget", BUDGET_MB);
    const moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> requested(builder->createAttributeMap());
    ByteCountingOutput output;
    const double before = benchsupport::resetPeakResident();
    benchsupport::generateEncodedTo(state, city, encoder, requested.get(), output);
    const double peak = benchsupport::statusBytes("VmHWM") - before;
    state.counters["peakMiB"] = peak / 1048576.0;
    state.counters["peak/budget"] = peak / (BUDGET_MB * 1048576.0);
    state.counters["files"] = static_cast<double>(output.files);
    state.counters["writtenMiB"] = static_cast<double>(output.bytes) / 1048576.0;
}

void BM_CityToBudgetedOBJ(benchmark::State& state) {
    exportBudgeted(state, L"com.vorn.mox.codecs.OBJEncoder");
}

void BM_CityToBudgetedGLB(benchmark::State& state) {
    exportBudgeted(state, L"com.vorn.mox.codecs.GLTFEncoder");
}

void BM_CityDerivedPeak(benchmark::State& state) {
    const benchsupport::RuleShapes& city = benchsupport::cityFacadeShapes();
    const double before = benchsupport::resetPeakResident();
    benchsupport::generateDerived(state, city);
    const double peak = benchsupport::statusBytes("VmHWM") - before;
    state.counters["peakMiB"] = peak / 1048576.0;
}

void budgetWorkers(benchmark::internal::Benchmark* b) {
    b->Arg(0)->Arg(8)->ArgName("workers")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
}

} // namespace

BENCHMARK(BM_CityToBudgetedOBJ)->Apply(budgetWorkers);
BENCHMARK(BM_CityToBudgetedGLB)->Apply(budgetWorkers);
BENCHMARK(BM_CityDerivedPeak)->Apply(budgetWorkers);

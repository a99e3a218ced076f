// The 1,000 facade buildings of BM_FacadesDerived exported with default options into memory by the
// scene layer encoder at 0 (the calling thread), 1 and 8 workers, one run each. peakRSS/building
// is the process's peak resident size during the run above its size before it (the peak is reset
// through /proc/self/clear_refs), divided by the building count: what the encoder holds per
// building at its worst, the output kept in memory and the first run's reading of the rule
// included. BM_CityToI3S: the city's 10,000 buildings at 0 and 8 workers, the package counted.

#include "ByteCountingOutput.h"
#include "GenerateDerived.h"
#include "ProcessMemory.h"

#include "mox/AttributeMap.h"
#include "moxx/MOXUtils.h"

#include <benchmark/benchmark.h>

namespace {

void exportFacades(benchmark::State& state, const wchar_t* encoder) {
    const benchsupport::RuleShapes& rule = benchsupport::facadeShapes();
    moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> builder(mox::AttributeMapBuilder::create());
    const moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> requested(builder->createAttributeMap());
    const double before = benchsupport::resetPeakResident();
    benchsupport::generateEncoded(state, rule, encoder, requested.get());
    const double peak = benchsupport::statusBytes("VmHWM");
    state.counters["peakRSS/building"] = (peak - before) / static_cast<double>(rule.shapes.size());
}

void BM_FacadesToI3SInMemory(benchmark::State& state) {
    exportFacades(state, L"com.vorn.mox.codecs.I3SEncoder");
}

// The city's 10,000 buildings to one package whose bytes are counted, not kept: peakMiB is the
// process's peak resident size during the run above its size before it, what the encoder holds.
void BM_CityToI3S(benchmark::State& state) {
    const benchsupport::RuleShapes& city = benchsupport::cityFacadeShapes();
    moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> builder(mox::AttributeMapBuilder::create());
    const moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> requested(builder->createAttributeMap());
    ByteCountingOutput output;
    const double before = benchsupport::resetPeakResident();
    benchsupport::generateEncodedTo(state, city, L"com.vorn.mox.codecs.I3SEncoder", requested.get(), output);
    state.counters["peakMiB"] = (benchsupport::statusBytes("VmHWM") - before) / 1048576.0;
    state.counters["writtenMiB"] = static_cast<double>(output.bytes) / 1048576.0;
}

void exportWorkers(benchmark::internal::Benchmark* b) {
    b->Arg(0)->Arg(1)->Arg(8)->ArgName("workers")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
}

} // namespace

BENCHMARK(BM_FacadesToI3SInMemory)->Apply(exportWorkers);
BENCHMARK(BM_CityToI3S)->Arg(0)->Arg(8)->ArgName("workers")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

/*
 * Times number formatting over six doubles of differing magnitude and the cost of a debug message
 * that the log level suppresses.
 */
#include "moxx/LogFormatter.h"
#include "util/common/StringUtils.h"

#include <benchmark/benchmark.h>

namespace {

void BM_formatNumber(benchmark::State& state) {
    const double values[] = {0.1 + 0.2, 10.0 / 3.0, 1e15, 123.456, 2.5e-7, 1e100};
    std::wstring out;
    for (auto _ : state) {
        for (double v : values) {
            // Clearing empties the text but normally keeps its capacity, so later rounds need not
            // allocate for it.
            out.clear();
            util::StringUtils::formatNumber(out, v);
            benchmark::DoNotOptimize(out.data());
        }
    }
}
BENCHMARK(BM_formatNumber);

// A message below the global level: formatted, then dropped by the filter.
void BM_formatterFilteredEmission(benchmark::State& state) {
    // The level is global and is not restored afterwards.
    mox::setLogLevel(mox::LOG_FATAL);
    for (auto _ : state)
        moxx::LogDebug("value %1% of %2%") % 42 % std::wstring(L"shape");
}
BENCHMARK(BM_formatterFilteredEmission);

} // namespace

// JSON number output: our fixed-rule writeDouble beside RapidJSON's own Double(), 10^7 values a run.

#include "common/JsonNumbers.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// CALLS has to stay a multiple of PER_ARRAY: run writes whole arrays until CALLS is reached, here
// 1,000 of them, and reports exactly CALLS values per iteration.
constexpr std::size_t CALLS = 10'000'000;
constexpr std::size_t PER_ARRAY = 10'000;

// Values across both notations and many magnitudes.
std::vector<double> values() {
    std::vector<double> v(PER_ARRAY);
    // The fixed seed gives every benchmark here the same values.
    std::uint64_t state = 12345;
    for (double& x : v) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The shift keeps the top 53 bits, which a double holds exactly, and the divisor is 2^53,
        // so unit lies in [0, 1).
        const double unit = static_cast<double>(state >> 11) / 9007199254740992.0;
        // The remainder becomes an int before 8 is taken off, because an unsigned 3 - 8 would
        // wrap; the exponents run from -8 to 8.
        x = (unit - 0.5) * std::pow(10.0, static_cast<int>(state % 17) - 8);
    }
    return v;
}

template <typename Write> void run(benchmark::State& state, Write write) {
    const std::vector<double> v = values();
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (std::size_t done = 0; done < CALLS; done += PER_ARRAY) {
            // A new buffer for each array limits memory to one array's text, and its growth is
            // part of the time measured.
            rapidjson::StringBuffer buffer;
            rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
            writer.StartArray();
            for (const double x : v)
                write(writer, x);
            writer.EndArray();
            bytes += buffer.GetSize();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * CALLS));
}

void BM_WriteDouble(benchmark::State& state) {
    run(state, [](auto& writer, double x) { common::json::writeDouble(writer, x); });
}
BENCHMARK(BM_WriteDouble)->Unit(benchmark::kMillisecond);

void BM_WriteDoubleRounded(benchmark::State& state) {
    const common::json::Precision milli = common::json::makePrecision(0.001);
    run(state, [&](auto& writer, double x) { common::json::writeDouble(writer, x, &milli); });
}
BENCHMARK(BM_WriteDoubleRounded)->Unit(benchmark::kMillisecond);

void BM_RapidJsonDouble(benchmark::State& state) {
    run(state, [](auto& writer, double x) { writer.Double(x); });
}
BENCHMARK(BM_RapidJsonDouble)->Unit(benchmark::kMillisecond);

} // namespace

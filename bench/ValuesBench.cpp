// Value builtins on large operands: element-wise operators, the text form of arrays and string
// splitting with a literal and a pattern separator.
#include "builtins/values/ElementOps.h"
#include "builtins/values/StringOps.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Both the element count of the arrays and the character count of the split text, so items per
// second means elements or characters.
constexpr std::size_t N = 100000;

// Values rise in steps of 0.37 from the offset, so two arrays with different offsets differ in
// every element.
vm::FloatArrayRef floatsOf(std::size_t n, double offset) {
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<double>(i) * 0.37 + offset;
    return std::make_shared<const RX::FloatArray>(std::make_shared<const std::vector<double>>(std::move(v)), 1);
}

void BM_DotAddFloatArrays(benchmark::State& state) {
    const auto a = floatsOf(N, 1), b = floatsOf(N, 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(values::arith(values::Arith::Add, *a, *b));
    state.SetItemsProcessed(state.iterations() * N);
}
BENCHMARK(BM_DotAddFloatArrays);

void BM_DotLtFloatArrayScalar(benchmark::State& state) {
    const auto a = floatsOf(N, 1);
    // The array passes 5000 at element 13,511 (13,511 * 0.37 + 1 = 5000.07), so the comparison
    // meets values on both sides of the scalar.
    for (auto _ : state)
        benchmark::DoNotOptimize(values::compare(values::Compare::Lt, 5000.0, *a));
    state.SetItemsProcessed(state.iterations() * N);
}
BENCHMARK(BM_DotLtFloatArrayScalar);

void BM_DotAddStringArrayFloats(benchmark::State& state) {
    const auto a = floatsOf(N, 1);
    const std::wstring prefix = L"x";
    for (auto _ : state)
        benchmark::DoNotOptimize(values::concat(prefix, *a));
    state.SetItemsProcessed(state.iterations() * N);
}
BENCHMARK(BM_DotAddStringArrayFloats);

// A fresh array each round, so the text is built and not taken from the cache.
void BM_ToTextFloats(benchmark::State& state) {
    const auto source = floatsOf(N, 0.123456789);
    for (auto _ : state) {
        // The new array is made from the source's data pointer, so the numbers are not generated
        // again within the timed loop.
        const auto a = std::make_shared<const RX::FloatArray>(source->getDataPtr(), state.range(0));
        benchmark::DoNotOptimize(a->toText());
    }
    state.SetItemsProcessed(state.iterations() * N);
}
BENCHMARK(BM_ToTextFloats)->Arg(1)->Arg(100);

// Satisfies the error parameter of splitString and drops whatever is reported, so a failed split
// would not show up here.
struct NoErrors : values::Errors {
    void error(const std::wstring&) override {}
};

// Every fifth character is a comma, which gives "abcd,fghi,klmn," and so on: 20,000 commas, the
// last one at the very end.
vm::StringRef splitText() {
    std::wstring s;
    for (std::size_t i = 0; i < N; ++i)
        s += (i % 5 == 4) ? L',' : static_cast<wchar_t>(L'a' + i % 26);
    return std::make_shared<const std::wstring>(std::move(s));
}

void BM_SplitLiteral(benchmark::State& state) {
    const auto s = splitText();
    NoErrors errors;
    for (auto _ : state)
        benchmark::DoNotOptimize(values::splitString(s, L",", N, errors));
    state.SetItemsProcessed(state.iterations() * N);
}
BENCHMARK(BM_SplitLiteral);

void BM_SplitPattern(benchmark::State& state) {
    const auto s = splitText();
    NoErrors errors;
    // The text never has two commas in a row, so both split benchmarks deal with single separators
    // at the same places.
    for (auto _ : state)
        benchmark::DoNotOptimize(values::splitString(s, L"$,+", N, errors));
    state.SetItemsProcessed(state.iterations() * N);
}
BENCHMARK(BM_SplitPattern);

} // namespace

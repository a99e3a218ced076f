// The planar polygon engine: selective edits of a million-bit property and the area split of a
// polygon with holes. Real time, no assertions on speed.
#include "../core/tests/areasplit/PolygonFixtures.h"
#include "util/poly2d/areasplit/AreaSplit.h"
#include "util/poly2d/multipolygon/MultiPolygon.h"
#include "util/poly2d/property/PropertyDataBitVector.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using util::Vector2;
using namespace util::poly2d;
using Word = PropertyData::Word;

constexpr std::uint64_t BITS = 1000000;

// Runs of 1 to 200 bits, alternating, so that runs cross word boundaries.
std::vector<Word> runMask(std::uint64_t n) {
    // The fixed seed gives the same mask in every run, so times of different runs compare the same
    // work. The extra word in the size covers a part word at the end: 500,000 bits need 7,813
    // words and get 500000 / 64 + 1 = 7813, while 1,000,000 bits fill 15,625 words exactly and
    // leave one spare word at zero.
    std::mt19937 rng(7);
    std::vector<Word> words(n / 64 + 1, 0);
    bool on = false;
    for (std::uint64_t i = 0; i < n;) {
        const std::uint64_t run = 1 + rng() % 200;
        // The last run is clipped to n, so no bit at or past n is set; i may then step beyond n,
        // which ends the outer loop.
        for (std::uint64_t k = i; k < std::min(n, i + run); ++k)
            if (on)
                words[k / 64] |= Word(1) << (k % 64);
        i += run;
        on = !on;
    }
    return words;
}

std::unique_ptr<PropertyDataBitVector> filled() {
    auto bits = std::make_unique<PropertyDataBitVector>(true);
    bits->resize(BITS);
    return bits;
}

void BM_BitVectorCopySelected(benchmark::State& state) {
    const std::vector<Word> mask = runMask(BITS / 2);
    const auto bits = filled();
    const auto source = filled();
    // Target and source are made once, before the timer starts, and every round copies into the
    // same target.
    for (auto _ : state) {
        bits->copySelected(*source, 3, mask.data(), BITS / 2, 100, true);
        benchmark::DoNotOptimize(bits->data());
    }
}
BENCHMARK(BM_BitVectorCopySelected)->UseRealTime();

void BM_BitVectorEraseSelected(benchmark::State& state) {
    const std::vector<Word> mask = runMask(BITS);
    for (auto _ : state) {
        // Erasing changes the vector, so each round needs a new one, and building it is kept out
        // of the time. Its destructor runs at the end of the loop body, after the timer has
        // resumed, and is therefore timed.
        state.PauseTiming();
        const auto bits = filled();
        state.ResumeTiming();
        bits->eraseSelected(0, mask.data(), BITS);
        benchmark::DoNotOptimize(bits->data());
    }
}
BENCHMARK(BM_BitVectorEraseSelected)->UseRealTime();

void BM_BitVectorInsertSelected(benchmark::State& state) {
    const std::vector<Word> mask = runMask(BITS);
    const auto source = filled();
    for (auto _ : state) {
        state.PauseTiming();
        const auto bits = filled();
        state.ResumeTiming();
        bits->insertSelected(*source, 0, mask.data(), BITS, 12345);
        benchmark::DoNotOptimize(bits->data());
    }
}
BENCHMARK(BM_BitVectorInsertSelected)->UseRealTime();

// A star of 1,000 corners with 10 square holes on a ring inside it.
std::unique_ptr<MultiPolygon> starWithHoles() {
    std::vector<areasplittest::Ring> rings(1);
    for (int i = 0; i < 1000; ++i) {
        // Even corners lie at radius 105 and odd ones at 100, so the outline zigzags.
        const double a = i * 2 * M_PI / 1000, r = 100 + (i % 2 == 0 ? 5 : 0);
        rings[0].push_back({r * std::cos(a), r * std::sin(a)});
    }
    for (int h = 0; h < 10; ++h) {
        // The squares start 50 from the centre and reach at most 50 + 5 * sqrt(2), about 57, well
        // inside the star's inner radius of 100. Neighbouring squares start about 31 apart, so
        // they do not touch.
        const double a = h * 2 * M_PI / 10, x = 50 * std::cos(a), y = 50 * std::sin(a);
        rings.push_back(areasplittest::reversed(areasplittest::square(x, y, x + 5, y + 5)));
    }
    return areasplittest::multiPolygon(rings);
}

void BM_AreaSplitInto50Pieces(benchmark::State& state) {
    std::unique_ptr<MultiPolygon> star = starWithHoles();
    // The list gets a plain pointer while star keeps the ownership, so star has to live until the
    // last round is over.
    MultiPolygonList input{star.get()};
    double total = 0;
    for (std::size_t r = 0; r < star->rings.size(); ++r)
        total += star->ringArea(r);
    // Each cut asks for 99.9% of a fiftieth, so the 50 together ask for 99.9% of the total. The
    // 0.1% left over keeps rounding from making the last cut ask for more than remains.
    const std::vector<CutRequest> cuts(50, CutRequest{total / 50 * 0.999, false});
    for (auto _ : state) {
        std::vector<OwnedMultiPolygonList> pieces;
        std::vector<std::uint32_t> indices;
        const bool ok = AreaSplit(input, {1, 0}, cuts, pieces, indices, nullptr);
        if (!ok || pieces.size() != 50)
            state.SkipWithError("the area split failed");
        benchmark::DoNotOptimize(pieces.data());
    }
}
BENCHMARK(BM_AreaSplitInto50Pieces)->UseRealTime();

} // namespace

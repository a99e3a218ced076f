// The planar decomposition and the inscribed rectangle: a 200-vertex star polygon with 5 holes cut
// into convex pieces, and the rectangle search on a 64-vertex convex ring.
#include "util/poly2d/ConvexDecomposition.h"
#include "util/poly2d/LargestRectangle.h"

#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>

namespace {

using P2 = util::Vector2<float>;

// n corners about (cx, cy) with radii alternating between r and r * ratio; clockwise on request.
util::Polygon2dPtr star(int n, float cx, float cy, float r, float ratio, bool clockwise) {
    auto p = std::make_shared<util::Polygon2d>();
    for (int i = 0; i < n; ++i) {
        const int k = clockwise ? n - 1 - i : i;
        const double a = 2.0 * M_PI * k / n;
        const float d = k % 2 == 0 ? r : r * ratio;
        p->points.emplace_back(cx + d * static_cast<float>(std::cos(a)), cy + d * static_cast<float>(std::sin(a)));
    }
    return p;
}

void BM_SplitToConvexPolysWithHoles(benchmark::State& state) {
    auto polygon = std::make_shared<util::Polygon2DUtils::Polygon2dWithHoles>();
    polygon->outer = star(200, 0.f, 0.f, 100.f, 0.8f, false);
    polygon->holes.push_back(star(8, 0.f, 0.f, 10.f, 0.6f, true));
    for (int h = 0; h < 4; ++h) {
        const double a = M_PI / 2.0 * h;
        polygon->holes.push_back(
            star(8, 45.f * static_cast<float>(std::cos(a)), 45.f * static_cast<float>(std::sin(a)), 10.f, 0.6f, true));
    }
    std::vector<util::Polygon2dWithHolesPtr> pieces;
    for (auto _ : state) {
        util::splitToConvexPolys(polygon, FLT_MAX, pieces);
        benchmark::DoNotOptimize(pieces.data());
    }
    state.counters["pieces"] = static_cast<double>(pieces.size());
}

void BM_LargestRectangleInConvexRing(benchmark::State& state) {
    const util::Polygon2dPtr ring = star(64, 0.f, 0.f, 10.f, 1.f, false);
    for (auto _ : state) {
        util::Polygon2dPtr p = ring;
        benchmark::DoNotOptimize(util::findLargestRectangleInConvexPolygon(p, false).points.data());
    }
}

} // namespace

BENCHMARK(BM_SplitToConvexPolysWithHoles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LargestRectangleInConvexRing)->Unit(benchmark::kMillisecond)->UseRealTime();

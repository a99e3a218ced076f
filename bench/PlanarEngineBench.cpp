// The planar polygon engine: trapezoidal decomposition and recursion on a star with square
// holes, skeleton offsets and roofs of a concave footprint, and the rectify kernel on a grid of slightly
// skewed cells, and the building envelope of a concave 20-edge footprint.
#include "util/cgal/SkeletonOps.h"
#include "util/mesh/Mesh.h"
#include "util/mesh/MeshConnectivity.h"
#include "util/meshops/envelope/Envelope.h"
#include "util/poly2d/rectify/Rectify.h"
#include "util/poly2d/trapezoid/Trapezoidalization.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

using util::Trapezoidalization;

// 900 outer corners on a wavy star (radius 80 to 120) and 25 clockwise square holes inside radius 60.
util::Polygon2DUtils::Polygon2dWithHoles starWithHoles() {
    // The outer ring runs counter-clockwise and the holes run clockwise. The hole corner farthest
    // from the origin is (46, 47.48), about 66 away, so the holes stay clear of the outer ring,
    // whose corners come no nearer than 80.
    util::Polygon2DUtils::Polygon2dWithHoles p;
    p.outer = std::make_shared<util::Polygon2d>();
    constexpr int corners = 900;
    for (int k = 0; k < corners; ++k) {
        // The sine gives the ring seven lobes, so it has concave stretches between them.
        const double a = 2 * M_PI * k / corners, r = 100 + 20 * std::sin(7 * a);
        p.outer->points.emplace_back(static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)));
    }
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            // Each column of holes sits 0.37 higher than the one before, so horizontal hole edges
            // in different columns do not share a height: the lowest row starts at -40 for i = 0
            // and at -39.63 for i = 1.
            const float x = -40.f + 20.f * float(i), y = -40.f + 20.f * float(j) + 0.37f * float(i);
            auto hole = std::make_shared<util::Polygon2d>();
            hole->points = {{x, y}, {x, y + 6}, {x + 6, y + 6}, {x + 6, y}};
            p.holes.push_back(hole);
        }
    return p;
}

// Leaf that does no geometry and gives fixed answers whatever it is passed, so the recursion's own
// work dominates the timing. All three callbacks add to the same counter, which therefore mixes
// trapezoids, regions and mayImprove queries.
class CountingLeaf : public Trapezoidalization::RecursionLeaf {
public:
    bool processTrapezoid(const Trapezoidalization&, Trapezoidalization::Index, Trapezoidalization::Index,
                          Trapezoidalization::Index, Trapezoidalization::Index, bool) override {
        ++calls;
        return false;
    }
    void processRegion(const Trapezoidalization&) override { ++calls; }
    bool mayImprove(const Trapezoidalization&, bool) override {
        ++calls;
        return true;
    }
    std::size_t calls = 0;
};

// Every iteration starts from a new object, so the time covers build as well as trapezoidalize;
// only the making of the polygon is left out.
void BM_trapezoidalize(benchmark::State& state) {
    const auto polygon = starWithHoles();
    for (auto _ : state) {
        Trapezoidalization t;
        t.build(polygon);
        t.trapezoidalize(true, true);
        benchmark::DoNotOptimize(t.vertices.data());
    }
}
BENCHMARK(BM_trapezoidalize)->Unit(benchmark::kMillisecond)->UseRealTime();

// The decomposition is made once before the loop and must be complete before recurse runs; all
// iterations then recurse over the same object.
void BM_trapezoidRecursion(benchmark::State& state) {
    Trapezoidalization t;
    t.build(starWithHoles());
    t.trapezoidalize(true, true);
    for (auto _ : state) {
        // A new leaf per iteration makes calls the count of one recursion, not a running total.
        CountingLeaf leaf;
        t.recurse(leaf);
        benchmark::DoNotOptimize(leaf.calls);
    }
}
BENCHMARK(BM_trapezoidRecursion)->Unit(benchmark::kMillisecond)->UseRealTime();

// A grid of 100 x 100 vertices in the x-z plane, every vertex jittered off its grid lines.
void BM_rectifyVertices(benchmark::State& state) {
    util::Mesh mesh;
    constexpr std::uint32_t side = 100;
    for (std::uint32_t i = 0; i < side; ++i)
        for (std::uint32_t j = 0; j < side; ++j)
            mesh.vertices.push_back(
                {float(i) + 0.01f * std::sin(float(i * 7 + j)), 0, float(j) + 0.01f * std::cos(float(i + 3 * j))});
    for (std::uint32_t i = 0; i + 1 < side; ++i)
        for (std::uint32_t j = 0; j + 1 < side; ++j) {
            // Vertices were pushed with j running fastest, so (i, j) has index i * side + j. For i
            // = 2, j = 3 the quad is 203, 204, 304, 303, which faces +y. Stopping one short of
            // side in both loops keeps a + side + 1 inside the 10,000 vertices and gives 9,801
            // quads.
            const std::uint32_t a = i * side + j;
            mesh.faces.emplace_back(util::Mesh::IndexList{a, a + 1, a + side + 1, a + side});
        }
    mesh.updateFaceNormals();
    const util::MeshConnectivity connectivity(mesh);
    for (auto _ : state) {
        // Working on a copy gives each iteration the same jittered input and leaves the mesh that
        // connectivity was built from as it was. The copy is part of the measured time.
        auto vertices = mesh.vertices;
        util::rectifyVertices(vertices, mesh.faces, connectivity, 5.f);
        benchmark::DoNotOptimize(vertices.data());
    }
}
BENCHMARK(BM_rectifyVertices)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 500-corner wavy star footprint at z = 0.
util::Mesh concaveFootprint() {
    util::Mesh footprint("footprint");
    util::Mesh::IndexList corners;
    constexpr int count = 500;
    for (int k = 0; k < count; ++k) {
        // The radius swings between 85 and 115 in eleven lobes, and the corners run
        // counter-clockwise, so the face normal points to +z.
        const double a = 2 * M_PI * k / count, r = 100 + 15 * std::sin(11 * a);
        corners.push_back(static_cast<std::uint32_t>(k));
        footprint.vertices.push_back({static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)), 0});
    }
    footprint.faces.emplace_back(corners);
    footprint.updateFaceNormals();
    return footprint;
}

// Arguments: the distance, negative inward.
void BM_skeletonOffset(benchmark::State& state) {
    const util::Mesh footprint = concaveFootprint();
    // concaveFootprint fills in no holes, so the map describes a plain face.
    const util::Mesh::HoleMap holes(footprint.holes);
    const double distance = static_cast<double>(state.range(0));
    for (auto _ : state) {
        auto offset = cgal::offsetMesh(footprint, holes, distance);
        benchmark::DoNotOptimize(offset.get());
    }
}
BENCHMARK(BM_skeletonOffset)->Arg(-3)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arguments: the roof kind (0 hip, 2 gable).
void BM_skeletonRoof(benchmark::State& state) {
    const util::Mesh footprint = concaveFootprint();
    const util::Mesh::HoleMap holes(footprint.holes);
    const auto kind = static_cast<cgal::RoofKind>(state.range(0));
    // The list starts empty, and the same vector is passed to every call.
    std::vector<std::uint32_t> gableFaces;
    for (auto _ : state) {
        auto roof = cgal::createSkeletonRoof(footprint, holes, 0, kind, 30, false, 0.5, 0.5, gableFaces);
        benchmark::DoNotOptimize(roof.get());
    }
}
BENCHMARK(BM_skeletonRoof)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// A star of 20 edges (radius 60 and 80), walls to 20, then 80 degrees up to a flat top at 200.
void BM_envelope(benchmark::State& state) {
    util::Mesh::VertexList corners;
    util::Mesh::IndexList face;
    for (int k = 0; k < 20; ++k) {
        // Even corners lie at 80 and odd ones at 60. The chord between two neighbouring outer
        // corners passes about 76 from the centre (80 * cos 18°), so each odd corner is a concave
        // one.
        const double a = 2 * M_PI * k / 20, r = k % 2 == 0 ? 80 : 60;
        corners.emplace_back(static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)), 0.f);
        face.push_back(static_cast<std::uint32_t>(k));
    }
    util::Mesh footprint("footprint", corners, {util::Mesh::Polygon(face)});
    footprint.updateFaceNormals();
    const std::vector<util::EnvelopeLevel> levels{{0.f, {90.f}}, {20.f, {80.f}}};
    const util::Mesh::HoleMap holes(footprint.holes);
    for (auto _ : state) {
        std::unique_ptr<util::Mesh> out;
        // The vector of zeros has one entry for each of the 20 footprint edges, so its length has
        // to change together with the corner count above.
        util::computeEnvelope(footprint, 0, holes, 200.f, levels, {20.0}, {80.0}, std::vector<std::uint32_t>(20, 0),
                              {0.f, 0.f, 1.f}, out, nullptr);
        // The loop must be left after SkipWithError, and going on would dereference the null
        // result below.
        if (!out) {
            state.SkipWithError("no envelope");
            break;
        }
        benchmark::DoNotOptimize(out->faces.size());
    }
}
BENCHMARK(BM_envelope)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

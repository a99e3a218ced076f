#include "util/meshops/VertexClustersInParts.h"

#include "util/mesh/DuplicatePoints.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>

namespace util {

namespace {

// Runs per piece of the box sweep: enough that a piece is worth its hand-over.
constexpr std::size_t BOX_RUNS_PER_PIECE = 64;
// First vertices per piece of the join of the parts' clusters.
constexpr std::size_t JOIN_RANGE_VERTICES = 65536;

// Widens the tolerance by far more than the squared distance in double can round, so that two
// boxes this far apart on an axis hold no pair of vertices within the tolerance.
double separationOf(float tolerance) {
    return static_cast<double>(tolerance) * 1.001;
}

bool boxesMeet(const VertexRunBox& a, const VertexRunBox& b, double gap) {
    for (int k = 0; k < 3; ++k)
        if (b.lo[k] - a.hi[k] > gap || a.lo[k] - b.hi[k] > gap)
            return false;
    return true;
}

std::size_t rootOf(std::vector<std::size_t>& parent, std::size_t r) {
    while (parent[r] != r) {
        parent[r] = parent[parent[r]];
        r = parent[r];
    }
    return r;
}

// The boxes of the runs [first, last); false when a coordinate is not finite.
bool boxRuns(const Mesh::VertexList& vertices, const std::vector<std::size_t>& runStarts, std::size_t first,
             std::size_t last, std::vector<VertexRunBox>& boxes) {
    bool finite = true;
    for (std::size_t r = first; r < last; ++r) {
        const std::size_t end = r + 1 < runStarts.size() ? runStarts[r + 1] : vertices.size();
        finite = boxVertexRun(vertices, runStarts[r], end, boxes[r]) && finite;
    }
    return finite;
}

// The parts: the runs of each, ascending, the parts by their first run.
std::vector<std::vector<std::size_t>> partsOf(const std::vector<VertexRunBox>& boxes, const std::vector<bool>& empty,
                                              double gap) {
    const std::size_t runs = boxes.size();
    std::vector<std::size_t> parent(runs);
    std::iota(parent.begin(), parent.end(), std::size_t{0});
    // A sweep along x: a run meets only runs whose x extent it reaches.
    std::vector<std::size_t> byLow;
    for (std::size_t r = 0; r < runs; ++r)
        if (!empty[r])
            byLow.push_back(r);
    std::sort(byLow.begin(), byLow.end(), [&](std::size_t a, std::size_t b) { return boxes[a].lo[0] < boxes[b].lo[0]; });
    std::vector<std::size_t> active;
    for (const std::size_t r : byLow) {
        const VertexRunBox& box = boxes[r];
        std::size_t kept = 0;
        for (const std::size_t o : active) {
            if (box.lo[0] - boxes[o].hi[0] > gap)
                continue;
            active[kept++] = o;
            if (boxesMeet(box, boxes[o], gap))
                parent[rootOf(parent, r)] = rootOf(parent, o);
        }
        active.resize(kept);
        active.push_back(r);
    }
    std::vector<std::vector<std::size_t>> parts;
    std::vector<std::size_t> partOfRoot(runs, runs);
    for (std::size_t r = 0; r < runs; ++r) {
        if (empty[r])
            continue;
        const std::size_t root = rootOf(parent, r);
        if (partOfRoot[root] == runs) {
            partOfRoot[root] = parts.size();
            parts.emplace_back();
        }
        parts[partOfRoot[root]].push_back(r);
    }
    return parts;
}

} // namespace

bool boxVertexRun(const Mesh::VertexList& vertices, std::size_t begin, std::size_t end, VertexRunBox& box) {
    // c - c is +0 for a finite c and NaN otherwise: summed without a branch per coordinate.
    float notFinite = 0.f;
    float lo[3] = {INFINITY, INFINITY, INFINITY};
    float hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (std::size_t v = begin; v < end; ++v)
        for (int k = 0; k < 3; ++k) {
            const float c = vertices[v][k];
            notFinite += c - c;
            lo[k] = std::min(lo[k], c);
            hi[k] = std::max(hi[k], c);
        }
    for (int k = 0; k < 3; ++k) {
        box.lo[k] = lo[k];
        box.hi[k] = hi[k];
    }
    return notFinite == 0.f;
}

bool runsStandApart(const std::vector<VertexRunBox>& boxes, const std::vector<bool>& empty, float tolerance) {
    if (!(tolerance > 0.f) || !std::isfinite(tolerance) || empty.size() != boxes.size())
        return false;
    const auto runs = static_cast<std::size_t>(std::count(empty.begin(), empty.end(), false));
    return runs >= 2 && partsOf(boxes, empty, separationOf(tolerance)).size() == runs;
}

bool clusterVerticesInParts(const Mesh::VertexList& vertices, float tolerance,
                            const std::vector<std::size_t>& runStarts, const RunPieces& runPieces,
                            Mesh::ClusterList& clusters) {
    const std::size_t n = vertices.size();
    if (!(tolerance > 0.f) || !std::isfinite(tolerance) || runStarts.size() < 2 || runStarts.front() != 0 ||
        n >= 0xFFFFFFFFu)
        return false;
    for (std::size_t r = 1; r < runStarts.size(); ++r)
        if (runStarts[r] < runStarts[r - 1] || runStarts[r] > n)
            return false;
    const std::size_t runs = runStarts.size();
    std::vector<VertexRunBox> boxes(runs);
    const std::size_t boxPieces = (runs + BOX_RUNS_PER_PIECE - 1) / BOX_RUNS_PER_PIECE;
    std::vector<char> finite(boxPieces, 0);
    runPieces(boxPieces, [&](std::size_t p) {
        const std::size_t first = p * BOX_RUNS_PER_PIECE;
        finite[p] = boxRuns(vertices, runStarts, first, std::min(runs, first + BOX_RUNS_PER_PIECE), boxes) ? 1 : 0;
    });
    if (std::find(finite.begin(), finite.end(), 0) != finite.end())
        return false;
    std::vector<bool> empty(runs);
    for (std::size_t r = 0; r < runs; ++r)
        empty[r] = (r + 1 < runs ? runStarts[r + 1] : n) == runStarts[r];
    const std::vector<std::vector<std::size_t>> parts = partsOf(boxes, empty, separationOf(tolerance));
    if (parts.size() < 2)
        return false;

    std::vector<Mesh::ClusterList> found(parts.size());
    runPieces(parts.size(), [&](std::size_t p) {
        std::size_t count = 0;
        for (const std::size_t r : parts[p])
            count += (r + 1 < runs ? runStarts[r + 1] : n) - runStarts[r];
        Mesh::VertexList local;
        std::vector<std::uint32_t> global;
        local.reserve(count);
        global.reserve(count);
        for (const std::size_t r : parts[p]) {
            const std::size_t begin = runStarts[r];
            const std::size_t end = r + 1 < runs ? runStarts[r + 1] : n;
            local.insert(local.end(), vertices.begin() + static_cast<std::ptrdiff_t>(begin),
                         vertices.begin() + static_cast<std::ptrdiff_t>(end));
            const std::size_t at = global.size();
            global.resize(at + (end - begin));
            std::iota(global.begin() + static_cast<std::ptrdiff_t>(at), global.end(),
                      static_cast<std::uint32_t>(begin));
        }
        Mesh::clusterVerticesWithOctree(local, tolerance, 0, 0, nullptr, found[p]);
        // Local order is global order: the clusters stay ascending.
        for (Mesh::Cluster& cluster : found[p])
            for (std::uint32_t& v : cluster)
                v = global[v];
    });

    // The whole's list is ordered by first vertices, as the clusters were opened. A vertex is the
    // first of one cluster at most: the clusters are placed by their first vertices, part by part,
    // and ranges of first vertices fill their stretches of the joined list side by side.
    const std::size_t ranges = (n + JOIN_RANGE_VERTICES - 1) / JOIN_RANGE_VERTICES;
    const auto rangeOf = [&](std::size_t g) {
        return std::make_pair(g * JOIN_RANGE_VERTICES, std::min(n, (g + 1) * JOIN_RANGE_VERTICES));
    };
    // Left uninitialised here and cleared by the ranges, each its own stretch.
    const std::unique_ptr<Mesh::Cluster*[]> clusterOfFirst(new Mesh::Cluster*[n]);
    runPieces(ranges, [&](std::size_t g) {
        const auto [lo, hi] = rangeOf(g);
        std::fill(clusterOfFirst.get() + lo, clusterOfFirst.get() + hi, nullptr);
    });
    runPieces(found.size(), [&](std::size_t p) {
        for (Mesh::Cluster& cluster : found[p])
            clusterOfFirst[cluster.front()] = &cluster;
    });
    std::vector<std::size_t> rangeStarts(ranges + 1, 0);
    runPieces(ranges, [&](std::size_t g) {
        const auto [lo, hi] = rangeOf(g);
        rangeStarts[g + 1] = static_cast<std::size_t>(
            std::count_if(clusterOfFirst.get() + lo, clusterOfFirst.get() + hi,
                          [](const Mesh::Cluster* c) { return c != nullptr; }));
    });
    for (std::size_t g = 0; g < ranges; ++g)
        rangeStarts[g + 1] += rangeStarts[g];
    Mesh::ClusterList joined(rangeStarts[ranges]);
    runPieces(ranges, [&](std::size_t g) {
        const auto [lo, hi] = rangeOf(g);
        std::size_t at = rangeStarts[g];
        for (std::size_t v = lo; v < hi; ++v)
            if (clusterOfFirst[v] != nullptr)
                joined[at++] = std::move(*clusterOfFirst[v]);
    });
    clusters = std::move(joined);
    return true;
}

} // namespace util

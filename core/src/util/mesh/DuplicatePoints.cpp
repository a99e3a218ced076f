#include "util/mesh/DuplicatePoints.h"

#include "util/RuntimeErrorST.h"
#include "util/mesh/PointGrid.h"
#include "util/mesh/PointOctree.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <sstream>

namespace util {

bool useOctreeForMerging(std::size_t pointsInRange, std::size_t incomingPoints) {
    // The quadratic scan serves small inputs: below 1000 points, or below 100000 with fewer than
    // 120 incoming points.
    if (pointsInRange < 1000)
        return false;
    return pointsInRange >= 100000 || incomingPoints >= 120;
}

int mergeOctreeDepth(std::size_t m) {
    int depth = octreeDepthForCount(m);
    return std::clamp(depth, 3, 8);
}

void findMergeNeighbours(const PointOctree& octree, const Vector3<float>& p, float tolerance,
                         std::vector<PointOctreeEntry>& found) {
    found.clear();
    octree.findWithinRadius(p, tolerance, found);
    if (found.empty()) {
        std::ostringstream s;
        s << "Merge failed : Vertex (" << p.x << ", " << p.y << ", " << p.z << ") not found in octree.";
        throw RuntimeErrorST(s.str());
    }
    std::sort(found.begin(), found.end(),
              [](const PointOctreeEntry& a, const PointOctreeEntry& b) { return a.index < b.index; });
}

namespace {

// Returns the new point count.
std::size_t findDuplicatePointsDirect(const std::vector<Vector3<float>>& points, std::vector<std::uint32_t>& map,
                                      std::vector<std::uint32_t>& representatives, float tolerance, std::size_t start) {
    const float t2 = tolerance * tolerance;
    std::uint32_t next = static_cast<std::uint32_t>(start);
    for (std::size_t i = start; i < points.size(); ++i) {
        const Vector3<float>& p = points[i];
        bool merged = false;
        for (std::size_t k = 0; k < i; ++k) {
            Vector3<float> d = p - points[k];
            if (d.x * d.x + d.y * d.y + d.z * d.z <= t2) {
                map[i - start] = k < start ? static_cast<std::uint32_t>(k) : map[k - start];
                merged = true;
                break;
            }
        }
        if (!merged) {
            representatives[next - start] = static_cast<std::uint32_t>(i);
            map[i - start] = next++;
        }
    }
    return next;
}

} // namespace

MergeNeighbours::MergeNeighbours(const std::vector<Vector3<float>>& points, std::size_t firstIndex, float tolerance)
    : points(points), tolerance(tolerance), grid(std::make_unique<PointGrid>(points, firstIndex, tolerance)) {
    // The grid answers as the octree does; the octree stays for what the grid cannot take.
    if (!grid->usable())
        octree = std::make_unique<PointOctree>(mergeOctreeDepth(points.size() - firstIndex), points, firstIndex);
}

MergeNeighbours::~MergeNeighbours() = default;

void MergeNeighbours::of(std::size_t i, std::vector<std::uint32_t>& found) {
    if (!octree) {
        grid->findWithinRadiusOfMember(i, found);
        return;
    }
    findMergeNeighbours(*octree, points[i], tolerance, entries);
    found.clear();
    for (const PointOctreeEntry& e : entries)
        found.push_back(static_cast<std::uint32_t>(e.index));
}

namespace {

// Per point from `start` on: its new index in map[i - start] and, for each new index k,
// representatives[k - first] = the original index of the point that gets it; original (when
// given) turns an index of points into the caller's. Returns the next new index.
std::uint32_t clusterGreedily(const std::vector<Vector3<float>>& points, std::size_t start, float tolerance,
                              const std::uint32_t* original, std::uint32_t first, std::vector<std::uint32_t>& map,
                              std::vector<std::uint32_t>& representatives) {
    const auto originalOf = [original](std::size_t i) {
        return original != nullptr ? original[i] : static_cast<std::uint32_t>(i);
    };
    MergeNeighbours neighbours(points, 0, tolerance);
    std::vector<char> processed(points.size() - start, 0);
    std::vector<std::uint32_t> found;
    std::uint32_t next = first;
    for (std::size_t i = start; i < points.size(); ++i) {
        if (processed[i - start])
            continue;
        neighbours.of(i, found);
        const std::uint64_t lowest = found.front();
        if (lowest < start) {
            map[i - start] = originalOf(lowest);
        } else {
            representatives[next - first] = originalOf(i);
            map[i - start] = next++;
        }
        // The whole neighbourhood follows i: a greedy clustering, unlike the direct scan's.
        for (const std::uint32_t e : found) {
            if (e > i && !processed[e - start]) {
                map[e - start] = map[i - start];
                processed[e - start] = 1;
            }
        }
        processed[i - start] = 1;
    }
    return next;
}

// The points with their exact copies (the same bits in every coordinate) folded into their first
// occurrence, those below start and those from start on apart. In the greedy clustering a copy
// goes wherever its first occurrence from start on goes (it lies in every neighbourhood that one
// lies in and was open as long as it), and the lowest neighbour below start of a point is a
// first occurrence below start: clustering the first occurrences alone gives every copy its
// first occurrence's new index, and the same new indices. Normals and texture coordinates of a
// merged mesh repeat a few values hundreds of thousands of times.
struct FoldedPoints {
    std::vector<Vector3<float>> points; // the first occurrences, by original index
    std::vector<std::uint32_t> original;
    std::size_t start = 0;             // those before it lie below the original start
    std::vector<std::uint32_t> foldOf; // per original point from start on, its first occurrence
};

// A folding that leaves more than this share of the points is not worth its clustering's saving.
constexpr std::size_t FOLDED_SHARE_DIVISOR = 4;

std::uint32_t bitsOf(float c) {
    return std::bit_cast<std::uint32_t>(c);
}

bool sameBits(const Vector3<float>& a, const Vector3<float>& b) {
    return bitsOf(a.x) == bitsOf(b.x) && bitsOf(a.y) == bitsOf(b.y) && bitsOf(a.z) == bitsOf(b.z);
}

class ExactCopies {
public:
    explicit ExactCopies(const std::vector<Vector3<float>>& points) : points(points) {}

    // Empties the table, keeping its room.
    void clear() {
        std::fill(slots.begin(), slots.end(), 0u);
        used = 0;
    }

    // The first occurrence of points[i]'s bits among the points offered since the last clear:
    // i itself when it is the first.
    std::uint32_t firstOf(std::uint32_t i) {
        if (2 * (used + 1) > slots.size())
            grow();
        const std::size_t mask = slots.size() - 1;
        for (std::size_t s = hashOf(points[i]) & mask;; s = (s + 1) & mask) {
            if (slots[s] == 0) {
                slots[s] = i + 1;
                ++used;
                return i;
            }
            if (sameBits(points[slots[s] - 1], points[i]))
                return slots[s] - 1;
        }
    }

private:
    static std::size_t hashOf(const Vector3<float>& p) {
        std::uint64_t h = bitsOf(p.x) * 0x9E3779B97F4A7C15ull;
        h = (h ^ bitsOf(p.y)) * 0xC2B2AE3D27D4EB4Full;
        h = (h ^ bitsOf(p.z)) * 0x165667B19E3779F9ull;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
    void grow() {
        std::vector<std::uint32_t> old(std::max<std::size_t>(64, slots.size() * 2), 0u);
        old.swap(slots);
        const std::size_t mask = slots.size() - 1;
        for (const std::uint32_t entry : old) {
            if (entry == 0)
                continue;
            std::size_t s = hashOf(points[entry - 1]) & mask;
            while (slots[s] != 0)
                s = (s + 1) & mask;
            slots[s] = entry;
        }
    }

    const std::vector<Vector3<float>>& points;
    std::vector<std::uint32_t> slots; // index + 1 of a first occurrence, 0 where free
    std::size_t used = 0;
};

// False where folding would not pay or cannot promise the same result: few copies, a coordinate
// or tolerance that is not finite (a NaN never finds itself, and that failure is the search's).
bool foldExactCopies(const std::vector<Vector3<float>>& points, std::size_t start, float tolerance,
                     FoldedPoints& folded) {
    const std::size_t n = points.size();
    if (!(tolerance >= 0.f) || !std::isfinite(tolerance) || n >= 0xFFFFFFFFu)
        return false;
    const std::size_t limit = n / FOLDED_SHARE_DIVISOR;
    ExactCopies copies(points);
    std::vector<std::uint32_t> entryOf(n - start);
    for (std::size_t i = 0; i < n; ++i) {
        if (i == start)
            copies.clear();
        const Vector3<float>& p = points[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return false;
        // Runs of one value are common: the point before answers without a lookup.
        std::uint32_t entry;
        if (i > start && sameBits(p, points[i - 1])) {
            entry = entryOf[i - 1 - start];
        } else {
            const std::uint32_t first = copies.firstOf(static_cast<std::uint32_t>(i));
            if (first != i) {
                if (i < start)
                    continue;
                entry = entryOf[first - start];
            } else {
                if (folded.points.size() == limit)
                    return false;
                entry = static_cast<std::uint32_t>(folded.points.size());
                folded.points.push_back(p);
                folded.original.push_back(static_cast<std::uint32_t>(i));
            }
        }
        if (i < start)
            continue;
        if (i == start)
            folded.start = folded.points.size() - 1;
        entryOf[i - start] = entry;
    }
    folded.foldOf = std::move(entryOf);
    return true;
}

} // namespace

std::size_t findDuplicatePointsInOctree(const std::vector<Vector3<float>>& points, std::vector<std::uint32_t>& map,
                                        std::vector<std::uint32_t>& representatives, float tolerance,
                                        std::size_t start) {
    if (start >= points.size())
        return points.size();
    map.assign(points.size() - start, 0);
    representatives.assign(points.size() - start, 0);
    const auto first = static_cast<std::uint32_t>(start);
    FoldedPoints folded;
    if (!foldExactCopies(points, start, tolerance, folded))
        return clusterGreedily(points, start, tolerance, nullptr, first, map, representatives);
    std::vector<std::uint32_t> foldedMap(folded.points.size() - folded.start);
    const std::uint32_t next = clusterGreedily(folded.points, folded.start, tolerance, folded.original.data(), first,
                                               foldedMap, representatives);
    for (std::size_t i = 0; i < map.size(); ++i)
        map[i] = foldedMap[folded.foldOf[i] - folded.start];
    return next;
}

std::size_t findDuplicatePoints(const std::vector<Vector3<float>>& points, std::vector<std::uint32_t>& map,
                                std::vector<std::uint32_t>& representatives, float tolerance, std::size_t start) {
    map.clear();
    representatives.clear();
    if (points.empty() || start >= points.size())
        return 0;
    if (useOctreeForMerging(points.size(), points.size() - start))
        return points.size() - findDuplicatePointsInOctree(points, map, representatives, tolerance, start);
    map.assign(points.size() - start, 0);
    representatives.assign(points.size() - start, 0);
    return points.size() - findDuplicatePointsDirect(points, map, representatives, tolerance, start);
}

} // namespace util

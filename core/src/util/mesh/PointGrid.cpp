#include "util/mesh/PointGrid.h"

#include <algorithm>
#include <cmath>

namespace util {

namespace {

// Cell keys stay far inside the range where a double holds every integer, so that the rounding
// of a product moves a query's box by far less than its widening.
constexpr double MAX_KEY = 1099511627776.0; // 2^40
constexpr double CELL_RADII = 64.0;
// Cell borders lie off the round coordinates that modelled geometry favours (a ground at 0, whole
// metres): a point on a border has its query read the cells on both sides.
constexpr double CELL_SHIFT = 0.3671875;
// How many points ahead the construction computes keys and fetches table slots.
constexpr std::size_t LOOK_AHEAD = 16;
// Grids of up to this many points keep their lists for the thread's next grid, and size their
// table for one cell per point from the start (mostly so at merge tolerances): no growth on the way.
constexpr std::size_t SPARE_POINTS = 16384;

} // namespace

struct PointGrid::Spare {
    std::vector<Cell> cells;
    std::vector<Slot> table;
    std::vector<Member> members;
    std::vector<std::uint32_t> cellOfPoint;
};

PointGrid::Spare& PointGrid::spare() {
    thread_local Spare lists;
    return lists;
}

PointGrid::~PointGrid() {
    if (members.capacity() > SPARE_POINTS || cellOfPoint.capacity() > SPARE_POINTS)
        return;
    Spare& kept = spare();
    // A grid made while another was alive found the lists taken: the first one back keeps them.
    if (kept.cellOfPoint.capacity() != 0)
        return;
    cells.clear();
    table.clear();
    members.clear();
    cellOfPoint.clear();
    kept.cells.swap(cells);
    kept.table.swap(table);
    kept.members.swap(members);
    kept.cellOfPoint.swap(cellOfPoint);
}

PointGrid::PointGrid(const std::vector<Vector3<float>>& points, std::size_t first, float r)
    : positions(&points), firstIndex(first) {
    if (!(r > 0.f) || !std::isfinite(r) || firstIndex >= points.size() || points.size() >= 0xFFFFFFFFu)
        return;
    radius = static_cast<double>(r);
    radius2 = radius * radius;
    widening = radius * 1.001;
    inverseCell = 1.0 / (CELL_RADII * radius);
    const std::size_t count = points.size() - firstIndex;
    // Close points share cells: the table of a large grid starts small and grows with the cells
    // actually met.
    std::size_t capacity = 64;
    if (count <= SPARE_POINTS) {
        Spare& kept = spare();
        cells.swap(kept.cells);
        table.swap(kept.table);
        members.swap(kept.members);
        cellOfPoint.swap(kept.cellOfPoint);
        cells.reserve(count);
        while (capacity < 2 * count)
            capacity *= 2;
    } else {
        while (capacity < count / 4)
            capacity *= 2;
    }
    table.assign(capacity, Slot{0, 0});
    mask = capacity - 1;

    // Count the points per cell, lay the cells out one after the other, then fill them in index
    // order. Large inputs wait on memory, not on arithmetic: the keys run a few points ahead so
    // that their table slots are on their way to the cache when they are needed.
    cellOfPoint.resize(count);
    struct Ahead {
        std::int64_t key[3];
        std::uint64_t hash;
    };
    Ahead ahead[LOOK_AHEAD];
    std::int64_t last[3] = {0, 0, 0};
    std::uint32_t lastCell = 0xFFFFFFFFu;
    for (std::size_t j = 0; j < count + LOOK_AHEAD; ++j) {
        Ahead& entry = ahead[j % LOOK_AHEAD];
        if (j >= LOOK_AHEAD) {
            // Neighbouring points mostly share a cell: no search then.
            if (lastCell == 0xFFFFFFFFu || !sameKey(entry.key, last)) {
                lastCell = cellFor(entry.key, entry.hash);
                std::copy(entry.key, entry.key + 3, last);
            }
            ++cells[lastCell].count;
            cellOfPoint[j - LOOK_AHEAD] = lastCell;
        }
        if (j < count) {
            for (int a = 0; a < 3; ++a)
                if (!keyOf(static_cast<double>(points[firstIndex + j][a]), entry.key[a])) {
                    cells.clear();
                    table.clear();
                    cellOfPoint.clear();
                    return;
                }
            entry.hash = hashOf(entry.key);
            __builtin_prefetch(&table[entry.hash & mask]);
        }
    }
    std::uint32_t begin = 0;
    for (Cell& cell : cells) {
        cell.begin = begin;
        begin += cell.count;
        cell.count = 0;
    }
    members.resize(count);
    for (std::size_t j = 0; j < count; ++j) {
        if (j + LOOK_AHEAD < count)
            __builtin_prefetch(&cells[cellOfPoint[j + LOOK_AHEAD]]);
        Cell& cell = cells[cellOfPoint[j]];
        members[cell.begin + cell.count++] = Member{points[firstIndex + j], static_cast<std::uint32_t>(firstIndex + j)};
    }
    ok = true;
}

std::uint32_t PointGrid::cellFor(const std::int64_t key[3], std::uint64_t hash) {
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    std::uint64_t slot = hash & mask;
    for (;; slot = (slot + 1) & mask) {
        const Slot& entry = table[slot];
        if (entry.cell == 0)
            break;
        if (entry.tag == tag && sameKey(cells[entry.cell - 1].key, key))
            return entry.cell - 1;
    }
    cells.push_back(Cell{{key[0], key[1], key[2]}, 0, 0});
    const auto number = static_cast<std::uint32_t>(cells.size());
    if (2 * cells.size() <= table.size()) {
        table[slot] = Slot{tag, number};
        return number - 1;
    }
    table.assign(2 * table.size(), Slot{0, 0});
    mask = table.size() - 1;
    for (std::uint32_t c = 0; c < cells.size(); ++c) {
        const std::uint64_t h = hashOf(cells[c].key);
        std::uint64_t open = h & mask;
        while (table[open].cell != 0)
            open = (open + 1) & mask;
        table[open] = Slot{static_cast<std::uint32_t>(h >> 32), c + 1};
    }
    return number - 1;
}

double PointGrid::widenedRadius(double x) const {
    // The radius, widened by a thousandth of it and by far more than a product of coordinates
    // this size can round.
    return widening + std::fabs(x) * 1e-12;
}

bool PointGrid::keyOf(double x, std::int64_t& key) const {
    // The floor without a library call (the build targets no rounding instruction): truncated,
    // then one down where that rounded up.
    const double t = x * inverseCell + CELL_SHIFT;
    // Well inside the range both bounds hold at once; a NaN fails this and the tests below.
    const bool inside = std::fabs(t) < MAX_KEY - 1.0;
    if (!inside && !(std::fabs(t) < 2.0 * MAX_KEY))
        return false;
    auto k = static_cast<std::int64_t>(t);
    if (static_cast<double>(k) > t)
        --k;
    if (!inside && !(std::fabs(static_cast<double>(k)) < MAX_KEY))
        return false;
    key = k;
    return true;
}

bool PointGrid::boxInside(const Vector3<float>& p, const Cell& cell) const {
    // boxOf's two ends per axis, taken to the key scale as keyOf takes them: both floors are the
    // cell's key exactly when the lower end is not below it and the upper one below the next.
    for (int a = 0; a < 3; ++a) {
        const double x = static_cast<double>(p[a]);
        const double widened = widenedRadius(x);
        const double low = (x - widened) * inverseCell + CELL_SHIFT;
        const double high = (x + widened) * inverseCell + CELL_SHIFT;
        const auto key = static_cast<double>(cell.key[a]);
        if (!(key <= low && high < key + 1.0))
            return false;
    }
    return true;
}

std::uint64_t PointGrid::hashOf(const std::int64_t key[3]) {
    // Neighbouring cells must land far apart: linear probing degrades into long runs otherwise.
    std::uint64_t h = static_cast<std::uint64_t>(key[0]) * 0x9E3779B97F4A7C15ull ^
                      static_cast<std::uint64_t>(key[1]) * 0xC2B2AE3D27D4EB4Full ^
                      static_cast<std::uint64_t>(key[2]) * 0x165667B19E3779F9ull;
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 29);
}

bool PointGrid::sameKey(const std::int64_t a[3], const std::int64_t b[3]) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

const PointGrid::Cell* PointGrid::find(const std::int64_t key[3]) const {
    const std::uint64_t hash = hashOf(key);
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    for (std::uint64_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const Slot& entry = table[slot];
        if (entry.cell == 0)
            return nullptr;
        if (entry.tag == tag && sameKey(cells[entry.cell - 1].key, key))
            return &cells[entry.cell - 1];
    }
}

bool PointGrid::boxOf(const Vector3<float>& p, std::int64_t lo[3], std::int64_t hi[3]) const {
    for (int a = 0; a < 3; ++a) {
        const double x = static_cast<double>(p[a]);
        const double widened = widenedRadius(x);
        if (!keyOf(x - widened, lo[a]) || !keyOf(x + widened, hi[a]))
            return false;
    }
    return true;
}

bool PointGrid::collect(const Cell& cell, const Vector3<float>& p, std::vector<std::uint32_t>& found) const {
    const std::size_t before = found.size();
    for (std::uint32_t m = cell.begin; m < cell.begin + cell.count; ++m) {
        const Vector3<float>& q = members[m].position;
        const double ex = static_cast<double>(q.x) - p.x;
        const double ey = static_cast<double>(q.y) - p.y;
        const double ez = static_cast<double>(q.z) - p.z;
        if (ex * ex + ey * ey + ez * ez <= radius2)
            found.push_back(members[m].index);
    }
    return found.size() != before;
}

void PointGrid::collectBox(const std::int64_t lo[3], const std::int64_t hi[3], const Vector3<float>& p,
                           std::vector<std::uint32_t>& found) const {
    int contributing = 0;
    for (std::int64_t kx = lo[0]; kx <= hi[0]; ++kx)
        for (std::int64_t ky = lo[1]; ky <= hi[1]; ++ky)
            for (std::int64_t kz = lo[2]; kz <= hi[2]; ++kz) {
                const std::int64_t key[3] = {kx, ky, kz};
                if (const Cell* cell = find(key); cell != nullptr && collect(*cell, p, found))
                    ++contributing;
            }
    // Each cell is ascending; the lists of several cells interleave.
    if (contributing > 1)
        std::sort(found.begin(), found.end());
}

void PointGrid::findWithinRadius(const Vector3<float>& p, std::vector<std::uint32_t>& found) const {
    found.clear();
    std::int64_t lo[3], hi[3];
    if (ok && boxOf(p, lo, hi))
        collectBox(lo, hi, p, found);
}

void PointGrid::findWithinRadiusOfMember(std::size_t i, std::vector<std::uint32_t>& found) const {
    found.clear();
    if (!ok || i < firstIndex || i - firstIndex >= cellOfPoint.size())
        return;
    const Cell& own = cells[cellOfPoint[i - firstIndex]];
    const Vector3<float>& position = (*positions)[i];
    // Most queries stay inside their own cell: tested without working out the box's keys.
    if (boxInside(position, own)) {
        // A point alone in its cell finds itself (its coordinates are finite, the radius positive).
        if (own.count == 1)
            found.push_back(static_cast<std::uint32_t>(i));
        else
            collect(own, position, found);
        return;
    }
    std::int64_t lo[3], hi[3];
    if (!boxOf(position, lo, hi))
        return;
    if (lo[0] == hi[0] && lo[1] == hi[1] && lo[2] == hi[2] && lo[0] == own.key[0] && lo[1] == own.key[1] &&
        lo[2] == own.key[2]) {
        collect(own, position, found);
        return;
    }
    collectBox(lo, hi, position, found);
}

} // namespace util

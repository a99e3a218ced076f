#include "util/mesh/PointGrid.h"

#include <algorithm>
#include <cmath>

namespace util {

namespace {

// Cell keys stay far inside the range where a double holds every integer, so that the rounding
// of a product moves a query's box by far less than its widening.
constexpr double MAX_KEY = 1099511627776.0; // 2^40
constexpr double CELL_RADII = 16.0;

std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

} // namespace

PointGrid::PointGrid(const std::vector<Vector3<float>>& points, std::size_t first, float r)
    : positions(&points), firstIndex(first) {
    if (!(r > 0.f) || !std::isfinite(r) || firstIndex >= points.size() || points.size() >= 0xFFFFFFFFu)
        return;
    radius = static_cast<double>(r);
    radius2 = radius * radius;
    inverseCell = 1.0 / (CELL_RADII * radius);
    const std::size_t count = points.size() - firstIndex;
    // Close points share cells: the table starts small and grows with the cells actually met.
    std::size_t capacity = 64;
    while (capacity < count / 4)
        capacity *= 2;
    table.assign(capacity, 0);
    mask = capacity - 1;

    // Count the points per cell, lay the cells out one after the other, then fill them in index order.
    cellOfPoint.resize(count);
    std::int64_t last[3] = {0, 0, 0};
    std::uint32_t lastCell = 0xFFFFFFFFu;
    for (std::size_t i = firstIndex; i < points.size(); ++i) {
        std::int64_t key[3];
        for (int a = 0; a < 3; ++a)
            if (!keyOf(static_cast<double>(points[i][a]), key[a])) {
                cells.clear();
                table.clear();
                cellOfPoint.clear();
                return;
            }
        // Neighbouring points mostly share a cell: no search then.
        if (lastCell == 0xFFFFFFFFu || key[0] != last[0] || key[1] != last[1] || key[2] != last[2]) {
            lastCell = cellFor(key);
            std::copy(key, key + 3, last);
        }
        ++cells[lastCell].count;
        cellOfPoint[i - firstIndex] = lastCell;
    }
    std::uint32_t begin = 0;
    for (Cell& cell : cells) {
        cell.begin = begin;
        begin += cell.count;
        cell.count = 0;
    }
    members.resize(count);
    for (std::size_t i = firstIndex; i < points.size(); ++i) {
        Cell& cell = cells[cellOfPoint[i - firstIndex]];
        members[cell.begin + cell.count++] = Member{points[i], static_cast<std::uint32_t>(i)};
    }
    ok = true;
}

std::uint32_t PointGrid::cellFor(const std::int64_t key[3]) {
    for (std::uint64_t slot = slotOf(key);; slot = (slot + 1) & mask) {
        const std::uint32_t entry = table[slot];
        if (entry == 0)
            break;
        const Cell& cell = cells[entry - 1];
        if (cell.key[0] == key[0] && cell.key[1] == key[1] && cell.key[2] == key[2])
            return entry - 1;
    }
    cells.push_back(Cell{{key[0], key[1], key[2]}, 0, 0});
    if (2 * cells.size() > table.size()) {
        table.assign(2 * table.size(), 0);
        mask = table.size() - 1;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            std::uint64_t slot = slotOf(cells[c].key);
            while (table[slot] != 0)
                slot = (slot + 1) & mask;
            table[slot] = static_cast<std::uint32_t>(c + 1);
        }
        return static_cast<std::uint32_t>(cells.size() - 1);
    }
    std::uint64_t slot = slotOf(key);
    while (table[slot] != 0)
        slot = (slot + 1) & mask;
    table[slot] = static_cast<std::uint32_t>(cells.size());
    return static_cast<std::uint32_t>(cells.size() - 1);
}

bool PointGrid::keyOf(double x, std::int64_t& key) const {
    const double k = std::floor(x * inverseCell);
    if (!(std::fabs(k) < MAX_KEY))
        return false;
    key = static_cast<std::int64_t>(k);
    return true;
}

std::uint64_t PointGrid::slotOf(const std::int64_t key[3]) const {
    // Neighbouring cells must land far apart: linear probing degrades into long runs otherwise.
    return mix(static_cast<std::uint64_t>(key[0]) ^
               mix(static_cast<std::uint64_t>(key[1]) ^ mix(static_cast<std::uint64_t>(key[2])))) &
           mask;
}

const PointGrid::Cell* PointGrid::find(const std::int64_t key[3]) const {
    for (std::uint64_t slot = slotOf(key);; slot = (slot + 1) & mask) {
        const std::uint32_t entry = table[slot];
        if (entry == 0)
            return nullptr;
        const Cell& cell = cells[entry - 1];
        if (cell.key[0] == key[0] && cell.key[1] == key[1] && cell.key[2] == key[2])
            return &cell;
    }
}

bool PointGrid::boxOf(const Vector3<float>& p, std::int64_t lo[3], std::int64_t hi[3]) const {
    // The box of the radius, widened by a thousandth of it and by far more than a product of
    // coordinates this size can round.
    for (int a = 0; a < 3; ++a) {
        const double x = static_cast<double>(p[a]);
        const double widened = radius * 1.001 + std::fabs(x) * 1e-12;
        if (!keyOf(x - widened, lo[a]) || !keyOf(x + widened, hi[a]))
            return false;
    }
    return true;
}

void PointGrid::collect(const Cell& cell, const Vector3<float>& p, std::vector<std::uint32_t>& found) const {
    for (std::uint32_t m = cell.begin; m < cell.begin + cell.count; ++m) {
        const Vector3<float>& q = members[m].position;
        const double ex = static_cast<double>(q.x) - p.x;
        const double ey = static_cast<double>(q.y) - p.y;
        const double ez = static_cast<double>(q.z) - p.z;
        if (ex * ex + ey * ey + ez * ez <= radius2)
            found.push_back(members[m].index);
    }
}

void PointGrid::collectBox(const std::int64_t lo[3], const std::int64_t hi[3], const Vector3<float>& p,
                           std::vector<std::uint32_t>& found) const {
    for (std::int64_t kx = lo[0]; kx <= hi[0]; ++kx)
        for (std::int64_t ky = lo[1]; ky <= hi[1]; ++ky)
            for (std::int64_t kz = lo[2]; kz <= hi[2]; ++kz) {
                const std::int64_t key[3] = {kx, ky, kz};
                if (const Cell* cell = find(key))
                    collect(*cell, p, found);
            }
    // Each cell is ascending; the cells' lists interleave.
    if (found.size() > 1)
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

#pragma once

#include "util/math/Vector.h"

#include <cstdint>
#include <vector>

namespace util {

// A hash grid over positions for radius queries: the same answers as PointOctree::findWithinRadius
// (every point whose squared distance to the query, in double, is at most radius squared) at a
// fraction of its cost. Cells are 64 radii wide, so that most queries lie inside the cell of
// their own point (merge radii are small beside the spacing of modelled vertices, so cells hold few
// points even so); a query reads the cells its box touches, widened by far more than the products
// can round, so no point within the radius is missed. A
// grid that could not promise that (radius not positive, a coordinate not finite or too far out
// for the cell size) is not usable and callers take the octree.
class PointGrid {
public:
    // Points {positions[i], i} for i from firstIndex to the end; positions must stay in place.
    PointGrid(const std::vector<Vector3<float>>& positions, std::size_t firstIndex, float radius);
    ~PointGrid();
    PointGrid(const PointGrid&) = delete;
    PointGrid& operator=(const PointGrid&) = delete;

    bool usable() const { return ok; }
    // The indices of the points within the radius of p, ascending.
    void findWithinRadius(const Vector3<float>& p, std::vector<std::uint32_t>& found) const;
    // The same for the position of point i (i from firstIndex on), without looking its cell up
    // when the query stays inside it.
    void findWithinRadiusOfMember(std::size_t i, std::vector<std::uint32_t>& found) const;

private:
    struct Cell {
        std::int64_t key[3];
        std::uint32_t begin; // into members
        std::uint32_t count;
    };
    struct Member {
        Vector3<float> position;
        std::uint32_t index;
    };

    // Open-addressing slots: the upper half of the key's hash, beside the cell's number + 1 (0
    // for free), so that a probe reads a cell only where it very likely matches.
    struct Slot {
        std::uint32_t tag;
        std::uint32_t cell;
    };

    // The lists of a grid of up to SPARE_POINTS points that this thread let go, taken by its
    // next grid: the welds of many small parts in a row allocate them once.
    struct Spare;
    static Spare& spare();

    bool keyOf(double x, std::int64_t& key) const;
    // Half the query box's width on an axis at coordinate x.
    double widenedRadius(double x) const;
    // The query box's cells per axis; false when the box leaves the grid's key range.
    bool boxOf(const Vector3<float>& p, std::int64_t lo[3], std::int64_t hi[3]) const;
    // Whether boxOf gives the cell's key for both ends on every axis (so it succeeds).
    bool boxInside(const Vector3<float>& p, const Cell& cell) const;
    // Appends the cell's points within the radius of p; true when there were any.
    bool collect(const Cell& cell, const Vector3<float>& p, std::vector<std::uint32_t>& found) const;
    // Every cell of the box, ascending indices at the end.
    void collectBox(const std::int64_t lo[3], const std::int64_t hi[3], const Vector3<float>& p,
                    std::vector<std::uint32_t>& found) const;
    static std::uint64_t hashOf(const std::int64_t key[3]);
    static bool sameKey(const std::int64_t a[3], const std::int64_t b[3]);
    const Cell* find(const std::int64_t key[3]) const;
    // The cell of key, made when new; the table grows to stay at most half full.
    std::uint32_t cellFor(const std::int64_t key[3], std::uint64_t hash);

    const std::vector<Vector3<float>>* positions;
    double radius = 0.0;
    double radius2 = 0.0;
    // The radius widened by a thousandth of it: the fixed part of a query box's half width.
    double widening = 0.0;
    double inverseCell = 0.0;
    // The cells in the order they were met, and the table that finds them.
    std::vector<Cell> cells;
    std::vector<Slot> table;
    std::uint64_t mask = 0;
    // The points cell by cell, each cell's in ascending index order.
    std::vector<Member> members;
    // Per point from firstIndex: the number of its cell.
    std::vector<std::uint32_t> cellOfPoint;
    std::size_t firstIndex = 0;
    bool ok = false;
};

} // namespace util

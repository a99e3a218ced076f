/*
 * Builds, indexes, searches, transposes and sums arrays whose elements lie flat, row after row,
 * with element (r, c) at r * columns + c. New results are usually filled in a local vector and
 * then moved into a const array by makeArray, while results without elements can be shared. The
 * index forms for lists, rows, columns and blocks go through itemAt, so they treat rounding and
 * bad indices alike. Literals and sequences compare their element count with the limit before the
 * result is allocated.
 */
#include "builtins/values/ArrayOps.h"

#include "vm/DerivationContext.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace values {

namespace {

template <typename T> using Data = typename RX::Array<T>::Data;

// The elements are moved, not copied, and are const from here on. The data must consist of full
// rows, because lookups compute positions from the row and column counts.
template <typename T> ArrayRef<T> makeArray(Data<T>&& data, std::uint64_t rows) {
    return std::make_shared<const RX::Array<T>>(std::make_shared<const Data<T>>(std::move(data)), rows);
}

// A rounded index as a position below `count`, or false; the range check is made on the rounded
// double, before any conversion.
bool roundedPosition(double index, std::uint64_t count, std::uint64_t& position) {
    // NaN would slip through the range check below, where both comparisons are false for it, and
    // converting it to an integer is undefined.
    if (std::isnan(index))
        return false;
    // With a count of 3, the index 2.5 rounds to 2 and is accepted, while 2.6 rounds to 3 and is
    // rejected. An index of -0.5 becomes negative zero, which is not below 0, and so selects
    // position 0.
    const double rounded = std::nearbyint(index);
    if (rounded < 0.0 || rounded >= static_cast<double>(count))
        return false;
    position = static_cast<std::uint64_t>(rounded);
    return true;
}

// The shared list itself, or a copy in which each absent entry is the shared empty string.
std::shared_ptr<const Data<vm::StringRef>> withoutAbsentStrings(const vm::PlainArrayRef<vm::StringRef>& list) {
    if (std::none_of(list->begin(), list->end(), [](const vm::StringRef& s) { return !s; }))
        return list;
    auto copy = std::make_shared<Data<vm::StringRef>>(*list);
    for (vm::StringRef& s : *copy)
        if (!s)
            s = emptyString();
    return copy;
}

// Only strings can be absent, so lists of other element types are passed on as they are, without a
// scan or a copy.
template <typename T> std::shared_ptr<const Data<T>> literalData(const vm::PlainArrayRef<T>& list) {
    if constexpr (std::is_same_v<T, vm::StringRef>)
        return withoutAbsentStrings(list);
    else
        return list;
}

// An element as a value: an absent string reads as the shared empty string.
template <typename T> const T& present(const T& element) {
    // Both forms of itemAt return through here or through elementDefault, so a null string stored
    // in an array does not reach their callers.
    if constexpr (std::is_same_v<T, vm::StringRef>)
        return element ? element : emptyString();
    else
        return element;
}

[[noreturn]] void literalMismatch(const std::string& what) {
    throw std::runtime_error("Array literal lists do not agree: " + what);
}

// Tests by division before multiplying. A wrapped product could look small: 2^33 rows of 2^33
// columns would wrap to 0 and pass for an empty array, whereas the saturated value stays huge for
// the size check.
std::uint64_t saturatingProduct(std::uint64_t a, std::uint64_t b) {
    if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a)
        return std::numeric_limits<std::uint64_t>::max();
    return a * b;
}

} // namespace

template <typename T>
ArrayRef<T> createArray(const vm::PlainArrayRef<T>& list, std::int32_t rows, std::uint64_t limit) {
    if (rows < 0)
        throw std::runtime_error("Array literal has a negative row count " + std::to_string(rows));
    // A null list counts as an empty literal, whatever its row count. The negative check comes
    // first, so a bad row count throws even when there are no elements.
    if (!list || list->empty())
        return std::make_shared<const RX::Array<T>>(nullptr, 0);
    // Checked before literalData, which may copy the whole list.
    checkMaxArraySize(list->size(), limit);
    return std::make_shared<const RX::Array<T>>(literalData(list), static_cast<std::uint64_t>(rows));
}

// Items are numbered across scalars and blocks together, in the order given by the flags. Row
// starts cut them into groups; items of a group stand side by side, and groups are stacked. For
// example, scalars {1, 2}, one 2 x 2 block, flags {1, 0, 1} and row starts {0, 2} give a 3 x 3
// array: the 1 beside the block in rows 0 and 1, and the 2 alone in row 2. Cells that no item
// covers keep the default.
template <typename T>
ArrayRef<T> createArray(const vm::PlainArrayRef<T>& scalarsIn, const vm::PlainArrayRef<ArrayRef<T>>& blocks,
                        const vm::PlainArrayRef<std::uint8_t>& isScalar,
                        const vm::PlainArrayRef<std::int32_t>& rowStarts, std::uint64_t limit) {
    static const Data<T> noScalars;
    static const std::vector<ArrayRef<T>> noBlocks;
    // This pointer must live as long as `scalars`: when literalData has made a copy, nothing else
    // owns it.
    const std::shared_ptr<const Data<T>> scalarData = scalarsIn ? literalData(scalarsIn) : nullptr;
    const Data<T>& scalars = scalarData ? *scalarData : noScalars;
    const std::vector<ArrayRef<T>>& blockList = blocks ? *blocks : noBlocks;
    const std::size_t n = scalars.size() + blockList.size();

    // Which list each item comes from, and its position there.
    std::vector<std::size_t> slot(n);
    std::vector<std::uint8_t> scalarItem(n);
    std::size_t scalarCount = 0, blockCount = 0;
    for (std::size_t k = 0; k < n; ++k) {
        // Without a block list each item is a scalar; with blocks but no flags each item is a
        // block. Flags past the last item are not read, but missing ones throw.
        bool scalar = !blocks;
        if (blocks && isScalar) {
            if (k >= isScalar->size())
                literalMismatch(std::to_string(n) + " items but " + std::to_string(isScalar->size()) + " scalar flags");
            scalar = (*isScalar)[k] != 0;
        }
        scalarItem[k] = scalar;
        // Each list has its own running position, so flags {1, 0, 1} give the slots 0, 0, 1.
        slot[k] = scalar ? scalarCount++ : blockCount++;
    }
    // The two counts add up to n by construction, so this catches flags that split the items
    // wrongly. Without it a slot could point past the end of its list in the passes below.
    if (scalarCount != scalars.size() || blockCount != blockList.size())
        literalMismatch(std::to_string(scalarCount) + " scalar items for " + std::to_string(scalars.size()) +
                        " scalars and " + std::to_string(blockCount) + " block items for " +
                        std::to_string(blockList.size()) + " blocks");

    // Row groups as item ranges [first, last).
    std::vector<std::pair<std::size_t, std::size_t>> groups;
    if (!rowStarts) {
        groups.emplace_back(0, n);
    } else {
        // With 3 items, row starts {0, 2} give the ranges [0, 2) and [2, 3). Two equal starts in a
        // row give an empty group, which has height 0 and adds no row.
        for (std::size_t g = 0; g < rowStarts->size(); ++g) {
            const std::int64_t first = (*rowStarts)[g];
            const std::int64_t last = g + 1 < rowStarts->size() ? (*rowStarts)[g + 1] : static_cast<std::int64_t>(n);
            // The end of a range is either n or the start of the next group, which gets the same
            // check in its own turn, so an accepted list keeps each range within the items.
            if (first < 0 || first > static_cast<std::int64_t>(n) || last < first)
                literalMismatch("row start " + std::to_string(first) + " of group " + std::to_string(g) +
                                " is not within " + std::to_string(n) + " items in ascending order");
            groups.emplace_back(static_cast<std::size_t>(first), static_cast<std::size_t>(last));
        }
    }

    // Call this only for items that are not scalars, since the slot of a scalar belongs to the
    // other list. A null block stands for an empty array.
    auto blockOf = [&](std::size_t k) -> const RX::Array<T>& {
        const ArrayRef<T>& b = blockList[slot[k]];
        return b ? *b : *RX::Array<T>::emptyArray();
    };

    // First pass: the height of each group, the widest group.
    std::vector<std::uint64_t> heights(groups.size(), 0);
    std::uint64_t rows = 0, columns = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        // Widths add up because items stand side by side, while the tallest item sets the height
        // of the group.
        std::uint64_t width = 0, height = 0;
        for (std::size_t k = groups[g].first; k < groups[g].second; ++k) {
            if (scalarItem[k]) {
                width += 1;
                height = std::max<std::uint64_t>(height, 1);
            } else {
                width += blockOf(k).getColumns();
                height = std::max(height, blockOf(k).getRows());
            }
        }
        heights[g] = height;
        rows += height;
        columns = std::max(columns, width);
    }
    const std::uint64_t count = saturatingProduct(rows, columns);
    checkMaxArraySize(count, limit);
    if (count == 0)
        return std::make_shared<const RX::Array<T>>(nullptr, 0);

    // Second pass: scalars and block rows written at each group's rows.
    Data<T> data(static_cast<std::size_t>(count), elementDefault<T>());
    // groupRow is the first result row of the current group, and cursor is the next free column in
    // it. Both must advance by the sizes measured in the first pass, or the writes would leave the
    // allocated area.
    std::uint64_t groupRow = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        std::uint64_t cursor = 0;
        for (std::size_t k = groups[g].first; k < groups[g].second; ++k) {
            if (scalarItem[k]) {
                data[groupRow * columns + cursor] = scalars[slot[k]];
                cursor += 1;
                continue;
            }
            const RX::Array<T>& block = blockOf(k);
            const std::uint64_t blockColumns = block.getColumns();
            if (blockColumns == 0)
                continue;
            // Rows are copied one at a time because they lie blockColumns apart in the block but
            // `columns` apart in the result. With 3 result columns, groupRow 0 and cursor 1, block
            // row 1 starts at position 1 * 3 + 1 = 4.
            for (std::uint64_t j = 0; j < block.getRows(); ++j)
                std::copy_n(block.getData().begin() + static_cast<std::ptrdiff_t>(j * blockColumns), blockColumns,
                            data.begin() + static_cast<std::ptrdiff_t>((groupRow + j) * columns + cursor));
            cursor += blockColumns;
        }
        groupRow += heights[g];
    }
    return makeArray<T>(std::move(data), rows);
}

vm::FloatArrayRef createSequence(double start, double step, double end, std::uint64_t limit) {
    // A zero step, a step pointing away from the end, and NaN in any argument fail both conditions
    // and give an empty array.
    if (!((step > 0 && end >= start) || (step < 0 && start >= end)))
        return RX::FloatArray::emptyArray();
    constexpr double eps = 2.220446049250313e-16;
    // The division can fall just short of a whole number. For 0 to 0.3 by 0.1 it gives
    // 2.9999999999999996, hence a count of 3 and a last element of 0.2. The next element,
    // 0.30000000000000004, is within the tolerance of the end, so the count becomes 4.
    double count = std::floor((end - start) / step + 1);
    bool snap = false;
    const double last = (count - 1) * step + start;
    // The tolerance scales with the larger magnitude, so it stays near one rounding step for large
    // and small bounds alike.
    if (std::max(std::fabs(end), std::fabs(last)) * eps >= std::fabs(last - end)) {
        snap = true;
    } else {
        const double next = count * step + start;
        if (std::max(std::fabs(end), std::fabs(next)) * eps >= std::fabs(next - end)) {
            count += 1;
            snap = true;
        }
    }
    // Infinite bounds with an infinite step leave no count at all.
    if (std::isnan(count))
        return RX::FloatArray::emptyArray();
    // The constant is 2^64, the first double too large for the integer type. Converting it, or
    // infinity, would be undefined, so this test has to precede the cast.
    if (count >= 18446744073709551616.0)
        throw std::runtime_error("Array size exceeds maximum size " + std::to_string(limit));
    const auto n = static_cast<std::uint64_t>(count);
    checkMaxArraySize(n, limit);
    Data<double> data(static_cast<std::size_t>(n));
    // Computing each element from its index keeps rounding errors from adding up along the
    // sequence.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<double>(i) * step + start;
    // In the example of 0 to 0.3 by 0.1, this stores 0.3 in place of 0.30000000000000004.
    if (snap && !data.empty())
        data.back() = end;
    return makeArray<double>(std::move(data), 1);
}

template <typename T> T itemAt(const RX::Array<T>& a, double index) {
    std::uint64_t i = 0;
    if (!roundedPosition(index, a.size(), i))
        return elementDefault<T>();
    return present(a.getData()[static_cast<std::size_t>(i)]);
}

// Row and column are checked separately, so a column past the end does not run on into the next
// row. In a 2 x 3 array, (1, 2) reads position 5, while (0, 3) gives the default although position
// 3 exists.
template <typename T> T itemAt(const RX::Array<T>& a, double row, double column) {
    std::uint64_t r = 0, c = 0;
    if (!roundedPosition(row, a.getRows(), r) || !roundedPosition(column, a.getColumns(), c))
        return elementDefault<T>();
    return present(a.getData()[static_cast<std::size_t>(r * a.getColumns() + c)]);
}

// Positions are flat, so the shape of the mask is lost: {0, 1, 0, 1} gives {1, 3} whether it is
// one row or two.
vm::FloatArrayRef maskPositions(const RX::BoolArray& mask) {
    const auto& m = mask.getData();
    const std::size_t k =
        static_cast<std::size_t>(std::count_if(m.begin(), m.end(), [](std::uint8_t b) { return b != 0; }));
    if (k == 0)
        return RX::FloatArray::emptyArray();
    Data<double> positions;
    positions.reserve(k);
    for (std::size_t i = 0; i < m.size(); ++i)
        if (m[i] != 0)
            positions.push_back(static_cast<double>(i));
    return makeArray<double>(std::move(positions), 1);
}

// The result takes the shape of the index array, and a bad index gives a default element instead
// of shortening the result.
template <typename T> ArrayRef<T> itemList(const RX::Array<T>& a, const RX::FloatArray& indices) {
    if (indices.isEmpty())
        return RX::Array<T>::emptyArray();
    const auto& I = indices.getData();
    Data<T> data(I.size());
    for (std::size_t k = 0; k < I.size(); ++k)
        data[k] = itemAt(a, I[k]);
    return makeArray<T>(std::move(data), indices.getRows());
}

// The result is a single column with one row per index, whatever the shape of the index array.
template <typename T> ArrayRef<T> itemRows(const RX::Array<T>& a, const RX::FloatArray& rows, double column) {
    if (rows.isEmpty())
        return RX::Array<T>::emptyArray();
    const auto& R = rows.getData();
    Data<T> data(R.size());
    for (std::size_t k = 0; k < R.size(); ++k)
        data[k] = itemAt(a, R[k], column);
    return makeArray<T>(std::move(data), R.size());
}

// The counterpart of itemRows: the result is a single row with one column per index.
template <typename T> ArrayRef<T> itemColumns(const RX::Array<T>& a, double row, const RX::FloatArray& columns) {
    if (columns.isEmpty())
        return RX::Array<T>::emptyArray();
    const auto& C = columns.getData();
    Data<T> data(C.size());
    for (std::size_t k = 0; k < C.size(); ++k)
        data[k] = itemAt(a, row, C[k]);
    return makeArray<T>(std::move(data), 1);
}

// The row index varies slowest, which matches the storage order. Rows {0, 1} with columns {2, 0}
// read (0, 2), (0, 0), (1, 2), (1, 0) into a 2 x 2 array.
template <typename T>
ArrayRef<T> itemBlock(const RX::Array<T>& a, const RX::FloatArray& rows, const RX::FloatArray& columns) {
    if (rows.isEmpty() || columns.isEmpty())
        return RX::Array<T>::emptyArray();
    const auto& R = rows.getData();
    const auto& C = columns.getData();
    Data<T> data;
    data.reserve(R.size() * C.size());
    for (double r : R)
        for (double c : C)
            data.push_back(itemAt(a, r, c));
    return makeArray<T>(std::move(data), R.size());
}

// Bytes are reduced to true or false before comparing, so a nonzero byte other than 1 still
// matches true.
double indexOf(const RX::BoolArray& a, bool value) {
    const auto& d = a.getData();
    const auto it = std::find_if(d.begin(), d.end(), [value](std::uint8_t b) { return (b != 0) == value; });
    return it == d.end() ? -1.0 : static_cast<double>(it - d.begin());
}

// Tolerance 0 needs its own comparison: two equal infinities compare equal, but their difference
// is NaN and would match no tolerance. NaN elements and negative tolerances match nothing.
double indexOf(const RX::FloatArray& a, double value, double tolerance) {
    const auto& d = a.getData();
    for (std::size_t i = 0; i < d.size(); ++i)
        if (tolerance == 0.0 ? d[i] == value : tolerance >= std::fabs(d[i] - value))
            return static_cast<double>(i);
    return -1.0;
}

double indexOf(const RX::StringArray& a, const std::wstring& value) {
    const auto& d = a.getData();
    for (std::size_t i = 0; i < d.size(); ++i)
        if (textOf(d[i]) == value)
            return static_cast<double>(i);
    return -1.0;
}

template <typename T> ArrayRef<T> transpose(const ArrayRef<T>& array) {
    const RX::Array<T>& a = *array;
    const std::uint64_t n = a.size();
    if (n < 2)
        return array;
    // A single row and a single column have the same storage order, so the elements are copied
    // straight and only the row count changes.
    if (a.getRows() == n)
        return makeArray<T>(Data<T>(a.getData()), 1);
    if (a.getRows() == 1)
        return makeArray<T>(Data<T>(a.getData()), n);
    const std::uint64_t rows = a.getRows(), columns = a.getColumns();
    Data<T> data(static_cast<std::size_t>(rows * columns));
    // Element (i, j) moves to (j, i), and the new rows are `rows` long. The 2 x 3 data {1, 2, 3,
    // 4, 5, 6} becomes the 3 x 2 data {1, 4, 2, 5, 3, 6}.
    for (std::uint64_t i = 0; i < rows; ++i)
        for (std::uint64_t j = 0; j < columns; ++j)
            data[j * rows + i] = a.getData()[i * columns + j];
    return makeArray<T>(std::move(data), columns);
}

double sum(const RX::BoolArray& a) {
    const auto& d = a.getData();
    return static_cast<double>(std::count_if(d.begin(), d.end(), [](std::uint8_t b) { return b != 0; }));
}

double sum(const RX::FloatArray& a) {
    double total = 0.0;
    for (double x : a.getData())
        total += x;
    return total;
}

// The lengths are added up first so that the appends below need no reallocation.
vm::StringRef sum(const RX::StringArray& a) {
    if (a.isEmpty())
        return emptyString();
    std::size_t length = 0;
    for (const auto& s : a.getData())
        length += textOf(s).size();
    auto out = std::make_shared<std::wstring>();
    out->reserve(length);
    for (const auto& s : a.getData())
        *out += textOf(s);
    return out;
}

// The template bodies are visible only in this file, so callers can link only to the instances
// made here. A new element type needs another use of this macro, and a new template declared in
// the header needs an entry in it.
#define VALUES_ARRAY_INSTANCES(T)                                                                                      \
    template ArrayRef<T> createArray<T>(const vm::PlainArrayRef<T>&, std::int32_t, std::uint64_t);                     \
    template ArrayRef<T> createArray<T>(const vm::PlainArrayRef<T>&, const vm::PlainArrayRef<ArrayRef<T>>&,            \
                                        const vm::PlainArrayRef<std::uint8_t>&,                                        \
                                        const vm::PlainArrayRef<std::int32_t>&, std::uint64_t);                        \
    template T itemAt<T>(const RX::Array<T>&, double);                                                                 \
    template T itemAt<T>(const RX::Array<T>&, double, double);                                                         \
    template ArrayRef<T> itemList<T>(const RX::Array<T>&, const RX::FloatArray&);                                      \
    template ArrayRef<T> itemRows<T>(const RX::Array<T>&, const RX::FloatArray&, double);                              \
    template ArrayRef<T> itemColumns<T>(const RX::Array<T>&, double, const RX::FloatArray&);                           \
    template ArrayRef<T> itemBlock<T>(const RX::Array<T>&, const RX::FloatArray&, const RX::FloatArray&);              \
    template ArrayRef<T> transpose<T>(const ArrayRef<T>&);

VALUES_ARRAY_INSTANCES(double)
VALUES_ARRAY_INSTANCES(std::uint8_t)
VALUES_ARRAY_INSTANCES(vm::StringRef)

#undef VALUES_ARRAY_INSTANCES

} // namespace values

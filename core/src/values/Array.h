#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace RX {

// A rule-language array: its elements row by row and the row count. Arrays are immutable and
// shared by pointer; the element vector may be shared with other arrays and with the list the
// rule code built for a literal. The only mutable part is the cached text form, which is built
// once under the array's own mutex.
template <typename T> class Array {
public:
    using Element = T;
    using Data = std::vector<T>;
    using DataPtr = std::shared_ptr<const Data>;
    using TextPtr = std::shared_ptr<const std::wstring>;

    // An empty element vector gives 0 rows whatever row count was asked for; a null vector
    // counts as empty.
    Array(DataPtr data, std::uint64_t rows);
    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;

    const Data& getData() const { return *data; }
    const DataPtr& getDataPtr() const { return data; }
    std::uint64_t getRows() const { return rows; }
    std::uint64_t size() const { return data->size(); }
    bool isEmpty() const { return data->empty(); }
    // Element count divided by the row count; 0 without rows.
    std::uint64_t getColumns() const { return rows == 0 ? 0 : size() / rows; }

    // The text form ("(n)[a,b]" for one row, an aligned matrix otherwise), cut after 9999
    // units. Built on the first call while the array's mutex is held; every later call returns
    // the same string.
    TextPtr toText() const;

    // The process-wide empty array of this element type (0 rows).
    static const std::shared_ptr<const Array>& emptyArray();

private:
    DataPtr data;
    std::uint64_t rows;
    mutable std::mutex mutex;
    mutable TextPtr text;
};

using BoolArray = Array<std::uint8_t>;
using FloatArray = Array<double>;
using StringArray = Array<std::shared_ptr<const std::wstring>>;

extern template class Array<std::uint8_t>;
extern template class Array<double>;
extern template class Array<std::shared_ptr<const std::wstring>>;

} // namespace RX

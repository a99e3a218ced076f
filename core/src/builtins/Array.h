#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace RX {

// A rule-language array: its elements row by row and the row count. Arrays are immutable and
// shared by pointer; the element vector may be shared with other arrays.
template <typename T> class Array {
public:
    Array(std::shared_ptr<const std::vector<T>> data, std::uint64_t rows)
        : data(std::move(data)), rows(this->data && !this->data->empty() ? rows : 0) {}

    const std::vector<T>& getData() const { return *data; }
    std::uint64_t getRows() const { return rows; }
    std::uint64_t size() const { return data ? data->size() : 0; }

private:
    std::shared_ptr<const std::vector<T>> data;
    std::uint64_t rows;
};

using BoolArray = Array<std::uint8_t>;
using FloatArray = Array<double>;
using StringArray = Array<std::shared_ptr<const std::wstring>>;

} // namespace RX

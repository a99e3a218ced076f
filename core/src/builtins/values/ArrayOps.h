#pragma once

#include "values/SharedValues.h"
#include "values/ValueTypes.h"

#include <cstdint>
#include <memory>
#include <type_traits>

// The array builtins as plain functions over `RX::Array`: literals and ranges, indexing,
// searching, transposing and summing. Arrays are never changed; results are new arrays or shared
// ones (the operand itself, the process-wide empty arrays).
namespace values {

template <typename T> using ArrayRef = std::shared_ptr<const RX::Array<T>>;

// The element that out-of-range indices give: 0, false or the shared empty string.
template <typename T> T elementDefault() {
    if constexpr (std::is_same_v<T, vm::StringRef>)
        return emptyString();
    else
        return T{};
}

// The limits are the effective "maxArraySize" (DerivationContext::getMaxArraySize).

// "_$createArray", flat form: shares the list (strings: absent entries become the shared empty
// string, copying the list only when it has any). A negative row count is a runtime error.
template <typename T> ArrayRef<T> createArray(const vm::PlainArrayRef<T>& list, std::int32_t rows, std::uint64_t limit);
// "_$createArray", block form: rows of scalars and sub-arrays, as compiled for nested literals.
// Lists that disagree (counts, row starts) are a runtime error naming the mismatch.
template <typename T>
ArrayRef<T> createArray(const vm::PlainArrayRef<T>& scalars, const vm::PlainArrayRef<ArrayRef<T>>& blocks,
                        const vm::PlainArrayRef<std::uint8_t>& isScalar,
                        const vm::PlainArrayRef<std::int32_t>& rowStarts, std::uint64_t limit);

// "_$createSequenceFloatArray": start, start + step, ... up to end, the last element snapped to
// end when it lies within a rounding error of it.
vm::FloatArrayRef createSequence(double start, double step, double end, std::uint64_t limit);

// "_$item", scalar forms: indices rounded halves to even; bad indices give the default.
template <typename T> T itemAt(const RX::Array<T>& a, double index);
template <typename T> T itemAt(const RX::Array<T>& a, double row, double column);
// The positions of the true elements of a mask, as a 1 x k float array.
vm::FloatArrayRef maskPositions(const RX::BoolArray& mask);
// "_$item", array forms over float index lists (masks go through maskPositions first).
template <typename T> ArrayRef<T> itemList(const RX::Array<T>& a, const RX::FloatArray& indices);
template <typename T> ArrayRef<T> itemRows(const RX::Array<T>& a, const RX::FloatArray& rows, double column);
template <typename T> ArrayRef<T> itemColumns(const RX::Array<T>& a, double row, const RX::FloatArray& columns);
template <typename T>
ArrayRef<T> itemBlock(const RX::Array<T>& a, const RX::FloatArray& rows, const RX::FloatArray& columns);

// "index" and "findFirst": the flat position of the first match, or -1.
double indexOf(const RX::BoolArray& a, bool value);
double indexOf(const RX::FloatArray& a, double value, double tolerance);
double indexOf(const RX::StringArray& a, const std::wstring& value);

template <typename T> double sizeOf(const RX::Array<T>& a) {
    return static_cast<double>(a.size());
}
template <typename T> double rowsOf(const RX::Array<T>& a) {
    return static_cast<double>(a.getRows());
}
template <typename T> double columnsOf(const RX::Array<T>& a) {
    return static_cast<double>(a.getColumns());
}

// "transpose": arrays of fewer than 2 elements are returned themselves.
template <typename T> ArrayRef<T> transpose(const ArrayRef<T>& a);

// "sum": the count of true elements, the sum in storage order, the concatenation.
double sum(const RX::BoolArray& a);
double sum(const RX::FloatArray& a);
vm::StringRef sum(const RX::StringArray& a);

} // namespace values

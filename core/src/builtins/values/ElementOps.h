#pragma once

#include "values/ValueTypes.h"

#include <cstdint>
#include <string>

// Element-wise operators on arrays, whole-value comparisons and the array forms of the scalar
// functions. Results are new arrays of the array operand's shape; operands are never changed.
// Two array operands must have the same rows, columns and element count.
namespace values {

// Throws std::runtime_error "Array dimensions do not match: (RxC) vs. (RxC)" unless both arrays
// have equal row counts, column counts and element counts.
template <typename A, typename B> void checkArrayDimensions(const RX::Array<A>& left, const RX::Array<B>& right);

enum class Arith { Add, Sub, Mul, Div, Rem };
enum class Logic { And, Or };
enum class Compare { Lt, Leq, Gt, Geq, Eq, Neq };

vm::FloatArrayRef arith(Arith op, const RX::FloatArray& a, const RX::FloatArray& b);
vm::FloatArrayRef arith(Arith op, const RX::FloatArray& a, double b);
vm::FloatArrayRef arith(Arith op, double a, const RX::FloatArray& b);
// Unary minus: the sign bit flipped (0 becomes -0).
vm::FloatArrayRef negate(const RX::FloatArray& a);

vm::BoolArrayRef logic(Logic op, const RX::BoolArray& a, const RX::BoolArray& b);
vm::BoolArrayRef logic(Logic op, const RX::BoolArray& a, bool b);
vm::BoolArrayRef logic(Logic op, bool a, const RX::BoolArray& b);
vm::BoolArrayRef logicalNot(const RX::BoolArray& a);

// Element comparisons: floats by IEEE (NaN compares false except for Neq), strings by unit
// order, bools (Eq and Neq only) by value.
vm::BoolArrayRef compare(Compare op, const RX::FloatArray& a, const RX::FloatArray& b);
vm::BoolArrayRef compare(Compare op, const RX::FloatArray& a, double b);
vm::BoolArrayRef compare(Compare op, double a, const RX::FloatArray& b);
vm::BoolArrayRef compare(Compare op, const RX::StringArray& a, const RX::StringArray& b);
vm::BoolArrayRef compare(Compare op, const RX::StringArray& a, const std::wstring& b);
vm::BoolArrayRef compare(Compare op, const std::wstring& a, const RX::StringArray& b);
vm::BoolArrayRef compare(Compare op, const RX::BoolArray& a, const RX::BoolArray& b);
vm::BoolArrayRef compare(Compare op, const RX::BoolArray& a, bool b);
vm::BoolArrayRef compare(Compare op, bool a, const RX::BoolArray& b);

// "_$dot_add" with a string operand: the text of each left element followed by the text of the
// right one. L and R are RX::FloatArray, RX::BoolArray, RX::StringArray, double, bool or
// std::wstring, at least one of them an array.
template <typename L, typename R> vm::StringArrayRef concat(const L& left, const R& right);

// The string order: units compared as unsigned 32-bit values, a prefix before the longer
// string. Negative, zero or positive like strcmp.
int compareStrings(const std::wstring& a, const std::wstring& b);
// The whole-value comparisons of two strings.
bool compareValues(Compare op, const std::wstring& a, const std::wstring& b);

// Whole-array equality (same shape, every element equal) and order (row by row over the common
// part, then fewer columns, then fewer rows).
bool arraysEqual(const RX::FloatArray& a, const RX::FloatArray& b);
bool arraysEqual(const RX::BoolArray& a, const RX::BoolArray& b);
bool arraysEqual(const RX::StringArray& a, const RX::StringArray& b);
bool arrayLess(const RX::FloatArray& a, const RX::FloatArray& b);
bool arrayLess(const RX::StringArray& a, const RX::StringArray& b);
// Lt, Leq, Gt and Geq derived from arrayLess and arraysEqual; Eq and Neq from arraysEqual.
bool compareValues(Compare op, const RX::FloatArray& a, const RX::FloatArray& b);
bool compareValues(Compare op, const RX::StringArray& a, const RX::StringArray& b);
// Eq and Neq only.
bool compareValues(Compare op, const RX::BoolArray& a, const RX::BoolArray& b);

// Array forms of the scalar functions and conversions.
vm::FloatArrayRef absArray(const RX::FloatArray& a);
vm::FloatArrayRef ceilArray(const RX::FloatArray& a);
vm::FloatArrayRef floorArray(const RX::FloatArray& a);
vm::FloatArrayRef rintArray(const RX::FloatArray& a);
vm::BoolArrayRef isnanArray(const RX::FloatArray& a);
vm::BoolArrayRef isinfArray(const RX::FloatArray& a);
vm::BoolArrayRef isNullArray(const RX::StringArray& a);
// The shared "true" and "false" texts themselves.
vm::StringArrayRef stringArrayOf(const RX::BoolArray& a);
vm::StringArrayRef stringArrayOf(const RX::FloatArray& a);

} // namespace values

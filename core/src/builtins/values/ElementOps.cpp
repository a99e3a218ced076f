/*
 * Applies arithmetic, logic, comparison, concatenation and conversion to whole arrays, and
 * compares arrays or strings as single values. The element-wise functions hand a small lambda to
 * mapArray for one array or zipArrays for two, and both finish in makeArray, which wraps the new
 * data as an immutable shared array. Forms with the scalar on the left mostly swap operands and
 * reuse the array-first form. Whole-array comparisons rest on equalArrays and lessArrays instead.
 * Template bodies live here, so the explicit instantiations decide which operand types other
 * sources can use.
 */
#include "builtins/values/ElementOps.h"

#include "util/common/StringUtils.h"
#include "values/SharedValues.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <type_traits>

namespace values {

namespace {

// Takes over the caller's vector and shares it as const, so the data can't change once the array
// exists. Only the row count is passed along, so data must hold as many elements as the shape it
// is meant to have.
template <typename T> std::shared_ptr<const RX::Array<T>> makeArray(std::vector<T>&& data, std::uint64_t rows) {
    return std::make_shared<const RX::Array<T>>(std::make_shared<const std::vector<T>>(std::move(data)), rows);
}

// One result element per element of `a`, in storage order.
template <typename R, typename A, typename F> std::shared_ptr<const RX::Array<R>> mapArray(const RX::Array<A>& a, F f) {
    // R is named by the caller and is std::uint8_t for bool results, the element type
    // RX::BoolArray stores. An empty array gives an empty result and f is never called.
    const auto& in = a.getData();
    std::vector<R> out(in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        out[i] = f(in[i]);
    return makeArray<R>(std::move(out), a.getRows());
}

template <typename R, typename A, typename B, typename F>
std::shared_ptr<const RX::Array<R>> zipArrays(const RX::Array<A>& a, const RX::Array<B>& b, F f) {
    // Must come before the loop, which indexes y by the size of x and would read past the end of a
    // shorter b. It also lets the row count of a stand for both operands.
    checkArrayDimensions(a, b);
    const auto& x = a.getData();
    const auto& y = b.getData();
    std::vector<R> out(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        out[i] = f(x[i], y[i]);
    return makeArray<R>(std::move(out), a.getRows());
}

double apply(Arith op, double a, double b) {
    switch (op) {
    case Arith::Add: return a + b;
    case Arith::Sub: return a - b;
    case Arith::Mul: return a * b;
    case Arith::Div: return a / b;
    // fmod keeps the sign of the dividend: -7 and 3 give -1, while 7 and -3 give 1. A zero divisor
    // gives NaN.
    case Arith::Rem: return std::fmod(a, b);
    }
    return 0.0;
}

std::uint8_t apply(Logic op, bool a, bool b) {
    return op == Logic::And ? (a && b) : (a || b);
}

// The comparison with its operands swapped: s < a is a > s.
Compare mirrored(Compare op) {
    switch (op) {
    case Compare::Lt: return Compare::Gt;
    case Compare::Leq: return Compare::Geq;
    case Compare::Gt: return Compare::Lt;
    case Compare::Geq: return Compare::Leq;
    // Eq and Neq read the same both ways. Swapping is not negating: the opposite of Lt here is Gt,
    // not Geq, which keeps comparisons with NaN false.
    default: return op;
    }
}

std::uint8_t compareElements(Compare op, double a, double b) {
    switch (op) {
    case Compare::Lt: return a < b;
    case Compare::Leq: return a <= b;
    case Compare::Gt: return a > b;
    case Compare::Geq: return a >= b;
    case Compare::Eq: return a == b;
    case Compare::Neq: return a != b;
    }
    return 0;
}

// Callers pass x != 0 instead of the stored byte: a std::uint8_t converts equally well to double
// and bool, so the call would be ambiguous. The throw happens per element, so an ordering operator
// on empty arrays returns an empty result.
std::uint8_t compareElements(Compare op, bool a, bool b) {
    if (op == Compare::Eq)
        return a == b;
    if (op == Compare::Neq)
        return a != b;
    throw std::logic_error("bool arrays have no order");
}

// The text form of one operand at index i.
void appendText(std::wstring& out, double value) {
    util::StringUtils::formatNumber(out, value);
}
void appendText(std::wstring& out, bool value) {
    out += *boolText(value);
}
void appendText(std::wstring& out, const std::wstring& value) {
    out += value;
}
void appendText(std::wstring& out, const RX::FloatArray& a, std::size_t i) {
    appendText(out, a.getData()[i]);
}
void appendText(std::wstring& out, const RX::BoolArray& a, std::size_t i) {
    appendText(out, a.getData()[i] != 0);
}
void appendText(std::wstring& out, const RX::StringArray& a, std::size_t i) {
    out += textOf(a.getData()[i]);
}
// Accepts and ignores the index, so concat can make the same call for scalars and arrays. For
// array operands the non-template overloads above win. The scalar overloads must be declared
// before this template, since double and bool bring no namespace in which later ones would be
// found.
template <typename S> void appendText(std::wstring& out, const S& scalar, std::size_t) {
    appendText(out, scalar);
}

// Lets concat tell at compile time which operand carries the shape.
template <typename T> struct IsArray : std::false_type {};
template <typename T> struct IsArray<RX::Array<T>> : std::true_type {};

// A vm::StringRef is a shared pointer, so plain == would compare addresses and report two
// separately built copies of the same text as different.
template <typename T> bool elementsEqual(const T& a, const T& b) {
    if constexpr (std::is_same_v<T, vm::StringRef>)
        return textOf(a) == textOf(b);
    else
        return a == b;
}

// Strings go through compareStrings so that array order agrees with the order of single strings.
template <typename T> bool elementLess(const T& a, const T& b) {
    if constexpr (std::is_same_v<T, vm::StringRef>)
        return compareStrings(textOf(a), textOf(b)) < 0;
    else
        return a < b;
}

template <typename T> bool equalArrays(const RX::Array<T>& a, const RX::Array<T>& b) {
    // Shape counts as well as content: the same four values as 2x2 and 1x4 are unequal. Equal
    // sizes also keep y[i] in range below.
    if (a.getRows() != b.getRows() || a.getColumns() != b.getColumns() || a.size() != b.size())
        return false;
    const auto& x = a.getData();
    const auto& y = b.getData();
    // A NaN element makes the arrays unequal, even when an array is compared with itself.
    for (std::size_t i = 0; i < x.size(); ++i)
        if (!elementsEqual(x[i], y[i]))
            return false;
    return true;
}

// Orders arrays by their first differing element, row by row. Each array is indexed with its own
// column count, because the same row and column fall at different offsets when the widths differ.
template <typename T> bool lessArrays(const RX::Array<T>& a, const RX::Array<T>& b) {
    const std::uint64_t ca = a.getColumns(), cb = b.getColumns();
    const std::uint64_t rows = std::min(a.getRows(), b.getRows());
    const std::uint64_t columns = std::min(ca, cb);
    const auto& x = a.getData();
    const auto& y = b.getData();
    for (std::uint64_t r = 0; r < rows; ++r) {
        for (std::uint64_t c = 0; c < columns; ++c) {
            const T& u = x[r * ca + c];
            const T& v = y[r * cb + c];
            // Equality is tested first so that equal elements move on to the next column. If the
            // differing pair includes a NaN, the result is false whichever array is on the left.
            if (!elementsEqual(u, v))
                return elementLess(u, v);
        }
        // Decides at the end of the first row when widths differ. A 2x2 array starting 1, 2 is
        // less than a 2x3 array starting 1, 2, 0, and their second rows are never looked at.
        if (ca != cb)
            return ca < cb;
    }
    // Reached when all common rows match, or when one array has no rows: a 1x2 array holding 1, 2
    // is less than a 2x2 array whose first row is 1, 2.
    return a.getRows() < b.getRows();
}

template <typename T> bool compareWhole(Compare op, const RX::Array<T>& a, const RX::Array<T>& b) {
    switch (op) {
    case Compare::Lt: return lessArrays(a, b);
    case Compare::Leq: return lessArrays(a, b) || equalArrays(a, b);
    // Greater means neither less nor equal, so arrays whose first difference involves a NaN
    // satisfy Gt and Geq in both directions.
    case Compare::Gt: return !(lessArrays(a, b) || equalArrays(a, b));
    case Compare::Geq: return !lessArrays(a, b);
    case Compare::Eq: return equalArrays(a, b);
    case Compare::Neq: return !equalArrays(a, b);
    }
    return false;
}

} // namespace

template <typename A, typename B> void checkArrayDimensions(const RX::Array<A>& left, const RX::Array<B>& right) {
    // Equal element counts alone are not enough: 2x3 against 3x2 fails with six elements on each
    // side.
    if (left.getRows() == right.getRows() && left.getColumns() == right.getColumns() && left.size() == right.size())
        return;
    throw std::runtime_error("Array dimensions do not match: (" + std::to_string(left.getRows()) + "x" +
                             std::to_string(left.getColumns()) + ") vs. (" + std::to_string(right.getRows()) + "x" +
                             std::to_string(right.getColumns()) + ")");
}

vm::FloatArrayRef arith(Arith op, const RX::FloatArray& a, const RX::FloatArray& b) {
    return zipArrays<double>(a, b, [op](double x, double y) { return apply(op, x, y); });
}
vm::FloatArrayRef arith(Arith op, const RX::FloatArray& a, double b) {
    return mapArray<double>(a, [op, b](double x) { return apply(op, x, b); });
}
vm::FloatArrayRef arith(Arith op, double a, const RX::FloatArray& b) {
    // Only Add and Mul may swap their operands. The others keep the scalar on the left: 10 minus
    // the elements 3 and 4 gives 7 and 6.
    if (op == Arith::Add || op == Arith::Mul)
        return arith(op, b, a);
    return mapArray<double>(b, [op, a](double y) { return apply(op, a, y); });
}
vm::FloatArrayRef negate(const RX::FloatArray& a) {
    // Not written as 0 - x, which would turn 0 into +0 and lose the sign flip.
    return mapArray<double>(a, [](double x) { return -x; });
}

vm::BoolArrayRef logic(Logic op, const RX::BoolArray& a, const RX::BoolArray& b) {
    // Any nonzero byte counts as true, and results are stored as 0 or 1.
    return zipArrays<std::uint8_t>(a, b, [op](std::uint8_t x, std::uint8_t y) { return apply(op, x != 0, y != 0); });
}
vm::BoolArrayRef logic(Logic op, const RX::BoolArray& a, bool b) {
    return mapArray<std::uint8_t>(a, [op, b](std::uint8_t x) { return apply(op, x != 0, b); });
}
vm::BoolArrayRef logic(Logic op, bool a, const RX::BoolArray& b) {
    return logic(op, b, a);
}
vm::BoolArrayRef logicalNot(const RX::BoolArray& a) {
    // A bitwise complement would not do: it turns 1 into 254, which still reads as true.
    return mapArray<std::uint8_t>(a, [](std::uint8_t x) { return static_cast<std::uint8_t>(x == 0); });
}

vm::BoolArrayRef compare(Compare op, const RX::FloatArray& a, const RX::FloatArray& b) {
    return zipArrays<std::uint8_t>(a, b, [op](double x, double y) { return compareElements(op, x, y); });
}
vm::BoolArrayRef compare(Compare op, const RX::FloatArray& a, double b) {
    return mapArray<std::uint8_t>(a, [op, b](double x) { return compareElements(op, x, b); });
}
vm::BoolArrayRef compare(Compare op, double a, const RX::FloatArray& b) {
    // The operator is mirrored along with the swap: 3 < {1, 5} runs as {1, 5} > 3 and gives 0, 1.
    return compare(mirrored(op), b, a);
}
vm::BoolArrayRef compare(Compare op, const RX::StringArray& a, const RX::StringArray& b) {
    return zipArrays<std::uint8_t>(a, b, [op](const vm::StringRef& x, const vm::StringRef& y) {
        return static_cast<std::uint8_t>(compareValues(op, textOf(x), textOf(y)));
    });
}
vm::BoolArrayRef compare(Compare op, const RX::StringArray& a, const std::wstring& b) {
    // Capturing b by reference is enough because mapArray calls the lambda only before it returns.
    return mapArray<std::uint8_t>(
        a, [op, &b](const vm::StringRef& x) { return static_cast<std::uint8_t>(compareValues(op, textOf(x), b)); });
}
vm::BoolArrayRef compare(Compare op, const std::wstring& a, const RX::StringArray& b) {
    return compare(mirrored(op), b, a);
}
vm::BoolArrayRef compare(Compare op, const RX::BoolArray& a, const RX::BoolArray& b) {
    return zipArrays<std::uint8_t>(
        a, b, [op](std::uint8_t x, std::uint8_t y) { return compareElements(op, x != 0, y != 0); });
}
vm::BoolArrayRef compare(Compare op, const RX::BoolArray& a, bool b) {
    return mapArray<std::uint8_t>(a, [op, b](std::uint8_t x) { return compareElements(op, x != 0, b); });
}
vm::BoolArrayRef compare(Compare op, bool a, const RX::BoolArray& b) {
    // No mirroring is needed, as Eq and Neq are symmetric and the ordering operators throw in
    // either form.
    return compare(op, b, a);
}

// Joins texts pairwise, repeating a scalar for every element: {"a", "b"} with "x" on the right
// gives "ax" and "bx". Two arrays must agree in shape, while with one array the result takes that
// array's shape.
template <typename L, typename R> vm::StringArrayRef concat(const L& left, const R& right) {
    static_assert(IsArray<L>::value || IsArray<R>::value, "one operand must be an array");
    if constexpr (IsArray<L>::value && IsArray<R>::value)
        checkArrayDimensions(left, right);
    std::uint64_t n = 0, rows = 0;
    if constexpr (IsArray<L>::value) {
        n = left.size();
        rows = left.getRows();
    } else {
        n = right.size();
        rows = right.getRows();
    }
    std::vector<vm::StringRef> out(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Each element gets its own new string, filled left operand first, so no result shares
        // text with an input.
        auto s = std::make_shared<std::wstring>();
        appendText(*s, left, i);
        appendText(*s, right, i);
        out[i] = std::move(s);
    }
    return makeArray<vm::StringRef>(std::move(out), rows);
}

// These are the operand pairs callers in other sources can link against, each with a string or
// string array on at least one side. A new pair needs its own line here.
template vm::StringArrayRef concat(const RX::StringArray&, const std::wstring&);
template vm::StringArrayRef concat(const std::wstring&, const RX::StringArray&);
template vm::StringArrayRef concat(const RX::StringArray&, const RX::StringArray&);
template vm::StringArrayRef concat(const RX::StringArray&, const double&);
template vm::StringArrayRef concat(const double&, const RX::StringArray&);
template vm::StringArrayRef concat(const RX::StringArray&, const RX::FloatArray&);
template vm::StringArrayRef concat(const RX::FloatArray&, const RX::StringArray&);
template vm::StringArrayRef concat(const RX::FloatArray&, const std::wstring&);
template vm::StringArrayRef concat(const std::wstring&, const RX::FloatArray&);
template vm::StringArrayRef concat(const RX::StringArray&, const bool&);
template vm::StringArrayRef concat(const bool&, const RX::StringArray&);
template vm::StringArrayRef concat(const RX::StringArray&, const RX::BoolArray&);
template vm::StringArrayRef concat(const RX::BoolArray&, const RX::StringArray&);
template vm::StringArrayRef concat(const RX::BoolArray&, const std::wstring&);
template vm::StringArrayRef concat(const std::wstring&, const RX::BoolArray&);

int compareStrings(const std::wstring& a, const std::wstring& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Where wchar_t is signed, a unit with the top bit set would otherwise sort before
        // ordinary letters.
        const auto x = static_cast<std::uint32_t>(a[i]);
        const auto y = static_cast<std::uint32_t>(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // Reached when one string is a prefix of the other or both are equal: "ab" against "abc" gives
    // -1. Lengths are used instead of a terminator, so embedded zero units take part in the
    // comparison.
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool compareValues(Compare op, const std::wstring& a, const std::wstring& b) {
    switch (op) {
    case Compare::Lt: return compareStrings(a, b) < 0;
    // Leq is the negation of the swapped less-than. That is exact for strings, where any two are
    // ordered or equal; doubles with NaN would not allow it.
    case Compare::Leq: return !(compareStrings(b, a) < 0);
    case Compare::Gt: return compareStrings(b, a) < 0;
    case Compare::Geq: return !(compareStrings(a, b) < 0);
    case Compare::Eq: return a == b;
    case Compare::Neq: return a != b;
    }
    return false;
}

bool arraysEqual(const RX::FloatArray& a, const RX::FloatArray& b) {
    return equalArrays(a, b);
}
bool arraysEqual(const RX::BoolArray& a, const RX::BoolArray& b) {
    return equalArrays(a, b);
}
bool arraysEqual(const RX::StringArray& a, const RX::StringArray& b) {
    return equalArrays(a, b);
}
bool arrayLess(const RX::FloatArray& a, const RX::FloatArray& b) {
    return lessArrays(a, b);
}
bool arrayLess(const RX::StringArray& a, const RX::StringArray& b) {
    return lessArrays(a, b);
}
bool compareValues(Compare op, const RX::FloatArray& a, const RX::FloatArray& b) {
    return compareWhole(op, a, b);
}
bool compareValues(Compare op, const RX::StringArray& a, const RX::StringArray& b) {
    return compareWhole(op, a, b);
}
// Unlike the element-wise form, this throws for an ordering operator even when both arrays are
// empty.
bool compareValues(Compare op, const RX::BoolArray& a, const RX::BoolArray& b) {
    if (op == Compare::Eq)
        return equalArrays(a, b);
    if (op == Compare::Neq)
        return !equalArrays(a, b);
    throw std::logic_error("bool arrays have no order");
}

vm::FloatArrayRef absArray(const RX::FloatArray& a) {
    return mapArray<double>(a, [](double x) { return std::fabs(x); });
}
vm::FloatArrayRef ceilArray(const RX::FloatArray& a) {
    return mapArray<double>(a, [](double x) { return std::ceil(x); });
}
vm::FloatArrayRef floorArray(const RX::FloatArray& a) {
    return mapArray<double>(a, [](double x) { return std::floor(x); });
}
// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
vm::FloatArrayRef rintArray(const RX::FloatArray& a) {
    return mapArray<double>(a, [](double x) { return std::rint(x); });
}
vm::BoolArrayRef isnanArray(const RX::FloatArray& a) {
    return mapArray<std::uint8_t>(a, [](double x) { return static_cast<std::uint8_t>(std::isnan(x)); });
}
// True for both positive and negative infinity, false for NaN.
vm::BoolArrayRef isinfArray(const RX::FloatArray& a) {
    return mapArray<std::uint8_t>(a, [](double x) { return static_cast<std::uint8_t>(std::isinf(x)); });
}
vm::BoolArrayRef isNullArray(const RX::StringArray& a) {
    // An unset reference yields 0, not 1; the test on s also guards the dereference. Only a string
    // that isNullString accepts yields 1.
    return mapArray<std::uint8_t>(
        a, [](const vm::StringRef& s) { return static_cast<std::uint8_t>(s && isNullString(*s)); });
}
vm::StringArrayRef stringArrayOf(const RX::BoolArray& a) {
    return mapArray<vm::StringRef>(a, [](std::uint8_t x) { return boolText(x != 0); });
}
// Uses the same formatter as appendText, so a number converted here reads the same as one joined
// by concat.
vm::StringArrayRef stringArrayOf(const RX::FloatArray& a) {
    return mapArray<vm::StringRef>(a, [](double x) {
        auto s = std::make_shared<std::wstring>();
        util::StringUtils::formatNumber(*s, x);
        return vm::StringRef(std::move(s));
    });
}

// Needed because the body is defined in this source. The mixed pairs match string arrays with
// float or bool arrays, in both orders.
template void checkArrayDimensions(const RX::FloatArray&, const RX::FloatArray&);
template void checkArrayDimensions(const RX::BoolArray&, const RX::BoolArray&);
template void checkArrayDimensions(const RX::StringArray&, const RX::StringArray&);
template void checkArrayDimensions(const RX::StringArray&, const RX::FloatArray&);
template void checkArrayDimensions(const RX::FloatArray&, const RX::StringArray&);
template void checkArrayDimensions(const RX::StringArray&, const RX::BoolArray&);
template void checkArrayDimensions(const RX::BoolArray&, const RX::StringArray&);

} // namespace values

// Array builtins: conversions between the array kinds and the array functions.
#include "builtins/BodySupport.h"
#include "builtins/values/ArrayOps.h"
#include "builtins/values/ElementOps.h"
#include "builtins/values/StringOps.h"
#include "vm/Processor.h"

// The conversions of an array to its own kind hand back the very same array.
vm::FloatArrayRef Processor::floatArray(const vm::FloatArrayRef& a) {
    // Only the reference is copied. Arrays are immutable, so a caller cannot tell a shared array
    // from a copy, and the cost does not depend on the number of elements. The same reasoning
    // holds for the bool and string forms below.
    return a;
}
vm::BoolArrayRef Processor::boolArray(const vm::BoolArrayRef& a) {
    return a;
}
vm::StringArrayRef Processor::stringArray(const vm::StringArrayRef& a) {
    return a;
}

double Processor::sum(const vm::FloatArrayRef& a) {
    // In storage order into one double, no reordering.
    double total = 0.0;
    // The size test has to come first: size() copes with an array that has no element vector,
    // whereas getData() dereferences that vector.
    if (a->size() == 0)
        return total;
    // Floating-point addition depends on the order. The elements 1e16, 1, -1e16 add up to 0 here,
    // because the 1 is lost against 1e16; adding the two large values first would give 1. Changing
    // the loop can thus change results.
    for (const double value : a->getData())
        total += value;
    return total;
}

// The value-builtin bodies of the array family; the semantics live in builtins/values.

// Conversions: an argument of the result type is returned itself; others become new arrays.
vm::BoolArrayRef Processor::boolArray() {
    // The form without an argument has no element to convert and answers with the empty array of
    // its kind, so the result can be dereferenced like that of the other forms.
    return RX::BoolArray::emptyArray();
}
vm::BoolArrayRef Processor::boolArray(const vm::FloatArrayRef& a) {
    // The conversions work on the array itself, so the reference passed in must not be null.
    return values::boolArrayOf(*a);
}
vm::BoolArrayRef Processor::boolArray(const vm::StringArrayRef& a) {
    return values::boolArrayOf(*a);
}
vm::FloatArrayRef Processor::floatArray() {
    return RX::FloatArray::emptyArray();
}
vm::FloatArrayRef Processor::floatArray(const vm::BoolArrayRef& a) {
    return values::floatArrayOf(*a);
}
vm::FloatArrayRef Processor::floatArray(const vm::StringArrayRef& a) {
    return values::floatArrayOf(*a);
}
vm::StringArrayRef Processor::stringArray() {
    return RX::StringArray::emptyArray();
}
vm::StringArrayRef Processor::stringArray(const vm::BoolArrayRef& a) {
    return values::stringArrayOf(*a);
}
vm::StringArrayRef Processor::stringArray(const vm::FloatArrayRef& a) {
    return values::stringArrayOf(*a);
}

// "findFirst" and "index"
double Processor::findFirst(const vm::BoolArrayRef& a, bool value) {
    // The bool forms of findFirst and index make the same call and so give the same answer; a
    // change to one has to be made to the other as well if they are to stay alike.
    return values::indexOf(*a, value);
}
double Processor::findFirst(const vm::FloatArrayRef& a, double value, double tolerance) {
    return values::indexOf(*a, value, tolerance);
}
double Processor::findFirst(const vm::StringArrayRef& a, const vm::StringRef& value) {
    // Hands over the text and not the shared pointer, so value must refer to a string; null is not
    // handled here.
    return values::indexOf(*a, *value);
}
double Processor::index(const vm::BoolArrayRef& a, bool value) {
    return values::indexOf(*a, value);
}
double Processor::index(const vm::FloatArrayRef& a, double value) {
    // Without a tolerance argument the search runs with 0.0, which makes index(a, v) the same as
    // index(a, v, 0.0).
    return values::indexOf(*a, value, 0.0);
}
double Processor::index(const vm::FloatArrayRef& a, double value, double tolerance) {
    return values::indexOf(*a, value, tolerance);
}
double Processor::index(const vm::StringArrayRef& a, const vm::StringRef& value) {
    return values::indexOf(*a, *value);
}

// "nColumns", "nRows", "size", "transpose"
#define VALUES_SHAPE_BODIES(Ref)                                                                                       \
    double Processor::nColumns(const Ref& a) {                                                                         \
        return values::columnsOf(*a);                                                                                  \
    }                                                                                                                  \
    double Processor::nRows(const Ref& a) {                                                                            \
        return values::rowsOf(*a);                                                                                     \
    }                                                                                                                  \
    double Processor::size(const Ref& a) {                                                                             \
        return values::sizeOf(*a);                                                                                     \
    }                                                                                                                  \
    Ref Processor::transpose(const Ref& a) {                                                                           \
        return values::transpose(a);                                                                                   \
    }
// Each expansion defines four bodies for one array kind. The three counting functions get the
// array and return a double, while transpose gets the reference itself, so the array's ownership
// is at hand there.
VALUES_SHAPE_BODIES(vm::BoolArrayRef)
VALUES_SHAPE_BODIES(vm::FloatArrayRef)
VALUES_SHAPE_BODIES(vm::StringArrayRef)
#undef VALUES_SHAPE_BODIES

double Processor::sum(const vm::BoolArrayRef& a) {
    // The sum of a bool array is a number, whereas the sum of a string array below is itself a
    // string.
    return values::sum(*a);
}
vm::StringRef Processor::sum(const vm::StringArrayRef& a) {
    return values::sum(*a);
}

// "_$createArray", "_$createSequenceFloatArray"
#define VALUES_LITERAL_BODIES(Ref, T)                                                                                  \
    Ref Processor::createArray(const vm::PlainArrayRef<T>& scalars, const vm::PlainArrayRef<Ref>& blocks,              \
                               const vm::PlainArrayRef<std::uint8_t>& isScalar,                                        \
                               const vm::PlainArrayRef<std::int32_t>& rowStarts) {                                     \
        return values::createArray<T>(scalars, blocks, isScalar, rowStarts, values::arrayLimit(*this));                \
    }                                                                                                                  \
    Ref Processor::createArray(const vm::PlainArrayRef<T>& list, std::int32_t rows) {                                  \
        return values::createArray<T>(list, rows, values::arrayLimit(*this));                                          \
    }
// The two arguments must belong together: Ref is the array reference and T its element type, so
// bool arrays pair with std::uint8_t, not with bool. Each expansion defines the form built from
// scalars, blocks, flags and row starts, and the form built from a flat list with a row count.
// Both ask for the array limit of this processor at the time of the call.
VALUES_LITERAL_BODIES(vm::StringArrayRef, vm::StringRef)
VALUES_LITERAL_BODIES(vm::BoolArrayRef, std::uint8_t)
VALUES_LITERAL_BODIES(vm::FloatArrayRef, double)
#undef VALUES_LITERAL_BODIES

vm::FloatArrayRef Processor::createSequenceFloatArray(double start, double end) {
    // The two-argument form is the sequence with step 1: start 2 and end 5 make the same call as
    // start 2, step 1.0 and end 5 in the form below. The array limit applies to both.
    return values::createSequence(start, 1.0, end, values::arrayLimit(*this));
}
vm::FloatArrayRef Processor::createSequenceFloatArray(double start, double step, double end) {
    return values::createSequence(start, step, end, values::arrayLimit(*this));
}

// "_$item": scalar forms, and the array forms with masks turned into position lists.
bool Processor::item(const vm::BoolArrayRef& a, double i) {
    // Bool elements are stored as bytes, and the comparison turns the byte into a real bool: 0 is
    // false, other values are true.
    return values::itemAt(*a, i) != 0;
}
bool Processor::item(const vm::BoolArrayRef& a, double r, double c) {
    return values::itemAt(*a, r, c) != 0;
}
double Processor::item(const vm::FloatArrayRef& a, double i) {
    return values::itemAt(*a, i);
}
double Processor::item(const vm::FloatArrayRef& a, double r, double c) {
    return values::itemAt(*a, r, c);
}
vm::StringRef Processor::item(const vm::StringArrayRef& a, double i) {
    return values::itemAt(*a, i);
}
vm::StringRef Processor::item(const vm::StringArrayRef& a, double r, double c) {
    return values::itemAt(*a, r, c);
}

namespace {
// A position list is used as it stands. The second parameter has no name because nothing new is
// created that would have to be kept alive; it is there so that the macros can call both overloads
// alike.
const RX::FloatArray& positions(const vm::FloatArrayRef& list, vm::FloatArrayRef&) {
    return *list;
}
// The position list made from a mask is a new array, yet the function returns a plain reference.
// Storing the array in the caller's keep lets it outlive this call; without that the reference
// would dangle on return. The caller must leave keep alone until it has finished with the
// reference.
const RX::FloatArray& positions(const vm::BoolArrayRef& mask, vm::FloatArrayRef& keep) {
    keep = values::maskPositions(*mask);
    return *keep;
}
} // namespace

// Defines three bodies for one kind of index argument I: a list over the whole array, a list of
// rows with one column, and one row with a list of columns. The overload of positions follows from
// I. In each body keep is a local of the function and so lasts until the values call has returned.
#define VALUES_ITEM_LIST_BODY(Ref, I)                                                                                  \
    Ref Processor::item(const Ref& a, const I& list) {                                                                 \
        vm::FloatArrayRef keep;                                                                                        \
        return values::itemList(*a, positions(list, keep));                                                            \
    }                                                                                                                  \
    Ref Processor::item(const Ref& a, const I& rows, double column) {                                                  \
        vm::FloatArrayRef keep;                                                                                        \
        return values::itemRows(*a, positions(rows, keep), column);                                                    \
    }                                                                                                                  \
    Ref Processor::item(const Ref& a, double row, const I& columns) {                                                  \
        vm::FloatArrayRef keep;                                                                                        \
        return values::itemColumns(*a, row, positions(columns, keep));                                                 \
    }
// Rows and columns need a keeper each. If both are masks, a shared one would be overwritten by the
// second conversion, and the reference from the first would point to a released array.
#define VALUES_ITEM_BLOCK_BODY(Ref, R, C)                                                                              \
    Ref Processor::item(const Ref& a, const R& rows, const C& columns) {                                               \
        vm::FloatArrayRef keepRows, keepColumns;                                                                       \
        return values::itemBlock(*a, positions(rows, keepRows), positions(columns, keepColumns));                      \
    }
// Covers the combinations of position lists and masks: two list expansions with three bodies each
// and four block expansions with one, ten bodies for each array kind.
#define VALUES_ITEM_BODIES(Ref)                                                                                        \
    VALUES_ITEM_LIST_BODY(Ref, vm::FloatArrayRef)                                                                      \
    VALUES_ITEM_LIST_BODY(Ref, vm::BoolArrayRef)                                                                       \
    VALUES_ITEM_BLOCK_BODY(Ref, vm::FloatArrayRef, vm::FloatArrayRef)                                                  \
    VALUES_ITEM_BLOCK_BODY(Ref, vm::FloatArrayRef, vm::BoolArrayRef)                                                   \
    VALUES_ITEM_BLOCK_BODY(Ref, vm::BoolArrayRef, vm::FloatArrayRef)                                                   \
    VALUES_ITEM_BLOCK_BODY(Ref, vm::BoolArrayRef, vm::BoolArrayRef)
// The inner macros are expanded here, where the outer one is used, and not where it is defined.
// They must therefore stay defined until after the last of these three lines.
VALUES_ITEM_BODIES(vm::BoolArrayRef)
VALUES_ITEM_BODIES(vm::FloatArrayRef)
VALUES_ITEM_BODIES(vm::StringArrayRef)
#undef VALUES_ITEM_BODIES
#undef VALUES_ITEM_BLOCK_BODY
#undef VALUES_ITEM_LIST_BODY

// Bodies of the operator builtins: string concatenation, the element-wise array operators and
// the whole-value comparisons. The semantics live in builtins/values/ElementOps.
#include "builtins/values/ElementOps.h"
#include "builtins/values/MathOps.h"
#include "vm/Processor.h"

using values::Arith;
using values::Compare;
using values::Logic;

// "_$add"
vm::StringRef Processor::add(bool a, const vm::StringRef& b) {
    // As in the other bodies of this file, a reference is dereferenced with no null check, so the
    // caller must pass one that points to a value. The argument types alone pick the values
    // overload, and no state of the Processor is read or changed.
    return values::concatText(a, *b);
}
// Text first, bool second: the call keeps the argument order, because a concatenation changes when
// its operands are swapped.
vm::StringRef Processor::add(const vm::StringRef& a, bool b) {
    return values::concatText(*a, b);
}
vm::StringRef Processor::add(const vm::StringRef& a, const vm::StringRef& b) {
    return values::concatText(*a, *b);
}
// An int converts to bool and to double equally well, so with these overloads a call such as
// add(text, 1) is ambiguous; the caller must pass an exact bool or double.
vm::StringRef Processor::add(const vm::StringRef& a, double b) {
    return values::concatText(*a, b);
}
// A raw wide string literal as first argument would turn into a bool rather than a vm::StringRef,
// so text has to arrive already wrapped.
vm::StringRef Processor::add(double a, const vm::StringRef& b) {
    return values::concatText(a, *b);
}

// "_$dot_add"
vm::FloatArrayRef Processor::dotAdd(const vm::FloatArrayRef& a, const vm::FloatArrayRef& b) {
    // Two float arrays are added as numbers: [1, 2] and [10, 20] give [11, 22]. This and the next
    // two overloads go to arith and return floats; the rest of the dotAdd family goes to concat
    // and returns strings. Sizes are not compared here, so unequal arrays are left to
    // values::arith.
    return values::arith(Arith::Add, *a, *b);
}
// The scalar is paired with each element: [1, 2] and 10 give [11, 12].
vm::FloatArrayRef Processor::dotAdd(const vm::FloatArrayRef& a, double b) {
    return values::arith(Arith::Add, *a, b);
}
vm::FloatArrayRef Processor::dotAdd(double a, const vm::FloatArrayRef& b) {
    return values::arith(Arith::Add, a, *b);
}
// From here on at least one operand holds strings, and the result is an array of strings even
// where the other side is a bool or a number. No sum is made: a number takes part as text.
vm::StringArrayRef Processor::dotAdd(bool a, const vm::StringArrayRef& b) {
    return values::concat(a, *b);
}
vm::StringArrayRef Processor::dotAdd(const vm::BoolArrayRef& a, const vm::StringArrayRef& b) {
    return values::concat(*a, *b);
}
// The array may also be the side without strings: the one text is joined to each element, so two
// bools and one string give two strings.
vm::StringArrayRef Processor::dotAdd(const vm::BoolArrayRef& a, const vm::StringRef& b) {
    return values::concat(*a, *b);
}
vm::StringArrayRef Processor::dotAdd(const vm::FloatArrayRef& a, const vm::StringArrayRef& b) {
    return values::concat(*a, *b);
}
vm::StringArrayRef Processor::dotAdd(const vm::FloatArrayRef& a, const vm::StringRef& b) {
    return values::concat(*a, *b);
}
vm::StringArrayRef Processor::dotAdd(const vm::StringArrayRef& a, bool b) {
    return values::concat(*a, b);
}
vm::StringArrayRef Processor::dotAdd(const vm::StringArrayRef& a, const vm::BoolArrayRef& b) {
    return values::concat(*a, *b);
}
vm::StringArrayRef Processor::dotAdd(const vm::StringArrayRef& a, const vm::FloatArrayRef& b) {
    return values::concat(*a, *b);
}
// Elements are joined in pairs: ["a", "b"] with ["x", "y"] gives ["ax", "by"].
vm::StringArrayRef Processor::dotAdd(const vm::StringArrayRef& a, const vm::StringArrayRef& b) {
    return values::concat(*a, *b);
}
// The single string follows each element: ["a", "b"] with "x" gives ["ax", "bx"], while the
// overload that takes the string first gives ["xa", "xb"].
vm::StringArrayRef Processor::dotAdd(const vm::StringArrayRef& a, const vm::StringRef& b) {
    return values::concat(*a, *b);
}
vm::StringArrayRef Processor::dotAdd(const vm::StringArrayRef& a, double b) {
    return values::concat(*a, b);
}
// Each dotAdd overload has an array on at least one side; two plain strings are joined by add
// instead.
vm::StringArrayRef Processor::dotAdd(const vm::StringRef& a, const vm::BoolArrayRef& b) {
    return values::concat(*a, *b);
}
vm::StringArrayRef Processor::dotAdd(const vm::StringRef& a, const vm::FloatArrayRef& b) {
    return values::concat(*a, *b);
}
vm::StringArrayRef Processor::dotAdd(const vm::StringRef& a, const vm::StringArrayRef& b) {
    return values::concat(*a, *b);
}
vm::StringArrayRef Processor::dotAdd(double a, const vm::StringArrayRef& b) {
    return values::concat(a, *b);
}

// "_$dot_sub", "_$dot_mul", "_$dot_div", "_$dot_rem"
vm::FloatArrayRef Processor::dotSub(const vm::FloatArrayRef& a) {
    // Unary minus, told apart by its single argument from the binary dotSub bodies that the macro
    // below defines under the same name. [1, -2] gives [-1, 2].
    return values::negate(*a);
}
// Each use defines three Processor members: array with array, array with scalar, scalar with
// array. Body becomes the method name and Op the enumerator, so the use for dotMul calls arith
// with Arith::Mul. Each overload must also be declared in the Processor class, or its definition
// does not compile. Lines are joined at the backslashes before comments are removed, so a //
// comment inside the macro would swallow the rest of the body.
#define VALUES_ARITH_BODIES(Body, Op)                                                                                  \
    vm::FloatArrayRef Processor::Body(const vm::FloatArrayRef& a, const vm::FloatArrayRef& b) {                        \
        return values::arith(Arith::Op, *a, *b);                                                                       \
    }                                                                                                                  \
    vm::FloatArrayRef Processor::Body(const vm::FloatArrayRef& a, double b) {                                          \
        return values::arith(Arith::Op, *a, b);                                                                        \
    }                                                                                                                  \
    vm::FloatArrayRef Processor::Body(double a, const vm::FloatArrayRef& b) {                                          \
        return values::arith(Arith::Op, a, *b);                                                                        \
    }
// Operand order matters here: 10 with [1, 4] gives [9, 6] under dotSub, but [1, 4] with 10 gives
// [-9, -6]. The float bodies of dotAdd are written out above, so a further use of the macro for
// dotAdd would define them twice.
VALUES_ARITH_BODIES(dotSub, Sub)
VALUES_ARITH_BODIES(dotMul, Mul)
VALUES_ARITH_BODIES(dotDiv, Div)
VALUES_ARITH_BODIES(dotRem, Rem)
#undef VALUES_ARITH_BODIES

// "_$dot_not", "_$dot_and", "_$dot_or"
vm::BoolArrayRef Processor::dotNot(const vm::BoolArrayRef& a) {
    // Gives one bool per element, [true, false] becoming [false, true].
    return values::logicalNot(*a);
}
// Three bodies per use again, with a bool on either side or arrays on both. Both operands are
// complete values before the call, so there is no short-circuit: the right side has been worked
// out even where the left alone settles the result. Op must name a Logic enumerator; its capital
// matters, as the lower-case words are operators in C++.
#define VALUES_LOGIC_BODIES(Body, Op)                                                                                  \
    vm::BoolArrayRef Processor::Body(bool a, const vm::BoolArrayRef& b) {                                              \
        return values::logic(Logic::Op, a, *b);                                                                        \
    }                                                                                                                  \
    vm::BoolArrayRef Processor::Body(const vm::BoolArrayRef& a, bool b) {                                              \
        return values::logic(Logic::Op, *a, b);                                                                        \
    }                                                                                                                  \
    vm::BoolArrayRef Processor::Body(const vm::BoolArrayRef& a, const vm::BoolArrayRef& b) {                           \
        return values::logic(Logic::Op, *a, *b);                                                                       \
    }
// With false and [true, false], dotAnd gives [false, false] and dotOr gives [true, false]. The
// macro ends at the #undef after these uses, so a further operator has to be added before it.
VALUES_LOGIC_BODIES(dotAnd, And)
VALUES_LOGIC_BODIES(dotOr, Or)
#undef VALUES_LOGIC_BODIES

// "_$dot_lt" ... "_$dot_neq": the six float and string forms; equality also of bools.
#define VALUES_ORDER_BODIES(Body, Op)                                                                                  \
    vm::BoolArrayRef Processor::Body(const vm::FloatArrayRef& a, const vm::FloatArrayRef& b) {                         \
        return values::compare(Compare::Op, *a, *b);                                                                   \
    }                                                                                                                  \
    vm::BoolArrayRef Processor::Body(const vm::FloatArrayRef& a, double b) {                                           \
        return values::compare(Compare::Op, *a, b);                                                                    \
    }                                                                                                                  \
    vm::BoolArrayRef Processor::Body(double a, const vm::FloatArrayRef& b) {                                           \
        return values::compare(Compare::Op, a, *b);                                                                    \
    }                                                                                                                  \
    vm::BoolArrayRef Processor::Body(const vm::StringArrayRef& a, const vm::StringArrayRef& b) {                       \
        return values::compare(Compare::Op, *a, *b);                                                                   \
    }                                                                                                                  \
    vm::BoolArrayRef Processor::Body(const vm::StringArrayRef& a, const vm::StringRef& b) {                            \
        return values::compare(Compare::Op, *a, *b);                                                                   \
    }                                                                                                                  \
    vm::BoolArrayRef Processor::Body(const vm::StringRef& a, const vm::StringArrayRef& b) {                            \
        return values::compare(Compare::Op, *a, *b);                                                                   \
    }
#define VALUES_EQUALITY_BODIES(Body, Op)                                                                               \
    VALUES_ORDER_BODIES(Body, Op)                                                                                      \
    vm::BoolArrayRef Processor::Body(const vm::BoolArrayRef& a, bool b) {                                              \
        return values::compare(Compare::Op, *a, b);                                                                    \
    }                                                                                                                  \
    vm::BoolArrayRef Processor::Body(const vm::BoolArrayRef& a, const vm::BoolArrayRef& b) {                           \
        return values::compare(Compare::Op, *a, *b);                                                                   \
    }                                                                                                                  \
    vm::BoolArrayRef Processor::Body(bool a, const vm::BoolArrayRef& b) {                                              \
        return values::compare(Compare::Op, a, *b);                                                                    \
    }
VALUES_ORDER_BODIES(dotLt, Lt)
VALUES_ORDER_BODIES(dotLeq, Leq)
VALUES_ORDER_BODIES(dotGt, Gt)
VALUES_ORDER_BODIES(dotGeq, Geq)
VALUES_EQUALITY_BODIES(dotEq, Eq)
VALUES_EQUALITY_BODIES(dotNeq, Neq)
#undef VALUES_EQUALITY_BODIES
#undef VALUES_ORDER_BODIES

// "_$lt" ... "_$neq": strings and whole arrays; equality also of bool arrays.
#define VALUES_WHOLE_ORDER_BODIES(Body, Op)                                                                            \
    bool Processor::Body(const vm::FloatArrayRef& a, const vm::FloatArrayRef& b) {                                     \
        return values::compareValues(Compare::Op, *a, *b);                                                             \
    }                                                                                                                  \
    bool Processor::Body(const vm::StringArrayRef& a, const vm::StringArrayRef& b) {                                   \
        return values::compareValues(Compare::Op, *a, *b);                                                             \
    }                                                                                                                  \
    bool Processor::Body(const vm::StringRef& a, const vm::StringRef& b) {                                             \
        return values::compareValues(Compare::Op, *a, *b);                                                             \
    }
#define VALUES_WHOLE_EQUALITY_BODIES(Body, Op)                                                                         \
    VALUES_WHOLE_ORDER_BODIES(Body, Op)                                                                                \
    bool Processor::Body(const vm::BoolArrayRef& a, const vm::BoolArrayRef& b) {                                       \
        return values::compareValues(Compare::Op, *a, *b);                                                             \
    }
VALUES_WHOLE_ORDER_BODIES(lt, Lt)
VALUES_WHOLE_ORDER_BODIES(leq, Leq)
VALUES_WHOLE_ORDER_BODIES(gt, Gt)
VALUES_WHOLE_ORDER_BODIES(geq, Geq)
VALUES_WHOLE_EQUALITY_BODIES(eq, Eq)
VALUES_WHOLE_EQUALITY_BODIES(neq, Neq)
#undef VALUES_WHOLE_EQUALITY_BODIES
#undef VALUES_WHOLE_ORDER_BODIES

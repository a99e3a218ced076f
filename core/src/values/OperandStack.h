#pragma once

#include "rules/LBC.h"
#include "util/InlineVector.h"
#include "values/ValueTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

struct CallFrame;

// The typed operand stack of the rule machine, also the type of every shape's rule arguments:
// one tag per operand in push order, and one value stack per kind. The operand at height h with
// tag t is the k-th entry of the stack of kind t, k being the number of tags t below h. Pops do
// not check tags; the interpreter checks before it pops.
class OperandStack {
public:
    static constexpr std::int32_t TAG_INT = 0;
    static constexpr std::int32_t TAG_DOUBLE = 1;
    static constexpr std::int32_t TAG_REF = 2;

    void pushInt(std::int32_t value) {
        ints.push_back(value);
        tags.push_back(TAG_INT);
    }
    void pushDouble(double value) {
        doubles.push_back(value);
        tags.push_back(TAG_DOUBLE);
    }
    // Stores a share of the reference; a temporary moves in without a second move.
    void pushRef(const vm::TypedRef& value) {
        refs.push_back(value);
        tags.push_back(TAG_REF);
    }
    void pushRef(vm::TypedRef&& value) {
        refs.push_back(std::move(value));
        tags.push_back(TAG_REF);
    }
    std::int32_t popInt() {
        tags.pop_back();
        const std::int32_t value = ints.back();
        ints.pop_back();
        return value;
    }
    double popDouble() {
        tags.pop_back();
        const double value = doubles.back();
        doubles.pop_back();
        return value;
    }
    // The reference is moved out.
    vm::TypedRef popRef() {
        tags.pop_back();
        vm::TypedRef value = std::move(refs.back());
        refs.pop_back();
        return value;
    }

    // How many of the operands at heights [from, to) are of each kind.
    struct KindCounts {
        std::size_t ints = 0;
        std::size_t doubles = 0;
        std::size_t refs = 0;
    };
    KindCounts countKinds(std::size_t from, std::size_t to) const;

    // Removes the top n operands, whatever their kinds.
    void drop(std::size_t n);
    // Pushes copies of the frame's arguments, which lie at the bottom of its locals (heights
    // base - localCount to base - localCount + argCount - 1). Nothing without arguments or when
    // the stack is lower than the frame's locals.
    void pushFrameArguments(const CallFrame& frame);
    // Empties all four stacks (references released), keeping their storage.
    void clear();

    // "OperandStack (<height> entries):" and one line per operand from the top down.
    void dump(std::wostream& os) const;

    std::size_t height() const { return tags.size(); }
    bool empty() const { return tags.empty(); }

    // A shape's few arguments stay in place; the machine's own stack grows onto the heap.
    using IntList = util::InlineVector<std::int32_t, 4>;
    using DoubleList = util::InlineVector<double, 2>;
    IntList tags;
    IntList ints;
    DoubleList doubles;
    std::vector<vm::TypedRef> refs;
};

// A shape's rule arguments as text: "(" arguments ")" separated by ", ". Ints print as true or
// false, doubles as numbers; a reference prints by the parameter kind at its position: the text
// of a string for -1 (nothing when it holds no string), "[]" for the array kinds 0, 1 and 2,
// nothing for other kinds and "<?>" past the end of the kinds.
std::wstring formatRuleArguments(const OperandStack& arguments, const std::vector<std::int32_t>& parameterKinds);

// Typed references from and to the pointer types the machine and the builtin bodies use. A null
// pointer always gives the class Null.
namespace vm {

inline TypedRef makeRef(std::shared_ptr<const void> ptr, RefClass cls) {
    if (!ptr)
        return {};
    return {std::const_pointer_cast<void>(std::move(ptr)), cls};
}
inline TypedRef toRef(const StringRef& p) {
    return makeRef(p, RefClass::String);
}
inline TypedRef toRef(const FloatArrayRef& p) {
    return makeRef(p, RefClass::FloatArray);
}
inline TypedRef toRef(const BoolArrayRef& p) {
    return makeRef(p, RefClass::BoolArray);
}
inline TypedRef toRef(const StringArrayRef& p) {
    return makeRef(p, RefClass::StringArray);
}
inline TypedRef toRef(const SplitNodeRef& p) {
    return makeRef(p, RefClass::SplitNode);
}
inline TypedRef toRef(const std::shared_ptr<LBC::Enum>& p) {
    return makeRef(p, RefClass::Enum);
}
inline TypedRef toRef(const PlainArrayRef<std::uint8_t>& p) {
    return makeRef(p, RefClass::PlainBools);
}
inline TypedRef toRef(const PlainArrayRef<std::int32_t>& p) {
    return makeRef(p, RefClass::PlainInts);
}
inline TypedRef toRef(const PlainArrayRef<double>& p) {
    return makeRef(p, RefClass::PlainDoubles);
}
inline TypedRef toRef(const PlainArrayRef<StringRef>& p) {
    return makeRef(p, RefClass::PlainStrings);
}
inline TypedRef toRef(const PlainArrayRef<FloatArrayRef>& p) {
    return makeRef(p, RefClass::PlainFloatArrays);
}
inline TypedRef toRef(const PlainArrayRef<BoolArrayRef>& p) {
    return makeRef(p, RefClass::PlainBoolArrays);
}
inline TypedRef toRef(const PlainArrayRef<StringArrayRef>& p) {
    return makeRef(p, RefClass::PlainStringArrays);
}

// The object as T; the caller has checked the class (null stays null).
template <typename T> std::shared_ptr<T> refAs(const TypedRef& ref) {
    return std::static_pointer_cast<T>(ref.ptr);
}

// The class's name in failure texts ("null", "string", "FloatArray", ...).
const char* refClassName(RefClass cls);

} // namespace vm

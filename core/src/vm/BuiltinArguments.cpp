// The dispatcher's check of a builtin's operands, made before its first pop when
// the row's own in-line comparison finds a misfit (and for rows without a body):
// the bytecode comes in packages and is not trusted to have pushed what the
// descriptor names. It names the first wrong operand from the top.
#include "vm/BuiltinOperands.h"
#include "vm/Processor.h"

#include "util/RuntimeErrorST.h"
#include "vm/BytecodeVerifier.h"

#include <array>
#include <stdexcept>
#include <string>

namespace {

struct ExpectedOperand {
    std::int32_t tag;
    vm::RefClass cls; // for references
    bool nullAllowed; // the plain lists of _$createArray
    const char* name; // in failure texts
};

constexpr ExpectedOperand expectedOperandOf(char kind) {
    using vm::RefClass;
    switch (kind) {
    case 'I': return {OperandStack::TAG_INT, RefClass::Null, false, "an int"};
    case 'D': return {OperandStack::TAG_DOUBLE, RefClass::Null, false, "a double"};
    case 'S': return {OperandStack::TAG_REF, RefClass::String, false, "string"};
    case 'F': return {OperandStack::TAG_REF, RefClass::FloatArray, false, "FloatArray"};
    case 'B': return {OperandStack::TAG_REF, RefClass::BoolArray, false, "BoolArray"};
    case 'T': return {OperandStack::TAG_REF, RefClass::StringArray, false, "StringArray"};
    case 'N': return {OperandStack::TAG_REF, RefClass::SplitNode, false, "SplitNode"};
    case 'E': return {OperandStack::TAG_REF, RefClass::Enum, false, "enum value"};
    case 'z': return {OperandStack::TAG_REF, RefClass::PlainBools, true, "bool list"};
    case 'i': return {OperandStack::TAG_REF, RefClass::PlainInts, true, "int list"};
    case 'd': return {OperandStack::TAG_REF, RefClass::PlainDoubles, true, "double list"};
    case 's': return {OperandStack::TAG_REF, RefClass::PlainStrings, true, "string list"};
    case 'f': return {OperandStack::TAG_REF, RefClass::PlainFloatArrays, true, "FloatArray list"};
    case 'b': return {OperandStack::TAG_REF, RefClass::PlainBoolArrays, true, "BoolArray list"};
    default: return {OperandStack::TAG_REF, RefClass::PlainStringArrays, true, "StringArray list"};
    }
}

// By letter: a load per argument instead of an indirect jump.
constexpr std::array<ExpectedOperand, 128> EXPECTED_OPERANDS = [] {
    std::array<ExpectedOperand, 128> table{};
    for (std::size_t c = 0; c < table.size(); ++c)
        table[c] = expectedOperandOf(static_cast<char>(c));
    return table;
}();

const ExpectedOperand& expectedOperand(char kind) {
    return EXPECTED_OPERANDS[static_cast<unsigned char>(kind) & 127u];
}

// The failures out of line, so that the check of well-formed calls keeps no text in reach.
std::string callText(std::int32_t id) {
    const BuiltinMethodRow& row = BuiltinMethodTable[id];
    return std::string("builtin '") + row.name + row.descriptor + "'";
}

[[noreturn, gnu::noinline, gnu::cold]] void failCount(const Processor& processor, std::int32_t id, std::size_t count,
                                                      std::size_t height, std::size_t base) {
    processor.failMalformedBuiltinCall(callText(id) + " takes " + std::to_string(count) + " arguments, the frame has " +
                                       std::to_string(height > base ? height - base : 0) + " operands");
}

[[noreturn, gnu::noinline, gnu::cold]] void failTag(const Processor& processor, std::int32_t id, int position,
                                                    std::int32_t tag, std::int32_t expected) {
    processor.failMalformedBuiltinCall(callText(id) + " argument " + std::to_string(position) + " is " +
                                       vm::tagName(tag) + ", not " + vm::tagName(expected));
}

[[noreturn, gnu::noinline, gnu::cold]] void failClass(const Processor& processor, int position, vm::RefClass cls,
                                                      const ExpectedOperand& expected) {
    processor.failBuiltinArgument(position,
                                  std::string(vm::refClassName(cls)) + " given, " + expected.name + " expected");
}

} // namespace

void Processor::checkBuiltinArguments(const OperandStack& stack, std::int32_t id) const {
    const std::size_t count = vm::BuiltinArgumentCounts[id];
    if (count == 0)
        return;
    const std::size_t base = frameStack.empty() ? 0 : static_cast<std::size_t>(frameStack.back()->base);
    const std::size_t height = stack.height();
    if (height < base + count)
        failCount(*this, id, count, height, base);
    // From the top down; the references of the arguments are the top entries of the reference
    // stack, in order.
    const char* const kinds = vm::BuiltinArgumentKinds[id];
    const std::int32_t* const tags = stack.tags.data() + (height - count);
    const vm::TypedRef* ref = stack.refs.data() + stack.refs.size();
    for (std::size_t k = count; k-- > 0;) {
        const ExpectedOperand& expected = expectedOperand(kinds[k]);
        const std::int32_t tag = tags[k];
        if (tag != expected.tag)
            failTag(*this, id, static_cast<int>(k + 1), tag, expected.tag);
        if (tag != OperandStack::TAG_REF)
            continue;
        const vm::RefClass cls = (--ref)->cls;
        if (cls != expected.cls && (cls != vm::RefClass::Null || !expected.nullAllowed))
            failClass(*this, static_cast<int>(k + 1), cls, expected);
    }
}

void Processor::failMalformedBuiltinCall(const std::string& reason) const {
    if (frameStack.empty() || frameStack.back()->method == nullptr)
        throw std::runtime_error("SPU: malformed builtin call outside a method: " + reason);
    vm::throwMalformed(*frameStack.back()->method, static_cast<std::size_t>(frameStack.back()->pc), reason);
}

void vm::throwPendingBuiltin(std::int32_t id) {
    const BuiltinMethodRow& row = BuiltinMethodTable[id];
    throw util::RuntimeErrorST(std::string("SPU: builtin '") + row.name + row.descriptor + "' is not implemented yet.");
}

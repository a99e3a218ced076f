// The dispatcher's check of a builtin's operands, made before its first pop:
// the bytecode comes in packages and is not trusted to have pushed what the
// descriptor names.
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

} // namespace

void Processor::checkBuiltinArguments(const OperandStack& stack, std::int32_t id) const {
    const char* const kinds = vm::BuiltinArgumentKinds[id];
    const std::size_t count = vm::BuiltinArgumentCounts[id];
    if (count == 0)
        return;
    const std::size_t base = frameStack.empty() ? 0 : static_cast<std::size_t>(frameStack.back()->base);
    const std::size_t height = stack.height();
    // Texts are made only on failure, worded as the interpreter's own operand checks.
    const BuiltinMethodRow& row = BuiltinMethodTable[id];
    if (height < base + count)
        failMalformedBuiltinCall(std::string("builtin '") + row.name + row.descriptor + "' takes " +
                                 std::to_string(count) + " arguments, the frame has " +
                                 std::to_string(height > base ? height - base : 0) + " operands");
    // The references of the arguments are the top entries of the reference stack, in order.
    std::size_t refIndex = stack.refs.size();
    for (std::size_t k = 0; k < count; ++k) {
        const int position = static_cast<int>(count - k);
        const ExpectedOperand& expected = expectedOperand(kinds[position - 1]);
        const std::int32_t tag = stack.tags[height - 1 - k];
        if (tag != expected.tag)
            failMalformedBuiltinCall(std::string("builtin '") + row.name + row.descriptor + "' argument " +
                                     std::to_string(position) + " is " + vm::tagName(tag) + ", not " +
                                     vm::tagName(expected.tag));
        if (tag != OperandStack::TAG_REF)
            continue;
        const vm::RefClass cls = stack.refs[--refIndex].cls;
        if (cls == expected.cls || (cls == vm::RefClass::Null && expected.nullAllowed))
            continue;
        failBuiltinArgument(position, std::string(vm::refClassName(cls)) + " given, " + expected.name + " expected");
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

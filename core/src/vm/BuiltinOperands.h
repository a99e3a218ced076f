#pragma once

#include "rules/LBC.h"
#include "rules/RuleTables.h"
#include "values/OperandStack.h"
#include "values/ValueTypes.h"

#include <cstdint>
#include <memory>

// Operand moves of the builtin dispatcher. The dispatcher checks every argument's tag and class
// before its first pop (in line per row, Processor::checkBuiltinArguments on a misfit), so these
// pops cast without a test.
namespace vm {

// Operand kind of every argument of every builtin row, in descriptor order (written by the
// dispatcher generator beside Processor::dispatchBuiltin; the letters are explained there).
extern const char* const BuiltinArgumentKinds[BUILTIN_METHOD_COUNT];
// The number of letters of each row of BuiltinArgumentKinds.
extern const std::uint8_t BuiltinArgumentCounts[BUILTIN_METHOD_COUNT];

// Pops a reference whose class was checked and hands it on as its object type; only the shared
// pointer moves.
template <typename T> std::shared_ptr<T> popTyped(OperandStack& stack) {
    TypedRef ref = stack.popRef();
    T* object = static_cast<T*>(ref.ptr.get());
    return std::shared_ptr<T>(std::move(ref.ptr), object);
}

// Pops an enum value object and keeps only its value number; the object is released at once.
inline std::int32_t popEnumValue(OperandStack& stack) {
    const TypedRef ref = stack.popRef();
    return static_cast<const LBC::Enum*>(ref.ptr.get())->value;
}

// Pushes a body's reference result with its class (Null for a null pointer).
template <typename T> void pushTyped(OperandStack& stack, std::shared_ptr<T> value, RefClass cls) {
    stack.pushRef(makeRef(std::move(value), cls));
}

// Throws util::RuntimeErrorST "SPU: builtin '<name><descriptor>' is not implemented yet.".
[[noreturn]] void throwPendingBuiltin(std::int32_t id);

} // namespace vm

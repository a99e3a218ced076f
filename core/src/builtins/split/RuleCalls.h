#pragma once

#include "rules/LBC.h"

#include <cstdint>

class Processor;

// Calls of compiled rule methods by rule index (the pool index of the method's rule call entry)
// from inside a builtin, as the split-like operations make them for operation sequences and value
// methods.
namespace split {

// The method with a body whose index is `index`, or null.
const LBC::RuleMethod* findRuleMethod(const LBC* lbc, std::int32_t index);

// Calls method `index` with copies of the running call's arguments and runs it to its return.
// Its result is left as the top operand, checked to carry the operand tag `tag`, for the caller
// to pop. util::RuntimeErrorST when there is no such method ("SPU: no rule method with index
// <index>.") or when the method left no result of that kind (the stack is then as before).
void callForResult(Processor& processor, std::int32_t index, std::int32_t tag);

} // namespace split

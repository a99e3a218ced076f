#pragma once

#include "rules/LBC.h"

#include <cstdint>
#include <vector>

class OperandStack;

// One active method call. The frame's locals live inside the operand stack: the caller pushed
// the arguments, the call pushed defaults for the other locals, and localSlots maps each local
// slot to its value's index in the typed stack of the local's kind (a double takes two slots, the
// index sits in the first).
struct CallFrame {
    std::int64_t argCount = 0;
    // The number of locals, arguments first (the length of the method's local kinds).
    std::int64_t localCount = 0;
    OperandStack* operandStack = nullptr; // not owned
    std::vector<std::int64_t> localSlots;
    // The operand stack height right after the locals were in place; the frame's working operands
    // lie above it.
    std::int64_t base = 0;
    const LBC::RuleMethod* method = nullptr; // not owned
    // Byte offset of the next instruction.
    std::int64_t pc = 0;
};

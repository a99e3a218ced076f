#pragma once

#include "rules/LBC.h"

#include <cstddef>
#include <cstdint>
#include <string>

class OperandStack;
namespace vm {
class VerifiedMethods;
}

// The check of a method's bytecode before its first run: compiled rules come in packages, so the
// machine trusts nothing it can test once. Instruction boundaries, operands inside the code,
// branch and switch targets on instruction boundaries, constant-pool entries of the kinds the
// instructions need and local slots of the instruction's kind.
namespace vm {

// "" for sound code, else the failure text: the machine's own text for an unhandled opcode, an
// invokestatic entry of another kind and an array of another type; otherwise
// "SPU: malformed bytecode in method '<name>' at <pc>: <reason>".
std::string checkMethodBytecode(const LBC& lbc, const LBC::RuleMethod& method);

std::string malformedText(const LBC::RuleMethod& method, std::size_t pc, const std::string& reason);
// Throws std::runtime_error with malformedText.
[[noreturn]] void throwMalformed(const LBC::RuleMethod& method, std::size_t pc, const std::string& reason);

// Before a call: the method's cached verdict (for a method the interpreter accepts as valid),
// read once for a method that verified holds and kept there when sound, and its argument kinds
// against the operands above callerBase.
void verifyCall(LBC& lbc, const LBC::RuleMethod& method, const OperandStack& stack, std::int64_t callerBase,
                VerifiedMethods& verified);

// The length of the instruction at pc of code, its operands included; 0 when it runs past the
// end of code (or its switch block is malformed). Opcodes the machine does not know count one.
std::size_t instructionLength(const std::vector<std::uint8_t>& code, std::size_t pc);

// The tag names used in failure texts ("an int", "a double", "a reference").
const char* tagName(std::int32_t tag);

} // namespace vm

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

class AttributeCode;

// Mnemonic and operand format of one opcode byte.
struct OpcodeEntry {
    std::string mnemonic;
    std::uint32_t operandFormat;
};

using OpcodeMnemonicTable = std::array<OpcodeEntry, 256>;

// The table of all 256 opcode bytes.
const OpcodeMnemonicTable& opcodeMnemonicTable();

// Writes the instruction at pc of code and returns the offset of the next one. Operands are
// never read beyond the code: a cut-off instruction writes "<truncated>" and ends the code.
std::size_t listInstruction(const AttributeCode& attribute, const std::vector<std::uint8_t>& code, std::size_t pc,
                            std::ostream& os);

// The whole listing: each instruction on a new line after its right-aligned offset.
void listCode(const AttributeCode& attribute, std::ostream& os);

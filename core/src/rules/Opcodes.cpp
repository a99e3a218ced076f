#include "rules/Opcodes.h"

#include <array>

namespace rules {

namespace {

constexpr std::array<const OpcodeRow*, 256> buildIndex() {
    std::array<const OpcodeRow*, 256> index{};
    for (const OpcodeRow& row : OPCODE_ROWS)
        index[byteOf(row.opcode)] = &row;
    return index;
}

constexpr std::array<const OpcodeRow*, 256> INDEX = buildIndex();

} // namespace

const OpcodeRow* findOpcodeRow(std::uint8_t byte) {
    return INDEX[byte];
}

} // namespace rules

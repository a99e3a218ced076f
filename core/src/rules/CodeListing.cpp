#include "rules/CodeListing.h"

#include "rules/Attributes.h"
#include "rules/ConstantPool.h"
#include "rules/Opcodes.h"
#include "rules/TypeNames.h"

#include <iomanip>
#include <utility>

namespace {

// The listing's operand format numbers of each operand layout.
std::uint32_t operandFormat(rules::OperandLayout layout) {
    using L = rules::OperandLayout;
    switch (layout) {
    case L::None: return 1;
    case L::PoolU2:
    case L::PoolWide: return 2;
    case L::Local: return 3;
    case L::PoolU1: return 4;
    case L::MultiANewArray: return 5;
    case L::S2: return 7;
    case L::Branch2: return 8;
    case L::Branch4: return 9;
    case L::NewArray: return 10;
    case L::InvokeInterface: return 11;
    case L::Iinc: return 12;
    case L::S1: return 14;
    case L::TableSwitch: return 15;
    case L::LookupSwitch: return 16;
    case L::Wide: return 17;
    case L::Slot0: return 18;
    case L::Slot1: return 19;
    case L::Slot2: return 20;
    case L::Slot3: return 21;
    }
    return 1;
}

OpcodeMnemonicTable buildTable() {
    OpcodeMnemonicTable table;
    for (int op = 0; op < 256; ++op) {
        const rules::OpcodeRow* row = rules::findOpcodeRow(static_cast<std::uint8_t>(op));
        if (row == nullptr) {
            table[static_cast<std::size_t>(op)] = {"rserved" + std::to_string(op), 1};
            continue;
        }
        // The listing names the class operand of anewarray in its mnemonic.
        std::string mnemonic = row->opcode == rules::Opcode::ANEWARRAY ? "anewarray class" : row->mnemonic;
        table[static_cast<std::size_t>(op)] = {std::move(mnemonic), operandFormat(row->layout)};
    }
    return table;
}

// Reads operands after the opcode without ever leaving the code.
class Operands {
public:
    Operands(const std::vector<std::uint8_t>& code, std::size_t pos) : code(code), pos(pos) {}
    bool has(std::size_t n) const { return pos <= code.size() && code.size() - pos >= n; }
    std::uint8_t u1() { return code[pos++]; }
    std::int8_t s1() { return static_cast<std::int8_t>(u1()); }
    std::uint16_t u2() {
        const std::uint16_t high = u1();
        return static_cast<std::uint16_t>(high << 8 | u1());
    }
    std::int16_t s2() { return static_cast<std::int16_t>(u2()); }
    std::int32_t s4() {
        const std::uint32_t high = u2();
        return static_cast<std::int32_t>(high << 16 | u2());
    }
    std::size_t position() const { return pos; }
    void skip(std::size_t n) { pos += n; }

private:
    const std::vector<std::uint8_t>& code;
    std::size_t pos;
};

std::string describeIndex(const ConstantPool& pool, int index) {
    const ConstantPoolEntry* entry = pool.find(index);
    return entry != nullptr ? entry->describe() : std::string();
}

void writePoolIndex(std::ostream& os, const ConstantPool& pool, int index) {
    os << "#" << index << " <" << describeIndex(pool, index) << ">";
}

void writeLocal(std::ostream& os, const AttributeCode& attribute, int slot) {
    if (attribute.localVariableTable == nullptr)
        return;
    for (const LocalVariableInfo& row : attribute.localVariableTable->localVariableTable) {
        if (row.index == slot) {
            const ConstantPoolEntry* name = attribute.pool->find(row.name_index);
            os << " <Local " << typenames::fieldTypeName(attribute.pool->textAt(row.descriptor_index)) << " "
               << (name != nullptr ? name->valueText() : std::string()) << ">";
            return;
        }
    }
}

const char* arrayTypeName(int type) {
    static const char* const names[] = {"boolean", "char", "float", "double", "byte", "short", "int", "long"};
    return type >= 4 && type <= 11 ? names[type - 4] : "";
}

// Built when the library is loaded; only read afterwards.
const OpcodeMnemonicTable OPCODE_TABLE = buildTable();

} // namespace

const OpcodeMnemonicTable& opcodeMnemonicTable() {
    return OPCODE_TABLE;
}

std::size_t listInstruction(const AttributeCode& attribute, const std::vector<std::uint8_t>& code, std::size_t pc,
                            std::ostream& os) {
    if (pc >= code.size())
        return code.size();
    const OpcodeEntry& entry = opcodeMnemonicTable()[code[pc]];
    const ConstantPool& pool = *attribute.pool;
    const auto here = static_cast<std::int64_t>(pc);
    if (entry.operandFormat != 17)
        os << entry.mnemonic << " ";
    Operands in(code, pc + 1);
    auto truncated = [&] {
        os << "<truncated>";
        return code.size();
    };

    switch (entry.operandFormat) {
    case 2:
        if (!in.has(2))
            return truncated();
        writePoolIndex(os, pool, in.u2());
        break;
    case 3: {
        if (!in.has(1))
            return truncated();
        const int slot = in.u1();
        os << slot;
        writeLocal(os, attribute, slot);
        break;
    }
    case 4:
        if (!in.has(1))
            return truncated();
        writePoolIndex(os, pool, in.u1());
        break;
    case 5: {
        if (!in.has(3))
            return truncated();
        const int index = in.u2();
        const int dimensions = in.u1();
        os << "#" << index << " dim #" << dimensions << " <" << describeIndex(pool, index) << ">";
        break;
    }
    case 6:
        if (!in.has(2))
            return truncated();
        os << "#" << in.u2();
        break;
    case 7:
        if (!in.has(2))
            return truncated();
        os << in.s2();
        break;
    case 8:
        if (!in.has(2))
            return truncated();
        os << here + in.s2();
        break;
    case 9:
        if (!in.has(4))
            return truncated();
        os << here + in.s4();
        break;
    case 10:
        if (!in.has(1))
            return truncated();
        os << arrayTypeName(in.u1());
        break;
    case 11: {
        if (!in.has(4))
            return truncated();
        const int index = in.u2();
        const int count = in.u1();
        in.skip(1);
        os << "(args " << count << ") ";
        writePoolIndex(os, pool, index);
        break;
    }
    case 12: {
        if (!in.has(2))
            return truncated();
        const int slot = in.u1();
        os << slot << " " << static_cast<int>(in.s1());
        break;
    }
    case 14:
        if (!in.has(1))
            return truncated();
        os << static_cast<int>(in.s1());
        break;
    case 15:
    case 16: {
        in.skip((4 - (pc + 1) % 4) % 4);
        if (!in.has(8))
            return truncated();
        const std::int64_t defaultTarget = here + in.s4();
        if (entry.operandFormat == 15) {
            if (!in.has(4))
                return truncated();
            const std::int64_t low = in.s4();
            const std::int64_t high = in.s4();
            const std::int64_t count = high >= low ? high - low + 1 : 0;
            if (!in.has(static_cast<std::size_t>(count) * 4))
                return truncated();
            os << low << " to " << high << " default=" << defaultTarget;
            for (std::int64_t j = 0; j < count; ++j)
                os << "\n            " << low + j << ": " << here + in.s4();
        } else {
            const std::int64_t pairs = in.s4();
            if (pairs > 0 && !in.has(static_cast<std::size_t>(pairs) * 8))
                return truncated();
            os << pairs << ":"
               << " default=" << defaultTarget;
            for (std::int64_t j = 0; j < pairs; ++j) {
                const std::int32_t match = in.s4();
                os << "\n            " << match << ": " << here + in.s4();
            }
        }
        break;
    }
    case 17: {
        if (!in.has(3))
            return truncated();
        const std::uint8_t modified = in.u1();
        const int slot = in.u2();
        os << opcodeMnemonicTable()[modified].mnemonic << "_w " << slot;
        if (modified == rules::byteOf(rules::Opcode::IINC)) {
            if (!in.has(2))
                return truncated();
            os << " " << in.s2();
        }
        break;
    }
    case 18:
    case 19:
    case 20:
    case 21: writeLocal(os, attribute, static_cast<int>(entry.operandFormat - 18)); break;
    default: // 1 and 13: no operands
        break;
    }
    return in.position();
}

void listCode(const AttributeCode& attribute, std::ostream& os) {
    std::size_t pc = 0;
    while (pc < attribute.code.size()) {
        os << "\n" << std::setw(7) << pc << std::setw(0) << " ";
        pc = listInstruction(attribute, attribute.code, pc, os);
    }
}

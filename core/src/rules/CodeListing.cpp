#include "rules/CodeListing.h"

#include "rules/Attributes.h"
#include "rules/ConstantPool.h"
#include "rules/TypeNames.h"

#include <iomanip>

namespace {

// Mnemonics of opcodes 0 to 202 in opcode order.
const char* const MNEMONICS[] = {"nop",           "aconst_null",
                                 "iconst_m1",     "iconst_0",
                                 "iconst_1",      "iconst_2",
                                 "iconst_3",      "iconst_4",
                                 "iconst_5",      "lconst_0",
                                 "lconst_1",      "fconst_0",
                                 "fconst_1",      "fconst_2",
                                 "dconst_0",      "dconst_1",
                                 "bipush",        "sipush",
                                 "ldc",           "ldc_w",
                                 "ldc2_w",        "iload",
                                 "lload",         "fload",
                                 "dload",         "aload",
                                 "iload_0",       "iload_1",
                                 "iload_2",       "iload_3",
                                 "lload_0",       "lload_1",
                                 "lload_2",       "lload_3",
                                 "fload_0",       "fload_1",
                                 "fload_2",       "fload_3",
                                 "dload_0",       "dload_1",
                                 "dload_2",       "dload_3",
                                 "aload_0",       "aload_1",
                                 "aload_2",       "aload_3",
                                 "iaload",        "laload",
                                 "faload",        "daload",
                                 "aaload",        "baload",
                                 "caload",        "saload",
                                 "istore",        "lstore",
                                 "fstore",        "dstore",
                                 "astore",        "istore_0",
                                 "istore_1",      "istore_2",
                                 "istore_3",      "lstore_0",
                                 "lstore_1",      "lstore_2",
                                 "lstore_3",      "fstore_0",
                                 "fstore_1",      "fstore_2",
                                 "fstore_3",      "dstore_0",
                                 "dstore_1",      "dstore_2",
                                 "dstore_3",      "astore_0",
                                 "astore_1",      "astore_2",
                                 "astore_3",      "iastore",
                                 "lastore",       "fastore",
                                 "dastore",       "aastore",
                                 "bastore",       "castore",
                                 "sastore",       "pop",
                                 "pop2",          "dup",
                                 "dup_x1",        "dup_x2",
                                 "dup2",          "dup2_x1",
                                 "dup2_x2",       "swap",
                                 "iadd",          "ladd",
                                 "fadd",          "dadd",
                                 "isub",          "lsub",
                                 "fsub",          "dsub",
                                 "imul",          "lmul",
                                 "fmul",          "dmul",
                                 "idiv",          "ldiv",
                                 "fdiv",          "ddiv",
                                 "irem",          "lrem",
                                 "frem",          "drem",
                                 "ineg",          "lneg",
                                 "fneg",          "dneg",
                                 "ishl",          "lshl",
                                 "ishr",          "lshr",
                                 "iushr",         "lushr",
                                 "iand",          "land",
                                 "ior",           "lor",
                                 "ixor",          "lxor",
                                 "iinc",          "i2l",
                                 "i2f",           "i2d",
                                 "l2i",           "l2f",
                                 "l2d",           "f2i",
                                 "f2l",           "f2d",
                                 "d2i",           "d2l",
                                 "d2f",           "i2b",
                                 "i2c",           "i2s",
                                 "lcmp",          "fcmpl",
                                 "fcmpg",         "dcmpl",
                                 "dcmpg",         "ifeq",
                                 "ifne",          "iflt",
                                 "ifge",          "ifgt",
                                 "ifle",          "if_icmpeq",
                                 "if_icmpne",     "if_icmplt",
                                 "if_icmpge",     "if_icmpgt",
                                 "if_icmple",     "if_acmpeq",
                                 "if_acmpne",     "goto",
                                 "jsr",           "ret",
                                 "tableswitch",   "lookupswitch",
                                 "ireturn",       "lreturn",
                                 "freturn",       "dreturn",
                                 "areturn",       "return",
                                 "getstatic",     "putstatic",
                                 "getfield",      "putfield",
                                 "invokevirtual", "invokespecial",
                                 "invokestatic",  "invokeinterface",
                                 "xxxunusedxxx",  "new",
                                 "newarray",      "anewarray class",
                                 "arraylength",   "athrow",
                                 "checkcast",     "instanceof",
                                 "monitorenter",  "monitorexit",
                                 "wide",          "multianewarray",
                                 "ifnull",        "ifnonnull",
                                 "goto_w",        "jsr_w",
                                 "breakpoint"};
static_assert(sizeof MNEMONICS / sizeof MNEMONICS[0] == 203);

std::uint32_t operandFormat(int op) {
    if (op == 16)
        return 14;
    if (op == 17)
        return 7;
    if (op == 18)
        return 4;
    if (op == 19 || op == 20 || (op >= 178 && op <= 184) || op == 187 || op == 189 || op == 192 || op == 193)
        return 2;
    if ((op >= 21 && op <= 25) || (op >= 54 && op <= 58) || op == 169)
        return 3;
    if (op >= 26 && op <= 45)
        return 18 + static_cast<std::uint32_t>((op - 26) % 4);
    if (op >= 59 && op <= 78)
        return 18 + static_cast<std::uint32_t>((op - 59) % 4);
    if (op == 132)
        return 12;
    if ((op >= 153 && op <= 168) || op == 198 || op == 199)
        return 8;
    if (op == 170)
        return 15;
    if (op == 171)
        return 16;
    if (op == 185)
        return 11;
    if (op == 188)
        return 10;
    if (op == 196)
        return 17;
    if (op == 197)
        return 5;
    if (op == 200 || op == 201)
        return 9;
    return 1;
}

OpcodeMnemonicTable buildTable() {
    OpcodeMnemonicTable table;
    for (int op = 0; op < 256; ++op) {
        std::string mnemonic;
        if (op <= 202)
            mnemonic = MNEMONICS[op];
        else if (op == 254)
            mnemonic = "impdep1";
        else if (op == 255)
            mnemonic = "impdep2";
        else
            mnemonic = "rserved" + std::to_string(op);
        table[static_cast<std::size_t>(op)] = {mnemonic, operandFormat(op)};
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
        if (modified == 132) {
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

// Instructions of the assembler's text form: one per line, labels as "name:", raw bytes as
// ".bytes HEX...", exception rows as "catch START END HANDLER TYPE".
#include "Bytes.h"
#include "Text.h"

#include <map>
#include <unordered_map>

namespace testsupport::lbc::detail {

namespace {

enum class Kind {
    None,
    S1,              // bipush
    S2,              // sipush
    Local,           // u1 slot
    Iinc,            // u1 slot, s1 increment
    PoolU1,          // ldc
    PoolU2,          // ldc_w, field and method access, new, anewarray, checkcast, instanceof
    PoolWide,        // ldc2_w
    Branch2,         // s2 offset
    Branch4,         // s4 offset
    TableSwitch,     // low high default targets...
    LookupSwitch,    // default key:target...
    InvokeInterface, // u2 pool index, u1 count, 0
    NewArray,        // u1 array type
    MultiANewArray,  // u2 pool index, u1 dimensions
    Wide,            // wide <opcode> u2 slot [s2 increment]
};

struct Opcode {
    std::uint8_t code;
    Kind kind;
};

const std::unordered_map<std::string, Opcode>& opcodes() {
    static const std::unordered_map<std::string, Opcode> table = [] {
        std::unordered_map<std::string, Opcode> t;
        const char* const plain[] = {"nop",      "aconst_null", "iconst_m1", "iconst_0", "iconst_1", "iconst_2",
                                     "iconst_3", "iconst_4",    "iconst_5",  "lconst_0", "lconst_1", "fconst_0",
                                     "fconst_1", "fconst_2",    "dconst_0",  "dconst_1"};
        for (int i = 0; i < 16; ++i)
            t[plain[i]] = {static_cast<std::uint8_t>(i), Kind::None};
        t["bipush"] = {16, Kind::S1};
        t["sipush"] = {17, Kind::S2};
        t["ldc"] = {18, Kind::PoolU1};
        t["ldc_w"] = {19, Kind::PoolU2};
        t["ldc2_w"] = {20, Kind::PoolWide};
        const char* const types = "ilfda";
        for (int k = 0; k < 5; ++k) {
            const std::string p(1, types[k]);
            t[p + "load"] = {static_cast<std::uint8_t>(21 + k), Kind::Local};
            t[p + "store"] = {static_cast<std::uint8_t>(54 + k), Kind::Local};
            for (int slot = 0; slot < 4; ++slot) {
                t[p + "load_" + std::to_string(slot)] = {static_cast<std::uint8_t>(26 + 4 * k + slot), Kind::None};
                t[p + "store_" + std::to_string(slot)] = {static_cast<std::uint8_t>(59 + 4 * k + slot), Kind::None};
            }
        }
        const char* const arrays[] = {"iaload", "laload", "faload", "daload", "aaload", "baload", "caload", "saload"};
        for (int i = 0; i < 8; ++i)
            t[arrays[i]] = {static_cast<std::uint8_t>(46 + i), Kind::None};
        const char* const stores[] = {"iastore", "lastore", "fastore", "dastore",
                                      "aastore", "bastore", "castore", "sastore"};
        for (int i = 0; i < 8; ++i)
            t[stores[i]] = {static_cast<std::uint8_t>(79 + i), Kind::None};
        const char* const middle[] = {
            "pop",  "pop2",  "dup",   "dup_x1", "dup_x2", "dup2", "dup2_x1", "dup2_x2", "swap", "iadd", "ladd", "fadd",
            "dadd", "isub",  "lsub",  "fsub",   "dsub",   "imul", "lmul",    "fmul",    "dmul", "idiv", "ldiv", "fdiv",
            "ddiv", "irem",  "lrem",  "frem",   "drem",   "ineg", "lneg",    "fneg",    "dneg", "ishl", "lshl", "ishr",
            "lshr", "iushr", "lushr", "iand",   "land",   "ior",  "lor",     "ixor",    "lxor"};
        for (int i = 0; i < 45; ++i)
            t[middle[i]] = {static_cast<std::uint8_t>(87 + i), Kind::None};
        t["iinc"] = {132, Kind::Iinc};
        const char* const conversions[] = {"i2l", "i2f",  "i2d",   "l2i",   "l2f",   "l2d",  "f2i",
                                           "f2l", "f2d",  "d2i",   "d2l",   "d2f",   "i2b",  "i2c",
                                           "i2s", "lcmp", "fcmpl", "fcmpg", "dcmpl", "dcmpg"};
        for (int i = 0; i < 20; ++i)
            t[conversions[i]] = {static_cast<std::uint8_t>(133 + i), Kind::None};
        const char* const branches[] = {"ifeq",      "ifne",      "iflt",      "ifge",      "ifgt",      "ifle",
                                        "if_icmpeq", "if_icmpne", "if_icmplt", "if_icmpge", "if_icmpgt", "if_icmple",
                                        "if_acmpeq", "if_acmpne", "goto",      "jsr"};
        for (int i = 0; i < 16; ++i)
            t[branches[i]] = {static_cast<std::uint8_t>(153 + i), Kind::Branch2};
        t["ret"] = {169, Kind::Local};
        t["tableswitch"] = {170, Kind::TableSwitch};
        t["lookupswitch"] = {171, Kind::LookupSwitch};
        const char* const returns[] = {"ireturn", "lreturn", "freturn", "dreturn", "areturn", "return"};
        for (int i = 0; i < 6; ++i)
            t[returns[i]] = {static_cast<std::uint8_t>(172 + i), Kind::None};
        const char* const members[] = {"getstatic",     "putstatic",     "getfield",    "putfield",
                                       "invokevirtual", "invokespecial", "invokestatic"};
        for (int i = 0; i < 7; ++i)
            t[members[i]] = {static_cast<std::uint8_t>(178 + i), Kind::PoolU2};
        t["invokeinterface"] = {185, Kind::InvokeInterface};
        t["new"] = {187, Kind::PoolU2};
        t["newarray"] = {188, Kind::NewArray};
        t["anewarray"] = {189, Kind::PoolU2};
        t["arraylength"] = {190, Kind::None};
        t["athrow"] = {191, Kind::None};
        t["checkcast"] = {192, Kind::PoolU2};
        t["instanceof"] = {193, Kind::PoolU2};
        t["monitorenter"] = {194, Kind::None};
        t["monitorexit"] = {195, Kind::None};
        t["wide"] = {196, Kind::Wide};
        t["multianewarray"] = {197, Kind::MultiANewArray};
        t["ifnull"] = {198, Kind::Branch2};
        t["ifnonnull"] = {199, Kind::Branch2};
        t["goto_w"] = {200, Kind::Branch4};
        t["jsr_w"] = {201, Kind::Branch4};
        t["breakpoint"] = {202, Kind::None};
        t["impdep1"] = {254, Kind::None};
        t["impdep2"] = {255, Kind::None};
        return t;
    }();
    return table;
}

struct Instruction {
    const Line* line;
    Opcode opcode;
    std::size_t pc;
    std::vector<std::uint8_t> raw; // for .bytes
    std::uint16_t poolIndex = 0;
    bool pushesPoolIndex = false; // bipush or sipush of a pool operand's index
};

void expectOperands(const Line& line, std::size_t count) {
    if (line.tokens.size() != count + 1)
        fail(line.number, line.tokens[0] + " takes " + std::to_string(count) + " operand(s)");
}

std::size_t padding(std::size_t pc) {
    return (4 - (pc + 1) % 4) % 4;
}

std::size_t sizeOf(const Instruction& in) {
    const Line& line = *in.line;
    switch (in.opcode.kind) {
    case Kind::None: return 1;
    case Kind::S1:
    case Kind::Local:
    case Kind::PoolU1:
    case Kind::NewArray: return 2;
    case Kind::S2:
    case Kind::Iinc:
    case Kind::PoolU2:
    case Kind::PoolWide:
    case Kind::Branch2: return 3;
    case Kind::MultiANewArray: return 4;
    case Kind::Branch4:
    case Kind::InvokeInterface: return 5;
    case Kind::Wide: return line.tokens.size() > 1 && line.tokens[1] == "iinc" ? 6 : 4;
    case Kind::TableSwitch:
        if (line.tokens.size() < 4)
            fail(line.number, "tableswitch LOW HIGH DEFAULT TARGET...");
        return 1 + padding(in.pc) + 12 + 4 * (line.tokens.size() - 4);
    case Kind::LookupSwitch:
        if (line.tokens.size() < 2)
            fail(line.number, "lookupswitch DEFAULT KEY:TARGET...");
        return 1 + padding(in.pc) + 8 + 8 * (line.tokens.size() - 2);
    }
    return 1;
}

bool isLabel(const std::string& token) {
    return !token.empty() && (std::isalpha(static_cast<unsigned char>(token[0])) || token[0] == '_');
}

// "rule:Part()V" and the like, as opposed to a number.
bool isPoolOperandForm(const std::string& token) {
    return isLabel(token) && token.find(':') != std::string::npos;
}

const char* const NEWARRAY_TYPES[] = {"boolean", "char", "float", "double", "byte", "short", "int", "long"};

} // namespace

void assembleCodeLines(ClassFile& file, Code& code, const std::vector<Line>& lines) {
    std::vector<Instruction> instructions;
    std::map<std::string, std::size_t> labels;
    std::vector<const Line*> catches;
    std::size_t pc = 0;

    // First pass: offsets, labels and pool operands, in text order.
    for (const Line& line : lines) {
        const std::string& first = line.tokens[0];
        if (first.size() > 1 && first.back() == ':' && line.tokens.size() == 1) {
            const std::string name = first.substr(0, first.size() - 1);
            if (!labels.emplace(name, pc).second)
                fail(line.number, "label " + name + " defined twice");
            continue;
        }
        if (first == "catch") {
            catches.push_back(&line);
            continue;
        }
        Instruction in{&line, {0, Kind::None}, pc, {}, 0, false};
        if (first == ".bytes") {
            for (std::size_t i = 1; i < line.tokens.size(); ++i)
                putBytes(in.raw, hexOf(line.tokens[i], line.number));
            pc += in.raw.size();
            instructions.push_back(std::move(in));
            continue;
        }
        auto op = opcodes().find(first);
        if (op == opcodes().end())
            fail(line.number, "unknown instruction " + first);
        in.opcode = op->second;
        switch (in.opcode.kind) {
        case Kind::PoolU1:
        case Kind::PoolWide:
            expectOperands(line, 1);
            in.poolIndex = constantOperand(file, line.tokens[1], in.opcode.kind == Kind::PoolWide, line.number);
            if (in.opcode.kind == Kind::PoolU1 && in.poolIndex > 255)
                fail(line.number, "ldc operand #" + std::to_string(in.poolIndex) + " needs ldc_w");
            break;
        case Kind::PoolU2:
            expectOperands(line, 1);
            in.poolIndex = in.opcode.code == 19 ? constantOperand(file, line.tokens[1], false, line.number)
                                                : poolOperand(file, line.tokens[1], line.number);
            break;
        case Kind::InvokeInterface:
            expectOperands(line, 2);
            in.poolIndex = poolOperand(file, line.tokens[1], line.number);
            break;
        case Kind::MultiANewArray:
            expectOperands(line, 2);
            in.poolIndex = poolOperand(file, line.tokens[1], line.number);
            break;
        case Kind::S1:
        case Kind::S2:
            // Rule indices are pool indices: "sipush rule:Part()V" pushes the index of that entry.
            if (line.tokens.size() == 2 && isPoolOperandForm(line.tokens[1])) {
                in.poolIndex = poolOperand(file, line.tokens[1], line.number);
                in.pushesPoolIndex = true;
            }
            break;
        default: break;
        }
        pc += sizeOf(in);
        instructions.push_back(std::move(in));
    }

    auto target = [&](const Line& line, const std::string& token, std::size_t from) -> std::int64_t {
        if (isLabel(token)) {
            auto it = labels.find(token);
            if (it == labels.end())
                fail(line.number, "unknown label " + token);
            return static_cast<std::int64_t>(it->second) - static_cast<std::int64_t>(from);
        }
        return integerOf(token, line.number); // a relative offset
    };
    auto absolute = [&](const Line& line, const std::string& token) -> std::uint16_t {
        return static_cast<std::uint16_t>(isLabel(token) ? target(line, token, 0) : integerOf(token, line.number));
    };
    auto fits = [](const Line& line, std::int64_t value, std::int64_t low, std::int64_t high) {
        if (value < low || value > high)
            fail(line.number, "operand " + std::to_string(value) + " out of range");
        return value;
    };

    // Second pass: the bytes.
    std::vector<std::uint8_t>& out = code.bytecode;
    out.clear();
    for (const Instruction& in : instructions) {
        const Line& line = *in.line;
        const auto& t = line.tokens;
        if (!in.raw.empty() || t[0] == ".bytes") {
            putBytes(out, in.raw);
            continue;
        }
        putU1(out, in.opcode.code);
        switch (in.opcode.kind) {
        case Kind::None: expectOperands(line, 0); break;
        case Kind::S1:
            expectOperands(line, 1);
            putU1(out, static_cast<std::uint32_t>(
                           fits(line, in.pushesPoolIndex ? in.poolIndex : integerOf(t[1], line.number), -128, 255)));
            break;
        case Kind::S2:
            expectOperands(line, 1);
            putU2(out, static_cast<std::uint32_t>(fits(
                           line, in.pushesPoolIndex ? in.poolIndex : integerOf(t[1], line.number), -32768, 65535)));
            break;
        case Kind::Local:
            expectOperands(line, 1);
            putU1(out, static_cast<std::uint32_t>(fits(line, integerOf(t[1], line.number), 0, 255)));
            break;
        case Kind::Iinc:
            expectOperands(line, 2);
            putU1(out, static_cast<std::uint32_t>(fits(line, integerOf(t[1], line.number), 0, 255)));
            putU1(out, static_cast<std::uint32_t>(fits(line, integerOf(t[2], line.number), -128, 127)));
            break;
        case Kind::PoolU1: putU1(out, in.poolIndex); break;
        case Kind::PoolU2:
        case Kind::PoolWide: putU2(out, in.poolIndex); break;
        case Kind::Branch2:
            expectOperands(line, 1);
            putU2(out, static_cast<std::uint32_t>(fits(line, target(line, t[1], in.pc), -32768, 32767)));
            break;
        case Kind::Branch4:
            expectOperands(line, 1);
            putU4(out, static_cast<std::uint32_t>(target(line, t[1], in.pc)));
            break;
        case Kind::InvokeInterface:
            putU2(out, in.poolIndex);
            putU1(out, static_cast<std::uint32_t>(fits(line, integerOf(t[2], line.number), 0, 255)));
            putU1(out, 0);
            break;
        case Kind::MultiANewArray:
            putU2(out, in.poolIndex);
            putU1(out, static_cast<std::uint32_t>(fits(line, integerOf(t[2], line.number), 0, 255)));
            break;
        case Kind::NewArray: {
            expectOperands(line, 1);
            std::int64_t type = -1;
            for (int i = 0; i < 8; ++i)
                if (t[1] == NEWARRAY_TYPES[i])
                    type = 4 + i;
            putU1(out, static_cast<std::uint32_t>(type >= 0 ? type : fits(line, integerOf(t[1], line.number), 0, 255)));
            break;
        }
        case Kind::TableSwitch: {
            out.insert(out.end(), padding(in.pc), 0);
            const std::int64_t low = integerOf(t[1], line.number);
            const std::int64_t high = integerOf(t[2], line.number);
            if (high >= low && static_cast<std::size_t>(high - low + 1) != t.size() - 4)
                fail(line.number, "tableswitch needs HIGH - LOW + 1 targets");
            putU4(out, static_cast<std::uint32_t>(target(line, t[3], in.pc)));
            putU4(out, static_cast<std::uint32_t>(low));
            putU4(out, static_cast<std::uint32_t>(high));
            for (std::size_t i = 4; i < t.size(); ++i)
                putU4(out, static_cast<std::uint32_t>(target(line, t[i], in.pc)));
            break;
        }
        case Kind::LookupSwitch: {
            out.insert(out.end(), padding(in.pc), 0);
            putU4(out, static_cast<std::uint32_t>(target(line, t[1], in.pc)));
            putU4(out, static_cast<std::uint32_t>(t.size() - 2));
            for (std::size_t i = 2; i < t.size(); ++i) {
                const std::size_t colon = t[i].find(':');
                if (colon == std::string::npos)
                    fail(line.number, "lookupswitch pairs are KEY:TARGET");
                putU4(out, static_cast<std::uint32_t>(integerOf(t[i].substr(0, colon), line.number)));
                putU4(out, static_cast<std::uint32_t>(target(line, t[i].substr(colon + 1), in.pc)));
            }
            break;
        }
        case Kind::Wide: {
            if (t.size() < 3)
                fail(line.number, "wide OPCODE SLOT [INCREMENT]");
            auto op = opcodes().find(t[1]);
            if (op == opcodes().end())
                fail(line.number, "unknown instruction " + t[1]);
            const bool iinc = op->second.code == 132;
            expectOperands(line, iinc ? 3 : 2);
            putU1(out, op->second.code);
            putU2(out, static_cast<std::uint32_t>(fits(line, integerOf(t[2], line.number), 0, 65535)));
            if (iinc)
                putU2(out, static_cast<std::uint32_t>(fits(line, integerOf(t[3], line.number), -32768, 32767)));
            break;
        }
        }
        if (out.size() != in.pc + sizeOf(in))
            fail(line.number, "internal error: instruction size");
    }

    for (const Line* line : catches) {
        if (line->tokens.size() != 5)
            fail(line->number, "catch START END HANDLER TYPE");
        const std::string& type = line->tokens[4];
        const std::uint16_t catchType = type == "0" ? 0 : poolOperand(file, type, line->number);
        code.exceptions.push_back({absolute(*line, line->tokens[1]), absolute(*line, line->tokens[2]),
                                   absolute(*line, line->tokens[3]), catchType});
    }
}

} // namespace testsupport::lbc::detail

// Instructions of the assembler's text form: one per line, labels as "name:", raw bytes as
// ".bytes HEX...", exception rows as "catch START END HANDLER TYPE".
#include "Bytes.h"
#include "Text.h"

#include "rules/Opcodes.h"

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

Kind kindOf(rules::OperandLayout layout) {
    using L = rules::OperandLayout;
    switch (layout) {
    case L::S1: return Kind::S1;
    case L::S2: return Kind::S2;
    case L::Local: return Kind::Local;
    case L::Iinc: return Kind::Iinc;
    case L::PoolU1: return Kind::PoolU1;
    case L::PoolU2: return Kind::PoolU2;
    case L::PoolWide: return Kind::PoolWide;
    case L::Branch2: return Kind::Branch2;
    case L::Branch4: return Kind::Branch4;
    case L::TableSwitch: return Kind::TableSwitch;
    case L::LookupSwitch: return Kind::LookupSwitch;
    case L::InvokeInterface: return Kind::InvokeInterface;
    case L::NewArray: return Kind::NewArray;
    case L::MultiANewArray: return Kind::MultiANewArray;
    case L::Wide: return Kind::Wide;
    default: return Kind::None; // no operands, or the slot is part of the opcode
    }
}

const std::unordered_map<std::string, Opcode>& opcodes() {
    static const std::unordered_map<std::string, Opcode> table = [] {
        std::unordered_map<std::string, Opcode> t;
        for (const rules::OpcodeRow& row : rules::OPCODE_ROWS)
            t[row.mnemonic] = {rules::byteOf(row.opcode), kindOf(row.layout)};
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
            in.poolIndex = in.opcode.code == rules::byteOf(rules::Opcode::LDC_W)
                               ? constantOperand(file, line.tokens[1], false, line.number)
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
            const bool iinc = op->second.code == rules::byteOf(rules::Opcode::IINC);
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

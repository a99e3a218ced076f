/*
 * Checks a method's bytecode before its first run and the operands of each call to it. The
 * verifier lays out the kinds of the local slots, walks the code from offset 0 while checking
 * operands and collecting branch targets, and then compares those targets with the instruction
 * starts it found. A failure unwinds to the verifier's run method, which returns its text; an
 * empty text means that the method passed. At a call, a stored verdict with text becomes an
 * exception, while a method that passed is remembered, so later calls only compare the argument
 * tags.
 */
#include "vm/BytecodeVerifier.h"

#include "rules/Opcodes.h"
#include "util/common/StringUtils.h"
#include "values/OperandStack.h"
#include "vm/VerifiedMethods.h"

#include <array>
#include <stdexcept>
#include <vector>

namespace vm {

namespace {

// Operand layout of the instructions the machine executes.
enum class Form : std::uint8_t {
    Unknown, // not executed by the machine
    None,    // no operands
    Local1,  // 1-byte local index
    Byte1,   // bipush, newarray
    Short2,  // sipush
    Ldc1,    // 1-byte pool index
    Ldc2,    // ldc_w
    Ldc2W,   // ldc2_w
    Branch2, // unsigned forward 2-byte offset
    Signed2, // ifnonnull
    Signed4, // goto_w
    Static2, // getstatic, putstatic: any index
    Invoke2, // invokestatic
    Class2,  // anewarray
    Switch,  // tableswitch
};

// The defaults describe an opcode that is not executed. A localKind of -1 marks an instruction
// that addresses no local, and implicitSlot is set only when the opcode itself names slot 0 to 3.
struct OpInfo {
    Form form = Form::Unknown;
    std::int8_t localKind = -1; // for the local instructions: the kind of local they address
    std::int8_t implicitSlot = -1;
};

// Local kinds: 0 int, 1 double, 2 reference, read off the mnemonic's type letter.
int localKindOf(const char* mnemonic) {
    switch (mnemonic[0]) {
    case 'i': return 0;
    case 'd': return 1;
    default: return 2;
    }
}

// The operand form of an executed opcode: its layout, refined where the check treats opcodes of
// one layout apart.
Form formOf(const rules::OpcodeRow& row) {
    using L = rules::OperandLayout;
    using rules::Opcode;
    // These opcodes are picked out by name before the layout is looked at, because their operands
    // need a check of their own.
    switch (row.opcode) {
    case Opcode::LDC_W: return Form::Ldc2;
    case Opcode::GETSTATIC:
    case Opcode::PUTSTATIC: return Form::Static2;
    case Opcode::INVOKESTATIC: return Form::Invoke2;
    case Opcode::ANEWARRAY: return Form::Class2;
    case Opcode::IFNONNULL: return Form::Signed2;
    default: break;
    }
    switch (row.layout) {
    case L::None:
    case L::Slot0:
    case L::Slot1:
    case L::Slot2:
    case L::Slot3: return Form::None;
    case L::S1:
    case L::NewArray: return Form::Byte1;
    case L::S2: return Form::Short2;
    case L::Local: return Form::Local1;
    case L::PoolU1: return Form::Ldc1;
    case L::PoolWide: return Form::Ldc2W;
    case L::Branch2: return Form::Branch2;
    case L::Branch4: return Form::Signed4;
    case L::TableSwitch: return Form::Switch;
    // An executed opcode whose layout is not listed here stays Unknown, and walk then rejects any
    // method that uses it.
    default: return Form::Unknown;
    }
}

int implicitSlotOf(rules::OperandLayout layout) {
    using L = rules::OperandLayout;
    switch (layout) {
    case L::Slot0: return 0;
    case L::Slot1: return 1;
    case L::Slot2: return 2;
    case L::Slot3: return 3;
    default: return -1;
    }
}

// Indexes the opcode rows by opcode byte. Rows that are not executed are skipped and keep the
// Unknown default, as do bytes without a row.
std::array<OpInfo, 256> buildTable() {
    std::array<OpInfo, 256> t{};
    for (const rules::OpcodeRow& row : rules::OPCODE_ROWS) {
        if (!row.executed)
            continue;
        const int slot = implicitSlotOf(row.layout);
        const bool local = slot >= 0 || row.layout == rules::OperandLayout::Local;
        t[rules::byteOf(row.opcode)] = {formOf(row), static_cast<std::int8_t>(local ? localKindOf(row.mnemonic) : -1),
                                        static_cast<std::int8_t>(slot)};
    }
    return t;
}

const std::array<OpInfo, 256>& opTable() {
    // Built once on first use; the language makes this initialization safe when several threads
    // arrive together.
    static const std::array<OpInfo, 256> table = buildTable();
    return table;
}

// Reads a big-endian value without a bounds test, so callers must have established that both bytes
// exist. The same holds for s4 and its four bytes.
std::uint32_t u2(const std::vector<std::uint8_t>& code, std::size_t at) {
    return (static_cast<std::uint32_t>(code[at]) << 8) | code[at + 1];
}

std::int32_t s4(const std::vector<std::uint8_t>& code, std::size_t at) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(code[at]) << 24) |
                                     (static_cast<std::uint32_t>(code[at + 1]) << 16) |
                                     (static_cast<std::uint32_t>(code[at + 2]) << 8) | code[at + 3]);
}

// A failure with a text of its own, not the malformed form.
struct OwnText {
    std::string text;
};

// Serves one check of one method: it holds references to the method and its code, which must
// outlive it, and its slot kinds, boundaries and targets are filled by run.
class Verifier {
public:
    Verifier(const LBC& lbc, const LBC::RuleMethod& method) : lbc(lbc), method(method), code(method.code) {}

    std::string run() {
        try {
            checkLocals();
            walk();
            // Targets are tested only after the whole walk, because a forward branch can point to
            // an instruction that was not yet marked when the branch was read. A target equal to
            // the code size is rejected too, as no instruction starts there.
            for (const auto& [from, target] : targets) {
                if (target < 0 || static_cast<std::size_t>(target) >= code.size() ||
                    !boundary[static_cast<std::size_t>(target)])
                    fail(from, "branch target " + std::to_string(target) + " is not an instruction of the code");
            }
        } catch (const OwnText& e) {
            return e.text;
        }
        return "";
    }

private:
    [[noreturn]] void fail(std::size_t pc, const std::string& reason) {
        throw OwnText{malformedText(method, pc, reason)};
    }

    // The kind of each local slot, laid out as a call lays the locals out: from the last local
    // back, a double in two slots with its index in the first.
    void checkLocals() {
        // This also lets verifyCall read localKinds[k] for every argument without a bounds test of
        // its own.
        if (method.argumentCount < 0 || static_cast<std::size_t>(method.argumentCount) > method.localKinds.size())
            fail(0, "the method has fewer locals than arguments");
        std::int64_t needed = 0;
        for (std::int32_t kind : method.localKinds) {
            if (kind < 0 || kind > 2)
                fail(0, "local of unknown kind " + std::to_string(kind));
            needed += kind == 1 ? 2 : 1;
        }
        // The sum is at least 0, so a negative slot count fails here too, before the cast below
        // could turn it into a huge size.
        if (needed > method.slotCount)
            fail(0, "the locals need " + std::to_string(needed) + " slots, the method has " +
                        std::to_string(method.slotCount));
        slotKinds.assign(static_cast<std::size_t>(method.slotCount), -1);
        // Filling from the top leaves spare slots at the bottom. Kinds int, double, reference with
        // 5 slots give slot 4 a reference, slot 2 the double and slot 1 the int; slots 0 and 3
        // stay -1, so no instruction may address them.
        std::int64_t slot = method.slotCount - 1;
        for (std::size_t k = method.localKinds.size(); k-- > 0;) {
            if (method.localKinds[k] == 1) {
                slotKinds[static_cast<std::size_t>(slot - 1)] = 1;
                slot -= 2;
            } else {
                slotKinds[static_cast<std::size_t>(slot--)] = static_cast<std::int8_t>(method.localKinds[k]);
            }
        }
    }

    const LBC::CPEntry* entry(std::uint32_t index) const {
        // Gives null for an index outside the pool as well as for an empty entry, so callers need
        // a single test for both.
        return index < lbc.entries.size() ? lbc.entries[index] : nullptr;
    }

    void walk() {
        boundary.assign(code.size(), false);
        for (std::size_t pc = 0; pc < code.size();) {
            // Marks the offset as an instruction start; offsets inside operands stay false and
            // cannot be branched to.
            boundary[pc] = true;
            const std::uint8_t opcode = code[pc];
            const OpInfo& info = opTable()[opcode];
            // Has to come before the length is used, since instructionLength counts an unknown
            // opcode as one byte.
            if (info.form == Form::Unknown)
                throw OwnText{"VM : unhandled opcode."};
            const std::size_t length = instructionLength(code, pc);
            if (length == 0) {
                // A zero length has several causes. For a switch, the header check throws its more
                // exact text when low is above high; otherwise it returns and the general failure
                // below applies.
                if (info.form == Form::Switch && pc + 1 < code.size())
                    checkSwitchHeader(pc);
                fail(pc, "the operands run past the end of the code");
            }
            checkOperands(pc, opcode, info);
            pc += length;
        }
    }

    void checkSwitchHeader(std::size_t pc) {
        const std::size_t block = (pc + 4) & ~static_cast<std::size_t>(3);
        // Reads the bounds only if the whole 12-byte header lies within the code, since the length
        // calculation gives 0 for a cut-off header as well.
        if (block + 12 <= code.size() && s4(code, block + 4) > s4(code, block + 8))
            fail(pc, "tableswitch low is above high");
    }

    void checkLocal(std::size_t pc, std::uint32_t index, int kind) {
        if (index >= slotKinds.size())
            fail(pc, "local slot " + std::to_string(index) + " is outside the method's " +
                         std::to_string(slotKinds.size()) + " slots");
        // The slot has to hold exactly the kind the instruction works on. A spare slot or the
        // second half of a double is -1 and so matches no kind.
        if (slotKinds[index] != kind)
            fail(pc, "local slot " + std::to_string(index) + " holds no " +
                         (kind == 0   ? "int"
                          : kind == 1 ? "double"
                                      : "reference") +
                         " local");
    }

    void checkOperands(std::size_t pc, std::uint8_t opcode, const OpInfo& info) {
        switch (info.form) {
        case Form::None:
            // Most instructions of this form have no local at all; only those with a slot built
            // into the opcode are checked.
            if (info.localKind >= 0)
                checkLocal(pc, static_cast<std::uint32_t>(info.implicitSlot), info.localKind);
            break;
        case Form::Local1: checkLocal(pc, code[pc + 1], info.localKind); break;
        case Form::Byte1:
            // Only these three element types are accepted for newarray; bipush shares the form and
            // passes with any byte.
            if (opcode == rules::byteOf(rules::Opcode::NEWARRAY) && code[pc + 1] != 4 && code[pc + 1] != 7 &&
                code[pc + 1] != 10)
                throw OwnText{"not implemented!"};
            break;
        case Form::Ldc1:
        case Form::Ldc2: {
            // The short form reaches only entries 0 to 255, the wide one takes a two-byte index.
            const std::uint32_t index = info.form == Form::Ldc1 ? code[pc + 1] : u2(code, pc + 1);
            const LBC::CPEntry* e = entry(index);
            if (e == nullptr || (e->kind != LBC::CPEntry::STRING_CONSTANT && e->kind != LBC::CPEntry::INT_CONSTANT))
                fail(pc, "constant-pool entry " + std::to_string(index) + " is no int or string constant");
            break;
        }
        case Form::Ldc2W: {
            const std::uint32_t index = u2(code, pc + 1);
            const LBC::CPEntry* e = entry(index);
            if (e == nullptr || e->kind != LBC::CPEntry::DOUBLE_CONSTANT)
                fail(pc, "constant-pool entry " + std::to_string(index) + " is no double constant");
            break;
        }
        case Form::Branch2: targets.emplace_back(pc, static_cast<std::int64_t>(pc) + u2(code, pc + 1)); break;
        case Form::Signed2:
            // The cast to 16 bits brings back the sign: the bytes FF FD read as 65533 and become
            // -3, so at offset 10 the target is 7. Branch2 above leaves out the cast, so its
            // targets never lie before the instruction.
            targets.emplace_back(pc, static_cast<std::int64_t>(pc) + static_cast<std::int16_t>(u2(code, pc + 1)));
            break;
        case Form::Signed4: targets.emplace_back(pc, static_cast<std::int64_t>(pc) + s4(code, pc + 1)); break;
        case Form::Switch: {
            // The operands start at the next multiple of four after the opcode: 8 for an opcode at
            // 5 or 7, and 12 for one at 8. They hold the default offset, low, high and then one
            // offset per case, each relative to the opcode.
            const std::size_t block = (pc + 4) & ~static_cast<std::size_t>(3);
            const std::int64_t low = s4(code, block + 4), high = s4(code, block + 8);
            targets.emplace_back(pc, static_cast<std::int64_t>(pc) + s4(code, block));
            // The earlier length check proved that low is not above high and that the code holds
            // all these offsets. The 64-bit counter keeps high - low from overflowing.
            for (std::int64_t k = 0; k <= high - low; ++k)
                targets.emplace_back(pc, static_cast<std::int64_t>(pc) +
                                             s4(code, block + 12 + 4 * static_cast<std::size_t>(k)));
            break;
        }
        case Form::Invoke2: {
            const LBC::CPEntry* e = entry(u2(code, pc + 1));
            // The range test relies on the order of the entry kinds: those valid for invokestatic
            // must stay together between RULE_CALL and SELECTOR.
            if (e == nullptr || e->kind < LBC::CPEntry::RULE_CALL || e->kind > LBC::CPEntry::SELECTOR)
                throw OwnText{"SPU: illegal invokestatic cp index, aborting."};
            if (e->kind == LBC::CPEntry::RULE_CALL && e->ruleMethod() == nullptr)
                fail(pc, "rule call without a method");
            // The index is later tied to the enum type names, so it must lie within that list.
            if (e->kind == LBC::CPEntry::SELECTOR &&
                (*e->selectorIndex() < 0 || static_cast<std::size_t>(*e->selectorIndex()) >= lbc.enumTypeNames.size()))
                fail(pc, "selector of unknown enum type " + std::to_string(*e->selectorIndex()));
            break;
        }
        case Form::Class2: {
            const LBC::CPEntry* e = entry(u2(code, pc + 1));
            // Relies on the order of the kinds as well, with the array element classes lying
            // between these two.
            if (e == nullptr || e->kind < LBC::CPEntry::STRING_CLASS || e->kind > LBC::CPEntry::STRING_ARRAY_CLASS)
                throw OwnText{"not implemented!"};
            break;
        }
        default: break;
        }
    }

    const LBC& lbc;
    const LBC::RuleMethod& method;
    const std::vector<std::uint8_t>& code;
    std::vector<std::int8_t> slotKinds;
    std::vector<bool> boundary;
    std::vector<std::pair<std::size_t, std::int64_t>> targets;
};

} // namespace

// Returns the size of the instruction at pc including its opcode, or 0 when pc is outside the
// code, the operands are cut off or a switch has low above high. Callers that step through code
// must stop on 0, or they would not advance.
std::size_t instructionLength(const std::vector<std::uint8_t>& code, std::size_t pc) {
    if (pc >= code.size())
        return 0;
    std::size_t length = 1;
    switch (opTable()[code[pc]].form) {
    case Form::Unknown:
    case Form::None: length = 1; break;
    case Form::Local1:
    case Form::Byte1:
    case Form::Ldc1: length = 2; break;
    case Form::Short2:
    case Form::Ldc2:
    case Form::Ldc2W:
    case Form::Branch2:
    case Form::Signed2:
    case Form::Static2:
    case Form::Invoke2:
    case Form::Class2: length = 3; break;
    case Form::Signed4: length = 5; break;
    case Form::Switch: {
        const std::size_t block = (pc + 4) & ~static_cast<std::size_t>(3);
        // Must precede the reads of low and high, and also keeps the subtraction in the count test
        // below from wrapping.
        if (block + 12 > code.size())
            return 0;
        const std::int64_t low = s4(code, block + 4), high = s4(code, block + 8);
        if (low > high)
            return 0;
        const std::uint64_t count = static_cast<std::uint64_t>(high - low) + 1;
        // Divides the remaining bytes instead of multiplying the count, so a huge case range
        // cannot overflow.
        if (count > (code.size() - block - 12) / 4)
            return 0;
        // For an opcode at 5 with low 1 and high 3, the block starts at 8 and has three cases, so
        // it ends at 8 + 12 + 12 = 32 and the length is 27.
        return block + 12 + 4 * static_cast<std::size_t>(count) - pc;
    }
    }
    // Three bytes at offset 8 of a 10-byte code would end at 11, so the result is 0.
    return pc + length <= code.size() ? length : 0;
}

std::string checkMethodBytecode(const LBC& lbc, const LBC::RuleMethod& method) {
    return Verifier(lbc, method).run();
}

std::string malformedText(const LBC::RuleMethod& method, std::size_t pc, const std::string& reason) {
    return "SPU: malformed bytecode in method '" + util::StringUtils::toUTF8(method.name) + "' at " +
           std::to_string(pc) + ": " + reason;
}

void throwMalformed(const LBC::RuleMethod& method, std::size_t pc, const std::string& reason) {
    throw std::runtime_error(malformedText(method, pc, reason));
}

const char* tagName(std::int32_t tag) {
    switch (tag) {
    case OperandStack::TAG_INT: return "an int";
    case OperandStack::TAG_DOUBLE: return "a double";
    case OperandStack::TAG_REF: return "a reference";
    default: return "an unknown operand";
    }
}

void verifyCall(LBC& lbc, const LBC::RuleMethod& method, const OperandStack& stack, std::int64_t callerBase,
                VerifiedMethods& verified) {
    if (!method.isRule || method.code.empty())
        return; // the interpreter refuses it with its own text
    // Only methods that passed are added, so a failed one is looked up and refused again at the
    // next call.
    if (!verified.contains(lbc, method)) {
        const std::string& verdict = lbc.getBytecodeVerdict(method);
        if (!verdict.empty())
            throw std::runtime_error(verdict);
        verified.add(lbc, method);
    }
    const std::size_t n = static_cast<std::size_t>(method.argumentCount);
    // Counts just the operands above the caller's base. The min keeps the unsigned subtraction
    // from wrapping: a height of 3 with a base of 5 gives 0.
    const std::size_t available = stack.height() - std::min(stack.height(), static_cast<std::size_t>(callerBase));
    if (available < n)
        throwMalformed(method, 0,
                       "the call has " + std::to_string(available) + " operands for " + std::to_string(n) +
                           " arguments");
    // The last argument is on top and each takes one tag, a double included. With a height of 7
    // and two arguments, tags 5 and 6 are compared with local kinds 0 and 1.
    const std::size_t first = stack.height() - n;
    for (std::size_t k = 0; k < n; ++k) {
        const std::int32_t want = method.localKinds[k];
        // Compares the two directly, so operand tags and local kinds have to use the same numbers.
        // This runs at every call, since the stack differs even when the method is already
        // verified.
        if (stack.tags[first + k] != want)
            throwMalformed(method, 0,
                           "argument " + std::to_string(k + 1) + " is " + tagName(stack.tags[first + k]) + ", not " +
                               tagName(want));
    }
}

} // namespace vm

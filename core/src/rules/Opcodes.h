#pragma once

#include <cstdint>

// The instruction set of compiled rule files, in one table: for every opcode its name, its byte,
// the layout of its operands and whether the rule machine executes it. The interpreter's handler
// table, the bytecode check, the code listing and the test assembler are all built from it.
//
//   X(IDENTIFIER, "mnemonic", byte, OperandLayout, executed)
//
// Bytes 203 to 253 are reserved and have no row.
#define MOX_OPCODES(X) \
    X(NOP, "nop", 0, None, 0) \
    X(ACONST_NULL, "aconst_null", 1, None, 1) \
    X(ICONST_M1, "iconst_m1", 2, None, 1) \
    X(ICONST_0, "iconst_0", 3, None, 1) \
    X(ICONST_1, "iconst_1", 4, None, 1) \
    X(ICONST_2, "iconst_2", 5, None, 1) \
    X(ICONST_3, "iconst_3", 6, None, 1) \
    X(ICONST_4, "iconst_4", 7, None, 1) \
    X(ICONST_5, "iconst_5", 8, None, 1) \
    X(LCONST_0, "lconst_0", 9, None, 0) \
    X(LCONST_1, "lconst_1", 10, None, 0) \
    X(FCONST_0, "fconst_0", 11, None, 0) \
    X(FCONST_1, "fconst_1", 12, None, 0) \
    X(FCONST_2, "fconst_2", 13, None, 0) \
    X(DCONST_0, "dconst_0", 14, None, 1) \
    X(DCONST_1, "dconst_1", 15, None, 1) \
    X(BIPUSH, "bipush", 16, S1, 1) \
    X(SIPUSH, "sipush", 17, S2, 1) \
    X(LDC, "ldc", 18, PoolU1, 1) \
    X(LDC_W, "ldc_w", 19, PoolU2, 1) \
    X(LDC2_W, "ldc2_w", 20, PoolWide, 1) \
    X(ILOAD, "iload", 21, Local, 1) \
    X(LLOAD, "lload", 22, Local, 0) \
    X(FLOAD, "fload", 23, Local, 0) \
    X(DLOAD, "dload", 24, Local, 1) \
    X(ALOAD, "aload", 25, Local, 1) \
    X(ILOAD_0, "iload_0", 26, Slot0, 1) \
    X(ILOAD_1, "iload_1", 27, Slot1, 1) \
    X(ILOAD_2, "iload_2", 28, Slot2, 1) \
    X(ILOAD_3, "iload_3", 29, Slot3, 1) \
    X(LLOAD_0, "lload_0", 30, Slot0, 0) \
    X(LLOAD_1, "lload_1", 31, Slot1, 0) \
    X(LLOAD_2, "lload_2", 32, Slot2, 0) \
    X(LLOAD_3, "lload_3", 33, Slot3, 0) \
    X(FLOAD_0, "fload_0", 34, Slot0, 0) \
    X(FLOAD_1, "fload_1", 35, Slot1, 0) \
    X(FLOAD_2, "fload_2", 36, Slot2, 0) \
    X(FLOAD_3, "fload_3", 37, Slot3, 0) \
    X(DLOAD_0, "dload_0", 38, Slot0, 1) \
    X(DLOAD_1, "dload_1", 39, Slot1, 1) \
    X(DLOAD_2, "dload_2", 40, Slot2, 1) \
    X(DLOAD_3, "dload_3", 41, Slot3, 1) \
    X(ALOAD_0, "aload_0", 42, Slot0, 1) \
    X(ALOAD_1, "aload_1", 43, Slot1, 1) \
    X(ALOAD_2, "aload_2", 44, Slot2, 1) \
    X(ALOAD_3, "aload_3", 45, Slot3, 1) \
    X(IALOAD, "iaload", 46, None, 0) \
    X(LALOAD, "laload", 47, None, 0) \
    X(FALOAD, "faload", 48, None, 0) \
    X(DALOAD, "daload", 49, None, 0) \
    X(AALOAD, "aaload", 50, None, 0) \
    X(BALOAD, "baload", 51, None, 0) \
    X(CALOAD, "caload", 52, None, 0) \
    X(SALOAD, "saload", 53, None, 0) \
    X(ISTORE, "istore", 54, Local, 1) \
    X(LSTORE, "lstore", 55, Local, 0) \
    X(FSTORE, "fstore", 56, Local, 0) \
    X(DSTORE, "dstore", 57, Local, 1) \
    X(ASTORE, "astore", 58, Local, 1) \
    X(ISTORE_0, "istore_0", 59, Slot0, 1) \
    X(ISTORE_1, "istore_1", 60, Slot1, 1) \
    X(ISTORE_2, "istore_2", 61, Slot2, 1) \
    X(ISTORE_3, "istore_3", 62, Slot3, 1) \
    X(LSTORE_0, "lstore_0", 63, Slot0, 0) \
    X(LSTORE_1, "lstore_1", 64, Slot1, 0) \
    X(LSTORE_2, "lstore_2", 65, Slot2, 0) \
    X(LSTORE_3, "lstore_3", 66, Slot3, 0) \
    X(FSTORE_0, "fstore_0", 67, Slot0, 0) \
    X(FSTORE_1, "fstore_1", 68, Slot1, 0) \
    X(FSTORE_2, "fstore_2", 69, Slot2, 0) \
    X(FSTORE_3, "fstore_3", 70, Slot3, 0) \
    X(DSTORE_0, "dstore_0", 71, Slot0, 1) \
    X(DSTORE_1, "dstore_1", 72, Slot1, 1) \
    X(DSTORE_2, "dstore_2", 73, Slot2, 1) \
    X(DSTORE_3, "dstore_3", 74, Slot3, 1) \
    X(ASTORE_0, "astore_0", 75, Slot0, 1) \
    X(ASTORE_1, "astore_1", 76, Slot1, 1) \
    X(ASTORE_2, "astore_2", 77, Slot2, 1) \
    X(ASTORE_3, "astore_3", 78, Slot3, 1) \
    X(IASTORE, "iastore", 79, None, 1) \
    X(LASTORE, "lastore", 80, None, 0) \
    X(FASTORE, "fastore", 81, None, 0) \
    X(DASTORE, "dastore", 82, None, 1) \
    X(AASTORE, "aastore", 83, None, 1) \
    X(BASTORE, "bastore", 84, None, 1) \
    X(CASTORE, "castore", 85, None, 0) \
    X(SASTORE, "sastore", 86, None, 0) \
    X(POP, "pop", 87, None, 1) \
    X(POP2, "pop2", 88, None, 1) \
    X(DUP, "dup", 89, None, 1) \
    X(DUP_X1, "dup_x1", 90, None, 0) \
    X(DUP_X2, "dup_x2", 91, None, 0) \
    X(DUP2, "dup2", 92, None, 1) \
    X(DUP2_X1, "dup2_x1", 93, None, 0) \
    X(DUP2_X2, "dup2_x2", 94, None, 0) \
    X(SWAP, "swap", 95, None, 0) \
    X(IADD, "iadd", 96, None, 0) \
    X(LADD, "ladd", 97, None, 0) \
    X(FADD, "fadd", 98, None, 0) \
    X(DADD, "dadd", 99, None, 1) \
    X(ISUB, "isub", 100, None, 0) \
    X(LSUB, "lsub", 101, None, 0) \
    X(FSUB, "fsub", 102, None, 0) \
    X(DSUB, "dsub", 103, None, 1) \
    X(IMUL, "imul", 104, None, 0) \
    X(LMUL, "lmul", 105, None, 0) \
    X(FMUL, "fmul", 106, None, 0) \
    X(DMUL, "dmul", 107, None, 1) \
    X(IDIV, "idiv", 108, None, 0) \
    X(LDIV, "ldiv", 109, None, 0) \
    X(FDIV, "fdiv", 110, None, 0) \
    X(DDIV, "ddiv", 111, None, 1) \
    X(IREM, "irem", 112, None, 0) \
    X(LREM, "lrem", 113, None, 0) \
    X(FREM, "frem", 114, None, 0) \
    X(DREM, "drem", 115, None, 1) \
    X(INEG, "ineg", 116, None, 0) \
    X(LNEG, "lneg", 117, None, 0) \
    X(FNEG, "fneg", 118, None, 0) \
    X(DNEG, "dneg", 119, None, 1) \
    X(ISHL, "ishl", 120, None, 0) \
    X(LSHL, "lshl", 121, None, 0) \
    X(ISHR, "ishr", 122, None, 0) \
    X(LSHR, "lshr", 123, None, 0) \
    X(IUSHR, "iushr", 124, None, 0) \
    X(LUSHR, "lushr", 125, None, 0) \
    X(IAND, "iand", 126, None, 1) \
    X(LAND, "land", 127, None, 0) \
    X(IOR, "ior", 128, None, 1) \
    X(LOR, "lor", 129, None, 0) \
    X(IXOR, "ixor", 130, None, 1) \
    X(LXOR, "lxor", 131, None, 0) \
    X(IINC, "iinc", 132, Iinc, 0) \
    X(I2L, "i2l", 133, None, 0) \
    X(I2F, "i2f", 134, None, 0) \
    X(I2D, "i2d", 135, None, 0) \
    X(L2I, "l2i", 136, None, 0) \
    X(L2F, "l2f", 137, None, 0) \
    X(L2D, "l2d", 138, None, 0) \
    X(F2I, "f2i", 139, None, 0) \
    X(F2L, "f2l", 140, None, 0) \
    X(F2D, "f2d", 141, None, 0) \
    X(D2I, "d2i", 142, None, 1) \
    X(D2L, "d2l", 143, None, 0) \
    X(D2F, "d2f", 144, None, 0) \
    X(I2B, "i2b", 145, None, 0) \
    X(I2C, "i2c", 146, None, 0) \
    X(I2S, "i2s", 147, None, 0) \
    X(LCMP, "lcmp", 148, None, 0) \
    X(FCMPL, "fcmpl", 149, None, 0) \
    X(FCMPG, "fcmpg", 150, None, 0) \
    X(DCMPL, "dcmpl", 151, None, 1) \
    X(DCMPG, "dcmpg", 152, None, 1) \
    X(IFEQ, "ifeq", 153, Branch2, 1) \
    X(IFNE, "ifne", 154, Branch2, 1) \
    X(IFLT, "iflt", 155, Branch2, 1) \
    X(IFGE, "ifge", 156, Branch2, 1) \
    X(IFGT, "ifgt", 157, Branch2, 1) \
    X(IFLE, "ifle", 158, Branch2, 1) \
    X(IF_ICMPEQ, "if_icmpeq", 159, Branch2, 1) \
    X(IF_ICMPNE, "if_icmpne", 160, Branch2, 1) \
    X(IF_ICMPLT, "if_icmplt", 161, Branch2, 1) \
    X(IF_ICMPGE, "if_icmpge", 162, Branch2, 1) \
    X(IF_ICMPGT, "if_icmpgt", 163, Branch2, 1) \
    X(IF_ICMPLE, "if_icmple", 164, Branch2, 1) \
    X(IF_ACMPEQ, "if_acmpeq", 165, Branch2, 0) \
    X(IF_ACMPNE, "if_acmpne", 166, Branch2, 0) \
    X(GOTO, "goto", 167, Branch2, 1) \
    X(JSR, "jsr", 168, Branch2, 0) \
    X(RET, "ret", 169, Local, 0) \
    X(TABLESWITCH, "tableswitch", 170, TableSwitch, 1) \
    X(LOOKUPSWITCH, "lookupswitch", 171, LookupSwitch, 0) \
    X(IRETURN, "ireturn", 172, None, 1) \
    X(LRETURN, "lreturn", 173, None, 0) \
    X(FRETURN, "freturn", 174, None, 0) \
    X(DRETURN, "dreturn", 175, None, 1) \
    X(ARETURN, "areturn", 176, None, 1) \
    X(RETURN, "return", 177, None, 1) \
    X(GETSTATIC, "getstatic", 178, PoolU2, 1) \
    X(PUTSTATIC, "putstatic", 179, PoolU2, 1) \
    X(GETFIELD, "getfield", 180, PoolU2, 0) \
    X(PUTFIELD, "putfield", 181, PoolU2, 0) \
    X(INVOKEVIRTUAL, "invokevirtual", 182, PoolU2, 0) \
    X(INVOKESPECIAL, "invokespecial", 183, PoolU2, 0) \
    X(INVOKESTATIC, "invokestatic", 184, PoolU2, 1) \
    X(INVOKEINTERFACE, "invokeinterface", 185, InvokeInterface, 0) \
    X(XXXUNUSEDXXX, "xxxunusedxxx", 186, None, 0) \
    X(NEW, "new", 187, PoolU2, 0) \
    X(NEWARRAY, "newarray", 188, NewArray, 1) \
    X(ANEWARRAY, "anewarray", 189, PoolU2, 1) \
    X(ARRAYLENGTH, "arraylength", 190, None, 0) \
    X(ATHROW, "athrow", 191, None, 0) \
    X(CHECKCAST, "checkcast", 192, PoolU2, 0) \
    X(INSTANCEOF, "instanceof", 193, PoolU2, 0) \
    X(MONITORENTER, "monitorenter", 194, None, 0) \
    X(MONITOREXIT, "monitorexit", 195, None, 0) \
    X(WIDE, "wide", 196, Wide, 0) \
    X(MULTIANEWARRAY, "multianewarray", 197, MultiANewArray, 0) \
    X(IFNULL, "ifnull", 198, Branch2, 0) \
    X(IFNONNULL, "ifnonnull", 199, Branch2, 1) \
    X(GOTO_W, "goto_w", 200, Branch4, 1) \
    X(JSR_W, "jsr_w", 201, Branch4, 0) \
    X(BREAKPOINT, "breakpoint", 202, None, 0) \
    X(IMPDEP1, "impdep1", 254, None, 0) \
    X(IMPDEP2, "impdep2", 255, None, 0)

namespace rules {

// How the operand bytes after an opcode are laid out.
enum class OperandLayout : std::uint8_t {
    None,
    S1,              // signed byte (bipush)
    S2,              // signed short (sipush)
    Local,           // u1 local slot
    Slot0,           // no operand: the slot is part of the opcode (iload_0, astore_0, ...)
    Slot1,
    Slot2,
    Slot3,
    Iinc,            // u1 slot, s1 increment
    PoolU1,          // u1 constant-pool index (ldc)
    PoolU2,          // u2 constant-pool index: ldc_w, field and method access, new, anewarray, casts
    PoolWide,        // u2 index of a two-slot constant (ldc2_w)
    Branch2,         // s2 branch offset
    Branch4,         // s4 branch offset
    TableSwitch,     // padding, default, low, high, offsets
    LookupSwitch,    // padding, default, count, key and offset pairs
    InvokeInterface, // u2 pool index, u1 count, 0
    NewArray,        // u1 array type
    MultiANewArray,  // u2 pool index, u1 dimensions
    Wide,            // a widened instruction: opcode, u2 slot [, s2 increment]
};

enum class Opcode : std::uint8_t {
#define MOX_OPCODE_ENUM(id, mnemonic, byte, layout, executed) id = byte,
    MOX_OPCODES(MOX_OPCODE_ENUM)
#undef MOX_OPCODE_ENUM
};

constexpr std::uint8_t byteOf(Opcode op) {
    return static_cast<std::uint8_t>(op);
}

struct OpcodeRow {
    Opcode opcode;
    const char* mnemonic;
    OperandLayout layout;
    bool executed;
};

constexpr OpcodeRow OPCODE_ROWS[] = {
#define MOX_OPCODE_ROW(id, mnemonic, byte, layout, executed) {Opcode::id, mnemonic, OperandLayout::layout, executed != 0},
    MOX_OPCODES(MOX_OPCODE_ROW)
#undef MOX_OPCODE_ROW
};

// The row of a byte, or nullptr for a reserved byte.
const OpcodeRow* findOpcodeRow(std::uint8_t byte);

} // namespace rules

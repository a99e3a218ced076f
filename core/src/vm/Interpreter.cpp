// The instruction loop: one dispatch per opcode through a table of all 256 opcode bytes. Every
// pop is checked against the frame base and the tag it names; what can be checked once per
// method (operands, targets, pool kinds, local slots) was checked before the method's first run.
#include "vm/Processor.h"

#include "rules/Opcodes.h"
#include "shape/Shape.h"
#include "util/common/StringUtils.h"
#include "util/math/NumberConversions.h"
#include "vm/BytecodeVerifier.h"
#include "vm/DerivationContext.h"

#include <array>
#include <cmath>
#include <stdexcept>

namespace {

using Op = rules::Opcode;
constexpr std::uint8_t B(Op op) {
    return rules::byteOf(op);
}

// Short names for the three value tags. The operand stack keeps one tag per value and the values
// themselves in separate int, double and reference vectors.
constexpr std::int32_t TAG_INT = OperandStack::TAG_INT;
constexpr std::int32_t TAG_DOUBLE = OperandStack::TAG_DOUBLE;
constexpr std::int32_t TAG_REF = OperandStack::TAG_REF;

// The running frame's state while its instructions execute.
struct Exec {
    // The handlers work through this one object. The pointers into the running method are
    // refreshed by interpret() whenever the top frame changes, so they must not be kept across a
    // call or a return.
    Processor& p;
    OperandStack& s;
    CallFrame* frame = nullptr;
    const std::uint8_t* code = nullptr;
    std::size_t size = 0;
    std::size_t pc = 0; // next byte to read
    // Kept apart from pc because jump offsets, the tableswitch padding and error messages are all
    // measured from the opcode, while pc has already moved past it.
    std::size_t op = 0; // offset of the running instruction's opcode
    // Number of tags on the stack that do not belong to the running frame's operands. A pop is
    // refused once tags.size() has come down to it.
    std::size_t base = 0;
    // Set by handlers that push or pop a frame. It ends the inner loop of interpret(), which then
    // reloads the fields above from the new top frame.
    bool frameChanged = false;

    [[noreturn]] void malformed(const std::string& reason) const { vm::throwMalformed(*frame->method, op, reason); }

    // Must come before a typed pop: the depth test stops a frame from eating its caller's values,
    // and the tag test ensures that the vector about to be popped holds the topmost value. The
    // depth is tested first, so tags.back() is not read on an empty stack.
    void need(std::int32_t tag) const {
        if (s.tags.size() <= base)
            malformed("pop below the frame base");
        if (s.tags.back() != tag)
            malformed(std::string("expected ") + vm::tagName(tag) + " on the stack, found " +
                      vm::tagName(s.tags.back()));
    }
    std::int32_t popInt() {
        need(TAG_INT);
        return s.popInt();
    }
    double popDouble() {
        need(TAG_DOUBLE);
        return s.popDouble();
    }
    vm::TypedRef popRef() {
        need(TAG_REF);
        return s.popRef();
    }
    // Like need(), but for instructions that accept more than one kind of value and choose by the
    // tag.
    std::int32_t topTag() const {
        if (s.tags.size() <= base)
            malformed("pop below the frame base");
        return s.tags.back();
    }

    std::uint32_t u1() { return code[pc++]; }
    // Operands are big-endian: the bytes 0x01 0x2C give 300. No bounds are tested while reading,
    // so these readers rely on the method having passed the bytecode check.
    std::uint32_t u2() {
        const std::uint32_t v = (static_cast<std::uint32_t>(code[pc]) << 8) | code[pc + 1];
        pc += 2;
        return v;
    }
    // The bytes are assembled unsigned and converted at the end, so 0xFFFFFFFE comes out as -2
    // without shifting into a sign bit.
    std::int32_t s4() {
        const std::uint32_t v = (static_cast<std::uint32_t>(code[pc]) << 24) |
                                (static_cast<std::uint32_t>(code[pc + 1]) << 16) |
                                (static_cast<std::uint32_t>(code[pc + 2]) << 8) | code[pc + 3];
        pc += 4;
        return static_cast<std::int32_t>(v);
    }
    // Maps a local's number to its position in the typed vector that the instruction names. Locals
    // therefore live in the same ints, doubles and refs vectors as the operands.
    std::size_t slot(std::uint32_t k) const { return static_cast<std::size_t>(frame->localSlots[k]); }
    // The offset counts from the opcode, not from pc. A goto at 10 with offset 7 lands on 17,
    // although pc already stands at 13 after its two operand bytes.
    void jump(std::int64_t offset) { pc = static_cast<std::size_t>(static_cast<std::int64_t>(op) + offset); }
    const LBC::CPEntry& entry(std::uint32_t index) const { return *p.lbc->entries[index]; }
    // The loop saves the position just behind the opcode, before any operand is read. For an
    // invokestatic at 20 that is 21; after u2() this stores 23, where the caller must resume.
    void sync() const { frame->pc = static_cast<std::int64_t>(pc); }
};

using Handler = void (*)(Exec&, std::uint8_t);

void unhandled(Exec&, std::uint8_t) {
    throw std::runtime_error("VM : unhandled opcode.");
}

void aconstNull(Exec& x, std::uint8_t) {
    x.s.pushRef({});
}
// The value is the distance from ICONST_0, so ICONST_M1, the byte just before it, gives -1 and
// ICONST_5 gives 5.
void iconst(Exec& x, std::uint8_t op) {
    x.s.pushInt(static_cast<std::int32_t>(op) - B(Op::ICONST_0));
}
void dconst(Exec& x, std::uint8_t op) {
    x.s.pushDouble(op - B(Op::DCONST_0));
}
// The operand byte is read unsigned: 0xC8 pushes 200. sipush likewise pushes 0 to 65535.
void bipush(Exec& x, std::uint8_t) {
    x.s.pushInt(static_cast<std::int32_t>(x.u1()));
}
void sipush(Exec& x, std::uint8_t) {
    x.s.pushInt(static_cast<std::int32_t>(x.u2()));
}
// LDC carries a one-byte pool index and LDC_W a two-byte one. An entry that is not an int constant
// is taken as a string constant, which relies on the pool kinds checked earlier.
void ldc(Exec& x, std::uint8_t op) {
    const LBC::CPEntry& e = x.entry(op == B(Op::LDC) ? x.u1() : x.u2());
    if (e.kind == LBC::CPEntry::INT_CONSTANT)
        x.s.pushInt(*e.intConstant());
    else
        x.s.pushRef(x.p.stringConstantRef(*e.stringConstant()));
}
void ldc2w(Exec& x, std::uint8_t) {
    x.s.pushDouble(*x.entry(x.u2()).doubleConstant());
}

// Loads and stores: explicit index or the implicit one of the _0 ... _3 forms.
template <int FIRST> std::uint32_t localIndex(Exec& x, std::uint8_t op) {
    // A negative FIRST marks the form with an explicit index byte. Otherwise the index is in the
    // opcode itself: ILOAD_2 minus ILOAD_0 gives local 2, and no operand is read.
    return FIRST < 0 ? x.u1() : static_cast<std::uint32_t>(op - FIRST);
}
template <int FIRST> void iload(Exec& x, std::uint8_t op) {
    x.s.pushInt(x.s.ints[x.slot(localIndex<FIRST>(x, op))]);
}
template <int FIRST> void dload(Exec& x, std::uint8_t op) {
    x.s.pushDouble(x.s.doubles[x.slot(localIndex<FIRST>(x, op))]);
}
template <int FIRST> void aload(Exec& x, std::uint8_t op) {
    x.s.pushRef(x.s.refs[x.slot(localIndex<FIRST>(x, op))]);
}
template <int FIRST> void istore(Exec& x, std::uint8_t op) {
    // The slot is worked out before the pop. The pop itself still checks the frame base, so a
    // store cannot take a value that belongs to the caller.
    const std::size_t k = x.slot(localIndex<FIRST>(x, op));
    x.s.ints[k] = x.popInt();
}
template <int FIRST> void dstore(Exec& x, std::uint8_t op) {
    const std::size_t k = x.slot(localIndex<FIRST>(x, op));
    x.s.doubles[k] = x.popDouble();
}
template <int FIRST> void astore(Exec& x, std::uint8_t op) {
    const std::size_t k = x.slot(localIndex<FIRST>(x, op));
    x.s.refs[k] = x.popRef();
}

// The array and index of an array store, both checked.
template <typename T> T& storeTarget(Exec& x, vm::RefClass cls, std::int32_t index, const vm::TypedRef& array) {
    // The class must match before the cast below, which trusts it. A reference of class Null fails
    // here as well, so a store into null ends as malformed code.
    if (array.cls != cls)
        x.malformed(std::string("array store into ") + vm::refClassName(array.cls) + ", not into " +
                    vm::refClassName(cls));
    auto& elements = *vm::refAs<vm::PlainArray<T>>(array);
    // The negative case is tested first, because the conversion to an unsigned size would turn -1
    // into a huge index. An array of length 0 refuses each index.
    if (index < 0 || static_cast<std::size_t>(index) >= elements.size())
        x.malformed("array index " + std::to_string(index) + " outside the array of " +
                    std::to_string(elements.size()));
    return elements[static_cast<std::size_t>(index)];
}
void iastore(Exec& x, std::uint8_t) {
    // Operands come off in reverse order of pushing: value, index, then array. The two
    // initialisers run left to right, so swapping them would exchange value and index.
    const std::int32_t value = x.popInt(), index = x.popInt();
    const vm::TypedRef array = x.popRef();
    storeTarget<std::int32_t>(x, vm::RefClass::PlainInts, index, array) = value;
}
void dastore(Exec& x, std::uint8_t) {
    const double value = x.popDouble();
    const std::int32_t index = x.popInt();
    const vm::TypedRef array = x.popRef();
    storeTarget<double>(x, vm::RefClass::PlainDoubles, index, array) = value;
}
void bastore(Exec& x, std::uint8_t) {
    const std::int32_t value = x.popInt(), index = x.popInt();
    const vm::TypedRef array = x.popRef();
    // Bools are stored as bytes holding 0 or 1, so an int such as 5 is stored as 1.
    storeTarget<std::uint8_t>(x, vm::RefClass::PlainBools, index, array) = value != 0 ? 1 : 0;
}
template <typename T>
void storeElement(Exec& x, vm::RefClass listClass, vm::RefClass elementClass, std::int32_t index,
                  const vm::TypedRef& array, const vm::TypedRef& value) {
    // Null may go into an array of any of the reference element types; otherwise the value's class
    // must be the array's element class, since the cast below does not test it.
    if (value.cls != elementClass && value.cls != vm::RefClass::Null)
        x.malformed(std::string("array store of ") + vm::refClassName(value.cls) + " into " +
                    vm::refClassName(listClass));
    storeTarget<T>(x, listClass, index, array) = vm::refAs<typename T::element_type>(value);
}
void aastore(Exec& x, std::uint8_t) {
    const vm::TypedRef value = x.popRef();
    const std::int32_t index = x.popInt();
    const vm::TypedRef array = x.popRef();
    using vm::RefClass;
    // One opcode serves all reference arrays, so the array's own class decides which element class
    // is accepted. Arrays of ints, doubles or bools end in the default case.
    switch (array.cls) {
    case RefClass::PlainStrings:
        return storeElement<vm::StringRef>(x, array.cls, RefClass::String, index, array, value);
    case RefClass::PlainFloatArrays:
        return storeElement<vm::FloatArrayRef>(x, array.cls, RefClass::FloatArray, index, array, value);
    case RefClass::PlainBoolArrays:
        return storeElement<vm::BoolArrayRef>(x, array.cls, RefClass::BoolArray, index, array, value);
    case RefClass::PlainStringArrays:
        return storeElement<vm::StringArrayRef>(x, array.cls, RefClass::StringArray, index, array, value);
    default: x.malformed(std::string("array store of a reference into ") + vm::refClassName(array.cls));
    }
}

// Takes an int or a reference. A double on top fails the tag test in popInt(), since doubles are
// removed with pop2.
void pop(Exec& x, std::uint8_t) {
    if (x.topTag() == TAG_REF)
        x.s.popRef();
    else
        x.popInt();
}
// A double is a single stack value here, so this removes one value and does not accept two ints.
void pop2(Exec& x, std::uint8_t) {
    x.popDouble();
}
// Copies an int or a reference. A double is refused by need() and has to be copied with dup2.
void dup(Exec& x, std::uint8_t) {
    if (x.topTag() == TAG_INT) {
        x.s.pushInt(x.s.ints.back());
    } else {
        x.need(TAG_REF);
        x.s.pushRef(x.s.refs.back());
    }
}
void dup2(Exec& x, std::uint8_t) {
    x.need(TAG_DOUBLE);
    x.s.pushDouble(x.s.doubles.back());
}

void darith(Exec& x, std::uint8_t op) {
    // The right operand was pushed last and is popped first: pushing 7 and then 2 makes DSUB give
    // 5. Division by zero raises no error but follows floating-point rules and gives an infinity
    // or NaN.
    const double b = x.popDouble(), a = x.popDouble();
    switch (op) {
    case B(Op::DADD): x.s.pushDouble(a + b); break;
    case B(Op::DSUB): x.s.pushDouble(a - b); break;
    case B(Op::DMUL): x.s.pushDouble(a * b); break;
    case B(Op::DDIV): x.s.pushDouble(a / b); break;
    default: x.s.pushDouble(std::fmod(a, b)); break; // drem: the sign of a
    }
}
void dneg(Exec& x, std::uint8_t) {
    x.need(TAG_DOUBLE);
    // Negates in place, so the tag stays as it is and nothing is popped. Zero becomes negative
    // zero.
    x.s.doubles.back() = -x.s.doubles.back();
}
void ilogic(Exec& x, std::uint8_t op) {
    const std::int32_t b = x.popInt(), a = x.popInt();
    x.s.pushInt(op == B(Op::IAND) ? (a & b) : op == B(Op::IOR) ? (a | b) : (a ^ b));
}
void d2i(Exec& x, std::uint8_t) {
    x.s.pushInt(vm::d2i(x.popDouble()));
}
// Pushes -1, 0 or 1 for a below, equal to or above b. NaN compares with nothing, so the opcode
// picks the answer: DCMPL gives -1 and DCMPG gives 1, which lets the following branch treat NaN as
// a failed comparison in either direction.
void dcmp(Exec& x, std::uint8_t op) {
    const double b = x.popDouble(), a = x.popDouble();
    if (std::isnan(a) || std::isnan(b))
        x.s.pushInt(op == B(Op::DCMPL) ? -1 : 1);
    else
        x.s.pushInt(a < b ? -1 : a > b ? 1 : 0);
}

// Conditional branches and goto: unsigned forward offsets from the opcode.
void ifzero(Exec& x, std::uint8_t op) {
    // Read whether or not the branch is taken, so that pc stands on the next instruction when
    // execution falls through.
    const std::uint32_t offset = x.u2();
    const std::int32_t v = x.popInt();
    bool taken = false;
    switch (op) {
    case B(Op::IFEQ): taken = v == 0; break;
    case B(Op::IFNE): taken = v != 0; break;
    case B(Op::IFLT): taken = v < 0; break;
    case B(Op::IFGE): taken = v >= 0; break;
    case B(Op::IFGT): taken = v > 0; break;
    default: taken = v <= 0; break;
    }
    // Told of both outcomes, and before the jump, so a branch that falls through is recorded too.
    x.p.trackBranch(taken);
    if (taken)
        x.jump(offset);
}
// The operand popped first is on the left of the comparison.
void ificmp(Exec& x, std::uint8_t op) {
    const std::uint32_t offset = x.u2();
    // After pushing 3 and then 5, t is 5 and u is 3, so IF_ICMPLT tests 5 < 3 and falls through.
    // Swapping the two pops would reverse the four ordering comparisons.
    const std::int32_t t = x.popInt(), u = x.popInt();
    bool taken = false;
    switch (op) {
    case B(Op::IF_ICMPEQ): taken = t == u; break;
    case B(Op::IF_ICMPNE): taken = t != u; break;
    case B(Op::IF_ICMPLT): taken = t < u; break;
    case B(Op::IF_ICMPGE): taken = t >= u; break;
    case B(Op::IF_ICMPGT): taken = t > u; break;
    default: taken = t <= u; break;
    }
    x.p.trackBranch(taken);
    if (taken)
        x.jump(offset);
}
void gotoShort(Exec& x, std::uint8_t) {
    x.jump(x.u2());
}
void ifnonnull(Exec& x, std::uint8_t) {
    // Unlike the other two-byte branches this offset is signed: 0xFFFB is -5 and jumps backwards.
    const std::int16_t offset = static_cast<std::int16_t>(x.u2());
    if (x.popRef().ptr != nullptr)
        x.jump(offset);
}
void gotoWide(Exec& x, std::uint8_t) {
    x.jump(x.s4());
}
void tableswitch(Exec& x, std::uint8_t) {
    const std::int32_t key = x.popInt();
    // The operands start at the next multiple of four after the opcode, counted from the start of
    // the code. An opcode at 5 has them at 8, one at 7 also at 8 without padding, and one at 8 has
    // them at 12.
    x.pc = (x.op + 4) & ~static_cast<std::size_t>(3);
    const std::int32_t fallback = x.s4(), low = x.s4(), high = x.s4();
    // A key outside low to high, both included, takes the default offset.
    if (key < low || key > high) {
        x.jump(fallback);
        return;
    }
    // pc now stands on the first table entry. With low 3 and key 5 it skips 8 bytes to the third
    // entry. The difference is taken in 64 bits because key minus low can exceed an int.
    x.pc += 4 * static_cast<std::size_t>(static_cast<std::int64_t>(key) - low);
    x.jump(x.s4());
}

void returnTyped(Exec& x, std::uint8_t op) {
    // Only tests that a value of the right kind is there. It stays on the stack while
    // returnFromCall() removes the frame.
    x.need(op == B(Op::IRETURN) ? TAG_INT : op == B(Op::DRETURN) ? TAG_DOUBLE : TAG_REF);
    x.p.returnFromCall();
    x.frameChanged = true;
}
void returnVoid(Exec& x, std::uint8_t) {
    x.p.returnFromCall();
    x.frameChanged = true;
}

void getstatic(Exec& x, std::uint8_t) {
    const std::uint32_t index = x.u2();
    // The index names either an enum constant, which is pushed directly, or a static field, whose
    // value is kept in the processor's scratch store and not in the rule file.
    if (const std::shared_ptr<LBC::Enum>* constant = x.p.lbc->enumConstantAt(static_cast<std::int32_t>(index)))
        x.s.pushRef(x.p.enumConstantRef(*constant));
    else
        x.p.lbc->getStatic(static_cast<std::int32_t>(index), x.s, *x.p.scratch);
}
void putstatic(Exec& x, std::uint8_t) {
    const std::uint32_t index = x.u2();
    // Called for its depth check alone: putStatic() reads the top tag itself but knows nothing of
    // the frame base.
    x.topTag();
    x.p.lbc->putStatic(static_cast<std::int32_t>(index), x.s, *x.p.scratch);
}

// The stack holds the rule index with the rule's arguments above it, and on top a count that is
// two more than the number of arguments. A count of 5 means three arguments, so four values must
// remain in the frame once the count is popped.
void createSuccessor(Exec& x) {
    const std::int32_t n = x.popInt();
    if (n < 2)
        x.malformed("successor call with a count of " + std::to_string(n) + ", below 2");
    const std::size_t arguments = static_cast<std::size_t>(n) - 2;
    // All checks come before anything is removed, as drop() and takeTopOf() below work on a bare
    // number of values and do not know the frame base.
    if (x.s.tags.size() - x.base < arguments + 1)
        x.malformed("pop below the frame base");
    // The rule index lies directly below the arguments: with 10 tags and 3 arguments it is at
    // position 6.
    if (x.s.tags[x.s.tags.size() - arguments - 1] != TAG_INT)
        x.malformed("the successor's rule index is not an int");
    if (x.p.shapeStack.empty())
        x.malformed("successor call without a current shape");
    const Shape& current = *x.p.shapeStack.back();
    // A shape without geometry elements yields no successor, but the arguments and the rule index
    // must still leave the stack, or the following instructions would find them there.
    if (!current.hasGeometryElements()) {
        x.s.drop(arguments);
        x.s.popInt();
        return;
    }
    auto successor = std::make_unique<Shape>(current, true);
    // The arguments lie above the rule index, so they have to be taken first; only then is the
    // index on top for popInt().
    successor->ruleArguments.takeTopOf(x.s, arguments);
    successor->ruleIndex = x.s.popInt();
    x.p.successors.push_back(std::move(successor));
    x.p.trackSuccessor(x.p.successors.size() - 1, x.p.successors.back()->ruleIndex);
}

void invokestatic(Exec& x, std::uint8_t) {
    const std::uint32_t index = x.u2();
    const LBC::CPEntry& e = x.entry(index);
    // Has to happen before call(), because the caller's frame is later resumed from its saved pc.
    // Without it the two index bytes would be run as instructions.
    x.sync();
    switch (e.kind) {
    case LBC::CPEntry::RULE_CALL:
        x.p.call(*e.ruleMethod());
        // The callee's frame is now on top. The flag makes the loop leave this method and load the
        // callee's code, so a rule call does not recurse in C++.
        x.frameChanged = true;
        break;
    case LBC::CPEntry::BUILTIN_CALL:
        // The dispatcher counts and checks the arguments against the frame before it pops.
        // The kind is known here: the payload is read without the accessor's call.
        x.p.dispatchBuiltin(x.s, *static_cast<const std::int32_t*>(e.payload));
        break;
    case LBC::CPEntry::CREATE_SHAPE: createSuccessor(x); break;
    default: {
        // The remaining kind is a selector conversion. invokeSelector() pops and casts its text
        // unchecked, so depth, tag and class are tested here.
        x.need(TAG_REF);
        if (x.s.refs.back().cls != vm::RefClass::String)
            x.malformed(std::string("selector text is a ") + vm::refClassName(x.s.refs.back().cls) + ", not a string");
        x.p.lbc->invokeSelector(static_cast<std::int32_t>(index), x.s);
        break;
    }
    }
}

std::size_t newLength(Exec& x) {
    const std::int32_t n = x.popInt();
    // Refused before the conversion to an unsigned size, where -1 would become an enormous length.
    // Zero is allowed. The context's maximum is applied before the array is allocated.
    if (n < 0)
        x.malformed("negative array length " + std::to_string(n));
    checkMaxArraySize(static_cast<std::uint64_t>(n),
                      static_cast<std::uint64_t>(x.p.derivationContext->getMaxArraySize()));
    return static_cast<std::size_t>(n);
}
template <typename T> void pushList(Exec& x, std::size_t n) {
    x.s.pushRef(vm::toRef(std::make_shared<vm::PlainArray<T>>(n)));
}
void newarray(Exec& x, std::uint8_t) {
    const std::uint32_t type = x.u1();
    const std::size_t n = newLength(x);
    // Type code 4 makes an array of bools, one byte each, 7 makes doubles, and the other codes
    // make ints.
    if (type == 4)
        pushList<std::uint8_t>(x, n);
    else if (type == 7)
        pushList<double>(x, n);
    else
        pushList<std::int32_t>(x, n);
}
void anewarray(Exec& x, std::uint8_t) {
    const std::int32_t kind = x.entry(x.u2()).kind;
    const std::size_t n = newLength(x);
    // The pool entry names the element class, not the class of the array: STRING_CLASS gives an
    // array of strings, and the default gives an array whose elements are string arrays.
    switch (kind) {
    case LBC::CPEntry::STRING_CLASS: pushList<vm::StringRef>(x, n); break;
    case LBC::CPEntry::FLOAT_ARRAY_CLASS: pushList<vm::FloatArrayRef>(x, n); break;
    case LBC::CPEntry::BOOL_ARRAY_CLASS: pushList<vm::BoolArrayRef>(x, n); break;
    default: pushList<vm::StringArrayRef>(x, n); break;
    }
}

constexpr std::array<Handler, 256> buildHandlers() {
    std::array<Handler, 256> h;
    // Each byte starts out as unhandled, so one that is not set below throws instead of calling
    // through an empty pointer.
    h.fill(&unhandled);
    auto set = [&h](Op op, Handler handler) { h[B(op)] = handler; };
    set(Op::ACONST_NULL, &aconstNull);
    for (Op op : {Op::ICONST_M1, Op::ICONST_0, Op::ICONST_1, Op::ICONST_2, Op::ICONST_3, Op::ICONST_4, Op::ICONST_5})
        set(op, &iconst);
    set(Op::DCONST_0, &dconst);
    set(Op::DCONST_1, &dconst);
    set(Op::BIPUSH, &bipush);
    set(Op::SIPUSH, &sipush);
    set(Op::LDC, &ldc);
    set(Op::LDC_W, &ldc);
    set(Op::LDC2_W, &ldc2w);
    set(Op::ILOAD, &iload<-1>);
    set(Op::DLOAD, &dload<-1>);
    set(Op::ALOAD, &aload<-1>);
    set(Op::ISTORE, &istore<-1>);
    set(Op::DSTORE, &dstore<-1>);
    set(Op::ASTORE, &astore<-1>);
    // The _0 to _3 forms must be consecutive opcodes. All four share one instance, which recovers
    // the local's number by subtracting its template argument from the opcode.
    for (std::size_t k = 0; k < 4; ++k) {
        h[B(Op::ILOAD_0) + k] = &iload<B(Op::ILOAD_0)>;
        h[B(Op::DLOAD_0) + k] = &dload<B(Op::DLOAD_0)>;
        h[B(Op::ALOAD_0) + k] = &aload<B(Op::ALOAD_0)>;
        h[B(Op::ISTORE_0) + k] = &istore<B(Op::ISTORE_0)>;
        h[B(Op::DSTORE_0) + k] = &dstore<B(Op::DSTORE_0)>;
        h[B(Op::ASTORE_0) + k] = &astore<B(Op::ASTORE_0)>;
    }
    set(Op::IASTORE, &iastore);
    set(Op::DASTORE, &dastore);
    set(Op::AASTORE, &aastore);
    set(Op::BASTORE, &bastore);
    set(Op::POP, &pop);
    set(Op::POP2, &pop2);
    set(Op::DUP, &dup);
    set(Op::DUP2, &dup2);
    for (Op op : {Op::DADD, Op::DSUB, Op::DMUL, Op::DDIV, Op::DREM})
        set(op, &darith);
    set(Op::DNEG, &dneg);
    for (Op op : {Op::IAND, Op::IOR, Op::IXOR})
        set(op, &ilogic);
    set(Op::D2I, &d2i);
    set(Op::DCMPL, &dcmp);
    set(Op::DCMPG, &dcmp);
    for (Op op : {Op::IFEQ, Op::IFNE, Op::IFLT, Op::IFGE, Op::IFGT, Op::IFLE})
        set(op, &ifzero);
    for (Op op : {Op::IF_ICMPEQ, Op::IF_ICMPNE, Op::IF_ICMPLT, Op::IF_ICMPGE, Op::IF_ICMPGT, Op::IF_ICMPLE})
        set(op, &ificmp);
    set(Op::GOTO, &gotoShort);
    set(Op::TABLESWITCH, &tableswitch);
    for (Op op : {Op::IRETURN, Op::DRETURN, Op::ARETURN})
        set(op, &returnTyped);
    set(Op::RETURN, &returnVoid);
    set(Op::GETSTATIC, &getstatic);
    set(Op::PUTSTATIC, &putstatic);
    set(Op::INVOKESTATIC, &invokestatic);
    set(Op::NEWARRAY, &newarray);
    set(Op::ANEWARRAY, &anewarray);
    set(Op::IFNONNULL, &ifnonnull);
    set(Op::GOTO_W, &gotoWide);
    return h;
}

// Built at compile time, so no run can meet it unfilled.
constexpr std::array<Handler, 256> HANDLERS = buildHandlers();

// The machine handles exactly the opcodes the table marks as executed, which the bytecode check
// admits.
constexpr bool handlersMatchTable() {
    // Bytes without a row count as not executed. Adding a handler without marking its row, or
    // marking a row without setting a handler, therefore stops the build.
    for (std::size_t op = 0; op < 256; ++op) {
        bool executed = false;
        for (const rules::OpcodeRow& row : rules::OPCODE_ROWS)
            if (B(row.opcode) == op)
                executed = row.executed;
        if (executed != (HANDLERS[op] != &unhandled))
            return false;
    }
    return true;
}
static_assert(handlersMatchTable());

} // namespace

void Processor::interpret() {
    if (frameStack.empty())
        return;
    NestingGuard nesting(*this);
    // Only the frame on top at entry, and those it calls, are run. With three frames at entry this
    // is 2, and the loop ends once that third frame has returned, leaving the lower two untouched.
    const std::size_t stopDepth = frameStack.size() - 1;
    Exec x{*this, operandStack};
    for (;;) {
        // Looked up again in each round, since a call or a return has changed which frame is on
        // top.
        CallFrame& frame = *frameStack.back();
        const LBC::RuleMethod& method = *frame.method;
        if (!method.isRule || method.code.empty())
            throw std::runtime_error("SPU: invalid method, aborting operation.");
        x.frame = &frame;
        x.code = method.code.data();
        x.size = method.code.size();
        x.pc = static_cast<std::size_t>(frame.pc);
        x.base = static_cast<std::size_t>(frame.base);
        x.frameChanged = false;
        while (!x.frameChanged) {
            // Tested before each opcode, so code that runs off its end is reported. op is moved
            // along first so that the message gives the offset of the end, not of the last
            // instruction.
            if (x.pc >= x.size) {
                x.op = x.pc;
                x.malformed("no return at end of code");
            }
            x.op = x.pc;
            const std::uint8_t opcode = x.code[x.pc++];
            // Saved before the handler runs, because a return handler may remove this frame and
            // the reference must not be used afterwards.
            frame.pc = static_cast<std::int64_t>(x.pc);
            HANDLERS[opcode](x, opcode);
        }
        if (frameStack.size() <= stopDepth)
            return;
    }
}

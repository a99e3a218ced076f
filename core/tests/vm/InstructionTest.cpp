// Instructions of the rule machine, one assembled method per case; results leave through the
// arguments of a successor shape.
#include "VmTestSupport.h"

#include "rules/EnumTable.h"
#include "util/mesh/CoreGeometry.h"

#include <cmath>
#include <limits>

using namespace vmtest;
using testsupport::RuleRunner;

namespace {

// Result of d2i for NaN and for values outside the int range, in place of the JVM's 0 for NaN and
// clamping to the nearest limit: 1e10 gives -2147483648, not 2147483647.
constexpr std::int32_t INT_MIN32 = std::numeric_limits<std::int32_t>::min();

struct IntCase {
    const char* name;
    std::string code; // pushes one int
    std::int32_t expected;
};

TEST(Interpreter, IntResults) {
    // The operands of bipush and sipush are read unsigned, so the byte for 200 does not become -56
    // as in the JVM. d2i drops the fraction before the range matters: 2147483647.5 becomes
    // 2147483647, which still fits. dcmpl and dcmpg differ only when an operand is NaN, giving -1
    // and 1.
    const IntCase cases[] = {
        {"bipush 200 is unsigned", "    bipush 200", 200},
        {"sipush 0xFFFF is unsigned", "    sipush 0xFFFF", 65535},
        {"iconst_m1", "    iconst_m1", -1},
        {"iconst_5", "    iconst_5", 5},
        {"ldc int", "    ldc 70000", 70000},
        {"ldc_w int", "    ldc_w 123456", 123456},
        {"iand", "    bipush 12\n    bipush 10\n    iand", 8},
        {"ior", "    bipush 12\n    bipush 10\n    ior", 14},
        {"ixor", "    bipush 12\n    bipush 10\n    ixor", 6},
        {"d2i 2.9", "    ldc2_w 2.9\n    d2i", 2},
        {"d2i -2.9", "    ldc2_w -2.9\n    d2i", -2},
        {"d2i NaN", "    ldc2_w nan\n    d2i", INT_MIN32},
        {"d2i 1e10", "    ldc2_w 1e10\n    d2i", INT_MIN32},
        {"d2i -1e10", "    ldc2_w -1e10\n    d2i", INT_MIN32},
        {"d2i inf", "    ldc2_w inf\n    d2i", INT_MIN32},
        {"d2i 2147483647.5", "    ldc2_w 2147483647.5\n    d2i", 2147483647},
        {"d2i -2147483648.5", "    ldc2_w -2147483648.5\n    d2i", INT_MIN32},
        {"dcmpl NaN", "    ldc2_w nan\n    dconst_1\n    dcmpl", -1},
        {"dcmpg NaN", "    ldc2_w nan\n    dconst_1\n    dcmpg", 1},
        {"dcmpg NaN second", "    dconst_1\n    ldc2_w nan\n    dcmpg", 1},
        {"dcmpl a < b", "    dconst_1\n    ldc2_w 2.0\n    dcmpl", -1},
        {"dcmpg a > b", "    ldc2_w 2.0\n    dconst_1\n    dcmpg", 1},
        {"dcmpl equal", "    dconst_1\n    dconst_1\n    dcmpl", 0},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.name);
        RuleRunner r(ruleFile(emit(c.code, 1)));
        const Processor& p = r.run("f");
        ASSERT_EQ(p.error, 0) << narrow(p.errorText);
        EXPECT_EQ(out(p).tags, (std::vector<std::int32_t>{0}));
        EXPECT_EQ(out(p).ints, (std::vector<std::int32_t>{c.expected}));
    }
}

// The result is compared exactly, so a new row needs operands and a result that binary floating
// point holds exactly, as 1.5 + 2.25 = 3.75 does.
struct DoubleCase {
    const char* name;
    std::string code; // pushes one double
    double expected;
};

TEST(Interpreter, DoubleResults) {
    // drem truncates the quotient toward zero: -7 / 3 gives -2, and -7 - (-2 * 3) = -1. With 7 and
    // -3 the quotient is also -2, and 7 - 6 = 1. Division by zero follows IEEE arithmetic and
    // gives infinity instead of failing the run.
    const DoubleCase cases[] = {
        {"dadd", "    ldc2_w 1.5\n    ldc2_w 2.25\n    dadd", 3.75},
        {"dsub is a - b", "    ldc2_w 1.5\n    ldc2_w 2.25\n    dsub", -0.75},
        {"dmul", "    ldc2_w 1.5\n    ldc2_w 2.0\n    dmul", 3.0},
        {"ddiv is a / b", "    ldc2_w 3.0\n    ldc2_w 2.0\n    ddiv", 1.5},
        {"ddiv by zero", "    dconst_1\n    dconst_0\n    ddiv", std::numeric_limits<double>::infinity()},
        {"drem has the sign of a", "    ldc2_w -7.0\n    ldc2_w 3.0\n    drem", -1.0},
        {"drem of a positive a", "    ldc2_w 7.0\n    ldc2_w -3.0\n    drem", 1.0},
        {"dneg", "    ldc2_w 2.5\n    dneg", -2.5},
        {"dconst_1", "    dconst_1", 1.0},
    };
    for (const DoubleCase& c : cases) {
        SCOPED_TRACE(c.name);
        RuleRunner r(ruleFile(emit(c.code, 1)));
        const Processor& p = r.run("f");
        ASSERT_EQ(p.error, 0) << narrow(p.errorText);
        EXPECT_EQ(out(p).tags, (std::vector<std::int32_t>{1}));
        ASSERT_EQ(out(p).doubles.size(), 1u);
        EXPECT_EQ(out(p).doubles[0], c.expected);
    }
}

TEST(Interpreter, PopAndDupGoByTag) {
    {
        RuleRunner r(ruleFile(emit("    iconst_3\n    dup", 2)));
        EXPECT_EQ(out(r.run("f")).ints, (std::vector<std::int32_t>{3, 3}));
    }
    {
        RuleRunner r(ruleFile(emit("    ldc \"s\"\n    dup", 2)));
        const OperandStack& o = out(r.run("f"));
        ASSERT_EQ(o.refs.size(), 2u);
        // dup copies the reference, not the string, so both entries point at one object.
        EXPECT_EQ(o.refs[0].ptr, o.refs[1].ptr);
        EXPECT_EQ(o.refs[0].cls, vm::RefClass::String);
        EXPECT_EQ(*vm::refAs<const std::wstring>(o.refs[1]), L"s");
    }
    {
        RuleRunner r(ruleFile(emit("    ldc2_w 2.5\n    dup2", 2)));
        EXPECT_EQ(out(r.run("f")).doubles, (std::vector<double>{2.5, 2.5}));
    }
    {
        // pop drops a reference by its tag, then an int; pop2 drops a double.
        RuleRunner r(
            ruleFile(emit("    iconst_1\n    iconst_2\n    ldc \"s\"\n    pop\n    pop\n    ldc2_w 1.0\n    pop2", 1)));
        // The stack first holds 1, 2 and s; the first pop takes s, the second takes 2, and pop2
        // takes the 1.0 pushed after them. The int 1 is left.
        const OperandStack& o = out(r.run("f"));
        EXPECT_EQ(o.tags, (std::vector<std::int32_t>{0}));
        EXPECT_EQ(o.ints, (std::vector<std::int32_t>{1}));
        EXPECT_TRUE(o.refs.empty());
    }
}

// A branch that pushes 1 when taken and 0 when not.
std::string branch(const std::string& setup, const std::string& instruction) {
    // The goto keeps the path that falls through from also running iconst_1, so both paths reach
    // done with one int, as emit is told to expect.
    return emit(setup + "\n    " + instruction + " yes\n    iconst_0\n    goto done\nyes:\n    iconst_1\ndone:", 1);
}

struct BranchCase {
    const char* name;
    std::string setup, instruction;
    std::int32_t taken;
};

TEST(Interpreter, ConditionalBranches) {
    // This operand order is the reverse of the JVM's, where the value pushed first is on the left.
    // The rows with equal operands pin down the boundary, for example 3 >= 3 is taken. The
    // one-operand forms compare the popped value with 0.
    const BranchCase cases[] = {
        // The operand popped first is on the left: 3 then 5 pushed asks 5 < 3.
        {"if_icmplt 3,5 not taken", "    iconst_3\n    iconst_5", "if_icmplt", 0},
        {"if_icmplt 5,3 taken", "    iconst_5\n    iconst_3", "if_icmplt", 1},
        {"if_icmpgt 3,5 taken", "    iconst_3\n    iconst_5", "if_icmpgt", 1},
        {"if_icmpge 5,3 not taken", "    iconst_5\n    iconst_3", "if_icmpge", 0},
        {"if_icmpge 3,3 taken", "    iconst_3\n    iconst_3", "if_icmpge", 1},
        {"if_icmple 3,5 not taken", "    iconst_3\n    iconst_5", "if_icmple", 0},
        {"if_icmpeq", "    iconst_2\n    iconst_2", "if_icmpeq", 1},
        {"if_icmpne", "    iconst_2\n    iconst_2", "if_icmpne", 0},
        {"ifeq 0", "    iconst_0", "ifeq", 1},
        {"ifne 0", "    iconst_0", "ifne", 0},
        {"iflt -1", "    iconst_m1", "iflt", 1},
        {"ifge -1", "    iconst_m1", "ifge", 0},
        {"ifgt 1", "    iconst_1", "ifgt", 1},
        {"ifle 1", "    iconst_1", "ifle", 0},
        {"ifnonnull of null", "    aconst_null", "ifnonnull", 0},
        {"ifnonnull of a string", "    ldc \"s\"", "ifnonnull", 1},
    };
    for (const BranchCase& c : cases) {
        SCOPED_TRACE(c.name);
        RuleRunner r(ruleFile(branch(c.setup, c.instruction)));
        const Processor& p = r.run("f");
        ASSERT_EQ(p.error, 0) << narrow(p.errorText);
        EXPECT_EQ(out(p).ints, (std::vector<std::int32_t>{c.taken}));
    }
}

// Filler that is never executed: n one-byte instructions.
std::string filler(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "    aconst_null\n";
    return s;
}

TEST(Interpreter, ShortBranchOffsetsAreUnsignedForward) {
    // From offset 0 (goto) and 1 (ifeq after iconst_0), 0x8004 reaches code at 32772 only when
    // read unsigned; read signed it would point before the code.
    for (const std::string head : {"    .bytes A78004\n", "    iconst_0\n    .bytes 998003\n"}) {
        SCOPED_TRACE(head);
        const int start = head.find("9980") != std::string::npos ? 1 : 0;
        // The filler length puts the emitted code at 32772 in both cases: 0 + 3 + 32769 for the
        // goto and 1 + 3 + 32768 for the ifeq, where 3 is the length of the branch. The ifeq
        // displacement is one less, as it counts from offset 1.
        RuleRunner r(ruleFile(head + filler(32772 - start - 3) + emit("    bipush 7", 1)));
        const Processor& p = r.run("f");
        ASSERT_EQ(p.error, 0) << narrow(p.errorText);
        EXPECT_EQ(out(p).ints, (std::vector<std::int32_t>{7}));
    }
}

TEST(Interpreter, SignedBackwardBranches) {
    {
        // A loop counting a double local to 5 with a backward goto_w.
        RuleRunner r(
            "class T\npool rule:f()V\nmethod f ()V\n  is-rule\n  local i D\n  code\n    dconst_0\n    dstore_0\n"
            "loop:\n    dload_0\n    dconst_1\n    dadd\n    dstore_0\n    dload_0\n    ldc2_w 5.0\n"
            "    dcmpl\n    ifge done\n    goto_w loop\ndone:\n" +
            emit("    dload_0", 1) + "    return\n  end\nend\n");
        // dcmpl yields -1 for 1.0 to 4.0, so goto_w jumps back; at 5.0 it yields 0 and ifge leaves
        // the loop.
        const Processor& p = r.run("f");
        ASSERT_EQ(p.error, 0) << narrow(p.errorText);
        EXPECT_EQ(out(p).doubles, (std::vector<double>{5.0}));
    }
    {
        // ifnonnull jumping back to offset 3.
        RuleRunner r(ruleFile("    goto check\ntarget:\n" + emit("    bipush 9", 1) +
                              "    return\ncheck:\n    ldc \"s\"\n"
                              "    ifnonnull target\n" +
                              emit("    bipush 1", 1)));
        // The opening goto takes three bytes, which puts target at 3. The return after the first
        // emit is essential: without it the code would reach check again and loop without end,
        // because the string is never null.
        const Processor& p = r.run("f");
        ASSERT_EQ(p.error, 0) << narrow(p.errorText);
        EXPECT_EQ(out(p).ints, (std::vector<std::int32_t>{9}));
    }
}

// Code that puts the rule index and the key on the stack and ends where the tableswitch starts:
// offset 3, 6 or 7.
std::string switchPrefix(int at, int key) {
    const std::string k = "    bipush " + std::to_string(key & 0xFF) + "\n";
    if (at == 3)
        return "    iconst_0\n" + k;
    // ldc2_w and pop2 fill four bytes and leave the stack as it was. With iconst_0 and a one-byte
    // key push the switch starts at 6; with the two-byte bipush used otherwise it starts at 7. The
    // iconst form works only for keys 0 to 5.
    if (at == 6)
        return "    ldc2_w 1.0\n    pop2\n    iconst_0\n    iconst_" + std::to_string(key) + "\n";
    return "    ldc2_w 1.0\n    pop2\n    iconst_0\n" + k;
}

// The operands begin at the next multiple of 4 after the opcode: a switch at 3 or 7 needs no
// padding, one at 6 needs one byte. Counting from the switch or from a memory address instead
// could read the jump table at the wrong place.
TEST(Interpreter, TableswitchAlignsItsOperandsFromTheStartOfTheCode) {
    struct Case {
        int at, key, expected;
    } cases[] = {{3, 0, 10}, {3, 2, 12}, {3, 3, 99}, {6, 1, 11}, {6, 0, 10}, {7, 2, 12}, {7, 5, 99}, {7, 1, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.at) + " " + std::to_string(c.key));
        // The prefix has already pushed the rule index, so each arm adds just the argument and the
        // successor call is written out here instead of through emit. Its count is the number of
        // arguments plus 2, hence 3.
        const std::string body = switchPrefix(c.at, c.key) +
                                 "    tableswitch 0 2 other zero one two\n"
                                 "zero:\n    bipush 10\n    goto done\n"
                                 "one:\n    bipush 11\n    goto done\n"
                                 "two:\n    bipush 12\n    goto done\n"
                                 "other:\n    bipush 99\n"
                                 "done:\n    bipush 3\n    invokestatic builtin:_$createShape()V\n";
        RuleRunner r(ruleFile(body));
        const Processor& p = r.run("f");
        ASSERT_EQ(p.error, 0) << narrow(p.errorText);
        EXPECT_EQ(out(p).ints, (std::vector<std::int32_t>{c.expected}));
    }
}

TEST(Interpreter, StaticsLiveInTheScratchStateAcrossRuns) {
    // Builds a value once per scratch state: 0 on the run that builds it, 1 on later runs.
    const std::string body = "    getstatic attr:cache:Ljava/lang/String;\n    ifnonnull have\n    ldc \"built\"\n"
                             "    putstatic attr:cache:Ljava/lang/String;\n" +
                             emit("    iconst_0", 1) + "    return\nhave:\n" + emit("    iconst_1", 1);
    RuleRunner r(ruleFile(body));
    ProcRunCache a, b;
    auto result = [&](ProcRunCache::Content* scratch) {
        const Processor& p = r.run("f", "()V", scratch);
        EXPECT_EQ(p.error, 0) << narrow(p.errorText);
        return out(p).ints.at(0);
    };
    EXPECT_EQ(result(&a.content), 0);
    EXPECT_EQ(result(&a.content), 1);
    EXPECT_EQ(result(&b.content), 0);
    EXPECT_EQ(result(nullptr), 0); // the processor's own scratch state
    EXPECT_EQ(result(nullptr), 1);
    // a still has its value after the runs on b and on the processor's own state.
    EXPECT_EQ(result(&a.content), 1);
    // A second processor with its own scratch state builds the value again.
    Processor other(r.context);
    other.run(r.shape, r.method("f"), nullptr, 1);
    EXPECT_EQ(out(other).ints, (std::vector<std::int32_t>{0}));
}

TEST(Interpreter, EnumConstantsAndSelectors) {
    RuleRunner r(
        ruleFile(emit("    getstatic enum:SplitAxis.y\n    ldc \"object.front\"\n    invokestatic selector:Comp", 2)));
    const Processor& p = r.run("f");
    ASSERT_EQ(p.error, 0) << narrow(p.errorText);
    const OperandStack& o = out(p);
    ASSERT_EQ(o.refs.size(), 2u);
    for (const vm::TypedRef& ref : o.refs)
        EXPECT_EQ(ref.cls, vm::RefClass::Enum);
    const auto constant = vm::refAs<const LBC::Enum>(o.refs[0]);
    EXPECT_EQ(constant->value, getEnumTable().lookup("SplitAxis", "y"));
    const auto selector = vm::refAs<const LBC::Enum>(o.refs[1]);
    // The dot of the selector text is replaced by $ before the lookup, and the constant keeps the
    // replaced name.
    EXPECT_EQ(selector->name, L"object$front");
    EXPECT_EQ(selector->value, getEnumTable().lookup("Comp", "object$front"));
    // Two equal negative results would pass the comparison above, so the sign is checked as well.
    EXPECT_GE(selector->value, 0);
}

TEST(Interpreter, SuccessorsCarryTheirArgumentsAndRuleIndex) {
    // The count 4 stands for two arguments plus 2. The call therefore takes 1.5 and a as arguments
    // and the 5 below them as the rule index, and it does not reach the 42. The emit after it adds
    // a successor with no arguments and rule index 0.
    RuleRunner r(ruleFile("    bipush 42\n    bipush 5\n    ldc2_w 1.5\n    ldc \"a\"\n    bipush 4\n"
                          "    invokestatic builtin:_$createShape()V\n" +
                          emit("", 0)));
    const Processor& p = r.run("f");
    ASSERT_EQ(p.error, 0) << narrow(p.errorText);
    ASSERT_EQ(p.successors.size(), 2u);
    EXPECT_EQ(p.successors[0]->ruleIndex, 5);
    EXPECT_EQ(p.successors[0]->ruleArguments.toStack().tags, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(p.successors[1]->ruleIndex, 0);
    EXPECT_TRUE(p.successors[1]->ruleArguments.empty());
    // The marker below stays where it was: the method leaves it as its value.
    EXPECT_EQ(p.operandStack.ints, (std::vector<std::int32_t>{42}));
}

TEST(Interpreter, SuccessorOnEmptyGeometryLeavesTheStackAsItWas) {
    RuleRunner r(ruleFile("    bipush 42\n    bipush 5\n    ldc2_w 1.5\n    ldc \"a\"\n    bipush 4\n"
                          "    invokestatic builtin:_$createShape()V"));
    r.shape.setGeometry(CoreGeometryRef(new CoreGeometry("empty", CoreGeometry::MeshList())));
    const Processor& p = r.run("f");
    ASSERT_EQ(p.error, 0) << narrow(p.errorText);
    EXPECT_TRUE(p.successors.empty());
    // The call still consumes its count, arguments and rule index when it creates nothing;
    // otherwise 5, 1.5 and a would pile up on the marker 42.
    EXPECT_EQ(p.operandStack.tags, (std::vector<std::int32_t>{0}));
    EXPECT_EQ(p.operandStack.ints, (std::vector<std::int32_t>{42}));
    EXPECT_TRUE(p.operandStack.refs.empty());
}

TEST(Interpreter, ArraysFillPlainLists) {
    // Each store consumes the array reference, the index and the value, so dup keeps a second
    // reference to pass on. The lists are filled in place through it.
    RuleRunner r(
        ruleFile(emit("    iconst_2\n    newarray int\n    dup\n    iconst_1\n    bipush 7\n    iastore\n"
                      "    iconst_1\n    newarray boolean\n    dup\n    iconst_0\n    iconst_5\n    bastore\n"
                      "    iconst_1\n    newarray double\n    dup\n    iconst_0\n    ldc2_w 2.5\n    dastore\n"
                      "    iconst_2\n    anewarray class:String\n    dup\n    iconst_0\n    ldc \"x\"\n    aastore",
                      4)));
    const Processor& p = r.run("f");
    ASSERT_EQ(p.error, 0) << narrow(p.errorText);
    const OperandStack& o = out(p);
    ASSERT_EQ(o.refs.size(), 4u);
    EXPECT_EQ(o.refs[0].cls, vm::RefClass::PlainInts);
    EXPECT_EQ(*vm::refAs<vm::PlainArray<std::int32_t>>(o.refs[0]), (std::vector<std::int32_t>{0, 7}));
    EXPECT_EQ(o.refs[1].cls, vm::RefClass::PlainBools);
    // The int 5 is stored in a boolean list as 1.
    EXPECT_EQ(*vm::refAs<vm::PlainArray<std::uint8_t>>(o.refs[1]), (std::vector<std::uint8_t>{1}));
    EXPECT_EQ(o.refs[2].cls, vm::RefClass::PlainDoubles);
    EXPECT_EQ(*vm::refAs<vm::PlainArray<double>>(o.refs[2]), (std::vector<double>{2.5}));
    EXPECT_EQ(o.refs[3].cls, vm::RefClass::PlainStrings);
    const auto& strings = *vm::refAs<vm::PlainArray<vm::StringRef>>(o.refs[3]);
    ASSERT_EQ(strings.size(), 2u);
    EXPECT_EQ(*strings[0], L"x");
    // A string element that was never stored to is null, not an empty string.
    EXPECT_EQ(strings[1], nullptr);
}

TEST(Interpreter, CallsReturnTheirValue) {
    // In s the double x takes slots 0 and 1, so the int k is read from slot 2.
    const std::string more = "method g ()D\n  code\n    ldc2_w 2.5\n    dreturn\n  end\nend\n"
                             "method v ()V\n  code\n    return\n  end\nend\n"
                             "method s (DI)I\n  params x k\n  code\n    iload_2\n    ireturn\n  end\nend\n";
    RuleRunner r(ruleFile(emit("    invokestatic rule:v()V\n    invokestatic rule:g()D\n    dconst_0\n    bipush 6\n"
                               "    invokestatic rule:s(DI)I",
                               2),
                          more));
    const Processor& p = r.run("f");
    ASSERT_EQ(p.error, 0) << narrow(p.errorText);
    EXPECT_EQ(out(p).tags, (std::vector<std::int32_t>{1, 0}));
    // Just g's 2.5 is left: the 0.0 passed to s went away with its frame, and v returned nothing.
    EXPECT_EQ(out(p).doubles, (std::vector<double>{2.5}));
    EXPECT_EQ(out(p).ints, (std::vector<std::int32_t>{6}));
    EXPECT_TRUE(p.frameStack.empty());
}

TEST(LBCMachine, CollectInitCallsWalksEveryInstructionForm) {
    // The walk has to step over instructions of different lengths, among them a padded tableswitch
    // and goto_w with its four-byte offset. One wrong length could make it read operands as
    // opcodes and lose the calls that follow.
    const std::string text = "class T\npool rule:_$init()V\n"
                             "method _$init ()V\n  code\n    iconst_1\n    tableswitch 0 1 a a b\na:\n"
                             "    invokestatic rule:A()V\n    goto_w b\nb:\n    sipush 1\n    pop\n"
                             "    invokestatic rule:B()V\n    dconst_1\n    invokestatic builtin:sqrt(D)D\n    pop2\n"
                             "    invokestatic rule:B()V\n    return\n  end\nend\n"
                             "method A ()V\n  code\n    return\n  end\nend\n"
                             "method B ()V\n  code\n    invokestatic rule:C()V\n    return\n  end\nend\n"
                             "method C ()V\n  code\n    return\n  end\nend\n";
    RuleRunner r(text);
    // The set starts with C to show that old content is dropped.
    std::set<const LBC::RuleMethod*> calls{&r.method("C")};
    r.lbc->collectInitCalls(calls);
    // B is called twice and appears once. C is called from B, not from _$init, and calls are not
    // followed further; the builtin call is no rule method and is left out.
    EXPECT_EQ(calls, (std::set<const LBC::RuleMethod*>{&r.method("A"), &r.method("B")}));
}

TEST(LBCMachine, FindMethodAndEnumTypeNames) {
    RuleRunner r(ruleFile("    ldc \"x\"\n    invokestatic selector:SplitAxis\n    pop"));
    EXPECT_NE(r.lbc->findMethod(L"f", L"()V"), nullptr);
    EXPECT_EQ(r.lbc->findMethod(L"f", L"(D)V"), nullptr);
    EXPECT_EQ(r.lbc->findMethod(L"f()", L"V"), r.lbc->findMethod(L"f", L"()V")); // one joined key
    EXPECT_EQ(r.lbc->getEnumTypeName(0), "SplitAxis");
    EXPECT_THROW(r.lbc->getEnumTypeName(1), std::runtime_error);
    EXPECT_THROW(r.lbc->getEnumTypeName(-1), std::runtime_error);
}

} // namespace

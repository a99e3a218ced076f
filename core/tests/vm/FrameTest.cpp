// Frames, runs, rule arguments and the text dumps.
#include "VmTestSupport.h"

#include "rules/BuiltinTable.h"

#include <sstream>

using namespace vmtest;
using testsupport::RuleRunner;

namespace {

// The two int parameters take slots 0 and 1, and the double local takes slots 2 and 3, so dload_2
// reads d.
const std::string TWO_INTS_AND_A_DOUBLE = "class T\npool rule:g(II)V\nmethod g (II)V\n  is-rule\n  params a b\n"
                                          "  local d D\n  code\n" +
                                          emit("    iload_0\n    iload_1\n    dload_2", 3) + "    return\n  end\nend\n";

TEST(Frames, LocalsLiveOnTheOperandStack) {
    RuleRunner r(TWO_INTS_AND_A_DOUBLE);
    Processor& p = r.processor;
    p.operandStack.pushDouble(-1.0); // an operand of the caller below the arguments
    p.operandStack.pushInt(7);
    p.operandStack.pushInt(9);
    p.call(r.method("g", "(II)V"));
    ASSERT_EQ(p.frameStack.size(), 1u);
    const CallFrame& frame = *p.frameStack.back();
    EXPECT_EQ(frame.argCount, 2);
    EXPECT_EQ(frame.localCount, 3);
    // One caller operand plus three locals: the frame's working operands start at height 4.
    EXPECT_EQ(frame.base, 4);
    EXPECT_EQ(frame.pc, 0);
    // Tag 0 marks an int and 1 a double. The last entry is the local d, which the call added with
    // the value 0.0.
    EXPECT_EQ(p.operandStack.tags, (std::vector<std::int32_t>{1, 0, 0, 1}));
    EXPECT_EQ(p.operandStack.doubles, (std::vector<double>{-1.0, 0.0}));
    // Slots 0 and 1 hold the ints' indices, slot 2 the double's, slot 3 is its second half.
    EXPECT_EQ(frame.localSlots, (std::vector<std::int64_t>{0, 1, 1, 0}));
    // Returning removes the arguments as well as the locals and leaves just the caller's -1.0.
    p.returnFromCall();
    EXPECT_TRUE(p.frameStack.empty());
    EXPECT_EQ(p.operandStack.tags, (std::vector<std::int32_t>{1}));

    // Run from a shape's rule arguments: the method sees both ints and 0.0.
    OperandStack arguments;
    arguments.pushInt(7);
    arguments.pushInt(9);
    r.shape.ruleArguments.assign(arguments);
    const Processor& run = r.run("g", "(II)V");
    ASSERT_EQ(run.error, 0) << narrow(run.errorText);
    EXPECT_EQ(out(run).ints, (std::vector<std::int32_t>{7, 9}));
    EXPECT_EQ(out(run).doubles, (std::vector<double>{0.0}));
}

TEST(Frames, PushFrameArgumentsCopiesTheArgumentsNotTheOtherLocals) {
    // h needs a parameter and another local of the same kind, a and k, so that copying too much
    // would show up in the ints.
    RuleRunner r("class T\npool rule:h(ID)V\nmethod h (ID)V\n  params a b\n  local s Ljava/lang/String;\n"
                 "  local k I\n  code\n    return\n  end\nend\n");
    Processor& p = r.processor;
    p.operandStack.pushInt(99);
    p.operandStack.pushInt(4);
    p.operandStack.pushDouble(2.5);
    p.call(r.method("h", "(ID)V"));
    p.operandStack.pushDouble(5.5); // a working operand of the frame
    p.operandStack.pushFrameArguments(*p.frameStack.back());
    // 99 belongs to the caller, 4 and 2.5 are the arguments, then come the locals s and k and the
    // working 5.5. The copies of 4 and 2.5 go on top; s and k are not copied, so there is still
    // one reference.
    EXPECT_EQ(p.operandStack.tags, (std::vector<std::int32_t>{0, 0, 1, 2, 0, 1, 0, 1}));
    EXPECT_EQ(p.operandStack.ints, (std::vector<std::int32_t>{99, 4, 0, 4}));
    EXPECT_EQ(p.operandStack.doubles, (std::vector<double>{2.5, 5.5, 2.5}));
    EXPECT_EQ(p.operandStack.refs.size(), 1u);
    p.operandStack.clear();
    p.frameStack.clear();
}

TEST(Frames, ARunOfAMethodWithoutBodyRunsNothing) {
    RuleRunner r(ruleFile("    invokestatic rule:Missing()V"));
    OperandStack arguments;
    // An argument on the shape makes the empty operand stack below meaningful: a run that loaded
    // it would leave it behind.
    arguments.pushInt(1);
    r.shape.ruleArguments.assign(arguments);
    const LBC::RuleMethod& missing = r.method("Missing");
    ASSERT_TRUE(missing.noBody);
    const Processor& p = r.run("Missing");
    // A rule without a body is not an error: the flag is set and error stays 0.
    EXPECT_TRUE(p.unknownRule);
    EXPECT_EQ(p.error, 0);
    EXPECT_TRUE(p.shapeStack.empty());
    EXPECT_TRUE(p.operandStack.empty());
    EXPECT_TRUE(p.frameStack.empty());
    // The next run starts clean.
    EXPECT_FALSE(r.run("f").unknownRule);
    EXPECT_EQ(r.processor.shapeStack.size(), 1u);
}

TEST(Frames, FormatRuleArguments) {
    OperandStack args;
    args.pushInt(1);
    args.pushDouble(2.5);
    args.pushRef(vm::toRef(std::make_shared<const std::wstring>(L"a")));
    // The list holds one code per parameter. For the same string, -1 prints the text, 1 prints [],
    // 7 prints nothing, and a missing code prints <?>. The int 1 prints as true.
    EXPECT_EQ(formatRuleArguments(args, {0, 0, -1}), L"(true, 2.5, a)");
    EXPECT_EQ(formatRuleArguments(args, {0, 0, 1}), L"(true, 2.5, [])");
    EXPECT_EQ(formatRuleArguments(args, {0, 0, 7}), L"(true, 2.5, )");
    EXPECT_EQ(formatRuleArguments(args, {0, 0}), L"(true, 2.5, <?>)");
    EXPECT_EQ(formatRuleArguments(OperandStack(), {}), L"()");

    // A null in a string parameter prints nothing.
    OperandStack withNull;
    withNull.pushInt(0);
    withNull.pushRef({});
    EXPECT_EQ(formatRuleArguments(withNull, {-1, -1}), L"(false, )");
}

TEST(Frames, OperandStackDump) {
    OperandStack s;
    std::wostringstream empty;
    s.dump(empty);
    EXPECT_EQ(empty.str(), L"OperandStack (0 entries):\n");

    const auto text = std::make_shared<const std::wstring>(L"t");
    s.pushInt(3);
    s.pushRef(vm::toRef(text));
    s.pushDouble(0.5);
    std::wostringstream os;
    // The dump goes from the top down, the reverse of the push order.
    s.dump(os);
    std::wostringstream expected;
    expected << L"OperandStack (3 entries):\n\tD\t0.5\n\tA\t" << static_cast<const void*>(text.get()) << L"\n\tI\t3\n";
    EXPECT_EQ(os.str(), expected.str());
}

TEST(Frames, ProcessorDumpAfterAFailure) {
    // f calls g with 2.5; g fails at its bad selector after a sqrt call was named.
    RuleRunner r(ruleFile("    ldc2_w 2.5\n    invokestatic rule:g(D)V",
                          "method g (D)V\n  code\n    ldc \"nope\"\n    invokestatic selector:Comp\n    return\n"
                          "  end\nend\n"));
    const Processor& p = r.run("f");
    ASSERT_EQ(p.error, -1);
    const LBC::RuleMethod& f = r.method("f");
    const LBC::RuleMethod& g = r.method("g", "(D)V");
    std::wostringstream expected;
    // Each pc is the offset after the last fetched instruction: in g, two bytes of ldc and three
    // of invokestatic give 5; in f, three of ldc2_w and three of invokestatic give 6. The
    // remaining operand is g's argument 2.5, as the selector text has been popped.
    expected << L"Processor:\n"
             << L"\terror :                      -1\n"
             << L"\tunknownRule:                 0\n"
             << L"\thasIntraOcclusionQuery:      0\n"
             << L"\toccluderShapes:              0\n"
             << L"\tframeStack:                  (2 entries):\n"
             << L"\t\t[1: " << g.cpIndex << L" [ g(D)V ] pc = 5 ]\n"
             << L"\t\t[0: " << f.cpIndex << L" [ f()V ] pc = 6 ]\n"
             << L"\toperandStack:      OperandStack (1 entries):\n\tD\t2.5\n"
             << L"\tshapeStack:        1\n"
             << L"\tderivationContext: " << static_cast<const void*>(r.context.get()) << L"\n"
             << L"\tpredecessorShape:  " << static_cast<const void*>(&r.shape) << L"\n"
             << L"\terror:             " << p.errorText << L"\n"
             << L"\tbuiltinOperation:  \n";
    std::wostringstream os;
    p.dump(os);
    EXPECT_EQ(os.str(), expected.str());

    // The failed run called no builtin, so the operation is set by hand to get a name into the
    // dump.
    r.processor.builtinOperation = findBuiltin("sqrt", "(D)D");
    std::wostringstream named;
    p.dump(named);
    EXPECT_NE(named.str().find(L"\tbuiltinOperation:  sqrt\n"), std::wstring::npos);
}

TEST(Frames, CurrentImportPrefixComesFromTheTopmostImportedMethod) {
    RuleRunner r("class T\nimport b /proj/rules/b.lbc\npool rule:a$b$R()V\npool rule:f()V\n"
                 "method a$b$R ()V\n  code\n    return\n  end\nend\n"
                 "method f ()V\n  code\n    return\n  end\nend\n");
    Processor& p = r.processor;
    // With no frame the shared empty prefix itself is returned; the pointers are compared.
    EXPECT_EQ(p.getCurrentImportPrefix(), LBC::emptyPrefix());
    p.call(r.method("a$b$R"));
    p.call(r.method("f"));
    // f is on top but not imported, so the search goes on down to a$b$R.
    EXPECT_EQ(*p.getCurrentImportPrefix(), L"proj");
    p.frameStack.clear();
}

} // namespace

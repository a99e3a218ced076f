// Failures of a run: the machine's own texts, malformed bytecode (one method per check), the call
// depth and the leftover frames logged at the next reset.
#include "VmTestSupport.h"

#include "mox/Log.h"
#include "testsupport/CapturingLogHandler.h"
#include "util/StackTrace.h"
#include "util/common/StringUtils.h"

using namespace vmtest;
using testsupport::RuleRunner;

namespace {

// The failure text of running f, asserting the run failed.
std::string failureOf(RuleRunner& r, const std::string& name = "f", const std::string& descriptor = "()V") {
    const Processor& p = r.run(name, descriptor);
    EXPECT_EQ(p.error, -1);
    return narrow(p.errorText);
}

struct FailureCase {
    const char* name;
    std::string text; // the whole file
    std::string expected;
};

// The locals must stand before the code line, so this builds its own file. The locals string must
// end in a newline, while body needs none, since the newline before the appended return is added
// here. Empty locals are allowed.
std::string withLocals(const std::string& locals, const std::string& body) {
    return "class T\npool rule:f()V\nmethod f ()V\n  is-rule\n" + locals + "  code\n" + body +
           "\n    return\n  end\nend\n";
}

// pc is a byte offset, not an instruction count: iconst_0 takes one byte, so an instruction right
// after it is reported at 1. The method is named without its descriptor.
std::string malformed(int pc, const std::string& reason, const std::string& method = "f") {
    return "SPU: malformed bytecode in method '" + method + "' at " + std::to_string(pc) + ": " + reason;
}

TEST(RunFailures, TheMachinesOwnTexts) {
    const std::string g = "method g ()V\n  local x F\n  code\n    return\n  end\nend\n";
    // Each row fails with a text of the machine itself, without the malformed-bytecode wrapper
    // that names a method and an offset. The last row relies on the default settings, where the
    // limit is 100000, so 100001 is the smallest size refused.
    const FailureCase cases[] = {
        {"invalid method (a local of an unsupported type)", ruleFile("    invokestatic rule:g()V", g),
         "SPU: invalid method, aborting operation."},
        {"a method without code", ruleFile("    invokestatic rule:e()V", "method e ()V\n  code\n  end\nend\n"),
         "SPU: invalid method, aborting operation."},
        {"unhandled opcode", ruleFile("    iconst_1\n    iconst_2\n    iadd\n    pop"), "VM : unhandled opcode."},
        {"nop is not executed either", ruleFile("    nop"), "VM : unhandled opcode."},
        {"invokestatic of a text entry", ruleFile("    invokestatic #1"),
         "SPU: illegal invokestatic cp index, aborting."},
        {"invokestatic of an attribute field", ruleFile("    invokestatic attr:h:D"),
         "SPU: illegal invokestatic cp index, aborting."},
        {"invokestatic past the pool", ruleFile("    invokestatic #60000"),
         "SPU: illegal invokestatic cp index, aborting."},
        {"newarray of longs", ruleFile("    iconst_1\n    newarray long\n    pop"), "not implemented!"},
        {"anewarray of split patterns", ruleFile("    iconst_1\n    anewarray class:SplitNode\n    pop"),
         "not implemented!"},
        {"putstatic of an int", ruleFile("    iconst_0\n    putstatic attr:s:I"),
         "lbc.set int field not implemented yet!"},
        {"putstatic of a double", ruleFile("    dconst_0\n    putstatic attr:s:D"),
         "lbc.set double field not implemented yet!"},
        {"bad selector", ruleFile("    ldc \"sideways\"\n    invokestatic selector:SplitAxis\n    pop"),
         "'sideways' is not a valid selector for SplitAxis. Aborting processor."},
        {"dotted bad selector keeps its dot", ruleFile("    ldc \"a.b\"\n    invokestatic selector:Comp\n    pop"),
         "'a.b' is not a valid selector for Comp. Aborting processor."},
        {"array over maxArraySize", ruleFile("    ldc 100001\n    newarray int\n    pop"),
         "Array size 100001 exceeds maximum size 100000"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        RuleRunner r(c.text);
        EXPECT_EQ(failureOf(r), c.expected);
    }
}

TEST(RunFailures, MalformedBytecodeOnePerCheck) {
    // p pops while its own frame is empty. In its row the caller f has already pushed an int, so
    // the pop would succeed if only the total stack height were checked instead of the frame base.
    const std::string g = "method g (D)V\n  code\n    return\n  end\nend\n"
                          "method p ()V\n  code\n    pop\n    return\n  end\nend\n"
                          "method q ()V\n  code\n    invokestatic builtin:sqrt(D)D\n    pop2\n    return\n  end\nend\n";
    // Numeric branch operands count from the start of the branch instruction. ifnonnull -5 stands
    // at 1 behind a one-byte aconst_null, so its target is 1 - 5 = -4; the switch default of 1000
    // at offset 1 gives 1001. A target must also be the first byte of an instruction: goto fills
    // bytes 0 to 2 and sipush 3 to 5, so 4 falls inside sipush. Wrong call arguments are reported
    // in the callee at 0, not at the call in the caller.
    const FailureCase cases[] = {
        {"operand past the end", "class T\npool rule:f()V\nmethod f ()V\n  code\n    .bytes 10\n  end\nend\n",
         malformed(0, "the operands run past the end of the code")},
        {"cut-off tableswitch", ruleFile("    iconst_0\n    .bytes AA000000"),
         malformed(1, "the operands run past the end of the code")},
        {"tableswitch low above high", ruleFile("    iconst_0\n    .bytes AA000000 00000010 00000001 00000000"),
         malformed(1, "tableswitch low is above high")},
        {"branch outside the code", ruleFile("    goto 100"),
         malformed(0, "branch target 100 is not an instruction of the code")},
        {"branch into an instruction", ruleFile("    goto 4\n    sipush 1\n    pop"),
         malformed(0, "branch target 4 is not an instruction of the code")},
        {"backward branch before the code", ruleFile("    aconst_null\n    ifnonnull -5"),
         malformed(1, "branch target -4 is not an instruction of the code")},
        {"switch target outside", ruleFile("    iconst_0\n    tableswitch 0 0 1000 4"),
         malformed(1, "branch target 1001 is not an instruction of the code")},
        {"ldc of a float", ruleFile("    ldc 2.5\n    pop"),
         malformed(0, "constant-pool entry 7 is no int or string constant")},
        {"ldc2_w of an int", ruleFile("    ldc2_w int:5\n    pop2"),
         malformed(0, "constant-pool entry 7 is no double constant")},
        {"local past the slots", ruleFile("    iload 5\n    pop"),
         malformed(0, "local slot 5 is outside the method's 0 slots")},
        {"local of another kind", withLocals("  local d D\n", "    iload_0\n    pop"),
         malformed(0, "local slot 0 holds no int local")},
        {"second half of a double", withLocals("  local d D\n", "    dload_1\n    pop2"),
         malformed(0, "local slot 1 holds no double local")},
        {"store to a reference local", withLocals("  local s Ljava/lang/String;\n", "    iconst_0\n    istore_0"),
         malformed(1, "local slot 0 holds no int local")},
        {"pop of an empty stack", ruleFile("    pop"), malformed(0, "pop below the frame base")},
        {"pop below the frame base", ruleFile("    iconst_0\n    invokestatic rule:p()V\n    pop", g),
         malformed(0, "pop below the frame base", "p")},
        {"pop of a double", ruleFile("    dconst_0\n    pop"),
         malformed(1, "expected an int on the stack, found a double")},
        {"dup of a double", ruleFile("    dconst_0\n    dup"),
         malformed(1, "expected a reference on the stack, found a double")},
        {"dadd of ints", ruleFile("    iconst_0\n    iconst_0\n    dadd"),
         malformed(2, "expected a double on the stack, found an int")},
        {"ifnonnull of an int", ruleFile("    iconst_0\n    ifnonnull 3"),
         malformed(1, "expected a reference on the stack, found an int")},
        {"dreturn of an int", withLocals("", "    iconst_0\n    dreturn"),
         malformed(1, "expected a double on the stack, found an int")},
        {"call with an argument of another kind", ruleFile("    iconst_0\n    invokestatic rule:g(D)V", g),
         malformed(0, "argument 1 is an int, not a double", "g")},
        {"call without its argument", ruleFile("    invokestatic rule:g(D)V", g),
         malformed(0, "the call has 0 operands for 1 arguments", "g")},
        {"negative array length", ruleFile("    iconst_m1\n    newarray int\n    pop"),
         malformed(1, "negative array length -1")},
        {"array index outside", ruleFile("    iconst_1\n    newarray int\n    iconst_1\n    iconst_0\n    iastore"),
         malformed(5, "array index 1 outside the array of 1")},
        {"int store into a bool list",
         ruleFile("    iconst_1\n    newarray boolean\n    iconst_0\n    iconst_1\n    iastore"),
         malformed(5, "array store into bool list, not into int list")},
        {"enum value into a string list",
         ruleFile(
             "    iconst_1\n    anewarray class:String\n    iconst_0\n    getstatic enum:SplitAxis.x\n    aastore"),
         malformed(8, "array store of enum value into string list")},
        {"successor count below 2", ruleFile("    iconst_0\n    iconst_1\n    invokestatic builtin:_$createShape()V"),
         malformed(2, "successor call with a count of 1, below 2")},
        {"successor without its operands",
         ruleFile("    iconst_0\n    iconst_4\n    invokestatic builtin:_$createShape()V"),
         malformed(2, "pop below the frame base")},
        {"selector of a null", ruleFile("    aconst_null\n    invokestatic selector:Comp\n    pop"),
         malformed(1, "selector text is a null, not a string")},
        {"no return at the end", "class T\npool rule:f()V\nmethod f ()V\n  code\n    iconst_0\n    pop\n  end\nend\n",
         malformed(2, "no return at end of code")},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        RuleRunner r(c.text);
        // The array rows show how the offset adds up: iconst_1 is at 0, newarray with its operand
        // at 1 and 2, two more constants at 3 and 4, so iastore is at 5. With anewarray, which has
        // two operand bytes, and a three-byte getstatic, the store moves to 8.
        EXPECT_EQ(failureOf(r), c.expected);
    }
}

TEST(RunFailures, BuiltinArgumentsAreCheckedAgainstTheFrameBeforeAnyPop) {
    // The dispatcher words the reason; the run fails as malformed code in the calling method, and
    // nothing was popped.
    const std::string q = "method q ()V\n  code\n    invokestatic builtin:sqrt(D)D\n    pop2\n    return\n  end\nend\n";
    // height is the number of operands expected to remain after the failure. The offset in prefix
    // is the byte after the three-byte call: 0 + 3 = 3 for a call at the start, and 1 + 3 = 4 when
    // iconst_0 comes first. In the second row q finds nothing in its own frame, though f left a
    // double below it, and that double must survive, hence height 1.
    const struct {
        const char* name;
        std::string text;
        std::string prefix;
        std::size_t height;
    } cases[] = {
        {"no argument", ruleFile("    invokestatic builtin:sqrt(D)D\n    pop2"), malformed(3, "builtin 'sqrt"), 0},
        {"below the frame base", ruleFile("    dconst_1\n    invokestatic rule:q()V\n    pop2", q),
         malformed(3, "builtin 'sqrt", "q"), 1},
        {"an int for a double", ruleFile("    iconst_0\n    invokestatic builtin:sqrt(D)D\n    pop2"),
         malformed(4, "builtin 'sqrt"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RuleRunner r(c.text);
        // rfind with position 0 can match only at the start, so this is a prefix test; the rest of
        // the reason is worded by the dispatcher and left open here.
        EXPECT_EQ(failureOf(r).rfind(c.prefix, 0), 0u);
        EXPECT_EQ(r.processor.operandStack.height(), c.height);
    }
}

TEST(RunFailures, ArraySizeLimit) {
    // The limit is inclusive: 5 elements pass a limit of 5, and 6 is the first count to throw.
    EXPECT_NO_THROW(checkMaxArraySize(5, 5));
    try {
        checkMaxArraySize(6, 5);
        ADD_FAILURE() << "6 elements passed a limit of 5";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Array size 6 exceeds maximum size 5");
    }
    // A limit of 0 or below admits only empty arrays.
    EnvironmentSettings settings;
    // A negative limit acts as 0, which is why the message below names 0 and not -3.
    settings.maxArraySize = -3;
    RuleRunner r(ruleFile("    iconst_0\n    newarray int\n    pop\n    iconst_1\n    newarray int\n    pop"),
                 settings);
    EXPECT_EQ(failureOf(r), "Array size 1 exceeds maximum size 0");
}

TEST(RunFailures, TheVerdictIsMadeOnceAndKeptInTheRuleFile) {
    RuleRunner r(ruleFile("    goto 100"));
    const std::string& first = r.lbc->getBytecodeVerdict(r.method("f"));
    EXPECT_EQ(first, malformed(0, "branch target 100 is not an instruction of the code"));
    // Equal addresses show that the second call returned the stored string; equal text alone would
    // also hold for a verdict computed again.
    EXPECT_EQ(&r.lbc->getBytecodeVerdict(r.method("f")), &first);
    RuleRunner sound(ruleFile(""));
    EXPECT_EQ(sound.lbc->getBytecodeVerdict(sound.method("f")), "");
}

// A machine reads the sound verdict of the file's own method once; a record that is not the file's
// own is checked at every call, even at the pool index of a method the machine has verified.
TEST(RunFailures, AForeignRecordIsCheckedAtEveryCallAfterTheOwnOneWasVerified) {
    RuleRunner r(ruleFile(""));
    ASSERT_EQ(r.run("f").error, 0) << narrow(r.processor.errorText);
    // The copy keeps f's pool index but is a separate object, so changing its code leaves the
    // file's own record intact.
    LBC::RuleMethod foreign = r.method("f");
    foreign.code = RuleRunner(ruleFile("    goto 100")).method("f").code;
    // The second pass shows that a first check of the foreign record is not remembered as a pass
    // for that pool index.
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        r.processor.run(r.shape, foreign, nullptr, 1);
        EXPECT_EQ(r.processor.error, -1);
        EXPECT_EQ(narrow(r.processor.errorText), malformed(0, "branch target 100 is not an instruction of the code"));
    }
    // The earlier failures must not stick: the file's own method still runs, and the run clears
    // the error.
    EXPECT_EQ(r.run("f").error, 0) << narrow(r.processor.errorText);
}

TEST(RunFailures, CallDepthStopsAtTheLimitAndLeftoverFramesAreLoggedAtTheNextReset) {
    // f calls itself without a condition, so only the depth limit can end the run; the return is
    // never reached.
    const std::string recursive = "class T\npool rule:f()V\nmethod f ()V\n  code\n    invokestatic rule:f()V\n"
                                  "    return\n  end\nend\n";
    {
        RuleRunner r(recursive);
        EXPECT_EQ(failureOf(r), "SPU: max function call depth of 1024 reached! Aborting.");
        // The call that exceeds the limit adds no frame, so exactly 1024 stay behind, the frame of
        // the first f included.
        EXPECT_EQ(r.processor.frameStack.size(), 1024u);

        // The handler is created after the failing run, so it sees just the messages of reset and
        // the count of one below is exact.
        testsupport::CapturingLogHandler log;
        r.processor.reset();
        EXPECT_TRUE(r.processor.frameStack.empty());
        const std::vector<std::wstring> messages = log.messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], L"SPU frame stack not empty after run, check LumoErrors!");
    }
    {
        EnvironmentSettings settings;
        // With a limit of 3, the run's own frame and two nested calls fit; the third nested call
        // is refused.
        settings.maxFuncCallDepth = 3;
        RuleRunner r(recursive, settings);
        EXPECT_EQ(failureOf(r), "SPU: max function call depth of 3 reached! Aborting.");
        EXPECT_EQ(r.processor.frameStack.size(), 3u);
    }
}

TEST(RunFailures, NestedInterpretationsStopAt1024) {
    RuleRunner r(ruleFile(""));
    // Each guard holds one nesting level for as long as it lives, so the vector keeps them alive
    // to fill the limit.
    std::vector<std::unique_ptr<Processor::NestingGuard>> guards;
    for (int i = 0; i < Processor::MAX_NESTED_INTERPRETATIONS; ++i)
        guards.push_back(std::make_unique<Processor::NestingGuard>(r.processor));
    try {
        Processor::NestingGuard one(r.processor);
        ADD_FAILURE() << "the 1025th nesting was admitted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "SPU: max nested rule application depth of 1024 reached! Aborting.");
    }
    // Giving back one level must be enough to admit a new guard. Had the refused attempt kept its
    // count, the total would still be 1024 after this pop and the next guard would be refused as
    // well.
    guards.pop_back();
    EXPECT_NO_THROW(Processor::NestingGuard again(r.processor));
}

TEST(RunFailures, RuntimeErrorsWithATraceAndTheLogLine) {
    // A selector type that the enum table lacks fails inside the table with a traced error.
    RuleRunner r(ruleFile("    ldc \"x\"\n    invokestatic selector:NoSuchType\n    pop"));
    testsupport::CapturingLogHandler log;
    const Processor& p = r.run("f");
    EXPECT_EQ(p.error, -1);
    // errorText joins the message and the trace with a newline, while the log line checked below
    // carries the message alone, in quotes. The trace part is compared with what the shared
    // StackTrace instance still holds after the run.
    EXPECT_EQ(p.errorText, L"No enum 'NoSuchType' found in map!\n" +
                               util::StringUtils::toOSWide(util::StackTrace::instance().getText()));
    const std::vector<std::wstring> messages = log.messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), L"Processor::run() failed, exception caught: 'No enum 'NoSuchType' found in map!'");
    // Frames stay until the next reset; the scratch state is restored all the same.
    EXPECT_EQ(p.frameStack.size(), 1u);
    ProcRunCache own;
    EXPECT_EQ(r.processor.run(r.shape, r.method("f"), &own.content, 1), r.processor.scratch);
}

} // namespace

// Value builtins called from assembled rules through the generated dispatcher: argument order,
// the float-checked and unchecked pops, the pushed type and the rule-error prefix.
#include "../vm/VmTestSupport.h"

#include "values/SharedValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vmtest;
using testsupport::RuleRunner;

namespace {

std::vector<std::wstring> messages(const Processor& p) {
    std::vector<std::wstring> out;
    for (const auto& e : p.lumoErrors)
        out.push_back(e->getMessage());
    return out;
}

// Uses EXPECT because the fatal ASSERT macros need a function returning void. A failed run is
// reported here but the caller continues, so callers check sizes or use at() before reading
// results.
const Processor& runOk(RuleRunner& r) {
    const Processor& p = r.run("f");
    EXPECT_EQ(p.error, 0) << narrow(p.errorText);
    return p;
}

// The cast is unchecked, so T must match the class of the pushed reference; a missing index throws
// from at().
template <typename T> std::shared_ptr<const T> refAt(const OperandStack& o, std::size_t i) {
    return std::static_pointer_cast<const T>(o.refs.at(i).ptr);
}

TEST(DispatchedMath, ArgumentOrderAndWarningsWithTheirPrefix) {
    // The operands are chosen so that swapped arguments show: atan2(1, 0) is 90 but atan2(0, 1) is
    // 0, and pow(2, 10) is 1024 but pow(10, 2) is 100.
    RuleRunner r(ruleFile(emit("    ldc2_w 1.0\n    ldc2_w 0.0\n    invokestatic builtin:atan2(DD)D\n"
                               "    ldc2_w 2.0\n    ldc2_w 10.0\n    invokestatic builtin:pow(DD)D\n"
                               "    ldc2_w -4.0\n    invokestatic builtin:sqrt(D)D\n"
                               "    ldc2_w 1.5\n    invokestatic builtin:acos(D)D\n"
                               "    ldc2_w 30.0\n    invokestatic builtin:sin(D)D",
                               5)));
    const Processor& p = runOk(r);
    const OperandStack& o = out(p);
    ASSERT_EQ(o.doubles.size(), 5u);
    EXPECT_EQ(o.doubles[0], 90);
    EXPECT_EQ(o.doubles[1], 1024);
    // A domain error yields NaN and a warning but does not stop the run, so the later calls still
    // deliver their results.
    EXPECT_TRUE(std::isnan(o.doubles[2]));
    EXPECT_TRUE(std::isnan(o.doubles[3]));
    EXPECT_EQ(o.doubles[4], 0.49999999999999994);
    // The whole list is compared, so the warnings must come in call order and the three calls with
    // valid arguments must add none.
    EXPECT_EQ(messages(p),
              (std::vector<std::wstring>{
                  L"[Method: 'f'] sqrt(): Invalid argument: -4.000000. Returning NaN. Argument must not be negative.",
                  L"[Method: 'f'] acos(): Invalid argument: 1.500000. Returning NaN. Argument must be in [-1,1].",
              }));
}

// One row per checked or unchecked argument: a NaN warns with its position, or reaches the body.
TEST(DispatchedValues, FloatCheckRowByRow) {
    // Positions count from 1 and include the string arguments, so the first number of substring is
    // parameter 2 and that of find is parameter 3. Infinity is replaced by 0 just like NaN, as the
    // ln row shows. The rows without a warning are calls that can do something meaningful with
    // NaN, such as testing it or turning it into text.
    const struct {
        const char* code;       // leaves one operand of any kind
        const wchar_t* warning; // null: no warning
    } cases[] = {
        {"    ldc2_w nan\n    invokestatic builtin:sin(D)D",
         L"[Method: 'f'] sin(): parameter 1 is NaN, replacing it with 0."},
        {"    ldc2_w nan\n    invokestatic builtin:isnan(D)Z", nullptr},
        {"    ldc2_w nan\n    invokestatic builtin:isNull(D)Z", nullptr},
        {"    ldc2_w nan\n    invokestatic builtin:str(D)Ljava/lang/String;", nullptr},
        {"    ldc \"x\"\n    ldc2_w nan\n    invokestatic builtin:_$add(Ljava/lang/String;D)Ljava/lang/String;",
         nullptr},
        {"    ldc \"abc\"\n    ldc2_w nan\n    ldc2_w 2.0\n    invokestatic "
         "builtin:substring(Ljava/lang/String;DD)Ljava/lang/String;",
         L"[Method: 'f'] substring(): parameter 2 is NaN, replacing it with 0."},
        {"    ldc \"abc\"\n    ldc \"b\"\n    ldc2_w nan\n    invokestatic "
         "builtin:find(Ljava/lang/String;Ljava/lang/String;D)D",
         L"[Method: 'f'] find(): parameter 3 is NaN, replacing it with 0."},
        {"    ldc2_w nan\n    ldc2_w 1.0\n    invokestatic "
         "builtin:_$createSequenceFloatArray(DD)Lcom/vorn/rx/FloatArray;",
         L"[Method: 'f'] _$createSequenceFloatArray(): parameter 1 is NaN, replacing it with 0."},
        {"    ldc2_w nan\n    invokestatic builtin:floor(D)D",
         L"[Method: 'f'] floor(): parameter 1 is NaN, replacing it with 0."},
        {"    ldc2_w inf\n    invokestatic builtin:ln(D)D",
         L"[Method: 'f'] ln(): parameter 1 is INF, replacing it with 0."},
        {"    ldc2_w nan\n    invokestatic builtin:bool(D)Z", nullptr},
    };
    for (const auto& c : cases) {
        // A new runner for each row keeps the warnings of one case out of the next.
        RuleRunner r(ruleFile(emit(c.code, 1)));
        const Processor& p = runOk(r);
        if (c.warning)
            EXPECT_EQ(messages(p), (std::vector<std::wstring>{c.warning})) << c.code;
        else
            EXPECT_TRUE(messages(p).empty()) << c.code;
    }
}

// Leaves a float array of one row holding 1 and 2. It is plain instruction text, so it can be
// inserted wherever a call expects that array as its next argument.
const char* const FLOATS_1_2 = "    iconst_2\n    newarray double\n    dup\n    iconst_0\n    dconst_1\n    dastore\n"
                               "    dup\n    iconst_1\n    ldc2_w 2.0\n    dastore\n    iconst_1\n"
                               "    invokestatic builtin:_$createArray([DI)Lcom/vorn/rx/FloatArray;\n";

TEST(DispatchedOperators, ScalarFirstFormsKeepTheirOrder) {
    // Each call gives another result with its operands swapped: 10 - {1, 2} is {9, 8} and not {-9,
    // -8}, and "B" sorts before "a" because uppercase letters have the lower character codes.
    RuleRunner r(ruleFile(
        emit(std::string("    ldc2_w 10.0\n") + FLOATS_1_2 +
                 "    invokestatic builtin:_$dot_sub(DLcom/vorn/rx/FloatArray;)Lcom/vorn/rx/FloatArray;\n"
                 "    ldc \"B\"\n    ldc \"a\"\n    invokestatic builtin:_$lt(Ljava/lang/String;Ljava/lang/String;)Z\n"
                 "    iconst_1\n    ldc \"x\"\n    invokestatic builtin:_$add(ZLjava/lang/String;)Ljava/lang/String;",
             3)));
    const Processor& p = runOk(r);
    const OperandStack& o = out(p);
    ASSERT_EQ(o.refs.size(), 2u);
    EXPECT_EQ(o.refs[0].cls, vm::RefClass::FloatArray);
    EXPECT_EQ(refAt<RX::FloatArray>(o, 0)->getData(), (std::vector<double>{9, 8}));
    EXPECT_EQ(o.ints, (std::vector<std::int32_t>{1}));
    // The string is the third result but the second reference, since the comparison result goes to
    // the int list. The bool operand is pushed as the int 1 and still reads as "true", because the
    // descriptor says Z.
    EXPECT_EQ(o.refs[1].cls, vm::RefClass::String);
    EXPECT_EQ(*refAt<std::wstring>(o, 1), L"truex");
}

TEST(DispatchedOperators, DimensionMismatchEndsTheRun) {
    // The empty array is the second operand, which fixes the order of the sizes in the message.
    // The closing pop keeps the code balanced had the addition returned a value.
    RuleRunner r(ruleFile(
        std::string(FLOATS_1_2) +
        "    invokestatic builtin:floatArray()Lcom/vorn/rx/FloatArray;\n"
        "    invokestatic builtin:_$dot_add(Lcom/vorn/rx/FloatArray;Lcom/vorn/rx/FloatArray;)Lcom/vorn/rx/FloatArray;\n"
        "    pop"));
    const Processor& p = r.run("f");
    // Unlike a domain warning, a size mismatch is fatal: the run reports -1 and the text arrives
    // without the method prefix.
    EXPECT_EQ(p.error, -1);
    EXPECT_EQ(narrow(p.errorText), "Array dimensions do not match: (1x2) vs. (0x0)");
}

TEST(DispatchedArrays, LiteralsIndexingAndTheSizeLimit) {
    // Two index reads and one text conversion, each on its own copy of the array because the calls
    // consume their operand.
    RuleRunner r(
        ruleFile(emit(std::string(FLOATS_1_2) +
                          "    ldc2_w 1.5\n"
                          "    invokestatic builtin:_$item(Lcom/vorn/rx/FloatArray;D)D\n" +
                          FLOATS_1_2 + "    ldc2_w nan\n    invokestatic builtin:_$item(Lcom/vorn/rx/FloatArray;D)D\n" +
                          FLOATS_1_2 + "    invokestatic builtin:str(Lcom/vorn/rx/FloatArray;)Ljava/lang/String;",
                      3)));
    const Processor& p = runOk(r);
    const OperandStack& o = out(p);
    // The valid indices are 0 and 1. An index outside them reads as 0 and raises neither a warning
    // nor an error.
    EXPECT_EQ(o.doubles, (std::vector<double>{0, 0})); // 1.5 rounds to 2, past the end; NaN unchecked
    EXPECT_TRUE(messages(p).empty());
    EXPECT_EQ(*refAt<std::wstring>(o, 0), L"(2)[1,2]");

    EnvironmentSettings small;
    small.maxArraySize = 1;
    // The limit counts elements, so two values in one row already exceed a maximum of 1, and the
    // run ends while the literal is being built.
    RuleRunner limited(ruleFile(std::string(FLOATS_1_2) + "    pop"), small);
    const Processor& q = limited.run("f");
    EXPECT_EQ(q.error, -1);
    EXPECT_EQ(narrow(q.errorText), "Array size 2 exceeds maximum size 1");
}

TEST(DispatchedStrings, SubstringOrderAndTheRegexErrorPrefix) {
    RuleRunner r(ruleFile(
        emit("    ldc \"abcdef\"\n    dconst_1\n    ldc2_w 3.0\n"
             "    invokestatic builtin:substring(Ljava/lang/String;DD)Ljava/lang/String;\n"
             "    ldc \"a(b\"\n    ldc \"$(\"\n"
             "    invokestatic builtin:splitString(Ljava/lang/String;Ljava/lang/String;)Lcom/vorn/rx/StringArray;",
             2)));
    const Processor& p = runOk(r);
    const OperandStack& o = out(p);
    EXPECT_EQ(*refAt<std::wstring>(o, 0), L"bc");
    // The bad pattern still pushes an array of the declared type, only with no rows, so the rule
    // can go on.
    EXPECT_EQ(o.refs[1].cls, vm::RefClass::StringArray);
    EXPECT_EQ(refAt<RX::StringArray>(o, 1)->getRows(), 0u);
    const auto m = messages(p);
    ASSERT_EQ(m.size(), 1u);
    // Searching backwards from position 0 tests for a prefix. Only the prefix is compared, which
    // leaves the wording of the regex error free to differ.
    EXPECT_EQ(m[0].rfind(L"[Method: 'f'] splitString(): ", 0), 0u) << narrow(m[0]);
}

TEST(DispatchedPrint, ArraysPrintTheirTextAndReturnThemselves) {
    RuleRunner r(ruleFile(emit(std::string(FLOATS_1_2) +
                                   "    invokestatic builtin:print(Lcom/vorn/rx/FloatArray;)Lcom/vorn/rx/FloatArray;\n"
                                   "    iconst_1\n    invokestatic builtin:print(Z)Z",
                               2)));
    const Processor& p = runOk(r);
    // Each print ends its text with a newline, and the bool prints as a word although it travels
    // as the int 1 and is returned as such.
    EXPECT_EQ(p.printOutput, L"(2)[1,2]\ntrue\n");
    EXPECT_EQ(out(p).ints, (std::vector<std::int32_t>{1}));
}

} // namespace

namespace {

TEST(DispatchedRandom, ShapeGeneratorDrawsOncePerCall) {
    RuleRunner r(ruleFile(emit("    invokestatic builtin:rand()D\n    ldc2_w 10.0\n    invokestatic builtin:rand(D)D\n"
                               "    dconst_1\n    invokestatic builtin:p(D)Z",
                               3)));
    // With the state at 0 the first draw can be worked out by hand: (0 * 4096 + 150889) % 714025 =
    // 150889, divided by 714024.
    r.shape.random.seed = 0;
    r.shape.random.state = 0;
    const Processor& p = runOk(r);
    const OperandStack& o = out(p);
    ASSERT_EQ(o.doubles.size(), 2u);
    EXPECT_EQ(o.doubles[0], 0.21132202446460724);
    // The second state follows from the first, 560608, so rand(10) gives about 7.85. If a call
    // drew twice, this value would not match.
    const std::uint32_t second = (4096u * 150889u + 150889u) % 714025u;
    // The quotient is taken in single precision and only then widened and scaled; dividing in
    // double would change the last digits and break the exact comparison.
    EXPECT_EQ(o.doubles[1], static_cast<double>(static_cast<float>(second) / 714024.f) * 10);
    // The third draw, about 0.136, lies below 1, so p(1) is true here.
    EXPECT_EQ(o.ints, (std::vector<std::int32_t>{1}));
}

// The initialiser methods "a" and "b" each draw from their own generator, whatever order "_$init"
// calls them in.
std::string initFile(const char* first, const char* second) {
    const std::string drawer = "  code\n    invokestatic builtin:rand()D\n    invokestatic builtin:rand()D\n    dadd\n"
                               "    dreturn\n  end\nend\n";
    return std::string("class T\npool rule:_$init()V\npool rule:a()D\npool rule:b()D\n") +
           "method _$init ()V\n  code\n    iconst_0\n    invokestatic rule:" + first +
           "()D\n    invokestatic rule:" + second +
           "()D\n    bipush 4\n    invokestatic builtin:_$createShape()V\n    return\n  end\nend\n" + "method a ()D\n" +
           drawer + "method b ()D\n" + drawer;
}

TEST(DispatchedRandom, InitialiserMethodsDrawTheirOwnSequences) {
    RuleRunner ab(initFile("a", "b")), ba(initFile("b", "a"));
    const Processor& p = ab.run("_$init", "()V", nullptr, 0);
    ASSERT_EQ(p.error, 0) << narrow(p.errorText);
    const Processor& q = ba.run("_$init", "()V", nullptr, 0);
    ASSERT_EQ(q.error, 0) << narrow(q.errorText);
    const auto& x = out(p).doubles;
    const auto& y = out(q).doubles;
    ASSERT_EQ(x.size(), 2u);
    ASSERT_EQ(y.size(), 2u);
    // The results are compared crosswise because the second class calls the methods in reverse.
    // With one shared generator the first call would get the same draws in both classes, and x[0]
    // would equal y[0] instead.
    EXPECT_EQ(x[0], y[1]); // a
    EXPECT_EQ(x[1], y[0]); // b
    // Without this, two generators with equal sequences would also pass the crosswise checks.
    EXPECT_NE(x[0], x[1]);
}

} // namespace

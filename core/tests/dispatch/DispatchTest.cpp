// The builtin dispatcher on assembled rules: argument conversions, the float check and its
// exemptions, result pushes, the rows without a body, out-of-range ids and argument faults.
// Results leave a rule through a successor call (a kind-5 call carries any operand out).
#include "DispatchTestSupport.h"

#include "rules/LBC.h"
#include "shape/Shape.h"
#include "values/OperandStack.h"
#include "vm/BuiltinOperands.h"
#include "vm/Processor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using dispatchtest::outOperands;
using dispatchtest::runner;
using dispatchtest::startRule;

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

// Takes the values by copy and moves them into shared read-only storage, so a test can keep its
// reference and look at the array again after the rule has run.
vm::FloatArrayRef floatArray(std::vector<double> values) {
    return std::make_shared<const RX::FloatArray>(std::make_shared<const std::vector<double>>(std::move(values)), 1);
}

TEST(Dispatch, SqrtOfNaNWarnsAndComputesWithZero) {
    // The leading iconst_0 is the rule index for the closing successor call, and the last argument
    // of startRule is the number of results that call carries out. The second argument of runner
    // is the float check mode: 2 warns and replaces, 1 aborts, 0 checks nothing.
    auto r = runner(startRule("()V", "    iconst_0\n    ldc2_w nan\n    invokestatic builtin:sqrt(D)D\n", 1), 2);
    Processor& p = r->run("Start");
    ASSERT_EQ(p.error, 0) << p.errorText;
    const OperandStack& out = outOperands(p);
    ASSERT_EQ(out.doubles.size(), 1u);
    // The NaN was replaced before the body ran, so the result is the root of 0 and not NaN.
    EXPECT_EQ(out.doubles[0], 0.0);
    ASSERT_EQ(p.lumoErrors.size(), 1u);
    EXPECT_EQ(p.lumoErrors[0]->getLevel(), 1);
    EXPECT_EQ(p.lumoErrors[0]->getMessage(), L"[Method: 'Start'] sqrt(): parameter 1 is NaN, replacing it with 0.");
}

TEST(Dispatch, SqrtOfNegativeNumberWarnsAndGivesNaN) {
    auto r = runner(startRule("()V", "    iconst_0\n    ldc2_w -4.0\n    invokestatic builtin:sqrt(D)D\n", 1), 2);
    Processor& p = r->run("Start");
    ASSERT_EQ(p.error, 0) << p.errorText;
    // -4 is a finite number and passes the float check; the warning comes from sqrt itself. The
    // NaN it returns is kept, since mode 2 replaces arguments and not results.
    EXPECT_TRUE(std::isnan(outOperands(p).doubles.at(0)));
    ASSERT_EQ(p.lumoErrors.size(), 1u);
    EXPECT_EQ(p.lumoErrors[0]->getMessage(), L"[Method: 'Start'] sqrt(): Invalid argument: -4.000000. Returning NaN. "
                                             L"Argument must not be negative.");
}

TEST(Dispatch, IsnanSeesTheNaNWithoutWarning) {
    auto r = runner(startRule("()V", "    iconst_0\n    ldc2_w nan\n    invokestatic builtin:isnan(D)Z\n", 1), 2);
    Processor& p = r->run("Start");
    ASSERT_EQ(p.error, 0) << p.errorText;
    // Had the check replaced the NaN by 0 as it does for sqrt, isnan would have answered 0.
    EXPECT_EQ(outOperands(p).ints.at(0), 1);
    EXPECT_TRUE(p.lumoErrors.empty());
}

TEST(Dispatch, AbortingCheckNamesTheSecondParameterAndLeavesTheFirstOnTheStack) {
    // Mode 1 aborts. The second argument lies on top of the stack and is popped and checked first,
    // so the fault is found while argument 1 is still in place.
    auto r = runner(
        startRule("()V", "    iconst_0\n    ldc2_w 1.0\n    ldc2_w nan\n    invokestatic builtin:atan2(DD)D\n", 1), 1);
    Processor& p = r->run("Start");
    EXPECT_EQ(p.error, -1);
    EXPECT_EQ(p.errorText, L"NaN check!");
    ASSERT_EQ(p.lumoErrors.size(), 1u);
    // An aborting check reports at level 0, the replacing one at level 1.
    EXPECT_EQ(p.lumoErrors[0]->getLevel(), 0);
    EXPECT_EQ(p.lumoErrors[0]->getMessage(), L"[Method: 'Start'] atan2(): parameter 2 is NaN, aborting operation.");
    // The rule index and argument 1 are still there; nothing was pushed.
    ASSERT_EQ(p.operandStack.height(), 2u);
    EXPECT_EQ(p.operandStack.tags.back(), OperandStack::TAG_DOUBLE);
    EXPECT_EQ(p.operandStack.doubles.back(), 1.0);
    // The failure ends the rule before its successor call is reached.
    EXPECT_TRUE(p.successors.empty());
}

TEST(Dispatch, SumOfNaNAndInfinityWarnsTwiceAndLeavesTheRulesArrayAlone) {
    // One value of each kind the check looks for, around a plain one: after replacement the sum is
    // 0 + 1.5 + 0 = 1.5.
    const vm::FloatArrayRef array = floatArray({NaN, 1.5, -INF});
    auto r =
        runner(startRule("(Lcom/vorn/rx/FloatArray;)V",
                         "    iconst_0\n    aload_0\n    invokestatic builtin:sum(Lcom/vorn/rx/FloatArray;)D\n", 1),
               2);
    OperandStack arguments;
    arguments.pushRef(vm::toRef(array));
    // Rule arguments travel on the start shape. They must be assigned before the run, where
    // aload_0 reads the array.
    r->shape.ruleArguments.assign(arguments);
    Processor& p = r->run("Start", "(Lcom/vorn/rx/FloatArray;)V");
    ASSERT_EQ(p.error, 0) << p.errorText;
    EXPECT_EQ(outOperands(p).doubles.at(0), 1.5);
    // One warning per kind of value, NaN first; negative infinity is reported as INF.
    ASSERT_EQ(p.lumoErrors.size(), 2u);
    EXPECT_EQ(p.lumoErrors[0]->getMessage(),
              L"[Method: 'Start'] sum(): array parameter 1 contains NaN, replacing it with 0.");
    EXPECT_EQ(p.lumoErrors[1]->getMessage(),
              L"[Method: 'Start'] sum(): array parameter 1 contains INF, replacing it with 0.");
    // The replacement works on a copy. The array the rule was given still has its NaN and its
    // infinity, since other holders of the reference may read it.
    ASSERT_EQ(array->size(), 3u);
    EXPECT_TRUE(std::isnan(array->getData()[0]));
    EXPECT_EQ(array->getData()[2], -INF);
}

TEST(Dispatch, ModeZeroPassesNaNToTheBody) {
    // The same rule as in the first test, now in mode 0: sqrt receives the NaN, returns NaN and no
    // warning is recorded.
    auto r = runner(startRule("()V", "    iconst_0\n    ldc2_w nan\n    invokestatic builtin:sqrt(D)D\n", 1), 0);
    Processor& p = r->run("Start");
    ASSERT_EQ(p.error, 0) << p.errorText;
    EXPECT_TRUE(std::isnan(outOperands(p).doubles.at(0)));
    EXPECT_TRUE(p.lumoErrors.empty());
}

TEST(Dispatch, AtanOfTwoArgumentsInDegrees) {
    auto r = runner(
        startRule("()V", "    iconst_0\n    ldc2_w 0.0\n    ldc2_w -1.0\n    invokestatic builtin:atan2(DD)D\n", 1), 2);
    Processor& p = r->run("Start");
    ASSERT_EQ(p.error, 0) << p.errorText;
    // The arguments are y = 0 and x = -1, which point along the negative x axis: 180 in degrees,
    // where radians would give about 3.14.
    EXPECT_EQ(outOperands(p).doubles.at(0), 180.0);
}

// Rows that hand back their argument push the very object the rule gave them.
TEST(Dispatch, IdentityRowsPushTheSameObject) {
    const std::string FA = "Lcom/vorn/rx/FloatArray;", BA = "Lcom/vorn/rx/BoolArray;", SA = "Lcom/vorn/rx/StringArray;",
                      S = "Ljava/lang/String;";
    // Finite values, so mode 2 finds nothing to replace and has no cause to make a new array.
    const auto floats = vm::toRef(floatArray({1.0, 2.0}));
    const auto bools = vm::toRef(std::make_shared<const RX::BoolArray>(
        std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 0}), 1));
    const auto strings = vm::toRef(std::make_shared<const RX::StringArray>(
        std::make_shared<const std::vector<vm::StringRef>>(
            std::vector<vm::StringRef>{std::make_shared<const std::wstring>(L"a")}),
        1));
    const auto text = vm::toRef(std::make_shared<const std::wstring>(L"text"));
    struct Row {
        std::string builtin;
        std::string type;
        vm::TypedRef operand;
    };
    const Row rows[] = {{"floatArray", FA, floats}, {"boolArray", BA, bools}, {"stringArray", SA, strings},
                        {"str", S, text},           {"sel", S, text},         {"print", S, text}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.builtin);
        // The rows have one operand and return its type, so a single string serves as parameter
        // and result type.
        const std::string descriptor = "(" + row.type + ")V";
        auto r = runner(startRule(descriptor,
                                  "    iconst_0\n    aload_0\n    invokestatic builtin:" + row.builtin + "(" +
                                      row.type + ")" + row.type + "\n",
                                  1),
                        2);
        OperandStack arguments;
        arguments.pushRef(row.operand);
        r->shape.ruleArguments.assign(arguments);
        Processor& p = r->run("Start", descriptor);
        ASSERT_EQ(p.error, 0) << p.errorText;
        const OperandStack& out = outOperands(p);
        ASSERT_EQ(out.refs.size(), 1u);
        // Addresses are compared and not contents, as a copy with equal values would not do. The
        // class tag has to survive as well.
        EXPECT_EQ(out.refs[0].ptr.get(), row.operand.ptr.get());
        EXPECT_EQ(out.refs[0].cls, row.operand.cls);
    }
}

TEST(Dispatch, PrintAppendsTextAndReturnsItsArgument) {
    // Four results share one successor call, hence the 4. The out stack keeps them by kind and in
    // push order: both numbers in doubles, the bool in ints, the string in refs.
    auto r = runner(startRule("()V",
                              "    iconst_0\n    ldc2_w 2.0\n    invokestatic builtin:print(D)D\n"
                              "    ldc2_w nan\n    invokestatic builtin:print(D)D\n"
                              "    iconst_1\n    invokestatic builtin:print(Z)Z\n"
                              "    ldc \"x y\"\n    invokestatic builtin:print(Ljava/lang/String;)Ljava/lang/String;\n",
                              4),
                    1);
    Processor& p = r->run("Start");
    ASSERT_EQ(p.error, 0) << p.errorText; // print of NaN makes no float check, not even in mode 1
    // Each call appends its text and a newline. A whole number prints without decimals, and a bool
    // as a word.
    EXPECT_EQ(p.printOutput, L"2\nnan\ntrue\nx y\n");
    const OperandStack& out = outOperands(p);
    EXPECT_EQ(out.doubles.at(0), 2.0);
    EXPECT_TRUE(std::isnan(out.doubles.at(1)));
    EXPECT_EQ(out.ints.at(0), 1);
    EXPECT_EQ(*vm::refAs<const std::wstring>(out.refs.at(0)), L"x y");
}

TEST(Dispatch, RowsWithoutBody) {
    // bool (Z)Z normalises any int; _$float (D)D passes INF even under the aborting check.
    auto r = runner(startRule("()V",
                              "    iconst_0\n    bipush 5\n    invokestatic builtin:bool(Z)Z\n"
                              "    ldc2_w inf\n    invokestatic builtin:_$float(D)D\n",
                              2),
                    1);
    Processor& p = r->run("Start");
    ASSERT_EQ(p.error, 0) << p.errorText;
    const OperandStack& out = outOperands(p);
    // Any int but 0 stands for true, and the row turns the 5 into 1.
    EXPECT_EQ(out.ints.at(0), 1);
    // Mode 1 would abort a checked builtin on this operand; the row is exempt and hands INF on.
    EXPECT_EQ(out.doubles.at(0), INF);
    EXPECT_TRUE(p.lumoErrors.empty());
}

// The enum argument reaches the body as its value number: the axis maps xyz, yzx, zxy give the
// pivots of Shape::setPivot with 1, 2 and 3; the corner rounds to even.
TEST(Dispatch, SetPivotGetsTheValueNumberOfItsSelector) {
    const char* values[] = {"xyz", "yzx", "zxy"};
    // The loop counts from 0, the value numbers from 1, hence the v + 1 below.
    for (int v = 0; v < 3; ++v) {
        SCOPED_TRACE(values[v]);
        auto r = runner(
            startRule("()V",
                      std::string("    iconst_0\n    getstatic enum:AxisMapSelector.") + values[v] +
                          "\n    ldc2_w 2.5\n    invokestatic builtin:setPivot(Lcom/vorn/rx/AxisMapSelector;D)V\n",
                      0),
            2);
        // A different size on each axis, so that a wrongly mapped axis shows in the pivot
        // position.
        r->shape.scopeSize = {2.f, 3.f, 4.f};
        Processor& p = r->run("Start");
        ASSERT_EQ(p.error, 0) << p.errorText;
        ASSERT_FALSE(p.shapeStack.empty());
        // The expected pivot comes from calling setPivot directly on a copy of the start shape,
        // with the numbers the dispatcher should have passed.
        Shape expected(r->shape, false);
        expected.setPivot(v + 1, 2);
        const Shape& current = *p.shapeStack.back();
        for (int a = 0; a < 3; ++a) {
            EXPECT_FLOAT_EQ(current.pivotOrientation[a], expected.pivotOrientation[a]) << a;
            EXPECT_FLOAT_EQ(current.pivotPosition[a], expected.pivotPosition[a]) << a;
            EXPECT_FLOAT_EQ(current.scopeSize[a], expected.scopeSize[a]) << a;
        }
    }
}

TEST(Dispatch, IdsOutsideTheTableDoNothing) {
    // A plain run leaves the processor ready for the direct dispatcher calls that follow.
    auto r = runner(startRule("()V", "    iconst_0\n", 0), 2);
    Processor& p = r->run("Start");
    ASSERT_EQ(p.error, 0) << p.errorText;
    OperandStack stack;
    // The NaN is bait: in mode 2 a float check on this stack would leave a warning, and the list
    // is expected to stay empty.
    stack.pushDouble(NaN);
    stack.pushInt(7);
    const std::int32_t sqrtId = 385;
    // Set to a known id first, so that a call that stored its own id would be noticed.
    p.builtinOperation = sqrtId;
    for (const std::int32_t id : {599, 600, 100000, -1}) {
        p.dispatchBuiltin(stack, id);
        EXPECT_EQ(p.builtinOperation, sqrtId) << id; // never stored

        ASSERT_EQ(stack.height(), 2u) << id;
        EXPECT_EQ(stack.ints.back(), 7) << id;
    }
    EXPECT_TRUE(p.lumoErrors.empty());
}

// The bytecode comes in packages: the classes of reference arguments are checked before the
// first pop (the interpreter has counted and tagged the operands).
TEST(Dispatch, ArgumentFaultsFailBeforeAnyPop) {
    struct Case {
        const char* what;
        std::string code;
        std::wstring text;
        // The rule index counts too: sum leaves 1 + 1 = 2 operands, setPivot 1 + 2 = 3.
        std::size_t height; // operands left on the stack
    };
    const Case cases[] = {
        {"string for a FloatArray", "    ldc \"a\"\n    invokestatic builtin:sum(Lcom/vorn/rx/FloatArray;)D\n",
         L"SPU: builtin 'sum' argument 1: string given, FloatArray expected", 2},
        {"null enum",
         "    aconst_null\n    ldc2_w 1.0\n"
         "    invokestatic builtin:setPivot(Lcom/vorn/rx/AxisMapSelector;D)V\n",
         L"SPU: builtin 'setPivot' argument 1: null given, enum value expected", 3},
        {"string for an enum",
         "    ldc \"xyz\"\n    ldc2_w 1.0\n"
         "    invokestatic builtin:setPivot(Lcom/vorn/rx/AxisMapSelector;D)V\n",
         L"SPU: builtin 'setPivot' argument 1: string given, enum value expected", 3},
        {"null string", "    aconst_null\n    invokestatic builtin:str(Ljava/lang/String;)Ljava/lang/String;\n",
         L"SPU: builtin 'str' argument 1: null given, string expected", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = runner(startRule("()V", "    iconst_0\n" + c.code, 1), 2);
        Processor& p = r->run("Start");
        EXPECT_EQ(p.error, -1);
        // These faults end the run with an error text, unlike the float check, which also records
        // an entry in lumoErrors.
        EXPECT_EQ(p.errorText, c.text);
        EXPECT_EQ(p.operandStack.height(), c.height);
        EXPECT_TRUE(p.successors.empty());
    }
}

// Called directly, the dispatcher counts and tags the operands itself.
TEST(Dispatch, DirectCallWithWrongOperandsFailsBeforeAnyPop) {
    auto r = runner(startRule("()V", "    iconst_0\n", 0), 2);
    Processor& p = r->run("Start");
    ASSERT_EQ(p.error, 0) << p.errorText;
    OperandStack stack;
    stack.pushInt(4);
    // Without a running method there is no frame to turn the fault into p.error, so the exception
    // reaches the caller.
    try {
        // The count is right here and the tag is wrong: the stack holds the int 4 where sqrt takes
        // a double.
        p.dispatchBuiltin(stack, 385); // sqrt (D)D
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(
            e.what(),
            "SPU: malformed builtin call outside a method: builtin 'sqrt(D)D' argument 1 is an int, not a double");
    }
    // The refused int is still on the stack. Clearing it gives the second case, a wrong count, an
    // empty stack.
    stack.clear();
    try {
        p.dispatchBuiltin(stack, 21); // atan2 (DD)D
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "SPU: malformed builtin call outside a method: builtin 'atan2(DD)D' takes 2 arguments, "
                               "the frame has 0 operands");
    }
    EXPECT_TRUE(stack.empty());
}

// Every row, every argument: an operand of the wrong tag or, for a reference, of the wrong class
// fails before the first pop and names that argument, whatever the other operands are.
TEST(Dispatch, EveryRowRefusesEveryWrongArgumentBeforeAnyPop) {
    auto r = runner(startRule("()V", "    iconst_0\n", 0), 2);
    Processor& p = r->run("Start");
    ASSERT_EQ(p.error, 0) << p.errorText;
    // One int stands behind every reference pushed below, whatever class its tag claims. This
    // works because each call carries one fault and is refused on tags and classes alone.
    const auto dummy = std::make_shared<int>(0); // never read: the check fails first
    struct Expected {
        std::int32_t tag;
        vm::RefClass cls;
    };
    // Maps a letter of the argument table to the operand the row accepts. For ints and doubles the
    // class is a filler that push ignores.
    const auto expectedOf = [](char kind) -> Expected {
        switch (kind) {
        case 'I': return {OperandStack::TAG_INT, vm::RefClass::Null};
        case 'D': return {OperandStack::TAG_DOUBLE, vm::RefClass::Null};
        case 'S': return {OperandStack::TAG_REF, vm::RefClass::String};
        case 'F': return {OperandStack::TAG_REF, vm::RefClass::FloatArray};
        case 'B': return {OperandStack::TAG_REF, vm::RefClass::BoolArray};
        case 'T': return {OperandStack::TAG_REF, vm::RefClass::StringArray};
        case 'N': return {OperandStack::TAG_REF, vm::RefClass::SplitNode};
        case 'E': return {OperandStack::TAG_REF, vm::RefClass::Enum};
        case 'z': return {OperandStack::TAG_REF, vm::RefClass::PlainBools};
        case 'i': return {OperandStack::TAG_REF, vm::RefClass::PlainInts};
        case 'd': return {OperandStack::TAG_REF, vm::RefClass::PlainDoubles};
        case 's': return {OperandStack::TAG_REF, vm::RefClass::PlainStrings};
        case 'f': return {OperandStack::TAG_REF, vm::RefClass::PlainFloatArrays};
        case 'b': return {OperandStack::TAG_REF, vm::RefClass::PlainBoolArrays};
        default: return {OperandStack::TAG_REF, vm::RefClass::PlainStringArrays};
        }
    };
    const auto push = [&](OperandStack& stack, std::int32_t tag, vm::RefClass cls) {
        if (tag == OperandStack::TAG_INT)
            stack.pushInt(1);
        else if (tag == OperandStack::TAG_DOUBLE)
            stack.pushDouble(1.0);
        else
            stack.pushRef(vm::TypedRef{dummy, cls});
    };
    std::size_t refused = 0;
    for (std::int32_t id = 0; id < BUILTIN_METHOD_COUNT; ++id) {
        // Built from pointer and length, so the count table decides how many letters belong to the
        // row. Rows without arguments give an empty string and skip the loop below.
        const std::string kinds(vm::BuiltinArgumentKinds[id], vm::BuiltinArgumentCounts[id]);
        for (std::size_t wrong = 0; wrong < kinds.size(); ++wrong) {
            const Expected w = expectedOf(kinds[wrong]);
            // A wrong tag, and for a reference a class it does not take.
            std::vector<Expected> faults{{w.tag == OperandStack::TAG_DOUBLE ? OperandStack::TAG_INT
                                                                             : OperandStack::TAG_DOUBLE,
                                          vm::RefClass::Null}};
            if (w.tag == OperandStack::TAG_REF)
                faults.push_back({OperandStack::TAG_REF,
                                  w.cls == vm::RefClass::String ? vm::RefClass::SplitNode : vm::RefClass::String});
            for (const Expected& fault : faults) {
                SCOPED_TRACE(testing::Message() << "id " << id << " (" << kinds << ") argument " << wrong + 1);
                OperandStack stack;
                for (std::size_t k = 0; k < kinds.size(); ++k) {
                    // Every other operand is of the accepted kind, so the error can only be about
                    // the argument under test.
                    const Expected e = k == wrong ? fault : expectedOf(kinds[k]);
                    push(stack, e.tag, e.cls);
                }
                try {
                    p.dispatchBuiltin(stack, id);
                    ADD_FAILURE() << "accepted";
                } catch (const std::exception& e) {
                    // Arguments are numbered from 1 in the messages, while wrong counts from 0.
                    EXPECT_NE(std::string(e.what()).find("argument " + std::to_string(wrong + 1)), std::string::npos)
                        << e.what();
                }
                // An unchanged height shows that the refusal came before the first pop, also when
                // the faulty argument lies deep in the stack.
                EXPECT_EQ(stack.height(), kinds.size());
                ++refused;
            }
        }
    }
    // A floor on the number of calls tried, so that an empty or shrunken table cannot let the test
    // pass with nothing checked.
    EXPECT_GT(refused, 1000u);
}

} // namespace

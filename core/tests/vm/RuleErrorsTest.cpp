// Rule errors and warnings and the float check of builtin arguments.
#include "VmTestSupport.h"

#include "rules/BuiltinTable.h"
#include "values/Array.h"

#include <cmath>
#include <limits>

using namespace vmtest;
using testsupport::RuleRunner;

namespace {

// NaN compares unequal even to itself, so a result expected to be NaN is checked through
// std::isnan, not EXPECT_EQ.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// A processor inside a frame of f, as a builtin body finds it.
struct InFrame {
    // Declared before p because p refers to a member of r, and members are initialized in
    // declaration order.
    RuleRunner r{ruleFile("")};
    Processor& p = r.processor;
    explicit InFrame(std::int32_t mode) {
        p.floatCheck = mode;
        p.call(r.method("f"));
        // back() needs the frame that call has just put on frameStack. The value 17 is a marker
        // that the prefix test expects back from getPC.
        p.frameStack.back()->pc = 17;
    }
    // The destructor body runs before the members are destroyed, so the frame goes while r still
    // exists.
    ~InFrame() { p.frameStack.clear(); }
};

TEST(RuleErrors, PrefixesNameTheMethodAndTheRunningBuiltin) {
    InFrame x(2);
    // No builtin is set yet, so the prefix names the method alone. Once builtinOperation is set,
    // the next message also carries "extrude(): ".
    x.p.addWarning(L"plain");
    x.p.builtinOperation = findBuiltin("extrude", "(D)V");
    x.p.addError(L"too low");
    ASSERT_EQ(x.p.lumoErrors.size(), 2u);
    EXPECT_EQ(x.p.lumoErrors[0]->getLevel(), 1);
    EXPECT_EQ(x.p.lumoErrors[0]->getMessage(), L"[Method: 'f'] plain");
    EXPECT_EQ(x.p.lumoErrors[0]->getPC(), 17);
    EXPECT_EQ(x.p.lumoErrors[0]->getMethodId(), x.r.method("f").methodIndex);
    EXPECT_EQ(x.p.lumoErrors[1]->getLevel(), 0);
    EXPECT_EQ(x.p.lumoErrors[1]->getMessage(), L"[Method: 'f'] extrude(): too low");
    EXPECT_EQ(getBuiltinName(Processor::NO_BUILTIN), L"");
    EXPECT_EQ(getBuiltinName(-1), L"");
}

struct CheckCase {
    std::int32_t mode;
    double value;
    // A position of -1 stands for no parameter: the message then reads "INF occurred" instead of
    // naming a parameter.
    int position;
    bool inArray;
    double result;       // when it does not throw
    const char* thrown;  // "" when nothing is thrown
    const wchar_t* text; // the recorded message after the prefix, "" for none
};

// Mode 2 records a warning and returns 0, mode 1 records an error and throws, and modes 0 and 3
// hand the value back silently. Negative infinity is reported as INF, without its sign.
TEST(RuleErrors, FloatCheckModes) {
    const CheckCase cases[] = {
        {2, NaN, 2, false, 0.0, "", L"parameter 2 is NaN, replacing it with 0."},
        {2, -INF, 1, true, 0.0, "", L"array parameter 1 contains INF, replacing it with 0."},
        {2, INF, -1, false, 0.0, "", L"INF occurred, replacing it with 0."},
        {2, 1.5, 1, false, 1.5, "", L""},
        {1, NaN, 2, false, 0.0, "NaN check!", L"parameter 2 is NaN, aborting operation."},
        {1, INF, 3, true, 0.0, "INF check!", L"array parameter 3 contains INF, aborting operation."},
        {1, NaN, -1, false, 0.0, "NaN check!", L"NaN occurred, aborting operation."},
        {0, NaN, 1, false, NaN, "", L""},
        {3, INF, 1, false, INF, "", L""},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.value) + " " + std::to_string(c.position));
        InFrame x(c.mode);
        // Tests the first character, since an empty text is still a non-null pointer.
        if (*c.thrown != 0) {
            try {
                x.p.checkFloat(c.value, c.position, c.inArray);
                // checkFloat returning normally would otherwise leave this branch without a
                // failure.
                ADD_FAILURE() << "nothing thrown";
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), c.thrown);
            }
        } else {
            const double v = x.p.checkFloat(c.value, c.position, c.inArray);
            if (std::isnan(c.result))
                EXPECT_TRUE(std::isnan(v));
            else
                EXPECT_EQ(v, c.result);
        }
        if (*c.text == 0) {
            EXPECT_TRUE(x.p.lumoErrors.empty());
        } else {
            // ASSERT rather than EXPECT, because the next lines index element 0.
            ASSERT_EQ(x.p.lumoErrors.size(), 1u);
            EXPECT_EQ(x.p.lumoErrors[0]->getMessage(), std::wstring(L"[Method: 'f'] ") + c.text);
            EXPECT_EQ(x.p.lumoErrors[0]->getLevel(), c.mode == 1 ? 0 : 1);
        }
    }
}

// The elements are shared as const, so cleaning an array has to build another one, which the tests
// detect by comparing references.
vm::FloatArrayRef floats(std::vector<double> values) {
    return std::make_shared<const RX::FloatArray>(std::make_shared<const std::vector<double>>(std::move(values)), 1);
}

TEST(RuleErrors, FloatArrayArgumentsAreCleanedOnACopy) {
    {
        InFrame x(2);
        x.p.builtinOperation = findBuiltin("sum", "(Lcom/vorn/rx/FloatArray;)D");
        // This second owner keeps the original alive after the pop, so that it can be compared
        // with the result and read again.
        const vm::FloatArrayRef held = floats({NaN, -INF, 1.0});
        x.p.operandStack.pushRef(vm::toRef(held));
        const vm::FloatArrayRef clean = x.p.popFloatArrayArg(x.p.operandStack, 1);
        EXPECT_NE(clean, held);
        EXPECT_EQ(clean->getData(), (std::vector<double>{0.0, 0.0, 1.0}));
        EXPECT_EQ(clean->getRows(), 1u);
        EXPECT_TRUE(std::isnan(held->getData()[0])); // the rule's array is unchanged
        // Two bad elements give two warnings in element order. The 1 in both texts is the
        // argument's position, not the index of the element.
        ASSERT_EQ(x.p.lumoErrors.size(), 2u);
        EXPECT_EQ(x.p.lumoErrors[0]->getMessage(),
                  L"[Method: 'f'] sum(): array parameter 1 contains NaN, replacing it with 0.");
        EXPECT_EQ(x.p.lumoErrors[1]->getMessage(),
                  L"[Method: 'f'] sum(): array parameter 1 contains INF, replacing it with 0.");
        EXPECT_TRUE(x.p.operandStack.empty());
    }
    for (std::int32_t mode : {0, 2}) {
        // A finite array in any mode and any array in mode 0 pass as the very object.
        InFrame x(mode);
        // Mode 0 gets a NaN to show that nothing is looked at. Mode 2 gets finite values, which
        // need no copy.
        const vm::FloatArrayRef held = floats(mode == 0 ? std::vector<double>{NaN} : std::vector<double>{1.0, 2.0});
        x.p.operandStack.pushRef(vm::toRef(held));
        EXPECT_EQ(x.p.popFloatArrayArg(x.p.operandStack, 1), held);
        EXPECT_TRUE(x.p.lumoErrors.empty());
    }
    {
        InFrame x(1);
        // The NaN after INF would add a second message if the check went on past the first hit. No
        // builtin is set here, so the expected prefix has only the method.
        x.p.operandStack.pushRef(vm::toRef(floats({1.0, INF, NaN})));
        EXPECT_THROW(x.p.popFloatArrayArg(x.p.operandStack, 2), std::runtime_error);
        ASSERT_EQ(x.p.lumoErrors.size(), 1u); // stops at the first bad element
        EXPECT_EQ(x.p.lumoErrors[0]->getMessage(),
                  L"[Method: 'f'] array parameter 2 contains INF, aborting operation.");
    }
    {
        InFrame x(2);
        // The type error below takes the name 'sum' from this setting.
        x.p.builtinOperation = findBuiltin("sum", "(Lcom/vorn/rx/FloatArray;)D");
        x.p.operandStack.pushRef(vm::toRef(std::make_shared<const std::wstring>(L"s")));
        try {
            x.p.popFloatArrayArg(x.p.operandStack, 1);
            ADD_FAILURE() << "a string passed as a FloatArray";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "SPU: builtin 'sum' argument 1: string given, FloatArray expected");
        }
        // An empty reference is refused by an exception too, though its text is left open here.
        x.p.operandStack.pushRef({});
        EXPECT_THROW(x.p.popFloatArrayArg(x.p.operandStack, 1), std::runtime_error);
    }
}

// Operands come off in reverse, so parameter 2 is popped first. It yields 3.0 without a message,
// then parameter 1 turns from NaN into 0.0 with the single warning.
TEST(RuleErrors, DoubleArgumentsPassTheCheck) {
    InFrame x(2);
    x.p.operandStack.pushDouble(NaN);
    x.p.operandStack.pushDouble(3.0);
    EXPECT_EQ(x.p.popDoubleArg(x.p.operandStack, 2), 3.0);
    EXPECT_EQ(x.p.popDoubleArg(x.p.operandStack, 1), 0.0);
    ASSERT_EQ(x.p.lumoErrors.size(), 1u);
    EXPECT_EQ(x.p.lumoErrors[0]->getMessage(), L"[Method: 'f'] parameter 1 is NaN, replacing it with 0.");
}

// The values differ from each other so that a mix-up of the two settings would show. A new
// processor also starts bound to the runner's file and with no builtin running.
TEST(RuleErrors, TheSettingsGiveTheModeAndTheDepth) {
    EnvironmentSettings settings;
    settings.floatCheck = 1;
    settings.maxFuncCallDepth = 7;
    RuleRunner r(ruleFile(""), settings);
    EXPECT_EQ(r.processor.floatCheck, 1);
    EXPECT_EQ(r.processor.maxFuncCallDepth, 7);
    EXPECT_EQ(r.processor.lbc, r.lbc.get());
    EXPECT_EQ(r.processor.builtinOperation, Processor::NO_BUILTIN);
}

} // namespace

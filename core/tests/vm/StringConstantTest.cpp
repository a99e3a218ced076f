// String constants pushed by the rule machine: counted on the machine, they keep their rule file.
#include "VmTestSupport.h"

#include <memory>

using namespace vmtest;
using testsupport::RuleRunner;

TEST(StringConstants, APushedConstantKeepsItsRuleFileAfterMachineAndContextAreGone) {
    std::weak_ptr<LBC> file;
    vm::TypedRef kept;
    {
        RuleRunner runner(ruleFile(emit("    ldc \"kept\"\n    ldc \"kept\"", 2)));
        const OperandStack& arguments = out(runner.run("f"));
        ASSERT_EQ(arguments.refs.size(), 2u);
        // Both pushes show the one constant of the file.
        EXPECT_EQ(arguments.refs[0].ptr.get(), arguments.refs[1].ptr.get());
        kept = arguments.refs[0];
        file = runner.lbc;
    }
    ASSERT_FALSE(file.expired());
    EXPECT_EQ(kept.cls, vm::RefClass::String);
    EXPECT_EQ(*vm::refAs<std::wstring>(kept), L"kept");
    kept = {};
    EXPECT_TRUE(file.expired());
}

TEST(StringConstants, AMachineBoundToAnotherContextPushesThatContextsConstants) {
    RuleRunner first(ruleFile(emit("    ldc \"first\"", 1)));
    auto second = std::make_unique<RuleRunner>(ruleFile(emit("    ldc \"second\"", 1)));
    EXPECT_EQ(*vm::refAs<std::wstring>(out(first.run("f")).refs.at(0)), L"first");
    first.processor.rebind(second->context);
    first.processor.run(first.shape, second->method("f"), nullptr, 1);
    const vm::TypedRef kept = out(first.processor).refs.at(0);
    EXPECT_EQ(*vm::refAs<std::wstring>(kept), L"second");
    // The reference holds the second file, not the one the machine was made for.
    std::weak_ptr<LBC> secondFile = second->lbc;
    first.processor.rebind(nullptr);
    second.reset();
    ASSERT_FALSE(secondFile.expired());
    EXPECT_EQ(*vm::refAs<std::wstring>(kept), L"second");
}

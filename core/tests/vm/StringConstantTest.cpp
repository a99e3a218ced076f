// String and enum constants pushed by the rule machine: counted on the machine, they keep their
// rule file.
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

TEST(StringConstants, APushedEnumConstantIsCountedOnTheMachineAndKeepsItsRuleFile) {
    std::weak_ptr<LBC> file;
    vm::TypedRef kept;
    {
        RuleRunner runner(ruleFile(emit("    getstatic enum:CompSelector.f\n    getstatic enum:CompSelector.f", 2)));
        const std::shared_ptr<LBC::Enum>* constant = nullptr;
        for (const LBC::CPEntry* entry : runner.lbc->entries)
            if (entry != nullptr && entry->enumConstant() != nullptr)
                constant = entry->enumConstant();
        ASSERT_NE(constant, nullptr);
        const OperandStack& arguments = out(runner.run("f"));
        ASSERT_EQ(arguments.refs.size(), 2u);
        EXPECT_EQ(arguments.refs[0].cls, vm::RefClass::Enum);
        EXPECT_EQ(arguments.refs[0].ptr.get(), constant->get());
        EXPECT_EQ(arguments.refs[1].ptr.get(), constant->get());
        // The shares are the machine's: the constant's own count, which every thread would write,
        // stays at the file's one.
        EXPECT_EQ(constant->use_count(), 1);
        kept = arguments.refs[0];
        file = runner.lbc;
    }
    ASSERT_FALSE(file.expired());
    EXPECT_EQ(vm::refAs<LBC::Enum>(kept)->name, L"CompSelector.f");
    kept = {};
    EXPECT_TRUE(file.expired());
}

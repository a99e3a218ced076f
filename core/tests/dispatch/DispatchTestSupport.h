#pragma once

#include "testsupport/RuleRunner.h"
#include "vm/EnvironmentSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Shared pieces of the dispatcher's tests: assembled rule files run through the real reader and
// linker, whose results leave through a successor call (a kind-5 call carries any operand out).
namespace dispatchtest {

// A file with the rule Start of the given descriptor: code, then a successor call that hands the
// top `out` operands to a successor (the code pushes the successor's rule index first).
inline std::string startRule(const std::string& descriptor, const std::string& code, int out) {
    return "class R\ncompiler-version 1.16\npool rule:Start" + descriptor + "\nmethod Start " + descriptor +
           "\n  is-rule\n  code\n" + code + "    bipush " + std::to_string(out + 2) +
           "\n    invokestatic builtin:_$createShape(I)V\n    return\n  end\nend\n";
}

inline std::unique_ptr<testsupport::RuleRunner> runner(const std::string& text, std::int32_t floatCheck) {
    EnvironmentSettings settings;
    settings.floatCheck = floatCheck;
    return std::make_unique<testsupport::RuleRunner>(text, settings);
}

// The operands the run's one successor carries out.
inline OperandStack outOperands(const Processor& p) {
    EXPECT_EQ(p.successors.size(), 1u) << std::string(p.errorText.begin(), p.errorText.end());
    return p.successors.empty() ? OperandStack() : p.successors[0]->ruleArguments.toStack();
}

} // namespace dispatchtest

#pragma once

#include "builtins/values/MathOps.h"
#include "builtins/values/StringOps.h"
#include "vm/DerivationContext.h"
#include "vm/Processor.h"

#include <cstdint>

// What the value-builtin bodies need of their processor beyond the arguments.
namespace values {

// Hands the warnings and errors of a value function to the processor, which puts the rule
// method's and the builtin's names in front.
class ProcessorReports : public Warnings, public Errors {
public:
    explicit ProcessorReports(Processor& processor) : processor(processor) {}
    void warning(const std::wstring& message) override { processor.addWarning(message); }
    void error(const std::wstring& message) override { processor.addError(message); }

private:
    Processor& processor;
};

// The effective "maxArraySize" of the processor's derivation.
inline std::uint64_t arrayLimit(const Processor& processor) {
    return static_cast<std::uint64_t>(processor.derivationContext->getMaxArraySize());
}

} // namespace values

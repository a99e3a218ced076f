#pragma once

#include "rules/LBC.h"
#include "shape/Shape.h"
#include "vm/DerivationContext.h"
#include "vm/EnvironmentSettings.h"
#include "vm/Processor.h"

#include <cstdint>
#include <memory>
#include <string>

namespace testsupport {

// Runs rule code the way a derivation does, for tests of the rule machine: the text form of the
// rule assembler (testsupport/LBCAssembler.md) is assembled, read and linked by the real reader
// and linker, and its methods run on a Processor over a root shape. Only for test programs that
// link the static core.
class RuleRunner {
public:
    explicit RuleRunner(const std::string& assemblerText, const EnvironmentSettings& settings = EnvironmentSettings());

    // The linked method name + descriptor; std::runtime_error when the file has none.
    const LBC::RuleMethod& method(const std::string& name, const std::string& descriptor = "()V") const;
    // Processor::run of the method on `shape`; the processor holds the results.
    Processor& run(const std::string& name, const std::string& descriptor = "()V",
                   ProcRunCache::Content* scratch = nullptr, std::int32_t runMode = 1);

    std::shared_ptr<LBC> lbc;
    std::shared_ptr<DerivationContext> context;
    Shape shape; // runs start on it: the root form (the builtin cube) unless a test changes it
    Processor processor;
};

// A runner of the class R whose one rule Start()V runs `code` and returns.
std::unique_ptr<RuleRunner> startRule(const std::string& code);

} // namespace testsupport

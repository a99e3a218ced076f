/*
 * Turns assembler text into a linked rule file and runs its methods on a processor. Construction
 * assembles and decodes the text and builds the context and the processor on the result; run then
 * looks up a method and passes it to the processor with the runner's shape. All runs of a runner
 * use the same shape and processor.
 */
#include "testsupport/RuleRunner.h"

#include "rules/LBCLinker.h"
#include "testsupport/LBCAssembler.h"
#include "util/common/StringUtils.h"

#include <sstream>
#include <stdexcept>

namespace testsupport {

namespace {

std::shared_ptr<LBC> assembleAndLink(const std::string& text) {
    const std::vector<std::uint8_t> bytes = lbc::assemble(text);
    // Built from the iterator range, so zero bytes in the binary form do not cut the string short.
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    return decodeLBC(in);
}

} // namespace

// Members are initialized in the order of their declaration in the class: the context needs lbc
// and the processor needs the context, so that order has to stay.
RuleRunner::RuleRunner(const std::string& assemblerText, const EnvironmentSettings& settings)
    : lbc(assembleAndLink(assemblerText)), context(std::make_shared<DerivationContext>(lbc, settings)),
      processor(context) {}

const LBC::RuleMethod& RuleRunner::method(const std::string& name, const std::string& descriptor) const {
    const LBC::RuleMethod* found =
        lbc->findMethod(util::StringUtils::fromUTF8(name), util::StringUtils::fromUTF8(descriptor));
    if (found == nullptr)
        throw std::runtime_error("no method " + name + descriptor);
    return *found;
}

Processor& RuleRunner::run(const std::string& name, const std::string& descriptor, ProcRunCache::Content* scratch,
                           std::int32_t runMode) {
    processor.run(shape, method(name, descriptor), scratch, runMode);
    return processor;
}

// The code is put straight in front of the return line, so it has to end with a line break unless
// it is empty.
std::unique_ptr<RuleRunner> startRule(const std::string& code) {
    return std::make_unique<RuleRunner>(
        "class R\ncompiler-version 1.16\npool rule:Start()V\nmethod Start ()V\n  is-rule\n  code\n" + code +
        "    return\n  end\nend\n");
}

} // namespace testsupport

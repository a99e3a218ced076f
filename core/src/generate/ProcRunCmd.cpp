#include "generate/ProcRunCmd.h"

#include "shape/Shape.h"
#include "vm/DerivationContext.h"
#include "vm/Processor.h"

RuleMethodTable::RuleMethodTable(const LBC& lbc) : lbc(lbc) {}

const LBC::RuleMethod* RuleMethodTable::find(std::int32_t ruleIndex) const {
    if (ruleIndex < 0 || static_cast<std::size_t>(ruleIndex) >= lbc.entries.size())
        return nullptr;
    const LBC::CPEntry* entry = lbc.entries[static_cast<std::size_t>(ruleIndex)];
    const LBC::RuleMethod* method = entry != nullptr ? entry->ruleMethod() : nullptr;
    return method != nullptr && !method->noBody && method->cpIndex == ruleIndex ? method : nullptr;
}

ProcRunCmd::ProcRunCmd(std::shared_ptr<DerivationContext> context, bool trackReadAttributes,
                       bool trackAttributeAccessLocations, const RuleMethodTable& methods)
    : processor(std::make_unique<Processor>(std::move(context), trackReadAttributes, trackAttributeAccessLocations)),
      methods(methods) {}

ProcRunCmd::~ProcRunCmd() = default;

bool ProcRunCmd::execute() {
    const LBC::RuleMethod* method = methods.find(shape->ruleIndex);
    if (method == nullptr) {
        processor->reset();
        processor->predecessorShape = shape;
        processor->unknownRule = true;
        return true;
    }
    processor->run(*shape, *method, &static_cast<ProcRunThreadCache*>(threadCache)->cache.content, 1);
    return true;
}

#pragma once

#include "generate/ThreadedExecutor.h"
#include "rules/LBC.h"
#include "vm/ProcRunCache.h"

#include <cstdint>
#include <memory>
#include <vector>

class DerivationContext;
class Processor;
class Shape;

// The rule methods of a linked rule by the pool index of their rule call entry, the rule index
// that shapes carry: the pool itself answers, so a derivation builds no table.
class RuleMethodTable {
public:
    explicit RuleMethodTable(const LBC& lbc);
    // Null for an index that names no method with a body.
    const LBC::RuleMethod* find(std::int32_t ruleIndex) const;

private:
    const LBC& lbc;
};

// The scratch state of one worker thread for one derivation: made per derivation, so that static
// values and split patterns never pass from one rule file to another.
class ProcRunThreadCache final : public util::ThreadedExecutor::ThreadCache {
public:
    ProcRunCache cache;
};

// One rule run: owns its machine, derives the shape it is handed (not owned) with the method of
// the shape's rule index and the scratch state of the thread it runs on.
class ProcRunCmd final : public util::ThreadedExecutor::Command {
public:
    ProcRunCmd(std::shared_ptr<DerivationContext> context, bool trackReadAttributes, bool trackAttributeAccessLocations,
               const RuleMethodTable& methods);
    ~ProcRunCmd() override;

    // The machine for another derivation (none for a null context); see Processor::rebind.
    void rebind(std::shared_ptr<DerivationContext> context, const RuleMethodTable* methods);

    // Never fails: the machine's run catches everything. A rule index without a method leaves
    // the machine with its unknown-rule flag set.
    bool execute() override;

    std::unique_ptr<Processor> processor;
    Shape* shape = nullptr;

private:
    const RuleMethodTable* methods;
};

// The machines and worker scratch of finished derivations, kept by the thread that ran them for
// its next derivation: one derivation per initial shape would otherwise make and free them all
// again. A taken command is bound to the context; a taken scratch is empty. Only a thread's own
// derivations give back, and only what no worker holds any more.
std::unique_ptr<ProcRunCmd> takeSpareCommand(std::shared_ptr<DerivationContext> context, bool trackReadAttributes,
                                             bool trackAttributeAccessLocations, const RuleMethodTable& methods);
std::unique_ptr<ProcRunThreadCache> takeSpareThreadCache();
void keepSpareCommands(std::vector<std::unique_ptr<ProcRunCmd>>& commands, bool trackReadAttributes,
                       bool trackAttributeAccessLocations);
void keepSpareThreadCaches(std::vector<std::unique_ptr<ProcRunThreadCache>>& caches);

/*
 * Runs one rule on one shape and recycles the machines and scratch caches that such runs need. A
 * command looks up the method for the rule index of its shape and lets its processor run it with
 * the cache of the current thread. Between derivations, commands and caches rest in thread-local
 * lists: the keep functions strip and store them, the take functions hand them out again or make
 * new ones when a list is empty.
 */
#include "generate/ProcRunCmd.h"

#include "shape/Shape.h"
#include "vm/DerivationContext.h"
#include "vm/Processor.h"

RuleMethodTable::RuleMethodTable(const LBC& lbc) : lbc(lbc) {}

const LBC::RuleMethod* RuleMethodTable::find(std::int32_t ruleIndex) const {
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (ruleIndex < 0 || static_cast<std::size_t>(ruleIndex) >= lbc.entries.size())
        return nullptr;
    const LBC::CPEntry* entry = lbc.entries[static_cast<std::size_t>(ruleIndex)];
    const LBC::RuleMethod* method = entry != nullptr ? entry->ruleMethod() : nullptr;
    // The method must also name this index as its own: if entry 7 leads to a method with cpIndex
    // 3, the answer for 7 is null.
    return method != nullptr && !method->noBody && method->cpIndex == ruleIndex ? method : nullptr;
}

ProcRunCmd::ProcRunCmd(std::shared_ptr<DerivationContext> context, bool trackReadAttributes,
                       bool trackAttributeAccessLocations, const RuleMethodTable& methods)
    : processor(std::make_unique<Processor>(std::move(context), trackReadAttributes, trackAttributeAccessLocations)),
      methods(&methods) {}

ProcRunCmd::~ProcRunCmd() = default;

void ProcRunCmd::rebind(std::shared_ptr<DerivationContext> context, const RuleMethodTable* table) {
    // Drops the shape and failure of the last run, so a reused command carries neither into the
    // next derivation. After a rebind with nulls the command is parked and must be bound again
    // before execute, which reads methods and shape unchecked.
    shape = nullptr;
    failure = nullptr;
    methods = table;
    processor->rebind(std::move(context));
}

bool ProcRunCmd::execute() {
    const LBC::RuleMethod* method = methods->find(shape->ruleIndex);
    if (method == nullptr) {
        // The machine may still hold the results of an earlier shape, so it is reset before the
        // shape and the flag are set.
        processor->reset();
        processor->predecessorShape = shape;
        processor->unknownRule = true;
        return true;
    }
    processor->run(*shape, *method, &static_cast<ProcRunThreadCache*>(threadCache)->cache.content, 1);
    return true;
}

namespace {

// Enough for a derivation on every worker of a large machine; more is freed.
constexpr std::size_t SPARE_LIMIT = 256;

struct SpareMachines {
    // By tracking flags (read tracking + 2 x location tracking): a machine keeps its flags.
    std::vector<std::unique_ptr<ProcRunCmd>> commands[4];
    std::vector<std::unique_ptr<ProcRunThreadCache>> caches;
};

SpareMachines& spareMachines() {
    // One store per thread, so taking and keeping need no lock.
    thread_local SpareMachines spares;
    return spares;
}

std::size_t trackingSlot(bool trackReadAttributes, bool trackAttributeAccessLocations) {
    // Both flags on give 1 + 2 = 3, the last of the four lists.
    return (trackReadAttributes ? 1 : 0) + (trackAttributeAccessLocations ? 2 : 0);
}

} // namespace

std::unique_ptr<ProcRunCmd> takeSpareCommand(std::shared_ptr<DerivationContext> context, bool trackReadAttributes,
                                             bool trackAttributeAccessLocations, const RuleMethodTable& methods) {
    auto& spares = spareMachines().commands[trackingSlot(trackReadAttributes, trackAttributeAccessLocations)];
    if (spares.empty())
        return std::make_unique<ProcRunCmd>(std::move(context), trackReadAttributes, trackAttributeAccessLocations,
                                            methods);
    // The slot already matches the tracking flags, which rebind could not change.
    std::unique_ptr<ProcRunCmd> command = std::move(spares.back());
    spares.pop_back();
    command->rebind(std::move(context), &methods);
    return command;
}

std::unique_ptr<ProcRunThreadCache> takeSpareThreadCache() {
    auto& spares = spareMachines().caches;
    if (spares.empty())
        return std::make_unique<ProcRunThreadCache>();
    std::unique_ptr<ProcRunThreadCache> cache = std::move(spares.back());
    spares.pop_back();
    return cache;
}

void keepSpareCommands(std::vector<std::unique_ptr<ProcRunCmd>>& commands, bool trackReadAttributes,
                       bool trackAttributeAccessLocations) {
    auto& spares = spareMachines().commands[trackingSlot(trackReadAttributes, trackAttributeAccessLocations)];
    for (std::unique_ptr<ProcRunCmd>& command : commands) {
        // The limit holds for each list: with 250 kept and 10 offered, 6 are stored and the clear
        // below frees the other 4.
        if (spares.size() >= SPARE_LIMIT)
            break;
        // The derivation's context, tree shapes and results go now, not with the next derivation.
        command->rebind(nullptr, nullptr);
        spares.push_back(std::move(command));
    }
    commands.clear();
}

void keepSpareThreadCaches(std::vector<std::unique_ptr<ProcRunThreadCache>>& caches) {
    auto& spares = spareMachines().caches;
    for (std::unique_ptr<ProcRunThreadCache>& cache : caches) {
        if (spares.size() >= SPARE_LIMIT)
            break;
        clearDerivationScratch(cache->cache.content);
        spares.push_back(std::move(cache));
    }
    caches.clear();
}

#pragma once

#include "util/mesh/Triangulator.h"
#include "values/ValueTypes.h"
#include "vm/MaterialEditCache.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

class LBC;

// The per-thread scratch state of a rule-run worker: every rule run on that thread receives it.
// Each Processor also owns a default one of its own.
struct ProcRunCacheContent {
    // Values of the rule file's static fields by constant-pool index, written by putstatic.
    // They outlive single runs, so a pattern built by the first run of a worker serves its
    // later runs.
    std::unordered_map<std::int32_t, vm::TypedRef> staticStore;
    // The rule the static store was filled for. Weak, so a freed rule's address never passes
    // for a new one.
    std::weak_ptr<const LBC> staticStoreRule;
    // The worker's last material edits; they carry over from run to run.
    MaterialEditCaches materialEdits;
    // Builds the query meshes of the occlusion builtins; made on first use.
    std::unique_ptr<util::Triangulator> triangulator;

    util::Triangulator& getTriangulator() {
        if (!triangulator)
            triangulator = std::make_unique<util::Triangulator>();
        return *triangulator;
    }
};

// Empties the static store when the scratch state is installed for another rule than the one it
// was filled for (pool indices of two rules mean different statics), and binds it to rule.
void bindStaticStore(ProcRunCacheContent& scratch, const std::shared_ptr<LBC>& rule);
// Empties what one derivation left for its own later runs (static values, texture and text edits,
// whose textures resolve by the initial shape), so that the next derivation starts as on fresh
// scratch; number and colour edits stay, as their caches give a later derivation nothing that an
// empty cache would not.
void clearDerivationScratch(ProcRunCacheContent& scratch);

// The per-worker cache that owns a scratch state.
class ProcRunCache {
public:
    using Content = ProcRunCacheContent;

    Content content;
};

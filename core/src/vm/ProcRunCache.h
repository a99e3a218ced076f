#pragma once

#include "vm/ValueTypes.h"

#include <cstdint>
#include <unordered_map>

// The per-thread scratch state of a rule-run worker: every rule run on that thread receives it.
// Each Processor also owns a default one of its own.
struct ProcRunCacheContent {
    // Values of the rule file's static fields by constant-pool index, written by putstatic.
    // They outlive single runs, so a pattern built by the first run of a worker serves its
    // later runs.
    std::unordered_map<std::int32_t, vm::TypedRef> staticStore;
};

// The per-worker cache that owns a scratch state.
class ProcRunCache {
public:
    using Content = ProcRunCacheContent;

    Content content;
};

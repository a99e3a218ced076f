#include "vm/ProcRunCache.h"

void clearDerivationScratch(ProcRunCacheContent& scratch) {
    scratch.staticStore.clear();
    scratch.staticStoreRule.reset();
    scratch.materialEdits.text.clear();
    scratch.materialEdits.number.startNextDerivation();
    scratch.materialEdits.vector.startNextDerivation();
    scratch.materialEdits.array.clear();
}

void bindStaticStore(ProcRunCacheContent& scratch, const std::shared_ptr<LBC>& rule) {
    // Compared by control block, not locked: a lock per run is two atomic writes on a count that
    // every worker shares (and the rule is taken as it is held, since a converted copy would be
    // two more). A weak reference keeps its block, so a live rule's block is never that of a
    // freed one.
    const bool same = !scratch.staticStoreRule.owner_before(rule) && !rule.owner_before(scratch.staticStoreRule);
    if (same)
        return;
    scratch.staticStore.clear();
    scratch.staticStoreRule = rule;
}

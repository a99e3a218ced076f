#include "vm/ProcRunCache.h"

void clearDerivationScratch(ProcRunCacheContent& scratch) {
    scratch.staticStore.clear();
    scratch.staticStoreRule.reset();
    scratch.materialEdits.text.clear();
    scratch.materialEdits.number.clear();
    scratch.materialEdits.vector.clear();
    scratch.materialEdits.array.clear();
}

void bindStaticStore(ProcRunCacheContent& scratch, const std::shared_ptr<LBC>& rule) {
    // Every rule run of every thread asks this for the same rule: compare owners rather than
    // lock the weak pointer, so the rule's reference count is not written each time. The weak
    // pointer keeps its control block, so the same owner is the same rule, never a later one at
    // the same address.
    if (!scratch.staticStoreRule.owner_before(rule) && !rule.owner_before(scratch.staticStoreRule))
        return;
    scratch.staticStore.clear();
    scratch.staticStoreRule = rule;
}

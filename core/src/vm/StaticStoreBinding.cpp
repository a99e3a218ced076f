#include "vm/ProcRunCache.h"

void clearDerivationScratch(ProcRunCacheContent& scratch) {
    scratch.staticStore.clear();
    scratch.staticStoreRule.reset();
    scratch.materialEdits.text.clear();
    scratch.materialEdits.number.clear();
    scratch.materialEdits.vector.clear();
    scratch.materialEdits.array.clear();
}

void bindStaticStore(ProcRunCacheContent& scratch, const std::shared_ptr<const LBC>& rule) {
    const std::shared_ptr<const LBC> filledFor = scratch.staticStoreRule.lock();
    if (filledFor == rule)
        return;
    scratch.staticStore.clear();
    scratch.staticStoreRule = rule;
}

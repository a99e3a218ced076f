#include "vm/ProcRunCache.h"

void bindStaticStore(ProcRunCacheContent& scratch, const std::shared_ptr<const LBC>& rule) {
    const std::shared_ptr<const LBC> filledFor = scratch.staticStoreRule.lock();
    if (filledFor == rule)
        return;
    scratch.staticStore.clear();
    scratch.staticStoreRule = rule;
}

#include "vm/AssetCache.h"

void AssetCacheBase::collectErrors(std::vector<std::shared_ptr<moxx::AssetError>>& out) const {
    std::lock_guard<std::mutex> held(mutex);
    for (const AssetResolution& issue : issues) {
        // Only resolutions with a problem are recorded, so one of the two is always set.
        if (issue.error)
            out.push_back(issue.error);
        else if (issue.warning)
            out.push_back(issue.warning);
    }
}

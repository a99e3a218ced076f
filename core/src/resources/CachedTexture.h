#pragma once

#include "mox/Cache.h"
#include "util/materials/Texture.h"

#include <memory>
#include <string>

namespace resources {

// A view of a persistent blob held by the cache: one reference while the view lives.
class CachedDatablock : public util::Datablock {
public:
    // std::out_of_range when the cache holds no such blob.
    CachedDatablock(mox::Cache* cache, std::wstring key, mox::Cache::PersistentBlobType type);
    ~CachedDatablock() override;

private:
    mox::Cache* cache;
    std::wstring key;
    mox::Cache::PersistentBlobType type;
};

// A texture whose header and pixel bytes stay in the cache's persistent blobs. It owns one lock
// on each blob (taken by whoever inserted them for it) and unlocks both when it goes; the cache
// must outlive it.
class CachedTexture : public util::Texture {
public:
    CachedTexture(mox::Cache* cache, const std::wstring& key);
    ~CachedTexture() override;

    // A new view of the pixel blob per call, so each holder holds its own reference.
    std::shared_ptr<util::Datablock> getPixelData() const override;

private:
    mox::Cache* cache;
    std::wstring key;
};

} // namespace resources

/*
 * Presents blobs held by a cache as a texture without copying them. Each data block fetches its
 * blob when made and releases it when destroyed, so the cache must outlive both blocks and
 * texture.
 */
#include "resources/CachedTexture.h"

#include <utility>

namespace resources {

CachedDatablock::CachedDatablock(mox::Cache* cache, std::wstring key, mox::Cache::PersistentBlobType type)
    : util::Datablock(nullptr, 0), cache(cache), key(std::move(key)), type(type) {
    std::uint64_t blobSize = 0;
    // Uses this->key because the parameter of that name has been moved from.
    data = static_cast<const std::uint8_t*>(cache->getPersistentBlob(type, this->key.c_str(), &blobSize));
    size = blobSize;
}

CachedDatablock::~CachedDatablock() {
    cache->releasePersistentBlob(type, key.c_str());
}

CachedTexture::CachedTexture(mox::Cache* cache, const std::wstring& key)
    : util::Texture(key, !key.empty(),
                    std::make_shared<CachedDatablock>(cache, key, mox::Cache::PERSISTENT_BLOB_HEADER)),
      cache(cache), key(key) {}

// The locks go first; the header view, dropped with the base, then releases its reference.
CachedTexture::~CachedTexture() {
    cache->unlockPersistentBlob(mox::Cache::PERSISTENT_BLOB_HEADER, key.c_str());
    cache->unlockPersistentBlob(mox::Cache::PERSISTENT_BLOB_PIXELS, key.c_str());
}

std::shared_ptr<util::Datablock> CachedTexture::getPixelData() const {
    // Each call makes a new view with its own fetch and release.
    return std::make_shared<CachedDatablock>(cache, key, mox::Cache::PERSISTENT_BLOB_PIXELS);
}

} // namespace resources

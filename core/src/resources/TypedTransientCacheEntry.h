#pragma once

#include "mox/Cache.h"

#include <cstdint>
#include <memory>
#include <string>

namespace resources {

// The transient blob the data backend stores: the shared content plus the warnings of the
// decode that made it, handed out again with every cache hit.
template <typename T> class TypedTransientCacheEntry : public mox::Cache::TransientBlob {
public:
    TypedTransientCacheEntry(std::shared_ptr<T> content, std::wstring warnings)
        : content(std::move(content)), warnings(std::move(warnings)) {}
    ~TypedTransientCacheEntry() override = default;

    // The number of owners of the held content; 0 when empty.
    virtual std::int32_t useCount() const { return static_cast<std::int32_t>(content.use_count()); }

    // What the cache interface takes and gives back.
    const void* asBlob() const { return static_cast<const mox::Cache::TransientBlob*>(this); }
    // The entry behind a blob of the backend's; null for a blob of another kind.
    static const TypedTransientCacheEntry* fromBlob(const void* blob) {
        return dynamic_cast<const TypedTransientCacheEntry*>(static_cast<const mox::Cache::TransientBlob*>(blob));
    }

    std::shared_ptr<T> content;
    std::wstring warnings;
};

} // namespace resources

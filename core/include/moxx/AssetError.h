#pragma once

#include "mox/API.h"

#include <cstdint>
#include <memory>
#include <string>

namespace moxx {

class URI;

// One problem with an asset of a derivation: its level (0 error, 1 warning), the asset key as
// the rule named it, the URI it resolved to (the empty URI when it was not found) and the text.
// Held by shared pointer; never changes.
class MOX_CORE_API AssetError {
public:
    AssetError(std::int32_t level, const std::wstring& key, const std::shared_ptr<URI>& uri,
               const std::wstring& message);
    AssetError(const AssetError&) = default;
    AssetError& operator=(const AssetError&) = delete;
    virtual ~AssetError();

    std::int32_t getLevel() const { return level; }
    const std::wstring& getKey() const { return key; }
    // Never null: a missing URI reads as the empty URI.
    const std::shared_ptr<URI>& getURI() const { return uri; }
    const std::wstring& getMessage() const { return message; }

private:
    std::int32_t level;
    std::wstring key;
    std::shared_ptr<URI> uri;
    std::wstring message;
};

} // namespace moxx

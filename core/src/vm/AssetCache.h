#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace moxx {
class AssetError;
class CTString;
class Table;
class Texture;
} // namespace moxx

// The problem records of one asset resolution: an error (level 0), a warning (level 1), either
// or both absent.
struct AssetResolution {
    std::shared_ptr<moxx::AssetError> error;
    std::shared_ptr<moxx::AssetError> warning;
};

// One resolved asset of a derivation, with the content the rule gets (the fallback after an
// error).
template <typename Content> struct AssetCacheEntry : AssetResolution { Content content{}; };

// The part of an asset cache that the error iterator reads: the resolutions that carry a
// problem, in insertion order.
class AssetCacheBase {
public:
    AssetCacheBase() = default;
    AssetCacheBase(const AssetCacheBase&) = delete;
    AssetCacheBase& operator=(const AssetCacheBase&) = delete;

    // Under the cache's mutex, per recorded resolution in order: its error, or its warning when
    // it has no error.
    void collectErrors(std::vector<std::shared_ptr<moxx::AssetError>>& out) const;

protected:
    ~AssetCacheBase() = default;

    mutable std::mutex mutex;
    std::vector<AssetResolution> issues;
};

// The assets of one kind that the rules of a derivation resolved, by (project, name exactly as
// the rule passed it). Entries are never removed or replaced, so a found entry stays valid for
// the cache's life. The slow resolution runs outside the mutex; the first insertion of a key
// wins.
template <typename Content> class AssetCache : public AssetCacheBase {
public:
    using Entry = AssetCacheEntry<Content>;

    AssetCache() = default;

    // The entry of (project, name), null when there is none yet.
    const Entry* find(const std::wstring& project, const std::wstring& name) const {
        std::lock_guard<std::mutex> held(mutex);
        const auto inProject = entries.find(project);
        if (inProject == entries.end())
            return nullptr;
        const auto found = inProject->second.find(name);
        return found == inProject->second.end() ? nullptr : &found->second;
    }

    // Stores the entry unless (project, name) is present already, in which case the new entry is
    // dropped; returns the stored one. A stored entry with a problem is recorded for
    // collectErrors.
    const Entry& insert(const std::wstring& project, const std::wstring& name, Entry entry) {
        std::lock_guard<std::mutex> held(mutex);
        auto& inProject = entries[project];
        const auto [position, inserted] = inProject.emplace(name, std::move(entry));
        if (inserted && (position->second.error || position->second.warning))
            issues.push_back(AssetResolution{position->second.error, position->second.warning});
        return position->second;
    }

private:
    std::map<std::wstring, std::map<std::wstring, Entry>> entries;
};

using TextureCache = AssetCache<std::shared_ptr<moxx::Texture>>;
using TextFileCache = AssetCache<std::shared_ptr<moxx::CTString>>;
using TableFileCache = AssetCache<std::shared_ptr<moxx::Table>>;

/*
 * Orders materials by comparing their seven usable textures slot by slot, then roughness, metallic
 * and emissive colour as 8-bit steps. The textures come from texturesOf, which reads either the
 * comparator's own map or a SharedTextureLookups table. That table is reached through a per-thread
 * index first, then a shard under a shared lock, and only for a new material under an exclusive
 * one. The first difference found decides, so cheap size checks come before digests.
 */
#include "common/atlas/MaterialComparator.h"

#include "moxx/Material.h"
#include "moxx/Texture.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>

namespace common::TextureAtlas {

namespace {

// The first valid RGB8 or RGBA8 texture stands for the slot; other formats are passed over, and
// null means that the slot has none.
std::shared_ptr<moxx::Texture> usable(const std::vector<std::shared_ptr<moxx::Texture>>& textures) {
    for (const auto& t : textures)
        if (t && t->isValid() && (t->getFormat() == moxx::Texture::RGB8 || t->getFormat() == moxx::Texture::RGBA8))
            return t;
    return nullptr;
}

// Truncates rather than rounds: 0.5 gives 127, and only 1.0 and above give 255. Comparing these
// steps instead of the doubles with a tolerance keeps equality transitive, as an ordering needs.
std::int32_t quantised(double x) {
    return static_cast<std::int32_t>(std::clamp(x, 0.0, 1.0) * 255.0);
}

std::array<std::uint32_t, 4> digestWords(const moxx::Texture& texture) {
    std::array<std::uint32_t, 4> words{};
    const void* digest = texture.getBlindData(L"/core/MD5Hash");
    if (digest != nullptr)
        std::memcpy(words.data(), digest, sizeof words);
    return words;
}

MaterialComparator::AtlasTextures usableTextures(const moxx::Material& m) {
    return {usable(m.diffuseMap()),   usable(m.opacityMap()),  usable(m.occlusionMap()), usable(m.roughnessMap()),
            usable(m.metallicMap()), usable(m.emissiveMap()), usable(m.normalMap())};
}

} // namespace

MaterialComparator::MaterialComparator(std::shared_ptr<SharedTextureLookups> shared) : shared(std::move(shared)) {}

namespace {

// Starts at 1, so the serial 0 of a thread's fresh index matches no table.
std::atomic<std::uint64_t> nextLookupsSerial{1};

// The entries of one table that this thread has seen: the table's nodes never move or change.
struct SeenByThread {
    std::uint64_t serial = 0;
    std::unordered_map<const moxx::Material*, const MaterialComparator::AtlasTextures*> entries;
};

SeenByThread& seenByThread() {
    thread_local SeenByThread seen;
    return seen;
}

} // namespace

MaterialComparator::SharedTextureLookups::SharedTextureLookups()
    : serial(nextLookupsSerial.fetch_add(1, std::memory_order_relaxed)) {}

const MaterialComparator::AtlasTextures& MaterialComparator::SharedTextureLookups::of(
    const std::shared_ptr<moxx::Material>& material) {
    // A thread indexes one table at a time: meeting another serial empties the index, and going
    // back to the first table fills it again from the shards.
    SeenByThread& seen = seenByThread();
    if (seen.serial != serial) {
        seen.entries.clear();
        seen.serial = serial;
    }
    if (const auto known = seen.entries.find(material.get()); known != seen.entries.end())
        return *known->second;
    // Materials are allocated apart by more than the low bits of their addresses.
    Shard& shard = shards[(reinterpret_cast<std::uintptr_t>(material.get()) >> 6) % SHARDS];
    const AtlasTextures* textures = nullptr;
    {
        const std::shared_lock<std::shared_mutex> lock(shard.mutex);
        if (const auto known = shard.entries.find(material.get()); known != shard.entries.end())
            textures = &known->second.textures;
    }
    if (textures == nullptr) {
        // Looked up outside the lock; a thread that made the entry first wins, with the same
        // textures.
        AtlasTextures found = usableTextures(*material);
        // try_emplace leaves an entry made meanwhile by another thread as it is, so pointers
        // already handed out stay good.
        const std::unique_lock<std::shared_mutex> lock(shard.mutex);
        textures = &shard.entries.try_emplace(material.get(), Entry{material, std::move(found)}).first->second.textures;
    }
    seen.entries.emplace(material.get(), textures);
    return *textures;
}

const MaterialComparator::AtlasTextures& MaterialComparator::texturesOf(
    const std::shared_ptr<moxx::Material>& material) const {
    if (shared)
        return shared->of(material);
    // This map has no lock, so a comparator without a shared table must not be called by two
    // threads at once.
    const auto known = cache.find(material);
    if (known != cache.end())
        return known->second;
    return cache.emplace(material, usableTextures(*material)).first->second;
}

bool MaterialComparator::operator()(const std::shared_ptr<moxx::Material>& lhs,
                                    const std::shared_ptr<moxx::Material>& rhs) const {
    if (lhs == rhs)
        return false;
    // Both references must hold together. Looking up rhs may insert into the same container, but
    // neither kind of map moves its elements on insertion.
    const AtlasTextures& a = texturesOf(lhs);
    const AtlasTextures& b = texturesOf(rhs);
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (a[k] == b[k])
            continue;
        // Exactly one of the two is null here, so this ranks a missing texture against a present
        // one and never two real textures by address.
        if (!a[k] || !b[k])
            return std::less<const moxx::Texture*>()(a[k].get(), b[k].get());
        // Two hands on one texture: the same size and digest.
        if (*a[k] == *b[k])
            continue;
        // Widened before multiplying, as the product of two 32-bit sides can overflow. Larger
        // areas sort first, and at equal area the wider texture does: 512x128 before 256x256.
        const std::uint64_t areaA = std::uint64_t{a[k]->getWidth()} * a[k]->getHeight();
        const std::uint64_t areaB = std::uint64_t{b[k]->getWidth()} * b[k]->getHeight();
        if (areaA != areaB)
            return areaA > areaB;
        if (a[k]->getWidth() != b[k]->getWidth())
            return a[k]->getWidth() > b[k]->getWidth();
        const auto wordsA = digestWords(*a[k]);
        const auto wordsB = digestWords(*b[k]);
        if (wordsA != wordsB)
            return wordsA < wordsB;
    }
    if (quantised(lhs->roughness()) != quantised(rhs->roughness()))
        return quantised(lhs->roughness()) < quantised(rhs->roughness());
    if (quantised(lhs->metallic()) != quantised(rhs->metallic()))
        return quantised(lhs->metallic()) < quantised(rhs->metallic());
    // The number of components counts as a difference of its own, but of the values only the first
    // three are compared.
    const std::vector<double>& ea = lhs->emissiveColor();
    const std::vector<double>& eb = rhs->emissiveColor();
    if (ea.size() != eb.size())
        return ea.size() < eb.size();
    for (std::size_t c = 0; c < 3 && c < ea.size(); ++c)
        if (quantised(ea[c]) != quantised(eb[c]))
            return quantised(ea[c]) < quantised(eb[c]);
    return false;
}

} // namespace common::TextureAtlas

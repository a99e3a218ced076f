#pragma once

#include "util/materials/Material.h"

#include <boost/container_hash/hash.hpp>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

// The last 64 material edits of one kind that a worker made: which material an edit (the
// material before it, an attribute name, a value) turned into which material, so that a repeated
// edit hands out the interned result instead of copying, hashing and interning again. Keys
// compare the material by its own value set only (the fallback is not part of a key), then the
// name, then the value. A caller fills the current key, then finds or inserts. Belongs to one
// worker thread; no lock.
//
// Kept across derivations (number and colour edits depend on nothing but their key and the
// fallback): an entry made in an earlier derivation hits only when its result has the fallback
// of the material being edited, so that a derivation gets what it would get on an empty cache.
template <typename Value> class MaterialEditCache {
public:
    static constexpr std::size_t CAPACITY = 64;

    struct Key {
        util::MaterialContainerFlyweight material;
        std::wstring name;
        Value value{};

        bool operator<(const Key& other) const {
            if (!(material == other.material))
                return material.get() < other.material.get();
            if (name != other.name)
                return name < other.name;
            return value < other.value;
        }
    };

    MaterialEditCache() = default;
    MaterialEditCache(const MaterialEditCache&) = delete;
    MaterialEditCache& operator=(const MaterialEditCache&) = delete;

    // Fills the current key.
    void assign(const util::Material& material, const std::wstring& name, const Value& value) {
        assignMaterialAndName(material, name);
        current.value = value;
    }

    // Fills the current key with numbers kept in the key's own vector: an edit made for every
    // shape builds no vector of its own. Returns the key's value.
    const Value& assignNumbers(const util::Material& material, const std::wstring& name,
                               std::initializer_list<double> numbers) {
        assignMaterialAndName(material, name);
        current.value.assign(numbers);
        return current.value;
    }

    // The material that the current key's edit gave, made the most recent entry; null on a miss.
    const util::Material* find() {
        // Most edits repeat one of the last few (walls and windows given their colours in turn):
        // their keys are compared first, and only another one searches the index.
        std::size_t slot = recentSlotWithCurrentKey();
        if (slot == CURRENT) {
            const auto found = entries.find(CURRENT);
            if (found == entries.end())
                return nullptr;
            slot = *found;
        }
        if (derivations[slot] != derivation && !(results[slot].getFallbackValues() == currentFallback))
            return nullptr;
        recency.splice(recency.begin(), recency, positions[slot]);
        return &results[slot];
    }

    // Records the result of the current key's edit, evicting the least recently used entry when
    // the cache is full; returns the stored material.
    const util::Material* insert(const util::Material& result) {
        // Texture edits are not kept: their value sets hold images.
        if constexpr (!std::is_same_v<Value, std::wstring>)
            util::keepEditedValues(result.getOwnValues());
        const auto found = entries.find(CURRENT);
        if (found != entries.end()) {
            recency.splice(recency.begin(), recency, positions[*found]);
            results[*found] = result;
            derivations[*found] = derivation;
            return &results[*found];
        }
        if (keys.capacity() == 0) {
            // Slots never move: the index and the recency list refer to them by position. Reserved
            // on the first edit, since every worker scratch and every machine holds these caches
            // and most of them never see an edit.
            keys.reserve(CAPACITY + 1);
            results.reserve(CAPACITY + 1);
            positions.reserve(CAPACITY + 1);
            derivations.reserve(CAPACITY + 1);
        }
        std::size_t slot;
        if (keys.size() < CAPACITY) {
            slot = keys.size();
            keys.push_back(current);
            results.push_back(result);
            recency.push_front(slot);
            positions.push_back(recency.begin());
            derivations.push_back(derivation);
        } else {
            slot = recency.back();
            entries.erase(slot);
            recency.splice(recency.begin(), recency, std::prev(recency.end()));
            keys[slot] = current;
            results[slot] = result;
            derivations[slot] = derivation;
        }
        entries.insert(slot);
        return &results[slot];
    }

    // Fills the current key of the array-edit cache: the material, the decimal text of a hash of
    // the array's texts as the name, and the texts as the value. Each text is written after its
    // length and a colon, so that ["a", "bc"] and ["ab", "c"] are different keys.
    void setArrayKey(const util::Material& material, const std::vector<std::shared_ptr<const std::wstring>>& array) {
        static_assert(std::is_same_v<Value, std::wstring>, "array keys are text keys");
        std::wstring joined;
        for (const auto& text : array) {
            const std::size_t length = text != nullptr ? text->size() : 0;
            joined += std::to_wstring(length);
            joined += L':';
            if (length != 0)
                joined += *text;
        }
        std::size_t hash = 0;
        boost::hash_combine(hash, boost::hash_range(joined.begin(), joined.end()));
        assign(material, std::to_wstring(static_cast<std::uint64_t>(hash)), joined);
    }

    std::size_t size() const { return entries.size(); }
    // Forgets every edit; the slot storage stays for the next ones.
    void clear() {
        entries.clear();
        recency.clear();
        positions.clear();
        keys.clear();
        results.clear();
        derivations.clear();
        releaseCurrent();
    }
    // Keeps the edits, marking them as made in an earlier derivation.
    void startNextDerivation() {
        ++derivation;
        releaseCurrent();
    }

private:
    // Equal keys are equivalent in the index's order, so a slot whose key equals the current one
    // is the slot the index finds.
    static bool sameKey(const Key& a, const Key& b) {
        return a.material == b.material && a.name == b.name && a.value == b.value;
    }
    // Among the four most recent entries, the slot whose key equals the current one; CURRENT when none.
    std::size_t recentSlotWithCurrentKey() const {
        std::size_t looked = 0;
        for (auto it = recency.begin(); it != recency.end() && looked < 4; ++it, ++looked)
            if (sameKey(keys[*it], current))
                return *it;
        return CURRENT;
    }
    void assignMaterialAndName(const util::Material& material, const std::wstring& name) {
        current.material = material.getOwnValues();
        currentFallback = material.getFallbackValues();
        current.name = name;
        holdsCurrent = true;
    }
    // The current key holds no material values and no value between derivations. A cache that
    // was not filled since is left alone: every derivation releases each of a worker's caches.
    void releaseCurrent() {
        if (!holdsCurrent)
            return;
        current.material = util::emptyMaterialContainer();
        current.value = Value();
        currentFallback = util::emptyMaterialContainer();
        holdsCurrent = false;
    }

    Key current{util::emptyMaterialContainer(), std::wstring(), Value()};
    util::MaterialContainerFlyweight currentFallback = util::emptyMaterialContainer();
    bool holdsCurrent = false; // filled since the last release
    std::vector<Key> keys;
    std::vector<util::Material> results;
    // The derivation each slot's result was made in, counted by startNextDerivation.
    std::vector<std::uint64_t> derivations;
    std::uint64_t derivation = 0;
    // The index orders slots by their keys, so that no key is stored twice; CURRENT stands for
    // the current key in lookups.
    static constexpr std::size_t CURRENT = static_cast<std::size_t>(-1);
    struct SlotOrder {
        const MaterialEditCache* cache;
        const Key& keyOf(std::size_t slot) const { return slot == CURRENT ? cache->current : cache->keys[slot]; }
        bool operator()(std::size_t a, std::size_t b) const { return keyOf(a) < keyOf(b); }
    };
    std::list<std::size_t> recency;                          // most recent first
    std::vector<std::list<std::size_t>::iterator> positions; // each slot's place in recency
    std::set<std::size_t, SlotOrder> entries{SlotOrder{this}};
};

using TextEditCache = MaterialEditCache<std::wstring>;
using NumberEditCache = MaterialEditCache<double>;
using VectorEditCache = MaterialEditCache<std::vector<double>>;

// The four edit caches of a worker's rule-run cache: texts (textures and strings by name),
// numbers, colour vectors, and whole setMaterial arrays.
struct MaterialEditCaches {
    TextEditCache text;
    NumberEditCache number;
    VectorEditCache vector;
    TextEditCache array;
};

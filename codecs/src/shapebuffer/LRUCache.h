#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace util {

// A bounded map that forgets its least recently used entry when full. Key and value slots are
// reserved once (capacity + 1) and reused in place, so slots never move: the index and the usage
// list refer to them by address, and a value reference stays valid until its slot is reused.
template <typename Key, typename Value> class LRUCache {
public:
    explicit LRUCache(std::size_t capacity) : capacity(capacity) {
        keySlots.reserve(capacity + 1);
        valueSlots.reserve(capacity + 1);
    }
    virtual ~LRUCache() = default;
    LRUCache(const LRUCache&) = delete;
    LRUCache& operator=(const LRUCache&) = delete;

    // The stored value of the key, moved to the front of the usage list; null on a miss.
    Value* find(const Key& key) {
        const auto it = index.find(std::cref(key));
        if (it == index.end())
            return nullptr;
        touch(it->second);
        return std::get<1>(it->second);
    }

    Value& insert(const Key& key, const Value& value) {
        if (const auto it = index.find(std::cref(key)); it != index.end()) {
            touch(it->second);
            *std::get<1>(it->second) = value;
            return *std::get<1>(it->second);
        }
        Key* keySlot = nullptr;
        Value* valueSlot = nullptr;
        typename Usage::iterator position;
        if (keySlots.size() < capacity) {
            keySlots.push_back(key);
            valueSlots.push_back(value);
            keySlot = &keySlots.back();
            valueSlot = &valueSlots.back();
            usage.push_front(keySlot);
            position = usage.begin();
        } else {
            // The victim's slots take the new entry; its usage node moves to the front.
            position = std::prev(usage.end());
            keySlot = *position;
            const auto victim = index.find(std::cref(*keySlot));
            valueSlot = std::get<1>(victim->second);
            index.erase(victim);
            usage.splice(usage.begin(), usage, position);
            *keySlot = key;
            *valueSlot = value;
        }
        index.emplace(std::cref(*keySlot), Entry{keySlot, valueSlot, position});
        return *valueSlot;
    }

    std::size_t size() const { return index.size(); }
    std::size_t getCapacity() const { return capacity; }
    // The keys from the most to the least recently used.
    std::vector<Key> keysByUse() const {
        std::vector<Key> keys;
        for (const Key* k : usage)
            keys.push_back(*k);
        return keys;
    }

private:
    using Usage = std::list<Key*>;
    using Entry = std::tuple<Key*, Value*, typename Usage::iterator>;

    void touch(Entry& entry) { usage.splice(usage.begin(), usage, std::get<2>(entry)); }

    std::vector<Key> keySlots;
    std::vector<Value> valueSlots;
    Usage usage;
    std::map<std::reference_wrapper<const Key>, Entry, std::less<Key>> index;
    std::size_t capacity;
};

} // namespace util

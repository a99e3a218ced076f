#include "resources/SearchCache.h"

namespace resources {

SearchCache::SearchCache() {
    slots.reserve(CAPACITY + 1);
}

const SearchResult* SearchCache::find(const std::wstring& project, const std::wstring& query) {
    const auto it = index.find(Key(project, query));
    if (it == index.end())
        return nullptr;
    unlink(it->second);
    pushFront(it->second);
    return &slots[it->second].result;
}

void SearchCache::insert(const std::wstring& project, const std::wstring& query, SearchResult result) {
    Key key(project, query);
    if (const auto it = index.find(key); it != index.end()) {
        slots[it->second].result = std::move(result);
        unlink(it->second);
        pushFront(it->second);
        return;
    }
    std::size_t slot;
    if (slots.size() < CAPACITY) {
        slot = slots.size();
        slots.emplace_back();
    } else {
        // The least recently used entry gives up its slot and its index node.
        slot = back;
        unlink(slot);
        auto node = index.extract(slots[slot].position);
        node.key() = std::move(key);
        slots[slot].position = index.insert(std::move(node)).position;
        slots[slot].result = std::move(result);
        pushFront(slot);
        return;
    }
    slots[slot].position = index.emplace(std::move(key), slot).first;
    slots[slot].result = std::move(result);
    pushFront(slot);
}

void SearchCache::unlink(std::size_t slot) {
    Slot& s = slots[slot];
    if (s.previous != NONE)
        slots[s.previous].next = s.next;
    else
        front = s.next;
    if (s.next != NONE)
        slots[s.next].previous = s.previous;
    else
        back = s.previous;
    s.previous = s.next = NONE;
}

void SearchCache::pushFront(std::size_t slot) {
    Slot& s = slots[slot];
    s.previous = NONE;
    s.next = front;
    if (front != NONE)
        slots[front].previous = slot;
    front = slot;
    if (back == NONE)
        back = slot;
}

} // namespace resources

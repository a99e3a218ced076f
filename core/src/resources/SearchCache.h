#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace resources {

// The outcome of one key search: the joined text (every key followed by ";") and the keys in the
// same order. Both are shared, so a cached result is handed out without copying.
struct SearchResult {
    std::shared_ptr<const std::wstring> text;
    std::shared_ptr<const std::vector<std::shared_ptr<const std::wstring>>> keys;
};

// Least-recently-used cache of search results by (project, query), ordered by project then query.
// A hit and an insertion move the entry to the front; inserting into a full cache evicts the
// back entry and reuses its storage. Not locked: the owner serialises access.
class SearchCache {
public:
    static constexpr std::size_t CAPACITY = 64;

    SearchCache();

    // The cached result, moved to the front; null when absent.
    const SearchResult* find(const std::wstring& project, const std::wstring& query);
    void insert(const std::wstring& project, const std::wstring& query, SearchResult result);

    std::size_t size() const { return index.size(); }

private:
    using Key = std::pair<std::wstring, std::wstring>;
    static constexpr std::size_t NONE = static_cast<std::size_t>(-1);

    struct Slot {
        SearchResult result;
        std::map<Key, std::size_t>::iterator position;
        std::size_t previous = NONE; // towards the front
        std::size_t next = NONE;     // towards the back
    };

    void unlink(std::size_t slot);
    void pushFront(std::size_t slot);

    std::map<Key, std::size_t> index;
    std::vector<Slot> slots;
    std::size_t front = NONE;
    std::size_t back = NONE;
};

} // namespace resources

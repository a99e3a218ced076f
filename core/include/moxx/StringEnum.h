#pragma once

#include "mox/API.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace moxx {

// A table of string enumerants (id, value, label): enumerated options are annotated from it and
// encoders map option strings to ids through it. While every id equals its position, lookups by
// id are direct; otherwise they search.
class MOX_CORE_API StringEnum {
public:
    struct Item {
        std::int32_t id = 0;
        std::wstring value;
        std::wstring label;
    };
    // A row of a static table of enumerants.
    struct PodItem {
        std::int32_t id;
        const wchar_t* value;
        const wchar_t* label;
    };
    using Items = std::vector<Item>;

    StringEnum();
    // Filled from a static table of N rows.
    template <std::size_t N> explicit StringEnum(const PodItem (&table)[N]) : items(N) { init(table); }
    // The items of another enum whose ids are listed, in that enum's order.
    StringEnum(const StringEnum& from, std::initializer_list<std::int32_t> ids) : StringEnum() {
        init(from.beginItems(), from.endItems(), ids.begin(), ids.size());
    }
    StringEnum(const StringEnum& other);
    StringEnum(StringEnum&& other) noexcept;
    StringEnum& operator=(const StringEnum& other);
    StringEnum& operator=(StringEnum&& other) noexcept;
    ~StringEnum();

    void addItem(std::int32_t id, const wchar_t* value, const wchar_t* label);
    // False when there is no such item.
    bool removeItem(std::int32_t id);
    void removeAllItems();
    // Exact comparison; -1 when no item has the value (and for null).
    std::int32_t getIdByValue(const wchar_t* value) const;
    std::int32_t getIdByValue(const std::wstring& value) const;
    // std::invalid_argument "invalid enum id" when no item has the id.
    const std::wstring& getValueById(std::int32_t id) const;
    // Null when no item has the id.
    const wchar_t* getCValueById(std::int32_t id) const;
    const std::wstring& operator[](std::int32_t id) const;
    Items::const_iterator beginItems() const;
    Items::const_iterator endItems() const;

private:
    // Overwrites the items in order from the table rows, as many as the enum holds; null changes
    // nothing.
    void init(const PodItem* table);
    void init(Items::const_iterator begin, Items::const_iterator end, const std::int32_t* ids, std::size_t count);
    void addItems(Items::const_iterator begin, Items::const_iterator end, const std::int32_t* ids, std::size_t count);
    void updateIdEqualsIndex();
    const Item* findById(std::int32_t id) const;

    Items items;
    bool idEqualsIndex = true;
};

// True for "1", "yes" and "true" in any letter case; false for every other text.
MOX_CORE_API bool boolFromString(const std::wstring& text);
MOX_CORE_API bool boolFromString(const std::string& text);

} // namespace moxx

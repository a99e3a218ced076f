#include "moxx/StringEnum.h"

#include <algorithm>
#include <stdexcept>

namespace moxx {

StringEnum::StringEnum() = default;
StringEnum::StringEnum(const StringEnum& other) = default;
StringEnum::StringEnum(StringEnum&& other) noexcept = default;
StringEnum& StringEnum::operator=(const StringEnum& other) = default;
StringEnum& StringEnum::operator=(StringEnum&& other) noexcept = default;
StringEnum::~StringEnum() = default;

void StringEnum::addItem(std::int32_t id, const wchar_t* value, const wchar_t* label) {
    if (idEqualsIndex && static_cast<std::size_t>(id) != items.size())
        idEqualsIndex = false;
    items.push_back(Item{id, value != nullptr ? value : L"", label != nullptr ? label : L""});
}

bool StringEnum::removeItem(std::int32_t id) {
    if (idEqualsIndex) {
        if (id < 0 || static_cast<std::size_t>(id) >= items.size())
            return false;
        items.erase(items.begin() + id);
        // Only removing the last item keeps every later id at its position.
        if (static_cast<std::size_t>(id) != items.size())
            idEqualsIndex = false;
        return true;
    }
    const auto item = std::find_if(items.begin(), items.end(), [id](const Item& i) { return i.id == id; });
    if (item == items.end())
        return false;
    items.erase(item);
    return true;
}

void StringEnum::removeAllItems() {
    items.clear();
    idEqualsIndex = true;
}

std::int32_t StringEnum::getIdByValue(const wchar_t* value) const {
    if (value == nullptr)
        return -1;
    return getIdByValue(std::wstring(value));
}

std::int32_t StringEnum::getIdByValue(const std::wstring& value) const {
    for (const Item& item : items)
        if (item.value == value)
            return item.id;
    return -1;
}

const StringEnum::Item* StringEnum::findById(std::int32_t id) const {
    if (idEqualsIndex)
        return id >= 0 && static_cast<std::size_t>(id) < items.size() ? &items[static_cast<std::size_t>(id)] : nullptr;
    for (const Item& item : items)
        if (item.id == id)
            return &item;
    return nullptr;
}

const std::wstring& StringEnum::getValueById(std::int32_t id) const {
    const Item* item = findById(id);
    if (item == nullptr)
        throw std::invalid_argument("invalid enum id");
    return item->value;
}

const wchar_t* StringEnum::getCValueById(std::int32_t id) const {
    const Item* item = findById(id);
    return item != nullptr ? item->value.c_str() : nullptr;
}

const std::wstring& StringEnum::operator[](std::int32_t id) const {
    return getValueById(id);
}

StringEnum::Items::const_iterator StringEnum::beginItems() const {
    return items.begin();
}

StringEnum::Items::const_iterator StringEnum::endItems() const {
    return items.end();
}

void StringEnum::init(const PodItem* table) {
    if (table == nullptr)
        return;
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i].id = table[i].id;
        items[i].value = table[i].value != nullptr ? table[i].value : L"";
        items[i].label = table[i].label != nullptr ? table[i].label : L"";
    }
    updateIdEqualsIndex();
}

void StringEnum::init(Items::const_iterator begin, Items::const_iterator end, const std::int32_t* ids,
                      std::size_t count) {
    addItems(begin, end, ids, count);
}

void StringEnum::addItems(Items::const_iterator begin, Items::const_iterator end, const std::int32_t* ids,
                          std::size_t count) {
    items.reserve(items.size() + count);
    for (auto item = begin; item != end; ++item)
        if (std::find(ids, ids + count, item->id) != ids + count)
            addItem(item->id, item->value.c_str(), item->label.c_str());
}

void StringEnum::updateIdEqualsIndex() {
    idEqualsIndex = true;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].id < 0 || static_cast<std::size_t>(items[i].id) != i)
            idEqualsIndex = false;
}

namespace {

template <typename Char> bool boolText(const std::basic_string<Char>& text) {
    std::basic_string<Char> lower = text;
    for (Char& c : lower)
        if (c >= Char('A') && c <= Char('Z'))
            c = static_cast<Char>(c - Char('A') + Char('a'));
    static const Char one[] = {Char('1'), 0};
    static const Char yes[] = {Char('y'), Char('e'), Char('s'), 0};
    static const Char trueText[] = {Char('t'), Char('r'), Char('u'), Char('e'), 0};
    return lower == one || lower == yes || lower == trueText;
}

} // namespace

bool boolFromString(const std::wstring& text) {
    return boolText(text);
}

bool boolFromString(const std::string& text) {
    return boolText(text);
}

} // namespace moxx

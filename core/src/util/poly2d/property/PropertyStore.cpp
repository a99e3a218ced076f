/*
 * Keeps a set of per-vertex arrays at one common length by repeating each structural edit on all
 * of them. An edit first updates count and then walks the entries, passing over those without a
 * property. Where it takes vertices from another store, the matching array is looked up there by
 * key id, and defaults stand in when there is none. Ranges and positions are not checked here, so
 * callers must keep them within the stores.
 */
#include "util/poly2d/property/PropertyStore.h"

#include <algorithm>
#include <typeinfo>

namespace util::poly2d {

PropertyStore::PropertyStore(const PropertyStore& other) : count(other.count) {
    list.reserve(other.list.size());
    for (const auto& entry : other.list) {
        if (entry->property == nullptr)
            continue;
        // The unique_ptr keeps the clone until the list holds its entry, as an Entry does not free
        // its property by itself; if an allocation throws, the clone is still deleted.
        std::unique_ptr<PropertyData> copy = entry->property->clone();
        list.push_back(std::make_unique<Entry>(Entry{entry->name, entry->keyId, true, copy.get()}));
        copy.release();
    }
}

PropertyStore::~PropertyStore() {
    for (const auto& entry : list)
        if (entry->owned)
            delete entry->property;
}

bool PropertyStore::addProperty(PropertyData* property, std::int32_t keyId, std::string_view name, bool owned) {
    // The test is on the entry, not on find(), so a key id whose entry holds null also counts as
    // taken.
    if (findEntry(keyId) != nullptr)
        return false;
    list.push_back(std::make_unique<Entry>(Entry{std::string(name), keyId, owned, property}));
    if (property != nullptr)
        property->resize(count);
    return true;
}

bool PropertyStore::addProperty(std::unique_ptr<PropertyData> property, std::int32_t keyId, std::string_view name) {
    if (findEntry(keyId) != nullptr)
        return false;
    PropertyData* raw = property.get();
    list.push_back(std::make_unique<Entry>(Entry{std::string(name), keyId, true, raw}));
    property.release();
    // raw is dereferenced untested, so this form needs a non-null property; the form above accepts
    // null.
    raw->resize(count);
    return true;
}

bool PropertyStore::addMissingProperties(const PropertyStore& other, const std::vector<std::int32_t>& excluded,
                                         bool onlyOwned) {
    bool sameClasses = true;
    for (const auto& entry : other.list) {
        if (entry->property == nullptr || std::find(excluded.begin(), excluded.end(), entry->keyId) != excluded.end() ||
            (onlyOwned && !entry->owned))
            continue;
        if (const Entry* mine = findEntry(entry->keyId)) {
            // An entry without a property counts as a class mismatch and is not filled in.
            if (mine->property == nullptr) {
                sameClasses = false;
                continue;
            }
            const PropertyData& theirs = *entry->property;
            const PropertyData& ours = *mine->property;
            if (typeid(ours) != typeid(theirs))
                sameClasses = false;
            continue;
        }
        // addProperty sizes the new array to this store's count, not to that of other.
        addProperty(entry->property->createEmpty(), entry->keyId, entry->name);
    }
    return sameClasses;
}

const PropertyStore::Entry* PropertyStore::findEntry(std::int32_t keyId) const {
    for (const auto& entry : list)
        if (entry->keyId == keyId)
            return entry.get();
    return nullptr;
}

PropertyData* PropertyStore::find(std::int32_t keyId) const {
    const Entry* entry = findEntry(keyId);
    return entry != nullptr ? entry->property : nullptr;
}

PropertyDataBitVector* PropertyStore::findBits(std::int32_t keyId) const {
    PropertyData* p = find(keyId);
    if (p == nullptr || p->elementType() != typeid(bool))
        return nullptr;
    return dynamic_cast<PropertyDataBitVector*>(p);
}

void PropertyStore::setVertexCount(Index n) {
    if (n == count)
        return;
    count = n;
    for (const auto& entry : list)
        if (entry->property != nullptr)
            entry->property->resize(n);
}

void PropertyStore::eraseRange(Index first, Index last) {
    if (first >= last)
        return;
    count -= last - first;
    for (const auto& entry : list)
        if (entry->property != nullptr)
            entry->property->eraseRange(first, last);
}

void PropertyStore::appendRange(const PropertyStore& other, Index first, Index last) {
    if (first >= last)
        return;
    // count has to be raised before the loop, because the resize below pads up to the new value.
    count += last - first;
    for (const auto& entry : list) {
        if (entry->property == nullptr)
            continue;
        if (const PropertyData* source = other.find(entry->keyId))
            entry->property->appendRange(*source, first, last);
        else
            entry->property->resize(count);
    }
}

void PropertyStore::insertRange(const PropertyStore& other, Index first, Index last, Index position) {
    if (first >= last)
        return;
    const Index k = last - first;
    const Index old = count;
    count += k;
    for (const auto& entry : list) {
        PropertyData* p = entry->property;
        if (p == nullptr)
            continue;
        if (const PropertyData* source = other.find(entry->keyId)) {
            p->insertRange(*source, first, last, position);
        } else {
            // With 5 vertices and 2 inserted at position 1, the array grows to 7, elements 1 to 4
            // move to 3 to 6, and 1 and 2 become defaults. The move must come before the defaults
            // are written, or elements 1 and 2 would be lost.
            p->resize(count);
            p->copyRange(position, old, position + k);
            p->setDefaultRange(position, position + k);
        }
    }
}

void PropertyStore::appendVertex(const PropertyStore& other, Index index) {
    ++count;
    for (const auto& entry : list) {
        if (entry->property == nullptr)
            continue;
        if (const PropertyData* source = other.find(entry->keyId))
            entry->property->pushBackFrom(*source, index);
        else
            entry->property->pushBackDefault();
    }
}

} // namespace util::poly2d

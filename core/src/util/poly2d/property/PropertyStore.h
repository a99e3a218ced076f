#pragma once

#include "util/poly2d/property/PropertyDataBitVector.h"
#include "util/poly2d/property/PropertyDataVector.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace util::poly2d {

// The per-vertex properties of one set of vertices, each named by a key id unique in the store
// and kept at the store's vertex count, so that every structural edit reaches all of them. Stores
// edited together match their entries by key id. Owned properties die with the store; the others
// are members of the owner, which destroys them after the store.
class PropertyStore {
public:
    using Index = PropertyData::Index;

    struct Entry {
        std::string name; // descriptive only
        std::int32_t keyId;
        bool owned;
        PropertyData* property;
    };

    PropertyStore() = default;
    // Same vertex count; every present property cloned into an owned entry.
    PropertyStore(const PropertyStore& other);
    PropertyStore& operator=(const PropertyStore&) = delete;
    ~PropertyStore();

    // False for a key id already present: nothing changes and the caller keeps the property.
    // Otherwise the property is sized to the vertex count and held from now on.
    bool addProperty(PropertyData* property, std::int32_t keyId, std::string_view name, bool owned);
    // Owned form: a refused property is deleted.
    bool addProperty(std::unique_ptr<PropertyData> property, std::int32_t keyId, std::string_view name);
    // Gives this store an empty property (createEmpty, owned) for each entry of other it lacks,
    // skipping excluded key ids and, with onlyOwned, entries other does not own. False when an
    // entry present in both has properties of different run-time classes; the rest are added.
    bool addMissingProperties(const PropertyStore& other, const std::vector<std::int32_t>& excluded, bool onlyOwned);

    // Linear searches; the first entry with the key id wins.
    const Entry* findEntry(std::int32_t keyId) const;
    PropertyData* find(std::int32_t keyId) const;
    // None unless the entry holds a property of exactly this class and element type.
    template <typename T> PropertyDataVector<T>* findProperty(std::int32_t keyId) const {
        PropertyData* p = find(keyId);
        if (p == nullptr || p->elementType() != typeid(T))
            return nullptr;
        return dynamic_cast<PropertyDataVector<T>*>(p);
    }
    PropertyDataBitVector* findBits(std::int32_t keyId) const;

    Index vertexCount() const { return count; }
    const std::vector<std::unique_ptr<Entry>>& entries() const { return list; }

    // Resizes every property in entry order when n differs from the vertex count.
    void setVertexCount(Index n);
    // Nothing when first >= last.
    void eraseRange(Index first, Index last);
    // Vertices [first, last) of other at the end; a property other lacks is padded with defaults.
    void appendRange(const PropertyStore& other, Index first, Index last);
    // Vertices [first, last) of other before position; a property other lacks gets defaults there.
    void insertRange(const PropertyStore& other, Index first, Index last, Index position);
    // One vertex: a copy of other's element index, or the default for a property other lacks.
    void appendVertex(const PropertyStore& other, Index index);

private:
    std::vector<std::unique_ptr<Entry>> list;
    Index count = 0;
};

} // namespace util::poly2d

#pragma once

#include "mox/API.h"
#include "mox/Attributable.h"
#include "mox/Object.h"
#include "mox/Status.h"

namespace mox {

// An immutable map of typed attributes (attributes of initial shapes, encoder and generate
// options). Made by an AttributeMapBuilder, read through Attributable, released with destroy().
class MOX_CORE_API AttributeMap : public Attributable, public Object {
protected:
    AttributeMap() = default;
    AttributeMap(const AttributeMap&) = default;
    ~AttributeMap() override = default;
};

// Collects typed attributes and makes attribute maps of them. Maps and builder are independent:
// a map keeps its content whatever happens to the builder afterwards. Released with destroy().
class MOX_CORE_API AttributeMapBuilder : public AttributableSetter, public Object {
public:
    static AttributeMapBuilder* create(Status* status = nullptr);
    // A builder holding a copy of the map's content. Only maps made by this library can be
    // read: any other map, or null, gives an empty builder (the refusal is logged).
    static AttributeMapBuilder* createFromAttributeMap(const AttributeMap* map, Status* status = nullptr);

    // A map that takes over the builder's content; the builder is empty afterwards.
    virtual const AttributeMap* createAttributeMapAndReset(Status* status = nullptr) = 0;
    // A map with a copy of the builder's content.
    virtual const AttributeMap* createAttributeMap(Status* status = nullptr) const = 0;
    // Replaces the content with a copy of the map's. A map not made by this library leaves the
    // builder empty and reports 30.
    virtual void resetFromAttributeMap(const AttributeMap* map, Status* status = nullptr) = 0;
    // Adds the map's content. Without overwrite, a key that holds another type here stops the
    // merge with 24 (keys merged before stay); with overwrite the map's value replaces it. A map
    // not made by this library changes nothing and reports 30.
    virtual void mergeFromAttributeMap(const AttributeMap* map, bool overwrite, Status* status = nullptr) = 0;

protected:
    AttributeMapBuilder() = default;
    AttributeMapBuilder(const AttributeMapBuilder&) = default;
    ~AttributeMapBuilder() override = default;
};

} // namespace mox

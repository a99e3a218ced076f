#pragma once

#include "attributes/AttributableMembers.h"
#include "attributes/AttributablePayload.h"
#include "mox/AttributeMap.h"

#include <memory>

// The library's attribute-map builder: the public setters forward to its store, and maps are
// made from the store or from a copy of it.
class AttributableBuilderImpl final : public mox::AttributeMapBuilder {
public:
    AttributableBuilderImpl();
    explicit AttributableBuilderImpl(const AttributablePayload& content);
    ~AttributableBuilderImpl() override;

    MOX_FORWARD_HOST_ATTRIBUTABLE_SETTERS

    const mox::AttributeMap* createAttributeMapAndReset(mox::Status* status) override;
    const mox::AttributeMap* createAttributeMap(mox::Status* status) const override;
    void resetFromAttributeMap(const mox::AttributeMap* map, mox::Status* status) override;
    void mergeFromAttributeMap(const mox::AttributeMap* map, bool overwrite, mox::Status* status) override;

    // Reports 0 also when the text was cut.
    char* toXML(char* buffer, std::size_t* capacity, mox::Status* status) const override;

private:
    mox::AttributableSetter& hostSetterTarget() { return *store; }

    std::unique_ptr<AttributablePayload> store; // never null
};

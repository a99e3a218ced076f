#pragma once

#include "api/AttributablePayload.h"
#include "mox/AttributeMap.h"

#include <memory>

// The library's attribute-map builder: the public setters forward to its store, and maps are
// made from the store or from a copy of it.
class AttributableBuilderImpl final : public mox::AttributeMapBuilder {
public:
    AttributableBuilderImpl();
    explicit AttributableBuilderImpl(const AttributablePayload& content);
    ~AttributableBuilderImpl() override;

    mox::Status setBool(const wchar_t* key, bool value) override;
    mox::Status setInt(const wchar_t* key, std::int32_t value) override;
    mox::Status setFloat(const wchar_t* key, double value) override;
    mox::Status setString(const wchar_t* key, const wchar_t* value) override;
    mox::Status setBoolArray(const wchar_t* key, const bool* values, std::size_t count) override;
    mox::Status setIntArray(const wchar_t* key, const std::int32_t* values, std::size_t count) override;
    mox::Status setFloatArray(const wchar_t* key, const double* values, std::size_t count) override;
    mox::Status setStringArray(const wchar_t* key, const wchar_t* const* values, std::size_t count) override;

    const mox::AttributeMap* createAttributeMapAndReset(mox::Status* status) override;
    const mox::AttributeMap* createAttributeMap(mox::Status* status) const override;
    void resetFromAttributeMap(const mox::AttributeMap* map, mox::Status* status) override;
    void mergeFromAttributeMap(const mox::AttributeMap* map, bool overwrite, mox::Status* status) override;

    // Reports 0 also when the text was cut.
    char* toXML(char* buffer, std::size_t* capacity, mox::Status* status) const override;

private:
    mox::AttributableSetter& setter() { return *store; }

    std::unique_ptr<AttributablePayload> store; // never null
};

#pragma once

#include "attributes/AttributablePayload.h"
#include "mox/AttributeMap.h"

#include <memory>
#include <ostream>

// The library's attribute map: an immutable store behind the public read face. The store is
// complete when the map is made and never written afterwards, so its views need no refresh.
class AttributeMapImpl final : public mox::AttributeMap {
public:
    explicit AttributeMapImpl(std::unique_ptr<AttributablePayload>&& store);
    ~AttributeMapImpl() override;

    // The store, also for its extension face.
    const AttributablePayload& getPayload() const { return *store; }

    const wchar_t* const* getKeys(std::size_t* count, mox::Status* status) const override;
    bool hasKey(const wchar_t* key, mox::Status* status) const override;
    PrimitiveType getType(const wchar_t* key, mox::Status* status) const override;
    bool getBool(const wchar_t* key, mox::Status* status) const override;
    std::int32_t getInt(const wchar_t* key, mox::Status* status) const override;
    double getFloat(const wchar_t* key, mox::Status* status) const override;
    const wchar_t* getString(const wchar_t* key, mox::Status* status) const override;
    const bool* getBoolArray(const wchar_t* key, std::size_t* count, mox::Status* status) const override;
    const std::int32_t* getIntArray(const wchar_t* key, std::size_t* count, mox::Status* status) const override;
    const double* getFloatArray(const wchar_t* key, std::size_t* count, mox::Status* status) const override;
    const wchar_t* const* getStringArray(const wchar_t* key, std::size_t* count, mox::Status* status) const override;

    char* toXML(char* buffer, std::size_t* capacity, mox::Status* status) const override;

private:
    std::unique_ptr<AttributablePayload> store;
};

// The body of a map's XML: "<attributable>", one attribute element per key in key-list order,
// "\n</attributable>". Keys of types without a writer are skipped.
std::ostream& writeAttributableXML(std::ostream& out, const mox::Attributable& map);

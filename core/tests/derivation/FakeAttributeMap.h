/*
 * Declares a map that a test fills through chained setters and then hands over as a read-only
 * attribute map. The const getters still change mutable members: a read count that tests can
 * inspect, and storage that keeps returned arrays alive. A map therefore has to outlive the
 * pointers read from it, and its storage grows with the bool and string array reads.
 */
#pragma once

#include "mox/AttributeMap.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace derivationtest {

// An attribute map of any types, in the order its entries were added (the public builder cannot
// make every type, nor array reads that report a status).
class FakeAttributeMap final : public mox::AttributeMap {
public:
    // Has one field per value type, and a setter fills just the one that fits its type. The other
    // fields keep their defaults, which is what a getter of another type returns.
    struct Entry {
        Entry(std::wstring key, PrimitiveType type) : key(std::move(key)), type(type) {}
        std::wstring key;
        PrimitiveType type;
        bool b = false;
        std::int32_t i = 0;
        double d = 0.0;
        std::wstring s;
        // Bytes and not bool, since std::vector<bool> packs its elements and has no bool array to
        // point into.
        std::vector<std::uint8_t> bools;
        std::vector<std::int32_t> ints;
        std::vector<double> doubles;
        std::vector<std::wstring> strings;
        // The bool, float and string array reads report this status after a hit. No setter takes
        // it, so a test builds the Entry itself and passes it to add().
        mox::Status arrayStatus = mox::STATUS_OK;
    };

    FakeAttributeMap& add(Entry e);
    FakeAttributeMap& boolean(const std::wstring& key, bool v);
    FakeAttributeMap& integer(const std::wstring& key, std::int32_t v);
    FakeAttributeMap& number(const std::wstring& key, double v);
    FakeAttributeMap& string(const std::wstring& key, const std::wstring& v);
    FakeAttributeMap& bools(const std::wstring& key, std::vector<std::uint8_t> v);
    FakeAttributeMap& ints(const std::wstring& key, std::vector<std::int32_t> v);
    FakeAttributeMap& numbers(const std::wstring& key, std::vector<double> v);
    FakeAttributeMap& strings(const std::wstring& key, std::vector<std::wstring> v);
    FakeAttributeMap& ofType(const std::wstring& key, PrimitiveType type);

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

    // Counts the value reads (getType and getKeys are not reads).
    mutable int valueReads = 0;

private:
    // The result points into entries and holds until the next add(). It is null for an unknown
    // key.
    const Entry* find(const wchar_t* key, mox::Status* status) const;

    std::vector<Entry> entries;
    // Holds the result of the latest getKeys call only.
    mutable std::vector<const wchar_t*> keyPointers;
    mutable std::vector<std::unique_ptr<bool[]>> boolBuffers;
    mutable std::vector<std::vector<const wchar_t*>> stringPointers;
};

} // namespace derivationtest

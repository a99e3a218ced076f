#pragma once

#include "attributes/AttributableMembers.h"
#include "attributes/PODStringVector.h"
#include "mox/Attributable.h"
#include "moxx/Attributable.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// The one typed key/value store behind attribute maps, initial shapes and extension attribute
// sets. It answers through the public faces (statuses, pointer results) and the extension faces
// (exceptions, references).
//
// Views: the public getKeys and getStringArray hand out pointer arrays that the store keeps.
// A view is built on first request and rebuilt on the next request after a change to the keys
// or to that string array. A view that is replaced, and the string array it points into, are
// retired rather than freed, so every pointer array handed out stays readable until the store
// is destroyed.
//
// Reading is safe from several threads at once; writing is done by one thread at a time and
// not while the store is read.
class AttributablePayload : public mox::Attributable,
                            public mox::AttributableSetter,
                            public moxx::Attributable,
                            public moxx::AttributableSetter {
public:
    AttributablePayload();
    // Copies the values only: the copy has its own lock and no views.
    AttributablePayload(const AttributablePayload& other);
    AttributablePayload& operator=(const AttributablePayload&) = delete;
    ~AttributablePayload() override;

    // mox::Attributable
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

    // mox::AttributableSetter
    MOX_HOST_ATTRIBUTABLE_SETTERS

    // moxx::Attributable
    MOX_ATTRIBUTABLE_GETTERS

    // moxx::AttributableSetter
    MOX_ATTRIBUTABLE_SETTERS

    // Registers the key under the type: succeeds for a new key or one that already holds this
    // type, fails (and changes nothing) for a key of another type.
    bool claimKey(const wchar_t* key, std::int32_t type);
    bool claimKey(const std::wstring& key, std::int32_t type);

    // Copies every key of other into this store. Without overwrite, a key that holds another
    // type here stops the merge with that copy's status (24); keys merged before stay merged.
    // With overwrite such a key is first removed here.
    mox::Status merge(const AttributablePayload& other, bool overwrite);

private:
    // These three need the view lock held.
    const PODStringVector<wchar_t>& keyListView() const;
    void retireKeyListView();
    void retireStringArray(const std::wstring& key);

    void replaceStringArray(const std::wstring& key, std::vector<std::wstring>&& values);
    // Removes the key and its value (merge with overwrite).
    void erase(const std::wstring& key);

    std::unordered_map<std::wstring, std::int32_t> keyTypes;
    std::unordered_map<std::wstring, std::uint8_t> bools;
    std::unordered_map<std::wstring, std::vector<std::uint8_t>> boolArrays;
    std::unordered_map<std::wstring, std::int32_t> ints;
    std::unordered_map<std::wstring, std::vector<std::int32_t>> intArrays;
    std::unordered_map<std::wstring, double> floats;
    std::unordered_map<std::wstring, std::vector<double>> floatArrays;
    std::unordered_map<std::wstring, std::wstring> strings;
    std::unordered_map<std::wstring, std::vector<std::wstring>> stringArrays;

    mutable std::mutex viewLock;
    mutable std::unordered_map<std::wstring, std::vector<const wchar_t*>> stringArrayViews;
    mutable std::unique_ptr<PODStringVector<wchar_t>> keyList;
    // keyList once built, for readers without the lock.
    mutable std::atomic<const PODStringVector<wchar_t>*> builtKeyList{nullptr};

    // Replaced views and the string arrays they pointed into, kept until the store dies.
    std::vector<std::unique_ptr<PODStringVector<wchar_t>>> retiredKeyLists;
    std::vector<std::vector<const wchar_t*>> retiredStringArrayViews;
    std::vector<std::vector<std::wstring>> retiredStringArrays;
};

// Copies one key's value from source to target through their public faces; returns the
// setter's status, or 1 for a key of no copyable type.
mox::Status copyAttributeByType(const wchar_t* key, const mox::Attributable& source, mox::AttributableSetter& target);

#pragma once

#include "mox/API.h"
#include "mox/Status.h"

#include <cstddef>
#include <cstdint>

namespace mox {

// Read access to typed key/value attributes. A key holds exactly one kind of value. A getter of
// a missing key, or of a key that holds another kind, reports 23 "Key not found." and returns
// the kind's empty value. Results point into the object and stay valid until that key's value
// is replaced; the pointer arrays of getKeys and getStringArray stay valid while the object
// lives.
class MOX_CORE_API Attributable {
public:
    enum PrimitiveType : std::int32_t {
        PT_UNDEFINED = 0,
        PT_STRING = 1,
        PT_FLOAT = 2,
        PT_BOOL = 3,
        PT_INT = 4,
        PT_STRING_ARRAY = 5,
        PT_FLOAT_ARRAY = 6,
        PT_BOOL_ARRAY = 7,
        PT_INT_ARRAY = 8,
        PT_BLIND_DATA = 9,
        PT_BLIND_DATA_ARRAY = 10,
        PT_COUNT = 11,
    };

    // The keys; null (count 0) when there are none. count must not be null (status 1).
    virtual const wchar_t* const* getKeys(std::size_t* count, Status* status = nullptr) const = 0;
    virtual bool hasKey(const wchar_t* key, Status* status = nullptr) const = 0;
    // PT_UNDEFINED and 23 for a missing key.
    virtual PrimitiveType getType(const wchar_t* key, Status* status = nullptr) const = 0;
    virtual bool getBool(const wchar_t* key, Status* status = nullptr) const = 0;
    virtual std::int32_t getInt(const wchar_t* key, Status* status = nullptr) const = 0;
    virtual double getFloat(const wchar_t* key, Status* status = nullptr) const = 0;
    virtual const wchar_t* getString(const wchar_t* key, Status* status = nullptr) const = 0;
    // Arrays: the element count goes to count (when given); an empty array is null.
    virtual const bool* getBoolArray(const wchar_t* key, std::size_t* count = nullptr,
                                     Status* status = nullptr) const = 0;
    virtual const std::int32_t* getIntArray(const wchar_t* key, std::size_t* count = nullptr,
                                            Status* status = nullptr) const = 0;
    virtual const double* getFloatArray(const wchar_t* key, std::size_t* count = nullptr,
                                        Status* status = nullptr) const = 0;
    virtual const wchar_t* const* getStringArray(const wchar_t* key, std::size_t* count = nullptr,
                                                 Status* status = nullptr) const = 0;

    Attributable& operator=(const Attributable&) { return *this; }

protected:
    Attributable() = default;
    Attributable(const Attributable&) = default;
    virtual ~Attributable() = default;
};

// Write access to typed attributes. Setting a key that holds another kind is refused with 24
// "Key already taken." and changes nothing; values are copied.
class MOX_CORE_API AttributableSetter {
public:
    virtual Status setBool(const wchar_t* key, bool value) = 0;
    virtual Status setInt(const wchar_t* key, std::int32_t value) = 0;
    virtual Status setFloat(const wchar_t* key, double value) = 0;
    virtual Status setString(const wchar_t* key, const wchar_t* value) = 0;
    virtual Status setBoolArray(const wchar_t* key, const bool* values, std::size_t count) = 0;
    virtual Status setIntArray(const wchar_t* key, const std::int32_t* values, std::size_t count) = 0;
    virtual Status setFloatArray(const wchar_t* key, const double* values, std::size_t count) = 0;
    virtual Status setStringArray(const wchar_t* key, const wchar_t* const* values, std::size_t count) = 0;

    AttributableSetter& operator=(const AttributableSetter&) { return *this; }

protected:
    AttributableSetter() = default;
    AttributableSetter(const AttributableSetter&) = default;
    virtual ~AttributableSetter() = default;
};

} // namespace mox

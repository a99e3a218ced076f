#pragma once

#include "mox/API.h"

#include <cstdint>
#include <string>
#include <vector>

namespace moxx {

// Extension-side read access to typed attributes. Getters of a missing key, or of a key that
// holds another kind, throw std::invalid_argument "unknown key". References point into the
// object and stay valid until that key's value is replaced; the key list stays valid while the
// object lives.
class MOX_CORE_API Attributable {
public:
    // The type codes of mox::Attributable::PrimitiveType as single bytes.
    static constexpr std::uint8_t PT_UNDEFINED = 0;
    static constexpr std::uint8_t PT_STRING = 1;
    static constexpr std::uint8_t PT_FLOAT = 2;
    static constexpr std::uint8_t PT_BOOL = 3;
    static constexpr std::uint8_t PT_INT = 4;
    static constexpr std::uint8_t PT_STRING_ARRAY = 5;
    static constexpr std::uint8_t PT_FLOAT_ARRAY = 6;
    static constexpr std::uint8_t PT_BOOL_ARRAY = 7;
    static constexpr std::uint8_t PT_INT_ARRAY = 8;
    static constexpr std::uint8_t PT_BLIND_DATA = 9;
    static constexpr std::uint8_t PT_BLIND_DATA_ARRAY = 10;
    static constexpr std::uint8_t PT_COUNT = 11;

    virtual const std::vector<std::wstring>& getKeys() const = 0;
    virtual bool hasKey(const std::wstring& key) const = 0;
    // PT_UNDEFINED for a missing key.
    virtual std::uint8_t getType(const std::wstring& key) const = 0;
    // The stored byte, which need not be 0 or 1.
    virtual std::uint8_t getBool(const std::wstring& key) const = 0;
    virtual std::int32_t getInt(const std::wstring& key) const = 0;
    virtual double getFloat(const std::wstring& key) const = 0;
    virtual const std::wstring& getString(const std::wstring& key) const = 0;
    virtual const std::vector<std::uint8_t>& getBoolArray(const std::wstring& key) const = 0;
    virtual const std::vector<std::int32_t>& getIntArray(const std::wstring& key) const = 0;
    virtual const std::vector<double>& getFloatArray(const std::wstring& key) const = 0;
    virtual const std::vector<std::wstring>& getStringArray(const std::wstring& key) const = 0;
    virtual void* getBlindData(const std::wstring& key) const = 0;

    virtual ~Attributable() = default;

protected:
    Attributable() = default;
    Attributable(const Attributable&) = default;
    Attributable& operator=(const Attributable&) = default;
};

// Extension-side write access. Setting a key that holds another kind throws
// std::invalid_argument "key already in use" and changes nothing.
class MOX_CORE_API AttributableSetter {
public:
    virtual void setBool(const std::wstring& key, std::uint8_t value) = 0;
    virtual void setInt(const std::wstring& key, std::int32_t value) = 0;
    virtual void setFloat(const std::wstring& key, double value) = 0;
    virtual void setString(const std::wstring& key, const std::wstring& value) = 0;
    virtual void setBoolArray(const std::wstring& key, const std::vector<std::uint8_t>& values) = 0;
    virtual void setIntArray(const std::wstring& key, const std::vector<std::int32_t>& values) = 0;
    virtual void setFloatArray(const std::wstring& key, const std::vector<double>& values) = 0;
    virtual void setStringArray(const std::wstring& key, const std::vector<std::wstring>& values) = 0;
    virtual void setBlindData(const std::wstring& key, void* value) = 0;

    virtual ~AttributableSetter() = default;

protected:
    AttributableSetter() = default;
    AttributableSetter(const AttributableSetter&) = default;
    AttributableSetter& operator=(const AttributableSetter&) = default;
};

} // namespace moxx

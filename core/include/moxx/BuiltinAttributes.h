#pragma once

#include "mox/API.h"
#include "mox/Attributable.h"

#include <string>
#include <vector>

namespace moxx {

// Interfaces of the builtin attributes that every material and shape has, answered by name.
class MOX_CORE_API BuiltinAttributes {
protected:
    BuiltinAttributes();
    BuiltinAttributes(const BuiltinAttributes&);
    BuiltinAttributes& operator=(const BuiltinAttributes&) = default;
    virtual ~BuiltinAttributes();

    // Appends every builtin key; what keys held before stays in front.
    virtual void fillBuiltinKeys(std::vector<std::wstring>& keys) const = 0;
    // PT_UNDEFINED for a key that is not builtin.
    virtual mox::Attributable::PrimitiveType getBuiltinType(const std::wstring& key) const = 0;
};

// The by-name reads: isBuiltin tells whether the key was a builtin attribute.
class MOX_CORE_API BuiltinAttributesGetters : public BuiltinAttributes {
protected:
    BuiltinAttributesGetters();
    BuiltinAttributesGetters(const BuiltinAttributesGetters&);
    BuiltinAttributesGetters& operator=(const BuiltinAttributesGetters&) = default;
    ~BuiltinAttributesGetters() override;

    virtual bool getBuiltinBool(const std::wstring& key, bool& isBuiltin) const = 0;
    virtual double getBuiltinFloat(const std::wstring& key, bool& isBuiltin) const = 0;
    virtual const std::wstring& getBuiltinString(const std::wstring& key, bool& isBuiltin) const = 0;
};

// The by-name writes of builders: true when the key was a builtin attribute and was set.
class MOX_CORE_API BuiltinAttributesSetters {
protected:
    BuiltinAttributesSetters();
    BuiltinAttributesSetters(const BuiltinAttributesSetters&);
    BuiltinAttributesSetters& operator=(const BuiltinAttributesSetters&) = default;
    virtual ~BuiltinAttributesSetters();

    virtual bool setBuiltinBool(const std::wstring& key, bool value) = 0;
    virtual bool setBuiltinFloat(const std::wstring& key, double value) = 0;
    virtual bool setBuiltinString(const std::wstring& key, const std::wstring& value) = 0;
};

} // namespace moxx

#pragma once

#include "mox/Attributable.h"
#include "mox/AttributeMap.h"

#include <cstddef>
#include <cstdint>

namespace moxx {
class Attributable;
}

// Conversions and visits between the extension-side and the public attribute interfaces.
namespace AttributableUtils {

// Called by visitAttributes with each attribute by type; every operation does nothing unless
// overridden.
class AttributeVisitor {
public:
    virtual ~AttributeVisitor();
    virtual void visitBool(const wchar_t* key, bool value);
    virtual void visitFloat(const wchar_t* key, double value);
    virtual void visitInt(const wchar_t* key, std::int32_t value);
    virtual void visitString(const wchar_t* key, const wchar_t* value);
    virtual void visitBoolArray(const wchar_t* key, const bool* values, std::size_t count);
    virtual void visitFloatArray(const wchar_t* key, const double* values, std::size_t count);
    virtual void visitIntArray(const wchar_t* key, const std::int32_t* values, std::size_t count);
    virtual void visitStringArray(const wchar_t* key, const wchar_t* const* values, std::size_t count);
};

// A new attribute map (released with destroy) with every key of the extension-side set. A key of
// a type that maps cannot hold (undefined, blind data) throws std::runtime_error
// "atttribute '<key>' has type <n> - not supported" and leaks nothing.
const mox::AttributeMap* attributableToAttributeMap(const moxx::Attributable& source);

// Calls the visitor once per key of the set, in key order, by the key's type; keys of other types
// are skipped. A null set visits nothing.
void visitAttributes(const mox::Attributable* attributes, AttributeVisitor& visitor);

} // namespace AttributableUtils

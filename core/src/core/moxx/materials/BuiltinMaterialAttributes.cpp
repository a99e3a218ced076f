/*
 * Maps the names of the builtin material attributes to typed member functions, so that reads and
 * writes by string key end in the typed accessor or setter of the object they are called on. One
 * attribute table is expanded into two constant arrays, and lookup maps over these arrays are
 * built on first use and kept for later calls. Readers tell through isBuiltin, and setters through
 * their return value, whether the name is builtin, which leaves other names for the caller to look
 * up in its shader. Texture URI names can be read by key but not written.
 */
#include "moxx/BuiltinMaterialAttributes.h"

#include "util/common/StaticInitGuard.h"
#include "util/common/StringUtils.h"

#include <atomic>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace moxx {

namespace {

using FloatAccessor = double (BuiltinMaterialAttributes::*)() const;
using StringAccessor = const std::wstring& (BuiltinMaterialAttributes::*)() const;
using BoolAccessor = bool (BuiltinMaterialAttributes::*)() const;
using FloatSetter = void (BuiltinMaterialAttributesBuilder::*)(double);
using StringSetter = void (BuiltinMaterialAttributesBuilder::*)(const std::wstring&);

// Entries in accessor order, so the key list follows it.
struct FloatEntry {
    // Only the pointer is kept, so the text must live as long as the table; the macros below pass
    // string literals.
    const wchar_t* name;
    FloatAccessor accessor;
    // The macros write the same method name for accessor and setter, and the type of each field
    // picks the matching overload.
    FloatSetter setter;
};
struct StringEntry {
    const wchar_t* name;
    StringAccessor accessor;
    StringSetter setter; // null for the texture names, which are reserved
};

// L##name needs a plain string literal in the table. The trailing dots swallow the columns that
// differ by row kind, so this one macro serves scalar rows (key row, fallback) and element rows
// (key row, element, fallback).
#define MOX_FLOAT_ENTRY(accessor, name, ...)                                                                           \
    FloatEntry{L##name, &BuiltinMaterialAttributes::accessor, &BuiltinMaterialAttributesBuilder::accessor},
// The null setter marks the name as read-only, and setBuiltinString tests for it before the call.
#define MOX_URI_ENTRY(accessor, name, ...) StringEntry{L##name, &BuiltinMaterialAttributes::accessor, nullptr},
#define MOX_STRING_ENTRY(accessor, name, ...)                                                                          \
    StringEntry{L##name, &BuiltinMaterialAttributes::accessor, &BuiltinMaterialAttributesBuilder::accessor},

// The nine macro arguments are positional, one for each kind of row. Colour and texture list rows
// are skipped here, so they add no entry of their own.
const FloatEntry FLOAT_ENTRIES[] = {MOXX_BUILTIN_MATERIAL_ATTRIBUTES(MOX_FLOAT_ENTRY, MOX_FLOAT_ENTRY, MOXX_BMA_SKIP,
                                                                     MOXX_BMA_SKIP, MOXX_BMA_SKIP, MOXX_BMA_SKIP,
                                                                     MOXX_BMA_SKIP, MOXX_BMA_SKIP, MOXX_BMA_SKIP)};
// The shader row uses the same entry form as the string rows, so the shader's name is read and set
// like another string attribute.
const StringEntry STRING_ENTRIES[] = {
    MOXX_BUILTIN_MATERIAL_ATTRIBUTES(MOXX_BMA_SKIP, MOXX_BMA_SKIP, MOXX_BMA_SKIP, MOX_URI_ENTRY, MOX_STRING_ENTRY,
                                     MOX_STRING_ENTRY, MOXX_BMA_SKIP, MOXX_BMA_SKIP, MOXX_BMA_SKIP)};

#undef MOX_FLOAT_ENTRY
#undef MOX_URI_ENTRY
#undef MOX_STRING_ENTRY

// Adding or removing a float or string row stops the build here until the counts are adjusted. The
// key list holds 69 + 13 = 82 names.
static_assert(std::size(FLOAT_ENTRIES) == 69 && std::size(STRING_ENTRIES) == 13);

// The map stores pointers into the array, so the array must outlive it. If a name came twice,
// emplace would keep the first entry.
template <typename Entry>
std::unordered_map<std::wstring, const Entry*> indexEntries(const Entry* begin, const Entry* end) {
    std::unordered_map<std::wstring, const Entry*> map;
    for (const Entry* e = begin; e != end; ++e)
        map.emplace(e->name, e);
    return map;
}

const std::unordered_map<std::wstring, const FloatEntry*>& builtinMaterialFloatKeys() {
    static std::atomic<std::int32_t> word{0};
    // The guard comes before the map so that it is in scope while the map is built; its word is
    // constant-initialised and thus ready beforehand.
    util::StaticInitGuard guard(&word);
    static const auto map = indexEntries(std::begin(FLOAT_ENTRIES), std::end(FLOAT_ENTRIES));
    return map;
}

const std::unordered_map<std::wstring, const StringEntry*>& builtinMaterialStringKeys() {
    static std::atomic<std::int32_t> word{0};
    util::StaticInitGuard guard(&word);
    static const auto map = indexEntries(std::begin(STRING_ENTRIES), std::end(STRING_ENTRIES));
    return map;
}

// There is no builtin bool material attribute.
const std::unordered_map<std::wstring, BoolAccessor>& builtinMaterialBoolKeys() {
    static const std::unordered_map<std::wstring, BoolAccessor> map;
    return map;
}

const std::vector<std::wstring>& builtinMaterialKeyList() {
    static std::atomic<std::int32_t> word{0};
    util::StaticInitGuard guard(&word);
    static const std::vector<std::wstring> list = [] {
        // The lookup maps are built along with the list, each under its own guard word.
        builtinMaterialBoolKeys();
        builtinMaterialFloatKeys();
        builtinMaterialStringKeys();
        std::vector<std::wstring> names;
        // The names come from the arrays and not from the maps, because an unordered_map would
        // lose the table order. Floats go first, then strings.
        for (const FloatEntry& e : FLOAT_ENTRIES)
            names.emplace_back(e.name);
        for (const StringEntry& e : STRING_ENTRIES)
            names.emplace_back(e.name);
        return names;
    }();
    return list;
}

} // namespace

BuiltinMaterialAttributes::BuiltinMaterialAttributes() = default;
BuiltinMaterialAttributes::BuiltinMaterialAttributes(const BuiltinMaterialAttributes&) = default;
BuiltinMaterialAttributes::~BuiltinMaterialAttributes() = default;

// Appends without clearing, so names already in the vector stay in front.
void BuiltinMaterialAttributes::fillBuiltinKeys(std::vector<std::wstring>& keys) const {
    const auto& list = builtinMaterialKeyList();
    keys.insert(keys.end(), list.begin(), list.end());
}

mox::Attributable::PrimitiveType BuiltinMaterialAttributes::getBuiltinType(const std::wstring& key) const {
    if (builtinMaterialBoolKeys().count(key))
        return mox::Attributable::PT_BOOL;
    if (builtinMaterialFloatKeys().count(key))
        return mox::Attributable::PT_FLOAT;
    if (builtinMaterialStringKeys().count(key))
        return mox::Attributable::PT_STRING;
    // PT_UNDEFINED means not builtin; MaterialImpl then asks the shader.
    return mox::Attributable::PT_UNDEFINED;
}

bool BuiltinMaterialAttributes::getBuiltinBool(const std::wstring&, bool& isBuiltin) const {
    // The flag must be written even here, as callers choose between builtin and shader key by it.
    isBuiltin = false;
    return false;
}

double BuiltinMaterialAttributes::getBuiltinFloat(const std::wstring& key, bool& isBuiltin) const {
    const auto& map = builtinMaterialFloatKeys();
    auto found = map.find(key);
    isBuiltin = found != map.end();
    // The member pointer is called on this object, so the accessor of the derived class supplies
    // the value. The 0.0 only fills the return when isBuiltin is false.
    return isBuiltin ? (this->*(found->second->accessor))() : 0.0;
}

const std::wstring& BuiltinMaterialAttributes::getBuiltinString(const std::wstring& key, bool& isBuiltin) const {
    const auto& map = builtinMaterialStringKeys();
    auto found = map.find(key);
    isBuiltin = found != map.end();
    // The fallback has to be a lasting string, since a reference is returned and a temporary would
    // dangle.
    return isBuiltin ? (this->*(found->second->accessor))() : util::StringUtils::emptyWString();
}

BuiltinMaterialAttributesBuilder::BuiltinMaterialAttributesBuilder() = default;
BuiltinMaterialAttributesBuilder::BuiltinMaterialAttributesBuilder(const BuiltinMaterialAttributesBuilder&) = default;
BuiltinMaterialAttributesBuilder::~BuiltinMaterialAttributesBuilder() = default;

// A false result sends the caller on to the shader key.
bool BuiltinMaterialAttributesBuilder::setBuiltinBool(const std::wstring&, bool) {
    return false;
}

// Returns true once the typed setter has run. For an unknown name nothing is written and the
// caller must store the value itself.
bool BuiltinMaterialAttributesBuilder::setBuiltinFloat(const std::wstring& key, double value) {
    const auto& map = builtinMaterialFloatKeys();
    auto found = map.find(key);
    if (found == map.end())
        return false;
    (this->*(found->second->setter))(value);
    return true;
}

// Has three outcomes: false for an unknown name, an exception for a texture name, and true after
// the typed setter has run.
bool BuiltinMaterialAttributesBuilder::setBuiltinString(const std::wstring& key, const std::wstring& value) {
    const auto& map = builtinMaterialStringKeys();
    auto found = map.find(key);
    if (found == map.end())
        return false;
    // Texture URIs are written together with their textures, never alone.
    if (found->second->setter == nullptr)
        throw std::domain_error("Key " + util::StringUtils::toASCII(key) + " reserved.");
    (this->*(found->second->setter))(value);
    return true;
}

} // namespace moxx

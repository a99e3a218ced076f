/*
 * Expands one attribute list macro twice, into an array of float entries and an array of string
 * entries, each pairing a key with a member-function pointer. The lookup maps are filled from
 * these arrays, and so is the ordered key list, because a hash map would lose the order. The
 * results are function-local statics returned by reference, so callers may keep the references.
 */
#include "core/moxx/shapeview/BuiltinShapeKeyTables.h"

#include "shape/BuiltinShapeBoolGetters.h"
#include "util/common/StaticInitGuard.h"

#include <atomic>
#include <iterator>

namespace {

using moxx::BuiltinShapeAttributes;

struct FloatEntry {
    const wchar_t* key;
    BuiltinShapeFloatGetter getter;
};
struct StringEntry {
    const wchar_t* key;
    BuiltinShapeStringGetter getter;
};

// L##key pastes the prefix onto the literal, so key has to be a plain string literal. The trailing
// comma separates the array entries.
#define MOX_FLOAT_ENTRY(getter, key) FloatEntry{L##key, &BuiltinShapeAttributes::getter},
// Neighbouring literals are joined, so the name "x" gives the key L"material.x".
#define MOX_MATERIAL_FLOAT_ENTRY(accessor, name, ...)                                                                  \
    FloatEntry{L"material." name, &BuiltinShapeAttributes::material_##accessor},
#define MOX_STRING_ENTRY(getter, key) StringEntry{L##key, &BuiltinShapeAttributes::getter},
#define MOX_MATERIAL_STRING_ENTRY(accessor, name, ...)                                                                 \
    StringEntry{L"material." name, &BuiltinShapeAttributes::material_##accessor},
#define MOX_MATERIAL_RGB_ENTRY(name) StringEntry{L"material." name, &BuiltinShapeAttributes::material_color_rgb},

// In getter order, so the key list follows it.
const FloatEntry FLOAT_ENTRIES[] = {MOXX_BUILTIN_SHAPE_ATTRIBUTES(
    MOXX_BMA_SKIP, MOX_FLOAT_ENTRY, MOXX_BMA_SKIP, MOX_MATERIAL_FLOAT_ENTRY, MOXX_BMA_SKIP, MOXX_BMA_SKIP)};
const StringEntry STRING_ENTRIES[] = {MOXX_BUILTIN_SHAPE_ATTRIBUTES(
    MOXX_BMA_SKIP, MOXX_BMA_SKIP, MOX_STRING_ENTRY, MOXX_BMA_SKIP, MOX_MATERIAL_STRING_ENTRY, MOX_MATERIAL_RGB_ENTRY)};

#undef MOX_FLOAT_ENTRY
#undef MOX_MATERIAL_FLOAT_ENTRY
#undef MOX_STRING_ENTRY
#undef MOX_MATERIAL_STRING_ENTRY
#undef MOX_MATERIAL_RGB_ENTRY

// Pins the table sizes. With 95 + 17 = 112 keys here, the total of 114 leaves two bool keys. A new
// float or string attribute stops the build until the count is adapted.
static_assert(std::size(FLOAT_ENTRIES) == 95 && std::size(STRING_ENTRIES) == 17);

template <typename Getter, typename Entry>
std::unordered_map<std::wstring, Getter> indexEntries(const Entry* begin, const Entry* end) {
    std::unordered_map<std::wstring, Getter> map;
    // emplace keeps the first entry of a repeated key, so a duplicate would be missing from the
    // map yet still stand in the key list.
    for (const Entry* e = begin; e != end; ++e)
        map.emplace(e->key, e->getter);
    return map;
}

} // namespace

const std::unordered_map<std::wstring, BuiltinShapeFloatGetter>& builtinShapeFloatGetters() {
    static std::atomic<std::int32_t> word{0};
    util::StaticInitGuard guard(&word);
    static const auto map = indexEntries<BuiltinShapeFloatGetter>(std::begin(FLOAT_ENTRIES), std::end(FLOAT_ENTRIES));
    return map;
}

const std::unordered_map<std::wstring, BuiltinShapeStringGetter>& builtinShapeStringGetters() {
    static std::atomic<std::int32_t> word{0};
    util::StaticInitGuard guard(&word);
    static const auto map =
        indexEntries<BuiltinShapeStringGetter>(std::begin(STRING_ENTRIES), std::end(STRING_ENTRIES));
    return map;
}

const std::vector<std::wstring>& builtinShapeKeyList() {
    static std::atomic<std::int32_t> word{0};
    util::StaticInitGuard guard(&word);
    static const std::vector<std::wstring> keys = [] {
        std::vector<std::wstring> list;
        // The bool table is ordered by key, which is getter order.
        for (const auto& entry : builtinShapeBoolGetters())
            list.push_back(entry.first);
        for (const FloatEntry& e : FLOAT_ENTRIES)
            list.emplace_back(e.key);
        for (const StringEntry& e : STRING_ENTRIES)
            list.emplace_back(e.key);
        return list;
    }();
    return keys;
}

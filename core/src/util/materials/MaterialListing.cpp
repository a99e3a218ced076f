// util::Material::listAttributes and appendAttributeList read every listed value of one material
// in a single batch and write (short name, value text) pairs group by group.
#include "util/materials/MaterialListing.h"

#include "moxx/BuiltinMaterialAttributeTable.h"
#include "util/common/StringUtils.h"
#include "util/materials/BuiltinMaterial.h"
#include "util/materials/Material.h"
#include "util/materials/MaterialContainer.h"

#include <type_traits>
#include <vector>

namespace util {

namespace {

using Text = std::shared_ptr<const std::wstring>;

// Names and keys run in parallel: names[i] belongs to keys[i] or keyElements[i], so a position in
// one vector is valid in the other and an entry must be added to both together.
struct Group {
    std::vector<Text> names;
    std::vector<std::uint64_t> keys;               // scalar groups
    std::vector<Material::KeyElement> keyElements; // element groups
};

struct ListingGroups {
    Group scalars;  // scalar floats
    Group elements; // colour and transform elements
    Group strings;
    Group textures;
    Text shader;
    Text zero, one, empty;
};

// Built on the host's thread at start-up and read-only afterwards; lives for the process.
ListingGroups& groups() {
    static ListingGroups* const table = new ListingGroups();
    return *table;
}

Text text(const std::wstring& value) {
    return std::make_shared<const std::wstring>(value);
}

// Copies each char into one wide character without decoding, so it suits plain ASCII names only.
Text wide(const char* name) {
    return text(std::wstring(name, name + std::char_traits<char>::length(name)));
}

// Empty values share one text instead of allocating; that text is null until
// buildMaterialShortNameTable has run.
Text stringValue(const std::wstring& value) {
    return value.empty() ? groups().empty : text(value);
}

} // namespace

// Reads nothing from groups(), which lets the table build use it to create the shared 0 and 1
// texts.
std::shared_ptr<const std::wstring> makeNumberString(double value) {
    std::wstring out;
    StringUtils::formatNumber(out, value);
    return text(out);
}

// The comparisons are exact: -0.0 equals 0.0 and so yields the shared zero text, while 0.999 or
// NaN matches neither and is formatted into a new string.
std::shared_ptr<const std::wstring> formatMaterialNumber(double value) {
    const ListingGroups& g = groups();
    if (value == 0.0)
        return g.zero;
    if (value == 1.0)
        return g.one;
    return makeNumberString(value);
}

void buildMaterialShortNameTable() {
    // Filled locally and moved into place at the end, so a second call replaces the groups rather
    // than appending to them, and an exception midway leaves the old ones intact.
    ListingGroups fresh;
    const auto& keys = coreShaderKeyIndexTable;
// Each table row expands to one name and one key pushed together, which keeps the two vectors
// parallel; the row's fallback value is not used here.
#define MOX_LIST_SCALAR(accessor, name, keyRow, fallbackValue)                                                         \
    fresh.scalars.names.push_back(wide(name));                                                                         \
    fresh.scalars.keys.push_back(keys[keyRow]);
#define MOX_LIST_ELEMENT(accessor, name, keyRow, element, fallbackValue)                                               \
    fresh.elements.names.push_back(wide(name));                                                                        \
    fresh.elements.keyElements.push_back({keys[keyRow], element});
#define MOX_LIST_STRING(accessor, name, keyRow, fallbackValue)                                                         \
    fresh.strings.names.push_back(wide(name));                                                                         \
    fresh.strings.keys.push_back(keys[keyRow]);
#define MOX_LIST_URI(accessor, name, keyRow, element)                                                                  \
    fresh.textures.names.push_back(wide(name));                                                                        \
    fresh.textures.keyElements.push_back({keys[keyRow], element});
// Variadic, so it swallows rows with any number of arguments.
#define MOX_LIST_SKIP(...)
    // The macro's position in this argument list decides which kind of row feeds which group; rows
    // of the kinds given MOX_LIST_SKIP never reach the listing.
    MOXX_BUILTIN_MATERIAL_ATTRIBUTES(MOX_LIST_SCALAR, MOX_LIST_ELEMENT, MOX_LIST_SKIP, MOX_LIST_URI, MOX_LIST_STRING,
                                     MOX_LIST_SKIP, MOX_LIST_SKIP, MOX_LIST_SKIP, MOX_LIST_SKIP)
#undef MOX_LIST_SCALAR
#undef MOX_LIST_ELEMENT
#undef MOX_LIST_STRING
#undef MOX_LIST_URI
#undef MOX_LIST_SKIP
    fresh.shader = text(L"shader");
    // Must not go through formatMaterialNumber, which would hand back the shared text that is
    // still null during the first build.
    fresh.zero = makeNumberString(0.0);
    fresh.one = makeNumberString(1.0);
    fresh.empty = text(std::wstring());
    groups() = std::move(fresh);
}

void Material::listAttributes(bool onlySet, std::vector<std::shared_ptr<const std::wstring>>& output) const {
    const ListingGroups& g = groups();
    output.clear();
    // Holds positions within each group, not shader keys; appendAttributeList turns them back into
    // keys and names.
    AttributeSelection selected;
    if (onlySet) {
        getSetPositions(g.scalars.keys, g.elements.keyElements, g.strings.keys, g.textures.keyElements,
                        selected.scalars, selected.elements, selected.strings, selected.textures);
    } else {
        const auto all = [](std::vector<std::size_t>& at, std::size_t n) {
            for (std::size_t i = 0; i < n; ++i)
                at.push_back(i);
        };
        all(selected.scalars, g.scalars.names.size());
        all(selected.elements, g.elements.names.size());
        all(selected.strings, g.strings.names.size());
        all(selected.textures, g.textures.names.size());
    }
    // A full listing always ends with the shader; a set-only listing includes it only if the
    // shader was set explicitly.
    appendAttributeList(selected, !onlySet || own.get().isShaderSet() != 0, output);
}

// Appends without clearing, so the caller decides whether earlier entries stay. Each attribute
// takes two consecutive slots, name then value.
void Material::appendAttributeList(const AttributeSelection& selected, bool withShader,
                                   std::vector<std::shared_ptr<const std::wstring>>& output) const {
    const ListingGroups& g = groups();
    // Gathers entries in selection order, so result i of the batch read belongs to selected
    // position i.
    const auto pick = [](const auto& all, const std::vector<std::size_t>& at) {
        std::remove_cvref_t<decltype(all)> out;
        out.reserve(at.size());
        for (const std::size_t i : at)
            out.push_back(all[i]);
        return out;
    };
    std::vector<double> scalars, elements;
    std::vector<std::wstring> strings, textures;
    std::wstring shaderName;
    // With selected.scalars {2, 5}, this asks for scalar keys 2 and 5 of the group; scalars[1] is
    // then written next to names[5].
    getValues(pick(g.scalars.keys, selected.scalars), pick(g.elements.keyElements, selected.elements),
              pick(g.strings.keys, selected.strings), pick(g.textures.keyElements, selected.textures), scalars,
              elements, strings, textures, shaderName);
    // Two slots per attribute: 3 scalars, 1 element, no strings, 2 textures and the shader reserve
    // 2 * 7 = 14 more.
    output.reserve(output.size() + 2 * (selected.scalars.size() + selected.elements.size() + selected.strings.size() +
                                        selected.textures.size() + (withShader ? 1 : 0)));
    for (std::size_t i = 0; i < selected.scalars.size(); ++i) {
        output.push_back(g.scalars.names[selected.scalars[i]]);
        output.push_back(formatMaterialNumber(scalars[i]));
    }
    for (std::size_t i = 0; i < selected.elements.size(); ++i) {
        output.push_back(g.elements.names[selected.elements[i]]);
        output.push_back(formatMaterialNumber(elements[i]));
    }
    for (std::size_t i = 0; i < selected.strings.size(); ++i) {
        output.push_back(g.strings.names[selected.strings[i]]);
        output.push_back(stringValue(strings[i]));
    }
    for (std::size_t i = 0; i < selected.textures.size(); ++i) {
        output.push_back(g.textures.names[selected.textures[i]]);
        output.push_back(stringValue(textures[i]));
    }
    if (withShader) {
        output.push_back(g.shader);
        output.push_back(stringValue(shaderName));
    }
}

} // namespace util

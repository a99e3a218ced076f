/*
 * Turns the key map of material attributes into the lookup tables that translate a rule's
 * attribute name into a write on a material. The build fills a local set of tables and moves it at
 * the end into one function-local static, which the accessors hand out by const reference. Setters
 * hold key indexes copied at build time, so the core shader's key index table has to be filled
 * first. The shader name gets a setter but no descriptor, which is why it is also entered among
 * the forwarded names.
 */
#include "builtins/materials/MaterialAttributeTables.h"

#include "util/materials/BuiltinMaterial.h"

#include <stdexcept>

namespace materials {

namespace {

struct Tables {
    std::unordered_map<std::wstring, FloatSetter> floatSetters;
    std::unordered_map<std::wstring, TextureSetter> textureSetters;
    std::unordered_map<std::wstring, StringSetter> stringSetters;
    std::unordered_map<std::wstring, MaterialAttributeDescriptor> descriptors;
    std::unordered_set<std::wstring> forwardedNames;
};

// Created on first use, so an accessor called before the build returns an empty table.
Tables& tables() {
    static Tables instance;
    return instance;
}

// Shared by the single setter and the descriptor, so both ways of writing the mode accept the same
// texts. The match is exact: "Mask" is refused.
const std::vector<std::wstring> OPACITY_MAP_MODES = {L"blend", L"mask", L"opaque"};

// keyRow selects the row, so it must lie within the table.
std::uint64_t keyIndexOf(const util::MaterialAttributeKey& attribute) {
    return util::coreShaderKeyIndexTable[static_cast<std::size_t>(attribute.keyRow)];
}

// The lambdas capture plain numbers by value, so a setter doesn't depend on the key map entry it
// was made from.
FloatSetter floatSetter(const util::MaterialAttributeKey& attribute) {
    const std::uint64_t key = keyIndexOf(attribute);
    if (attribute.kind == util::MKK_FLOAT)
        return [key](util::Material& m, double x) { m.setFloat(key, x); };
    const auto element = static_cast<std::uint64_t>(attribute.element);
    return [key, element](util::Material& m, double x) { m.setFloatArrayItem(key, element, x); };
}

StringSetter stringSetter(const std::wstring& shortName, const util::MaterialAttributeKey& attribute) {
    // Comes before the key lookup because the shader name is written through setShaderName and has
    // no use for a key index.
    if (attribute.kind == util::MKK_SHADER_NAME)
        return [](util::Material& m, const std::wstring& value) { m.setShaderName(value); };
    const std::uint64_t key = keyIndexOf(attribute);
    if (shortName == L"opacitymap.mode")
        return [key](util::Material& m, const std::wstring& value) {
            bool allowed = false;
            for (const std::wstring& mode : OPACITY_MAP_MODES)
                allowed = allowed || value == mode;
            if (!allowed)
                throw std::runtime_error("illegal value");
            m.setString(key, value);
        };
    return [key](util::Material& m, const std::wstring& value) { m.setString(key, value); };
}

} // namespace

const std::unordered_map<std::wstring, FloatSetter>& materialFloatSetters() {
    return tables().floatSetters;
}
const std::unordered_map<std::wstring, TextureSetter>& materialTextureSetters() {
    return tables().textureSetters;
}
const std::unordered_map<std::wstring, StringSetter>& materialStringSetters() {
    return tables().stringSetters;
}
const std::unordered_map<std::wstring, MaterialAttributeDescriptor>& materialAttributeDescriptors() {
    return tables().descriptors;
}
const std::unordered_set<std::wstring>& materialForwardedNames() {
    return tables().forwardedNames;
}

void buildMaterialAttributeTable() {
    Tables built;
    const auto& keyMap = util::materialAttributeKeyMap;
    const auto fullName = [](std::size_t i) { return L"material." + std::wstring(util::materialAttributeNames[i]); };

    for (std::size_t i = 0; i < keyMap.size(); ++i)
        if (keyMap[i].kind == util::MKK_FLOAT || keyMap[i].kind == util::MKK_FLOAT_ARRAY)
            built.floatSetters.emplace(fullName(i), floatSetter(keyMap[i]));

    for (std::size_t i = 0; i < keyMap.size(); ++i) {
        const util::MaterialAttributeKey& attribute = keyMap[i];
        if (attribute.kind == util::MKK_TEXTURE_ARRAY) {
            const std::uint64_t key = keyIndexOf(attribute);
            const auto element = static_cast<std::uint64_t>(attribute.element);
            built.textureSetters.emplace(
                fullName(i),
                [key, element](util::Material& m, const util::Material::TexturePtr& texture, const std::wstring& uri) {
                    m.setTextureArrayItem(key, element, texture, uri);
                });
        } else if (attribute.kind == util::MKK_STRING || attribute.kind == util::MKK_SHADER_NAME) {
            built.stringSetters.emplace(fullName(i), stringSetter(util::materialAttributeNames[i], attribute));
        }
    }

    for (std::size_t i = 0; i < keyMap.size(); ++i) {
        const util::MaterialAttributeKey& attribute = keyMap[i];
        if (attribute.kind == util::MKK_SHADER_NAME)
            continue;
        // Scalar kinds get -1 whatever the key map holds; the batch reads the element only for the
        // two array kinds.
        const bool scalar = attribute.kind == util::MKK_FLOAT || attribute.kind == util::MKK_STRING;
        const std::wstring shortName = util::materialAttributeNames[i];
        built.descriptors.emplace(
            shortName, MaterialAttributeDescriptor{
                           keyIndexOf(attribute), scalar ? -1 : attribute.element, attribute.kind,
                           shortName == L"opacitymap.mode" ? OPACITY_MAP_MODES : std::vector<std::wstring>()});
    }

    built.forwardedNames.insert(L"shader");
    // Moving into the existing maps keeps references returned by the accessors valid, though not
    // iterators or pointers to old entries. An exception earlier in the build leaves the previous
    // tables in place.
    tables() = std::move(built);
}

} // namespace materials

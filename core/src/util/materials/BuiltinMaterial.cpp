/*
 * Expands the attribute and key macro lists into tables, then builds the core shader and the
 * default material from them. The constexpr attributeRows is the single source for the key map,
 * the names and both default lists, so an attribute has the same index in each of them.
 * initBuiltinShaderAndMaterial adds the shader keys, records their indices in
 * coreShaderKeyIndexTable, zeroes every value, applies the defaults and installs the result. An
 * attribute reaches its value in two hops: its keyRow selects an entry of that table, and the
 * entry is the key within the shader.
 */
#include "util/materials/BuiltinMaterial.h"

#include <string>
#include <vector>

namespace util {

namespace {

// One attribute as the macro list gives it. keyRow is an index into coreShaderKeyIndexTable, not a
// shader key itself; element is the position within an array key and 0 for scalars. The two
// default fields count only when hasDefault is set, and kind tells which of them applies.
struct AttributeRow {
    std::int32_t kind;
    const wchar_t* name;
    std::int32_t keyRow;
    std::int64_t element;
    bool hasDefault;
    double floatDefault;
    const wchar_t* stringDefault;
};

// Each row macro ends in a comma, so that the expansions chain into one initializer list. The
// accessor argument is not used in these rows.
#define MOX_ROW_SCALAR(accessor, name, keyRow, value) AttributeRow{MKK_FLOAT, L##name, keyRow, 0, true, value, nullptr},
#define MOX_ROW_ELEMENT(accessor, name, keyRow, element, value)                                                        \
    AttributeRow{MKK_FLOAT_ARRAY, L##name, keyRow, element, true, value, nullptr},
// Another name of a scalar key: no default of its own.
#define MOX_ROW_ALIAS(name, keyRow) AttributeRow{MKK_FLOAT, L##name, keyRow, 0, false, 0.0, nullptr},
#define MOX_ROW_URI(accessor, name, keyRow, element)                                                                   \
    AttributeRow{MKK_TEXTURE_ARRAY, L##name, keyRow, element, false, 0.0, nullptr},
// L## is pasted onto the default as well, so value has to be a plain narrow string literal.
#define MOX_ROW_STRING(accessor, name, keyRow, value) AttributeRow{MKK_STRING, L##name, keyRow, 0, true, 0.0, L##value},
#define MOX_ROW_SHADER(accessor, name, keyRow) AttributeRow{MKK_SHADER_NAME, L##name, keyRow, 0, false, 0.0, nullptr},

// Being constexpr, the table is ready before the arrays below are initialized from it. More rows
// than MATERIAL_ATTRIBUTE_COUNT would not compile.
constexpr std::array<AttributeRow, MATERIAL_ATTRIBUTE_COUNT> attributeRows = {
    {MOXX_BUILTIN_MATERIAL_ATTRIBUTES(MOX_ROW_SCALAR, MOX_ROW_ELEMENT, MOX_ROW_ALIAS, MOX_ROW_URI, MOX_ROW_STRING,
                                      MOX_ROW_SHADER, MOXX_BMA_SKIP, MOXX_BMA_SKIP, MOXX_BMA_SKIP)}};

#undef MOX_ROW_SCALAR
#undef MOX_ROW_ELEMENT
#undef MOX_ROW_ALIAS
#undef MOX_ROW_URI
#undef MOX_ROW_STRING
#undef MOX_ROW_SHADER

// Divides the defaults between the two lists: one of any other kind goes to the string list.
constexpr bool isFloatKind(std::int32_t kind) {
    return kind == MKK_FLOAT || kind == MKK_FLOAT_ARRAY;
}

constexpr std::size_t countDefaults(bool floats) {
    std::size_t n = 0;
    for (const AttributeRow& row : attributeRows)
        if (row.hasDefault && isFloatKind(row.kind) == floats)
            ++n;
    return n;
}
// Ties the counts to the sizes written out below: 69 float defaults and 2 string defaults, each
// plus one end entry, fill the arrays of 70 and 3. A new default in the macro list stops the build
// here instead of writing past an array, and the array size must change together with this number.
static_assert(countDefaults(true) == 69 && countDefaults(false) == 2);

} // namespace

#define MOX_KEY_DEFINITION(row, name, kind, count) CoreShaderKeyDefinition{row, L##name, kind, count},
const std::array<CoreShaderKeyDefinition, CORE_SHADER_KEY_ROWS> coreShaderKeyDefinitions = {
    {MOXX_CORE_SHADER_KEYS(MOX_KEY_DEFINITION)}};
#undef MOX_KEY_DEFINITION

// The position in this map is the attribute's index, the same one the default lists store.
const std::array<MaterialAttributeKey, MATERIAL_ATTRIBUTE_COUNT> materialAttributeKeyMap = [] {
    std::array<MaterialAttributeKey, MATERIAL_ATTRIBUTE_COUNT> map{};
    for (std::size_t i = 0; i < map.size(); ++i)
        map[i] = {attributeRows[i].keyRow, attributeRows[i].kind, attributeRows[i].element};
    return map;
}();

const std::array<const wchar_t*, MATERIAL_ATTRIBUTE_COUNT> materialAttributeNames = [] {
    std::array<const wchar_t*, MATERIAL_ATTRIBUTE_COUNT> names{};
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = attributeRows[i].name;
    return names;
}();

// Holds only attributes with a default, in ascending index order. Aliases have none, so a key that
// is also reachable by an alias gets its default from its own row alone.
const std::array<MaterialFloatDefault, 70> materialFloatDefaults = [] {
    std::array<MaterialFloatDefault, 70> list{};
    std::size_t n = 0;
    for (std::size_t i = 0; i < attributeRows.size(); ++i)
        if (attributeRows[i].hasDefault && isFloatKind(attributeRows[i].kind))
            list[n++] = {static_cast<std::int32_t>(i), attributeRows[i].floatDefault};
    // End entry: its index is one past the last attribute, which is where the loop in
    // initBuiltinShaderAndMaterial stops.
    list[n] = {static_cast<std::int32_t>(MATERIAL_ATTRIBUTE_COUNT), 0.0};
    return list;
}();

const std::array<MaterialStringDefault, 3> materialStringDefaults = [] {
    std::array<MaterialStringDefault, 3> list{};
    std::size_t n = 0;
    for (std::size_t i = 0; i < attributeRows.size(); ++i)
        if (attributeRows[i].hasDefault && !isFloatKind(attributeRows[i].kind))
            list[n++] = {static_cast<std::int32_t>(i), attributeRows[i].stringDefault};
    list[n] = {static_cast<std::int32_t>(MATERIAL_ATTRIBUTE_COUNT), nullptr};
    return list;
}();

// The order matters: addKey yields the indices that all later steps look up, and the zero fill has
// to come before the defaults, which it would otherwise wipe out. The shader is handed over only
// once the material is complete.
void initBuiltinShaderAndMaterial() {
    // 1-2: the core shader and the key index of every row that makes a key.
    Shader shader(detail::ShaderContainer(L"TownforgeShader"));
    for (const CoreShaderKeyDefinition& row : coreShaderKeyDefinitions) {
        // Left unset here, so each case must either assign both or leave by continue, as the
        // default case does.
        ShaderKeyType type;
        std::uint64_t count;
        switch (row.kind) {
        // Scalar kinds take a count of 1 whatever the row says; only array kinds use row.count.
        case MKK_INT: type = SKT_INT, count = 1; break;
        case MKK_INT_ARRAY: type = SKT_INT, count = row.count; break;
        case MKK_FLOAT: type = SKT_FLOAT, count = 1; break;
        case MKK_FLOAT_ARRAY: type = SKT_FLOAT, count = row.count; break;
        case MKK_STRING: type = SKT_STRING, count = 1; break;
        case MKK_TEXTURE_ARRAY: type = SKT_TEXTURE, count = row.count; break;
        default: continue; // the shader name and unused kinds make no key
        }
        // Indexed by the row's own index, not by its place in the list. Rows skipped above leave
        // their entry untouched.
        coreShaderKeyIndexTable[row.index] = shader.addKey(row.name, type, count);
    }

    // 3-4: the default material, every element of every key present and flagged.
    Material material(shader);
    // Walks the same rows with the same kinds as the loop above; a kind that makes a key there
    // needs a case here too, or its key would get no value in this step.
    for (const CoreShaderKeyDefinition& row : coreShaderKeyDefinitions) {
        const std::uint64_t key = coreShaderKeyIndexTable[row.index];
        switch (row.kind) {
        case MKK_INT: material.setInt(key, 0); break;
        case MKK_INT_ARRAY: material.setIntArray(key, std::vector<std::int32_t>(row.count, 0)); break;
        case MKK_FLOAT: material.setFloat(key, 0.0); break;
        // Arrays are set at their full length here, before single elements are written into them
        // below.
        case MKK_FLOAT_ARRAY: material.setFloatArray(key, std::vector<double>(row.count, 0.0)); break;
        case MKK_STRING: material.setString(key, std::wstring()); break;
        case MKK_TEXTURE_ARRAY:
            // Both vectors have row.count entries, so each texture has a string at the same
            // position.
            material.setTextureArray(key, std::vector<Material::TexturePtr>(row.count, emptyTexture()),
                                     std::vector<std::wstring>(row.count));
            break;
        default: break;
        }
    }

    // 5-6: the defaults of the float and string attributes.
    for (const MaterialFloatDefault& entry : materialFloatDefaults) {
        if (entry.index >= static_cast<std::int32_t>(MATERIAL_ATTRIBUTE_COUNT))
            break;
        // An array attribute sets just its own element: attributes that share a keyRow but differ
        // in element fill one array between them.
        const MaterialAttributeKey& attribute = materialAttributeKeyMap[entry.index];
        const std::uint64_t key = coreShaderKeyIndexTable[attribute.keyRow];
        if (attribute.kind == MKK_FLOAT)
            material.setFloat(key, entry.value);
        else
            material.setFloatArrayItem(key, static_cast<std::uint64_t>(attribute.element), entry.value);
    }
    for (const MaterialStringDefault& entry : materialStringDefaults) {
        if (entry.index >= static_cast<std::int32_t>(MATERIAL_ATTRIBUTE_COUNT))
            break;
        const MaterialAttributeKey& attribute = materialAttributeKeyMap[entry.index];
        if (attribute.kind == MKK_STRING)
            material.setString(coreShaderKeyIndexTable[attribute.keyRow], entry.value);
    }

    // 7: install the defaults; the locals are released on return.
    Shader::installDefaultShader(material.getShader());
    // Assigned before keepForever gets it, so that the new values are kept and not what the
    // container held earlier.
    emptyMaterialContainer() = material.getOwnValues();
    // The fallback of every material and the own values of every default mesh material.
    keepForever(emptyMaterialContainer());
    keepForever(Material(Shader::getEmptyShader()).getOwnValues());
}

} // namespace util

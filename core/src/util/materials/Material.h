#pragma once

#include "moxx/BuiltinMaterialAttributeTable.h"
#include "util/materials/MaterialContainer.h"
#include "util/materials/Shader.h"
#include "util/materials/Texture.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace util {

class Mesh;

// Key index of each row of the core key table in the core shader; zero until start-up fills it.
// Typed accessors reach the core keys through it by row, whatever the material's shader.
inline constexpr std::size_t CORE_SHADER_KEY_ROWS = 33;
extern std::array<std::uint64_t, CORE_SHADER_KEY_ROWS> coreShaderKeyIndexTable;

// The process-wide fallback of new materials: the empty value set of the default shader until
// start-up installs the builtin default material.
MaterialContainerFlyweight& emptyMaterialContainer();

// Holds the interned value set until the process ends and stops counting the handles on it: for
// the few value sets that every shape of every thread shares.
void keepForever(const MaterialContainerFlyweight& values);

// Holds the value set of an edit's result for good while fewer than EDITED_VALUES_KEPT such sets
// are held and it holds no image (only empty textures): the few colours and numbers a city's
// rules give shape after shape, on every thread, are then copied without writing a shared count.
// Beyond the limit edited sets are counted and freed as any other.
inline constexpr std::size_t EDITED_VALUES_KEPT = 1024;
void keepEditedValues(const MaterialContainerFlyweight& values);

// The one empty texture (no name, no header, no pixels) that marks an element without texture.
const std::shared_ptr<const Texture>& emptyTexture();

// The material value: an interned own value set and an interned fallback. Reads take a key's
// run from the own values when they hold one, else from the fallback; writes copy the own value
// set, change the copy, intern it and move the own handle, so every other material sharing the
// old value set keeps it. Copying costs two reference increments.
class Material {
public:
    using TexturePtr = std::shared_ptr<const Texture>;

    // Own values: the empty value set of the shader; fallback: emptyMaterialContainer now.
    explicit Material(const Shader& shader);
    Material(const MaterialContainerFlyweight& own, const MaterialContainerFlyweight& fallback);
    Material(const Material&) = default;
    Material& operator=(const Material&) = default;
    ~Material() = default;

    const MaterialContainerFlyweight& getOwnValues() const { return own; }
    const MaterialContainerFlyweight& getFallbackValues() const { return fallback; }
    const detail::MaterialContainer& ownValues() const { return own.get(); }
    const detail::MaterialContainer& fallbackValues() const { return fallback.get(); }
    const Shader& getShader() const { return own.get().getShader(); }

    // This material's own values with the other value set's flagged values merged in; the
    // fallback stays. Values with nothing to merge give a copy of this material.
    Material applyValues(const MaterialContainerFlyweight& values) const;

    // This material when its own values flag the key's element as set, else the alternative.
    const Material& selectSourceForElement(const Material& alternative, std::uint64_t key, std::uint64_t element) const;

    // A key's run, own values first, then the fallback; null when neither holds the key. The
    // element count goes to count when given. Pointers stay valid while a handle on the value
    // set lives (this material, for one).
    const std::uint8_t* findBools(std::uint64_t key, std::uint64_t* count = nullptr) const;
    const std::int32_t* findInts(std::uint64_t key, std::uint64_t* count = nullptr) const;
    const double* findFloats(std::uint64_t key, std::uint64_t* count = nullptr) const;
    const std::wstring* findString(std::uint64_t key) const;
    const std::wstring* findStringArray(std::uint64_t key, std::uint64_t* count = nullptr) const;
    const TexturePtr* findTextureArray(std::uint64_t key, std::uint64_t* count = nullptr) const;
    // Own blind data first; null when neither holds the name.
    void* findBlindData(const std::wstring& name) const;

    // One element, own run first, then the fallback's; an element that neither run holds reads as
    // the zero value (0, empty string, the empty texture).
    std::uint8_t boolElement(std::uint64_t key, std::uint64_t element) const;
    std::int32_t intElement(std::uint64_t key, std::uint64_t element) const;
    double floatElement(std::uint64_t key, std::uint64_t element) const;
    const std::wstring& stringElement(std::uint64_t key, std::uint64_t element) const;
    TexturePtr getMaterialTextureWithFallback(std::uint64_t key, std::uint64_t element) const;
    // The same in place: a copy writes the count of a texture that every thread's shapes share
    // (the empty texture above all).
    const TexturePtr& materialTextureWithFallback(std::uint64_t key, std::uint64_t element) const;

    // Colour and transform elements of the core keys, by row of coreShaderKeyIndexTable.
#define MOX_UTIL_MATERIAL_ELEMENT(accessor, name, keyRow, element, fallbackValue)                                      \
    double accessor() const {                                                                                          \
        return floatElement(coreShaderKeyIndexTable[keyRow], element);                                                 \
    }
    MOXX_BUILTIN_MATERIAL_ATTRIBUTES(MOXX_BMA_SKIP, MOX_UTIL_MATERIAL_ELEMENT, MOXX_BMA_SKIP, MOXX_BMA_SKIP,
                                     MOXX_BMA_SKIP, MOXX_BMA_SKIP, MOXX_BMA_SKIP, MOXX_BMA_SKIP, MOXX_BMA_SKIP)
#undef MOX_UTIL_MATERIAL_ELEMENT

    // The three values of a colour key, or null when neither value set holds it.
    const double* ambientColor() const {
        return findFloats(coreShaderKeyIndexTable[7]);
    }
    const double* diffuseColor() const {
        return findFloats(coreShaderKeyIndexTable[8]);
    }
    const double* emissiveColor() const {
        return findFloats(coreShaderKeyIndexTable[9]);
    }
    const double* specularColor() const {
        return findFloats(coreShaderKeyIndexTable[10]);
    }

    // A key with an element index, for the batch reads.
    struct KeyElement {
        std::uint64_t key;
        std::uint64_t element;
    };
    // Element 0 of each scalar key and element e of each array key, in list order, own values
    // first; the own shader's name goes to shaderName.
    void getValues(const std::vector<std::uint64_t>& floatKeys, const std::vector<KeyElement>& floatArrayKeys,
                   const std::vector<std::uint64_t>& stringKeys, const std::vector<KeyElement>& stringArrayKeys,
                   std::vector<double>& floats, std::vector<double>& floatArrayValues,
                   std::vector<std::wstring>& strings, std::vector<std::wstring>& stringArrayValues,
                   std::wstring& shaderName) const;
    // The list positions whose element is flagged as set in the own values.
    void getSetPositions(const std::vector<std::uint64_t>& floatKeys, const std::vector<KeyElement>& floatArrayKeys,
                         const std::vector<std::uint64_t>& stringKeys, const std::vector<KeyElement>& stringArrayKeys,
                         std::vector<std::size_t>& floatPositions, std::vector<std::size_t>& floatArrayPositions,
                         std::vector<std::size_t>& stringPositions,
                         std::vector<std::size_t>& stringArrayPositions) const;

    // Positions in the listing's groups (MaterialListing.h): scalar floats, colour and transform
    // elements, strings, textures.
    struct AttributeSelection {
        std::vector<std::size_t> scalars, elements, strings, textures;
    };
    // (short name, value text) pairs of every listed attribute and the shader, or with onlySet of
    // the elements the own values flag as set (the shader when it was set); output is cleared.
    void listAttributes(bool onlySet, std::vector<std::shared_ptr<const std::wstring>>& output) const;
    // Appends the pairs of the selected entries, values read in one batch, then the shader's pair.
    void appendAttributeList(const AttributeSelection& selected, bool withShader,
                             std::vector<std::shared_ptr<const std::wstring>>& output) const;

    // Element 0, flagged. A key without a run in that map first gets the shader's element count
    // of values, copied from the fallback's run (flag 0) or zero.
    void setBool(std::uint64_t key, std::uint8_t value);
    void setInt(std::uint64_t key, std::int32_t value);
    void setFloat(std::uint64_t key, double value);
    void setString(std::uint64_t key, const std::wstring& value);
    // Element 0 of the key's textures and of its URI strings, as two one-value writes.
    void setTexture(std::uint64_t key, const TexturePtr& texture, const std::wstring& uri);
    // The whole key, fitted to the own shader's element count and flagged; missing values come
    // from the own run where it is longer, else the fill (0, empty string, the empty texture).
    // "invalid shader key index" for a key the own shader does not have.
    void setBoolArray(std::uint64_t key, const std::vector<std::uint8_t>& values);
    void setIntArray(std::uint64_t key, const std::vector<std::int32_t>& values);
    void setFloatArray(std::uint64_t key, const std::vector<double>& values);
    void setStringArray(std::uint64_t key, const std::vector<std::wstring>& values);
    void setTextureArray(std::uint64_t key, const std::vector<TexturePtr>& textures,
                         const std::vector<std::wstring>& uris);
    // One element; a key the own values lack first takes the fallback's run with flag 0.
    void setFloatArrayItem(std::uint64_t key, std::uint64_t element, double value);
    void setTextureArrayItem(std::uint64_t key, std::uint64_t element, const TexturePtr& texture,
                             const std::wstring& uri);
    void clearTextureArrayItem(std::uint64_t key, std::uint64_t element);
    // Clears the texture of every slot that the mesh cannot map: a mesh with faces, no texture
    // coordinates in set 0 and none in the slot's own set (slot i reads set i).
    void removeUnmappedTextures(const Mesh& mesh);
    // One slot of removeUnmappedTextures: the key's texture at the element, for texture set `set`.
    void clearTextureWithoutUVs(std::uint64_t key, std::uint64_t element, const Mesh& mesh, std::uint64_t set);
    // An element of a core colour or transform key. Throws "invalid shader key index" when the
    // own shader gives the key fewer elements.
    void setCoreElement(std::size_t keyRow, std::uint64_t element, double value);
    void setDiffuseColor(const std::vector<double>& values);
    void setBlindData(const std::wstring& name, void* value);
    // Gives the own values' shader a new name and marks the shader as set.
    void setShaderName(const std::wstring& name);

private:
    template <typename Change> void write(Change&& change);

    MaterialContainerFlyweight own;
    MaterialContainerFlyweight fallback;
};

} // namespace util

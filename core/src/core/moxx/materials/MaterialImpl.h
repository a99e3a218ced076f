#pragma once

#include "attributes/AttributableMembers.h"
#include "core/moxx/materials/CoreShader.h"
#include "moxx/BuiltinMaterialAttributes.h"
#include "moxx/Material.h"
#include "util/materials/Material.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// The extension-API material over a util::Material. Reads that return references keep their
// results in caches filled on first read; the maps are node-based, so references stay valid
// while the material lives. It is also the payload that moxx::MaterialBuilder edits: a material
// handed out to readers is never written again.
class MaterialImpl : public moxx::Material,
                     public moxx::AttributableSetter,
                     public moxx::BuiltinMaterialAttributesBuilder {
public:
    using TexturePtr = std::shared_ptr<moxx::Texture>;

    // The empty values of the default shader, falling back to the default material.
    MaterialImpl();
    explicit MaterialImpl(const util::Material& values);
    // The shader must be a CoreShader (std::invalid_argument otherwise); this material shares it.
    explicit MaterialImpl(const std::shared_ptr<moxx::Shader>& shader);
    // Shares the values and the shader object; takes over the key list and the texture wrappers.
    MaterialImpl(const MaterialImpl& other);
    MaterialImpl& operator=(const MaterialImpl&) = delete;
    ~MaterialImpl() override;

    MOX_ATTRIBUTABLE_GETTERS

    // Equal when the other content is a MaterialImpl with the same own values; fallbacks and
    // shader objects are not compared.
    bool operator==(const moxx::ComparableContent& other) const override;
    bool isEqual(const moxx::ComparableContent& other) const override;
    bool operator!=(const moxx::ComparableContent& other) const override;
    // Throws std::bad_cast when the other content is not a MaterialImpl.
    bool operator<(const moxx::ComparableContent& other) const override;

    std::shared_ptr<moxx::Shader> getShader() const override;
    TexturePtr getTexture(const std::wstring& key) const override;
    const std::vector<TexturePtr>& getTextureArray(const std::wstring& key) const override;
    TexturePtr getTextureArrayItem(const std::wstring& key, std::uint64_t index) const override;
    const std::vector<std::wstring>& getBlindDataKeys() const override;

    // Texture writers; each drops what the texture caches held for the key. Textures must be
    // made by this library (std::invalid_argument otherwise).
    virtual void setTexture(const std::wstring& key, const TexturePtr& texture, const std::wstring& uri);
    virtual void setTextureArray(const std::wstring& key, const std::vector<TexturePtr>& textures,
                                 const std::vector<std::wstring>& uris);
    // Also places the texture object itself at index in the cached list of the key.
    virtual void setTextureArrayItem(const std::wstring& key, std::uint64_t index, const TexturePtr& texture,
                                     const std::wstring& uri);

    // Keys of the own values' shader; builtin names are not recognised here.
    MOX_ATTRIBUTABLE_SETTERS

#define MOX_IMPL_FLOAT(accessor, ...)                                                                                  \
    double accessor() const override;                                                                                  \
    void accessor(double value) override;
#define MOX_IMPL_STRING(accessor, ...)                                                                                 \
    const std::wstring& accessor() const override;                                                                     \
    void accessor(const std::wstring& value) override;
#define MOX_IMPL_URI(accessor, ...) const std::wstring& accessor() const override;
#define MOX_IMPL_COLOR(accessor, keyRow)                                                                               \
    const std::vector<double>& accessor() const override;                                                              \
    void accessor(const std::vector<double>& values) override;
#define MOX_IMPL_TEXTURES(accessor, keyRow)                                                                            \
    const std::vector<TexturePtr>& accessor() const override;                                                          \
    void accessor(const std::vector<TexturePtr>& textures, const std::vector<std::wstring>& uris) override;
    MOXX_BUILTIN_MATERIAL_ATTRIBUTES(MOX_IMPL_FLOAT, MOX_IMPL_FLOAT, MOXX_BMA_SKIP, MOX_IMPL_URI, MOX_IMPL_STRING,
                                     MOX_IMPL_STRING, MOXX_BMA_SKIP, MOX_IMPL_COLOR, MOX_IMPL_TEXTURES)
#undef MOX_IMPL_FLOAT
#undef MOX_IMPL_STRING
#undef MOX_IMPL_URI
#undef MOX_IMPL_COLOR
#undef MOX_IMPL_TEXTURES

    const util::Material& getValues() const {
        return values;
    }

private:
    std::uint64_t keyIndex(const std::wstring& key) const;
    const std::vector<double>& colorVector(std::vector<double>& cache, std::size_t keyRow) const;
    void setStringAttribute(std::size_t keyRow, const std::wstring& value);
    void dropTextureCaches(const std::wstring& key);

    util::Material values;
    std::shared_ptr<CoreShader> shaderObject;
    mutable std::mutex cacheMutex;
    mutable std::vector<std::wstring> keyListCache;
    mutable std::vector<std::wstring> blindDataKeyCache;
    mutable std::unordered_map<std::wstring, TexturePtr> textureCache;
    mutable std::unordered_map<std::wstring, std::vector<std::int32_t>> intArrayCache;
    mutable std::unordered_map<std::wstring, std::vector<double>> floatArrayCache;
    mutable std::unordered_map<std::wstring, std::vector<std::wstring>> stringArrayCache;
    mutable std::unordered_map<std::wstring, std::vector<std::uint8_t>> boolArrayCache;
    mutable std::unordered_map<std::wstring, std::vector<TexturePtr>> textureArrayCache;
    mutable std::vector<double> ambientColorCache, diffuseColorCache, specularColorCache, emissiveColorCache;
};

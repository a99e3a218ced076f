#pragma once

#include "mox/API.h"
#include "moxx/Attributable.h"
#include "moxx/BuiltinMaterialAttributes.h"
#include "moxx/Material.h"
#include "moxx/Shader.h"
#include "moxx/SharedPtrBuilder.h"
#include "moxx/Texture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MaterialImpl;

namespace moxx {

// Builds materials: from the default material, from a shader or from an existing material of
// this library. The generic setters try the builtin names first ("ambient.b" sets element 2 of
// "ambientColor"), then write the key of the material's shader ("unknown shader key: <key>" for
// a key it does not define). Array values are fitted to the key's element count. Materials
// handed out never see later changes.
class MOX_CORE_API MaterialBuilder : public SharedPtrBuilder<Material>,
                                     public AttributableSetter,
                                     public BuiltinMaterialAttributesBuilder {
public:
    MaterialBuilder();
    // Null or foreign shaders and materials throw std::invalid_argument.
    explicit MaterialBuilder(const std::shared_ptr<Shader>& shader);
    explicit MaterialBuilder(const std::shared_ptr<Material>& material);
    MaterialBuilder(const MaterialBuilder&) = delete;
    MaterialBuilder& operator=(const MaterialBuilder&) = delete;

    // A copy of the material built so far; the builder keeps it.
    std::shared_ptr<Material> createShared(std::wstring* warnings = nullptr) const override;
    // Hands the material over; the builder starts again from the same shader.
    std::shared_ptr<Material> createSharedAndReset(std::wstring* warnings = nullptr) override;
    // Textures must be made by this library (std::invalid_argument otherwise).
    virtual void setTexture(const std::wstring& key, const std::shared_ptr<Texture>& texture, const std::wstring& uri);
    virtual void setTextureArray(const std::wstring& key, const std::vector<std::shared_ptr<Texture>>& textures,
                                 const std::vector<std::wstring>& uris);
    virtual void setTextureArrayItem(const std::wstring& key, std::uint64_t index,
                                     const std::shared_ptr<Texture>& texture, const std::wstring& uri);

    void setBool(const std::wstring& key, std::uint8_t value) override;
    void setInt(const std::wstring& key, std::int32_t value) override;
    void setFloat(const std::wstring& key, double value) override;
    void setString(const std::wstring& key, const std::wstring& value) override;
    void setBoolArray(const std::wstring& key, const std::vector<std::uint8_t>& values) override;
    void setIntArray(const std::wstring& key, const std::vector<std::int32_t>& values) override;
    void setFloatArray(const std::wstring& key, const std::vector<double>& values) override;
    void setStringArray(const std::wstring& key, const std::vector<std::wstring>& values) override;
    // Stored under the name itself; the name need not be a shader key.
    void setBlindData(const std::wstring& key, void* value) override;
    ~MaterialBuilder() override;

#define MOXX_BMA_FLOAT_SETTER(accessor, ...) void accessor(double value) override;
#define MOXX_BMA_STRING_SETTER(accessor, ...) void accessor(const std::wstring& value) override;
#define MOXX_BMA_COLOR_SETTER(accessor, keyRow) void accessor(const std::vector<double>& values) override;
#define MOXX_BMA_TEXTURES_SETTER(accessor, keyRow)                                                                     \
    void accessor(const std::vector<std::shared_ptr<Texture>>& textures, const std::vector<std::wstring>& uris)        \
        override;
    MOXX_BUILTIN_MATERIAL_ATTRIBUTES(MOXX_BMA_FLOAT_SETTER, MOXX_BMA_FLOAT_SETTER, MOXX_BMA_SKIP, MOXX_BMA_SKIP,
                                     MOXX_BMA_STRING_SETTER, MOXX_BMA_STRING_SETTER, MOXX_BMA_SKIP,
                                     MOXX_BMA_COLOR_SETTER, MOXX_BMA_TEXTURES_SETTER)
#undef MOXX_BMA_FLOAT_SETTER
#undef MOXX_BMA_STRING_SETTER
#undef MOXX_BMA_COLOR_SETTER
#undef MOXX_BMA_TEXTURES_SETTER

private:
    MaterialImpl* payload; // never null
};

} // namespace moxx

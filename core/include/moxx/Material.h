#pragma once

#include "mox/API.h"
#include "moxx/Attributable.h"
#include "moxx/BuiltinMaterialAttributes.h"
#include "moxx/ComparableContent.h"
#include "moxx/Shader.h"
#include "moxx/Texture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace moxx {

// A material as extension libraries read it: the keys of its shader through the typed getters,
// the builtin attributes through their accessors and by name, textures and blind data. Builtin
// names win over shader keys of the same name. A key that neither is builtin nor a key of the
// shader throws std::invalid_argument "unknown shader key: <key>"; a key of the shader without a
// value reads as the zero value. References stay valid while the material lives. Materials
// handed out never change; two materials are equal when their own values are.
class MOX_CORE_API Material : public Attributable, public ComparableContent, public BuiltinMaterialAttributes {
public:
    // Type codes beyond those of Attributable.
    static constexpr std::uint8_t PT_TEXTURE = 11;
    static constexpr std::uint8_t PT_TEXTURE_ARRAY = 12;
    static constexpr std::uint8_t PT_COUNT = 13;

    ~Material() override;

    virtual std::shared_ptr<Shader> getShader() const = 0;
    // Element 0 of a texture key; repeated calls return the same object.
    virtual std::shared_ptr<Texture> getTexture(const std::wstring& key) const = 0;
    virtual const std::vector<std::shared_ptr<Texture>>& getTextureArray(const std::wstring& key) const = 0;
    // Throws std::out_of_range "invalid vector subscript" for an index not below the list size.
    virtual std::shared_ptr<Texture> getTextureArrayItem(const std::wstring& key, std::uint64_t index) const = 0;
    // Names of the material's own blind data, in name order.
    virtual const std::vector<std::wstring>& getBlindDataKeys() const = 0;

protected:
    Material();
    Material(const Material&);
    Material& operator=(const Material&) = default;
};

} // namespace moxx

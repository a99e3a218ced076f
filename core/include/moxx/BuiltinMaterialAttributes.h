#pragma once

#include "mox/API.h"
#include "moxx/BuiltinAttributes.h"
#include "moxx/BuiltinMaterialAttributeTable.h"

#include <memory>
#include <string>
#include <vector>

namespace moxx {

class Texture;

// The builtin material attributes that every material has, whatever its shader: one typed
// accessor per attribute, and the by-name reads over them ("ambient.r", "opacitymap.mode", ...,
// names compared whole and case-sensitively). The by-name reads call the accessors of the
// object, so every implementation answers them.
class MOX_CORE_API BuiltinMaterialAttributes : public BuiltinAttributesGetters {
protected:
    BuiltinMaterialAttributes();
    BuiltinMaterialAttributes(const BuiltinMaterialAttributes&);
    BuiltinMaterialAttributes& operator=(const BuiltinMaterialAttributes&) = default;
    ~BuiltinMaterialAttributes() override;

    // The 82 builtin names: 69 float names, then 13 string names, in accessor order.
    void fillBuiltinKeys(std::vector<std::wstring>& keys) const override;
    // PT_FLOAT or PT_STRING for a builtin name, else PT_UNDEFINED.
    mox::Attributable::PrimitiveType getBuiltinType(const std::wstring& key) const override;
    // There is no builtin bool attribute: always false, isBuiltin false.
    bool getBuiltinBool(const std::wstring& key, bool& isBuiltin) const override;
    double getBuiltinFloat(const std::wstring& key, bool& isBuiltin) const override;
    const std::wstring& getBuiltinString(const std::wstring& key, bool& isBuiltin) const override;

public:
#define MOXX_BMA_FLOAT_ACCESSOR(accessor, ...) virtual double accessor() const = 0;
#define MOXX_BMA_STRING_ACCESSOR(accessor, ...) virtual const std::wstring& accessor() const = 0;
#define MOXX_BMA_COLOR_ACCESSOR(accessor, keyRow) virtual const std::vector<double>& accessor() const = 0;
#define MOXX_BMA_TEXTURES_ACCESSOR(accessor, keyRow)                                                                   \
    virtual const std::vector<std::shared_ptr<Texture>>& accessor() const = 0;
    MOXX_BUILTIN_MATERIAL_ATTRIBUTES(MOXX_BMA_FLOAT_ACCESSOR, MOXX_BMA_FLOAT_ACCESSOR, MOXX_BMA_SKIP,
                                     MOXX_BMA_STRING_ACCESSOR, MOXX_BMA_STRING_ACCESSOR, MOXX_BMA_STRING_ACCESSOR,
                                     MOXX_BMA_SKIP, MOXX_BMA_COLOR_ACCESSOR, MOXX_BMA_TEXTURES_ACCESSOR)
#undef MOXX_BMA_FLOAT_ACCESSOR
#undef MOXX_BMA_STRING_ACCESSOR
#undef MOXX_BMA_COLOR_ACCESSOR
#undef MOXX_BMA_TEXTURES_ACCESSOR
};

// The writing side: one typed setter per builtin attribute that can be written, and by-name
// setters over them. Texture names ("colormap", ...) are reserved for the texture setters.
class MOX_CORE_API BuiltinMaterialAttributesBuilder : public BuiltinAttributesSetters {
protected:
    BuiltinMaterialAttributesBuilder();
    BuiltinMaterialAttributesBuilder(const BuiltinMaterialAttributesBuilder&);
    BuiltinMaterialAttributesBuilder& operator=(const BuiltinMaterialAttributesBuilder&) = default;
    ~BuiltinMaterialAttributesBuilder() override;

    // Always false: there is no builtin bool attribute.
    bool setBuiltinBool(const std::wstring& key, bool value) override;
    // The typed setter of a builtin float name; false for any other key.
    bool setBuiltinFloat(const std::wstring& key, double value) override;
    // "name", "opacitymap.mode" and "shader"; a texture name throws std::domain_error
    // "Key <name> reserved."; false for any other key.
    bool setBuiltinString(const std::wstring& key, const std::wstring& value) override;

public:
#define MOXX_BMA_FLOAT_SETTER(accessor, ...) virtual void accessor(double value) = 0;
#define MOXX_BMA_STRING_SETTER(accessor, ...) virtual void accessor(const std::wstring& value) = 0;
#define MOXX_BMA_COLOR_SETTER(accessor, keyRow) virtual void accessor(const std::vector<double>& values) = 0;
#define MOXX_BMA_TEXTURES_SETTER(accessor, keyRow)                                                                     \
    virtual void accessor(const std::vector<std::shared_ptr<Texture>>& textures,                                       \
                          const std::vector<std::wstring>& uris) = 0;
    // opacitymap_mode takes "blend", "mask" or "opaque" and throws std::runtime_error
    // "illegal value" for anything else; shader renames the material's shader.
    MOXX_BUILTIN_MATERIAL_ATTRIBUTES(MOXX_BMA_FLOAT_SETTER, MOXX_BMA_FLOAT_SETTER, MOXX_BMA_SKIP, MOXX_BMA_SKIP,
                                     MOXX_BMA_STRING_SETTER, MOXX_BMA_STRING_SETTER, MOXX_BMA_SKIP,
                                     MOXX_BMA_COLOR_SETTER, MOXX_BMA_TEXTURES_SETTER)
#undef MOXX_BMA_FLOAT_SETTER
#undef MOXX_BMA_STRING_SETTER
#undef MOXX_BMA_COLOR_SETTER
#undef MOXX_BMA_TEXTURES_SETTER
};

} // namespace moxx

/*
 * Collects material values in a MaterialImpl that the builder owns by raw pointer, and gives it
 * out as a copy or by handing it over. Bool, float and string setters by key try the builtin names
 * first; a hit comes back through the typed setters generated at the end, which forward to the
 * payload. The other setters by key go straight to the payload.
 */
#include "moxx/MaterialBuilder.h"

#include "core/moxx/materials/MaterialImpl.h"

#include <stdexcept>

namespace moxx {

namespace {

MaterialImpl* copyOf(const std::shared_ptr<Material>& material) {
    // A null material also ends up here as a null cast result and is rejected like a foreign one.
    const auto* impl = dynamic_cast<const MaterialImpl*>(material.get());
    if (impl == nullptr)
        throw std::invalid_argument("material not made by this library");
    // The builder works on its own copy, so its setters leave the source material unchanged.
    return new MaterialImpl(*impl);
}

} // namespace

MaterialBuilder::MaterialBuilder() : payload(new MaterialImpl()) {}

MaterialBuilder::MaterialBuilder(const std::shared_ptr<Shader>& shader) : payload(new MaterialImpl(shader)) {}

MaterialBuilder::MaterialBuilder(const std::shared_ptr<Material>& material) : payload(copyOf(material)) {}

MaterialBuilder::~MaterialBuilder() {
    delete payload;
}

// The payload is copied, so the builder can go on from the same values and later changes do not
// reach the material returned.
std::shared_ptr<Material> MaterialBuilder::createShared(std::wstring*) const {
    return std::make_shared<MaterialImpl>(*payload);
}

// The payload itself becomes the result. The new one keeps the shader but none of the values,
// unlike ShaderBuilder, which goes back to the empty shader.
std::shared_ptr<Material> MaterialBuilder::createSharedAndReset(std::wstring*) {
    auto fresh = std::make_unique<MaterialImpl>(payload->getShader());
    std::shared_ptr<Material> result(payload);
    payload = fresh.release();
    return result;
}

void MaterialBuilder::setTexture(const std::wstring& key, const std::shared_ptr<Texture>& texture,
                                 const std::wstring& uri) {
    payload->setTexture(key, texture, uri);
}

void MaterialBuilder::setTextureArray(const std::wstring& key, const std::vector<std::shared_ptr<Texture>>& textures,
                                      const std::vector<std::wstring>& uris) {
    payload->setTextureArray(key, textures, uris);
}

void MaterialBuilder::setTextureArrayItem(const std::wstring& key, std::uint64_t index,
                                          const std::shared_ptr<Texture>& texture, const std::wstring& uri) {
    payload->setTextureArrayItem(key, index, texture, uri);
}

// Builtin names first, then the keys of the material's shader.
void MaterialBuilder::setBool(const std::wstring& key, std::uint8_t value) {
    // Just 1 counts as true for a builtin, while the payload gets the byte as it is: 2 would be
    // false for the one and stays 2 for the other.
    if (!setBuiltinBool(key, value == 1))
        payload->setBool(key, value);
}

// There is no table of builtin integers, so the key goes directly to the shader's keys.
void MaterialBuilder::setInt(const std::wstring& key, std::int32_t value) {
    payload->setInt(key, value);
}

void MaterialBuilder::setFloat(const std::wstring& key, double value) {
    if (!setBuiltinFloat(key, value))
        payload->setFloat(key, value);
}

void MaterialBuilder::setString(const std::wstring& key, const std::wstring& value) {
    // A texture URI name throws std::domain_error inside this call, before the payload is touched.
    // URIs are set through the texture setters.
    if (!setBuiltinString(key, value))
        payload->setString(key, value);
}

void MaterialBuilder::setBoolArray(const std::wstring& key, const std::vector<std::uint8_t>& values) {
    payload->setBoolArray(key, values);
}

void MaterialBuilder::setIntArray(const std::wstring& key, const std::vector<std::int32_t>& values) {
    payload->setIntArray(key, values);
}

void MaterialBuilder::setFloatArray(const std::wstring& key, const std::vector<double>& values) {
    payload->setFloatArray(key, values);
}

void MaterialBuilder::setStringArray(const std::wstring& key, const std::vector<std::wstring>& values) {
    payload->setStringArray(key, values);
}

// Blind data is stored under the key's name, so the key need not belong to the shader.
void MaterialBuilder::setBlindData(const std::wstring& key, void* value) {
    payload->setBlindData(key, value);
}

// The typed setters act on the payload.
#define MOX_FORWARD_FLOAT(accessor, ...)                                                                               \
    void MaterialBuilder::accessor(double value) {                                                                     \
        payload->accessor(value);                                                                                      \
    }
// Serves the string rows and the shader row, whose setters have the same signature.
#define MOX_FORWARD_STRING(accessor, ...)                                                                              \
    void MaterialBuilder::accessor(const std::wstring& value) {                                                        \
        payload->accessor(value);                                                                                      \
    }
#define MOX_FORWARD_COLOR(accessor, keyRow)                                                                            \
    void MaterialBuilder::accessor(const std::vector<double>& values) {                                                \
        payload->accessor(values);                                                                                     \
    }
// Textures and URIs travel in one call, which is why the URI rows have no setter.
#define MOX_FORWARD_TEXTURES(accessor, keyRow)                                                                         \
    void MaterialBuilder::accessor(const std::vector<std::shared_ptr<Texture>>& textures,                              \
                                   const std::vector<std::wstring>& uris) {                                            \
        payload->accessor(textures, uris);                                                                             \
    }
// The argument order must match the row kinds of the table. The fourth place, the URI rows, is
// skipped because the builder has no URI setters.
MOXX_BUILTIN_MATERIAL_ATTRIBUTES(MOX_FORWARD_FLOAT, MOX_FORWARD_FLOAT, MOXX_BMA_SKIP, MOXX_BMA_SKIP, MOX_FORWARD_STRING,
                                 MOX_FORWARD_STRING, MOXX_BMA_SKIP, MOX_FORWARD_COLOR, MOX_FORWARD_TEXTURES)
#undef MOX_FORWARD_FLOAT
#undef MOX_FORWARD_STRING
#undef MOX_FORWARD_COLOR
#undef MOX_FORWARD_TEXTURES

} // namespace moxx

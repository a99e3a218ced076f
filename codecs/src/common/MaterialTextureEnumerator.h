#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace moxx {
class Material;
class Texture;
} // namespace moxx

namespace common {

// Walks the present and valid textures of a material's texture keys whose bit is set in the
// flags: key index 0 bumpMap (0x1), 1 diffuseMap (0x2), 2 normalMap (0x4), 3 opacityMap (0x8),
// 4 specularMap (0x10), 5 emissiveMap (0x20), 6 occlusionMap (0x40), 7 roughnessMap (0x80),
// 8 metallicMap (0x100). After each true answer of next the current texture, key index and
// position (within the key's list) are readable.
class MaterialTextureEnumerator {
public:
    static constexpr std::int32_t KEY_COUNT = 9;

    MaterialTextureEnumerator(const std::shared_ptr<moxx::Material>* material, void* userValue, std::uint32_t keyFlags);
    virtual ~MaterialTextureEnumerator() = default;

    bool next();

    const std::shared_ptr<moxx::Texture>& current() const { return *currentTexture; }
    std::int32_t keyIndex() const { return key; }
    std::uint64_t position() const { return index; }
    void* userValue() const { return user; }

    // The texture list of a key index (0 to 8).
    static const std::vector<std::shared_ptr<moxx::Texture>>& texturesOf(const moxx::Material& material,
                                                                         std::int32_t keyIndex);

private:
    // From the current element on: true at the first valid texture of the current list.
    bool scanCurrentList();

    const std::shared_ptr<moxx::Material>* material;
    void* user;
    std::int32_t key = -1;
    std::uint32_t flags;
    std::uint64_t index = 0;
    std::vector<std::shared_ptr<moxx::Texture>>::const_iterator currentTexture;
    std::vector<std::shared_ptr<moxx::Texture>>::const_iterator endTexture;
};

// Walks the present and valid textures of a list.
class ValidTextureEnumerator {
public:
    explicit ValidTextureEnumerator(const std::vector<std::shared_ptr<moxx::Texture>>* textures) : textures(textures) {}
    virtual ~ValidTextureEnumerator() = default;
    bool next();
    const std::shared_ptr<moxx::Texture>& current() const { return (*textures)[index]; }

private:
    const std::vector<std::shared_ptr<moxx::Texture>>* textures;
    std::size_t index = static_cast<std::size_t>(-1);
};

} // namespace common

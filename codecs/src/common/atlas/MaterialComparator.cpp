#include "common/atlas/MaterialComparator.h"

#include "moxx/Material.h"
#include "moxx/Texture.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

namespace common::TextureAtlas {

namespace {

std::shared_ptr<moxx::Texture> usable(const std::vector<std::shared_ptr<moxx::Texture>>& textures) {
    for (const auto& t : textures)
        if (t && t->isValid() && (t->getFormat() == moxx::Texture::RGB8 || t->getFormat() == moxx::Texture::RGBA8))
            return t;
    return nullptr;
}

std::int32_t quantised(double x) {
    return static_cast<std::int32_t>(std::clamp(x, 0.0, 1.0) * 255.0);
}

std::array<std::uint32_t, 4> digestWords(const moxx::Texture& texture) {
    std::array<std::uint32_t, 4> words{};
    const void* digest = texture.getBlindData(L"/core/MD5Hash");
    if (digest != nullptr)
        std::memcpy(words.data(), digest, sizeof words);
    return words;
}

} // namespace

const MaterialComparator::AtlasTextures& MaterialComparator::texturesOf(
    const std::shared_ptr<moxx::Material>& material) const {
    const auto known = cache.find(material);
    if (known != cache.end())
        return known->second;
    const moxx::Material& m = *material;
    return cache
        .emplace(material, AtlasTextures{usable(m.diffuseMap()), usable(m.opacityMap()), usable(m.occlusionMap()),
                                         usable(m.roughnessMap()), usable(m.metallicMap()), usable(m.emissiveMap()),
                                         usable(m.normalMap())})
        .first->second;
}

bool MaterialComparator::operator()(const std::shared_ptr<moxx::Material>& lhs,
                                    const std::shared_ptr<moxx::Material>& rhs) const {
    if (lhs == rhs)
        return false;
    const AtlasTextures& a = texturesOf(lhs);
    const AtlasTextures& b = texturesOf(rhs);
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (a[k] == b[k])
            continue;
        if (!a[k] || !b[k])
            return std::less<const moxx::Texture*>()(a[k].get(), b[k].get());
        const std::uint64_t areaA = std::uint64_t{a[k]->getWidth()} * a[k]->getHeight();
        const std::uint64_t areaB = std::uint64_t{b[k]->getWidth()} * b[k]->getHeight();
        if (areaA != areaB)
            return areaA > areaB;
        if (a[k]->getWidth() != b[k]->getWidth())
            return a[k]->getWidth() > b[k]->getWidth();
        const auto wordsA = digestWords(*a[k]);
        const auto wordsB = digestWords(*b[k]);
        if (wordsA != wordsB)
            return wordsA < wordsB;
    }
    if (quantised(lhs->roughness()) != quantised(rhs->roughness()))
        return quantised(lhs->roughness()) < quantised(rhs->roughness());
    if (quantised(lhs->metallic()) != quantised(rhs->metallic()))
        return quantised(lhs->metallic()) < quantised(rhs->metallic());
    const std::vector<double>& ea = lhs->emissiveColor();
    const std::vector<double>& eb = rhs->emissiveColor();
    if (ea.size() != eb.size())
        return ea.size() < eb.size();
    for (std::size_t c = 0; c < 3 && c < ea.size(); ++c)
        if (quantised(ea[c]) != quantised(eb[c]))
            return quantised(ea[c]) < quantised(eb[c]);
    return false;
}

} // namespace common::TextureAtlas

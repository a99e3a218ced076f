/*
 * Builds a texture by giving each output channel a reader that delivers one byte per pixel, taken
 * from a resized source or a constant. The number of usable sources decides between three and four
 * channels, and the readers run when the texture is created from the description.
 */
#include "common/TextureComposition.h"

#include <algorithm>
#include <cmath>

namespace common {

TexturePtr composeTextureChannels(TextureTarget& target, const std::vector<TexturePtr>& sources,
                                  const std::array<std::uint8_t, 3>& defaults) {
    std::vector<TexturePtr> resized(sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i) {
        // Looks only at entries before i, so a repeated source reuses the earlier result. For a
        // diffuse texture in slots 0 to 2, one resize serves all three.
        const auto same = std::find(sources.begin(), sources.begin() + static_cast<std::ptrdiff_t>(i), sources[i]);
        resized[i] = same != sources.begin() + static_cast<std::ptrdiff_t>(i)
                         ? resized[static_cast<std::size_t>(same - sources.begin())]
                         : resizeTexture(target, sources[i]);
    }
    // Short source lists, null textures and empty buffers all count as absent.
    auto present = [&](std::size_t i) { return i < resized.size() && resized[i] && resized[i]->getBufferSize() > 0; };
    auto channelsOf = [](const TexturePtr& t) { return std::uint32_t{moxx::Texture::getChannelCount(t->getFormat())}; };

    ChannelDescription d{target.width, target.height, 3, moxx::Texture::RGB8, {}, target.name};
    for (std::uint32_t i = 0; i < 3; ++i) {
        if (present(i)) {
            d.readers[i] = makeChannelReader(makeSampleReader(resized[i]), channelsOf(resized[i]), i);
        } else {
            const std::uint8_t value = defaults[i];
            d.readers[i] = [value](std::uint32_t) { return value; };
        }
    }
    if (present(3)) {
        const TexturePtr& alpha = resized[3];
        const std::uint32_t n = channelsOf(alpha);
        const ByteReader samples = makeSampleReader(alpha);
        if (n == 3) {
            // The reader holds its own copy of samples, as it outlives this block.
            d.readers[3] = [samples](std::uint32_t p) {
                const double r = samples(3 * p) / 255.0;
                const double g = samples(3 * p + 1) / 255.0;
                const double b = samples(3 * p + 2) / 255.0;
                // Pure red gives 0.2989 * 255 = 76.2, stored as 76.
                const double luminance = (r * 0.2989 + g * 0.587 + b * 0.114) * 255.0;
                return static_cast<std::uint8_t>(std::lround(std::clamp(luminance, 0.0, 255.0)));
            };
        } else {
            // The last channel serves as alpha: index 3 of RGBA, index 0 of a grey texture.
            d.readers[3] = makeChannelReader(samples, n, n - 1);
        }
        d.channels = 4;
        d.format = moxx::Texture::RGBA8;
    }
    // Tells the caller which format was chosen.
    target.format = d.format;
    return createTextureFromChannels(d);
}

TexturePtr composeDiffuseOpacity(TextureTarget& target, const TexturePtr& diffuse, const TexturePtr& opacity) {
    // The diffuse texture is listed three times because slot i reads channel i.
    return composeTextureChannels(target, {diffuse, diffuse, diffuse, opacity}, {255, 255, 255});
}

TexturePtr composeOcclusionRoughnessMetallic(TextureTarget& target, const TexturePtr& first, const TexturePtr& second,
                                             const TexturePtr& third) {
    return composeTextureChannels(target, {first, second, third}, {0, 0, 0});
}

} // namespace common

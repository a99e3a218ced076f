#pragma once

#include "common/TextureResize.h"

#include <array>
#include <cstdint>
#include <vector>

// RGB or RGBA textures whose channels come from up to four source textures of any format and size.
namespace common {

// Channel i from source i (its last channel when it has fewer), or the default byte when the
// source is empty; a fourth source gives alpha (luminance of an RGB source). Sources are brought
// to the target's size first, the same object once. Sets the target's format (RGB8 or RGBA8).
TexturePtr composeTextureChannels(TextureTarget& target, const std::vector<TexturePtr>& sources,
                                  const std::array<std::uint8_t, 3>& defaults);
// [D, D, D, O] with white defaults: RGBA8 with O, else RGB8.
TexturePtr composeDiffuseOpacity(TextureTarget& target, const TexturePtr& diffuse, const TexturePtr& opacity);
// [A, B, C] with black defaults: red of A, green of B, blue of C.
TexturePtr composeOcclusionRoughnessMetallic(TextureTarget& target, const TexturePtr& first, const TexturePtr& second,
                                             const TexturePtr& third);

} // namespace common

#pragma once

#include "moxx/Texture.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace moxx {
class Material;
}

// What one material contributes to each of the four atlas textures: a view reports a size, a
// format and a name, answers pixel reads and makes a texture on demand. Views over real textures
// copy nothing; composed views build their texture only when asked.
namespace common::TextureAtlas {

enum TextureType : std::size_t { DIFFUSE = 0, ROUGHNESS_METALLIC = 1, EMISSIVE = 2, NORMAL = 3, TYPE_COUNT = 4 };

class ITextureView {
public:
    virtual ~ITextureView() = default;
    virtual std::uint32_t getWidth() const = 0;
    virtual std::uint32_t getHeight() const = 0;
    // Only for atlas reports.
    virtual std::wstring getName() const = 0;
    // Inside the view's size and channel count only.
    virtual std::uint8_t getPixel(std::uint32_t x, std::uint32_t y, std::uint8_t channel) const = 0;
    // Evaluates the view pixel by pixel into a new texture.
    virtual std::shared_ptr<moxx::Texture> toTexture() const;
    virtual moxx::Texture::PixelFormat getFormat() const = 0;
    // True when no texture stands behind the view.
    virtual bool isDefault() const = 0;
    // The texture-coordinate transform of a cut view; identity otherwise.
    virtual double getScaleU() const { return 1.0; }
    virtual double getScaleV() const { return 1.0; }
    virtual double getOffsetU() const { return 0.0; }
    virtual double getOffsetV() const { return 0.0; }
};

using ViewPtr = std::shared_ptr<ITextureView>;
using MaterialViews = std::array<ViewPtr, TYPE_COUNT>;

// The four views of a material, by texture type.
MaterialViews createMaterialViews(const moxx::Material& material);

ViewPtr makeIdentityView(std::shared_ptr<moxx::Texture> texture);
ViewPtr makeDefaultView(std::uint8_t r, std::uint8_t g, std::uint8_t b);
// The pixels [x0, x1) x [y0, y1) of the parent.
ViewPtr makeCutView(ViewPtr parent, std::uint32_t x0, std::uint32_t x1, std::uint32_t y0, std::uint32_t y1);

} // namespace common::TextureAtlas

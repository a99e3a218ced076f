/*
 * Turns a material's texture maps into four pixel sources that are sized, read and converted in
 * one way, whether a map exists or a plain colour takes its place. createMaterialViews picks a
 * usable map for each slot, wraps it or a 32 x 32 default, and sets composing or multiplying views
 * on top where a slot needs several maps or a factor. Views that combine several maps build their
 * texture on the first pixel read and keep it, so the source maps must not change afterwards. The
 * default flag passes from the wrapped views up to the combining ones.
 */
#include "common/atlas/TextureViews.h"

#include "common/TextureComposition.h"
#include "moxx/Material.h"
#include "moxx/URI.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace common::TextureAtlas {

namespace {

const std::wstring DEFAULT_NAME = L"<DEFAULT>";

std::wstring nameOf(const ITextureView& view) {
    return view.isDefault() ? DEFAULT_NAME : view.getName();
}

class IdentityTexView final : public ITextureView {
public:
    // Members are initialised in declaration order, texture first, so the others must read
    // this->texture: the parameter of the same name has already been moved from. The buffer
    // pointer is fetched once and stays valid only while the held texture keeps that buffer.
    explicit IdentityTexView(std::shared_ptr<moxx::Texture> texture)
        : texture(std::move(texture)), bytes(this->texture->getBuffer()),
          bytesPerPixel(moxx::Texture::getBytesPerPixel(this->texture->getFormat())),
          width(this->texture->getWidth()) {}
    std::uint32_t getWidth() const override { return width; }
    std::uint32_t getHeight() const override { return texture->getHeight(); }
    std::wstring getName() const override { return texture->getURI() ? texture->getURI()->getPath() : L""; }
    std::uint8_t getPixel(std::uint32_t x, std::uint32_t y, std::uint8_t c) const override {
        // Rows are taken as tightly packed. In a 4-pixel-wide RGB8 texture, channel 2 of pixel (1,
        // 2) is byte (1 + 2 * 4) * 3 + 2 = 29. The 64-bit operands keep the product from wrapping
        // on large textures.
        return bytes[(std::uint64_t{x} + std::uint64_t{y} * width) * bytesPerPixel + c];
    }
    // Hands out the source texture itself, not a copy, so changing the result changes the source.
    std::shared_ptr<moxx::Texture> toTexture() const override { return texture; }
    moxx::Texture::PixelFormat getFormat() const override { return texture->getFormat(); }
    bool isDefault() const override { return false; }

private:
    std::shared_ptr<moxx::Texture> texture;
    const std::uint8_t* bytes;
    std::uint32_t bytesPerPixel;
    std::uint32_t width;
};

class DefaultTexView final : public ITextureView {
public:
    DefaultTexView(std::uint8_t r, std::uint8_t g, std::uint8_t b) : colour{r, g, b} {}
    std::uint32_t getWidth() const override { return 32; }
    std::uint32_t getHeight() const override { return 32; }
    std::wstring getName() const override { return DEFAULT_NAME; }
    // The position does not matter, but the channel must be 0 to 2: there is no alpha entry, in
    // line with the RGB8 format.
    std::uint8_t getPixel(std::uint32_t, std::uint32_t, std::uint8_t c) const override { return colour[c]; }
    moxx::Texture::PixelFormat getFormat() const override { return moxx::Texture::RGB8; }
    bool isDefault() const override { return true; }

private:
    std::array<std::uint8_t, 3> colour;
};

class CutView final : public ITextureView {
public:
    // The bounds are not checked here. x1 must be above x0 and y1 above y0, because the sizes are
    // unsigned differences and also serve as divisors in the scales; all four must lie within the
    // parent.
    CutView(ViewPtr parent, std::uint32_t x0, std::uint32_t x1, std::uint32_t y0, std::uint32_t y1)
        : parent(std::move(parent)), x0(x0), x1(x1), y0(y0), y1(y1) {}
    std::uint32_t getWidth() const override { return x1 - x0; }
    std::uint32_t getHeight() const override { return y1 - y0; }
    std::wstring getName() const override { return parent->getName(); }
    std::uint8_t getPixel(std::uint32_t x, std::uint32_t y, std::uint8_t c) const override {
        return parent->getPixel(x + x0, y + y0, c);
    }
    moxx::Texture::PixelFormat getFormat() const override { return parent->getFormat(); }
    bool isDefault() const override { return false; }
    // Scale is the parent's size over the cut's size, and offset is the cut's start as a share of
    // the parent. Columns 256 to 768 of a 1024-wide parent give scale 1024 / 512 = 2 and offset
    // 256 / 1024 = 0.25. The casts keep the divisions from truncating.
    double getScaleU() const override { return static_cast<double>(parent->getWidth()) / getWidth(); }
    double getScaleV() const override { return static_cast<double>(parent->getHeight()) / getHeight(); }
    double getOffsetU() const override { return static_cast<double>(x0) / parent->getWidth(); }
    double getOffsetV() const override { return static_cast<double>(y0) / parent->getHeight(); }

private:
    ViewPtr parent;
    std::uint32_t x0, x1, y0, y1;
};

class AbstractDefaultingTextureView : public virtual ITextureView {
public:
    bool isDefault() const override { return defaultFlag; }

protected:
    void noteSubView(const ITextureView& view) { defaultFlag = defaultFlag && view.isDefault(); }

private:
    // Starts true and can only turn false, so one real sub-view makes the whole view non-default,
    // in whatever order they are noted. A subclass has to note each view it wraps, or the flag
    // stays true.
    bool defaultFlag = true;
};

class MultiplyTexView final : public AbstractDefaultingTextureView {
public:
    MultiplyTexView(ViewPtr inner, std::vector<double> factors) : inner(std::move(inner)), factors(std::move(factors)) {
        noteSubView(*this->inner);
    }
    std::uint32_t getWidth() const override { return inner->getWidth(); }
    std::uint32_t getHeight() const override { return inner->getHeight(); }
    std::wstring getName() const override { return isDefault() ? DEFAULT_NAME : inner->getName(); }
    // Factors are indexed by channel without a check, so the list needs an entry for each channel
    // read. Over a white default view, a factor of 0.5 gives round(127.5) = 128.
    std::uint8_t getPixel(std::uint32_t x, std::uint32_t y, std::uint8_t c) const override {
        const std::uint8_t value = inner->getPixel(x, y, c);
        if (factors[c] == 1.0)
            return value;
        // Factors above 1 (an emissive strength) saturate instead of wrapping round.
        return static_cast<std::uint8_t>(std::clamp(std::round(value * factors[c]), 0.0, 255.0));
    }
    // An alpha channel of the inner view is dropped, since toTexture asks for three channels only.
    moxx::Texture::PixelFormat getFormat() const override { return moxx::Texture::RGB8; }

private:
    ViewPtr inner;
    std::vector<double> factors;
};

// A subclass must override toTexture without reading its own pixels: the inherited version calls
// getPixel, which calls toTexture again while nothing is composed yet, and the two would recurse
// without end.
class AbstractMultiTextureView : public AbstractDefaultingTextureView {
public:
    explicit AbstractMultiTextureView(std::vector<ViewPtr> views) : subViews(std::move(views)) {
        for (const auto& v : subViews)
            noteSubView(*v);
    }
    std::uint32_t getWidth() const override { return reported(&ITextureView::getWidth); }
    std::uint32_t getHeight() const override { return reported(&ITextureView::getHeight); }
    std::uint8_t getPixel(std::uint32_t x, std::uint32_t y, std::uint8_t c) const override {
        // The composed texture is kept because composedBytes points into its buffer. Stride and
        // row width come from that texture too, so the index fits the format that toTexture really
        // returned.
        if (!composed) {
            composed = toTexture();
            composedBytes = composed->getBuffer();
            composedStride = moxx::Texture::getBytesPerPixel(composed->getFormat());
            composedWidth = composed->getWidth();
        }
        return composedBytes[c + (std::uint64_t{x} + std::uint64_t{y} * composedWidth) * composedStride];
    }

protected:
    const ITextureView& sub(std::size_t i) const { return *subViews[i]; }

private:
    // Default views do not count towards the size: maps 512 and 1024 wide beside a default report
    // 1024. When all are default the answer is 32, the side of a default view. The member pointer
    // lets one loop serve width and height.
    std::uint32_t reported(std::uint32_t (ITextureView::*side)() const) const {
        std::uint32_t n = 0;
        for (const auto& v : subViews)
            if (!v->isDefault())
                n = std::max(n, ((*v).*side)());
        return n == 0 ? 32 : n;
    }

    std::vector<ViewPtr> subViews;
    mutable std::shared_ptr<moxx::Texture> composed;
    mutable const std::uint8_t* composedBytes = nullptr;
    mutable std::uint32_t composedStride = 0;
    mutable std::uint32_t composedWidth = 0;
};

class DiffuseOpacityView final : public AbstractMultiTextureView {
public:
    DiffuseOpacityView(ViewPtr diffuse, ViewPtr opacity)
        : AbstractMultiTextureView({std::move(diffuse), std::move(opacity)}) {}
    // Only a real opacity map brings in the fourth channel; alpha inside the diffuse map does not.
    moxx::Texture::PixelFormat getFormat() const override {
        return sub(1).isDefault() ? moxx::Texture::RGB8 : moxx::Texture::RGBA8;
    }
    std::wstring getName() const override { return nameOf(sub(0)) + L";" + nameOf(sub(1)); }
    std::shared_ptr<moxx::Texture> toTexture() const override {
        const bool withOpacity = !sub(1).isDefault();
        // An RGB8 diffuse map without opacity needs no composing, so its own texture is returned.
        // An RGBA8 one still goes through the composition, with an RGB8 target and null opacity,
        // to match getFormat.
        if (!withOpacity && sub(0).getFormat() == moxx::Texture::RGB8)
            return sub(0).toTexture();
        const auto diffuse = sub(0).toTexture();
        const auto opacity = withOpacity ? sub(1).toTexture() : nullptr;
        TextureTarget target{diffuse->getWidth(), diffuse->getHeight(), moxx::Texture::RGB8, L""};
        // Each side takes the larger value on its own: 512 x 256 with 256 x 1024 gives 512 x 1024.
        if (opacity) {
            target.width = std::max(target.width, opacity->getWidth());
            target.height = std::max(target.height, opacity->getHeight());
        }
        return composeDiffuseOpacity(target, diffuse, opacity);
    }
};

class MetalRoughnessView final : public AbstractMultiTextureView {
public:
    MetalRoughnessView(double roughness, double metallic, ViewPtr occlusion, ViewPtr rough, ViewPtr metal)
        : AbstractMultiTextureView({std::move(occlusion), std::move(rough), std::move(metal)}), roughness(roughness),
          metallic(metallic) {}
    moxx::Texture::PixelFormat getFormat() const override { return moxx::Texture::RGB8; }
    std::wstring getName() const override {
        return nameOf(sub(0)) + L";" + printed(roughness) + L"*" + nameOf(sub(1)) + L";" + printed(metallic) + L"*" +
               nameOf(sub(2));
    }
    std::shared_ptr<moxx::Texture> toTexture() const override {
        // A factor of exactly 1 passes the sub-view's texture on without a multiplication. A
        // missing map is white, so the factor alone then sets the value.
        auto scaled = [](const ITextureView& view, double factor) {
            const auto t = view.toTexture();
            return factor != 1.0 ? multiplyTexture(t, {factor, factor, factor, factor}) : t;
        };
        const auto rough = scaled(sub(1), roughness);
        const auto metal = scaled(sub(2), metallic);
        auto occlusion = sub(0).toTexture();
        const std::uint32_t w = std::max({occlusion->getWidth(), rough->getWidth(), metal->getWidth()});
        const std::uint32_t h = std::max({occlusion->getHeight(), rough->getHeight(), metal->getHeight()});
        if (occlusion->getWidth() != w || occlusion->getHeight() != h)
            occlusion = resizeTextureToMemory(occlusion, w, h);
        TextureTarget target{w, h, moxx::Texture::RGB8, L""};
        // Channel 0 of each map is used, in the order occlusion, roughness, metallic, so a
        // coloured map counts by its red value only.
        return composeTextureChannels(target, {occlusion, rough, metal}, {0, 0, 0});
    }

private:
    static std::wstring printed(double v) {
        char text[64];
        // Six decimals are printed, so 0.5 appears as 0.500000 in the name.
        std::snprintf(text, sizeof text, "%f", v);
        return std::wstring(text, text + std::char_traits<char>::length(text));
    }

    double roughness;
    double metallic;
};

// The first present, valid RGB8 or RGBA8 texture of the list.
ViewPtr usableOr(const std::vector<std::shared_ptr<moxx::Texture>>& textures, std::uint8_t r, std::uint8_t g,
                 std::uint8_t b) {
    // Null, invalid and other-format entries are passed over without ending the search, so a later
    // entry can still serve. An empty list leads straight to the plain colour.
    for (const auto& t : textures)
        if (t && t->isValid() && (t->getFormat() == moxx::Texture::RGB8 || t->getFormat() == moxx::Texture::RGBA8))
            return std::make_shared<IdentityTexView>(t);
    return std::make_shared<DefaultTexView>(r, g, b);
}

ViewPtr usableOrWhite(const std::vector<std::shared_ptr<moxx::Texture>>& textures) {
    return usableOr(textures, 255, 255, 255);
}

} // namespace

std::shared_ptr<moxx::Texture> ITextureView::toTexture() const {
    const auto format = getFormat();
    const std::uint32_t b = moxx::Texture::getBytesPerPixel(format);
    const std::uint32_t w = getWidth();
    const std::uint32_t h = getHeight();
    // The smart pointer frees the pixels if getPixel throws, which can happen when a read sets off
    // a composition.
    std::unique_ptr<std::uint8_t[]> bytes(allocatePixels(pixelBufferSize(w, h, format)));
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            for (std::uint32_t k = 0; k < b; ++k)
                bytes[(std::uint64_t{x} + std::uint64_t{w} * y) * b + k] = getPixel(x, y, static_cast<std::uint8_t>(k));
    // Ownership goes to the new texture once createRawTexture succeeds. If it throws, the buffer
    // is deleted here, which relies on the call not having freed it already.
    std::uint8_t* raw = bytes.release();
    try {
        return createRawTexture(raw, w, h, format, L"");
    } catch (...) {
        delete[] raw;
        throw;
    }
}

ViewPtr makeIdentityView(std::shared_ptr<moxx::Texture> texture) {
    return std::make_shared<IdentityTexView>(std::move(texture));
}

ViewPtr makeDefaultView(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return std::make_shared<DefaultTexView>(r, g, b);
}

ViewPtr makeCutView(ViewPtr parent, std::uint32_t x0, std::uint32_t x1, std::uint32_t y0, std::uint32_t y1) {
    return std::make_shared<CutView>(std::move(parent), x0, x1, y0, y1);
}

MaterialViews createMaterialViews(const moxx::Material& material) {
    MaterialViews views;
    views[DIFFUSE] =
        std::make_shared<DiffuseOpacityView>(usableOrWhite(material.diffuseMap()), usableOrWhite(material.opacityMap()));
    // The fallback is the usual encoding of a flat tangent-space normal, pointing straight out of
    // the surface.
    views[NORMAL] = usableOr(material.normalMap(), 127, 127, 255);
    if (material.shader() == L"TownforgePBRShader") {
        views[ROUGHNESS_METALLIC] = std::make_shared<MetalRoughnessView>(
            material.roughness(), material.metallic(), usableOrWhite(material.occlusionMap()),
            usableOrWhite(material.roughnessMap()), usableOrWhite(material.metallicMap()));
        std::vector<double> factors = material.emissiveColor();
        // Brings the colour to exactly four factors, so a three-part colour gets 1.0 as its fourth
        // and getPixel can index any channel. Without an emissive map the view still counts as
        // default, whatever the factors are.
        factors.resize(4, 1.0);
        views[EMISSIVE] = std::make_shared<MultiplyTexView>(usableOrWhite(material.emissiveMap()), factors);
    } else {
        // Other shaders get constants in the same channel order as the composed view: occlusion
        // and roughness at 255, metallic at 0, and below that no emission.
        views[ROUGHNESS_METALLIC] = makeDefaultView(255, 255, 0);
        views[EMISSIVE] = makeDefaultView(0, 0, 0);
    }
    return views;
}

} // namespace common::TextureAtlas

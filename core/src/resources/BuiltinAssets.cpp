/*
 * Serves the builtin textures from a small table and a cache keyed by URI text. A request looks in
 * the cache first, then finds the table row by path, copies or generates its pixels, and wraps
 * them in a texture object that the cache keeps. One mutex covers that whole sequence, so threads
 * asking for the same URI at once receive the same object.
 */
#include "resources/BuiltinAssets.h"

#include "core/moxx/materials/TextureImpl.h"
#include "moxx/URIUtils.h"
#include "resources/BuiltinAssetsImages.h"
#include "util/materials/SimpleTexture.h"
#include "util/common/StaticInitGuard.h"
#include "util/common/StringUtils.h"

#include <array>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

namespace BuiltinAssets {

namespace {

constexpr std::size_t TEXTURE_COUNT = 4;

// BUILTIN_TEXTURES: the rows point at the process-wide image blocks, painted on first use.
const std::array<BuiltinTexture, TEXTURE_COUNT>& builtinTextures() {
    static std::atomic<std::int32_t> word{0};
    util::StaticInitGuard guard(&word);
    // Only "default" has no pixels, which sends getBuiltinTexture to the checkerboard generator;
    // the other rows borrow blocks that are never freed.
    static const std::array<BuiltinTexture, TEXTURE_COUNT> BUILTIN_TEXTURES = {{
        {L"default", 128, 128, moxx::Texture::RGB8, nullptr},
        {L"unknowntexture.png", IMAGE_SIZE, IMAGE_SIZE, moxx::Texture::RGB8, unknownTexturePixels()},
        {L"unknownasset.png", IMAGE_SIZE, IMAGE_SIZE, moxx::Texture::RGB8, unknownAssetPixels()},
        {L"uvtest.png", IMAGE_SIZE, IMAGE_SIZE, moxx::Texture::RGB8, uvTestPixels()},
    }};
    return BUILTIN_TEXTURES;
}

std::mutex& textureMutex() {
    static std::mutex m;
    return m;
}

// builtinTextureCache, keyed by URI text.
std::map<std::wstring, std::shared_ptr<moxx::Texture>>& textureCache() {
    static std::map<std::wstring, std::shared_ptr<moxx::Texture>> cache;
    return cache;
}

} // namespace

const BuiltinTexture* findBuiltinTexture(const moxx::URI& uri) {
    // Another scheme is refused before the table is touched, so such a lookup does not cause the
    // images to be painted.
    if (uri.getScheme() != moxx::URI::SCHEME_BUILTIN)
        return nullptr;
    const std::wstring path = uri.getPath();
    for (const BuiltinTexture& row : builtinTextures())
        if (path == row.name)
            return &row;
    return nullptr;
}

std::shared_ptr<moxx::Texture> getBuiltinTexture(const std::shared_ptr<moxx::URI>& uri) {
    if (!uri)
        throw std::invalid_argument("BuiltinAssets::getBuiltinTexture: no URI");
    // Held while the texture is built too; releasing it after a miss would let two threads build
    // separate textures for one URI.
    std::lock_guard<std::mutex> lock(textureMutex());
    const std::wstring& text = uri->getWideString();
    auto& cache = textureCache();
    if (auto hit = cache.find(text); hit != cache.end())
        return hit->second;

    const BuiltinTexture* row = findBuiltinTexture(*uri);
    // Thrown before anything is stored, so an illegal URI leaves no cache entry and fails again on
    // the next request.
    if (row == nullptr)
        throw std::runtime_error(
            util::StringUtils::toUTF8(L"BuiltinAssets::getBuiltinTexture: illegal URI '" + text + L"'."));

    std::unique_ptr<std::uint8_t[]> pixels;
    if (row->pixels == nullptr) {
        pixels = makeCheckerboard(row->width, row->height, row->format);
    } else {
        // The first factor is widened so that the product is computed in std::size_t rather than
        // in 32 bits.
        const std::size_t size = std::size_t(row->width) * row->height * moxx::Texture::getBytesPerPixel(row->format);
        pixels.reset(new std::uint8_t[size]);
        std::memcpy(pixels.get(), row->pixels, size);
    }
    // The simple texture owns the pixels once its constructor returns.
    auto simple = std::make_shared<util::SimpleTexture>(text, row->width, row->height,
                                                        static_cast<std::uint32_t>(row->format), pixels.get());
    // Must follow the construction: if that throws, the unique_ptr still frees the pixels, and
    // without the release they would be freed twice.
    pixels.release();
    std::shared_ptr<moxx::Texture> texture = std::make_shared<TextureImpl>(simple);
    cache.emplace(text, texture);
    return texture;
}

std::shared_ptr<moxx::URI> unknownTextureURI() {
    static std::atomic<std::int32_t> word{0};
    util::StaticInitGuard guard(&word);
    static const std::shared_ptr<moxx::URI> uri = moxx::URIUtils::createBuiltinURI(L"unknowntexture.png");
    return uri;
}

std::shared_ptr<moxx::URI> unknownAssetURI() {
    static std::atomic<std::int32_t> word{0};
    util::StaticInitGuard guard(&word);
    // The name has no ".png" because it addresses a geometry; findBuiltinTexture knows only
    // "unknownasset.png" and returns null for this URI.
    static const std::shared_ptr<moxx::URI> uri = moxx::URIUtils::createBuiltinURI(L"unknownasset");
    return uri;
}

} // namespace BuiltinAssets

#pragma once

// Textures for the texture codec tests: made from pixels, decoded by our decoder, and written
// into a private folder.

#include "TextureFixtures.h"

#include "mox/OutputCallbacks.h"
#include "moxx/Texture.h"
#include "moxx/TextureBuilder.h"
#include "moxx/URIUtils.h"
#include "textures/gdal/GDALTextureDecoder.h"
#include "util/common/StringUtils.h"

#include <cstring>
#include <functional>
#include <sstream>

namespace codecstest {

// A texture of the pixels, behind a URI that names no source file unless one is given.
inline std::shared_ptr<moxx::Texture>
madeTexture(std::uint32_t w, std::uint32_t h, moxx::Texture::PixelFormat format, const std::string& pixels,
            const moxx::URIPtr& uri = nullptr, const std::function<void(moxx::TextureBuilder&)>& metadata = nullptr) {
    moxx::TextureBuilder builder;
    if (metadata)
        metadata(builder);
    auto* data = new std::uint8_t[pixels.size()];
    std::memcpy(data, pixels.data(), pixels.size());
    return builder.createTexture(uri ? uri : moxx::URI::create(L"zip:/made/texture.raw"), w, h, format, data);
}

// The texture our decoder makes of a file's bytes behind a "memory" URI with the extension and
// query; the bytes must outlive the texture's URI.
inline std::shared_ptr<moxx::Texture> decodedTexture(const std::string& bytes, const std::wstring& extension,
                                                     const std::wstring& query = L"") {
    auto uri =
        moxx::URIUtils::createMemoryURI(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), extension);
    if (!query.empty())
        uri = moxx::URIUtils::addQuery(uri, query);
    textures::gdal::GDALTextureDecoder decoder;
    std::istringstream in(bytes);
    std::vector<std::shared_ptr<moxx::Content>> results;
    std::wstring warnings;
    decoder.decode(results, in, nullptr, uri->getWideString(), nullptr, warnings);
    return std::dynamic_pointer_cast<moxx::Texture>(results.at(0));
}

// File output callbacks into a private folder.
struct TextureOutputFolder {
    testsupport::TempDir dir;
    mox::FileOutputCallbacks* files = mox::FileOutputCallbacks::create(
        util::StringUtils::toOSWide(dir.path().string()).c_str(), mox::SimpleOutputCallbacks::SE_UTF8, nullptr);
    TextureOutputFolder() = default;
    TextureOutputFolder(const TextureOutputFolder&) = delete;
    TextureOutputFolder& operator=(const TextureOutputFolder&) = delete;
    ~TextureOutputFolder() { files->destroy(); }
    std::filesystem::path path(const std::string& name) const { return dir.path() / name; }
    std::string bytes(const std::string& name) const {
        const auto data = testsupport::readFileBytes(path(name));
        return std::string(data.begin(), data.end());
    }
};

} // namespace codecstest

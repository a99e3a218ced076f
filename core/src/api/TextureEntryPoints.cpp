// The public entry points of texture pixels and texture encoding.

#include "mox/Textures.h"

#include "api/LibraryState.h"
#include "attributes/AttributableUtils.h"
#include "moxx/DataBackend.h"
#include "moxx/Encoder.h"
#include "moxx/ExtensionManager.h"
#include "moxx/StatusException.h"
#include "moxx/Texture.h"
#include "moxx/TextureBuilder.h"
#include "moxx/URIUtils.h"
#include "resources/BackendSupport.h"
#include "util/ExceptionTranslator.h"

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace mox {

// Resolves the texture and turns its attributes into a map that is returned to the caller. The
// status becomes OK after both steps have succeeded.
const AttributeMap* createTextureMetadata(const wchar_t* textureURI, Cache* cache, Status* status) {
    if (!isLibraryInitialized()) {
        if (status != nullptr)
            *status = STATUS_NOT_INITIALIZED;
        return nullptr;
    }
    try {
        const std::shared_ptr<moxx::Texture> texture =
            moxx::DataBackend::resolveTexture(cache, textureURI, nullptr, nullptr);
        const AttributeMap* metadata = AttributableUtils::attributableToAttributeMap(*texture);
        if (status != nullptr)
            *status = STATUS_OK;
        return metadata;
    } catch (...) {
        util::translateException("mox::createTextureMetadata", status);
        return nullptr;
    }
}

// Copies the texture's pixels into the caller's buffer, whose size is given in bytes. A larger
// buffer is fine: the bytes beyond the texture's size stay untouched.
Status getTexturePixeldata(const wchar_t* textureURI, std::uint8_t* buffer, std::size_t bufferSize, Cache* cache) {
    try {
        const std::shared_ptr<moxx::Texture> texture =
            moxx::DataBackend::resolveTexture(cache, textureURI, nullptr, nullptr);
        const std::size_t size = texture->getBufferSize();
        // Tested before copying, so a buffer that is too small is left unchanged. The size needed
        // is not reported.
        if (bufferSize < size)
            return STATUS_BUFFER_TO_SMALL;
        // memcpy must not be given null pointers even for zero bytes, so an empty texture skips
        // it.
        if (size != 0)
            std::memcpy(buffer, texture->getBuffer(), size);
        return STATUS_OK;
    } catch (...) {
        return util::translateException("mox::getTexturePixeldata");
    }
}

// Builds a texture from host pixels and metadata and runs one encoder on it. Format, width and
// height are required, and a failed read of one ends the call with that read's status; the
// remaining metadata is optional.
Status encodeTexture(const AttributeMap* textureMetadata, const std::uint8_t* pixels, const wchar_t* encoderId,
                     const AttributeMap* encoderOptions, SimpleOutputCallbacks* callbacks) {
    if (!isLibraryInitialized())
        return STATUS_NOT_INITIALIZED;
    if (textureMetadata == nullptr || pixels == nullptr || encoderId == nullptr || encoderOptions == nullptr ||
        callbacks == nullptr)
        return STATUS_UNSPECIFIED_ERROR;
    try {
        Status status = STATUS_OK;
        const wchar_t* formatName = textureMetadata->getString(moxx::Texture::METADATA_KEY_FORMAT.c_str(), &status);
        if (status != STATUS_OK)
            return status;
        const std::int32_t width = textureMetadata->getInt(moxx::Texture::METADATA_KEY_WIDTH.c_str(), &status);
        if (status != STATUS_OK)
            return status;
        const std::int32_t height = textureMetadata->getInt(moxx::Texture::METADATA_KEY_HEIGHT.c_str(), &status);
        if (status != STATUS_OK)
            return status;
        // Needed ahead of the size check, since the bytes per pixel depend on the format.
        const moxx::Texture::PixelFormat format = moxx::Texture::getFormatFromString(formatName);

        // Host values: refused before anything is allocated when they give no block a signed
        // 32-bit count can hold.
        if (width <= 0 || height <= 0)
            return STATUS_ILLEGAL_VALUE;
        // The cast on the first factor makes the whole product 64 bits wide. With 40000 x 30000
        // pixels of 4 bytes it is 4800000000, which the next test refuses; in 32 bits it would
        // wrap to 505032704 and pass.
        const std::uint64_t count = static_cast<std::uint64_t>(height) * moxx::Texture::getBytesPerPixel(format) *
                                    static_cast<std::uint64_t>(width);
        if (count > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
            return STATUS_ILLEGAL_VALUE;

        // The texture gets its own block, so the host keeps ownership of its pixels. The
        // unique_ptr frees the block if a step before the hand-over throws.
        std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[count]);
        std::memcpy(copy.get(), pixels, count);
        // Made from the host's pixel address and the byte count, not from the address of the copy.
        const moxx::URIPtr uri = moxx::URIUtils::createMemoryURI(pixels, count, L".raw");

        moxx::TextureBuilder builder;
        // Each key has its own read status, so an absent or differently typed entry is skipped and
        // does not fail the call.
        for (const std::wstring* key :
             {&moxx::Texture::METADATA_KEY_OFFSET, &moxx::Texture::METADATA_KEY_SCALE,
              &moxx::Texture::METADATA_KEY_NODATAVALUE, &moxx::Texture::METADATA_KEY_GEOTRANSFORM}) {
            std::size_t n = 0;
            Status read = STATUS_OK;
            const double* values = textureMetadata->getFloatArray(key->c_str(), &n, &read);
            // A successful read may still give a null pointer; it is stored as an empty array,
            // without any arithmetic on null.
            if (read == STATUS_OK)
                builder.setFloatArray(*key, values == nullptr ? std::vector<double>()
                                                              : std::vector<double>(values, values + n));
        }
        for (const std::wstring* key :
             {&moxx::Texture::METADATA_KEY_UNIT, &moxx::Texture::METADATA_KEY_PROJECTIONREF}) {
            Status read = STATUS_OK;
            const wchar_t* value = textureMetadata->getString(key->c_str(), &read);
            // Unlike the arrays above, a null string is skipped, not stored as empty.
            if (read == STATUS_OK && value != nullptr)
                builder.setString(*key, value);
        }
        const std::shared_ptr<moxx::Texture> texture = builder.createTextureAndReset(
            uri, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), format, copy.get());
        // Given up only now that the texture exists and holds the block; releasing it before the
        // call would leak it if the arguments or the builder threw.
        copy.release();

        // Created after the texture, so bad metadata or sizes are refused before an encoder is
        // made for the host's callbacks.
        const std::shared_ptr<moxx::Encoder> encoder =
            resources::requireManager().createEncoder(encoderId, encoderOptions, callbacks);
        // The encoder takes a list of contents, here with the texture as its single entry. OK
        // means that encode returned without throwing.
        encoder->encode(std::vector<std::shared_ptr<moxx::Content>>{texture});
        return STATUS_OK;
    } catch (...) {
        return util::translateException("mox::encodeTexture");
    }
}

} // namespace mox

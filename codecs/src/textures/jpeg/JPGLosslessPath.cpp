/*
 * Writes a JPEG texture from its source file's bytes without decoding and encoding the pixels
 * again. encodeLossless fetches the bytes, works out whether rows must be flipped or headers
 * changed, and writes the transformed file through the output callbacks. It returns false, with
 * nothing sent to write, whenever this route does not apply.
 */
#include "common/TextureFileWriter.h"
#include "mox/Callbacks.h"
#include "moxx/DataBackend.h"
#include "moxx/StatusException.h"
#include "moxx/URI.h"
#include "textures/AlphaMaskOffset.h"
#include "textures/TextureEncoderOptions.h"
#include "textures/gdal/GDALEncoder.h"
#include "textures/jpeg/LosslessJPEG.h"

namespace GDAL {

namespace opts = TextureEncoderOptions;

namespace {

// The source file's bytes (the JPEG part of JPGA data); none when they cannot be had.
std::vector<std::uint8_t> sourceBytes(const moxx::Texture& texture) {
    const std::shared_ptr<moxx::URI> uri = texture.getURI();
    if (!uri || !uri->isValid())
        return {};
    try {
        const auto bytes = moxx::DataBackend::resolveBinaryData(nullptr, uri->getWideString(), nullptr, nullptr);
        if (!bytes)
            return {};
        std::vector<std::uint8_t> data = *bytes;
        const std::uint64_t offset = textures::readAlphaMaskOffset(*uri);
        // Cuts off the alpha plane, so only JPEG data is left. An offset of 0 or past the end
        // keeps all bytes.
        if (offset > 0 && offset < data.size())
            data.resize(static_cast<std::size_t>(offset));
        return data;
    } catch (...) {
        // Any failure to load becomes an empty result, which encodeLossless turns into false.
        return {};
    }
}

} // namespace

bool JPGEncoder::encodeLossless(const std::shared_ptr<moxx::Texture>& texture) {
    if (!opts::allowsByteCopy(getOptions()))
        return false;
    const std::vector<std::uint8_t> bytes = sourceBytes(*texture);
    if (!textures::jpeg::isDecodableJPEG(bytes.data(), bytes.size()))
        return false;
    // Not null here: without a valid URI the bytes are empty and the check above has already
    // returned.
    const std::shared_ptr<moxx::URI> uri = texture->getURI();
    const bool sourceFlipped = uri->getQueryValue(L"flipH") != L"false";
    // Rows are flipped only if the wanted order differs from the one the source was read with.
    const bool needFlip = opts::readFlipH(getOptions()) != sourceFlipped;
    const bool forceJFIF = opts::readForceJFIFHeaders(getOptions());
    util::FreeingSizedData result;
    if (needFlip) {
        result = textures::jpeg::transformJPEG(bytes.data(), bytes.size(),
                                               static_cast<int>(textures::jpeg::Transform::FLIP_V), forceJFIF);
    } else {
        // A JFIF file without EXIF is already what is asked for: the copy path writes it.
        if (!forceJFIF || (textures::jpeg::startsWithAPP0(bytes.data(), bytes.size()) &&
                           !textures::jpeg::hasAPP1Marker(bytes.data(), bytes.size())))
            return false;
        result = textures::jpeg::transformJPEG(bytes.data(), bytes.size(),
                                               static_cast<int>(textures::jpeg::Transform::NONE), true);
    }
    // Also the case for a flip that would split blocks: a height of 1080 with 16-row units leaves
    // 8 rows over, so transformJPEG gives nothing.
    if (result.empty())
        return false;
    requireOutputCallbacks();
    std::wstring name;
    opts::readJPGTextureName(getOptions(), name);
    TextureFileWriter writer(getCallbacks(), getID(), name, getOptions());
    if (!writer.isOpen())
        return false;
    // The status is kept until the writer is closed, so a failed write still closes the output
    // before the exception.
    const mox::Status status = writer.getCallbacks().write(writer.getHandle(), result.bytes(), result.count());
    writer.close();
    if (status != mox::STATUS_OK)
        throw moxx::StatusException(status);
    return true;
}

} // namespace GDAL

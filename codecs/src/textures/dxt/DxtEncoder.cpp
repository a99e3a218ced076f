/*
 * Turns RGB8 and RGBA8 textures into DDS data with DXT3 blocks and hands the bytes to the output
 * callbacks. Encoding reads the options and checks the whole content list first; each texture then
 * has its pixels reordered to BGRA, gets a mipmap chain and is compressed on the CPU into a buffer
 * sized beforehand. Failures leave as exceptions, except that an existing file under the skip
 * option is logged and passed over. The options validator works apart from this path and deals
 * with the texture name alone.
 */
#include "textures/dxt/DxtEncoder.h"

#include "common/EncoderHelpers.h"
#include "common/EncoderOptions.h"
#include "mox/AttributeMap.h"
#include "mox/Callbacks.h"
#include "moxx/LogFormatter.h"
#include "moxx/StatusException.h"
#include "textures/TextureEncoderOptions.h"
#include "textures/dxt/DxtMipmaps.h"
#include "textures/gdal/GDALRasterRead.h"

#include <nvtt/nvtt.h>

#include <cstring>
#include <stdexcept>

namespace o = common::options;
namespace opts = TextureEncoderOptions;

namespace {

// A DDS file starts with a 4-byte magic number and a 124-byte header; the block data follows.
constexpr std::size_t DDS_HEADER_BYTES = 128;

// Collects the compressor's output in a buffer of fixed size; what does not fit is refused.
class MemoryOutputHandler final : public nvtt::OutputHandler {
public:
    // The buffer is borrowed: it must outlive the handler and already have its full size, because
    // writeData never grows it.
    explicit MemoryOutputHandler(std::vector<std::uint8_t>& buffer) : out(buffer) {}
    // Nothing to do per image: the mipmap levels are appended one after another in the order in
    // which they are written.
    void beginImage(int, int, int, int, int, int) override {}
    bool writeData(const void* data, int size) override {
        // The sign is tested before the cast: with 10 bytes written, a size of -1 would wrap the
        // sum to 9 and pass the range test. Returning false reports the refusal to the compressor.
        if (size < 0 || written + static_cast<std::size_t>(size) > out.size())
            return false;
        std::memcpy(out.data() + written, data, static_cast<std::size_t>(size));
        written += static_cast<std::size_t>(size);
        return true;
    }
    std::size_t bytesWritten() const { return written; }

private:
    std::vector<std::uint8_t>& out;
    std::size_t written = 0;
};

// Returns the status instead of throwing, so that encode can close the handle first and then
// decide which error to report.
mox::Status closeEntity(mox::SimpleOutputCallbacks& callbacks, std::uint64_t handle) {
    return callbacks.close(handle, nullptr, 0);
}

} // namespace

// Expects width * height * 4 bytes in BGRA order, rows without padding. The vector is taken by
// value and moved into level 0 of the chain, which avoids a second copy of the pixels.
std::vector<std::uint8_t> DxtEncoder::compressToDDS(std::vector<std::uint8_t> bgra, int width, int height) {
    const std::vector<textures::dxt::MipLevel> chain =
        textures::dxt::buildMipmapChain({width, height, std::move(bgra)});
    nvtt::InputOptions input;
    input.setTextureLayout(nvtt::TextureType_2D, width, height);
    input.setFormat(nvtt::InputFormat_BGRA_8UB);
    // Generation stays on so that the compressor writes every level; each level is our own.
    input.setMipmapGeneration(true);
    // Every level down to 1x1 is supplied, so an 8x4 texture passes 8x4, 4x2, 2x1 and 1x1. The
    // arguments 1 and 0 are the depth and the face of a plain 2D texture.
    for (std::size_t level = 0; level < chain.size(); ++level)
        if (!input.setMipmapData(chain[level].bgra.data(), chain[level].width, chain[level].height, 1, 0,
                                 static_cast<int>(level)))
            throw std::domain_error("Couldn't create a nvtt-surface from the data.");
    nvtt::CompressionOptions compression;
    compression.setFormat(nvtt::Format_DXT3);
    compression.setQuality(nvtt::Quality_Production);
    nvtt::Compressor compressor;
    compressor.enableCudaAcceleration(false);
    // The estimate covers the blocks only, hence the header bytes added below. A 4x4 texture has
    // three levels of one 16-byte block each: 48 + 128 = 176 bytes.
    const int estimate = compressor.estimateSize(input, compression);
    if (estimate <= 0)
        throw std::domain_error("Couldn't write the dxt content for the given texture and mipmap level.");
    std::vector<std::uint8_t> dds(static_cast<std::size_t>(estimate) + DDS_HEADER_BYTES, 0);
    MemoryOutputHandler handler(dds);
    nvtt::OutputOptions output;
    output.setOutputHandler(&handler);
    if (!compressor.process(input, compression, output)) {
        // The header is written first, so fewer bytes than its size mean that the header itself
        // failed; otherwise the failure lies in the block data.
        if (handler.bytesWritten() < DDS_HEADER_BYTES)
            throw std::domain_error("Couldn't write the dxt header for the given texture.");
        throw std::domain_error("Couldn't write the dxt content for the given texture and mipmap level.");
    }
    return dds;
}

// Rows are read as tightly packed, width * channels bytes each. The texture must be valid, which
// encode checks before calling.
std::vector<std::uint8_t> DxtEncoder::convertToDDS(const moxx::Texture& texture, bool flip) {
    const auto format = texture.getFormat();
    if (format != moxx::Texture::RGB8 && format != moxx::Texture::RGBA8)
        throw std::invalid_argument("No way to convert texture to dxt format");
    const std::size_t width = texture.getWidth();
    const std::size_t height = texture.getHeight();
    // The product is formed in 64 bits and tested before the pixel buffer is allocated and before
    // the sizes are narrowed to int.
    if (static_cast<std::uint64_t>(width) * height * 4 > textures::gdal::MAX_RASTER_BYTES)
        throw moxx::StatusException(mox::STATUS_ILLEGAL_VALUE, "texture exceeds the size limit of DXT encoding");
    const std::size_t channels = format == moxx::Texture::RGBA8 ? 4 : 3;
    const std::uint8_t* pixels = texture.getBuffer();
    std::vector<std::uint8_t> bgra(width * height * 4);
    for (std::size_t row = 0; row < height; ++row) {
        // Flipping reverses the order of the rows and leaves each row as it is: with height 4,
        // source row 0 goes to row 3 and row 1 to row 2.
        const std::size_t target = flip ? height - 1 - row : row;
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint8_t* p = pixels + (row * width + x) * channels;
            std::uint8_t* q = bgra.data() + (target * width + x) * 4;
            // Red and blue change places to match the BGRA input format set in compressToDDS.
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
            // RGB8 has no alpha, so its texels become opaque; the alpha coverage is then 1 and the
            // mipmaps keep their alpha of 255.
            q[3] = channels == 4 ? p[3] : 255;
        }
    }
    return compressToDDS(std::move(bgra), static_cast<int>(width), static_cast<int>(height));
}

void DxtEncoder::encode(const std::vector<std::shared_ptr<moxx::Content>>& contents) {
    // Only the simple callbacks offer the open, write and close calls used below; a null or
    // different callback object ends the encoding here.
    auto* callbacks = dynamic_cast<mox::SimpleOutputCallbacks*>(getCallbacks());
    if (callbacks == nullptr)
        throw moxx::StatusException(mox::STATUS_ILLEGAL_CALLBACK_OBJECT);
    const std::wstring name = opts::readTextureName(getOptions());
    const bool flip = opts::readFlipH(getOptions());
    const bool skipExisting = common::readEnumOption(getOptions(), o::existingFilesKey(), o::existingFilesEnumerants(),
                                                     o::OVERWRITE) == o::SKIP;
    // With skipping on, the callbacks are asked to create a new file only, and an existing one
    // comes back as a status handled below.
    const auto mode =
        skipExisting ? mox::SimpleOutputCallbacks::OPENMODE_CREATE_NEW : mox::SimpleOutputCallbacks::OPENMODE_ALWAYS;
    // Checked before anything is written: a null content would crash the conversion.
    std::vector<std::shared_ptr<moxx::Texture>> textures;
    // One null, non-texture or invalid content rejects the whole list, so no earlier texture has
    // been written by then.
    for (const auto& content : contents) {
        auto texture = std::dynamic_pointer_cast<moxx::Texture>(content);
        if (!texture || !texture->isValid())
            throw moxx::StatusException(mox::STATUS_ILLEGAL_VALUE);
        textures.push_back(std::move(texture));
    }
    for (const auto& texture : textures) {
        // Made before the output opens: a texture that cannot be converted leaves no file.
        const std::vector<std::uint8_t> dds = convertToDDS(*texture, flip);
        mox::Status status = mox::STATUS_OK;
        const std::uint64_t handle = callbacks->open(getID().c_str(), mox::CT_TEXTURE, name.c_str(),
                                                     mox::SimpleOutputCallbacks::SE_NATIVE, mode, &status);
        // Must be tested before the general error check, which would throw. No close is needed on
        // this path, and the remaining textures are still processed.
        if (status == mox::STATUS_FILE_ALREADY_EXISTS) {
            moxx::LogWarning("Must not overwrite, skipping write operation of '%s'.") % name;
            continue;
        }
        if (status != mox::STATUS_OK) {
            std::wstring text;
            common::getStatusText(text, status);
            moxx::LogError("Could not open texture file for writing at %1%; got error status: %2%") % name % text;
            throw moxx::StatusException(status);
        }
        // The handle is closed even when writing failed, so both statuses are collected before
        // either is thrown. If both failed, the write error is reported, being the earlier one.
        const mox::Status written = callbacks->write(handle, dds.data(), dds.size());
        const mox::Status closed = closeEntity(*callbacks, handle);
        if (written != mox::STATUS_OK)
            throw moxx::StatusException(written);
        if (closed != mox::STATUS_OK)
            throw moxx::StatusException(closed);
    }
}

DxtEncoderOptionsValidator::DxtEncoderOptionsValidator() = default;
DxtEncoderOptionsValidator::~DxtEncoderOptionsValidator() = default;

void DxtEncoderOptionsValidator::validate(moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>& options,
                                          moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder>& builder,
                                          std::shared_ptr<moxx::OptionStates>&) {
    const mox::AttributeMap* m = options.get();
    // A missing or mistyped name is left alone here; readTextureName falls back to the default
    // when encoding.
    if (!opts::hasOptionOfType(m, opts::keyTextureName(), mox::Attributable::PT_STRING))
        return;
    const std::wstring name = common::readString(m, opts::keyTextureName(), L"");
    // A name that is not empty is written back unchanged.
    builder->setString(opts::keyTextureName().c_str(), name.empty() ? L"texture.ext" : name.c_str());
}

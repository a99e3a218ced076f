/*
 * Writes textures to output entities, either by copying the source file or by encoding the pixels.
 * The JPG, PNG and TIFF encoders pass through encodeTextures, which asks canCopySource and then
 * takes copySource or encodeTexture; JPG tries encodeLossless before that, and RAW goes to
 * encodeTexture directly. copySource falls back to encodeTexture while nothing has been written
 * yet. Both paths send their bytes through writeOrThrow, which closes the writer whether the write
 * succeeds or fails.
 */
#include "textures/gdal/GDALEncoder.h"

#include "common/TextureFileWriter.h"
#include "mox/Callbacks.h"
#include "moxx/DataBackend.h"
#include "moxx/StatusException.h"
#include "moxx/URI.h"
#include "moxx/URIUtils.h"
#include "textures/AlphaMaskOffset.h"
#include "textures/TextureEncoderOptions.h"
#include "textures/gdal/GDALRasterWrite.h"

#include <stdexcept>

namespace GDAL {

namespace opts = TextureEncoderOptions;

namespace {

// Writes into an open entity; a refused write closes it and throws the callbacks' status.
void writeOrThrow(TextureFileWriter& writer, const std::uint8_t* bytes, std::size_t size, const std::wstring* text) {
    // A non-null text selects writeString and leaves bytes and size unused; encodeTexture then
    // passes null and 0 for them.
    const mox::Status status = text != nullptr ? writer.getCallbacks().writeString(writer.getHandle(), text->c_str())
                                               : writer.getCallbacks().write(writer.getHandle(), bytes, size);
    if (status != mox::STATUS_OK) {
        writer.close();
        throw moxx::StatusException(status);
    }
    writer.close();
}

std::shared_ptr<moxx::Texture> validTexture(const std::shared_ptr<moxx::Content>& content) {
    // The cast of a null content gives a null texture, so one test covers null, other content
    // types and invalid textures.
    auto texture = std::dynamic_pointer_cast<moxx::Texture>(content);
    if (!texture || !texture->isValid())
        throw moxx::StatusException(mox::STATUS_ILLEGAL_VALUE);
    return texture;
}

const moxx::FileExtensions& jpgSources() {
    // The .jpga extension is listed because copySource cuts such data down to its JPEG part.
    static const moxx::FileExtensions e(std::vector<std::wstring>{L".jpg", L".jpeg", L".jpga"});
    return e;
}
const moxx::FileExtensions& pngSources() {
    static const moxx::FileExtensions e(L".png");
    return e;
}
const moxx::FileExtensions& tiffSources() {
    static const moxx::FileExtensions e(std::vector<std::wstring>{L".tif", L".tiff"});
    return e;
}

} // namespace

GDALEncoder::GDALEncoder(const std::wstring& id, const mox::AttributeMap* options, mox::Callbacks* callbacks)
    : moxx::TextureEncoder(id, options, callbacks) {}

GDALEncoder::~GDALEncoder() = default;

void GDALEncoder::requireOutputCallbacks() const {
    if (dynamic_cast<mox::SimpleOutputCallbacks*>(getCallbacks()) == nullptr)
        throw moxx::StatusException(mox::STATUS_ILLEGAL_CALLBACK_OBJECT);
}

bool GDALEncoder::sourceFits(const moxx::Texture& texture, const moxx::FileExtensions& extensions) const {
    // A copy cannot resize: a 4000 x 3000 source with a target of 2048 x 2048 has to be encoded.
    const auto size = computeTargetSize(texture, getOptions());
    if (size.first != texture.getWidth() || size.second != texture.getHeight())
        return false;
    const std::shared_ptr<moxx::URI> uri = texture.getURI();
    // Rows count as flipped unless the URI says flipH=false, so a missing key or a missing URI
    // means flipped. With flipH=false in the URI and a flipH option of true the orders differ, and
    // the copy is refused.
    const bool sourceFlipped = !uri || uri->getQueryValue(L"flipH") != L"false";
    if (opts::readFlipH(getOptions()) != sourceFlipped)
        return false;
    // A texture without a URI is turned down here at the latest, which is why copySource can
    // dereference the URI.
    return uri && uri->isValid() && extensions.contains(uri->getExtension());
}

void GDALEncoder::encodeTextures(const std::vector<std::shared_ptr<moxx::Content>>& contents, int formatCode,
                                 const std::string& mimeType) {
    for (const auto& content : contents) {
        // Each texture is checked just before its turn, so the textures ahead of an invalid one
        // have been handled when the exception leaves.
        const auto texture = validTexture(content);
        if (canCopySource(texture))
            copySource(*texture, formatCode, mimeType);
        else
            encodeTexture(*texture, formatCode, mimeType);
    }
}

void GDALEncoder::copySource(const moxx::Texture& texture, int formatCode, const std::string& mimeType) {
    requireOutputCallbacks();
    std::shared_ptr<std::vector<std::uint8_t>> bytes;
    std::size_t size = 0;
    std::unique_ptr<TextureFileWriter> writer;
    // The try ends before the write, so a refused write reaches the caller instead of being
    // answered by encoding the texture again.
    try {
        const std::shared_ptr<moxx::URI> uri = texture.getURI();
        bytes = moxx::DataBackend::resolveBinaryData(nullptr, uri->getWideString(), nullptr, nullptr);
        size = bytes ? bytes->size() : 0;
        const std::uint64_t alphaOffset = textures::readAlphaMaskOffset(*uri);
        // With 5000 bytes and an offset of 3000 the first 3000 bytes are written; an offset of 0,
        // or one at or past the end, leaves the size alone.
        if (alphaOffset > 0 && alphaOffset < size)
            size = static_cast<std::size_t>(alphaOffset); // the JPEG part of JPGA data
        writer = std::make_unique<TextureFileWriter>(getCallbacks(), getID(), opts::readTextureName(getOptions()),
                                                     getOptions());
    } catch (const moxx::StatusException&) {
        encodeTexture(texture, formatCode, mimeType);
        return;
    } catch (const std::invalid_argument&) {
        encodeTexture(texture, formatCode, mimeType);
        return;
    }
    if (!writer->isOpen())
        return; // an existing file under "SKIP": skipped, as on the encoding path
    writeOrThrow(*writer, bytes ? bytes->data() : nullptr, size, nullptr);
}

void GDALEncoder::encodeTexture(const moxx::Texture& texture, int formatCode, const std::string& mimeType) {
    requireOutputCallbacks();
    const bool base64 = opts::readBase64(getOptions());
    // Encoded before the writer exists, so that an empty result or an exception from the encoding
    // opens no entity.
    const std::vector<std::uint8_t> bytes = encodeToBuffer(texture, formatCode, getOptions());
    if (bytes.empty())
        return;
    TextureFileWriter writer(getCallbacks(), getID(), opts::readTextureName(getOptions()), getOptions());
    if (!writer.isOpen())
        return;
    if (base64) {
        const std::wstring text =
            moxx::URIUtils::createDataURI(mimeType, true, bytes.data(), bytes.size())->getWideString();
        writeOrThrow(writer, nullptr, 0, &text);
    } else {
        writeOrThrow(writer, bytes.data(), bytes.size(), nullptr);
    }
}

void JPGEncoder::encode(const std::vector<std::shared_ptr<moxx::Content>>& contents) {
    // Null contents are skipped here, while a content that is no valid texture goes on to
    // encodeTextures, which throws for it.
    for (const auto& content : contents) {
        if (!content)
            continue;
        const auto texture = std::dynamic_pointer_cast<moxx::Texture>(content);
        if (texture && texture->isValid() && encodeLossless(texture))
            continue;
        encodeTextures({content}, FORMAT_JPG, "image/jpeg");
    }
}

bool JPGEncoder::canCopySource(const std::shared_ptr<moxx::Texture>& texture) const {
    return sourceFits(*texture, jpgSources());
}

void PNGEncoder::encode(const std::vector<std::shared_ptr<moxx::Content>>& contents) {
    encodeTextures(contents, FORMAT_PNG, "image/png");
}

bool PNGEncoder::canCopySource(const std::shared_ptr<moxx::Texture>& texture) const {
    return sourceFits(*texture, pngSources());
}

void TIFFEncoder::encode(const std::vector<std::shared_ptr<moxx::Content>>& contents) {
    encodeTextures(contents, FORMAT_TIFF, "image/tiff");
}

bool TIFFEncoder::canCopySource(const std::shared_ptr<moxx::Texture>& texture) const {
    return sourceFits(*texture, tiffSources());
}

void RAWEncoder::encode(const std::vector<std::shared_ptr<moxx::Content>>& contents) {
    // Checked before anything is written: a null or invalid content would crash the encoding.
    for (const auto& content : contents)
        validTexture(content);
    for (const auto& content : contents)
        encodeTexture(*validTexture(content), FORMAT_RAW, "image/RAW");
}

bool RAWEncoder::canCopySource(const std::shared_ptr<moxx::Texture>&) const {
    return false;
}

} // namespace GDAL

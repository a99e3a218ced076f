/*
 * Writes a texture to the output through a texture encoder and returns the file name.
 * exportTexture drives the steps: it picks the encoder, by forced format or by extension and
 * merit, derives a source name and an extension that the encoder accepts, makes the name legal and
 * unique, and has encodeTexture run the encoder. The name travels in the encoder's options and is
 * read back from the validated options afterwards. Problems surface as exceptions.
 */
#include "common/TextureExport.h"

#include "mox/AttributeMap.h"
#include "mox/Callbacks.h"
#include "mox/EncoderInfo.h"
#include "moxx/Encoder.h"
#include "moxx/ExtensionManager.h"
#include "moxx/LogFormatter.h"
#include "moxx/MOXUtils.h"
#include "moxx/StatusException.h"
#include "moxx/Texture.h"
#include "moxx/URI.h"
#include "moxx/URIUtils.h"

#include <array>
#include <limits>
#include <stdexcept>
#include <vector>

namespace common {

namespace {

using InfoPtr = moxx::MOXUtils::ObjectPtr<mox::EncoderInfo>;
using MapPtr = moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>;

// Key under which the name is both handed to the encoder and read back, so both places must use
// the same one.
const std::wstring TEXTURE_NAME = L"textureName";

void requireValid(const std::shared_ptr<moxx::Texture>& texture) {
    if (!texture || !texture->isValid())
        throw moxx::StatusException(mox::STATUS_ILLEGAL_VALUE);
}

// The manager throws 20 for an unknown identifier without a word; the log names what is missing.
InfoPtr createTextureEncoderInfo(const std::wstring& encoderId) {
    try {
        return InfoPtr(moxx::ExtensionManager::instance()->createEncoderInfo(encoderId));
    } catch (const moxx::StatusException& e) {
        if (e.getStatus() == mox::STATUS_ENCODER_NOT_FOUND)
            moxx::LogError("Unknown encoder id '%ls'.") % encoderId;
        // Rethrows the original exception, so callers see the same status with or without the log
        // entry.
        throw;
    }
}

// A texture without a URI has an empty extension, which makes the encoder choice skip its search.
std::wstring extensionOf(const moxx::Texture& texture) {
    const auto uri = texture.getURI();
    return uri ? uri->getExtension() : std::wstring();
}

} // namespace

const std::wstring& textureEncoderIDForFormat(std::uint8_t format) {
    // The order must follow the TF_ constants, since format - 1 is the index. A further format
    // needs an entry here and a wider range check below.
    static const std::array<std::wstring, 4> ids = {
        L"com.vorn.mox.codecs.JPGEncoder", L"com.vorn.mox.codecs.PNGEncoder", L"com.vorn.mox.codecs.TIFFEncoder",
        L"com.vorn.mox.codecs.DxtEncoder"};
    if (format < TF_JPG || format > TF_DXT)
        throw std::invalid_argument("unsupported format");
    return ids[format - 1];
}

// Looks for the texture encoder of highest merit that lists the texture's own extension; failing
// that, falls back on the extension and pixel format.
std::wstring selectTextureEncoderID(const moxx::Texture& texture) {
    const std::wstring ext = extensionOf(texture);
    if (!ext.empty()) {
        std::vector<std::wstring> ids;
        moxx::ExtensionManager::instance()->listEncoderIds(ids);
        // The semicolon ends the match, so ".tif" does not match an encoder that lists only
        // ".tiff;".
        const std::wstring wanted = ext + L";";
        // Identifiers are listed in order, so between equal merits the first one stays.
        double bestMerit = std::numeric_limits<double>::lowest();
        // Points into ids, which therefore must not change while the search runs.
        const std::wstring* best = nullptr;
        for (const std::wstring& id : ids) {
            const InfoPtr info(moxx::ExtensionManager::instance()->createEncoderInfo(id));
            if (info->getType() != mox::CT_TEXTURE)
                continue;
            const wchar_t* extensions = info->getExtensions();
            if (extensions == nullptr || std::wstring(extensions).find(wanted) == std::wstring::npos)
                continue;
            const double merit = info->getMerit();
            if (merit > bestMerit) {
                bestMerit = merit;
                best = &id;
            }
        }
        if (best != nullptr)
            return *best;
    }
    if (ext == L".png")
        return textureEncoderIDForFormat(TF_PNG);
    const auto format = texture.getFormat();
    // Plain RGB and grey textures can go to JPEG; the rest take PNG, as JPEG cannot hold alpha.
    if (format == moxx::Texture::RGB8 || format == moxx::Texture::GREY8)
        return textureEncoderIDForFormat(TF_JPG);
    return textureEncoderIDForFormat(TF_PNG);
}

// The caller takes over the returned map and must release it, as encodeTexture does through
// MapPtr. The result may be null if validation yields no map.
const mox::AttributeMap* createTextureEncoderOptions(const std::wstring& encoderId, const std::wstring& name,
                                                     std::int32_t existingFiles) {
    moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> builder(mox::AttributeMapBuilder::create());
    builder->setString(TEXTURE_NAME.c_str(), name.c_str());
    builder->setBool(L"textureFlipH", true);
    // Any non-zero value means that files already there are skipped.
    builder->setString(L"existingFiles", existingFiles != 0 ? L"SKIP" : L"OVERWRITE");
    const InfoPtr info = createTextureEncoderInfo(encoderId);
    const MapPtr requested(builder->createAttributeMapAndReset());
    const mox::AttributeMap* validated = nullptr;
    info->createValidatedOptionsAndStates(requested.get(), &validated);
    return validated;
}

// A name in the URI's query wins over the base name. The prefix is added for memory URIs only:
// "wall" with prefix "house" becomes "house_wall", while a texture from another scheme stays
// "wall".
std::wstring textureBaseName(const moxx::URI& uri, const std::wstring& prefix) {
    std::wstring name = uri.getQueryValue(moxx::URI::QUERY_TEXTURE_NAME);
    if (name.empty())
        name = uri.getBaseName();
    if (uri.getScheme() == moxx::URI::SCHEME_MEMORY && !prefix.empty())
        return prefix + L"_" + name;
    return name;
}

std::wstring textureSourceName(const moxx::Texture& texture, const std::wstring& prefix) {
    if (!texture.isValid() || !texture.getURI())
        throw moxx::StatusException(mox::STATUS_ILLEGAL_VALUE);
    const auto uri = texture.getURI();
    return textureBaseName(*uri, prefix) + uri->getExtension();
}

// Keeps the wanted extension if the encoder lists it, else takes the first listed one: with
// ".jpg;.jpeg;" a wanted ".png" becomes ".jpg". An encoder that lists none gives an empty string.
std::wstring chooseTextureExtension(const std::wstring& encoderId, const std::wstring& extension) {
    const InfoPtr info = createTextureEncoderInfo(encoderId);
    const wchar_t* listed = info->getExtensions();
    const std::wstring text = listed != nullptr ? listed : L"";
    if (!extension.empty() && text.find(extension + L";") != std::wstring::npos)
        return extension;
    return text.substr(0, text.find(L';'));
}

std::wstring textureFileName(const std::wstring& name, const std::wstring& extension) {
    // percentEncode keeps the reserved characters; '#' and '?' would start a fragment or a query
    // and cut the name.
    std::wstring encoded;
    // The slash put in front makes the name an absolute path for the file URI. A name such as
    // "a#b" is "/a%23b" by the end of this loop.
    for (const wchar_t c : moxx::URIUtils::percentEncode(L"/" + name)) {
        if (c == L'#')
            encoded += L"%23";
        else if (c == L'?')
            encoded += L"%3F";
        else
            encoded += c;
    }
    const auto uri = moxx::URIUtils::replaceExtension(moxx::URIUtils::createFileURI(encoded), extension);
    return uri->getPath();
}

std::wstring encodeTexture(const std::shared_ptr<moxx::Texture>& texture, const std::wstring& encoderId,
                           mox::SimpleOutputCallbacks& callbacks, const std::wstring& name,
                           std::int32_t existingFiles) {
    requireValid(texture);
    // Declared outside the block below, so the options outlive the encoder that was given them.
    const MapPtr options(createTextureEncoderOptions(encoderId, name, existingFiles));
    {
        const auto encoder = moxx::ExtensionManager::instance()->createEncoder(encoderId, options.get(), &callbacks);
        encoder->encode({std::static_pointer_cast<moxx::Content>(texture)});
    }
    mox::Status status = mox::STATUS_OK;
    // Null options leave the status at OK and the name null, so they end in STATUS_ENCODE_FAILED
    // below.
    const wchar_t* written = options ? options->getString(TEXTURE_NAME.c_str(), &status) : nullptr;
    if (status != mox::STATUS_OK)
        throw moxx::StatusException(status);
    if (written == nullptr)
        throw moxx::StatusException(mox::STATUS_ENCODE_FAILED);
    // Copied into the returned string before the options that hold the characters are released.
    return written;
}

std::wstring exportTexture(const std::shared_ptr<moxx::Texture>& texture, mox::SimpleOutputCallbacks& callbacks,
                           moxx::NamePreparator& preparator, const moxx::NamePreparator::NamespaceInfoPtr& ns,
                           const std::wstring& prefix, std::int32_t existingFiles, const std::uint8_t* forcedFormat) {
    requireValid(texture);
    // No forced format counts as TF_AUTO, which leaves the choice to selectTextureEncoderID.
    const std::uint8_t format = forcedFormat != nullptr ? *forcedFormat : std::uint8_t{TF_AUTO};
    const std::wstring encoderId = format != TF_AUTO ? textureEncoderIDForFormat(format)
                                                     : selectTextureEncoderID(*texture);
    const std::wstring source = textureSourceName(*texture, prefix);
    // Needed because the chosen encoder may not write the source's extension, for instance when a
    // format is forced.
    const std::wstring extension = chooseTextureExtension(encoderId, extensionOf(*texture));
    const std::wstring path = textureFileName(source, extension);
    // The substr(1) below drops the path's first character, the leading slash, so there must be
    // one.
    if (path.empty())
        throw std::out_of_range("empty texture file name");
    // Made unique only once the final extension is in place: "a.png" and "a.tif" both exported as
    // JPEG would otherwise meet at the same name.
    const std::wstring name = preparator.legalizedAndUniquified(path.substr(1), moxx::NamePreparator::ENTITY_FILE, ns);
    return encodeTexture(texture, encoderId, callbacks, name, existingFiles);
}

} // namespace common

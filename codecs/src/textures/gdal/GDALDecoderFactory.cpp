/*
 * Offers a GDAL raster driver as a texture decoder factory. Identifier, name, description and
 * extensions are all derived from the driver's metadata during construction, and the driver handle
 * is not kept afterwards. A URI is matched by the base class first and then, for two identifiers,
 * by its MIME type.
 */
#include "textures/gdal/GDALDecoderFactory.h"

#include "moxx/FileExtensions.h"
#include "moxx/URI.h"
#include "textures/gdal/GDALTextureDecoder.h"
#include "util/common/StringUtils.h"

#include <utility>
#include <vector>

namespace textures::gdal {

namespace {

// These must equal what decoderId builds for drivers whose first extension is jpg or png, since
// canHandleURI compares them with the factory's identifier.
const std::wstring JPG_DECODER_ID = L"com.vorn.mox.codecs.JPGDecoder";
const std::wstring PNG_DECODER_ID = L"com.vorn.mox.codecs.PNGDecoder";

// A missing metadata item becomes an empty text.
std::wstring metadataText(GDALDriverH driver, const char* key) {
    const char* value = GDALGetMetadataItem(driver, key, nullptr);
    return util::StringUtils::toOSWide(value != nullptr ? value : "");
}

// The driver's extension text split at ';', '/', ',' and ':', each piece with a leading '.'; the
// JPEG and TIFF spellings that the driver does not list follow at the end.
std::vector<std::wstring> driverExtensions(GDALDriverH driver) {
    const std::wstring text = metadataText(driver, GDAL_DMD_EXTENSION);
    std::vector<std::wstring> pieces;
    std::wstring piece;
    // Runs one step past the end so that the last piece is stored too. Even an empty text yields
    // one piece, ".", so the result is never empty.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == L';' || text[i] == L'/' || text[i] == L',' || text[i] == L':') {
            pieces.push_back(L"." + piece);
            piece.clear();
        } else {
            piece += text[i];
        }
    }
    // Additions go into a copy, because growing the vector being iterated would invalidate the
    // loop. They follow at the end, so the driver's first extension stays in front: "jpg" gives
    // .jpg, .jpeg, .jpga.
    std::vector<std::wstring> extensions = pieces;
    for (const std::wstring& p : pieces) {
        if (p == L".jpg") {
            extensions.emplace_back(L".jpeg");
            extensions.emplace_back(L".jpga");
        } else if (p == L".tif") {
            extensions.emplace_back(L".tiff");
        }
    }
    return extensions;
}

// Changes a to z only, so identifiers do not depend on the locale.
std::wstring upperASCII(std::wstring text) {
    for (wchar_t& c : text)
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
    return text;
}

std::wstring decoderId(const std::vector<std::wstring>& extensions) {
    // The extension brings its own dot as separator: ".png" gives
    // "com.vorn.mox.codecs.PNGDecoder". The list must not be empty.
    return L"com.vorn.mox.codecs" + upperASCII(extensions.front()) + L"Decoder";
}

} // namespace

// The driver must be valid during this call. The token is held for the factory's lifetime, which
// is how the registration can tell that a factory still exists.
GDALDecoderFactory::GDALDecoderFactory(GDALDriverH gdalDriver, std::shared_ptr<const void> registration)
    : moxx::DecoderFactory(mox::CT_TEXTURE, decoderId(driverExtensions(gdalDriver)),
                           metadataText(gdalDriver, GDAL_DMD_LONGNAME) + L" Image Decoder",
                           L"Reads " + metadataText(gdalDriver, GDAL_DMD_LONGNAME) + L" images into textures",
                           moxx::FileExtensions(driverExtensions(gdalDriver)), nullptr, NO_EMBEDDED_RESOURCES),
      id(decoderId(driverExtensions(gdalDriver))),
      name(metadataText(gdalDriver, GDAL_DMD_LONGNAME) + L" Image Decoder"),
      description(L"Reads " + metadataText(gdalDriver, GDAL_DMD_LONGNAME) + L" images into textures"),
      registration(std::move(registration)) {}

GDALDecoderFactory::~GDALDecoderFactory() = default;

// The new decoder is given nothing from this factory, so it does not learn here which driver it
// was made for.
moxx::Extension* GDALDecoderFactory::create() {
    return new GDALTextureDecoder();
}

const std::wstring& GDALDecoderFactory::getID() const {
    return id;
}

const std::wstring& GDALDecoderFactory::getName() const {
    return name;
}

const std::wstring& GDALDecoderFactory::getDescription() const {
    return description;
}

mox::ContentType GDALDecoderFactory::getContentType() const {
    return mox::CT_TEXTURE;
}

bool GDALDecoderFactory::canHandleURI(std::shared_ptr<moxx::URI> uri) const {
    if (moxx::DecoderFactory::canHandleURI(uri))
        return true;
    // Needed before the fragment is read; the base class has already been asked by then.
    if (!uri)
        return false;
    // The comparison is exact and case-sensitive: "image/jpeg" matches, "image/jpg" does not.
    const std::string mimeType = util::StringUtils::toOSNarrow(uri->getFragmentValue(L"mimetype"));
    return (id == JPG_DECODER_ID && mimeType == "image/jpeg") || (id == PNG_DECODER_ID && mimeType == "image/png");
}

} // namespace textures::gdal

/*
 * Defines the metadata key strings of moxx::Texture and converts pixel formats to and from their
 * names and properties. The FORMATS table backs the names, the channel counts and the alpha test,
 * while the byte size comes from util::pixelFormatBytesPerPixel. A format missing from the table
 * makes these lookups throw: StatusException from the name functions and hasAlpha,
 * std::invalid_argument from getChannelCount.
 */
#include "moxx/Texture.h"

#include "moxx/StatusException.h"
#include "util/materials/TextureHeader.h"

#include <limits>
#include <stdexcept>

namespace moxx {

const std::wstring Texture::METADATA_KEY_WIDTH = L"width";
const std::wstring Texture::METADATA_KEY_HEIGHT = L"height";
const std::wstring Texture::METADATA_KEY_BYTESPERPIXEL = L"bytesPerPixel";
const std::wstring Texture::METADATA_KEY_DEPTH = L"depth";
const std::wstring Texture::METADATA_KEY_FORMAT = L"format";
const std::wstring Texture::METADATA_KEY_OFFSET = L"offset";
const std::wstring Texture::METADATA_KEY_SCALE = L"scale";
const std::wstring Texture::METADATA_KEY_NODATAVALUE = L"noDataValue";
const std::wstring Texture::METADATA_KEY_GEOTRANSFORM = L"geoTransform";
const std::wstring Texture::METADATA_KEY_UNIT = L"unit";
const std::wstring Texture::METADATA_KEY_PROJECTIONREF = L"projectionRef";
// The largest finite double. Unlike NaN it equals itself, so a plain == finds it.
const double Texture::METADATA_NODATAVALUE_NONE = std::numeric_limits<double>::max();

namespace {

struct FormatRow {
    Texture::PixelFormat format;
    const char* name;
    std::uint8_t channels;
};

// In the order names are tried.
const FormatRow FORMATS[] = {
    {Texture::GREY8, "GREY8", 1}, {Texture::GREY16, "GREY16", 1},   {Texture::RGB8, "RGB8", 3},
    {Texture::RGBA8, "RGBA8", 4}, {Texture::FLOAT32, "FLOAT32", 1},
};

// Returns null for a value outside the table, so the callers can choose their own exception.
const FormatRow* findFormat(Texture::PixelFormat format) {
    for (const FormatRow& row : FORMATS)
        if (row.format == format)
            return &row;
    return nullptr;
}

const FormatRow& knownFormat(Texture::PixelFormat format) {
    if (const FormatRow* row = findFormat(format))
        return *row;
    throw StatusException(mox::STATUS_UNKNOWN_FORMAT);
}

} // namespace

Texture::Texture() = default;
Texture::~Texture() = default;

std::uint8_t Texture::getBytesPerPixel(PixelFormat format) {
    return static_cast<std::uint8_t>(util::pixelFormatBytesPerPixel(static_cast<std::uint32_t>(format)));
}

std::uint8_t Texture::getChannelCount(PixelFormat format) {
    if (const FormatRow* row = findFormat(format))
        return row->channels;
    throw std::invalid_argument("invalid pixel format");
}

bool Texture::hasAlpha(PixelFormat format) {
    return knownFormat(format).format == RGBA8;
}

std::wstring Texture::getFormatAsString(PixelFormat format) {
    // The names are plain ASCII, so widening them char by char gives the right wide text.
    const std::string name = knownFormat(format).name;
    return std::wstring(name.begin(), name.end());
}

std::string Texture::getFormatAsNarrowString(PixelFormat format) {
    return knownFormat(format).name;
}

// The match is exact and case-sensitive: L"RGB8" gives RGB8, L"rgb8" throws. Null ends in the same
// exception as an unknown name.
Texture::PixelFormat Texture::getFormatFromString(const wchar_t* text) {
    if (text != nullptr) {
        const std::wstring wanted(text);
        for (const FormatRow& row : FORMATS)
            if (wanted == std::wstring(row.name, row.name + std::char_traits<char>::length(row.name)))
                return row.format;
    }
    throw StatusException(mox::STATUS_UNKNOWN_FORMAT);
}

} // namespace moxx

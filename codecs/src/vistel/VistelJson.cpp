/*
 * Helpers for the scene's JSON: standard entry headers, base64 string values and small point
 * calculations. Float arrays are first laid out as bytes and then take the same base64 path as
 * other binary data.
 */
#include "vistel/VistelJson.h"

#include "mox/Callbacks.h"
#include "util/common/StringUtils.h"

#include <cstring>

namespace vistel {

std::string utf8(const std::wstring& text) {
    return util::StringUtils::toUTF8(text);
}

void writeStandardHeader(VistelWriter& writer) {
    writeKey(writer, "type");
    writeString(writer, "standard");
    writeKey(writer, "params");
}

namespace {

// Rounds up to whole groups of three bytes, four characters each: 4 bytes give (4 + 2) / 3 * 4 = 8
// characters, 0 bytes give 0.
std::size_t base64Size(std::size_t size) {
    return (size + 2) / 3 * 4;
}

void encodeBase64(const std::uint8_t* bytes, std::size_t size, char* out) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for sizes 0 and 1.
    for (; i + 2 < size; i += 3, out += 4) {
        const std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out[0] = alphabet[(v >> 18) & 63];
        out[1] = alphabet[(v >> 12) & 63];
        out[2] = alphabet[(v >> 6) & 63];
        out[3] = alphabet[v & 63];
    }
    // One or two bytes are left over. The single byte 0x4D gives the indices 19 and 16, hence
    // "TQ==".
    if (i < size) {
        const bool two = i + 1 < size;
        const std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (two ? std::uint32_t{bytes[i + 1]} << 8 : 0u);
        out[0] = alphabet[(v >> 18) & 63];
        out[1] = alphabet[(v >> 12) & 63];
        out[2] = two ? alphabet[(v >> 6) & 63] : '=';
        out[3] = '=';
    }
}

} // namespace

void writeBase64(VistelWriter& writer, const std::uint8_t* bytes, std::size_t size) {
    // The string starts out as all quotes and the encoder overwrites everything but the first and
    // last. RawValue adds no quotes itself, so they must be part of the text.
    std::string text(base64Size(size) + 2, '"');
    encodeBase64(bytes, size, text.data() + 1);
    writer.RawValue(text.data(), text.size(), rapidjson::kStringType);
}

std::vector<double> toLatLon(mox::SimpleOutputCallbacks& callbacks, std::size_t initialShapeIndex,
                             const std::vector<double>& p) {
    return {callbacks.lumoGetCoord(initialShapeIndex, mox::Callbacks::COORD_LATITUDE, p[0], p[1], p[2], nullptr),
            callbacks.lumoGetCoord(initialShapeIndex, mox::Callbacks::COORD_LONGITUDE, p[0], p[1], p[2], nullptr)};
}

std::vector<double> transformPoint(const std::vector<double>& p, const std::vector<double>& m) {
    const double x = p[0];
    const double y = p[1];
    const double z = p[2];
    // Expects three coordinates and sixteen matrix elements, with the translation in m[12] to
    // m[14]. An affine matrix gives w = 1, which leaves the division without effect.
    const double w = m[3] * x + m[7] * y + m[11] * z + m[15];
    return {(m[0] * x + m[4] * y + m[8] * z + m[12]) / w, (m[1] * x + m[5] * y + m[9] * z + m[13]) / w,
            (m[2] * x + m[6] * y + m[10] * z + m[14]) / w};
}

void writeFloat32Base64(VistelWriter& writer, const std::vector<double>& values) {
    std::vector<std::uint8_t> bytes(values.size() * 4);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const float f = static_cast<float>(values[i]);
        std::uint32_t bits = 0;
        std::memcpy(&bits, &f, 4);
        // Shifting the value instead of copying its memory gives the same byte order on every
        // host: 1.0f is 0x3F800000 and becomes 00 00 80 3F.
        for (std::size_t b = 0; b < 4; ++b)
            bytes[i * 4 + b] = static_cast<std::uint8_t>(bits >> (8 * b));
    }
    writeBase64(writer, bytes.data(), bytes.size());
}

} // namespace vistel

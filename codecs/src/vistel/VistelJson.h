#pragma once

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mox {
class SimpleOutputCallbacks;
}

// The compact streaming writer of the web scene documents (no whitespace between tokens) and the
// small helpers every part of them uses.
using VistelWriter = rapidjson::Writer<rapidjson::StringBuffer>;

namespace vistel {

std::string utf8(const std::wstring& text);

inline void writeKey(VistelWriter& writer, const std::string& key) {
    writer.Key(key.c_str(), static_cast<rapidjson::SizeType>(key.size()));
}

inline void writeString(VistelWriter& writer, const std::string& text) {
    writer.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
}

// "type": "standard", then the key "params" (the caller opens and closes its object).
void writeStandardHeader(VistelWriter& writer);

// The bytes in base64 (standard alphabet with "+", "/" and "=" padding) as a string value; the
// alphabet needs no escapes, so the text goes in unscanned.
void writeBase64(VistelWriter& writer, const std::uint8_t* bytes, std::size_t size);

// The host's latitude (selector 2) and longitude (selector 3) of a point.
std::vector<double> toLatLon(mox::SimpleOutputCallbacks& callbacks, std::size_t initialShapeIndex,
                             const std::vector<double>& point);

// Homogeneous transformation by a 4 x 4 matrix in column order.
std::vector<double> transformPoint(const std::vector<double>& point, const std::vector<double>& m);

// The values as little-endian 32-bit floats in base64, as a string value.
void writeFloat32Base64(VistelWriter& writer, const std::vector<double>& values);

} // namespace vistel

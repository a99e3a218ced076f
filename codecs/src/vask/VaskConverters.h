#pragma once

#include "moxx/Texture.h"
#include "vask/VaskEncoderOptions.h"

#include <cstdint>
#include <vector>

namespace vask {

using ByteBuffer = std::vector<std::uint8_t>;

// Converts one single-band texture into one output entity's bytes. std::invalid_argument for
// textures of other formats; moxx::StatusException when the codec refuses (43, with its status
// in the message) or the image cannot be sized (2).
class Converter {
public:
    virtual ~Converter();
    virtual ByteBuffer convert(const moxx::Texture& texture, const Settings& settings) const = 0;
};

namespace V1 {
// The blob followed by the writer's three bytes of slack.
class Vask1Converter final : public Converter {
public:
    ByteBuffer convert(const moxx::Texture& texture, const Settings& settings) const override;
};
} // namespace V1

namespace V2 {
// Exactly the blob.
class Vask2Converter final : public Converter {
public:
    ByteBuffer convert(const moxx::Texture& texture, const Settings& settings) const override;
};
} // namespace V2

// One byte per pixel in buffer order, 1 = valid. Grey pixels equal to the no-data value (truncated
// to 32 bits, then its low 8 or 16 bits) are invalid; float pixels that are not a number or equal
// the no-data value as a float are invalid. A no-data value outside the 32-bit range, infinite or
// not a number marks no grey pixel.
std::vector<std::uint8_t> validityOf(const moxx::Texture& texture);

} // namespace vask

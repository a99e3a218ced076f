#pragma once

#include "moxx/Encoder.h"
#include "moxx/Texture.h"
#include "textures/TextureEncoderOptions.h"

#include <memory>
#include <vector>

// Writes textures with alpha as JPGA data: the JPEG of the dependent JPEG encoder, the zlib alpha
// plane and the JPEG length as a 4-byte little-endian trailer. Other textures become plain JPEG
// files of the JPEG encoder.
class JPGAEncoder final : public moxx::TextureEncoder {
public:
    using moxx::TextureEncoder::TextureEncoder;
    void encode(const std::vector<std::shared_ptr<moxx::Content>>& contents) override;

    static void encodeWithJPGEncoder(const std::shared_ptr<moxx::Texture>& texture, const mox::AttributeMap* options,
                                     mox::Callbacks* callbacks);

private:
    void encodeWithAlpha(const std::shared_ptr<moxx::Texture>& texture);
};

class JPGAEncoderOptionsValidator final : public TextureOptionsValidator {
public:
    JPGAEncoderOptionsValidator();
};

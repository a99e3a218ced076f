#pragma once

#include "moxx/Encoder.h"
#include "moxx/OptionStates.h"
#include "moxx/Texture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Writes textures as DDS files with DXT3 blocks and a full mipmap chain.
class DxtEncoder final : public moxx::TextureEncoder {
public:
    using moxx::TextureEncoder::TextureEncoder;
    void encode(const std::vector<std::shared_ptr<moxx::Content>>& contents) override;

    // The DDS bytes of an RGB8 or RGBA8 texture; std::invalid_argument "No way to convert
    // texture to dxt format" for other formats.
    static std::vector<std::uint8_t> convertToDDS(const moxx::Texture& texture, bool flip);
    // DXT3 of the BGRA pixels and the mipmaps made from them, with the DDS header.
    static std::vector<std::uint8_t> compressToDDS(std::vector<std::uint8_t> bgra, int width, int height);
};

// An empty "textureName" becomes "texture.ext".
class DxtEncoderOptionsValidator final : public moxx::EncodeOptionsValidator {
public:
    DxtEncoderOptionsValidator();
    ~DxtEncoderOptionsValidator() override;
    void validate(moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>& options,
                  moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder>& optionsBuilder,
                  std::shared_ptr<moxx::OptionStates>& states) override;
};

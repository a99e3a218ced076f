#pragma once

#include "mox/Attributable.h"
#include "moxx/EncoderInfoBuilder.h"
#include "moxx/FileExtensions.h"
#include "moxx/MOXUtils.h"
#include "moxx/OptionStates.h"

#include <cstdint>
#include <memory>
#include <string>

namespace mox {
class AttributeMap;
class AttributeMapBuilder;
} // namespace mox

namespace moxx {
class EncodeOptionsAnnotator;
}

// The option vocabulary of the texture encoders: keys, labels and descriptions, the default
// option maps, their annotations, and how the encoders read the options (defaults for missing or
// mistyped values, ranges applied at reading, never by validation). "textureName" and
// "existingFiles" are the shared options of common::options.
namespace TextureEncoderOptions {

// NAME(option, key, label, description)
#define MOX_TEXTURE_OPTION_TEXTS(NAME)                                                                                 \
    NAME(TextureMaxDimension, L"textureMaxDimension", L"Maximum Size",                                                 \
         L"Maximum size of texture resolution (0 = no limit).")                                                        \
    NAME(TextureScalingFactor, L"textureScalingFactor", L"Scaling Factor", L"Texture scaling factor.")                 \
    NAME(TextureFixedDimensions, L"textureFixedDimensions", L"Fixed Size",                                             \
         L"Fixed texture width and height (priority over scaling option).")                                            \
    NAME(TextureBase64, L"textureBase64", L"Base64 Encoding", L"Convert to Base64 after encoding.")                    \
    NAME(TextureFlipH, L"textureFlipH", L"Flip Horizontally", L"Flip texture horizontally before encoding.")           \
    NAME(TextureQuality, L"textureQuality", L"JPG Quality", L"JPG image quality factor.")                              \
    NAME(ForceJFIFHeaders, L"forceJFIFHeaders", L"Force JFIF Header creation",                                         \
         L"Creates a JFIF Header and removes any EXIF header.")                                                        \
    NAME(TextureCompression, L"textureCompression", L"PNG Image Compression", L"PNG texture compression.")

#define MOX_TEXTURE_DECLARE_OPTION(option, keyText, labelText, descriptionText)                                        \
    const std::wstring& key##option();                                                                                 \
    const std::wstring& label##option();                                                                               \
    const std::wstring& description##option();
MOX_TEXTURE_OPTION_TEXTS(MOX_TEXTURE_DECLARE_OPTION)
#undef MOX_TEXTURE_DECLARE_OPTION

const std::wstring& keyTextureName();

// The encoders the vocabulary serves; each has its default name and its extra options.
enum class Kind { JPG, PNG, TIFF, RAW, DXT };

// "texture.jpg", "texture.png", "texture.tif", "texture.mem"; DXT: "texture.ext".
const std::wstring& defaultTextureName(Kind kind);

// The default map in its order: name, maximum size, then what follows (DXT: name, flip and
// existing files only).
void setDefaults(mox::AttributeMapBuilder& builder, Kind kind);
void annotate(moxx::EncodeOptionsAnnotator& annotator, Kind kind);

// Whether the key is present with that type.
bool hasOptionOfType(const mox::AttributeMap* options, const std::wstring& key, mox::Attributable::PrimitiveType type);

// Readers used when encoding: a missing or mistyped value is the default, ranges are clamped.
std::wstring readTextureName(const mox::AttributeMap* options); // "texture.ext" when missing
void readJPGTextureName(const mox::AttributeMap* options, std::wstring& name);
std::int32_t readMaxDimension(const mox::AttributeMap* options);
double readScalingFactor(const mox::AttributeMap* options);
// Both values when the option holds exactly two values greater than 0.
bool readFixedDimensions(const mox::AttributeMap* options, std::int32_t& width, std::int32_t& height);
bool readBase64(const mox::AttributeMap* options);
bool readFlipH(const mox::AttributeMap* options);
double readQuality(const mox::AttributeMap* options);
bool readForceJFIFHeaders(const mox::AttributeMap* options);
std::int32_t readCompression(const mox::AttributeMap* options);
// The texture keeps its size and travels as bytes: nothing asks for resizing or base64.
bool allowsByteCopy(const mox::AttributeMap* options);

} // namespace TextureEncoderOptions

// Corrects requested texture options; never fails. Only keys present with their own type are
// touched: an empty name becomes the encoder's default, negative sizes become 0, a fixed size of
// another length than two becomes [0, 0].
class TextureOptionsValidator : public moxx::EncodeOptionsValidator {
public:
    TextureOptionsValidator(const moxx::FileExtensions& extensions, TextureEncoderOptions::Kind kind);
    ~TextureOptionsValidator() override;
    void validate(moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>& options,
                  moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder>& optionsBuilder,
                  std::shared_ptr<moxx::OptionStates>& states) override;

private:
    moxx::FileExtensions extensions;
    TextureEncoderOptions::Kind kind;
};

class JPGEncoderOptionsValidator final : public TextureOptionsValidator {
public:
    JPGEncoderOptionsValidator();
};
class PNGEncoderOptionsValidator final : public TextureOptionsValidator {
public:
    PNGEncoderOptionsValidator();
};
class TIFFEncoderOptionsValidator final : public TextureOptionsValidator {
public:
    TIFFEncoderOptionsValidator();
};
class RAWEncoderOptionsValidator final : public TextureOptionsValidator {
public:
    RAWEncoderOptionsValidator();
};

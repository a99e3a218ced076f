/*
 * Turns materials and textures into entries of the scene's JSON. A material names its first
 * diffuse texture by the id found in the caller's texture map, so that map must be filled before
 * materials are written. The texture entry carries the image itself: writeVistelTexture has
 * encodeVistelTexture write into memory and wraps the result in a data URI. encodeVistelTexture
 * decides between copying the source's bytes and running an image encoder obtained from the
 * extension manager, and it can write to other callbacks just as well.
 */
#include "vistel/VistelMaterials.h"

#include "common/EncoderOptions.h"
#include "common/JsonPrecisionRecords.h"
#include "common/TextureExport.h"
#include "mox/AttributeMap.h"
#include "mox/EncoderInfo.h"
#include "mox/OutputCallbacks.h"
#include "moxx/DataBackend.h"
#include "moxx/Encoder.h"
#include "moxx/ExtensionManager.h"
#include "moxx/MOXUtils.h"
#include "moxx/Material.h"
#include "moxx/StatusException.h"
#include "moxx/Texture.h"
#include "moxx/URIUtils.h"
#include "textures/TextureEncoderOptions.h"
#include "vistel/MaterialTransfomer.h"
#include "vistel/VistelOptions.h"

#include <cstdint>
#include <stdexcept>

namespace t = TextureEncoderOptions;

namespace {

const std::wstring JPG_ENCODER = L"com.vorn.mox.codecs.JPGEncoder";
const std::wstring PNG_ENCODER = L"com.vorn.mox.codecs.PNGEncoder";
const std::wstring OBJECT_ENCODER = L"com.vorn.mox.codecs.VistelObjectEncoder";

// The first diffuse texture when it is there and valid.
std::shared_ptr<moxx::Texture> firstDiffuseTexture(const moxx::Material& material) {
    // Only the front texture counts: when it is null or invalid, later ones are not tried and the
    // material is treated as untextured.
    const auto& textures = material.diffuseMap();
    if (textures.empty() || !textures.front() || !textures.front()->isValid())
        return {};
    return textures.front();
}

std::wstring asciiLower(std::wstring text) {
    // Changes only A to Z, so the result doesn't depend on the locale.
    for (wchar_t& c : text)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    return text;
}

void writeSourceBytes(const moxx::Texture& texture, mox::SimpleOutputCallbacks& callbacks,
                      const mox::AttributeMap* options) {
    const auto bytes =
        moxx::DataBackend::resolveBinaryData(nullptr, texture.getURI()->getWideString(), nullptr, nullptr);
    const std::wstring name = common::readString(options, common::options::textureNameKey(), L"");
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    const std::uint64_t handle =
        callbacks.open(OBJECT_ENCODER.c_str(), mox::CT_TEXTURE, name.c_str(), mox::SimpleOutputCallbacks::SE_NATIVE,
                       mox::SimpleOutputCallbacks::OPENMODE_ALWAYS, &status);
    if (status != mox::STATUS_OK)
        throw moxx::StatusException(status);
    const mox::Status written = callbacks.write(handle, bytes->data(), bytes->size());
    // Closes before looking at the write status, so that a failed write doesn't leave the handle
    // open. When both fail, the write's status is the one thrown.
    const mox::Status closed = callbacks.close(handle, nullptr, 0);
    if (written != mox::STATUS_OK)
        throw moxx::StatusException(written);
    if (closed != mox::STATUS_OK)
        throw moxx::StatusException(closed);
}

// Runs the given encoder on the texture with the caller's options as the base and the texture
// settings laid over them. Keys set here win over the same keys in options; other keys pass
// through to the encoder's validation.
void reencode(const std::shared_ptr<moxx::Texture>& texture, const std::wstring& encoderId,
              mox::SimpleOutputCallbacks& callbacks, const VistelTextureSettings& settings,
              const mox::AttributeMap* options) {
    using Builder = moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder>;
    using Map = moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>;
    Builder builder(options != nullptr ? mox::AttributeMapBuilder::createFromAttributeMap(options)
                                       : mox::AttributeMapBuilder::create());
    // The encoder is to deliver raw image bytes; writeVistelTexture applies base64 itself when it
    // builds the data URI.
    builder->setBool(t::keyTextureBase64().c_str(), false);
    builder->setBool(t::keyTextureFlipH().c_str(), true);
    builder->setInt(t::keyTextureMaxDimension().c_str(), settings.maxDimension);
    builder->setFloat(t::keyTextureScalingFactor().c_str(), settings.scalingFactor);
    // The last setting depends on the encoder: JPEG takes the quality, any other takes the
    // compression level.
    if (encoderId == JPG_ENCODER)
        builder->setFloat(t::keyTextureQuality().c_str(), settings.quality);
    else
        builder->setInt(t::keyTextureCompression().c_str(), settings.compression);
    const Map requested(builder->createAttributeMap());
    moxx::ExtensionManager* manager = moxx::ExtensionManager::instance();
    const moxx::MOXUtils::ObjectPtr<const mox::EncoderInfo> info(manager->createEncoderInfo(encoderId));
    const mox::AttributeMap* validatedRaw = nullptr;
    info->createValidatedOptionsAndStates(requested.get(), &validatedRaw);
    // Takes over the raw pointer filled in by the validation, so the map is released on every way
    // out, including a throw from the encoder.
    const Map validated(validatedRaw);
    const auto encoder = manager->createEncoder(encoderId, validated.get(), &callbacks);
    encoder->encode({std::static_pointer_cast<moxx::Content>(texture)});
}

} // namespace

bool TextureContentLess::operator()(const std::shared_ptr<moxx::Texture>& a,
                                    const std::shared_ptr<moxx::Texture>& b) const {
    // Compares the textures themselves, not the pointers, so two separately loaded but equal
    // textures find the same map entry. Both pointers must be non-null; writeVistelMaterial looks
    // up only textures that passed firstDiffuseTexture.
    return *a < *b;
}

void writeVistelMaterial(const VistelTextureSettings& settings, VistelWriter& writer, const moxx::Material& material,
                         const VistelTextureMap& textures) {
    using namespace common::json;
    writer.StartObject();
    vistel::writeStandardHeader(writer);
    writer.StartObject();
    vistel::writeKey(writer, "opacity");
    writeDouble(writer, material.opacity(), &tenThousandthPrecision());
    vistel::writeKey(writer, "reflectivity");
    writeDouble(writer, material.reflectivity(), &tenThousandthPrecision());
    writeDoubleArray(writer, "ambient", material.ambientColor());
    writeDoubleArray(writer, "color", material.diffuseColor());
    writeDoubleArray(writer, "specular", material.specularColor());
    vistel::writeKey(writer, "shininess");
    writeDouble(writer, material.shininess(), &tenThousandthPrecision());

    const std::shared_ptr<moxx::Texture> texture = firstDiffuseTexture(material);
    // Null means that no "cullFace" is written. A texture format with alpha starts at "none", and
    // the override read below can replace that.
    const char* cullFace = nullptr;
    if (texture && moxx::Texture::hasAlpha(texture->getFormat()))
        cullFace = "none";
    bool polygonOffset = false;
    for (const std::wstring& key : material.getBlindDataKeys()) {
        // The blind data pointer is used as a plain number and never dereferenced.
        const auto value = reinterpret_cast<std::uintptr_t>(material.getBlindData(key));
        if (key == vistel::cullFaceOverrideKey()) {
            // 0 gives "none" and 1 gives "back", even for a texture with alpha. Any other value
            // keeps what the texture led to.
            if (value == 0)
                cullFace = "none";
            else if (value == 1)
                cullFace = "back";
        } else if (key == common::options::polygonOffsetKey() && value != 0) {
            polygonOffset = true;
        }
    }
    if (cullFace != nullptr) {
        vistel::writeKey(writer, "cullFace");
        vistel::writeString(writer, cullFace);
    }
    if (settings.mode != VistelObjectOptions::TEXTURES_SKIP && texture) {
        const auto found = textures.find(texture);
        // A texture that isn't in the map, or has an empty id there, leaves "map" out, so the
        // entry doesn't name a texture without an id.
        if (found != textures.end() && !found->second.empty()) {
            vistel::writeKey(writer, "map");
            vistel::writeString(writer, vistel::utf8(found->second));
        }
    }
    if (polygonOffset) {
        vistel::writeKey(writer, "polygonOffset");
        writer.Bool(true);
    }
    // Closes the "params" object and then the entry, matching the two StartObject calls around the
    // standard header.
    writer.EndObject();
    writer.EndObject();
}

const std::wstring& selectVistelTextureEncoder(const moxx::Texture& texture) {
    // DDS sources are re-encoded like any other: a texture entry can only carry JPEG or PNG.
    const std::wstring extension = asciiLower(texture.getURI()->getExtension());
    if (extension == L".png")
        return PNG_ENCODER;
    if (extension == L".jpg" || extension == L".jpeg" || extension == L".jpe")
        return JPG_ENCODER;
    // Reached when the extension says nothing usable, as with ".tif": an RGBA8 texture goes to
    // PNG, which can keep its alpha, and the rest to JPEG.
    return texture.getFormat() == moxx::Texture::RGBA8 ? PNG_ENCODER : JPG_ENCODER;
}

void encodeVistelTexture(const std::shared_ptr<moxx::Texture>& texture, mox::SimpleOutputCallbacks& callbacks,
                         const VistelTextureSettings& settings, const mox::AttributeMap* options) {
    const std::wstring encoderId = settings.forcedFormat != 0 ? common::textureEncoderIDForFormat(settings.forcedFormat)
                                                              : selectVistelTextureEncoder(*texture);
    // One side over the limit is enough: with a limit of 2048, a 4096 x 1024 texture is too large,
    // while 2048 x 2048 still fits. A limit of 0 switches the test off.
    const bool tooLarge =
        settings.maxDimension != 0 && (static_cast<std::uint32_t>(settings.maxDimension) < texture->getWidth() ||
                                       static_cast<std::uint32_t>(settings.maxDimension) < texture->getHeight());
    const std::wstring& scheme = texture->getURI()->getScheme();
    // The source's bytes are copied only if the mode asks for it, the size fits, the chosen
    // encoder is the JPEG or PNG one, and the URI is neither builtin nor in memory. If one
    // condition fails, the texture is re-encoded.
    const bool reuse = settings.mode == VistelObjectOptions::TEXTURES_TRY_TO_REUSE_SOURCE && !tooLarge &&
                       (encoderId == JPG_ENCODER || encoderId == PNG_ENCODER) && scheme != moxx::URI::SCHEME_BUILTIN &&
                       scheme != moxx::URI::SCHEME_MEMORY;
    if (reuse)
        writeSourceBytes(*texture, callbacks, options);
    else
        reencode(texture, encoderId, callbacks, settings, options);
}

void writeVistelTexture(const VistelTextureSettings& settings, VistelWriter& writer,
                        const std::shared_ptr<moxx::Texture>& texture) {
    // Works on a copy with the forced format cleared, so that encodeVistelTexture picks its
    // encoder with selectVistelTextureEncoder, the function the MIME type below is derived from.
    VistelTextureSettings chosen = settings;
    chosen.forcedFormat = 0;
    // Destroys the memory callbacks on every way out, including when the encoding throws. The
    // bytes read below belong to them, so the guard must outlive the making of the URI.
    struct Release {
        mox::MemoryOutputCallbacks* memory;
        ~Release() { memory->destroy(); }
    } output{mox::MemoryOutputCallbacks::create(mox::SimpleOutputCallbacks::SE_NATIVE, nullptr)};
    const moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> noOptions(
        moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder>(mox::AttributeMapBuilder::create())->createAttributeMap());
    encodeVistelTexture(texture, *output.memory, chosen, noOptions.get());
    std::size_t size = 0;
    // Reads the first block only, relying on encodeVistelTexture writing the texture as one block.
    // Without a block, the URI is made from a null pointer and size 0.
    const std::uint8_t* bytes = output.memory->getNumBlocks() > 0 ? output.memory->getBlock(0, &size) : nullptr;

    const std::string mime = selectVistelTextureEncoder(*texture) == JPG_ENCODER ? "image/jpeg" : "image/png";
    const std::string uri = moxx::URIUtils::createDataURI(mime, true, bytes, size)->getUTF8String();

    // The entry is opened only after encoding has succeeded, so an exception from there leaves no
    // half-written object in the writer.
    writer.StartObject();
    vistel::writeStandardHeader(writer);
    writer.StartObject();
    vistel::writeKey(writer, "wrap");
    writer.StartArray();
    vistel::writeString(writer, "repeat");
    vistel::writeString(writer, "repeat");
    writer.EndArray();
    vistel::writeKey(writer, "uri");
    vistel::writeString(writer, uri);
    writer.EndObject();
    writer.EndObject();
}

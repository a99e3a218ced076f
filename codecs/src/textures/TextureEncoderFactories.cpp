/*
 * Builds the factories of the texture encoders from a small set of texts and an option kind. Each
 * buildEncoderInfo passes its id, names and extensions to one shared template, which adds the
 * option defaults, the validator and the annotations. The kind given here selects the option
 * table, so it has to agree with the kind that the validator class passes to its base.
 */
#include "textures/TextureEncoderFactories.h"

#include "common/CodecIcons.h"
#include "common/EncoderInfoAssembly.h"
#include "mox/AttributeMap.h"
#include "moxx/EncodeOptionsAnnotator.h"

#include <memory>

namespace {

using Kind = TextureEncoderOptions::Kind;

// The texts are held as plain pointers; the callers here pass string literals, which live as long
// as the program.
struct InfoText {
    const wchar_t* id;
    const wchar_t* name;
    const wchar_t* description;
    std::vector<std::wstring> extensions;
};

// Returns a newly allocated factory that the caller has to take over. The lambdas capture kind by
// value, since they can be called after this function has returned.
template <typename Factory, typename Validator> Factory* buildTextureEncoderInfo(const InfoText& text, Kind kind) {
    return new Factory(common::assembleEncoderInfo(
        {.type = mox::CT_TEXTURE,
         .id = text.id,
         .name = text.name,
         .description = text.description,
         .extensions = text.extensions,
         .icon = common::icons::TEXTURE_ICON},
        {.buildDefaults =
             [kind](mox::AttributeMapBuilder& defaults) { TextureEncoderOptions::setDefaults(defaults, kind); },
         .validator = std::make_shared<Validator>(),
         .annotate =
             [kind](moxx::EncodeOptionsAnnotator& annotator) { TextureEncoderOptions::annotate(annotator, kind); }}));
}

} // namespace

// JPGAEncoder creates this encoder by its id, so the string must stay the same in both places. The
// extensions likewise repeat the list in JPGEncoderOptionsValidator.
JPGEncoderFactory* JPGEncoderFactory::buildEncoderInfo() {
    return buildTextureEncoderInfo<JPGEncoderFactory, JPGEncoderOptionsValidator>(
        {L"com.vorn.mox.codecs.JPGEncoder",
         L"JPEG Encoder",
         L"Encodes images and textures into the JPEG format.",
         {L".jpg", L".jpeg"}},
        Kind::JPG);
}

PNGEncoderFactory* PNGEncoderFactory::buildEncoderInfo() {
    return buildTextureEncoderInfo<PNGEncoderFactory, PNGEncoderOptionsValidator>(
        {L"com.vorn.mox.codecs.PNGEncoder",
         L"PNG Encoder",
         L"Encodes images and textures into the PNG format.",
         {L".png"}},
        Kind::PNG);
}

TIFFEncoderFactory* TIFFEncoderFactory::buildEncoderInfo() {
    return buildTextureEncoderInfo<TIFFEncoderFactory, TIFFEncoderOptionsValidator>(
        {L"com.vorn.mox.codecs.TIFFEncoder",
         L"TIFF Encoder",
         L"Encodes images and textures into the TIFF format.",
         {L".tif", L".tiff"}},
        Kind::TIFF);
}

RAWEncoderFactory* RAWEncoderFactory::buildEncoderInfo() {
    return buildTextureEncoderInfo<RAWEncoderFactory, RAWEncoderOptionsValidator>(
        {L"com.vorn.mox.codecs.RAWEncoder", L"RAW Encoder", L"Stores the uncompressed image as data blob.", {L".mem"}},
        Kind::RAW);
}

// The JPEG encoder's option set, so that its options pass to the dependent JPEG encoder unchanged.
JPGAEncoderFactory* JPGAEncoderFactory::buildEncoderInfo() {
    return buildTextureEncoderInfo<JPGAEncoderFactory, JPGAEncoderOptionsValidator>(
        {L"com.vorn.mox.codecs.JPGAEncoder",
         L"JPEG Encoder",
         L"Encodes images and textures into the JPEG format.",
         {L".jpga"}},
        Kind::JPG);
}

// Kind::DXT selects the smallest option table, without scaling, size limits or base64 output.
DxtEncoderFactory* DxtEncoderFactory::buildEncoderInfo() {
    return buildTextureEncoderInfo<DxtEncoderFactory, DxtEncoderOptionsValidator>(
        {L"com.vorn.mox.codecs.DxtEncoder",
         L"DXT Encoder",
         L"Encodes images and textures into the DXT format.",
         {L".dds"}},
        Kind::DXT);
}

/*
 * Describes the shape buffer codecs to the host: a decoder, an encoder, a provider for embedded
 * textures and an adaptor for URIs inside buffers. The constructors pass ids, names and
 * descriptions to singleton bases, while the encoder's info is assembled from its option functions
 * and validator. The two canHandleURI tests decide which URIs the provider and the adaptor accept;
 * the provider reuses the decoder's extension list, so both cover the same file types.
 */
#include "shapebuffer/ShapeBufferFactories.h"

#include "common/CodecIcons.h"
#include "common/EncoderInfoAssembly.h"
#include "common/EncoderOptions.h"
#include "mox/AttributeMap.h"
#include "moxx/EncodeOptionsAnnotator.h"
#include "moxx/EncoderInfoBuilder.h"
#include "moxx/FileExtensions.h"
#include "moxx/MOXUtils.h"
#include "moxx/URI.h"
#include "shapebuffer/ShapeBufferEmbeddedTextures.h"

namespace {

// Function-local statics are built on first call, so the texts exist when a factory constructor
// reads them, even during static initialisation.
#define MOX_SHAPEBUFFER_TEXT(name, value)                                                                              \
    const std::wstring& name() {                                                                                       \
        static const std::wstring text = value;                                                                        \
        return text;                                                                                                   \
    }
MOX_SHAPEBUFFER_TEXT(providerId, L"com.vorn.mox.codecs.ShapeBufferResolveMapProvider")
MOX_SHAPEBUFFER_TEXT(providerName, L"Shape Buffer ResolveMap Provider")
MOX_SHAPEBUFFER_TEXT(providerDescription, L"Enumerates embedded textures in MultiPatch Shape Buffers.")
MOX_SHAPEBUFFER_TEXT(adaptorId, L"com.vorn.mox.adaptors.ShapeBufferAdaptor")
MOX_SHAPEBUFFER_TEXT(adaptorName, L"Shape Buffer Stream Adaptor")
MOX_SHAPEBUFFER_TEXT(adaptorDescription, L"Resolves URIs within Shape Buffers.")
#undef MOX_SHAPEBUFFER_TEXT

// Every initial shape names the layer it belongs to.
void declareLayerUID(moxx::EncoderInfoBuilder& info) {
    // The attribute is set on info before the annotator is created, so the key is declared by the
    // time it is described and flagged. findLayerIndex matches its value against the encoder's
    // layerUID list.
    moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> attributes(mox::AttributeMapBuilder::create());
    attributes->setString(common::options::layerUIDKey().c_str(), L"");
    info.setInitialShapeAttributes(attributes->createAttributeMap());
    moxx::EncodeOptionsAnnotator annotator(info);
    annotator.setDescription(common::options::layerUIDKey(),
                             L"The unique ID of the layer the initial shape (object) belongs to.");
    annotator.flagAsMandatory(common::options::layerUIDKey());
}

} // namespace

// Shared with the resolve map provider, so adding an extension here widens both. The encoder's own
// list holds just .shapebuffer, so .multipatch is offered for reading alone.
const moxx::FileExtensions& ShapeBufferDecoderFactory::extensions() {
    static const moxx::FileExtensions list(std::vector<std::wstring>{L".shapebuffer", L".multipatch"});
    return list;
}

ShapeBufferDecoderFactory::ShapeBufferDecoderFactory()
    : DecoderFactorySingleton(mox::CT_GEOMETRY, L"com.vorn.mox.codecs.ShapeBufferDecoder", L"Vorn Shape Buffer Decoder",
                              L"Reads Vorn shape buffer geometry (only extended MultiPatch buffer).", extensions(),
                              common::icons::SHAPEBUFFER_ICON, HAS_EMBEDDED_RESOURCES) {}

// The caller receives a raw pointer to a new object; nothing here keeps or frees it.
ShapeBufferEncoderFactory* ShapeBufferEncoderFactory::buildEncoderInfo() {
    return new ShapeBufferEncoderFactory(common::assembleEncoderInfo(
        {.type = mox::CT_GEOMETRY,
         .id = ShapeBufferEncoder::ID,
         .name = L"Vorn Shapebuffer Encoder",
         .description = L"Encodes geometry into the vorn shape buffer format (revision 2012-02-17).",
         .extensions = {L".shapebuffer"},
         .icon = common::icons::SHAPEBUFFER_ICON,
         .hasMerit = false},
        {.buildDefaults = ShapeBufferEncoderOptions::buildDefaultOptions,
         .validator = std::make_shared<ShapeBufferOptionsValidator>(),
         .annotate = ShapeBufferEncoderOptions::annotateOptions,
         .declareInitialShapeAttributes = declareLayerUID}));
}

ShapeBufferResolveMapProviderFactory::ShapeBufferResolveMapProviderFactory()
    : ExtensionFactorySingleton(providerId(), providerName(), providerDescription()) {}

// A null URI gives false before it is read. The extension alone decides, so a name ending in
// .multipatch passes whatever its content.
bool ShapeBufferResolveMapProviderFactory::canHandleURI(std::shared_ptr<moxx::URI> uri) const {
    return uri && ShapeBufferDecoderFactory::extensions().contains(uri->getExtension());
}

ShapeBufferAdaptorFactory::ShapeBufferAdaptorFactory()
    : ExtensionFactorySingleton(adaptorId(), adaptorName(), adaptorDescription()) {}

// Both conditions must hold: a plain URI with scheme shp is refused, and so is a composite one
// with another scheme.
bool ShapeBufferAdaptorFactory::canHandleURI(std::shared_ptr<moxx::URI> uri) const {
    return uri && uri->isComposite() && uri->getScheme() == L"shp";
}

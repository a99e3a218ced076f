#include "shapebuffer/ShapeBufferFactories.h"

#include "common/CodecIcons.h"
#include "common/EncoderOptions.h"
#include "mox/AttributeMap.h"
#include "moxx/EncodeOptionsAnnotator.h"
#include "moxx/EncoderInfoBuilder.h"
#include "moxx/FileExtensions.h"
#include "moxx/MOXUtils.h"
#include "moxx/URI.h"
#include "shapebuffer/ShapeBufferEmbeddedTextures.h"

namespace {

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

using BuilderPtr = moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder>;

} // namespace

const moxx::FileExtensions& ShapeBufferDecoderFactory::extensions() {
    static const moxx::FileExtensions list(std::vector<std::wstring>{L".shapebuffer", L".multipatch"});
    return list;
}

ShapeBufferDecoderFactory::ShapeBufferDecoderFactory()
    : DecoderFactorySingleton(mox::CT_GEOMETRY, L"com.vorn.mox.codecs.ShapeBufferDecoder", L"Vorn Shape Buffer Decoder",
                              L"Reads Vorn shape buffer geometry (only extended MultiPatch buffer).", extensions(),
                              common::icons::SHAPEBUFFER_ICON, HAS_EMBEDDED_RESOURCES) {}

ShapeBufferEncoderFactory* ShapeBufferEncoderFactory::buildEncoderInfo() {
    moxx::EncoderInfoBuilder info;
    info.setType(mox::CT_GEOMETRY);
    info.setID(ShapeBufferEncoder::ID);
    info.setName(L"Vorn Shapebuffer Encoder");
    info.setDescription(L"Encodes geometry into the vorn shape buffer format (revision 2012-02-17).");
    info.setExtensions(moxx::FileExtensions(L".shapebuffer"));
    info.setIcon(common::icons::SHAPEBUFFER_ICON);
    BuilderPtr defaults(mox::AttributeMapBuilder::create());
    ShapeBufferEncoderOptions::buildDefaultOptions(*defaults);
    info.setValidator(std::make_shared<ShapeBufferOptionsValidator>());
    info.setDefaultOptions(defaults->createAttributeMap());
    BuilderPtr attributes(mox::AttributeMapBuilder::create());
    attributes->setString(common::options::layerUIDKey().c_str(), L"");
    info.setInitialShapeAttributes(attributes->createAttributeMap());
    {
        moxx::EncodeOptionsAnnotator annotator(info);
        ShapeBufferEncoderOptions::annotateOptions(annotator);
        annotator.setDescription(common::options::layerUIDKey(),
                                 L"The unique ID of the layer the initial shape (object) belongs to.");
        annotator.flagAsMandatory(common::options::layerUIDKey());
    }
    return new ShapeBufferEncoderFactory(info.create());
}

moxx::Extension* ShapeBufferResolveMapProviderFactory::create() {
    return new ShapeBufferResolveMapProvider();
}
const std::wstring& ShapeBufferResolveMapProviderFactory::getID() const {
    return providerId();
}
const std::wstring& ShapeBufferResolveMapProviderFactory::getName() const {
    return providerName();
}
const std::wstring& ShapeBufferResolveMapProviderFactory::getDescription() const {
    return providerDescription();
}
bool ShapeBufferResolveMapProviderFactory::canHandleURI(std::shared_ptr<moxx::URI> uri) const {
    return uri && ShapeBufferDecoderFactory::extensions().contains(uri->getExtension());
}

moxx::Extension* ShapeBufferAdaptorFactory::create() {
    return new ShapeBufferAdaptor();
}
const std::wstring& ShapeBufferAdaptorFactory::getID() const {
    return adaptorId();
}
const std::wstring& ShapeBufferAdaptorFactory::getName() const {
    return adaptorName();
}
const std::wstring& ShapeBufferAdaptorFactory::getDescription() const {
    return adaptorDescription();
}
bool ShapeBufferAdaptorFactory::canHandleURI(std::shared_ptr<moxx::URI> uri) const {
    return uri && uri->isComposite() && uri->getScheme() == L"shp";
}

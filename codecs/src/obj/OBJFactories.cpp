#include "obj/OBJFactories.h"

#include "common/CodecIcons.h"
#include "common/EncoderOptions.h"
#include "mox/AttributeMap.h"
#include "moxx/EncodeOptionsAnnotator.h"
#include "moxx/EncoderInfoBuilder.h"
#include "moxx/FileExtensions.h"
#include "moxx/MOXUtils.h"
#include "obj/MTLDecoder.h"
#include "obj/OBJDecoder.h"

#include <memory>

namespace o = common::options;

namespace {

#define MOX_CODECS_TEXT(name, value)                                                                                   \
    const std::wstring& name() {                                                                                       \
        static const std::wstring text = value;                                                                        \
        return text;                                                                                                   \
    }
MOX_CODECS_TEXT(objDecoderId, L"com.vorn.mox.codecs.OBJDecoder")
MOX_CODECS_TEXT(objDecoderName, L"Wavefront OBJ Decoder")
MOX_CODECS_TEXT(objDecoderDescription, L"Decodes geometry from the Wavefront OBJ format.")
MOX_CODECS_TEXT(mtlDecoderId, L"com.vorn.mox.codecs.MTLDecoder")
MOX_CODECS_TEXT(mtlDecoderName, L"Wavefront MTL Decoder")
MOX_CODECS_TEXT(mtlDecoderDescription, L"Reads materials in Wavefront MTL format.")
#undef MOX_CODECS_TEXT

// The shared annotation of one of the application options: label, description, order, group
// "General Settings", hidden.
void annotateApplicationOption(moxx::EncodeOptionsAnnotator& a, const std::wstring& key, const std::wstring& label,
                               const std::wstring& description, double order) {
    a.setLabel(key, label);
    a.setDescription(key, description);
    a.setOrder(key, order);
    a.setGroup(key, o::groups().getValueById(o::GROUP_GENERAL), o::GROUP_GENERAL);
    a.flagAsHidden(key);
}

using BuilderPtr = moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder>;

} // namespace

OBJDecoderFactory::OBJDecoderFactory()
    : moxx::DecoderFactory(mox::CT_GEOMETRY, objDecoderId(), objDecoderName(), objDecoderDescription(),
                           moxx::FileExtensions(L".obj"), common::icons::OBJ_ICON, NO_EMBEDDED_RESOURCES) {}
OBJDecoderFactory::~OBJDecoderFactory() = default;
moxx::Extension* OBJDecoderFactory::create() {
    return new OBJDecoder();
}
const std::wstring& OBJDecoderFactory::getID() const {
    return objDecoderId();
}
const std::wstring& OBJDecoderFactory::getName() const {
    return objDecoderName();
}
const std::wstring& OBJDecoderFactory::getDescription() const {
    return objDecoderDescription();
}
mox::ContentType OBJDecoderFactory::getContentType() const {
    return mox::CT_GEOMETRY;
}

MTLDecoderFactory::MTLDecoderFactory()
    : moxx::DecoderFactory(mox::CT_MATERIAL, mtlDecoderId(), mtlDecoderName(), mtlDecoderDescription(),
                           moxx::FileExtensions(L".mtl"), common::icons::OBJ_ICON, NO_EMBEDDED_RESOURCES) {}
MTLDecoderFactory::~MTLDecoderFactory() = default;
moxx::Extension* MTLDecoderFactory::create() {
    return new MTLDecoder();
}
const std::wstring& MTLDecoderFactory::getID() const {
    return mtlDecoderId();
}
const std::wstring& MTLDecoderFactory::getName() const {
    return mtlDecoderName();
}
const std::wstring& MTLDecoderFactory::getDescription() const {
    return mtlDecoderDescription();
}
mox::ContentType MTLDecoderFactory::getContentType() const {
    return mox::CT_MATERIAL;
}

OBJEncoderFactory* OBJEncoderFactory::buildEncoderInfo() {
    moxx::EncoderInfoBuilder info;
    info.setType(mox::CT_GEOMETRY);
    info.setID(L"com.vorn.mox.codecs.OBJEncoder");
    info.setName(L"Wavefront OBJ");
    info.setDescription(L"Encodes geometry into the Wavefront OBJ format.");
    info.setExtensions(moxx::FileExtensions(L".obj"));
    info.setIcon(common::icons::OBJ_ICON);
    info.setMerit(1.0);
    BuilderPtr defaults(mox::AttributeMapBuilder::create());
    defaults->setBool(o::errorFallbackKey().c_str(), true);
    defaults->setString(o::applicationNameKey().c_str(), o::applicationNameDefault().c_str());
    defaults->setString(o::applicationVersionKey().c_str(), o::applicationVersionDefault().c_str());
    defaults->setString(o::applicationStringKey().c_str(), o::applicationStringDefault().c_str());
    OBJEncoder::buildDefaultOptions(*defaults);
    // The validator first, so that it sees the defaults and sets their states.
    info.setValidator(std::make_shared<OBJOptionsValidator>());
    info.setDefaultOptions(defaults->createAttributeMap());
    {
        moxx::EncodeOptionsAnnotator annotator(info);
        o::annotateErrorFallback(annotator);
        annotateApplicationOption(annotator, o::applicationNameKey(), o::applicationNameLabel(),
                                  o::applicationNameDescription(), 0.101);
        annotateApplicationOption(annotator, o::applicationVersionKey(), o::applicationVersionLabel(),
                                  o::applicationVersionDescription(), 0.102);
        OBJEncoder::annotateOptions(annotator);
    }
    return new OBJEncoderFactory(info.create());
}

MTLEncoderFactory* MTLEncoderFactory::buildEncoderInfo() {
    moxx::EncoderInfoBuilder info;
    info.setType(mox::CT_MATERIAL);
    info.setID(L"com.vorn.mox.codecs.MTLEncoder");
    info.setName(L"Wavefront MTL Material Encoder");
    info.setDescription(L"Converts materials into Wavefront MTL format.");
    info.setExtensions(moxx::FileExtensions(L".mtl"));
    info.setIcon(common::icons::OBJ_ICON);
    info.setMerit(1.0);
    BuilderPtr defaults(mox::AttributeMapBuilder::create());
    MTLEncoder::buildDefaultOptions(*defaults);
    info.setValidator(std::make_shared<MTLOptionsValidator>());
    info.setDefaultOptions(defaults->createAttributeMap());
    {
        moxx::EncodeOptionsAnnotator annotator(info);
        MTLEncoder::annotateOptions(annotator);
    }
    return new MTLEncoderFactory(info.create());
}

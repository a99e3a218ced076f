#include "obj/OBJFactories.h"

#include "common/CodecIcons.h"
#include "common/EncoderOptions.h"
#include "mox/AttributeMap.h"
#include "moxx/EncodeOptionsAnnotator.h"
#include "moxx/EncoderInfoBuilder.h"
#include "moxx/FileExtensions.h"
#include "moxx/MOXUtils.h"

#include <memory>

namespace o = common::options;

namespace {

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
    : DecoderFactorySingleton(mox::CT_GEOMETRY, L"com.vorn.mox.codecs.OBJDecoder", L"Wavefront OBJ Decoder",
                              L"Decodes geometry from the Wavefront OBJ format.", moxx::FileExtensions(L".obj"),
                              common::icons::OBJ_ICON, NO_EMBEDDED_RESOURCES) {}

MTLDecoderFactory::MTLDecoderFactory()
    : DecoderFactorySingleton(mox::CT_MATERIAL, L"com.vorn.mox.codecs.MTLDecoder", L"Wavefront MTL Decoder",
                              L"Reads materials in Wavefront MTL format.", moxx::FileExtensions(L".mtl"),
                              common::icons::OBJ_ICON, NO_EMBEDDED_RESOURCES) {}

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

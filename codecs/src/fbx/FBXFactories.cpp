#include "fbx/FBXFactories.h"

#include "common/CodecIcons.h"
#include "common/EncoderOptions.h"
#include "mox/AttributeMap.h"
#include "moxx/EncodeOptionsAnnotator.h"
#include "moxx/EncoderInfoBuilder.h"
#include "moxx/FileExtensions.h"
#include "moxx/MOXUtils.h"

namespace o = common::options;

FBXDecoderFactory::FBXDecoderFactory()
    : DecoderFactorySingleton(mox::CT_GEOMETRY, L"com.vorn.mox.codecs.FBXDecoder", L"FBX Decoder",
                              L"Decodes geometry in the FBX format.", moxx::FileExtensions(L".fbx"),
                              common::icons::FBX_ICON, NO_EMBEDDED_RESOURCES) {}

FBXEncoderFactory* FBXEncoderFactory::buildEncoderInfo() {
    moxx::EncoderInfoBuilder info;
    info.setType(mox::CT_GEOMETRY);
    info.setID(L"com.vorn.mox.codecs.FBXEncoder");
    info.setName(L"FBX");
    info.setDescription(L"Encodes geometry into the FBX format.");
    info.setExtensions(moxx::FileExtensions(L".fbx"));
    info.setIcon(common::icons::FBX_ICON);
    info.setMerit(1.0);
    moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> defaults(mox::AttributeMapBuilder::create());
    defaults->setBool(o::errorFallbackKey().c_str(), true);
    defaults->setString(o::applicationNameKey().c_str(), o::applicationNameDefault().c_str());
    defaults->setString(o::applicationVersionKey().c_str(), o::applicationVersionDefault().c_str());
    defaults->setString(o::applicationStringKey().c_str(), o::applicationStringDefault().c_str());
    defaults->setString(o::applicationVendorKey().c_str(), o::applicationVendorDefault().c_str());
    FBXEncoder::buildDefaultOptions(*defaults);
    // The validator first, so that it sees the defaults and sets their states.
    info.setValidator(std::make_shared<FBXEncoderOptionsValidator>());
    info.setDefaultOptions(defaults->createAttributeMap());
    {
        moxx::EncodeOptionsAnnotator annotator(info);
        o::annotateErrorFallback(annotator);
        FBXEncoder::annotateOptions(annotator);
    }
    return new FBXEncoderFactory(info.create());
}

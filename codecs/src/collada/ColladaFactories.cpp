#include "collada/ColladaFactories.h"

#include "common/CodecIcons.h"
#include "common/EncoderOptions.h"
#include "mox/AttributeMap.h"
#include "moxx/EncodeOptionsAnnotator.h"
#include "moxx/EncoderInfoBuilder.h"
#include "moxx/FileExtensions.h"
#include "moxx/MOXUtils.h"

#include <memory>

namespace o = common::options;

ColladaDecoderFactory::ColladaDecoderFactory()
    : DecoderFactorySingleton(mox::CT_GEOMETRY, L"com.vorn.mox.codecs.ColladaDecoder", L"COLLADA 1.4.1/1.5.x Decoder",
                              L"Decodes geometry in COLLADA DAE format.", moxx::FileExtensions(L".dae"),
                              common::icons::COLLADA_ICON, NO_EMBEDDED_RESOURCES) {}

ColladaEncoderFactory* ColladaEncoderFactory::buildEncoderInfo() {
    moxx::EncoderInfoBuilder info;
    info.setType(mox::CT_GEOMETRY);
    info.setID(L"com.vorn.mox.codecs.ColladaEncoder");
    info.setName(L"COLLADA");
    info.setDescription(L"Encodes geometry into the Khronos COLLADA format.");
    info.setExtensions(moxx::FileExtensions(L".dae"));
    info.setIcon(common::icons::COLLADA_ICON);
    info.setMerit(1.0);
    moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> defaults(mox::AttributeMapBuilder::create());
    defaults->setBool(o::errorFallbackKey().c_str(), true);
    defaults->setString(o::applicationNameKey().c_str(), o::applicationNameDefault().c_str());
    defaults->setString(o::applicationVersionKey().c_str(), o::applicationVersionDefault().c_str());
    ColladaEncoder::buildDefaultOptions(*defaults);
    // The validator first, so that it sees the defaults and sets their states.
    info.setValidator(std::make_shared<ColladaEncoderOptionsValidator>());
    info.setDefaultOptions(defaults->createAttributeMap());
    {
        moxx::EncodeOptionsAnnotator annotator(info);
        o::annotateErrorFallback(annotator);
        ColladaEncoder::annotateOptions(annotator);
    }
    return new ColladaEncoderFactory(info.create());
}

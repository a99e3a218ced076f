#include "vistel/VistelFactories.h"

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

using BuilderPtr = moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder>;

void describe(moxx::EncoderInfoBuilder& info, const wchar_t* id, const wchar_t* name, const wchar_t* description,
              const wchar_t* extension) {
    info.setType(mox::CT_GEOMETRY);
    info.setID(id);
    info.setName(name);
    info.setDescription(description);
    info.setExtensions(moxx::FileExtensions(extension));
    info.setIcon(common::icons::VISTEL_ICON);
    info.setMerit(1.0);
}

} // namespace

VistelObjectEncoderFactory* VistelObjectEncoderFactory::buildEncoderInfo() {
    const wchar_t* const id = L"com.vorn.mox.codecs.VistelObjectEncoder";
    moxx::EncoderInfoBuilder info;
    describe(info, id, L"Townforge Vistel Object Encoder", L"Encodes geometry into Vorn Vistel Objects.", L".tfso");
    BuilderPtr defaults(mox::AttributeMapBuilder::create());
    defaults->setBool(o::errorFallbackKey().c_str(), true);
    VistelObjectOptions::buildDefaults(*defaults);
    info.setValidator(std::make_shared<VistelObjectEncoderOptionsValidator>());
    info.setDefaultOptions(defaults->createAttributeMap());
    {
        moxx::EncodeOptionsAnnotator annotator(info);
        VistelObjectOptions::annotate(annotator);
    }
    VistelObjectOptions::declareInitialShapeAttributes(info, id);
    return new VistelObjectEncoderFactory(info.create());
}

VistelEncoderFactory* VistelEncoderFactory::buildEncoderInfo() {
    const wchar_t* const id = L"com.vorn.mox.codecs.VistelEncoder";
    moxx::EncoderInfoBuilder info;
    describe(info, id, L"Townforge Vistel", L"Exports a scene into the Vorn Vistel format.", L".tfs");
    BuilderPtr defaults(mox::AttributeMapBuilder::create());
    defaults->setBool(o::errorFallbackKey().c_str(), true);
    defaults->setString(o::applicationNameKey().c_str(), o::applicationNameDefault().c_str());
    defaults->setString(o::applicationVersionKey().c_str(), o::applicationVersionDefault().c_str());
    defaults->setString(o::applicationStringKey().c_str(), o::applicationStringDefault().c_str());
    VistelEncoderOptions::buildDefaults(*defaults);
    info.setValidator(std::make_shared<VistelEncoderOptionsValidator>());
    info.setDefaultOptions(defaults->createAttributeMap());
    {
        moxx::EncodeOptionsAnnotator annotator(info);
        VistelEncoderOptions::annotate(annotator);
    }
    VistelObjectOptions::declareInitialShapeAttributes(info, id);
    return new VistelEncoderFactory(info.create());
}

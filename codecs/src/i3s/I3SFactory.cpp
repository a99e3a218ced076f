#include "i3s/I3SFactory.h"

#include "common/CodecIcons.h"
#include "common/EncoderOptions.h"
#include "mox/AttributeMap.h"
#include "moxx/EncodeOptionsAnnotator.h"
#include "moxx/EncoderInfoBuilder.h"
#include "moxx/FileExtensions.h"
#include "moxx/MOXUtils.h"

#include <memory>

namespace o = common::options;

I3SEncoderFactory* I3SEncoderFactory::buildEncoderInfo() {
    moxx::EncoderInfoBuilder info;
    info.setType(mox::CT_GEOMETRY);
    info.setID(L"com.vorn.mox.codecs.I3SEncoder");
    info.setName(L"Vorn Scene Layer Package");
    info.setDescription(L"Creates Scene Layer Packages that can be shared on Terranix Online/Portal.");
    info.setExtensions(moxx::FileExtensions(L".slpk"));
    info.setIcon(common::icons::I3S_ICON);
    info.setMerit(1.0);
    moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> defaults(mox::AttributeMapBuilder::create());
    defaults->setBool(o::errorFallbackKey().c_str(), true);
    defaults->setString(o::applicationNameKey().c_str(), o::applicationNameDefault().c_str());
    defaults->setString(o::applicationVersionKey().c_str(), o::applicationVersionDefault().c_str());
    defaults->setString(o::applicationStringKey().c_str(), o::applicationStringDefault().c_str());
    defaults->setString(o::applicationVendorKey().c_str(), o::applicationVendorDefault().c_str());
    i3soptions::buildDefaultOptions(*defaults);
    info.setValidator(std::make_shared<I3SOptionsValidator>());
    info.setDefaultOptions(defaults->createAttributeMap());
    {
        moxx::EncodeOptionsAnnotator annotator(info);
        o::annotateErrorFallback(annotator);
        for (const auto& [key, label, description, order] :
             {std::tuple{&o::applicationNameKey(), &o::applicationNameLabel(), &o::applicationNameDescription(), 0.101},
              std::tuple{&o::applicationVersionKey(), &o::applicationVersionLabel(),
                         &o::applicationVersionDescription(), 0.102}}) {
            annotator.setLabel(*key, *label);
            annotator.setDescription(*key, *description);
            annotator.setOrder(*key, order);
            annotator.setGroup(*key, o::groups().getValueById(o::GROUP_GENERAL), o::GROUP_GENERAL);
            annotator.flagAsHidden(*key);
        }
        i3soptions::annotateOptions(annotator);
    }
    return new I3SEncoderFactory(info.create());
}

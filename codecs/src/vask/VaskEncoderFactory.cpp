#include "vask/VaskEncoderFactory.h"

#include "common/CodecIcons.h"
#include "mox/AttributeMap.h"
#include "moxx/EncodeOptionsAnnotator.h"
#include "moxx/EncoderInfoBuilder.h"
#include "moxx/FileExtensions.h"

VaskEncoderFactory* VaskEncoderFactory::buildEncoderInfo() {
    moxx::EncoderInfoBuilder info;
    info.setType(mox::CT_TEXTURE);
    info.setID(L"com.vorn.mox.codecs.VaskEncoder");
    info.setName(L"VASK Encoder");
    info.setDescription(L"Encodes images and textures into the VASK format.");
    info.setExtensions(moxx::FileExtensions(std::vector<std::wstring>{L".vask", L".vask2"}));
    info.setIcon(common::icons::TEXTURE_ICON);
    info.setMerit(1.0);
    moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> defaults(mox::AttributeMapBuilder::create());
    vask::setDefaults(*defaults);
    info.setValidator(std::make_shared<VaskEncoderOptionsValidator>());
    info.setDefaultOptions(defaults->createAttributeMap());
    {
        moxx::EncodeOptionsAnnotator annotator(info);
        vask::annotate(annotator);
    }
    return new VaskEncoderFactory(info.create());
}

#include "vask/VaskEncoderOptions.h"

#include "common/EncoderOptions.h"
#include "mox/AttributeMap.h"
#include "moxx/EncodeOptionsAnnotator.h"
#include "textures/TextureEncoderOptions.h"

namespace o = common::options;
namespace t = TextureEncoderOptions;

namespace vask {

namespace {

void annotateTextureOption(moxx::EncodeOptionsAnnotator& a, const std::wstring& key, const std::wstring& label,
                           const std::wstring& description, double order) {
    a.setLabel(key, label);
    a.setDescription(key, description);
    a.setOrder(key, order);
    a.setGroup(key, o::groups().getValueById(o::GROUP_TEXTURE), o::GROUP_TEXTURE);
}

} // namespace

const std::wstring& maxErrorKey() {
    static const std::wstring key = L"textureMaxError";
    return key;
}

const std::wstring& versionKey() {
    static const std::wstring key = L"vaskVersion";
    return key;
}

const moxx::StringEnum& versionEnumerants() {
    static const moxx::StringEnum::PodItem rows[] = {{0, L"VASK_V1", L"Vask Version 1"},
                                                     {1, L"VASK_V2", L"Vask Version 2"}};
    static const moxx::StringEnum enumerants(rows);
    return enumerants;
}

void setDefaults(mox::AttributeMapBuilder& b) {
    b.setString(t::keyTextureName().c_str(), DEFAULT_TEXTURE_NAME);
    b.setFloat(maxErrorKey().c_str(), DEFAULT_MAX_ERROR);
    b.setBool(t::keyTextureFlipH().c_str(), false);
    b.setString(versionKey().c_str(), L"VASK_V1");
    b.setString(o::existingFilesKey().c_str(), L"OVERWRITE");
}

void annotate(moxx::EncodeOptionsAnnotator& a) {
    annotateTextureOption(a, t::keyTextureName(), o::textureNameLabel(), o::textureNameDescription(), 15100);
    annotateTextureOption(a, maxErrorKey(), L"Encoding Error", L"Maximum encoding error.", 15200);
    annotateTextureOption(a, t::keyTextureFlipH(), t::labelTextureFlipH(), t::descriptionTextureFlipH(), 15140);
    annotateTextureOption(a, versionKey(), L"Vask Version", L"Set the version of vask to create.", 15300);
    a.setEnumerants(versionKey(), versionEnumerants());
    a.setLabel(o::existingFilesKey(), o::existingFilesLabel());
    a.setDescription(o::existingFilesKey(), o::existingFilesDescription());
    a.setOrder(o::existingFilesKey(), 7100);
    a.setGroup(o::existingFilesKey(), o::groups().getValueById(o::GROUP_ADVANCED), o::GROUP_ADVANCED);
    a.setEnumerants(o::existingFilesKey(), o::existingFilesEnumerants());
}

Settings readSettings(const mox::AttributeMap* options) {
    Settings s;
    s.name = common::readString(options, t::keyTextureName(), DEFAULT_TEXTURE_NAME);
    s.maxError = common::readFloat(options, maxErrorKey(), DEFAULT_MAX_ERROR);
    s.version = common::readEnumOption(options, versionKey(), versionEnumerants(), 0) == 1 ? Version::V2 : Version::V1;
    s.flipRows = common::readBool(options, t::keyTextureFlipH(), false);
    s.openMode =
        common::readEnumOption(options, o::existingFilesKey(), o::existingFilesEnumerants(), o::OVERWRITE) == o::SKIP
            ? 1
            : 0;
    return s;
}

} // namespace vask

VaskEncoderOptionsValidator::VaskEncoderOptionsValidator() = default;
VaskEncoderOptionsValidator::~VaskEncoderOptionsValidator() = default;

void VaskEncoderOptionsValidator::validate(moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>& options,
                                           moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder>& builder,
                                           std::shared_ptr<moxx::OptionStates>&) {
    const mox::AttributeMap* m = options.get();
    if (t::hasOptionOfType(m, t::keyTextureName(), mox::Attributable::PT_STRING)) {
        const std::wstring name = common::readString(m, t::keyTextureName(), L"");
        builder->setString(t::keyTextureName().c_str(), name.empty() ? vask::DEFAULT_TEXTURE_NAME : name.c_str());
    }
    const std::int32_t version = common::readEnumOption(m, vask::versionKey(), vask::versionEnumerants(), 0);
    builder->setString(vask::versionKey().c_str(), vask::versionEnumerants().getCValueById(version));
}

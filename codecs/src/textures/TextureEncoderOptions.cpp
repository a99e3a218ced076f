#include "textures/TextureEncoderOptions.h"

#include "common/EncoderOptions.h"
#include "mox/AttributeMap.h"
#include "moxx/EncodeOptionsAnnotator.h"

#include <algorithm>

namespace o = common::options;

namespace TextureEncoderOptions {

#define MOX_TEXTURE_DEFINE_OPTION(option, keyText, labelText, descriptionText)                                         \
    const std::wstring& key##option() {                                                                                \
        static const std::wstring text = keyText;                                                                      \
        return text;                                                                                                   \
    }                                                                                                                  \
    const std::wstring& label##option() {                                                                              \
        static const std::wstring text = labelText;                                                                    \
        return text;                                                                                                   \
    }                                                                                                                  \
    const std::wstring& description##option() {                                                                        \
        static const std::wstring text = descriptionText;                                                              \
        return text;                                                                                                   \
    }
MOX_TEXTURE_OPTION_TEXTS(MOX_TEXTURE_DEFINE_OPTION)
#undef MOX_TEXTURE_DEFINE_OPTION

const std::wstring& keyTextureName() {
    return o::textureNameKey();
}

namespace {} // namespace

bool hasOptionOfType(const mox::AttributeMap* options, const std::wstring& key, mox::Attributable::PrimitiveType type) {
    return options != nullptr && options->hasKey(key.c_str()) && options->getType(key.c_str()) == type;
}

namespace {

void annotateOne(moxx::EncodeOptionsAnnotator& a, const std::wstring& key, const std::wstring& label,
                 const std::wstring& description, double order) {
    a.setLabel(key, label);
    a.setDescription(key, description);
    a.setOrder(key, order);
    a.setGroup(key, o::groups().getValueById(o::GROUP_TEXTURE), o::GROUP_TEXTURE);
}

void annotateExistingFiles(moxx::EncodeOptionsAnnotator& a) {
    a.setLabel(o::existingFilesKey(), o::existingFilesLabel());
    a.setDescription(o::existingFilesKey(), o::existingFilesDescription());
    a.setOrder(o::existingFilesKey(), 7100);
    a.setGroup(o::existingFilesKey(), o::groups().getValueById(o::GROUP_ADVANCED), o::GROUP_ADVANCED);
    a.setEnumerants(o::existingFilesKey(), o::existingFilesEnumerants());
}

} // namespace

const std::wstring& defaultTextureName(Kind kind) {
    static const std::wstring names[] = {L"texture.jpg", L"texture.png", L"texture.tif", L"texture.mem",
                                         L"texture.ext"};
    return names[static_cast<int>(kind)];
}

void setJPGDefaults(mox::AttributeMapBuilder& b) {
    const std::int32_t fixed[2] = {0, 0};
    b.setFloat(keyTextureScalingFactor().c_str(), 1.0);
    b.setIntArray(keyTextureFixedDimensions().c_str(), fixed, 2);
    b.setBool(keyTextureBase64().c_str(), false);
    b.setBool(keyTextureFlipH().c_str(), false);
    b.setFloat(keyTextureQuality().c_str(), 1.0);
    b.setBool(keyForceJFIFHeaders().c_str(), false);
    b.setString(o::existingFilesKey().c_str(), L"OVERWRITE");
}

void setDefaults(mox::AttributeMapBuilder& b, Kind kind) {
    b.setString(keyTextureName().c_str(), defaultTextureName(kind).c_str());
    if (kind == Kind::DXT) {
        b.setBool(keyTextureFlipH().c_str(), false);
        b.setString(o::existingFilesKey().c_str(), L"OVERWRITE");
        return;
    }
    b.setInt(keyTextureMaxDimension().c_str(), 0);
    if (kind == Kind::JPG) {
        setJPGDefaults(b);
        return;
    }
    const std::int32_t fixed[2] = {0, 0};
    b.setFloat(keyTextureScalingFactor().c_str(), 1.0);
    b.setIntArray(keyTextureFixedDimensions().c_str(), fixed, 2);
    b.setBool(keyTextureBase64().c_str(), false);
    b.setBool(keyTextureFlipH().c_str(), false);
    if (kind == Kind::PNG)
        b.setInt(keyTextureCompression().c_str(), 6);
    b.setString(o::existingFilesKey().c_str(), L"OVERWRITE");
}

void annotate(moxx::EncodeOptionsAnnotator& a, Kind kind) {
    annotateOne(a, keyTextureName(), o::textureNameLabel(), o::textureNameDescription(), 15100);
    if (kind == Kind::DXT) {
        annotateOne(a, keyTextureFlipH(), labelTextureFlipH(), descriptionTextureFlipH(), 15140);
        annotateExistingFiles(a);
        return;
    }
    annotateOne(a, keyTextureMaxDimension(), labelTextureMaxDimension(), descriptionTextureMaxDimension(), 15110);
    annotateOne(a, keyTextureScalingFactor(), labelTextureScalingFactor(), descriptionTextureScalingFactor(), 15120);
    a.setRange(keyTextureScalingFactor(), 0.1, 1.0);
    annotateOne(a, keyTextureFixedDimensions(), labelTextureFixedDimensions(), descriptionTextureFixedDimensions(),
                15125);
    a.flagAsPoint2D(keyTextureFixedDimensions());
    annotateOne(a, keyTextureBase64(), labelTextureBase64(), descriptionTextureBase64(), 15130);
    annotateOne(a, keyTextureFlipH(), labelTextureFlipH(), descriptionTextureFlipH(), 15140);
    if (kind == Kind::JPG) {
        annotateOne(a, keyTextureQuality(), labelTextureQuality(), descriptionTextureQuality(), 16100);
        a.setRange(keyTextureQuality(), 0.1, 1.0);
        annotateOne(a, keyForceJFIFHeaders(), labelForceJFIFHeaders(), descriptionForceJFIFHeaders(), 16200);
    }
    if (kind == Kind::PNG) {
        annotateOne(a, keyTextureCompression(), labelTextureCompression(), descriptionTextureCompression(), 17100);
        a.setRange(keyTextureCompression(), 1, 9);
    }
    annotateExistingFiles(a);
}

std::wstring readTextureName(const mox::AttributeMap* options) {
    return common::readString(options, keyTextureName(), L"texture.ext");
}

void readJPGTextureName(const mox::AttributeMap* options, std::wstring& name) {
    name = common::readString(options, keyTextureName(), defaultTextureName(Kind::JPG));
}

std::int32_t readMaxDimension(const mox::AttributeMap* options) {
    return common::readInt(options, keyTextureMaxDimension(), 0);
}

double readScalingFactor(const mox::AttributeMap* options) {
    return std::clamp(common::readFloat(options, keyTextureScalingFactor(), 1.0), 0.1, 1.0);
}

bool readFixedDimensions(const mox::AttributeMap* options, std::int32_t& width, std::int32_t& height) {
    if (!hasOptionOfType(options, keyTextureFixedDimensions(), mox::Attributable::PT_INT_ARRAY))
        return false;
    std::size_t count = 0;
    const std::int32_t* values = options->getIntArray(keyTextureFixedDimensions().c_str(), &count);
    if (values == nullptr || count != 2 || values[0] <= 0 || values[1] <= 0)
        return false;
    width = values[0];
    height = values[1];
    return true;
}

bool readBase64(const mox::AttributeMap* options) {
    return common::readBool(options, keyTextureBase64(), false);
}

bool readFlipH(const mox::AttributeMap* options) {
    return common::readBool(options, keyTextureFlipH(), false);
}

double readQuality(const mox::AttributeMap* options) {
    return std::clamp(common::readFloat(options, keyTextureQuality(), 1.0), 0.1, 1.0);
}

bool readForceJFIFHeaders(const mox::AttributeMap* options) {
    return common::readBool(options, keyForceJFIFHeaders(), false);
}

std::int32_t readCompression(const mox::AttributeMap* options) {
    return std::clamp(common::readInt(options, keyTextureCompression(), 6), 1, 9);
}

bool allowsByteCopy(const mox::AttributeMap* options) {
    std::int32_t w = 0, h = 0;
    return !readBase64(options) && !readFixedDimensions(options, w, h) && readScalingFactor(options) == 1.0 &&
           readMaxDimension(options) == 0;
}

} // namespace TextureEncoderOptions

namespace t = TextureEncoderOptions;

TextureOptionsValidator::TextureOptionsValidator(const moxx::FileExtensions& fileExtensions, t::Kind encoderKind)
    : extensions(fileExtensions), kind(encoderKind) {}

TextureOptionsValidator::~TextureOptionsValidator() = default;

void TextureOptionsValidator::validate(moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>& options,
                                       moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder>& builder,
                                       std::shared_ptr<moxx::OptionStates>&) {
    const mox::AttributeMap* m = options.get();
    using PT = mox::Attributable::PrimitiveType;
    if (t::hasOptionOfType(m, t::keyTextureName(), PT::PT_STRING)) {
        const std::wstring name = common::readString(m, t::keyTextureName(), L"");
        if (name.empty())
            builder->setString(t::keyTextureName().c_str(), t::defaultTextureName(kind).c_str());
    }
    if (t::hasOptionOfType(m, t::keyTextureScalingFactor(), PT::PT_FLOAT))
        builder->setFloat(t::keyTextureScalingFactor().c_str(), m->getFloat(t::keyTextureScalingFactor().c_str()));
    if (t::hasOptionOfType(m, t::keyTextureMaxDimension(), PT::PT_INT))
        builder->setInt(t::keyTextureMaxDimension().c_str(),
                        std::max(0, m->getInt(t::keyTextureMaxDimension().c_str())));
    if (t::hasOptionOfType(m, t::keyTextureFixedDimensions(), PT::PT_INT_ARRAY)) {
        std::size_t count = 0;
        const std::int32_t* values = m->getIntArray(t::keyTextureFixedDimensions().c_str(), &count);
        std::int32_t fixed[2] = {0, 0};
        if (values != nullptr && count == 2) {
            fixed[0] = std::max(0, values[0]);
            fixed[1] = std::max(0, values[1]);
        }
        builder->setIntArray(t::keyTextureFixedDimensions().c_str(), fixed, 2);
    }
    if (kind == t::Kind::JPG && t::hasOptionOfType(m, t::keyTextureQuality(), PT::PT_FLOAT))
        builder->setFloat(t::keyTextureQuality().c_str(), m->getFloat(t::keyTextureQuality().c_str()));
    if (kind == t::Kind::PNG && t::hasOptionOfType(m, t::keyTextureCompression(), PT::PT_INT))
        builder->setInt(t::keyTextureCompression().c_str(), m->getInt(t::keyTextureCompression().c_str()));
}

JPGEncoderOptionsValidator::JPGEncoderOptionsValidator()
    : TextureOptionsValidator(moxx::FileExtensions(std::vector<std::wstring>{L".jpg", L".jpeg"}), t::Kind::JPG) {}
PNGEncoderOptionsValidator::PNGEncoderOptionsValidator()
    : TextureOptionsValidator(moxx::FileExtensions(L".png"), t::Kind::PNG) {}
TIFFEncoderOptionsValidator::TIFFEncoderOptionsValidator()
    : TextureOptionsValidator(moxx::FileExtensions(std::vector<std::wstring>{L".tif", L".tiff"}), t::Kind::TIFF) {}
RAWEncoderOptionsValidator::RAWEncoderOptionsValidator()
    : TextureOptionsValidator(moxx::FileExtensions(L".mem"), t::Kind::RAW) {}

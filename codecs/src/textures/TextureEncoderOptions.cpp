/*
 * Defines the options of the texture encoders: their texts, a table of defaults and ranges for
 * each kind, the functions that read them and the validators that correct them. The tables are
 * built once on first use and serve setDefaults, annotate and most of the readers. A validator
 * copies recognised options into a builder, replacing an empty name and negative sizes. The order
 * of the Kind enumerators is shared state of a sort, since both the default names and the tables
 * are indexed by it.
 */
#include "textures/TextureEncoderOptions.h"

#include "common/EncoderOptions.h"
#include "common/OptionTable.h"
#include "mox/AttributeMap.h"

#include <algorithm>

namespace o = common::options;

namespace TextureEncoderOptions {

// Each option yields three functions that return a reference to a static string. The string is
// created on the first call, so it can be used during the initialisation of other static objects,
// whatever their order.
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

// The null test has to come first, and the type test last, so that callers can afterwards use the
// options pointer and the getter of that type without checking again.
bool hasOptionOfType(const mox::AttributeMap* options, const std::wstring& key, mox::Attributable::PrimitiveType type) {
    return options != nullptr && options->hasKey(key.c_str()) && options->getType(key.c_str()) == type;
}

// The position in the array is the numeric value of the kind: JPG, PNG, TIFF, RAW, DXT. A new kind
// needs an entry at its matching place here and in table().
const std::wstring& defaultTextureName(Kind kind) {
    static const std::wstring names[] = {L"texture.jpg", L"texture.png", L"texture.tif", L"texture.mem",
                                         L"texture.ext"};
    return names[static_cast<int>(kind)];
}

namespace {

// Relies on the naming scheme of the functions generated above, so an option is named once and its
// key, label and description cannot be mixed up.
#define MOX_TEXTURE_TERM(option)                                                                                       \
    o::Term {                                                                                                          \
        key##option(), label##option(), description##option()                                                          \
    }

// The texture name, the flip flag and the handling of existing files belong to every kind; the
// rest depends on the kind. TIFF and RAW add nothing beyond the group shared by all kinds but DXT.
o::KeyedOptionTable buildTable(Kind kind) {
    using namespace common::options;
    KeyedOptionTable t;
    t.text(Term{keyTextureName(), textureNameLabel(), textureNameDescription()}, defaultTextureName(kind))
        .at(15100, GROUP_TEXTURE);
    if (kind != Kind::DXT) {
        // The defaults in this group, 0, 1.0, {0, 0} and false, leave the image at its own size
        // and in binary form.
        t.integer(MOX_TEXTURE_TERM(TextureMaxDimension), 0).at(15110, GROUP_TEXTURE);
        t.number(MOX_TEXTURE_TERM(TextureScalingFactor), 1.0).at(15120, GROUP_TEXTURE).range(0.1, 1.0);
        t.integers(MOX_TEXTURE_TERM(TextureFixedDimensions), {0, 0}).at(15125, GROUP_TEXTURE).point2D();
        t.flag(MOX_TEXTURE_TERM(TextureBase64), false).at(15130, GROUP_TEXTURE);
    }
    t.flag(MOX_TEXTURE_TERM(TextureFlipH), false).at(15140, GROUP_TEXTURE);
    // Quality and the header flag exist only in this table, so their readers have to go through
    // Kind::JPG.
    if (kind == Kind::JPG) {
        t.number(MOX_TEXTURE_TERM(TextureQuality), 1.0).at(16100, GROUP_TEXTURE).range(0.1, 1.0);
        t.flag(MOX_TEXTURE_TERM(ForceJFIFHeaders), false).at(16200, GROUP_TEXTURE);
    }
    if (kind == Kind::PNG)
        t.integer(MOX_TEXTURE_TERM(TextureCompression), 6).at(17100, GROUP_TEXTURE).range(1, 9);
    t.choice(MOX_CODECS_TERM(existingFiles), existingFilesEnumerants(), OVERWRITE).at(7100, GROUP_ADVANCED);
    return t;
}

#undef MOX_TEXTURE_TERM

// All tables are built together on the first call and live until the program ends, so the returned
// reference stays valid. Their order must match the Kind enumerators.
const o::OptionEntries& table(Kind kind) {
    static const o::KeyedOptionTable tables[] = {buildTable(Kind::JPG), buildTable(Kind::PNG), buildTable(Kind::TIFF),
                                                 buildTable(Kind::RAW), buildTable(Kind::DXT)};
    return tables[static_cast<int>(kind)].options();
}

// Every kind reads these alike; the JPG table holds them all.
const o::OptionEntries& readers() {
    return table(Kind::JPG);
}

} // namespace

void setDefaults(mox::AttributeMapBuilder& b, Kind kind) {
    table(kind).setDefaults(b);
}

void annotate(moxx::EncodeOptionsAnnotator& a, Kind kind) {
    table(kind).annotate(a);
}

// Falls back to the DXT default name, as no kind is known here; readJPGTextureName is the variant
// with the JPEG default.
std::wstring readTextureName(const mox::AttributeMap* options) {
    return common::readString(options, keyTextureName(), L"texture.ext");
}

void readJPGTextureName(const mox::AttributeMap* options, std::wstring& name) {
    name = common::readString(options, keyTextureName(), defaultTextureName(Kind::JPG));
}

// 0, the default, stands for no limit, which is how allowsByteCopy treats it.
std::int32_t readMaxDimension(const mox::AttributeMap* options) {
    return readers().readInteger(options, keyTextureMaxDimension());
}

double readScalingFactor(const mox::AttributeMap* options) {
    return readers().readNumber(options, keyTextureScalingFactor());
}

// Succeeds only for exactly two positive numbers. On false, width and height keep the values they
// had, so callers must not rely on them being reset.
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
    return readers().readFlag(options, keyTextureBase64());
}

bool readFlipH(const mox::AttributeMap* options) {
    return readers().readFlag(options, keyTextureFlipH());
}

double readQuality(const mox::AttributeMap* options) {
    return readers().readNumber(options, keyTextureQuality());
}

bool readForceJFIFHeaders(const mox::AttributeMap* options) {
    return readers().readFlag(options, keyForceJFIFHeaders());
}

// Compression is missing from the JPG table behind readers(), so this one asks the PNG table.
std::int32_t readCompression(const mox::AttributeMap* options) {
    return table(Kind::PNG).readInteger(options, keyTextureCompression());
}

// True when no option asks for base64 text or another image size. The scaling factor can be
// compared exactly because 1.0 has an exact floating-point form. A pair such as {0, 256} counts as
// no fixed size, since readFixedDimensions rejects it.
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

// Writes to the builder only those options that are present with the expected type; for a missing
// option or one of another type, the builder is left as it was. The option states are not used.
void TextureOptionsValidator::validate(moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>& options,
                                       moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder>& builder,
                                       std::shared_ptr<moxx::OptionStates>&) {
    const mox::AttributeMap* m = options.get();
    using PT = mox::Attributable::PrimitiveType;
    // Only an empty name is replaced, by the default of this kind, for example texture.png for
    // PNG. Any other name is not touched here.
    if (t::hasOptionOfType(m, t::keyTextureName(), PT::PT_STRING)) {
        const std::wstring name = common::readString(m, t::keyTextureName(), L"");
        if (name.empty())
            builder->setString(t::keyTextureName().c_str(), t::defaultTextureName(kind).c_str());
    }
    if (t::hasOptionOfType(m, t::keyTextureScalingFactor(), PT::PT_FLOAT))
        builder->setFloat(t::keyTextureScalingFactor().c_str(), m->getFloat(t::keyTextureScalingFactor().c_str()));
    // A negative limit becomes 0, the value for no limit.
    if (t::hasOptionOfType(m, t::keyTextureMaxDimension(), PT::PT_INT))
        builder->setInt(t::keyTextureMaxDimension().c_str(),
                        std::max(0, m->getInt(t::keyTextureMaxDimension().c_str())));
    // Always writes two numbers: {-5, 256} becomes {0, 256}, and an array of any other length
    // becomes {0, 0}. Both results read as no fixed size, because readFixedDimensions needs two
    // positive values.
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
    // Quality and compression are looked at only for the kind whose table contains them; for other
    // kinds they are passed over even when present.
    if (kind == t::Kind::JPG && t::hasOptionOfType(m, t::keyTextureQuality(), PT::PT_FLOAT))
        builder->setFloat(t::keyTextureQuality().c_str(), m->getFloat(t::keyTextureQuality().c_str()));
    if (kind == t::Kind::PNG && t::hasOptionOfType(m, t::keyTextureCompression(), PT::PT_INT))
        builder->setInt(t::keyTextureCompression().c_str(), m->getInt(t::keyTextureCompression().c_str()));
}

// The extensions repeat those given to the encoder information in buildEncoderInfo, so a change
// has to be made in both places; the same goes for the validators below.
JPGEncoderOptionsValidator::JPGEncoderOptionsValidator()
    : TextureOptionsValidator(moxx::FileExtensions(std::vector<std::wstring>{L".jpg", L".jpeg"}), t::Kind::JPG) {}
PNGEncoderOptionsValidator::PNGEncoderOptionsValidator()
    : TextureOptionsValidator(moxx::FileExtensions(L".png"), t::Kind::PNG) {}
TIFFEncoderOptionsValidator::TIFFEncoderOptionsValidator()
    : TextureOptionsValidator(moxx::FileExtensions(std::vector<std::wstring>{L".tif", L".tiff"}), t::Kind::TIFF) {}
RAWEncoderOptionsValidator::RAWEncoderOptionsValidator()
    : TextureOptionsValidator(moxx::FileExtensions(L".mem"), t::Kind::RAW) {}

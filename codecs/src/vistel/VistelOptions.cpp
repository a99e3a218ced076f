#include "vistel/VistelOptions.h"

#include "common/EncoderOptions.h"
#include "common/OptionTable.h"
#include "common/SharedOptionTables.h"
#include "mox/AttributeMap.h"
#include "moxx/EncodeOptionsAnnotator.h"
#include "moxx/EncoderInfoBuilder.h"
#include "textures/TextureEncoderOptions.h"
#include "vistel/VistelAttributes.h"

#include <algorithm>
#include <map>

namespace o = common::options;
namespace t = TextureEncoderOptions;

namespace {

const std::wstring& geometryBase64Label() {
    static const std::wstring text = L"Geometry As Base64";
    return text;
}
const std::wstring& geometryBase64Description() {
    static const std::wstring text = L"Encode geometry data into Base64.";
    return text;
}

using Table = o::KeyedOptionTable;

o::Term geometryBase64Term() {
    return o::Term{VistelObjectOptions::geometryBase64Key(), geometryBase64Label(), geometryBase64Description()};
}

#define MOX_TEXTURE_TERM(option)                                                                                       \
    o::Term {                                                                                                          \
        t::key##option(), t::label##option(), t::description##option()                                                 \
    }

// A float clamped to [0.00001, 1]; missing or mistyped: the fallback.
double validatedPrecision(const mox::AttributeMap* m, const std::wstring& key, double fallback) {
    if (m == nullptr || m->getType(key.c_str()) != mox::Attributable::PT_FLOAT)
        return fallback;
    return std::clamp(m->getFloat(key.c_str()), 0.00001, 1.0);
}

} // namespace

namespace VistelObjectOptions {

#define MOX_VISTEL_KEY(function, text)                                                                                 \
    const std::wstring& function() {                                                                                   \
        static const std::wstring key = text;                                                                          \
        return key;                                                                                                    \
    }

MOX_VISTEL_KEY(objectPrefixKey, L"objectPrefix")
MOX_VISTEL_KEY(objectInteractionKey, L"objectInteraction")
MOX_VISTEL_KEY(objectMetadataKey, L"objectMetadata")
MOX_VISTEL_KEY(geometryBase64Key, L"geometryBase64")
MOX_VISTEL_KEY(textureEnableKey, L"textureEnable")

const moxx::StringEnum& interactionModes() {
    static const moxx::StringEnum::PodItem rows[] = {{PICKABLE, L"PICKABLE", L"Pickable"},
                                                     {LOCKED, L"LOCKED", L"Locked"}};
    static const moxx::StringEnum table(rows);
    return table;
}

const moxx::StringEnum& metadataModes() {
    static const moxx::StringEnum::PodItem rows[] = {{METADATA_NONE, L"NONE", L"None"},
                                                     {METADATA_ATTRIBUTES, L"ATTRIBUTES", L"Attributes"},
                                                     {METADATA_REPORTS, L"REPORTS", L"Reports"},
                                                     {METADATA_ALL, L"ALL", L"All"}};
    static const moxx::StringEnum table(rows);
    return table;
}

const moxx::StringEnum& textureEncodings() {
    static const moxx::StringEnum::PodItem rows[] = {{TEXTURES_SKIP, L"SKIP", L"No textures"},
                                                     {TEXTURES_TRY_TO_REUSE_SOURCE, L"TRY_TO_REUSE_SOURCE",
                                                      L"Try to keep source texture data; reencode only if necessary"},
                                                     {TEXTURES_REENCODE, L"REENCODE", L"Reencode textures"}};
    static const moxx::StringEnum table(rows);
    return table;
}

const moxx::StringEnum& elevationModes() {
    static const moxx::StringEnum::PodItem rows[] = {{CLAMP_TO_GROUND, L"clampToGround", L""},
                                                     {RELATIVE_TO_GROUND, L"relativeToGround", L""},
                                                     {ABSOLUTE_ALTITUDE, L"altitude", L""}};
    static const moxx::StringEnum table(rows);
    return table;
}

std::wstring elevationModeKey(const std::wstring& encoderId) {
    return L"/enc/" + encoderId + L"/elevationMode";
}

const std::wstring& objectElevationModeKey() {
    static const std::wstring key = elevationModeKey(L"com.vorn.mox.codecs.VistelObjectEncoder");
    return key;
}

void setObjectMetadataDefault(mox::AttributeMapBuilder& builder) {
    builder.setString(objectMetadataKey().c_str(), metadataModes().getCValueById(METADATA_ALL));
}

void setTextureEnableDefault(mox::AttributeMapBuilder& builder) {
    builder.setString(textureEnableKey().c_str(), textureEncodings().getCValueById(TEXTURES_REENCODE));
}

void setObjectPrefixDefault(mox::AttributeMapBuilder& builder) {
    builder.setString(objectPrefixKey().c_str(), L"");
}

namespace {

Table buildObjectTable() {
    using namespace common::options;
    Table table;
    table
        .choice(Term{objectInteractionKey(), L"Object Interaction", L"Specifies how the objects interact."},
                interactionModes(), PICKABLE)
        .at(2020, GROUP_GENERAL);
    table
        .choice(Term{objectMetadataKey(), L"Object Metadata",
                     L"Specifies which metadata (attributes, reports, both) should be added to each shape object."},
                metadataModes(), METADATA_ALL)
        .at(2030, GROUP_GENERAL);
    table.flag(geometryBase64Term(), true).at(2040, GROUP_GEOMETRY);
    o::declarePrecisionOptions(table);
    table.flag(MOX_CODECS_TERM(includeMaterials), true).at(4010, GROUP_MATERIAL);
    table
        .choice(Term{textureEnableKey(), L"Textures", L"Specifies whether and how the textures should be encoded."},
                textureEncodings(), TEXTURES_REENCODE)
        .at(4030, GROUP_TEXTURE);
    table.integer(MOX_TEXTURE_TERM(TextureMaxDimension), 2048).at(15110, GROUP_TEXTURE).range(0, 16384);
    table.number(MOX_TEXTURE_TERM(TextureScalingFactor), 1.0).at(15120, GROUP_TEXTURE).range(0.1, 1);
    table.number(MOX_TEXTURE_TERM(TextureQuality), 1.0).at(16100, GROUP_TEXTURE).range(0.1, 1);
    table.integer(MOX_TEXTURE_TERM(TextureCompression), 6).at(17100, GROUP_TEXTURE).range(1, 9);
    table.text(Term{objectPrefixKey(), L"Object Prefix", L"A prefix for all objects in this encode session."}, L"")
        .at(2010, GROUP_ADVANCED);
    table.text(MOX_CODECS_TERM(shapeNameDelimiter), shapeNameDelimiterDefault()).at(7060, GROUP_ADVANCED);
    return table;
}

const o::OptionEntries& objectTable() {
    static const Table declared = buildObjectTable();
    return declared.options();
}

} // namespace

void buildDefaults(mox::AttributeMapBuilder& b) {
    objectTable().setDefaults(b);
}

void annotate(moxx::EncodeOptionsAnnotator& a) {
    o::annotateErrorFallback(a);
    objectTable().annotate(a);
}

void declareInitialShapeAttributes(moxx::EncoderInfoBuilder& info, const std::wstring& encoderId) {
    const std::wstring elevationKey = elevationModeKey(encoderId);
    moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> b(mox::AttributeMapBuilder::create());
    b->setStringArray(o::metaDataOrderKey().c_str(), nullptr, 0);
    b->setString(o::layerNameKey().c_str(), L"");
    b->setString(o::layerUIDKey().c_str(), o::emptyLayerUID().c_str());
    b->setString(elevationKey.c_str(), elevationModes().getCValueById(RELATIVE_TO_GROUND));
    info.setInitialShapeAttributes(b->createAttributeMap());

    moxx::EncodeOptionsAnnotator a(info);
    a.setDescription(o::metaDataOrderKey(), L"Defines an order on the entries in the '/enc/metaData/' namespace.");
    a.setDescription(o::layerNameKey(), L"The name of the layer the initial shape (object) belongs to.");
    a.flagAsMandatory(o::layerNameKey());
    a.setDescription(o::layerUIDKey(), L"The unique ID of the layer the initial shape (object) belongs to.");
    a.flagAsMandatory(o::layerUIDKey());
    a.setDescription(elevationKey, L"Controls the 'elevationMode' attribute of a Townforge Vistel object.");
    a.setEnumerants(elevationKey, elevationModes());
    a.flagAsMandatory(elevationKey);
}

} // namespace VistelObjectOptions

namespace VistelEncoderOptions {

MOX_VISTEL_KEY(wkidKey, L"wkid")
MOX_VISTEL_KEY(injectJSONKey, L"injectJSON")
MOX_VISTEL_KEY(initialCameraNameKey, L"initialCameraName")
MOX_VISTEL_KEY(layerUIDKey, L"layerUID")
MOX_VISTEL_KEY(layerEnabledKey, L"layerEnabled")
MOX_VISTEL_KEY(layerNameKey, L"layerName")
MOX_VISTEL_KEY(layerGroupKey, L"layerGroup")
MOX_VISTEL_KEY(layerStateKey, L"layerState")
MOX_VISTEL_KEY(layerInteractionKey, L"layerInteraction")
MOX_VISTEL_KEY(layerMetadataKey, L"layerMetadata")
MOX_VISTEL_KEY(layerTextureEncodingKey, L"layerTextureEncoding")
MOX_VISTEL_KEY(layerTextureQualityKey, L"layerTextureQuality")
MOX_VISTEL_KEY(layerTextureCompressionKey, L"layerTextureCompression")
MOX_VISTEL_KEY(layerTextureScalingKey, L"layerTextureScaling")
MOX_VISTEL_KEY(layerTextureMaxDimensionKey, L"layerTextureMaxDimension")

#undef MOX_VISTEL_KEY

const moxx::StringEnum& layerStates() {
    static const moxx::StringEnum::PodItem rows[] = {
        {VISIBLE, L"VISIBLE", L"Visible"}, {HIDDEN, L"HIDDEN", L"Hidden"}, {BACKDROP, L"BACKDROP", L"Backdrop"}};
    static const moxx::StringEnum table(rows);
    return table;
}

const moxx::StringEnum& layerInteractionModes() {
    static const moxx::StringEnum table(VistelObjectOptions::interactionModes());
    return table;
}

const moxx::StringEnum& layerMetadataModes() {
    static const moxx::StringEnum table(VistelObjectOptions::metadataModes());
    return table;
}

const moxx::StringEnum& layerTextureEncodings() {
    static const moxx::StringEnum table(VistelObjectOptions::textureEncodings());
    return table;
}

namespace {

Table buildSceneTable() {
    using namespace common::options;
    namespace v = VistelObjectOptions;
    Table table;
    table.sharedText(MOX_CODECS_TERM(applicationName)).at(0.101, GROUP_GENERAL).hidden();
    table.sharedText(MOX_CODECS_TERM(applicationVersion)).at(0.102, GROUP_GENERAL).hidden();
    table.sharedText(MOX_CODECS_TERM(applicationString)).at(0.103, GROUP_GENERAL).hidden();
    table.text(MOX_CODECS_TERM(applicationVendor), applicationVendorDefault()).at(0.104, GROUP_GENERAL).hidden();
    table.text(MOX_CODECS_TERM(author), authorDefault()).at(0.11, GROUP_GENERAL).hidden();
    table.text(MOX_CODECS_TERM(baseName), baseNameDefault())
        .label(L"Scene Name")
        .description(L"The Vistel name.")
        .at(1010, GROUP_GENERAL);
    table.integer(Term{wkidKey(), L"WKID", L"The WKID of the scene."}, 0).at(2000, GROUP_GENERAL);
    table.flag(geometryBase64Term(), true).at(2040, GROUP_GEOMETRY);
    o::declarePrecisionOptions(table);
    table.flag(MOX_CODECS_TERM(includeMaterials), true).at(4010, GROUP_MATERIAL);
    table.flag(MOX_CODECS_TERM(compression), true).description(L"Compress exported files.").at(7040, GROUP_ADVANCED);
    table.text(MOX_CODECS_TERM(shapeNameDelimiter), shapeNameDelimiterDefault()).at(7060, GROUP_ADVANCED);
    table.choice(MOX_CODECS_TERM(existingFiles), existingFilesEnumerants(), OVERWRITE).at(7100, GROUP_ADVANCED);
    table.flag(MOX_CODECS_TERM(writeLog), false).at(7005, GROUP_ADVANCED);
    table
        .emptyTexts(Term{injectJSONKey(), L"injectJSON",
                         L"JSON data to be injected, eg. injectJSON[n] = 'objects', injectJSON[n+1] = 'valid json "
                         L"block', etc..."})
        .at(999, GROUP_ADVANCED)
        .hidden();
    table.text(Term{initialCameraNameKey(), L"Initial Camera", L"The name of the initial camera."}, L"Perspective")
        .at(999.5, GROUP_GENERAL)
        .hidden();
    table.emptyTexts(Term{layerUIDKey(), L"Layer UID", L"Unique layer identifier."})
        .at(20101, GROUP_LAYER)
        .perLayerText(L"")
        .hidden();
    table.emptyTexts(Term{layerNameKey(), L"Layer Name", L"Layer name."}).at(20100, GROUP_LAYER).perLayerText(L"");
    table.emptyTexts(Term{layerGroupKey(), L"Group Name", L"Layer group name (empty = no group)."})
        .at(20110, GROUP_LAYER)
        .perLayerText(L"");
    table.emptyTexts(Term{layerStateKey(), L"State", L"Defines the initial layer state."})
        .at(20120, GROUP_LAYER)
        .enumerants(layerStates())
        .perLayerNumber(VISIBLE);
    table.emptyTexts(Term{layerInteractionKey(), L"Interaction", L"Defines object interaction."})
        .at(20130, GROUP_LAYER)
        .enumerants(layerInteractionModes())
        .perLayerNumber(v::PICKABLE);
    table
        .emptyTexts(Term{layerMetadataKey(), L"Metadata",
                         L"Specifies which metadata (attributes, reports) should be added to each shape object."})
        .at(20140, GROUP_LAYER)
        .enumerants(layerMetadataModes())
        .perLayerNumber(v::METADATA_ALL);
    table
        .emptyTexts(
            Term{layerTextureEncodingKey(), L"Textures", L"Specifies whether and how the textures should be encoded."})
        .at(20150, GROUP_LAYER)
        .enumerants(layerTextureEncodings())
        .perLayerNumber(v::TEXTURES_REENCODE);
    table.emptyFlags(Term{layerEnabledKey(), L"Layer Enabled", L"Layer enabled."})
        .at(2090, GROUP_LAYER)
        .perLayerFlag(true);
    table
        .emptyNumbers(
            Term{layerTextureQualityKey(), L"Texture Quality", L"Set texture quality for lossy texture encoders."})
        .at(20160, GROUP_LAYER)
        .range(0.1, 1)
        .perLayerNumber(1.0);
    table
        .integers(Term{layerTextureCompressionKey(), L"Texture Compression",
                       L"Set texture compression for lossless texture encoders."},
                  {})
        .at(20170, GROUP_LAYER)
        .range(1, 9)
        .perLayerNumber(9);
    table.emptyNumbers(Term{layerTextureScalingKey(), L"Texture Scaling", L"Scale all textures in layer by a factor."})
        .at(20180, GROUP_LAYER)
        .range(0.1, 1)
        .perLayerNumber(1.0);
    table
        .integers(Term{layerTextureMaxDimensionKey(), L"Max Texture Dimension",
                       L"Limit maximum texture dimension (i.e. scale proportionally)"},
                  {})
        .at(20190, GROUP_LAYER)
        .range(0, 16384)
        .perLayerNumber(2048);
    return table;
}

const o::OptionEntries& sceneTable() {
    static const Table declared = buildSceneTable();
    return declared.options();
}

} // namespace

void buildDefaults(mox::AttributeMapBuilder& b) {
    sceneTable().setDefaults(b);
}

void annotate(moxx::EncodeOptionsAnnotator& a) {
    o::annotateErrorFallback(a);
    sceneTable().annotate(a);
}

void readLayerEnabled(const mox::AttributeMap* options, std::vector<bool>& flags, std::size_t layerCount) {
    if (!vistel::readBoolArray(options, layerEnabledKey(), flags)) {
        flags.assign(layerCount, true);
        return;
    }
    if (layerCount != 0 && flags.size() != layerCount)
        flags.resize(layerCount, true);
}

} // namespace VistelEncoderOptions

void VistelEncoderOptionsValidator::uniquifyLayerNames(std::vector<std::wstring>& names,
                                                       std::vector<std::wstring>& groups) {
    const bool parallel = names.size() == groups.size();
    std::map<std::wstring, std::uint64_t> used;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::wstring name = parallel && !groups[i].empty() ? groups[i] + L"." + names[i] : names[i];
        if (name.empty())
            name = L"unnamed";
        const auto found = used.find(name);
        if (found == used.end()) {
            used.emplace(name, 1);
        } else {
            std::uint64_t c = found->second;
            std::wstring candidate;
            while (used.count(candidate = name + std::to_wstring(c)) != 0)
                ++c;
            found->second = c + 1;
            used.emplace(candidate, 1);
            name = candidate;
        }
        // A de-duplicated name without "." is written back too, so layer keys never repeat.
        const std::size_t dot = name.find(L'.');
        if (dot == std::wstring::npos) {
            if (name != (names[i].empty() ? L"unnamed" : names[i]))
                names[i] = name;
            continue;
        }
        if (parallel)
            groups[i] = name.substr(0, dot);
        names[i] = name.substr(dot + 1);
    }
}

void VistelEncoderOptionsValidator::validate(moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>& options,
                                             moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder>& builder,
                                             std::shared_ptr<moxx::OptionStates>&) {
    const mox::AttributeMap* m = options.get();
    const std::wstring existing = common::readString(m, o::existingFilesKey(), L"");
    const std::int32_t mode = std::max(o::existingFilesEnumerants().getIdByValue(existing), std::int32_t{0});
    std::vector<std::wstring> names;
    std::vector<std::wstring> groups;
    vistel::readStringArray(m, VistelEncoderOptions::layerNameKey(), names);
    vistel::readStringArray(m, VistelEncoderOptions::layerGroupKey(), groups);
    uniquifyLayerNames(names, groups);
    vistel::overwrite(*builder, [&](mox::AttributeMapBuilder& b) {
        b.setString(o::existingFilesKey().c_str(), o::existingFilesEnumerants().getCValueById(mode));
        b.setFloat(o::vertexPrecisionKey().c_str(), validatedPrecision(m, o::vertexPrecisionKey(), 0.001));
        b.setFloat(o::normalPrecisionKey().c_str(), validatedPrecision(m, o::normalPrecisionKey(), 0.001));
        b.setFloat(o::texcoordPrecisionKey().c_str(), validatedPrecision(m, o::texcoordPrecisionKey(), 0.0001));
        vistel::setStringArray(b, VistelEncoderOptions::layerNameKey(), names);
        vistel::setStringArray(b, VistelEncoderOptions::layerGroupKey(), groups);
    });
}

std::wstring VistelObjectEncoderOptionsValidator::sanitizedPrefix(const std::wstring& prefix) {
    std::wstring out = prefix;
    for (wchar_t& c : out) {
        const bool keep = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
                          c == L'_' || c == L'-' || c == L' ';
        if (!keep)
            c = L'_';
    }
    return out;
}

void VistelObjectEncoderOptionsValidator::validate(moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>& options,
                                                   moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder>& builder,
                                                   std::shared_ptr<moxx::OptionStates>&) {
    const mox::AttributeMap* m = options.get();
    const std::wstring& key = VistelObjectOptions::objectPrefixKey();
    if (m == nullptr || m->getType(key.c_str()) != mox::Attributable::PT_STRING)
        return;
    builder->setString(key.c_str(), sanitizedPrefix(common::readString(m, key, L"")).c_str());
}

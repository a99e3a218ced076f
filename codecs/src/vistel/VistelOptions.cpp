#include "vistel/VistelOptions.h"

#include "common/EncoderOptions.h"
#include "common/SharedOptionValues.h"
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

// label, description, order and group: the first four calls of every annotation step.
void annotateBase(moxx::EncodeOptionsAnnotator& a, const std::wstring& key, const std::wstring& label,
                  const std::wstring& description, double order, o::Group group) {
    a.setLabel(key, label);
    a.setDescription(key, description);
    a.setOrder(key, order);
    a.setGroup(key, o::groups().getValueById(group), group);
}

void annotateHidden(moxx::EncodeOptionsAnnotator& a, const std::wstring& key, const std::wstring& label,
                    const std::wstring& description, double order, o::Group group) {
    annotateBase(a, key, label, description, order, group);
    a.flagAsHidden(key);
}

void annotateRange(moxx::EncodeOptionsAnnotator& a, const std::wstring& key, const std::wstring& label,
                   const std::wstring& description, double order, o::Group group, double min, double max) {
    annotateBase(a, key, label, description, order, group);
    a.setRange(key, min, max);
}

void annotatePrecisions(moxx::EncodeOptionsAnnotator& a) {
    annotateRange(a, o::vertexPrecisionKey(), o::vertexPrecisionLabel(), o::vertexPrecisionDescription(), 9010,
                  o::GROUP_GEOMETRY, 0.00001, 1);
    annotateRange(a, o::normalPrecisionKey(), o::normalPrecisionLabel(), o::normalPrecisionDescription(), 9020,
                  o::GROUP_GEOMETRY, 0.00001, 1);
    annotateRange(a, o::texcoordPrecisionKey(), o::texcoordPrecisionLabel(), o::texcoordPrecisionDescription(), 9030,
                  o::GROUP_GEOMETRY, 0.00001, 1);
}

const std::wstring& geometryBase64Label() {
    static const std::wstring text = L"Geometry As Base64";
    return text;
}
const std::wstring& geometryBase64Description() {
    static const std::wstring text = L"Encode geometry data into Base64.";
    return text;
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

void buildDefaults(mox::AttributeMapBuilder& b) {
    b.setString(objectInteractionKey().c_str(), interactionModes().getCValueById(PICKABLE));
    setObjectMetadataDefault(b);
    b.setBool(geometryBase64Key().c_str(), true);
    o::setPrecisionDefaults(b);
    b.setBool(o::includeMaterialsKey().c_str(), true);
    setTextureEnableDefault(b);
    b.setInt(t::keyTextureMaxDimension().c_str(), 2048);
    b.setFloat(t::keyTextureScalingFactor().c_str(), 1.0);
    b.setFloat(t::keyTextureQuality().c_str(), 1.0);
    b.setInt(t::keyTextureCompression().c_str(), 6);
    setObjectPrefixDefault(b);
    b.setString(o::shapeNameDelimiterKey().c_str(), o::shapeNameDelimiterDefault().c_str());
}

void annotate(moxx::EncodeOptionsAnnotator& a) {
    o::annotateErrorFallback(a);
    annotateBase(a, objectInteractionKey(), L"Object Interaction", L"Specifies how the objects interact.", 2020,
                 o::GROUP_GENERAL);
    a.setEnumerants(objectInteractionKey(), interactionModes());
    annotateBase(a, objectMetadataKey(), L"Object Metadata",
                 L"Specifies which metadata (attributes, reports, both) should be added to each shape object.", 2030,
                 o::GROUP_GENERAL);
    a.setEnumerants(objectMetadataKey(), metadataModes());
    annotateBase(a, geometryBase64Key(), geometryBase64Label(), geometryBase64Description(), 2040, o::GROUP_GEOMETRY);
    annotatePrecisions(a);
    annotateBase(a, o::includeMaterialsKey(), o::includeMaterialsLabel(), o::includeMaterialsDescription(), 4010,
                 o::GROUP_MATERIAL);
    annotateBase(a, textureEnableKey(), L"Textures", L"Specifies whether and how the textures should be encoded.", 4030,
                 o::GROUP_TEXTURE);
    a.setEnumerants(textureEnableKey(), textureEncodings());
    annotateRange(a, t::keyTextureMaxDimension(), t::labelTextureMaxDimension(), t::descriptionTextureMaxDimension(),
                  15110, o::GROUP_TEXTURE, 0, 16384);
    annotateRange(a, t::keyTextureScalingFactor(), t::labelTextureScalingFactor(), t::descriptionTextureScalingFactor(),
                  15120, o::GROUP_TEXTURE, 0.1, 1);
    annotateRange(a, t::keyTextureQuality(), t::labelTextureQuality(), t::descriptionTextureQuality(), 16100,
                  o::GROUP_TEXTURE, 0.1, 1);
    annotateRange(a, t::keyTextureCompression(), t::labelTextureCompression(), t::descriptionTextureCompression(),
                  17100, o::GROUP_TEXTURE, 1, 9);
    annotateBase(a, objectPrefixKey(), L"Object Prefix", L"A prefix for all objects in this encode session.", 2010,
                 o::GROUP_ADVANCED);
    annotateBase(a, o::shapeNameDelimiterKey(), o::shapeNameDelimiterLabel(), o::shapeNameDelimiterDescription(), 7060,
                 o::GROUP_ADVANCED);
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

void buildDefaults(mox::AttributeMapBuilder& b) {
    b.setString(o::applicationVendorKey().c_str(), o::applicationVendorDefault().c_str());
    b.setString(o::authorKey().c_str(), o::authorDefault().c_str());
    b.setString(o::baseNameKey().c_str(), o::baseNameDefault().c_str());
    b.setInt(wkidKey().c_str(), 0);
    b.setBool(VistelObjectOptions::geometryBase64Key().c_str(), true);
    o::setPrecisionDefaults(b);
    b.setBool(o::includeMaterialsKey().c_str(), true);
    b.setBool(o::compressionKey().c_str(), true);
    b.setString(o::shapeNameDelimiterKey().c_str(), o::shapeNameDelimiterDefault().c_str());
    b.setString(o::existingFilesKey().c_str(), o::existingFilesEnumerants().getCValueById(o::OVERWRITE));
    b.setBool(o::writeLogKey().c_str(), false);
    b.setStringArray(injectJSONKey().c_str(), nullptr, 0);
    b.setString(initialCameraNameKey().c_str(), L"Perspective");
    for (const std::wstring* key : {&layerUIDKey(), &layerNameKey(), &layerGroupKey(), &layerStateKey(),
                                    &layerInteractionKey(), &layerMetadataKey(), &layerTextureEncodingKey()})
        b.setStringArray(key->c_str(), nullptr, 0);
    b.setBoolArray(layerEnabledKey().c_str(), nullptr, 0);
    b.setFloatArray(layerTextureQualityKey().c_str(), nullptr, 0);
    b.setIntArray(layerTextureCompressionKey().c_str(), nullptr, 0);
    b.setFloatArray(layerTextureScalingKey().c_str(), nullptr, 0);
    b.setIntArray(layerTextureMaxDimensionKey().c_str(), nullptr, 0);
}

void annotate(moxx::EncodeOptionsAnnotator& a) {
    o::annotateErrorFallback(a);
    annotateHidden(a, o::applicationNameKey(), o::applicationNameLabel(), o::applicationNameDescription(), 0.101,
                   o::GROUP_GENERAL);
    annotateHidden(a, o::applicationVersionKey(), o::applicationVersionLabel(), o::applicationVersionDescription(),
                   0.102, o::GROUP_GENERAL);
    annotateHidden(a, o::applicationStringKey(), o::applicationStringLabel(), o::applicationStringDescription(), 0.103,
                   o::GROUP_GENERAL);
    annotateHidden(a, o::applicationVendorKey(), o::applicationVendorLabel(), o::applicationVendorDescription(), 0.104,
                   o::GROUP_GENERAL);
    annotateHidden(a, o::authorKey(), o::authorLabel(), o::authorDescription(), 0.11, o::GROUP_GENERAL);
    annotateBase(a, o::baseNameKey(), L"Scene Name", L"The Vistel name.", 1010, o::GROUP_GENERAL);
    annotateBase(a, wkidKey(), L"WKID", L"The WKID of the scene.", 2000, o::GROUP_GENERAL);
    annotateBase(a, VistelObjectOptions::geometryBase64Key(), geometryBase64Label(), geometryBase64Description(), 2040,
                 o::GROUP_GEOMETRY);
    annotatePrecisions(a);
    annotateBase(a, o::includeMaterialsKey(), o::includeMaterialsLabel(), o::includeMaterialsDescription(), 4010,
                 o::GROUP_MATERIAL);
    annotateBase(a, o::compressionKey(), o::compressionLabel(), L"Compress exported files.", 7040, o::GROUP_ADVANCED);
    annotateBase(a, o::shapeNameDelimiterKey(), o::shapeNameDelimiterLabel(), o::shapeNameDelimiterDescription(), 7060,
                 o::GROUP_ADVANCED);
    annotateBase(a, o::existingFilesKey(), o::existingFilesLabel(), o::existingFilesDescription(), 7100,
                 o::GROUP_ADVANCED);
    a.setEnumerants(o::existingFilesKey(), o::existingFilesEnumerants());
    annotateBase(a, o::writeLogKey(), o::writeLogLabel(), o::writeLogDescription(), 7005, o::GROUP_ADVANCED);
    annotateHidden(a, injectJSONKey(), L"injectJSON",
                   L"JSON data to be injected, eg. injectJSON[n] = 'objects', injectJSON[n+1] = 'valid json block', "
                   L"etc...",
                   999, o::GROUP_ADVANCED);
    annotateHidden(a, initialCameraNameKey(), L"Initial Camera", L"The name of the initial camera.", 999.5,
                   o::GROUP_GENERAL);

    annotateBase(a, layerUIDKey(), L"Layer UID", L"Unique layer identifier.", 20101, o::GROUP_LAYER);
    a.flagAsPerLayer(layerUIDKey(), L"");
    a.flagAsHidden(layerUIDKey());
    annotateBase(a, layerEnabledKey(), L"Layer Enabled", L"Layer enabled.", 2090, o::GROUP_LAYER);
    a.flagAsPerLayer(layerEnabledKey(), true);
    annotateBase(a, layerNameKey(), L"Layer Name", L"Layer name.", 20100, o::GROUP_LAYER);
    a.flagAsPerLayer(layerNameKey(), L"");
    annotateBase(a, layerGroupKey(), L"Group Name", L"Layer group name (empty = no group).", 20110, o::GROUP_LAYER);
    a.flagAsPerLayer(layerGroupKey(), L"");
    annotateBase(a, layerStateKey(), L"State", L"Defines the initial layer state.", 20120, o::GROUP_LAYER);
    a.setEnumerants(layerStateKey(), layerStates());
    a.flagAsPerLayer(layerStateKey(), std::int32_t{VISIBLE});
    annotateBase(a, layerInteractionKey(), L"Interaction", L"Defines object interaction.", 20130, o::GROUP_LAYER);
    a.setEnumerants(layerInteractionKey(), layerInteractionModes());
    a.flagAsPerLayer(layerInteractionKey(), std::int32_t{VistelObjectOptions::PICKABLE});
    annotateBase(a, layerMetadataKey(), L"Metadata",
                 L"Specifies which metadata (attributes, reports) should be added to each shape object.", 20140,
                 o::GROUP_LAYER);
    a.setEnumerants(layerMetadataKey(), layerMetadataModes());
    a.flagAsPerLayer(layerMetadataKey(), std::int32_t{VistelObjectOptions::METADATA_ALL});
    annotateBase(a, layerTextureEncodingKey(), L"Textures",
                 L"Specifies whether and how the textures should be encoded.", 20150, o::GROUP_LAYER);
    a.setEnumerants(layerTextureEncodingKey(), layerTextureEncodings());
    a.flagAsPerLayer(layerTextureEncodingKey(), std::int32_t{VistelObjectOptions::TEXTURES_REENCODE});
    annotateRange(a, layerTextureQualityKey(), L"Texture Quality", L"Set texture quality for lossy texture encoders.",
                  20160, o::GROUP_LAYER, 0.1, 1);
    a.flagAsPerLayer(layerTextureQualityKey(), 1.0);
    annotateRange(a, layerTextureCompressionKey(), L"Texture Compression",
                  L"Set texture compression for lossless texture encoders.", 20170, o::GROUP_LAYER, 1, 9);
    a.flagAsPerLayer(layerTextureCompressionKey(), std::int32_t{9});
    annotateRange(a, layerTextureScalingKey(), L"Texture Scaling", L"Scale all textures in layer by a factor.", 20180,
                  o::GROUP_LAYER, 0.1, 1);
    a.flagAsPerLayer(layerTextureScalingKey(), 1.0);
    annotateRange(a, layerTextureMaxDimensionKey(), L"Max Texture Dimension",
                  L"Limit maximum texture dimension (i.e. scale proportionally)", 20190, o::GROUP_LAYER, 0, 16384);
    a.flagAsPerLayer(layerTextureMaxDimensionKey(), std::int32_t{2048});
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

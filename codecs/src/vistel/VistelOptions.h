#pragma once

#include "moxx/MOXUtils.h"
#include "moxx/OptionStates.h"
#include "moxx/StringEnum.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mox {
class AttributeMap;
class AttributeMapBuilder;
} // namespace mox
namespace moxx {
class EncodeOptionsAnnotator;
class EncoderInfoBuilder;
} // namespace moxx

// The option vocabulary of the two web scene encoders. Keys, value lists and texts are built once
// on first use; the keys shared with the other geometry encoders come from common::options.

// The object encoder's options; the scene encoder reuses them for its per-layer object settings.
namespace VistelObjectOptions {

enum Interaction : std::int32_t { PICKABLE = 0, LOCKED = 1 };
enum Metadata : std::int32_t { METADATA_NONE = 0, METADATA_ATTRIBUTES = 1, METADATA_REPORTS = 2, METADATA_ALL = 3 };
enum TextureMode : std::int32_t { TEXTURES_SKIP = 0, TEXTURES_TRY_TO_REUSE_SOURCE = 1, TEXTURES_REENCODE = 2 };
enum ElevationMode : std::int32_t { CLAMP_TO_GROUND = 0, RELATIVE_TO_GROUND = 1, ABSOLUTE_ALTITUDE = 2 };

const std::wstring& objectPrefixKey();
const std::wstring& objectInteractionKey();
const std::wstring& objectMetadataKey();
const std::wstring& geometryBase64Key();
const std::wstring& textureEnableKey();

const moxx::StringEnum& interactionModes();
const moxx::StringEnum& metadataModes();
const moxx::StringEnum& textureEncodings();
// "clampToGround", "relativeToGround", "altitude" with empty labels.
const moxx::StringEnum& elevationModes();

// "/enc/" + encoder identifier + "/elevationMode".
std::wstring elevationModeKey(const std::wstring& encoderId);
// The object encoder's own key, built once.
const std::wstring& objectElevationModeKey();

void setObjectMetadataDefault(mox::AttributeMapBuilder& builder);
void setTextureEnableDefault(mox::AttributeMapBuilder& builder);
void setObjectPrefixDefault(mox::AttributeMapBuilder& builder);

// The object encoder's default map (after "errorFallback") and annotations.
void buildDefaults(mox::AttributeMapBuilder& builder);
void annotate(moxx::EncodeOptionsAnnotator& annotator);

// The initial-shape attributes both encoders declare, with their annotations.
void declareInitialShapeAttributes(moxx::EncoderInfoBuilder& info, const std::wstring& encoderId);

} // namespace VistelObjectOptions

// The scene encoder's own options.
namespace VistelEncoderOptions {

enum LayerState : std::int32_t { VISIBLE = 0, HIDDEN = 1, BACKDROP = 2 };

const std::wstring& wkidKey();
const std::wstring& injectJSONKey();
const std::wstring& initialCameraNameKey();
const std::wstring& layerUIDKey();
const std::wstring& layerEnabledKey();
const std::wstring& layerNameKey();
const std::wstring& layerGroupKey();
const std::wstring& layerStateKey();
const std::wstring& layerInteractionKey();
const std::wstring& layerMetadataKey();
const std::wstring& layerTextureEncodingKey();
const std::wstring& layerTextureQualityKey();
const std::wstring& layerTextureCompressionKey();
const std::wstring& layerTextureScalingKey();
const std::wstring& layerTextureMaxDimensionKey();

const moxx::StringEnum& layerStates();
// Copies of the object encoder's lists, for the per-layer options.
const moxx::StringEnum& layerInteractionModes();
const moxx::StringEnum& layerMetadataModes();
const moxx::StringEnum& layerTextureEncodings();

// The scene encoder's default map (after the factory's shared entries) and annotations.
void buildDefaults(mox::AttributeMapBuilder& builder);
void annotate(moxx::EncodeOptionsAnnotator& annotator);

// "layerEnabled", one flag per layer: all true without a bool array; otherwise the flags, cut or
// padded with true to layerCount when that is not 0.
void readLayerEnabled(const mox::AttributeMap* options, std::vector<bool>& flags, std::size_t layerCount);

} // namespace VistelEncoderOptions

// Corrects "existingFiles", the precisions and the layer names and groups (made unique).
class VistelEncoderOptionsValidator final : public moxx::EncodeOptionsValidator {
public:
    void validate(moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>& options,
                  moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder>& optionsBuilder,
                  std::shared_ptr<moxx::OptionStates>& states) override;

    // The layer names and groups after de-duplication: a combined "group.name" is made unique
    // with a decimal counter and split again at its first ".".
    static void uniquifyLayerNames(std::vector<std::wstring>& names, std::vector<std::wstring>& groups);
};

// Replaces every character of "objectPrefix" but ASCII letters, digits, "_", "-" and the space.
class VistelObjectEncoderOptionsValidator final : public moxx::EncodeOptionsValidator {
public:
    void validate(moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>& options,
                  moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder>& optionsBuilder,
                  std::shared_ptr<moxx::OptionStates>& states) override;

    static std::wstring sanitizedPrefix(const std::wstring& prefix);
};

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
}

// The option vocabulary of the ShapeBuffer encoder: its enumerations, defaults, annotations and
// the readers the encoder and the validator share.
struct ShapeBufferEncoderOptions {
    enum EncodeInitialShapes : std::int32_t {
        SHAPE_NULL = 0,
        SHAPE_GENERAL_POLYGON = 51,
        SHAPE_GENERAL_MULTIPATCH = 54
    };
    enum FeatureGranularity : std::int32_t { FEATURE_PER_SHAPE = 0, FEATURE_PER_LEAF_SHAPE = 1 };
    enum EmitReports : std::int32_t { REPORTS_NONE = 0, REPORTS_SUM_ONLY = 1, REPORTS_FULL = 2 };

    static const moxx::StringEnum& encodeInitialShapesEnumerants();
    static const moxx::StringEnum& featureGranularityEnumerants();
    static const moxx::StringEnum& emitReportsEnumerants();

    static const std::wstring& generateModelsKey();
    static const std::wstring& encodeInitialShapesKey();
    static const std::wstring& layerUIDKey();
    static const std::wstring& featureGranularityKey();
    static const std::wstring& emitReportsKey();

    static void buildDefaultOptions(mox::AttributeMapBuilder& builder);
    static void annotateOptions(moxx::EncodeOptionsAnnotator& annotator);

    // Absent, mistyped or no enumerant: FULL.
    static std::int32_t readEmitReports(const mox::AttributeMap* options);
    // Each name mapped to its id; a name that is no enumerant gives 0. Absent: empty.
    static std::vector<std::int32_t> readEncodeInitialShapes(const mox::AttributeMap* options);
    static std::vector<std::int32_t> readFeatureGranularity(const mox::AttributeMap* options);
    static std::vector<bool> readGenerateModels(const mox::AttributeMap* options);
    static std::vector<std::wstring> readLayerUIDs(const mox::AttributeMap* options);
};

// Normalises the enumerated options, clamps the ranges, gives the per-layer switches one layer
// when none is requested, and enables "facesWithHoles" only when meshes are not triangulated.
class ShapeBufferOptionsValidator final : public moxx::EncodeOptionsValidator {
public:
    void validate(moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>& options,
                  moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder>& optionsBuilder,
                  std::shared_ptr<moxx::OptionStates>& states) override;
};

/*
 * Holds the encoder's option vocabulary in one table and reads option values back. Defaults and
 * annotations come straight from that table; the per-layer arrays have readers that keep each
 * value at its layer's position, since the encoder indexes them by layer. The validator uses the
 * same table and readers to write corrected values into the builder, so both sides interpret an
 * option alike. Keys, enumerants and the table are function-local statics, built on first use, so
 * they do not depend on the initialisation order between source files.
 */
#include "shapebuffer/ShapeBufferEncoderOptions.h"

#include "common/EncoderOptions.h"
#include "common/OptionTable.h"
#include "common/SharedOptionStates.h"
#include "mox/AttributeMap.h"
#include "textures/TextureEncoderOptions.h"

#include <algorithm>

namespace o = common::options;
using Options = ShapeBufferEncoderOptions;

// Option strings hold the names while the encoder works with the ids, so "shapeGeneralPolygon"
// reads as 51. rows is static like enumerants and lives as long.
const moxx::StringEnum& ShapeBufferEncoderOptions::encodeInitialShapesEnumerants() {
    static const moxx::StringEnum::PodItem rows[] = {
        {SHAPE_NULL, L"shapeNull", L"Do not encode initial shapes."},
        {SHAPE_GENERAL_POLYGON, L"shapeGeneralPolygon", L"Encode initial shapes as polygons."},
        {SHAPE_GENERAL_MULTIPATCH, L"shapeGeneralMultiPatch", L"Encode initial shapes as multipatches."},
    };
    static const moxx::StringEnum enumerants(rows);
    return enumerants;
}

const moxx::StringEnum& ShapeBufferEncoderOptions::featureGranularityEnumerants() {
    static const moxx::StringEnum::PodItem rows[] = {
        {FEATURE_PER_SHAPE, L"FEATURE_PER_SHAPE", L"One Feature Per Shape"},
        {FEATURE_PER_LEAF_SHAPE, L"FEATURE_PER_LEAF_SHAPE", L"One Feature Per Leaf Shape"},
    };
    static const moxx::StringEnum enumerants(rows);
    return enumerants;
}

const moxx::StringEnum& ShapeBufferEncoderOptions::emitReportsEnumerants() {
    static const moxx::StringEnum::PodItem rows[] = {
        {REPORTS_NONE, L"NONE", L"Do not export any reports"},
        {REPORTS_SUM_ONLY, L"SUM_ONLY", L"Only export the sum of the reports"},
        {REPORTS_FULL, L"FULL", L"Export the full summary of the reports"},
    };
    static const moxx::StringEnum enumerants(rows);
    return enumerants;
}

// Each use defines one accessor that returns a reference to a single string, so callers may keep
// the reference or its c_str().
#define MOX_SHAPEBUFFER_KEY(name, text)                                                                                \
    const std::wstring& ShapeBufferEncoderOptions::name() {                                                            \
        static const std::wstring key = text;                                                                          \
        return key;                                                                                                    \
    }
MOX_SHAPEBUFFER_KEY(generateModelsKey, L"generateModels")
MOX_SHAPEBUFFER_KEY(encodeInitialShapesKey, L"encodeInitialShapes")
MOX_SHAPEBUFFER_KEY(layerUIDKey, L"layerUID")
MOX_SHAPEBUFFER_KEY(featureGranularityKey, L"featureGranularity")
MOX_SHAPEBUFFER_KEY(emitReportsKey, L"emitReports")
#undef MOX_SHAPEBUFFER_KEY

namespace {

// Declares each option's default, group and position and, where they apply, its range, choices and
// per-layer default. A per-layer default has to match the fallback encode passes to layerValue, or
// a layer past the array's end would behave differently from what the table declares.
common::options::KeyedOptionTable buildTable() {
    using namespace common::options;
    const std::wstring& textureQualityKey = TextureEncoderOptions::keyTextureQuality();
    KeyedOptionTable t;
    t.text(MOX_CODECS_TERM(applicationName), applicationNameDefault()).at(0.101, GROUP_GENERAL).hidden();
    t.text(MOX_CODECS_TERM(applicationVersion), applicationVersionDefault()).at(0.102, GROUP_GENERAL).hidden();
    t.text(MOX_CODECS_TERM(applicationString), applicationStringDefault()).at(0.103, GROUP_GENERAL).hidden();
    t.text(MOX_CODECS_TERM(applicationVendor), applicationVendorDefault()).at(0.104, GROUP_GENERAL).hidden();
    // The array starts empty; true is the value for a single layer, the same as encode's fallback.
    t.emptyFlags(Term{Options::generateModelsKey(), L"Enable Model Generation", L"Enable Model Generation"})
        .at(20104, GROUP_GENERAL)
        .perLayerFlag(true)
        .hidden();
    t.emptyTexts(Term{Options::encodeInitialShapesKey(), L"Encode InitialShapes",
                      L"Selects how initial shapes geometry is encoded."})
        .at(20105, GROUP_GENERAL)
        .enumerants(Options::encodeInitialShapesEnumerants())
        .perLayerNumber(0)
        .hidden();
    t.emptyTexts(Term{Options::layerUIDKey(), L"Layer UID", L"Unique layer identifier."})
        .at(20101, GROUP_LAYER)
        .perLayerText(L"")
        .hidden();
    // The per-layer 0 is FEATURE_PER_SHAPE, as for a layer past the array's end in encode.
    t.emptyTexts(Term{Options::featureGranularityKey(), L"Feature Granularity (for Models)",
                      L"Defines the granularity of a feature."})
        .at(10, GROUP_LAYER)
        .enumerants(Options::featureGranularityEnumerants())
        .perLayerNumber(0);
    t.choice(Term{Options::emitReportsKey(), L"Emit Reports", L"Whether and how to emit Lumo reports on models."},
             Options::emitReportsEnumerants(), Options::REPORTS_FULL)
        .at(1030, GROUP_GENERAL);
    t.flag(MOX_CODECS_TERM(writeLog), false).at(7005, GROUP_ADVANCED);
    t.flag(MOX_CODECS_TERM(triangulateMeshes), true).at(9070, GROUP_GEOMETRY);
    t.choice(MOX_CODECS_TERM(facesWithHoles), facesWithHolesEnumerants(), HOLES_PASS).at(9080, GROUP_GEOMETRY);
    t.text(MOX_CODECS_TERM(shapeNameDelimiter), shapeNameDelimiterDefault()).at(7060, GROUP_ADVANCED);
    t.number(Term{textureQualityKey, L"JPG Quality", L"JPG image quality factor."}, 1.0)
        .at(16100, GROUP_TEXTURE)
        .range(0.1, 1.0);
    // The clamp in the encoder's init applies the same range again; change both together.
    t.number(MOX_CODECS_TERM(globalScalingFactor), 1.0)
        .description(L"Scaling factor for vertex coordinates.")
        .at(7025, GROUP_GEOMETRY)
        .range(0.00001, 10000.0);
    return t;
}

// Returns a reference into declared, which must therefore be static; it is built once, on the
// first call.
const common::options::OptionEntries& table() {
    static const common::options::KeyedOptionTable declared = buildTable();
    return declared.options();
}

} // namespace

void ShapeBufferEncoderOptions::buildDefaultOptions(mox::AttributeMapBuilder& b) {
    table().setDefaults(b);
}

void ShapeBufferEncoderOptions::annotateOptions(moxx::EncodeOptionsAnnotator& a) {
    table().annotate(a);
}

namespace {

std::vector<std::int32_t> readEnumArray(const mox::AttributeMap* options, const std::wstring& key,
                                        const moxx::StringEnum& enumerants) {
    std::vector<std::int32_t> ids;
    // An unknown name becomes 0 instead of being dropped, because dropping it would shift the
    // layers after it: {"x", "shapeGeneralPolygon"} gives {0, 51}. In both enumerations read this
    // way 0 is a valid choice, SHAPE_NULL or FEATURE_PER_SHAPE.
    for (const std::wstring& name : common::readStringArray(options, key))
        ids.push_back(std::max(enumerants.getIdByValue(name), 0));
    return ids;
}

} // namespace

std::int32_t ShapeBufferEncoderOptions::readEmitReports(const mox::AttributeMap* options) {
    return table().readChoice(options, emitReportsKey());
}

std::vector<std::int32_t> ShapeBufferEncoderOptions::readEncodeInitialShapes(const mox::AttributeMap* options) {
    return readEnumArray(options, encodeInitialShapesKey(), encodeInitialShapesEnumerants());
}

std::vector<std::int32_t> ShapeBufferEncoderOptions::readFeatureGranularity(const mox::AttributeMap* options) {
    return readEnumArray(options, featureGranularityKey(), featureGranularityEnumerants());
}

// Null options or a value of another type give an empty list, which encode treats as true for
// every layer.
std::vector<bool> ShapeBufferEncoderOptions::readGenerateModels(const mox::AttributeMap* options) {
    std::vector<bool> out;
    if (options == nullptr || options->getType(generateModelsKey().c_str()) != mox::Attributable::PT_BOOL_ARRAY)
        return out;
    std::size_t count = 0;
    const bool* values = options->getBoolArray(generateModelsKey().c_str(), &count);
    // A null array ends the loop before it starts, whatever count says.
    for (std::size_t i = 0; values != nullptr && i < count; ++i)
        out.push_back(values[i]);
    return out;
}

// The order of these UIDs defines the layer numbers by which the other arrays are read.
std::vector<std::wstring> ShapeBufferEncoderOptions::readLayerUIDs(const mox::AttributeMap* options) {
    return common::readStringArray(options, layerUIDKey());
}

void ShapeBufferOptionsValidator::validate(moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>& options,
                                           moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder>& builder,
                                           std::shared_ptr<moxx::OptionStates>& states) {
    const mox::AttributeMap* m = options.get();
    table().writeChoices(m, *builder);
    // A quality of 0.05 is written back as 0.1 and a scaling factor of 20000 as 10000. The list
    // holds pointers, so the key strings are not copied.
    for (const std::wstring* ranged : {&TextureEncoderOptions::keyTextureQuality(), &o::globalScalingFactorKey()})
        builder->setFloat(ranged->c_str(), table().readNumber(m, *ranged));
    // The entry describes layer 0; further layers get the same value through encode's fallback. An
    // empty featureGranularity is left as it is and reads as one feature per shape.
    if (common::readStringArray(m, Options::encodeInitialShapesKey()).empty()) {
        const wchar_t* shapeNull[] = {L"shapeNull"};
        builder->setStringArray(Options::encodeInitialShapesKey().c_str(), shapeNull, 1);
    }
    if (Options::readGenerateModels(m).empty()) {
        const bool enabled[] = {true};
        builder->setBoolArray(Options::generateModelsKey().c_str(), enabled, 1);
    }
    // This touches the option's state, not its value: the encoder's constructor still reads
    // facesWithHoles.
    o::setDisabled(states, o::facesWithHolesKey(), table().readFlag(m, o::triangulateMeshesKey()));
}

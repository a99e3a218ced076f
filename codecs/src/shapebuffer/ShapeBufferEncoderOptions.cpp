#include "shapebuffer/ShapeBufferEncoderOptions.h"

#include "common/EncoderOptions.h"
#include "mox/AttributeMap.h"
#include "moxx/EncodeOptionsAnnotator.h"
#include "textures/TextureEncoderOptions.h"

#include <algorithm>

namespace o = common::options;
using Options = ShapeBufferEncoderOptions;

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

void ShapeBufferEncoderOptions::buildDefaultOptions(mox::AttributeMapBuilder& b) {
    b.setString(o::applicationNameKey().c_str(), o::applicationNameDefault().c_str());
    b.setString(o::applicationVersionKey().c_str(), o::applicationVersionDefault().c_str());
    b.setString(o::applicationStringKey().c_str(), o::applicationStringDefault().c_str());
    b.setString(o::applicationVendorKey().c_str(), o::applicationVendorDefault().c_str());
    b.setBoolArray(generateModelsKey().c_str(), nullptr, 0);
    b.setStringArray(encodeInitialShapesKey().c_str(), nullptr, 0);
    b.setStringArray(layerUIDKey().c_str(), nullptr, 0);
    b.setStringArray(featureGranularityKey().c_str(), nullptr, 0);
    b.setString(emitReportsKey().c_str(), L"FULL");
    b.setBool(o::writeLogKey().c_str(), false);
    b.setBool(o::triangulateMeshesKey().c_str(), true);
    b.setString(o::facesWithHolesKey().c_str(), L"PASS");
    b.setString(o::shapeNameDelimiterKey().c_str(), o::shapeNameDelimiterDefault().c_str());
    b.setFloat(TextureEncoderOptions::keyTextureQuality().c_str(), 1.0);
    b.setFloat(o::globalScalingFactorKey().c_str(), 1.0);
}

void ShapeBufferEncoderOptions::annotateOptions(moxx::EncodeOptionsAnnotator& a) {
    struct Row {
        const std::wstring& key;
        const wchar_t* label;
        const wchar_t* description;
        double order;
        std::int32_t group;
    };
    const Row rows[] = {
        {o::applicationNameKey(), L"Application Name", L"Name of application.", 0.101, o::GROUP_GENERAL},
        {o::applicationVersionKey(), L"Application Version", L"Version of application.", 0.102, o::GROUP_GENERAL},
        {o::applicationStringKey(), L"Application", L"Name and version of application.", 0.103, o::GROUP_GENERAL},
        {o::applicationVendorKey(), L"Application Vendor", L"Vendor of application.", 0.104, o::GROUP_GENERAL},
        {generateModelsKey(), L"Enable Model Generation", L"Enable Model Generation", 20104, o::GROUP_GENERAL},
        {encodeInitialShapesKey(), L"Encode InitialShapes", L"Selects how initial shapes geometry is encoded.", 20105,
         o::GROUP_GENERAL},
        {layerUIDKey(), L"Layer UID", L"Unique layer identifier.", 20101, o::GROUP_LAYER},
        {featureGranularityKey(), L"Feature Granularity (for Models)", L"Defines the granularity of a feature.", 10,
         o::GROUP_LAYER},
        {emitReportsKey(), L"Emit Reports", L"Whether and how to emit Lumo reports on models.", 1030, o::GROUP_GENERAL},
        {o::writeLogKey(), L"Write Log", L"Write log file with statistics about this export session.", 7005,
         o::GROUP_ADVANCED},
        {o::triangulateMeshesKey(), L"Triangulate Meshes", L"Triangulate resulting meshes.", 9070, o::GROUP_GEOMETRY},
        {o::facesWithHolesKey(), L"Faces With Holes",
         L"Specifies how faces with holes should be handled during the export.", 9080, o::GROUP_GEOMETRY},
        {o::shapeNameDelimiterKey(), L"Shape Name Delimiter",
         L"Delimiting character for resolution of shape name clashes.", 7060, o::GROUP_ADVANCED},
        {TextureEncoderOptions::keyTextureQuality(), L"JPG Quality", L"JPG image quality factor.", 16100,
         o::GROUP_TEXTURE},
        {o::globalScalingFactorKey(), L"Global Scaling Factor", L"Scaling factor for vertex coordinates.", 7025,
         o::GROUP_GEOMETRY},
    };
    for (const Row& row : rows) {
        a.setLabel(row.key, row.label);
        a.setDescription(row.key, row.description);
        a.setOrder(row.key, row.order);
        a.setGroup(row.key, o::groups().getValueById(row.group), row.group);
    }
    for (const Row& row : rows) {
        if (row.key.rfind(L"application", 0) == 0)
            a.flagAsHidden(row.key);
    }
    a.flagAsPerLayer(generateModelsKey(), true);
    a.flagAsHidden(generateModelsKey());
    a.setEnumerants(encodeInitialShapesKey(), encodeInitialShapesEnumerants());
    a.flagAsPerLayer(encodeInitialShapesKey(), std::int32_t{0});
    a.flagAsHidden(encodeInitialShapesKey());
    a.flagAsPerLayer(layerUIDKey(), L"");
    a.flagAsHidden(layerUIDKey());
    a.setEnumerants(featureGranularityKey(), featureGranularityEnumerants());
    a.flagAsPerLayer(featureGranularityKey(), std::int32_t{0});
    a.setEnumerants(emitReportsKey(), emitReportsEnumerants());
    a.setEnumerants(o::facesWithHolesKey(), o::facesWithHolesEnumerants());
    a.setRange(TextureEncoderOptions::keyTextureQuality(), 0.1, 1.0);
    a.setRange(o::globalScalingFactorKey(), 0.00001, 10000.0);
}

namespace {

std::vector<std::int32_t> readEnumArray(const mox::AttributeMap* options, const std::wstring& key,
                                        const moxx::StringEnum& enumerants) {
    std::vector<std::int32_t> ids;
    for (const std::wstring& name : common::readStringArray(options, key))
        ids.push_back(std::max(enumerants.getIdByValue(name), 0));
    return ids;
}

} // namespace

std::int32_t ShapeBufferEncoderOptions::readEmitReports(const mox::AttributeMap* options) {
    return common::readEnumOption(options, emitReportsKey(), emitReportsEnumerants(), REPORTS_FULL);
}

std::vector<std::int32_t> ShapeBufferEncoderOptions::readEncodeInitialShapes(const mox::AttributeMap* options) {
    return readEnumArray(options, encodeInitialShapesKey(), encodeInitialShapesEnumerants());
}

std::vector<std::int32_t> ShapeBufferEncoderOptions::readFeatureGranularity(const mox::AttributeMap* options) {
    return readEnumArray(options, featureGranularityKey(), featureGranularityEnumerants());
}

std::vector<bool> ShapeBufferEncoderOptions::readGenerateModels(const mox::AttributeMap* options) {
    std::vector<bool> out;
    if (options == nullptr || options->getType(generateModelsKey().c_str()) != mox::Attributable::PT_BOOL_ARRAY)
        return out;
    std::size_t count = 0;
    const bool* values = options->getBoolArray(generateModelsKey().c_str(), &count);
    for (std::size_t i = 0; values != nullptr && i < count; ++i)
        out.push_back(values[i]);
    return out;
}

std::vector<std::wstring> ShapeBufferEncoderOptions::readLayerUIDs(const mox::AttributeMap* options) {
    return common::readStringArray(options, layerUIDKey());
}

void ShapeBufferOptionsValidator::validate(moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>& options,
                                           moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder>& builder,
                                           std::shared_ptr<moxx::OptionStates>& states) {
    const mox::AttributeMap* m = options.get();
    builder->setString(Options::emitReportsKey().c_str(),
                       Options::emitReportsEnumerants().getCValueById(Options::readEmitReports(m)));
    builder->setString(o::facesWithHolesKey().c_str(),
                       o::facesWithHolesEnumerants().getCValueById(common::getFacesWithHoles(m)));
    builder->setFloat(TextureEncoderOptions::keyTextureQuality().c_str(),
                      std::clamp(common::readFloat(m, TextureEncoderOptions::keyTextureQuality(), 1.0), 0.1, 1.0));
    builder->setFloat(o::globalScalingFactorKey().c_str(),
                      std::clamp(common::readFloat(m, o::globalScalingFactorKey(), 1.0), 0.00001, 10000.0));
    if (common::readStringArray(m, Options::encodeInitialShapesKey()).empty()) {
        const wchar_t* shapeNull[] = {L"shapeNull"};
        builder->setStringArray(Options::encodeInitialShapesKey().c_str(), shapeNull, 1);
    }
    if (Options::readGenerateModels(m).empty()) {
        const bool enabled[] = {true};
        builder->setBoolArray(Options::generateModelsKey().c_str(), enabled, 1);
    }
    if (states)
        states->setState(o::facesWithHolesKey(), common::readBool(m, o::triangulateMeshesKey(), true)
                                                     ? moxx::OptionStates::DISABLED
                                                     : moxx::OptionStates::ENABLED);
}

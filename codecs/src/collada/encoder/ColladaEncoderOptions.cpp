#include "collada/encoder/ColladaEncoderOptions.h"

#include "collada/encoder/ColladaEncodeState.h"
#include "common/EncoderHelpers.h"
#include "common/EncoderOptions.h"
#include "common/OptionRows.h"
#include "common/SharedOptionValues.h"
#include "mox/AttributeMap.h"
#include "moxx/EncodeOptionsAnnotator.h"

#include <algorithm>
#include <iterator>

namespace o = common::options;

namespace colladaoptions {

namespace {

const std::wstring& vertexIndexingLabel() {
    static const std::wstring text = L"Vertex Indexing";
    return text;
}
const std::wstring& vertexIndexingDescription() {
    static const std::wstring text = L"Choose indexed (shared) or separated vertices between faces.";
    return text;
}
const std::wstring& globalScalingFactorDescription() {
    static const std::wstring text =
        L"Adds an uniform scaling factor to the root node(s). Set to 0 to disable and write COLLADA unit tag instead.";
    return text;
}
const std::wstring& colladaVersionLabel() {
    static const std::wstring text = L"COLLADA Version";
    return text;
}
const std::wstring& colladaVersionDescription() {
    static const std::wstring text = L"Specifies the COLLADA version.";
    return text;
}
const std::wstring& reportModeLabel() {
    static const std::wstring text = L"Lumo Reports";
    return text;
}
const std::wstring& reportModeDescription() {
    static const std::wstring text = L"Specifies how Lumo reports are handled.";
    return text;
}
const std::wstring& triangulateMeshesDescription() {
    static const std::wstring text = L"Triangulate resulting meshes (e.g. needed by some viewers' COLLADA import).";
    return text;
}

constexpr double PRECISION_MIN = 0.00001;
constexpr double SCALE_MIN = 0.00001;
constexpr double SCALE_MAX = 10000.0;

double clampPrecision(double value) {
    return std::clamp(value, PRECISION_MIN, 1.0);
}

std::int32_t readVertexNormals(const mox::AttributeMap* m) {
    return common::readEnumOption(m, o::vertexNormalsKey(), o::vertexNormalsEnumerants(), o::NORMALS_PASS);
}

std::int32_t readExistingFiles(const mox::AttributeMap* m) {
    return common::readEnumOption(m, o::existingFilesKey(), o::existingFilesEnumerants(), o::OVERWRITE);
}

} // namespace

void buildDefaultOptions(mox::AttributeMapBuilder& b) {
    b.setString(o::applicationStringKey().c_str(), o::applicationStringDefault().c_str());
    b.setString(o::applicationVendorKey().c_str(), o::applicationVendorDefault().c_str());
    b.setString(o::authorKey().c_str(), o::authorDefault().c_str());
    b.setString(o::baseNameKey().c_str(), o::baseNameDefault().c_str());
    b.setString(o::fileGranularityKey().c_str(), L"MEMORY_BUDGET");
    b.setInt(o::memoryBudgetKey().c_str(), 500);
    b.setBool(o::createShapeGroupsKey().c_str(), false);
    b.setString(o::meshGranularityKey().c_str(), L"INSTANCED");
    b.setBool(o::includeMaterialsKey().c_str(), true);
    b.setBool(o::collectTexturesKey().c_str(), true);
    o::setTextureAtlasDefaults(b);
    b.setString(o::vertexIndexingKey().c_str(), L"INDEXED");
    b.setString(o::vertexNormalsKey().c_str(), L"PASS");
    b.setString(o::textureCoordinatesKey().c_str(), L"ALL");
    b.setString(o::localOffsetKey().c_str(), L"NONE");
    const double origin[3] = {0.0, 0.0, 0.0};
    b.setFloatArray(o::globalOffsetKey().c_str(), origin, 3);
    b.setFloat(o::globalScalingFactorKey().c_str(), 1.0);
    b.setString(o::colladaVersionKey().c_str(), L"COLLADA_1_4_1");
    b.setString(o::shapeNameDelimiterKey().c_str(), o::shapeNameDelimiterDefault().c_str());
    b.setString(o::existingFilesKey().c_str(), L"OVERWRITE");
    b.setString(o::reportModeKey().c_str(), L"NONE");
    b.setBool(o::writeLogKey().c_str(), false);
    o::setMeshCleanupDefaults(b);
    b.setString(o::facesWithHolesKey().c_str(), L"PASS");
}

void annotateOptions(moxx::EncodeOptionsAnnotator& a) {
    using namespace common::options;
    const common::OptionRow rows[] = {
        MOX_CODECS_OPTION_ROW(applicationName, 0.101, GROUP_GENERAL),
        MOX_CODECS_OPTION_ROW(applicationVersion, 0.102, GROUP_GENERAL),
        MOX_CODECS_OPTION_ROW(applicationString, 0.103, GROUP_GENERAL),
        MOX_CODECS_OPTION_ROW(applicationVendor, 0.104, GROUP_GENERAL),
        MOX_CODECS_OPTION_ROW(author, 0.11, GROUP_GENERAL),
        MOX_CODECS_OPTION_ROW(baseName, 1010, GROUP_GENERAL),
        MOX_CODECS_OPTION_ROW(fileGranularity, 3010, GROUP_GRANULARITY),
        MOX_CODECS_OPTION_ROW(memoryBudget, 3020, GROUP_GRANULARITY),
        MOX_CODECS_OPTION_ROW(createShapeGroups, 3030, GROUP_GRANULARITY),
        MOX_CODECS_OPTION_ROW(meshGranularity, 3040, GROUP_GRANULARITY),
        MOX_CODECS_OPTION_ROW(includeMaterials, 4010, GROUP_MATERIAL),
        MOX_CODECS_OPTION_ROW(collectTextures, 4020, GROUP_TEXTURE),
        MOX_CODECS_OPTION_ROW(createTextureAtlases, 4030, GROUP_TEXTURE),
        MOX_CODECS_OPTION_ROW(maxAtlasDim, 4040, GROUP_TEXTURE),
        MOX_CODECS_OPTION_ROW(atlasAddWrapBorder, 4060, GROUP_TEXTURE),
        common::OptionRow{vertexIndexingKey(), vertexIndexingLabel(), vertexIndexingDescription(), 5010,
                          GROUP_GEOMETRY},
        MOX_CODECS_OPTION_ROW(vertexNormals, 5020, GROUP_GEOMETRY),
        MOX_CODECS_OPTION_ROW(textureCoordinates, 5040, GROUP_GEOMETRY),
        MOX_CODECS_OPTION_ROW(localOffset, 7010, GROUP_GEOMETRY),
        MOX_CODECS_OPTION_ROW(globalOffset, 7020, GROUP_GEOMETRY),
        common::OptionRow{globalScalingFactorKey(), globalScalingFactorLabel(), globalScalingFactorDescription(), 7025,
                          GROUP_GEOMETRY},
        common::OptionRow{colladaVersionKey(), colladaVersionLabel(), colladaVersionDescription(), 7035,
                          GROUP_ADVANCED},
        MOX_CODECS_OPTION_ROW(shapeNameDelimiter, 7060, GROUP_ADVANCED),
        MOX_CODECS_OPTION_ROW(existingFiles, 7100, GROUP_ADVANCED),
        common::OptionRow{reportModeKey(), reportModeLabel(), reportModeDescription(), 7120, GROUP_ADVANCED},
        MOX_CODECS_OPTION_ROW(writeLog, 7005, GROUP_ADVANCED),
        MOX_CODECS_OPTION_ROW(vertexPrecision, 9010, GROUP_GEOMETRY),
        MOX_CODECS_OPTION_ROW(normalPrecision, 9020, GROUP_GEOMETRY),
        MOX_CODECS_OPTION_ROW(texcoordPrecision, 9030, GROUP_GEOMETRY),
        MOX_CODECS_OPTION_ROW(mergeVertices, 9040, GROUP_GEOMETRY),
        MOX_CODECS_OPTION_ROW(mergeNormals, 9050, GROUP_GEOMETRY),
        MOX_CODECS_OPTION_ROW(mergeTexcoords, 9060, GROUP_GEOMETRY),
        common::OptionRow{triangulateMeshesKey(), triangulateMeshesLabel(), triangulateMeshesDescription(), 9070,
                          GROUP_GEOMETRY},
        MOX_CODECS_OPTION_ROW(facesWithHoles, 9080, GROUP_GEOMETRY),
    };
    common::options::annotateRows(a, rows);
    for (const std::wstring* key : {&applicationNameKey(), &applicationVersionKey(), &applicationStringKey(),
                                    &applicationVendorKey(), &authorKey(), &globalScalingFactorKey()})
        a.flagAsHidden(*key);
    a.setEnumerants(fileGranularityKey(), fileGranularityEnumerants());
    a.setEnumerants(meshGranularityKey(), meshGranularityEnumerants());
    a.setRange(maxAtlasDimKey(), o::ATLAS_DIM_MIN, o::ATLAS_DIM_MAX);
    a.setEnumerants(vertexIndexingKey(), vertexIndexingEnumerants());
    a.setEnumerants(vertexNormalsKey(), vertexNormalsEnumerants());
    a.setEnumerants(textureCoordinatesKey(), textureCoordinatesEnumerants());
    a.setEnumerants(localOffsetKey(), localOffsetEnumerants());
    a.flagAsPoint3D(globalOffsetKey());
    a.setRange(globalScalingFactorKey(), SCALE_MIN, SCALE_MAX);
    a.setEnumerants(colladaVersionKey(), colladaVersionEnumerants());
    a.setEnumerants(existingFilesKey(), existingFilesEnumerants());
    a.setEnumerants(reportModeKey(), reportModeEnumerants());
    a.setRange(vertexPrecisionKey(), PRECISION_MIN, 1.0);
    a.setRange(normalPrecisionKey(), PRECISION_MIN, 1.0);
    a.setRange(texcoordPrecisionKey(), PRECISION_MIN, 1.0);
    a.setEnumerants(facesWithHolesKey(), facesWithHolesEnumerants());
}

void readOptions(const mox::AttributeMap* m, ColladaEncodeState& s) {
    using common::readBool;
    using common::readFloat;
    using common::readInt;
    common::readStringOptionUtf8(m, o::applicationStringKey(), s.applicationString);
    common::readStringOptionUtf8(m, o::authorKey(), s.author);
    common::getBaseName(m, s.baseName);
    s.fileGranularity = common::getFileGranularity(m);
    s.memoryBudget = readInt(m, o::memoryBudgetKey(), 500);
    s.skipExistingFiles = readExistingFiles(m) == o::SKIP;
    s.createShapeGroups = readBool(m, o::createShapeGroupsKey(), false);
    s.meshGranularity = common::getMeshGranularity(m);
    s.writeLog = readBool(m, o::writeLogKey(), false);
    s.includeMaterials = readBool(m, o::includeMaterialsKey(), true);
    s.collectTextures = readBool(m, o::collectTexturesKey(), true);
    s.createTextureAtlases = readBool(m, o::createTextureAtlasesKey(), false);
    s.maxAtlasDim = o::readMaxAtlasDim(m);
    s.atlasAddWrapBorder = readBool(m, o::atlasAddWrapBorderKey(), true);
    s.vertexIndexing = common::getVertexIndexing(m);
    s.vertexNormals = readVertexNormals(m);
    s.textureCoordinates = common::getTextureCoordinates(m);
    s.localOffset = common::getLocalOffset(m);
    s.globalOffset = {0.0, 0.0, 0.0};
    if (m != nullptr && m->getType(o::globalOffsetKey().c_str()) == mox::Attributable::PT_FLOAT_ARRAY) {
        std::size_t count = 0;
        const double* values = m->getFloatArray(o::globalOffsetKey().c_str(), &count);
        if (values != nullptr && count == 3)
            s.globalOffset = {values[0], values[1], values[2]};
    }
    s.globalScalingFactor = std::clamp(readFloat(m, o::globalScalingFactorKey(), 1.0), SCALE_MIN, SCALE_MAX);
    s.colladaVersion = common::getColladaVersion(m);
    s.shapeNameDelimiter = common::readString(m, o::shapeNameDelimiterKey(), o::shapeNameDelimiterDefault());
    s.reportMode = common::getReportMode(m);
    s.mergeVertices = readBool(m, o::mergeVerticesKey(), true);
    s.mergeNormals = readBool(m, o::mergeNormalsKey(), true);
    s.mergeTexcoords = readBool(m, o::mergeTexcoordsKey(), true);
    s.vertexPrecision = clampPrecision(readFloat(m, o::vertexPrecisionKey(), 0.001));
    s.normalPrecision = clampPrecision(readFloat(m, o::normalPrecisionKey(), 0.001));
    s.texcoordPrecision = clampPrecision(readFloat(m, o::texcoordPrecisionKey(), 0.0001));
    s.triangulateMeshes = readBool(m, o::triangulateMeshesKey(), false);
    s.facesWithHoles = common::getFacesWithHoles(m);
}

} // namespace colladaoptions

ColladaEncoderOptionsValidator::ColladaEncoderOptionsValidator()
    : namePreparator(std::make_unique<ColladaNamePreparator>()) {}

ColladaEncoderOptionsValidator::~ColladaEncoderOptionsValidator() = default;

void ColladaEncoderOptionsValidator::validate(moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>& options,
                                              moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder>& builder,
                                              std::shared_ptr<moxx::OptionStates>& states) {
    using namespace common::options;
    const mox::AttributeMap* m = options.get();
    common::legalizeBaseNameOption(m, *builder, L".dae", *namePreparator);

    const std::int32_t fileGranularity = common::getFileGranularity(m);
    const std::int32_t meshGranularity = common::getMeshGranularity(m);
    const std::int32_t vertexNormals = colladaoptions::readVertexNormals(m);
    const std::int32_t textureCoordinates = common::getTextureCoordinates(m);
    auto setEnum = [&](const std::wstring& key, const moxx::StringEnum& enumerants, std::int32_t id) {
        builder->setString(key.c_str(), enumerants.getCValueById(id));
    };
    setEnum(fileGranularityKey(), fileGranularityEnumerants(), fileGranularity);
    setEnum(meshGranularityKey(), meshGranularityEnumerants(), meshGranularity);
    setEnum(vertexIndexingKey(), vertexIndexingEnumerants(), common::getVertexIndexing(m));
    setEnum(vertexNormalsKey(), vertexNormalsEnumerants(), vertexNormals);
    setEnum(textureCoordinatesKey(), textureCoordinatesEnumerants(), textureCoordinates);
    setEnum(facesWithHolesKey(), facesWithHolesEnumerants(), common::getFacesWithHoles(m));
    setEnum(localOffsetKey(), localOffsetEnumerants(), common::getLocalOffset(m));
    setEnum(colladaVersionKey(), colladaVersionEnumerants(), common::getColladaVersion(m));
    setEnum(existingFilesKey(), existingFilesEnumerants(), colladaoptions::readExistingFiles(m));
    setEnum(reportModeKey(), reportModeEnumerants(), common::getReportMode(m));

    auto state = [&](const std::wstring& key, bool disabled) {
        if (states)
            states->setState(key, disabled ? moxx::OptionStates::DISABLED : moxx::OptionStates::ENABLED);
    };
    state(memoryBudgetKey(), fileGranularity != MEMORY_BUDGET);
    state(localOffsetKey(), fileGranularity != START_SHAPE);
    if (fileGranularity != START_SHAPE)
        builder->setString(localOffsetKey().c_str(), L"NONE");

    const bool noNormals = vertexNormals == NORMALS_NONE;
    const bool noUVs = textureCoordinates == UVS_NONE;
    state(mergeNormalsKey(), noNormals);
    state(mergeTexcoordsKey(), noUVs);
    state(vertexPrecisionKey(), !common::readBool(m, mergeVerticesKey(), true));
    state(normalPrecisionKey(), !(common::readBool(m, mergeNormalsKey(), true) && !noNormals));
    state(texcoordPrecisionKey(), !(common::readBool(m, mergeTexcoordsKey(), true) && !noUVs));

    builder->setFloat(vertexPrecisionKey().c_str(),
                      colladaoptions::clampPrecision(common::readFloat(m, vertexPrecisionKey(), 0.001)));
    builder->setFloat(normalPrecisionKey().c_str(),
                      colladaoptions::clampPrecision(common::readFloat(m, normalPrecisionKey(), 0.001)));
    builder->setFloat(texcoordPrecisionKey().c_str(),
                      colladaoptions::clampPrecision(common::readFloat(m, texcoordPrecisionKey(), 0.0001)));
    builder->setInt(maxAtlasDimKey().c_str(), readMaxAtlasDim(m));

    const bool includeMaterials = common::readBool(m, includeMaterialsKey(), true);
    const bool collectTextures = common::readBool(m, collectTexturesKey(), true);
    const bool atlases = common::readBool(m, createTextureAtlasesKey(), false);
    state(collectTexturesKey(), !includeMaterials);
    state(createTextureAtlasesKey(), !(includeMaterials && collectTextures));
    state(maxAtlasDimKey(), !(includeMaterials && collectTextures && atlases));
    state(atlasAddWrapBorderKey(), !(includeMaterials && collectTextures && atlases));
    state(facesWithHolesKey(), common::readBool(m, triangulateMeshesKey(), false));

    const bool reportsPossible = meshGranularity == AS_GENERATED;
    state(reportModeKey(), !reportsPossible);
    if (!reportsPossible)
        builder->setString(reportModeKey().c_str(), L"NONE");
}

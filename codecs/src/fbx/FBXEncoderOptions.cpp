#include "fbx/FBXEncoderOptions.h"

#include "common/EncoderHelpers.h"
#include "common/EncoderOptions.h"
#include "common/OptionAnnotationRows.h"
#include "common/OptionRows.h"
#include "common/SharedOptionValues.h"
#include "mox/AttributeMap.h"
#include "mox/StringUtils.h"
#include "moxx/EncodeOptionsAnnotator.h"

#include <algorithm>

namespace o = common::options;

namespace {

const std::wstring& fbxTempPathLabel() {
    static const std::wstring text = L"Temp Path";
    return text;
}
const std::wstring& fbxTempPathDescription() {
    static const std::wstring text = L"Path for temporary files.";
    return text;
}
const std::wstring& fbxNormalsIndexingLabel() {
    static const std::wstring text = L"Normals Indexing";
    return text;
}
const std::wstring& fbxNormalsIndexingDescription() {
    static const std::wstring text = L"Choose indexed (shared) or separated normals per face vertex.";
    return text;
}
const std::wstring& fbxFileTypeLabel() {
    static const std::wstring text = L"File Type";
    return text;
}
const std::wstring& fbxFileTypeDescription() {
    static const std::wstring text = L"Specifies geometry file type.";
    return text;
}
const std::wstring& fbxEmbedTexturesLabel() {
    static const std::wstring text = L"Embed Textures";
    return text;
}
const std::wstring& fbxEmbedTexturesDescription() {
    static const std::wstring text = L"Embeds the textures inside the binary FBX file.";
    return text;
}

std::string utf8Option(const mox::AttributeMap* m, const std::wstring& key) {
    std::string value;
    common::readStringOptionUtf8(m, key, value);
    return value;
}

} // namespace

namespace fbxoptions {

std::int32_t readFileType(const mox::AttributeMap* m) {
    return common::readEnumOption(m, o::fileTypeKey(), o::fileTypeEnumerants(), FBXEncodeOptions::BINARY);
}

std::int32_t readNormalsIndexing(const mox::AttributeMap* m) {
    return common::readEnumOption(m, o::normalsIndexingKey(), o::normalsIndexingEnumerants(),
                                  FBXEncodeOptions::INDEXED);
}

std::int32_t readFacesWithHoles(const mox::AttributeMap* m) {
    return common::readEnumOption(m, o::facesWithHolesKey(), o::facesWithHolesEnumerants(),
                                  o::TRIANGULATE_FACES_WITH_HOLES);
}

std::int32_t readVertexNormals(const mox::AttributeMap* m) {
    return common::readEnumOption(m, o::vertexNormalsKey(), o::vertexNormalsEnumerants(), o::NORMALS_SET_MISSING);
}

void buildDefaultOptions(mox::AttributeMapBuilder& b) {
    b.setString(o::authorKey().c_str(), o::authorDefault().c_str());
    b.setString(o::outputPathKey().c_str(), o::outputPathDefault().c_str());
    b.setString(o::tempPathKey().c_str(), o::tempPathDefault().c_str());
    b.setString(o::baseNameKey().c_str(), o::baseNameDefault().c_str());
    b.setString(o::fileGranularityKey().c_str(), L"MEMORY_BUDGET");
    b.setInt(o::memoryBudgetKey().c_str(), 500);
    b.setBool(o::createShapeGroupsKey().c_str(), false);
    b.setString(o::meshGranularityKey().c_str(), L"INSTANCED");
    b.setBool(o::includeMaterialsKey().c_str(), true);
    b.setBool(o::collectTexturesKey().c_str(), true);
    o::setTextureAtlasDefaults(b);
    b.setString(o::vertexNormalsKey().c_str(), L"SET_MISSING");
    b.setString(o::normalsIndexingKey().c_str(), L"INDEXED");
    b.setString(o::textureCoordinatesKey().c_str(), L"ALL");
    b.setString(o::localOffsetKey().c_str(), L"NONE");
    const double origin[3] = {0.0, 0.0, 0.0};
    b.setFloatArray(o::globalOffsetKey().c_str(), origin, 3);
    b.setString(o::fileTypeKey().c_str(), L"BINARY");
    b.setBool(o::embedTexturesKey().c_str(), false);
    b.setString(o::shapeNameDelimiterKey().c_str(), o::shapeNameDelimiterDefault().c_str());
    b.setString(o::existingFilesKey().c_str(), L"OVERWRITE");
    b.setBool(o::writeLogKey().c_str(), false);
    o::setMeshCleanupDefaults(b);
    b.setString(o::facesWithHolesKey().c_str(), L"TRIANGULATE_FACES_WITH_HOLES");
}

void annotateOptions(moxx::EncodeOptionsAnnotator& a) {
    using namespace common::options;
    using Row = AnnotationRow;
    // In the order the annotations are applied; the order values decide the display order.
    const Row rows[] = {
        MOX_CODECS_OPTION_ROW(applicationName, 0.101, GROUP_GENERAL),
        MOX_CODECS_OPTION_ROW(applicationVersion, 0.102, GROUP_GENERAL),
        MOX_CODECS_OPTION_ROW(applicationString, 0.103, GROUP_GENERAL),
        MOX_CODECS_OPTION_ROW(applicationVendor, 0.104, GROUP_GENERAL),
        MOX_CODECS_OPTION_ROW(author, 0.11, GROUP_GENERAL),
        MOX_CODECS_OPTION_ROW(outputPath, 0.201, GROUP_GENERAL),
        Row{tempPathKey(), fbxTempPathLabel(), fbxTempPathDescription(), 0.202, GROUP_GENERAL},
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
        MOX_CODECS_OPTION_ROW(vertexNormals, 5020, GROUP_GEOMETRY),
        Row{normalsIndexingKey(), fbxNormalsIndexingLabel(), fbxNormalsIndexingDescription(), 5030, GROUP_GEOMETRY},
        MOX_CODECS_OPTION_ROW(textureCoordinates, 5040, GROUP_GEOMETRY),
        MOX_CODECS_OPTION_ROW(localOffset, 7010, GROUP_GEOMETRY),
        MOX_CODECS_OPTION_ROW(globalOffset, 7020, GROUP_GEOMETRY),
        Row{fileTypeKey(), fbxFileTypeLabel(), fbxFileTypeDescription(), 7030, GROUP_ADVANCED},
        Row{embedTexturesKey(), fbxEmbedTexturesLabel(), fbxEmbedTexturesDescription(), 7050, GROUP_ADVANCED},
        MOX_CODECS_OPTION_ROW(shapeNameDelimiter, 7060, GROUP_ADVANCED),
        MOX_CODECS_OPTION_ROW(existingFiles, 7100, GROUP_ADVANCED),
        MOX_CODECS_OPTION_ROW(writeLog, 7005, GROUP_ADVANCED),
        MOX_CODECS_OPTION_ROW(vertexPrecision, 9010, GROUP_GEOMETRY),
        MOX_CODECS_OPTION_ROW(normalPrecision, 9020, GROUP_GEOMETRY),
        MOX_CODECS_OPTION_ROW(texcoordPrecision, 9030, GROUP_GEOMETRY),
        MOX_CODECS_OPTION_ROW(mergeVertices, 9040, GROUP_GEOMETRY),
        MOX_CODECS_OPTION_ROW(mergeNormals, 9050, GROUP_GEOMETRY),
        MOX_CODECS_OPTION_ROW(mergeTexcoords, 9060, GROUP_GEOMETRY),
        MOX_CODECS_OPTION_ROW(triangulateMeshes, 9070, GROUP_GEOMETRY),
        MOX_CODECS_OPTION_ROW(facesWithHoles, 9080, GROUP_GEOMETRY),
    };
    annotateRows(a, rows);
    for (const std::wstring* hidden : {&applicationNameKey(), &applicationVersionKey(), &applicationStringKey(),
                                       &applicationVendorKey(), &authorKey()})
        a.flagAsHidden(*hidden);
    a.setEnumerants(fileGranularityKey(), fileGranularityEnumerants());
    a.setEnumerants(meshGranularityKey(), meshGranularityEnumerants());
    a.setRange(maxAtlasDimKey(), ATLAS_DIM_MIN, ATLAS_DIM_MAX);
    a.setEnumerants(vertexNormalsKey(), vertexNormalsEnumerants());
    a.setEnumerants(normalsIndexingKey(), normalsIndexingEnumerants());
    a.setEnumerants(textureCoordinatesKey(), textureCoordinatesEnumerants());
    a.setEnumerants(localOffsetKey(), localOffsetEnumerants());
    a.flagAsPoint3D(globalOffsetKey());
    a.setEnumerants(fileTypeKey(), fileTypeEnumerants());
    a.setEnumerants(existingFilesKey(), existingFilesEnumerants());
    a.setRange(vertexPrecisionKey(), 0.00001, 1.0);
    a.setRange(normalPrecisionKey(), 0.00001, 1.0);
    a.setRange(texcoordPrecisionKey(), 0.00001, 1.0);
    a.setEnumerants(facesWithHolesKey(), facesWithHolesEnumerants());
}

FBXEncodeOptions readOptions(const mox::AttributeMap* m) {
    using common::readBool;
    using common::readFloat;
    using common::readInt;
    using common::readString;
    FBXEncodeOptions s;
    s.applicationName = utf8Option(m, o::applicationNameKey());
    s.applicationVersion = utf8Option(m, o::applicationVersionKey());
    s.applicationString = utf8Option(m, o::applicationStringKey());
    s.applicationVendor = utf8Option(m, o::applicationVendorKey());
    s.author = utf8Option(m, o::authorKey());
    s.outputPath = readString(m, o::outputPathKey(), L"");
    s.tempPath = readString(m, o::tempPathKey(), L"");
    common::getBaseName(m, s.baseName);
    s.fileGranularity = common::getFileGranularity(m);
    s.memoryBudget = readInt(m, o::memoryBudgetKey(), 500);
    s.skipExisting =
        common::readEnumOption(m, o::existingFilesKey(), o::existingFilesEnumerants(), o::OVERWRITE) == o::SKIP;
    s.createShapeGroups = readBool(m, o::createShapeGroupsKey(), false);
    s.meshGranularity = common::getMeshGranularity(m);
    s.writeLog = readBool(m, o::writeLogKey(), false);
    s.includeMaterials = readBool(m, o::includeMaterialsKey(), true);
    s.collectTextures = readBool(m, o::collectTexturesKey(), true);
    s.createTextureAtlases = readBool(m, o::createTextureAtlasesKey(), false);
    s.maxAtlasDim = o::readMaxAtlasDim(m);
    s.atlasAddWrapBorder = readBool(m, o::atlasAddWrapBorderKey(), true);
    s.vertexNormals = readVertexNormals(m);
    s.normalsIndexing = readNormalsIndexing(m);
    s.textureCoordinates = common::getTextureCoordinates(m);
    s.localOffset = common::getLocalOffset(m);
    if (m != nullptr && m->getType(o::globalOffsetKey().c_str()) == mox::Attributable::PT_FLOAT_ARRAY) {
        std::size_t count = 0;
        const double* values = m->getFloatArray(o::globalOffsetKey().c_str(), &count);
        if (values != nullptr && count == 3)
            s.globalOffset = {values[0], values[1], values[2]};
    }
    s.fileType = readFileType(m);
    s.embedTextures = readBool(m, o::embedTexturesKey(), false) && s.fileType != FBXEncodeOptions::TEXT;
    s.shapeNameDelimiter = readString(m, o::shapeNameDelimiterKey(), L"_");
    s.mergeVertices = readBool(m, o::mergeVerticesKey(), true);
    s.mergeNormals = readBool(m, o::mergeNormalsKey(), true);
    s.mergeTexcoords = readBool(m, o::mergeTexcoordsKey(), true);
    s.vertexPrecision = o::clampPrecision(readFloat(m, o::vertexPrecisionKey(), 0.001));
    s.normalPrecision = o::clampPrecision(readFloat(m, o::normalPrecisionKey(), 0.001));
    s.texcoordPrecision = o::clampPrecision(readFloat(m, o::texcoordPrecisionKey(), 0.0001));
    s.triangulateMeshes = readBool(m, o::triangulateMeshesKey(), false);
    s.facesWithHoles = readFacesWithHoles(m);
    return s;
}

} // namespace fbxoptions

FBXEncoderOptionsValidator::FBXEncoderOptionsValidator() : namePreparator(std::make_unique<FBXNamePreparator>()) {}

FBXEncoderOptionsValidator::~FBXEncoderOptionsValidator() = default;

void FBXEncoderOptionsValidator::validate(moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>& options,
                                          moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder>& builder,
                                          std::shared_ptr<moxx::OptionStates>& states) {
    using namespace common::options;
    const mox::AttributeMap* m = options.get();
    common::legalizeBaseNameOption(m, *builder, L".fbx", *namePreparator);

    const std::int32_t fileGranularity = common::getFileGranularity(m);
    const std::int32_t vertexNormals = fbxoptions::readVertexNormals(m);
    const std::int32_t textureCoordinates = common::getTextureCoordinates(m);
    const std::int32_t fileType = fbxoptions::readFileType(m);
    const auto setEnum = [&](const std::wstring& key, const moxx::StringEnum& e, std::int32_t id) {
        builder->setString(key.c_str(), e.getCValueById(id));
    };
    setEnum(fileGranularityKey(), fileGranularityEnumerants(), fileGranularity);
    setEnum(meshGranularityKey(), meshGranularityEnumerants(), common::getMeshGranularity(m));
    setEnum(vertexNormalsKey(), vertexNormalsEnumerants(), vertexNormals);
    setEnum(normalsIndexingKey(), normalsIndexingEnumerants(), fbxoptions::readNormalsIndexing(m));
    setEnum(textureCoordinatesKey(), textureCoordinatesEnumerants(), textureCoordinates);
    setEnum(localOffsetKey(), localOffsetEnumerants(), common::getLocalOffset(m));
    setEnum(facesWithHolesKey(), facesWithHolesEnumerants(), fbxoptions::readFacesWithHoles(m));
    setEnum(fileTypeKey(), fileTypeEnumerants(), fileType);
    setEnum(existingFilesKey(), existingFilesEnumerants(),
            common::readEnumOption(m, existingFilesKey(), existingFilesEnumerants(), OVERWRITE));
    if (fileGranularity != START_SHAPE)
        builder->setString(localOffsetKey().c_str(), L"NONE");

    const bool mergeVertices = common::readBool(m, mergeVerticesKey(), true);
    const bool mergeNormals = common::readBool(m, mergeNormalsKey(), true);
    const bool mergeTexcoords = common::readBool(m, mergeTexcoordsKey(), true);
    builder->setFloat(vertexPrecisionKey().c_str(),
                      o::clampPrecision(common::readFloat(m, vertexPrecisionKey(), 0.001)));
    builder->setFloat(normalPrecisionKey().c_str(),
                      o::clampPrecision(common::readFloat(m, normalPrecisionKey(), 0.001)));
    builder->setFloat(texcoordPrecisionKey().c_str(),
                      o::clampPrecision(common::readFloat(m, texcoordPrecisionKey(), 0.0001)));

    const bool includeMaterials = common::readBool(m, includeMaterialsKey(), true);
    bool collectTextures = common::readBool(m, collectTexturesKey(), true);
    bool atlases = common::readBool(m, createTextureAtlasesKey(), false);
    builder->setInt(maxAtlasDimKey().c_str(), readMaxAtlasDim(m));
    const bool embed = common::readBool(m, embedTexturesKey(), false);
    if (embed && collectTextures) {
        collectTextures = false;
        builder->setBool(collectTexturesKey().c_str(), false);
    }
    if (embed && atlases) {
        atlases = false;
        builder->setBool(createTextureAtlasesKey().c_str(), false);
    }
    const bool binary = fileType == FBXEncodeOptions::BINARY;
    const bool triangulate = common::readBool(m, triangulateMeshesKey(), false);

    const auto state = [&](const std::wstring& key, bool disabled) { setDisabled(states, key, disabled); };
    const bool noNormals = vertexNormals == NORMALS_NONE;
    const bool noUVs = textureCoordinates == UVS_NONE;
    const bool atlasOff = !(includeMaterials && collectTextures && atlases);
    state(memoryBudgetKey(), fileGranularity != MEMORY_BUDGET);
    state(localOffsetKey(), fileGranularity != START_SHAPE);
    state(mergeNormalsKey(), noNormals);
    state(mergeTexcoordsKey(), noUVs);
    state(vertexPrecisionKey(), !mergeVertices);
    state(normalPrecisionKey(), !mergeNormals || noNormals);
    state(texcoordPrecisionKey(), !mergeTexcoords || noUVs);
    state(collectTexturesKey(), !includeMaterials || embed);
    state(createTextureAtlasesKey(), !includeMaterials || !collectTextures);
    state(maxAtlasDimKey(), atlasOff);
    state(atlasAddWrapBorderKey(), atlasOff);
    state(embedTexturesKey(), !binary);
    state(facesWithHolesKey(), triangulate);
}

#include "obj/OBJEncoderOptions.h"

#include "common/EncoderHelpers.h"
#include "common/EncoderOptions.h"
#include "common/OptionAnnotationRows.h"
#include "common/SharedOptionValues.h"
#include "mox/AttributeMap.h"
#include "moxx/EncodeOptionsAnnotator.h"

#include <algorithm>

namespace o = common::options;

namespace objoptions {

const moxx::StringEnum& meshGranularityEnumerants() {
    static const moxx::StringEnum enumerants(o::meshGranularityEnumerants(), {0, 1});
    return enumerants;
}

const moxx::StringEnum& textureCoordinatesEnumerants() {
    static const moxx::StringEnum enumerants(o::textureCoordinatesEnumerants(), {0, 1});
    return enumerants;
}

void buildDefaultOptions(mox::AttributeMapBuilder& b) {
    b.setString(o::applicationVendorKey().c_str(), o::applicationVendorDefault().c_str());
    b.setString(o::authorKey().c_str(), o::authorDefault().c_str());
    b.setString(o::baseNameKey().c_str(), o::baseNameDefault().c_str());
    b.setString(o::fileGranularityKey().c_str(), L"MEMORY_BUDGET");
    b.setInt(o::memoryBudgetKey().c_str(), 500);
    b.setString(o::meshGranularityKey().c_str(), L"PER_MATERIAL");
    b.setString(o::vertexNormalsKey().c_str(), L"PASS");
    b.setString(o::textureCoordinatesKey().c_str(), L"FIRST");
    b.setString(o::localOffsetKey().c_str(), L"NONE");
    const double origin[3] = {0.0, 0.0, 0.0};
    b.setFloatArray(o::globalOffsetKey().c_str(), origin, 3);
    o::setMeshCleanupDefaults(b);
    b.setString(o::facesWithHolesKey().c_str(), L"TRIANGULATE_FACES_WITH_HOLES");
    b.setBool(o::includeMaterialsKey().c_str(), true);
    b.setBool(o::collectTexturesKey().c_str(), true);
    o::setTextureAtlasDefaults(b);
    b.setString(o::shapeNameDelimiterKey().c_str(), o::shapeNameDelimiterDefault().c_str());
    b.setString(o::existingFilesKey().c_str(), L"OVERWRITE");
    b.setBool(o::writeLogKey().c_str(), false);
}

namespace {

using Row = common::options::AnnotationRow;

} // namespace

void annotateOptions(moxx::EncodeOptionsAnnotator& a) {
    using namespace common::options;
    static const std::wstring vertexPrecisionText = L"Specifies the output precision for vertices.";
    static const std::wstring normalPrecisionText = L"Specifies the output precision for normals.";
    static const std::wstring texcoordPrecisionText = L"Specifies the output precision for texels.";
#define MOX_OBJ_ROW(option, order, group)                                                                              \
    Row {                                                                                                              \
        option##Key(), option##Label(), option##Description(), order, group                                            \
    }
    const Row rows[] = {
        MOX_OBJ_ROW(applicationString, 0.103, GROUP_GENERAL),
        MOX_OBJ_ROW(applicationVendor, 0.104, GROUP_GENERAL),
        MOX_OBJ_ROW(author, 0.11, GROUP_GENERAL),
        MOX_OBJ_ROW(baseName, 1010, GROUP_GENERAL),
        MOX_OBJ_ROW(fileGranularity, 3010, GROUP_GRANULARITY),
        MOX_OBJ_ROW(memoryBudget, 3020, GROUP_GRANULARITY),
        MOX_OBJ_ROW(meshGranularity, 3040, GROUP_GRANULARITY),
        MOX_OBJ_ROW(vertexNormals, 5020, GROUP_GEOMETRY),
        MOX_OBJ_ROW(textureCoordinates, 5040, GROUP_GEOMETRY),
        MOX_OBJ_ROW(localOffset, 7010, GROUP_GEOMETRY),
        MOX_OBJ_ROW(globalOffset, 7020, GROUP_GEOMETRY),
        Row{vertexPrecisionKey(), vertexPrecisionLabel(), vertexPrecisionText, 9010, GROUP_GEOMETRY},
        Row{normalPrecisionKey(), normalPrecisionLabel(), normalPrecisionText, 9020, GROUP_GEOMETRY},
        Row{texcoordPrecisionKey(), texcoordPrecisionLabel(), texcoordPrecisionText, 9030, GROUP_GEOMETRY},
        MOX_OBJ_ROW(mergeVertices, 9040, GROUP_GEOMETRY),
        MOX_OBJ_ROW(mergeNormals, 9050, GROUP_GEOMETRY),
        MOX_OBJ_ROW(mergeTexcoords, 9060, GROUP_GEOMETRY),
        MOX_OBJ_ROW(triangulateMeshes, 9070, GROUP_GEOMETRY),
        MOX_OBJ_ROW(facesWithHoles, 9080, GROUP_GEOMETRY),
        MOX_OBJ_ROW(includeMaterials, 4010, GROUP_MATERIAL),
        MOX_OBJ_ROW(collectTextures, 4020, GROUP_TEXTURE),
        MOX_OBJ_ROW(createTextureAtlases, 4030, GROUP_TEXTURE),
        MOX_OBJ_ROW(maxAtlasDim, 4040, GROUP_TEXTURE),
        MOX_OBJ_ROW(atlasAddWrapBorder, 4060, GROUP_TEXTURE),
        MOX_OBJ_ROW(shapeNameDelimiter, 7060, GROUP_ADVANCED),
        MOX_OBJ_ROW(existingFiles, 7100, GROUP_ADVANCED),
        MOX_OBJ_ROW(writeLog, 7005, GROUP_ADVANCED),
    };
#undef MOX_OBJ_ROW
    common::options::annotateRows(a, rows);
    a.flagAsHidden(applicationStringKey());
    a.flagAsHidden(applicationVendorKey());
    a.flagAsHidden(authorKey());
    a.setEnumerants(fileGranularityKey(), fileGranularityEnumerants());
    a.setEnumerants(meshGranularityKey(), meshGranularityEnumerants());
    a.setEnumerants(vertexNormalsKey(), vertexNormalsEnumerants());
    a.setEnumerants(textureCoordinatesKey(), textureCoordinatesEnumerants());
    a.setEnumerants(localOffsetKey(), localOffsetEnumerants());
    a.flagAsPoint3D(globalOffsetKey());
    a.setRange(vertexPrecisionKey(), 0.00001, 1.0);
    a.setRange(normalPrecisionKey(), 0.00001, 1.0);
    a.setRange(texcoordPrecisionKey(), 0.00001, 1.0);
    a.setEnumerants(facesWithHolesKey(), facesWithHolesWithoutPassEnumerants());
    a.setRange(maxAtlasDimKey(), ATLAS_DIM_MIN, ATLAS_DIM_MAX);
    a.setEnumerants(existingFilesKey(), existingFilesEnumerants());
}

std::wstring libraryNameOf(const std::wstring& baseName) {
    std::wstring name = baseName;
    for (wchar_t& c : name)
        if (isOBJNameBreaker(c))
            c = L'_';
    return name;
}

namespace {

using common::options::clampPrecision;

} // namespace

OBJExportOptions readOptions(const mox::AttributeMap* m) {
    using common::readBool;
    using common::readFloat;
    using common::readInt;
    using common::readString;
    OBJExportOptions s;
    s.applicationText = readString(m, o::applicationStringKey(), L"");
    s.author = readString(m, o::authorKey(), L"");
    common::getBaseName(m, s.baseName);
    s.fileGranularity = common::getFileGranularity(m);
    s.memoryBudget = readInt(m, o::memoryBudgetKey(), 500);
    s.existingFiles = common::readEnumOption(m, o::existingFilesKey(), o::existingFilesEnumerants(), o::OVERWRITE);
    s.skipExisting = s.existingFiles == o::SKIP;
    s.meshGranularity =
        common::readEnumOption(m, o::meshGranularityKey(), meshGranularityEnumerants(), o::PER_MATERIAL);
    s.vertexNormals = common::readEnumOption(m, o::vertexNormalsKey(), o::vertexNormalsEnumerants(), 0);
    s.textureCoordinates =
        common::readEnumOption(m, o::textureCoordinatesKey(), textureCoordinatesEnumerants(), o::UVS_FIRST);
    s.localOffsetMode = common::getLocalOffset(m);
    if (m != nullptr && m->getType(o::globalOffsetKey().c_str()) == mox::Attributable::PT_FLOAT_ARRAY) {
        std::size_t count = 0;
        const double* values = m->getFloatArray(o::globalOffsetKey().c_str(), &count);
        if (values != nullptr && count == 3)
            s.globalOffset = {values[0], values[1], values[2]};
    }
    s.mergeVertices = readBool(m, o::mergeVerticesKey(), true);
    s.mergeNormals = readBool(m, o::mergeNormalsKey(), true);
    s.mergeTexcoords = readBool(m, o::mergeTexcoordsKey(), true);
    s.precisions = {clampPrecision(readFloat(m, o::vertexPrecisionKey(), 0.001)),
                    clampPrecision(readFloat(m, o::normalPrecisionKey(), 0.001)),
                    clampPrecision(readFloat(m, o::texcoordPrecisionKey(), 0.0001))};
    s.triangulate = readBool(m, o::triangulateMeshesKey(), false);
    s.facesWithHoles = common::readEnumOption(m, o::facesWithHolesKey(), o::facesWithHolesWithoutPassEnumerants(),
                                              o::TRIANGULATE_FACES_WITH_HOLES);
    s.includeMaterials = readBool(m, o::includeMaterialsKey(), true);
    s.collectTextures = readBool(m, o::collectTexturesKey(), true);
    s.createAtlases = readBool(m, o::createTextureAtlasesKey(), false);
    s.atlasDimension = o::readMaxAtlasDim(m);
    s.atlasWrapBorder = readBool(m, o::atlasAddWrapBorderKey(), true);
    s.shapeNameDelimiter = readString(m, o::shapeNameDelimiterKey(), L"_");
    s.writeLog = readBool(m, o::writeLogKey(), false);
    s.libraryName = libraryNameOf(s.baseName);
    return s;
}

} // namespace objoptions

OBJOptionsValidator::OBJOptionsValidator() : namePreparator(std::make_unique<OBJNamePreparator>()) {}

OBJOptionsValidator::~OBJOptionsValidator() = default;

void OBJOptionsValidator::validate(moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>& options,
                                   moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder>& builder,
                                   std::shared_ptr<moxx::OptionStates>& states) {
    using namespace common::options;
    const mox::AttributeMap* m = options.get();
    std::wstring baseName;
    common::getBaseName(m, baseName);
    const std::wstring requested = baseName;
    if (common::legalizeKeepingSuffix(baseName, L".obj", *namePreparator) && baseName != requested)
        builder->setString(baseNameKey().c_str(), baseName.c_str());

    const OBJExportOptions read = objoptions::readOptions(m);
    builder->setString(fileGranularityKey().c_str(), fileGranularityEnumerants().getCValueById(read.fileGranularity));
    builder->setString(meshGranularityKey().c_str(),
                       objoptions::meshGranularityEnumerants().getCValueById(read.meshGranularity));
    builder->setString(vertexNormalsKey().c_str(), vertexNormalsEnumerants().getCValueById(read.vertexNormals));
    builder->setString(textureCoordinatesKey().c_str(),
                       objoptions::textureCoordinatesEnumerants().getCValueById(read.textureCoordinates));
    builder->setString(localOffsetKey().c_str(), localOffsetEnumerants().getCValueById(read.localOffsetMode));
    builder->setString(facesWithHolesKey().c_str(),
                       facesWithHolesWithoutPassEnumerants().getCValueById(read.facesWithHoles));
    builder->setString(existingFilesKey().c_str(), existingFilesEnumerants().getCValueById(read.existingFiles));

    auto state = [&](const std::wstring& key, bool disabled) { common::options::setDisabled(states, key, disabled); };
    const bool noNormals = read.vertexNormals == NORMALS_NONE;
    const bool noUVs = read.textureCoordinates == UVS_NONE;
    const bool includeMaterials = common::readBool(m, includeMaterialsKey(), true);
    const bool collectTextures = common::readBool(m, collectTexturesKey(), true);
    const bool atlasesPresent =
        m != nullptr && m->getType(createTextureAtlasesKey().c_str()) == mox::Attributable::PT_BOOL;
    const bool atlases = common::readBool(m, createTextureAtlasesKey(), false);
    state(memoryBudgetKey(), read.fileGranularity != MEMORY_BUDGET);
    state(localOffsetKey(), read.fileGranularity != START_SHAPE);
    if (read.fileGranularity != START_SHAPE)
        builder->setString(localOffsetKey().c_str(), L"NONE");
    state(mergeNormalsKey(), noNormals);
    state(mergeTexcoordsKey(), noUVs);
    state(vertexPrecisionKey(), !common::readBool(m, mergeVerticesKey(), true));
    state(normalPrecisionKey(), !(common::readBool(m, mergeNormalsKey(), true) && !noNormals));
    state(texcoordPrecisionKey(), !(!noUVs && common::readBool(m, mergeTexcoordsKey(), true)));
    state(collectTexturesKey(), !includeMaterials);
    state(createTextureAtlasesKey(), !(collectTextures && includeMaterials));
    const bool atlasOff = !atlasesPresent || !(collectTextures && atlases && includeMaterials);
    state(maxAtlasDimKey(), atlasOff);
    state(atlasAddWrapBorderKey(), atlasOff);
    state(facesWithHolesKey(), common::readBool(m, triangulateMeshesKey(), false));

    builder->setFloat(vertexPrecisionKey().c_str(), read.precisions[0]);
    builder->setFloat(normalPrecisionKey().c_str(), read.precisions[1]);
    builder->setFloat(texcoordPrecisionKey().c_str(), read.precisions[2]);
    builder->setInt(maxAtlasDimKey().c_str(), read.atlasDimension);
}

/*
 * Declares the FBX export options in one table and takes defaults, annotations, reading and
 * validation from it. The exporter calls readOptions, which fills an FBXEncodeOptions and then
 * settles the values that depend on others. The validator works on the request instead: it writes
 * corrected values to a builder and marks options as disabled where another choice rules them out.
 * Both sides carry the rule that embedding belongs to binary files, each in its own code, so a
 * change to that rule has to be made in both.
 */
#include "fbx/FBXEncoderOptions.h"

#include "common/EncoderHelpers.h"
#include "common/EncoderOptions.h"
#include "common/OptionTable.h"
#include "common/SharedOptionStates.h"
#include "common/SharedOptionTables.h"
#include "common/SharedOptionValues.h"
#include "mox/AttributeMap.h"

namespace o = common::options;

namespace {

using Table = common::options::OptionTable<FBXEncodeOptions>;
using S = FBXEncodeOptions;

// An entry ties a key and its default to the FBXEncodeOptions member that receives the value. A
// new option needs its member there and its entry here; reading, defaults and annotations then
// pick it up through the table.
Table buildTable() {
    using namespace common::options;
    Table t;
    t.sharedText(MOX_CODECS_TERM(applicationName), &S::applicationName).at(0.101, GROUP_GENERAL).hidden();
    t.sharedText(MOX_CODECS_TERM(applicationVersion), &S::applicationVersion).at(0.102, GROUP_GENERAL).hidden();
    t.sharedText(MOX_CODECS_TERM(applicationString), &S::applicationString).at(0.103, GROUP_GENERAL).hidden();
    t.sharedText(MOX_CODECS_TERM(applicationVendor), &S::applicationVendor).at(0.104, GROUP_GENERAL).hidden();
    t.text(MOX_CODECS_TERM(author), authorDefault(), &S::author).at(0.11, GROUP_GENERAL).hidden();
    t.text(MOX_CODECS_TERM(outputPath), outputPathDefault(), &S::outputPath).at(0.201, GROUP_GENERAL);
    t.text(MOX_CODECS_TERM(tempPath), tempPathDefault(), &S::tempPath)
        .label(L"Temp Path")
        .description(L"Path for temporary files.")
        .at(0.202, GROUP_GENERAL);
    t.text(MOX_CODECS_TERM(baseName), baseNameDefault(), &S::baseName).at(1010, GROUP_GENERAL);
    t.choice(MOX_CODECS_TERM(fileGranularity), fileGranularityEnumerants(), MEMORY_BUDGET, &S::fileGranularity)
        .at(3010, GROUP_GRANULARITY);
    t.integer(MOX_CODECS_TERM(memoryBudget), 500, &S::memoryBudget).at(3020, GROUP_GRANULARITY);
    t.flag(MOX_CODECS_TERM(createShapeGroups), false, &S::createShapeGroups).at(3030, GROUP_GRANULARITY);
    t.choice(MOX_CODECS_TERM(meshGranularity), meshGranularityEnumerants(), INSTANCED, &S::meshGranularity)
        .at(3040, GROUP_GRANULARITY);
    declareTextureOptions<S>(t, {&S::includeMaterials, &S::collectTextures, &S::createTextureAtlases, &S::maxAtlasDim,
                                 &S::atlasAddWrapBorder});
    t.choice(MOX_CODECS_TERM(vertexNormals), vertexNormalsEnumerants(), NORMALS_SET_MISSING, &S::vertexNormals)
        .at(5020, GROUP_GEOMETRY);
    t.choice(MOX_CODECS_TERM(normalsIndexing), normalsIndexingEnumerants(), S::INDEXED, &S::normalsIndexing)
        .label(L"Normals Indexing")
        .description(L"Choose indexed (shared) or separated normals per face vertex.")
        .at(5030, GROUP_GEOMETRY);
    t.choice(MOX_CODECS_TERM(textureCoordinates), textureCoordinatesEnumerants(), UVS_ALL, &S::textureCoordinates)
        .at(5040, GROUP_GEOMETRY);
    t.choice(MOX_CODECS_TERM(localOffset), localOffsetEnumerants(), 0, &S::localOffset).at(7010, GROUP_GEOMETRY);
    t.point(MOX_CODECS_TERM(globalOffset), &S::globalOffset).at(7020, GROUP_GEOMETRY);
    t.choice(MOX_CODECS_TERM(fileType), fileTypeEnumerants(), S::BINARY, &S::fileType)
        .label(L"File Type")
        .description(L"Specifies geometry file type.")
        .at(7030, GROUP_ADVANCED);
    // This flag does not decide alone: readOptions turns it off for text files, and the validator
    // lets it switch off texture collection and atlases.
    t.flag(MOX_CODECS_TERM(embedTextures), false, &S::embedTextures)
        .label(L"Embed Textures")
        .description(L"Embeds the textures inside the binary FBX file.")
        .at(7050, GROUP_ADVANCED);
    t.text(MOX_CODECS_TERM(shapeNameDelimiter), shapeNameDelimiterDefault(), &S::shapeNameDelimiter)
        .at(7060, GROUP_ADVANCED);
    // The one choice without a member: readOptions reads it by key and reduces it to the
    // skipExisting flag.
    t.choice(MOX_CODECS_TERM(existingFiles), existingFilesEnumerants(), OVERWRITE).at(7100, GROUP_ADVANCED);
    t.flag(MOX_CODECS_TERM(writeLog), false, &S::writeLog).at(7005, GROUP_ADVANCED);
    declareMeshCleanupOptions<S>(t, {&S::vertexPrecision, &S::normalPrecision, &S::texcoordPrecision, &S::mergeVertices,
                                     &S::mergeNormals, &S::mergeTexcoords, &S::triangulateMeshes});
    t.choice(MOX_CODECS_TERM(facesWithHoles), facesWithHolesEnumerants(), TRIANGULATE_FACES_WITH_HOLES,
             &S::facesWithHoles)
        .at(9080, GROUP_GEOMETRY);
    return t;
}

// Built on the first call and shared from then on. C++ initialises a local static once even when
// several threads arrive together, and the table is const afterwards.
const Table& table() {
    static const Table t = buildTable();
    return t;
}

} // namespace

namespace fbxoptions {

// Lets FBXEncoder::init test the file type against the sink before it builds any state. It goes
// through the same table as readOptions, so both see the same default.
std::int32_t readFileType(const mox::AttributeMap* m) {
    return table().options().readChoice(m, o::fileTypeKey());
}

std::int32_t readNormalsIndexing(const mox::AttributeMap* m) {
    return table().options().readChoice(m, o::normalsIndexingKey());
}

std::int32_t readFacesWithHoles(const mox::AttributeMap* m) {
    return table().options().readChoice(m, o::facesWithHolesKey());
}

std::int32_t readVertexNormals(const mox::AttributeMap* m) {
    return table().options().readChoice(m, o::vertexNormalsKey());
}

void buildDefaultOptions(mox::AttributeMapBuilder& b) {
    table().options().setDefaults(b);
}

void annotateOptions(moxx::EncodeOptionsAnnotator& a) {
    table().options().annotate(a);
}

FBXEncodeOptions readOptions(const mox::AttributeMap* m) {
    FBXEncodeOptions s;
    table().read(m, s);
    // Only SKIP sets the flag; a missing value falls back to OVERWRITE and leaves it false.
    s.skipExisting = table().options().readChoice(m, o::existingFilesKey()) == o::SKIP;
    // Has to follow the table read, which sets both operands. A request for embedded textures in a
    // text file ends up as false here, so exportScene does not ask the text writer to embed.
    s.embedTextures = s.embedTextures && s.fileType != FBXEncodeOptions::TEXT;
    return s;
}

} // namespace fbxoptions

namespace {

// Reads from the request and writes corrections to the builder only, so reading the same key from
// the request again still gives the old value. That is why the corrected texture flags are also
// kept in locals.
void validateOptions(const mox::AttributeMap* m, mox::AttributeMapBuilder& builder,
                     const std::shared_ptr<moxx::OptionStates>& states, FBXNamePreparator& names) {
    using namespace common::options;
    common::legalizeBaseNameOption(m, builder, L".fbx", names);

    const OptionEntries& entries = table().options();
    const std::int32_t fileGranularity = entries.readChoice(m, fileGranularityKey());
    entries.writeChoices(m, builder);
    applyFileGranularityStates(fileGranularity, builder, states);
    writeClampedMeshValues(m, builder);

    const bool includeMaterials = entries.readFlag(m, includeMaterialsKey());
    bool collectTextures = entries.readFlag(m, collectTexturesKey());
    bool atlases = entries.readFlag(m, createTextureAtlasesKey());
    const bool embed = entries.readFlag(m, embedTexturesKey());
    // Embedding wins over collecting and over atlases. With all three requested, the other two are
    // written as false, and the locals follow so that applyTextureStates works with the corrected
    // values.
    if (embed && collectTextures) {
        collectTextures = false;
        builder.setBool(collectTexturesKey().c_str(), false);
    }
    if (embed && atlases) {
        atlases = false;
        builder.setBool(createTextureAtlasesKey().c_str(), false);
    }
    // The two booleans are true when normals or texture coordinates are left out of the export
    // altogether.
    applyMergeStates(m, entries.readChoice(m, vertexNormalsKey()) == NORMALS_NONE,
                     entries.readChoice(m, textureCoordinatesKey()) == UVS_NONE, states);
    applyTextureStates(includeMaterials, collectTextures, atlases, states);
    // Embedded textures are never collected.
    setDisabled(states, collectTexturesKey(), !includeMaterials || embed);
    // Matches readOptions, which drops embedding for text files.
    setDisabled(states, embedTexturesKey(), entries.readChoice(m, fileTypeKey()) != FBXEncodeOptions::BINARY);
    // Once all meshes are triangulated, no face with holes is left for this option to act on.
    setDisabled(states, facesWithHolesKey(), entries.readFlag(m, triangulateMeshesKey()));
}

} // namespace

// The validator gets a name preparator of its own, apart from the one in FBXEncodeState, so
// legalising a base name here does not touch the names of a running export.
FBXEncoderOptionsValidator::FBXEncoderOptionsValidator()
    : NamingOptionsValidator(validateOptions, std::make_unique<FBXNamePreparator>()) {}

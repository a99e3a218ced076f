/*
 * Declares the OBJ encoder's options once, in a table that ties each key to its default, its place
 * among the annotations and, for most, a field of OBJExportOptions. Defaults, annotations, reading
 * and validation all go through that table, so an option added in buildTable reaches them
 * together. readOptions adds the values that are not plain fields of the table: the skip flag, the
 * precisions and the library name. validateOptions works on a request before an export, correcting
 * values through the builder and switching dependent options off through the states.
 */
#include "obj/OBJEncoderOptions.h"

#include "common/EncoderHelpers.h"
#include "common/EncoderOptions.h"
#include "common/OptionTable.h"
#include "common/SharedOptionStates.h"
#include "common/SharedOptionTables.h"
#include "common/SharedOptionValues.h"
#include "mox/AttributeMap.h"

namespace o = common::options;

namespace objoptions {

// Pairs the shared enumerants with the values 0 and 1. The object is a function-local static, so
// the returned reference stays valid after the call.
const moxx::StringEnum& meshGranularityEnumerants() {
    static const moxx::StringEnum enumerants(o::meshGranularityEnumerants(), {0, 1});
    return enumerants;
}

const moxx::StringEnum& textureCoordinatesEnumerants() {
    static const moxx::StringEnum enumerants(o::textureCoordinatesEnumerants(), {0, 1});
    return enumerants;
}

namespace {

using Table = common::options::OptionTable<OBJExportOptions>;
using S = OBJExportOptions;

// A declaration that names a field is filled in by read; applicationVendor names none, so it has a
// default but leaves nothing in OBJExportOptions.
Table buildTable() {
    using namespace common::options;
    Table t;
    t.sharedText(MOX_CODECS_TERM(applicationString), &S::applicationText).at(0.103, GROUP_GENERAL).hidden();
    t.text(MOX_CODECS_TERM(applicationVendor), applicationVendorDefault()).at(0.104, GROUP_GENERAL).hidden();
    t.text(MOX_CODECS_TERM(author), authorDefault(), &S::author).at(0.11, GROUP_GENERAL).hidden();
    t.text(MOX_CODECS_TERM(baseName), baseNameDefault(), &S::baseName).at(1010, GROUP_GENERAL);
    t.choice(MOX_CODECS_TERM(fileGranularity), fileGranularityEnumerants(), MEMORY_BUDGET, &S::fileGranularity)
        .at(3010, GROUP_GRANULARITY);
    t.integer(MOX_CODECS_TERM(memoryBudget), 500, &S::memoryBudget).at(3020, GROUP_GRANULARITY);
    // The qualified name picks the enumerants defined above instead of the shared ones of the same
    // name; textureCoordinates below does the same.
    t.choice(MOX_CODECS_TERM(meshGranularity), objoptions::meshGranularityEnumerants(), PER_MATERIAL,
             &S::meshGranularity)
        .at(3040, GROUP_GRANULARITY);
    t.choice(MOX_CODECS_TERM(vertexNormals), vertexNormalsEnumerants(), NORMALS_PASS, &S::vertexNormals)
        .at(5020, GROUP_GEOMETRY);
    t.choice(MOX_CODECS_TERM(textureCoordinates), objoptions::textureCoordinatesEnumerants(), UVS_FIRST,
             &S::textureCoordinates)
        .at(5040, GROUP_GEOMETRY);
    t.choice(MOX_CODECS_TERM(localOffset), localOffsetEnumerants(), 0, &S::localOffsetMode).at(7010, GROUP_GEOMETRY);
    t.point(MOX_CODECS_TERM(globalOffset), &S::globalOffset).at(7020, GROUP_GEOMETRY);
    // The precisions are read into one array after the table.
    declareMeshCleanupOptions<S>(
        t, {nullptr, nullptr, nullptr, &S::mergeVertices, &S::mergeNormals, &S::mergeTexcoords, &S::triangulate});
    t.describe(vertexPrecisionKey(), L"Specifies the output precision for vertices.");
    t.describe(normalPrecisionKey(), L"Specifies the output precision for normals.");
    t.describe(texcoordPrecisionKey(), L"Specifies the output precision for texels.");
    t.choice(MOX_CODECS_TERM(facesWithHoles), facesWithHolesWithoutPassEnumerants(), TRIANGULATE_FACES_WITH_HOLES,
             &S::facesWithHoles)
        .at(9080, GROUP_GEOMETRY);
    declareTextureOptions<S>(
        t, {&S::includeMaterials, &S::collectTextures, &S::createAtlases, &S::atlasDimension, &S::atlasWrapBorder});
    t.text(MOX_CODECS_TERM(shapeNameDelimiter), shapeNameDelimiterDefault(), &S::shapeNameDelimiter)
        .at(7060, GROUP_ADVANCED);
    t.choice(MOX_CODECS_TERM(existingFiles), existingFilesEnumerants(), OVERWRITE, &S::existingFiles)
        .at(7100, GROUP_ADVANCED);
    t.flag(MOX_CODECS_TERM(writeLog), false, &S::writeLog).at(7005, GROUP_ADVANCED);
    return t;
}

// Built on first use and then shared. Initialisation of a local static is thread-safe, and the
// table is const afterwards.
const Table& table() {
    static const Table t = buildTable();
    return t;
}

} // namespace

void buildDefaultOptions(mox::AttributeMapBuilder& b) {
    table().options().setDefaults(b);
}

void annotateOptions(moxx::EncodeOptionsAnnotator& a) {
    table().options().annotate(a);
}

// Replaces character by character, so the length stays the same: "my town#1" becomes "my_town_1".
// Different base names can therefore share a library name, as "a b" and "a#b" both give "a_b".
std::wstring libraryNameOf(const std::wstring& baseName) {
    std::wstring name = baseName;
    for (wchar_t& c : name)
        if (isOBJNameBreaker(c))
            c = L'_';
    return name;
}

// The table has to be read first, because skipExisting and libraryName are derived from fields it
// fills.
OBJExportOptions readOptions(const mox::AttributeMap* m) {
    const common::options::OptionEntries& options = table().options();
    OBJExportOptions s;
    table().read(m, s);
    s.skipExisting = s.existingFiles == o::SKIP;
    // The order vertex, normal, texture coordinate is fixed: OBJFileWriter::write takes the
    // decimals of each kind by index.
    s.precisions = {options.readNumber(m, o::vertexPrecisionKey()), options.readNumber(m, o::normalPrecisionKey()),
                    options.readNumber(m, o::texcoordPrecisionKey())};
    s.libraryName = libraryNameOf(s.baseName);
    return s;
}

const common::options::OptionEntries& optionTable() {
    return table().options();
}

} // namespace objoptions

namespace {

void validateOptions(const mox::AttributeMap* m, mox::AttributeMapBuilder& builder,
                     const std::shared_ptr<moxx::OptionStates>& states, OBJNamePreparator& names) {
    using namespace common::options;
    std::wstring baseName;
    common::getBaseName(m, baseName);
    const std::wstring requested = baseName;
    // Written back only when legalizing succeeded and changed the name, so a good name is left as
    // requested.
    if (common::legalizeKeepingSuffix(baseName, L".obj", names) && baseName != requested)
        builder.setString(baseNameKey().c_str(), baseName.c_str());

    // Reads the request itself, not the builder, so the decisions below rest on the requested
    // values with their fallbacks.
    const OBJExportOptions read = objoptions::readOptions(m);
    objoptions::optionTable().writeChoices(m, builder);
    applyFileGranularityStates(read.fileGranularity, builder, states);
    applyMergeStates(m, read.vertexNormals == NORMALS_NONE, read.textureCoordinates == UVS_NONE, states);
    applyTextureStates(read.includeMaterials, read.collectTextures, read.createAtlases, states);
    // With triangulate on, facesWithHoles is disabled.
    setDisabled(states, facesWithHolesKey(), read.triangulate);
    writeClampedMeshValues(m, builder);
}

} // namespace

OBJOptionsValidator::OBJOptionsValidator()
    : NamingOptionsValidator(validateOptions, std::make_unique<OBJNamePreparator>()) {}

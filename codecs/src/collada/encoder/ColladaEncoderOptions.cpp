/*
 * Declares the encoder's options in one table and uses that table for defaults, annotations,
 * reading into the export state and validation, so the four cannot drift apart. An entry with a
 * member pointer is read straight into that field of ColladaEncodeState. The validator works on
 * the same table: it writes corrected values to a builder and disables options that have no effect
 * beside the others.
 */
#include "collada/encoder/ColladaEncoderOptions.h"

#include "collada/encoder/ColladaEncodeState.h"
#include "common/EncoderHelpers.h"
#include "common/EncoderOptions.h"
#include "common/OptionTable.h"
#include "common/SharedOptionStates.h"
#include "common/SharedOptionTables.h"
#include "common/SharedOptionValues.h"
#include "mox/AttributeMap.h"

namespace o = common::options;

namespace colladaoptions {

namespace {

using Table = common::options::OptionTable<ColladaEncodeState>;
using S = ColladaEncodeState;

constexpr double SCALE_MIN = 0.00001;
constexpr double SCALE_MAX = 10000.0;

// The default given here is what an unset option means, so it should match the initial value of
// the field in ColladaEncodeState. Entries without a member pointer, such as applicationVendor,
// are declared but fill no field.
Table buildTable() {
    using namespace common::options;
    Table t;
    t.sharedText(MOX_CODECS_TERM(applicationName)).at(0.101, GROUP_GENERAL).hidden();
    t.sharedText(MOX_CODECS_TERM(applicationVersion)).at(0.102, GROUP_GENERAL).hidden();
    t.text(MOX_CODECS_TERM(applicationString), applicationStringDefault(), &S::applicationString)
        .at(0.103, GROUP_GENERAL)
        .hidden();
    t.text(MOX_CODECS_TERM(applicationVendor), applicationVendorDefault()).at(0.104, GROUP_GENERAL).hidden();
    t.text(MOX_CODECS_TERM(author), authorDefault(), &S::author).at(0.11, GROUP_GENERAL).hidden();
    t.text(MOX_CODECS_TERM(baseName), baseNameDefault(), &S::baseName).at(1010, GROUP_GENERAL);
    t.choice(MOX_CODECS_TERM(fileGranularity), fileGranularityEnumerants(), MEMORY_BUDGET, &S::fileGranularity)
        .at(3010, GROUP_GRANULARITY);
    t.integer(MOX_CODECS_TERM(memoryBudget), 500, &S::memoryBudget).at(3020, GROUP_GRANULARITY);
    t.flag(MOX_CODECS_TERM(createShapeGroups), false, &S::createShapeGroups).at(3030, GROUP_GRANULARITY);
    t.choice(MOX_CODECS_TERM(meshGranularity), meshGranularityEnumerants(), INSTANCED, &S::meshGranularity)
        .at(3040, GROUP_GRANULARITY);
    // The member pointers are matched by position, and neighbours of the same type can be swapped
    // without a compile error: three of these five are consecutive flags.
    declareTextureOptions<S>(t, {&S::includeMaterials, &S::collectTextures, &S::createTextureAtlases, &S::maxAtlasDim,
                                 &S::atlasAddWrapBorder});
    t.choice(MOX_CODECS_TERM(vertexIndexing), vertexIndexingEnumerants(), S::INDEXED, &S::vertexIndexing)
        .label(L"Vertex Indexing")
        .description(L"Choose indexed (shared) or separated vertices between faces.")
        .at(5010, GROUP_GEOMETRY);
    t.choice(MOX_CODECS_TERM(vertexNormals), vertexNormalsEnumerants(), NORMALS_PASS, &S::vertexNormals)
        .at(5020, GROUP_GEOMETRY);
    t.choice(MOX_CODECS_TERM(textureCoordinates), textureCoordinatesEnumerants(), UVS_ALL, &S::textureCoordinates)
        .at(5040, GROUP_GEOMETRY);
    t.choice(MOX_CODECS_TERM(localOffset), localOffsetEnumerants(), 0, &S::localOffset).at(7010, GROUP_GEOMETRY);
    t.point(MOX_CODECS_TERM(globalOffset), &S::globalOffset).at(7020, GROUP_GEOMETRY);
    t.number(MOX_CODECS_TERM(globalScalingFactor), 1.0, &S::globalScalingFactor)
        .description(L"Adds an uniform scaling factor to the root node(s). Set to 0 to disable and write COLLADA "
                     L"unit tag instead.")
        .at(7025, GROUP_GEOMETRY)
        .hidden()
        .range(SCALE_MIN, SCALE_MAX);
    t.choice(MOX_CODECS_TERM(colladaVersion), colladaVersionEnumerants(), S::COLLADA_1_4_1, &S::colladaVersion)
        .label(L"COLLADA Version")
        .description(L"Specifies the COLLADA version.")
        .at(7035, GROUP_ADVANCED);
    t.text(MOX_CODECS_TERM(shapeNameDelimiter), shapeNameDelimiterDefault(), &S::shapeNameDelimiter)
        .at(7060, GROUP_ADVANCED);
    // Has no field of its own because the state keeps only a flag; readOptions derives
    // skipExistingFiles from this choice.
    t.choice(MOX_CODECS_TERM(existingFiles), existingFilesEnumerants(), OVERWRITE).at(7100, GROUP_ADVANCED);
    t.choice(MOX_CODECS_TERM(reportMode), reportModeEnumerants(), S::REPORTS_NONE, &S::reportMode)
        .label(L"Lumo Reports")
        .description(L"Specifies how Lumo reports are handled.")
        .at(7120, GROUP_ADVANCED);
    t.flag(MOX_CODECS_TERM(writeLog), false, &S::writeLog).at(7005, GROUP_ADVANCED);
    declareMeshCleanupOptions<S>(t, {&S::vertexPrecision, &S::normalPrecision, &S::texcoordPrecision, &S::mergeVertices,
                                     &S::mergeNormals, &S::mergeTexcoords, &S::triangulateMeshes});
    // Comes after declareMeshCleanupOptions, which declares this option, and gives it a text
    // specific to COLLADA.
    t.describe(triangulateMeshesKey(), L"Triangulate resulting meshes (e.g. needed by some viewers' COLLADA import).");
    t.choice(MOX_CODECS_TERM(facesWithHoles), facesWithHolesEnumerants(), HOLES_PASS, &S::facesWithHoles)
        .at(9080, GROUP_GEOMETRY);
    return t;
}

const Table& table() {
    // Built at the first call and then shared; the language guarantees that concurrent first calls
    // build it only once.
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

// Fills the fields bound in the table first, then the one value that needs a conversion: SKIP
// gives true, every other choice false.
void readOptions(const mox::AttributeMap* m, ColladaEncodeState& s) {
    table().read(m, s);
    s.skipExistingFiles = table().options().readChoice(m, o::existingFilesKey()) == o::SKIP;
}

} // namespace colladaoptions

namespace {

// Checks the options as a set: values to correct go to the builder, and availability goes to the
// states. Decisions are read from the incoming map, not from the builder, so a correction made
// here does not influence the checks after it.
void validateOptions(const mox::AttributeMap* m, mox::AttributeMapBuilder& builder,
                     const std::shared_ptr<moxx::OptionStates>& states, ColladaNamePreparator& names) {
    using namespace common::options;
    // The suffix is the one that writeDocument appends to file names, and the name preparator is
    // of the type used in the export, so the base name is judged by the same rules.
    common::legalizeBaseNameOption(m, builder, L".dae", names);

    const OptionEntries& table = colladaoptions::table().options();
    const std::int32_t fileGranularity = table.readChoice(m, fileGranularityKey());
    table.writeChoices(m, builder);
    applyFileGranularityStates(fileGranularity, builder, states);
    // The two conditions tell whether normals and texture coordinates are left out altogether, in
    // which case merging them has no purpose.
    applyMergeStates(m, table.readChoice(m, vertexNormalsKey()) == NORMALS_NONE,
                     table.readChoice(m, textureCoordinatesKey()) == UVS_NONE, states);
    writeClampedMeshValues(m, builder);
    applyTextureStates(table.readFlag(m, includeMaterialsKey()), table.readFlag(m, collectTexturesKey()),
                       table.readFlag(m, createTextureAtlasesKey()), states);
    // Triangulated meshes have no faces with holes left to treat, so the choice is disabled.
    setDisabled(states, facesWithHolesKey(), table.readFlag(m, triangulateMeshesKey()));

    // Reports belong to single leaves, and only AS_GENERATED keeps the meshes as the leaves made
    // them. With the default granularity INSTANCED, the report mode is therefore disabled and set
    // to NONE.
    const bool reportsPossible = table.readChoice(m, meshGranularityKey()) == AS_GENERATED;
    setDisabled(states, reportModeKey(), !reportsPossible);
    // Has to follow writeChoices, which writes the choices to the same builder; in the other order
    // the user's report mode could replace NONE.
    if (!reportsPossible)
        builder.setString(reportModeKey().c_str(), L"NONE");
}

} // namespace

// Hands the base class the check together with a ColladaNamePreparator, the type that
// validateOptions takes for its names parameter.
ColladaEncoderOptionsValidator::ColladaEncoderOptionsValidator()
    : NamingOptionsValidator(validateOptions, std::make_unique<ColladaNamePreparator>()) {}

/*
 * Describes the glTF export options in one table, from which the defaults, the annotations, the
 * reading of values and part of the validation are all served. The table is built on first use and
 * then shared. Reading fills a GLTFExportOptions through the member pointers given in the rows,
 * after which readOptions sets the two fields that no row fills. The validator works on the
 * requested options before an export and uses the same table.
 */
#include "gltf/GLTFEncoderOptions.h"

#include "common/EncoderHelpers.h"
#include "common/EncoderOptions.h"
#include "common/OptionTable.h"
#include "common/SharedOptionStates.h"
#include "mox/AttributeMap.h"
#include "moxx/NamePreparator.h"

namespace o = common::options;

namespace GLTFEncoderOptions {

// A static inside the function is built at the first call, so other static objects may use the key
// while they are being initialised.
const std::wstring& outputFormatKey() {
    static const std::wstring key = L"outputFormat";
    return key;
}

const moxx::StringEnum& outputFormatEnumerants() {
    static const moxx::StringEnum::PodItem rows[] = {
        {GLTF_JSON_WITH_EXTERNAL_DATA, L"GLTF_JSON_WITH_EXTERNAL_DATA",
         L"glTF JSON with external geometry and textures"},
        {GLTF_GLB_WITH_SINGLE_BUFFER, L"GLTF_GLB_WITH_SINGLE_BUFFER", L"glTF binary (GLB)"}};
    static const moxx::StringEnum enumerants(rows);
    return enumerants;
}

namespace {

using Table = common::options::OptionTable<GLTFExportOptions>;
using S = GLTFExportOptions;

// A row with a member pointer is stored in that field when the table is read; a row without one is
// only declared. A new field of GLTFExportOptions therefore needs its pointer here or a line of
// its own in readOptions.
Table buildTable() {
    using namespace common::options;
    Table t;
    t.text(MOX_CODECS_TERM(applicationString), applicationStringDefault(), &S::applicationString)
        .at(0.103, GROUP_GENERAL)
        .hidden();
    // Has no member pointer, so the author's value does not reach GLTFExportOptions.
    t.text(MOX_CODECS_TERM(author), authorDefault()).at(0.11, GROUP_GENERAL).hidden();
    t.text(MOX_CODECS_TERM(baseName), baseNameDefault(), &S::baseName).at(1010, GROUP_GENERAL);
    t.choice(MOX_CODECS_TERM(fileGranularity), fileGranularityEnumerants(), MEMORY_BUDGET, &S::fileGranularity)
        .at(3010, GROUP_GRANULARITY);
    t.integer(MOX_CODECS_TERM(memoryBudget), 500, &S::memoryBudget).at(3020, GROUP_GRANULARITY);
    t.choice(MOX_CODECS_TERM(meshGranularity), meshGranularityEnumerants(), INSTANCED, &S::meshGranularity)
        .at(3040, GROUP_GRANULARITY);
    t.point(MOX_CODECS_TERM(globalOffset), &S::globalOffset).at(7020, GROUP_GEOMETRY);
    t.text(MOX_CODECS_TERM(shapeNameDelimiter), shapeNameDelimiterDefault(), &S::shapeNameDelimiter)
        .at(7060, GROUP_ADVANCED);
    t.choice(MOX_CODECS_TERM(existingFiles), existingFilesEnumerants(), OVERWRITE, &S::existingFiles)
        .at(7100, GROUP_ADVANCED);
    t.flag(MOX_CODECS_TERM(writeLog), false, &S::writeLog).at(7005, GROUP_ADVANCED);
    // The output format's own type is read after the table.
    t.choice(Term{outputFormatKey(), L"GLTF Output Format", L"Specifies the output glTF format."},
             outputFormatEnumerants(), GLTF_GLB_WITH_SINGLE_BUFFER)
        .at(1015, GROUP_GENERAL);
    t.flag(MOX_CODECS_TERM(includeMaterials), true, &S::includeMaterials).at(4010, GROUP_MATERIAL);
    return t;
}

// Initialising a local static is thread-safe in C++, so concurrent first calls still build one
// table.
const Table& table() {
    static const Table t = buildTable();
    return t;
}

} // namespace

// The cast relies on outputFormatEnumerants listing values of GLTFOutputFormat only; a new format
// has to be added in both places.
GLTFOutputFormat getOutputFormat(const mox::AttributeMap* options) {
    return static_cast<GLTFOutputFormat>(table().options().readChoice(options, outputFormatKey()));
}

void buildDefaultOptions(mox::AttributeMapBuilder& b) {
    table().options().setDefaults(b);
}

void annotateOptions(moxx::EncodeOptionsAnnotator& a) {
    table().options().annotate(a);
}

// The table must be read first, because openMode is derived from existingFiles: SKIP gives 1,
// while the default OVERWRITE gives 0. openBlock later passes that number on as the callbacks'
// open mode.
GLTFExportOptions readOptions(const mox::AttributeMap* m) {
    GLTFExportOptions s;
    table().read(m, s);
    s.openMode = s.existingFiles == o::SKIP ? 1 : 0;
    s.outputFormat = getOutputFormat(m);
    return s;
}

} // namespace GLTFEncoderOptions

namespace {

void validateOptions(const mox::AttributeMap* m, mox::AttributeMapBuilder& builder,
                     const std::shared_ptr<moxx::OptionStates>& states, moxx::AsciiFileNamePreparator& names) {
    using namespace common::options;
    // The binary suffix decides the legal form for either output format.
    common::legalizeBaseNameOption(m, builder, L".glb", names);
    GLTFEncoderOptions::table().options().writeChoices(m, builder);
    // The budget matters only when files are split by memory, so any other granularity disables
    // it. The granularity is taken from the requested options, not from what was just put into the
    // builder.
    setDisabled(states, memoryBudgetKey(), common::getFileGranularity(m) != MEMORY_BUDGET);
}

} // namespace

// The base class receives the function above and takes ownership of the name preparator.
GLTFEncoderOptionsValidator::GLTFEncoderOptionsValidator()
    : NamingOptionsValidator(validateOptions, std::make_unique<moxx::AsciiFileNamePreparator>(L"_", L"_")) {}

GLTFEncoderOptionsValidator::~GLTFEncoderOptionsValidator() = default;

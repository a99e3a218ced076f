#include "gltf/GLTFEncoderOptions.h"

#include "common/EncoderHelpers.h"
#include "common/EncoderOptions.h"
#include "common/ExistingFilesOption.h"
#include "common/OptionRows.h"
#include "mox/AttributeMap.h"
#include "moxx/EncodeOptionsAnnotator.h"
#include "moxx/NamePreparator.h"

namespace o = common::options;

namespace GLTFEncoderOptions {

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

GLTFOutputFormat getOutputFormat(const mox::AttributeMap* options) {
    return static_cast<GLTFOutputFormat>(
        common::readEnumOption(options, outputFormatKey(), outputFormatEnumerants(), GLTF_GLB_WITH_SINGLE_BUFFER));
}

void buildDefaultOptions(mox::AttributeMapBuilder& b) {
    b.setString(o::applicationStringKey().c_str(), o::applicationStringDefault().c_str());
    b.setString(o::authorKey().c_str(), o::authorDefault().c_str());
    b.setString(o::baseNameKey().c_str(), o::baseNameDefault().c_str());
    b.setString(o::fileGranularityKey().c_str(), L"MEMORY_BUDGET");
    b.setInt(o::memoryBudgetKey().c_str(), 500);
    b.setString(o::meshGranularityKey().c_str(), L"INSTANCED");
    const double origin[3] = {0.0, 0.0, 0.0};
    b.setFloatArray(o::globalOffsetKey().c_str(), origin, 3);
    b.setString(o::shapeNameDelimiterKey().c_str(), o::shapeNameDelimiterDefault().c_str());
    b.setString(o::existingFilesKey().c_str(), L"OVERWRITE");
    b.setBool(o::writeLogKey().c_str(), false);
    b.setString(outputFormatKey().c_str(), L"GLTF_GLB_WITH_SINGLE_BUFFER");
    b.setBool(o::includeMaterialsKey().c_str(), true);
}

void annotateOptions(moxx::EncodeOptionsAnnotator& a) {
    using namespace common::options;
    static const std::wstring outputFormatLabel = L"GLTF Output Format";
    static const std::wstring outputFormatDescription = L"Specifies the output glTF format.";
    common::annotateOptionRows(a,
                               {
                                   MOX_CODECS_OPTION_ROW(applicationString, 0.103, GROUP_GENERAL),
                                   MOX_CODECS_OPTION_ROW(author, 0.11, GROUP_GENERAL),
                                   MOX_CODECS_OPTION_ROW(baseName, 1010, GROUP_GENERAL),
                                   MOX_CODECS_OPTION_ROW(fileGranularity, 3010, GROUP_GRANULARITY),
                                   MOX_CODECS_OPTION_ROW(memoryBudget, 3020, GROUP_GRANULARITY),
                                   MOX_CODECS_OPTION_ROW(meshGranularity, 3040, GROUP_GRANULARITY),
                                   MOX_CODECS_OPTION_ROW(globalOffset, 7020, GROUP_GEOMETRY),
                                   MOX_CODECS_OPTION_ROW(shapeNameDelimiter, 7060, GROUP_ADVANCED),
                                   MOX_CODECS_OPTION_ROW(existingFiles, 7100, GROUP_ADVANCED),
                                   MOX_CODECS_OPTION_ROW(writeLog, 7005, GROUP_ADVANCED),
                                   {outputFormatKey(), outputFormatLabel, outputFormatDescription, 1015, GROUP_GENERAL},
                                   MOX_CODECS_OPTION_ROW(includeMaterials, 4010, GROUP_MATERIAL),
                               });
    a.flagAsHidden(applicationStringKey());
    a.flagAsHidden(authorKey());
    a.setEnumerants(fileGranularityKey(), fileGranularityEnumerants());
    a.setEnumerants(meshGranularityKey(), meshGranularityEnumerants());
    a.flagAsPoint3D(globalOffsetKey());
    a.setEnumerants(existingFilesKey(), existingFilesEnumerants());
    a.setEnumerants(outputFormatKey(), outputFormatEnumerants());
}

GLTFExportOptions readOptions(const mox::AttributeMap* m) {
    GLTFExportOptions s;
    s.applicationString = common::readString(m, o::applicationStringKey(), L"");
    common::getBaseName(m, s.baseName);
    s.fileGranularity = common::getFileGranularity(m);
    s.memoryBudget = common::readInt(m, o::memoryBudgetKey(), 500);
    s.meshGranularity = common::getMeshGranularity(m);
    if (m != nullptr && m->getType(o::globalOffsetKey().c_str()) == mox::Attributable::PT_FLOAT_ARRAY) {
        std::size_t count = 0;
        const double* values = m->getFloatArray(o::globalOffsetKey().c_str(), &count);
        if (values != nullptr && count == 3)
            s.globalOffset = {values[0], values[1], values[2]};
    }
    s.writeLog = common::readBool(m, o::writeLogKey(), false);
    s.shapeNameDelimiter = common::readString(m, o::shapeNameDelimiterKey(), L"_");
    s.existingFiles = common::getExistingFiles(m);
    s.openMode = s.existingFiles == o::SKIP ? 1 : 0;
    s.outputFormat = getOutputFormat(m);
    s.includeMaterials = common::readBool(m, o::includeMaterialsKey(), true);
    return s;
}

} // namespace GLTFEncoderOptions

GLTFEncoderOptionsValidator::GLTFEncoderOptionsValidator()
    : namePreparator(std::make_unique<moxx::AsciiFileNamePreparator>(L"_", L"_")) {}

GLTFEncoderOptionsValidator::~GLTFEncoderOptionsValidator() = default;

void GLTFEncoderOptionsValidator::validate(moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>& options,
                                           moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder>& builder,
                                           std::shared_ptr<moxx::OptionStates>& states) {
    using namespace common::options;
    const mox::AttributeMap* m = options.get();
    // The binary suffix decides the legal form for either output format.
    common::legalizeBaseNameOption(m, *builder, L".glb", *namePreparator);
    builder->setString(existingFilesKey().c_str(),
                       existingFilesEnumerants().getCValueById(common::getExistingFiles(m)));
    builder->setString(
        GLTFEncoderOptions::outputFormatKey().c_str(),
        GLTFEncoderOptions::outputFormatEnumerants().getCValueById(GLTFEncoderOptions::getOutputFormat(m)));
    const std::int32_t fileGranularity = common::getFileGranularity(m);
    builder->setString(fileGranularityKey().c_str(), fileGranularityEnumerants().getCValueById(fileGranularity));
    builder->setString(meshGranularityKey().c_str(),
                       meshGranularityEnumerants().getCValueById(common::getMeshGranularity(m)));
    if (states)
        states->setState(memoryBudgetKey(),
                         fileGranularity != MEMORY_BUDGET ? moxx::OptionStates::DISABLED : moxx::OptionStates::ENABLED);
}

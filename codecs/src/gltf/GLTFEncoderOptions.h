#pragma once

#include "common/OptionsValidator.h"
#include "moxx/StringEnum.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace mox {
class AttributeMap;
class AttributeMapBuilder;
} // namespace mox
namespace moxx {
class AsciiFileNamePreparator;
class EncodeOptionsAnnotator;
} // namespace moxx

enum GLTFOutputFormat : std::int32_t { GLTF_JSON_WITH_EXTERNAL_DATA = 0, GLTF_GLB_WITH_SINGLE_BUFFER = 1 };

// The option values of one glTF export, as GLTFEncoder reads them at init.
struct GLTFExportOptions {
    std::wstring applicationString;
    std::wstring baseName;
    std::int32_t fileGranularity = 0;
    std::int32_t memoryBudget = 500;
    std::int32_t meshGranularity = 2;
    std::array<double, 3> globalOffset{0.0, 0.0, 0.0};
    bool writeLog = false;
    std::wstring shapeNameDelimiter = L"_";
    std::int32_t existingFiles = 0;
    // 1 (create new) when existing files are skipped, else 0.
    std::int32_t openMode = 0;
    GLTFOutputFormat outputFormat = GLTF_GLB_WITH_SINGLE_BUFFER;
    bool includeMaterials = true;
};

namespace GLTFEncoderOptions {

const std::wstring& outputFormatKey();
const moxx::StringEnum& outputFormatEnumerants();
// "outputFormat"; GLB when absent, not a string or unknown.
GLTFOutputFormat getOutputFormat(const mox::AttributeMap* options);

// The default options after "errorFallback", in their table order, and their annotations.
void buildDefaultOptions(mox::AttributeMapBuilder& builder);
void annotateOptions(moxx::EncodeOptionsAnnotator& annotator);
// Every option with its fallback for absent, mistyped or unknown values.
GLTFExportOptions readOptions(const mox::AttributeMap* options);

} // namespace GLTFEncoderOptions

// Normalises requested glTF options and switches the memory budget off for one file per shape.
class GLTFEncoderOptionsValidator final : public common::NamingOptionsValidator<moxx::AsciiFileNamePreparator> {
public:
    GLTFEncoderOptionsValidator();
    // Out of line: the name preparator is only declared here.
    ~GLTFEncoderOptionsValidator() override;
};

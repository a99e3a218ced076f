#pragma once

#include "common/OptionsValidator.h"
#include "moxx/StringEnum.h"
#include "obj/OBJNamePreparator.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace mox {
class AttributeMap;
class AttributeMapBuilder;
} // namespace mox
namespace moxx {
class EncodeOptionsAnnotator;
}
namespace common::options {
class OptionEntries;
}

// The option values of one OBJ export, as OBJEncoder reads them at the start.
struct OBJExportOptions {
    std::wstring applicationText;
    std::wstring author;
    std::wstring baseName;
    std::int32_t fileGranularity = 0;
    std::int32_t memoryBudget = 500;
    std::int32_t existingFiles = 0;
    bool skipExisting = false;
    std::int32_t meshGranularity = 1;
    bool writeLog = false;
    std::int32_t vertexNormals = 0;
    std::int32_t textureCoordinates = 1;
    std::int32_t localOffsetMode = 0;
    std::array<double, 3> globalOffset{0.0, 0.0, 0.0};
    bool mergeVertices = true;
    bool mergeNormals = true;
    bool mergeTexcoords = true;
    // Precisions in [0.00001, 1]: vertex, normal, texture coordinate.
    std::array<double, 3> precisions{0.001, 0.001, 0.0001};
    bool triangulate = false;
    std::int32_t facesWithHoles = 1;
    bool includeMaterials = true;
    bool collectTextures = true;
    bool createAtlases = false;
    std::int32_t atlasDimension = 11;
    bool atlasWrapBorder = true;
    std::wstring shapeNameDelimiter = L"_";
    // The base name with white space, '"', '#' and '\'' (and control characters) made "_".
    std::wstring libraryName;
};

namespace objoptions {

const moxx::StringEnum& meshGranularityEnumerants();
const moxx::StringEnum& textureCoordinatesEnumerants();

// The default options of the OBJ encoder's description, after the shared ones.
void buildDefaultOptions(mox::AttributeMapBuilder& builder);
// Their annotations.
void annotateOptions(moxx::EncodeOptionsAnnotator& annotator);
// Every option with its fallback for absent, mistyped or unknown values.
OBJExportOptions readOptions(const mox::AttributeMap* options);
// The library name of a base name.
std::wstring libraryNameOf(const std::wstring& baseName);
// The declarations behind the four above.
const common::options::OptionEntries& optionTable();

} // namespace objoptions

// Normalises requested OBJ options and switches dependent options off.
class OBJOptionsValidator final : public common::NamingOptionsValidator<OBJNamePreparator> {
public:
    OBJOptionsValidator();
};

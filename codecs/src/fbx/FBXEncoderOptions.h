#pragma once

#include "common/OptionsValidator.h"
#include "fbx/FBXNamePreparator.h"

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

// The option values of one FBX export, read once at its start.
struct FBXEncodeOptions {
    enum FileType : std::int32_t { TEXT = 0, BINARY = 1 };
    enum NormalsIndexing : std::int32_t { INDEXED = 0, SEPARATED = 1 };

    std::string applicationName, applicationVersion, applicationString, applicationVendor, author; // UTF-8
    std::wstring outputPath;
    std::wstring tempPath;
    std::wstring baseName = L"base_name";
    std::int32_t fileGranularity = 0;
    std::int32_t memoryBudget = 500; // MiB; 0 or less: no limit
    bool skipExisting = false;
    bool createShapeGroups = false;
    std::int32_t meshGranularity = 2;
    bool writeLog = false;
    bool includeMaterials = true;
    bool collectTextures = true;
    bool createTextureAtlases = false;
    std::int32_t maxAtlasDim = 11;
    bool atlasAddWrapBorder = true;
    std::int32_t vertexNormals = 2;
    std::int32_t normalsIndexing = INDEXED;
    std::int32_t textureCoordinates = 2;
    std::int32_t localOffset = 0;
    std::array<double, 3> globalOffset{0.0, 0.0, 0.0};
    std::int32_t fileType = BINARY;
    bool embedTextures = false;
    std::wstring shapeNameDelimiter = L"_";
    bool mergeVertices = true;
    bool mergeNormals = true;
    bool mergeTexcoords = true;
    double vertexPrecision = 0.001;
    double normalPrecision = 0.001;
    double texcoordPrecision = 0.0001;
    bool triangulateMeshes = false;
    std::int32_t facesWithHoles = 1;
};

namespace fbxoptions {

// Enumerated options by their names; a missing or unknown value gives the default id.
std::int32_t readFileType(const mox::AttributeMap* options);        // BINARY
std::int32_t readNormalsIndexing(const mox::AttributeMap* options); // INDEXED
std::int32_t readFacesWithHoles(const mox::AttributeMap* options);  // TRIANGULATE_FACES_WITH_HOLES
std::int32_t readVertexNormals(const mox::AttributeMap* options);   // SET_MISSING

// The defaults after the shared ones, and their annotations.
void buildDefaultOptions(mox::AttributeMapBuilder& builder);
void annotateOptions(moxx::EncodeOptionsAnnotator& annotator);
// Every option with its fallback for missing, mistyped or unknown values, clamped.
FBXEncodeOptions readOptions(const mox::AttributeMap* options);

} // namespace fbxoptions

// Normalises requested FBX options and switches dependent options off.
class FBXEncoderOptionsValidator final : public common::NamingOptionsValidator<FBXNamePreparator> {
public:
    FBXEncoderOptionsValidator();
};

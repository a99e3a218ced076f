#pragma once

#include "common/ContentLess.h"

#include "collada/encoder/ColladaNamePreparator.h"

#include "moxx/EncodePreparator.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace COLLADASW {
class StreamWriter;
}
namespace collada {
class SetAsideTexts;
}
namespace moxx {
class EncodeTasks;
class Geometry;
class Material;
class Reports;
class ShapePreparation;
class Texture;
} // namespace moxx

using common::ContentLess;

// One placed geometry of a document: what the writers read of a prepared instance.
struct ColladaInstance {
    std::shared_ptr<moxx::Geometry> geometry;
    // One material per mesh of the geometry.
    std::vector<std::shared_ptr<moxx::Material>> materials;
    // 16 values, column-major.
    std::vector<double> transformation;
    std::wstring shapeName;
    // Negative when the geometry is no reused prototype.
    std::int32_t prototypeIndex = -1;
    std::shared_ptr<moxx::Reports> reports;

    static ColladaInstance from(const moxx::EncodePreparator::FinalizedInstance& record);
};

// The instances of one fetch, under the UTF-8 name of the initial shape it was made for (empty
// when none).
struct InstanceGroup {
    std::string name;
    std::vector<ColladaInstance> instances;
};

// The option values and the working state of one COLLADA export, from init to the end of
// finish.
struct ColladaEncodeState {
    enum Version : std::int32_t { COLLADA_1_4_1 = 0, COLLADA_1_5_0 = 1 };
    enum ReportMode : std::int32_t { REPORTS_NONE = 0, PROPAGATE_TO_LEAF = 1 };
    enum VertexIndexing : std::int32_t { INDEXED = 0, SEPARATED = 1 };

    std::string applicationString;
    std::string author;
    std::uint64_t outputHandle = 0;
    std::wstring baseName = L"base_name";
    std::int32_t fileGranularity = 0;
    std::int32_t memoryBudget = 500;
    bool skipExistingFiles = false;
    bool createShapeGroups = false;
    std::int32_t meshGranularity = 2;
    bool writeLog = false;
    bool includeMaterials = true;
    bool collectTextures = true;
    bool createTextureAtlases = false;
    std::int32_t maxAtlasDim = 11;
    bool atlasAddWrapBorder = true;
    std::int32_t vertexIndexing = INDEXED;
    std::int32_t vertexNormals = 0;
    std::int32_t textureCoordinates = 2;
    std::int32_t localOffset = 0;
    std::array<double, 3> globalOffset{0.0, 0.0, 0.0};
    double globalScalingFactor = 1.0;
    std::int32_t colladaVersion = COLLADA_1_4_1;
    std::wstring shapeNameDelimiter = L"_";
    std::int32_t reportMode = REPORTS_NONE;
    bool mergeVertices = true;
    bool mergeNormals = true;
    bool mergeTexcoords = true;
    double vertexPrecision = 0.001;
    double normalPrecision = 0.001;
    double texcoordPrecision = 0.0001;
    bool triangulateMeshes = false;
    std::int32_t facesWithHoles = 0;

    ColladaNamePreparator namePreparator;
    std::shared_ptr<ColladaNamePreparator::NamespaceInfo> materialNamespace;
    std::shared_ptr<ColladaNamePreparator::NamespaceInfo> meshNamespace;
    moxx::NamePreparator::NamespaceInfoPtr textureNamespace;
    moxx::NamePreparator::NamespaceInfoPtr fileNamespace;
    // Borrows the name preparator above, so it is declared (and destroyed) after it.
    std::shared_ptr<moxx::EncodePreparator> preparator;
    // The request's pieces (from init; null without a generate context): the fetch's meshes and
    // the text of long value lists.
    moxx::EncodeTasks* tasks = nullptr;
    // The leaf preparation given ahead in init; null when the leaves are walked at each turn.
    std::shared_ptr<const moxx::ShapePreparation> leafPreparation;
    bool fetched = true;
    std::vector<std::size_t> writtenInitialShapes;
    std::uint32_t documentCounter = 0;
    std::array<double, 3> offsetPoint{0.0, 0.0, 0.0};
    std::array<double, 3> preparationOffset{0.0, 0.0, 0.0};
    std::vector<InstanceGroup> groups;
    std::uint64_t fetchedBytes = 0;
    // Per document: material -> (material id, effect id).
    std::map<std::shared_ptr<moxx::Material>, std::pair<std::string, std::string>, ContentLess> materialIds;
    COLLADASW::StreamWriter* streamWriter = nullptr;
    // While a document is written: where its long value lists' texts go past streamWriter.
    collada::SetAsideTexts* setAside = nullptr;
    // For the whole export: texture -> (image URI text, relative).
    std::map<std::shared_ptr<moxx::Texture>, std::pair<std::string, bool>, ContentLess> exportedTextures;

    // The preparation flags of a fetch, from the options and preparationOffset.
    moxx::EncodePreparator::PreparationFlags preparationFlags() const;
};

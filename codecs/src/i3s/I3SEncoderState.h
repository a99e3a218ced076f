#pragma once

#include "i3s/CoordinateSystem.h"
#include "i3s/Layer.h"

#include "mox/Callbacks.h"
#include "moxx/EncodePreparator.h"
#include "moxx/NamePreparator.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace moxx {
class EncodeTasks;
} // namespace moxx
namespace i3s {
class FeatureGeometryPreparation;
} // namespace i3s

// Everything one I3S encoder reads from its options and keeps from init to finish; node content
// borrows its name preparator, namespaces, preparation flags and callbacks.
struct I3SEncoderState {
    I3SEncoderState();

    bool ignoreLayers = true;
    std::wstring baseName;
    std::wstring outputPath;
    bool skipExisting = false;
    std::map<std::wstring, std::size_t> layerIndexByUID;
    mox::SimpleOutputCallbacks* callbacks = nullptr;
    std::shared_ptr<i3s::I3SCoordSys> coordinateSystem;
    std::vector<std::unique_ptr<i3s::Layer>> layers;
    std::int32_t maxDepth = 2;
    bool compression = true;
    bool writePackage = true;
    bool writeLog = false;
    moxx::EncodePreparator::PreparationFlags preparationFlags;
    moxx::DefaultNamePreparator namePreparator{L"_", L"_"};
    // In the order drawn; preparators take [1] as their mesh namespace and [0] as their material one.
    moxx::NamePreparator::NamespaceInfoPtr preparatorNamespaces[2];
    moxx::NamePreparator::NamespaceInfoPtr packageNamespace;
    bool backfaceCulling = false;
    bool emitReports = true;
    std::int32_t featureGranularity = 0;
    std::vector<std::wstring> layerUIDs;
    std::vector<std::string> layerNames;
    std::vector<std::int32_t> layerFeatureGranularities;
    std::vector<bool> layerBackfaceCullings;
    // Contents handed to each layer's store (a layer can draw features and store none).
    std::vector<std::size_t> storedContents;
    // The request's threads, which compress the layer's files side by side at finish.
    moxx::EncodeTasks* tasks = nullptr;
    // Given ahead in init when some initial shape makes one feature (null otherwise).
    std::shared_ptr<const i3s::FeatureGeometryPreparation> featurePreparation;

    std::shared_ptr<moxx::EncodePreparator> createPreparator();
    // With namespaces of the caller's ([1] meshes, [0] materials): the layer writes no mesh or
    // material name, so a content can keep its names to itself and drop them after encode.
    std::shared_ptr<moxx::EncodePreparator> createPreparator(const moxx::NamePreparator::NamespaceInfoPtr (&namespaces)[2]);
};

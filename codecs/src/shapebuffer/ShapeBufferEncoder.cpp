/*
 * Turns generated shapes into shape buffer records and hands them to the output callbacks. init
 * reads the options, builds the preparator and, when no layer wants features per leaf, registers a
 * preparation that works ahead on workers. encode resolves the initial shape's layer, may write
 * the shape's own geometry, and writes its models by one of three paths: prepared ahead, leaves
 * added and fetched here, or leaf by leaf. The paths meet in writeFeature, which emits reports and
 * up to three records. preparatorHoldsLeaves tracks what a failed call may have left in the shared
 * preparator.
 */
#include "shapebuffer/ShapeBufferEncoder.h"

#include "common/EncoderHelpers.h"
#include "common/EncoderOptions.h"
#include "common/LeafPreparation.h"
#include "mox/AttributeMap.h"
#include "mox/Callbacks.h"
#include "moxx/GenerateContext.h"
#include "moxx/Geometry.h"
#include "moxx/InitialShape.h"
#include "moxx/LogCapture.h"
#include "moxx/LogFormatter.h"
#include "moxx/ReportingStrategy.h"
#include "moxx/ReportsAccumulator.h"
#include "moxx/Shape.h"
#include "moxx/ShapeIterator.h"
#include "moxx/StatusException.h"
#include "shapebuffer/FeaturePreparation.h"
#include "shapebuffer/JPEGEncoderCache.h"
#include "shapebuffer/ShapeBufferEncoderOptions.h"

#include <algorithm>
#include <functional>

namespace o = common::options;
using Options = ShapeBufferEncoderOptions;

namespace {

// Element layer of a per-layer array, or the layer default past its end.
template <typename T> T layerValue(const std::vector<T>& values, std::int32_t layer, T fallback) {
    // The cast turns a negative layer into a huge index, which gives the fallback as well. With
    // values {51, 0}, layer 0 reads 51, layer 1 reads 0 and layer 2 gets the fallback.
    return static_cast<std::size_t>(layer) < values.size() ? values[static_cast<std::size_t>(layer)] : fallback;
}

} // namespace

const std::wstring ShapeBufferEncoder::ID = L"com.vorn.mox.codecs.ShapeBufferEncoder";

ShapeBufferEncoder::ShapeBufferEncoder(const std::wstring& id, const mox::AttributeMap* options,
                                       mox::Callbacks* callbacks)
    : common::EncoderBase<ShapeBufferEncoder>(id, options, callbacks) {
    // fetch and the preparation made in init both use these flags, so the two paths prepare
    // geometry alike. takeRecords reads just an instance's geometry and materials; with instancing
    // on, anything else it carried would be dropped there. The cast needs the option's numbers to
    // equal those of HoleProcessor::Action.
    flags.instancing(false)
        .mergeByMaterial(true)
        .triangulate(common::readBool(options, o::triangulateMeshesKey(), true))
        .processHoles(static_cast<moxx::HoleProcessor::Action>(common::getFacesWithHoles(options)))
        .mergeVertices(true)
        .processVertexNormals(moxx::VertexNormalProcessor::SET_MISSING_TO_FACE_NORMALS)
        .cleanupVertexNormals(true)
        .cleanupUVs(true)
        .cutoutTextures(true)
        .atlasAddWrapBorder(false);
    textureCache = std::make_unique<JPEGEncoderCache>(options);
}

// Defined here because the header only forward-declares JPEGEncoderCache, and destroying the
// unique_ptr needs the complete type.
ShapeBufferEncoder::~ShapeBufferEncoder() = default;

void ShapeBufferEncoder::init(moxx::GenerateContext& context) {
    const mox::AttributeMap* options = getOptions();
    layerUIDs = Options::readLayerUIDs(options);
    generateModels = Options::readGenerateModels(options);
    encodeInitialShapes = Options::readEncodeInitialShapes(options);
    featureGranularity = Options::readFeatureGranularity(options);
    emitReports = Options::readEmitReports(options);
    writeLog = common::readBool(options, o::writeLogKey(), false);
    // Bounds the factor even for options that were not validated: 0 becomes 0.00001 and 20000
    // becomes 10000.
    vertexScale = std::clamp(common::readFloat(options, o::globalScalingFactorKey(), 1.0), 0.00001, 10000.0);
    const std::wstring delimiter = common::readString(options, o::shapeNameDelimiterKey(), L"_");
    namePreparator.setDelimiter(delimiter);
    namespaceA = namePreparator.newNamespace();
    namespaceB = namePreparator.newNamespace();
    preparator = moxx::EncodePreparator::create(true, namePreparator, namespaceB, namespaceA, nullptr);
    preparator->setEncodeTasks(&context.getEncodeTasks());
    // One layer with leaf features switches preparation off for the whole run: featurePreparation
    // stays null and encode adds the leaves itself, even for layers with one feature per shape.
    if (std::find(featureGranularity.begin(), featureGranularity.end(),
                  std::int32_t{Options::FEATURE_PER_LEAF_SHAPE}) != featureGranularity.end())
        return;
    // A feature is fetched on the worker when nothing else is added to the preparator with it and
    // no statistics name its meshes and materials.
    std::vector<bool> fetchAhead(context.getInitialShapeCount(), false);
    for (std::size_t i = 0; i < fetchAhead.size() && !writeLog; ++i) {
        // An unknown layer falls back to layer 0 as in encode; the two must agree, or a shape
        // would be fetched ahead under another layer's settings.
        const std::int32_t layer = std::max(findLayerIndex(context, i), std::int32_t{0});
        fetchAhead[i] =
            layerValue(encodeInitialShapes, layer, std::int32_t{Options::SHAPE_NULL}) == Options::SHAPE_NULL &&
            layerValue(generateModels, layer, true);
    }
    // The false in BuildSettings asks for no statistics, which matches encode because no shape is
    // marked for fetching ahead while writeLog is set.
    featurePreparation = std::make_shared<const shapebuffer::FeaturePreparation>(
        preparator, flags, std::move(fetchAhead), delimiter, shapebuffer::BuildSettings{vertexScale, false});
    context.prepareAhead(featurePreparation);
}

void ShapeBufferEncoder::finish(moxx::GenerateContext&) {}

// The result indexes the per-layer option arrays. With layerUIDs {"a", "b"}, uid "b" gives 1 and
// "c" gives -1; among duplicate UIDs the first wins.
std::int32_t ShapeBufferEncoder::findLayerIndex(const moxx::GenerateContext& context,
                                                std::size_t initialShapeIndex) const {
    const mox::AttributeMap* attributes = context.getInitialShape(initialShapeIndex)->getAttributeMap();
    const std::wstring uid = common::readString(attributes, o::layerUIDKey(), L"");
    const auto it = std::find(layerUIDs.begin(), layerUIDs.end(), uid);
    return it == layerUIDs.end() ? -1 : static_cast<std::int32_t>(it - layerUIDs.begin());
}

// The initial shape's own geometry is added and fetched before the models' leaves, because both go
// through the one preparator and would otherwise end up in the same fetch.
void ShapeBufferEncoder::encode(moxx::GenerateContext& context, std::size_t initialShapeIndex) {
    const moxx::InitialShape* initialShape = context.getInitialShape(initialShapeIndex);
    auto* callbacks = dynamic_cast<mox::SimpleOutputCallbacks*>(getCallbacks());
    // Checked before anything is added, so a wrong or null callback object leaves the preparator
    // untouched.
    if (callbacks == nullptr)
        throw moxx::StatusException(mox::STATUS_ILLEGAL_CALLBACK_OBJECT);
    std::int32_t layer = findLayerIndex(context, initialShapeIndex);
    if (layer < 0) {
        moxx::LogDebug("layer of initial shape %d cannot be determined, trying to use settings of first layer") %
            initialShapeIndex;
        layer = 0;
    }
    const std::int32_t mode = layerValue(encodeInitialShapes, layer, std::int32_t{Options::SHAPE_NULL});
    if (mode != Options::SHAPE_NULL) {
        // Set before add, so that the flag holds even if add throws halfway; a successful fetch
        // clears it.
        preparatorHoldsLeaves = true;
        preparator->add(context.getCache(), initialShape, initialShapeIndex);
        encodeInitialShapeGeometry(*callbacks, initialShapeIndex, mode);
    }
    if (!layerValue(generateModels, layer, true))
        return;
    const std::int32_t granularity = layerValue(featureGranularity, layer, std::int32_t{Options::FEATURE_PER_SHAPE});
    std::shared_ptr<moxx::ReportingStrategy> strategy;
    // Without a strategy the reports stay null and writeFeature opens no report block. For leaf
    // features SUM_ONLY and FULL create the same accumulator; they differ for whole-shape
    // features.
    if (emitReports != Options::REPORTS_NONE) {
        if (granularity == Options::FEATURE_PER_LEAF_SHAPE)
            strategy = moxx::LeafShapeReportingStrategy::create(context, initialShapeIndex,
                                                                moxx::WriteFirstReportsAccumulator::create());
        else
            strategy = moxx::AllShapesReportingStrategy::create(context, initialShapeIndex,
                                                                emitReports == Options::REPORTS_SUM_ONLY
                                                                    ? moxx::SumReportsAccumulator::create()
                                                                    : moxx::SummarizingReportsAccumulator::create());
    }
    if (granularity != Options::FEATURE_PER_LEAF_SHAPE) {
        const std::shared_ptr<moxx::Reports> reports = strategy ? strategy->getReports() : nullptr;
        // Null when some layer uses leaf features. With featureGranularity {FEATURE_PER_SHAPE,
        // FEATURE_PER_LEAF_SHAPE}, a shape of layer 0 therefore adds its leaves below.
        if (featurePreparation) {
            encodePreparedFeature(context, *callbacks, initialShapeIndex, reports);
            return;
        }
        preparatorHoldsLeaves = true;
        common::addLeaves(context, initialShapeIndex, *preparator, nullptr);
        encodeFeature(*callbacks, *initialShape, initialShapeIndex, -1, reports);
        return;
    }
    // Each leaf is fetched before the next is added, which keeps it in a feature of its own. A
    // leaf with ID 7 is written as "7_model".
    const std::shared_ptr<moxx::LeafIterator> leaves = moxx::LeafIterator::create(context, initialShapeIndex);
    while (const std::shared_ptr<moxx::Shape> leaf = leaves->getNext()) {
        preparatorHoldsLeaves = true;
        preparator->add(context.getCache(), leaf, initialShape->getAttributeMap(), nullptr);
        const std::shared_ptr<moxx::Reports> reports =
            strategy ? strategy->getShapeReports(static_cast<std::uint32_t>(leaf->getID())) : nullptr;
        encodeFeature(*callbacks, *initialShape, initialShapeIndex, leaf->getID(), reports);
    }
}

namespace {

// Appends in pairs, so that entry i of both lists comes from the same instance; the multipatch
// builder receives the two together.
void takeRecords(const std::vector<moxx::EncodePreparator::FinalizedInstance>& instances,
                 shapebuffer::Geometries& geometries, shapebuffer::MaterialLists& materials) {
    for (const auto& instance : instances) {
        geometries.push_back(instance.getGeometry());
        materials.push_back(instance.getMaterials());
    }
}

} // namespace

void ShapeBufferEncoder::encodePreparedFeature(moxx::GenerateContext& context, mox::SimpleOutputCallbacks& callbacks,
                                               std::size_t initialShapeIndex,
                                               const std::shared_ptr<moxx::Reports>& reports) {
    const moxx::InitialShape& initialShape = *context.getInitialShape(initialShapeIndex);
    // The cast is unchecked: it relies on featurePreparation producing PreparedFeature objects.
    const auto feature = std::static_pointer_cast<shapebuffer::PreparedFeature>(
        context.takePrepared(*featurePreparation, initialShapeIndex));
    // Leftovers of a failed shape force a fetch here, because records made on the worker would not
    // include them. This branch returns before the captured messages, failure and records are
    // used.
    if (feature->leaves || preparatorHoldsLeaves) {
        // Fetched with what the preparator holds: the leaves as prepared, or walked again when the
        // worker added them to a preparator of its own.
        preparatorHoldsLeaves = true;
        if (feature->leaves)
            preparator->addPrepared(context.getCache(), *feature->leaves, initialShape.getAttributeMap(), nullptr);
        else
            common::addLeaves(context, initialShapeIndex, *preparator, nullptr);
        encodeFeature(callbacks, initialShape, initialShapeIndex, -1, reports);
        return;
    }
    // The worker's log messages come out ahead of the rethrow, so they appear with the shape they
    // belong to and before its error.
    moxx::LogCapture::replay(feature->messages);
    if (feature->failure)
        std::rethrow_exception(feature->failure);
    // Fetched on the worker but without built records: the instances are turned into records here,
    // using the encoder's texture cache.
    if (feature->records.empty() && !feature->empty) {
        shapebuffer::Geometries geometries;
        shapebuffer::MaterialLists materials;
        takeRecords(feature->instances, geometries, materials);
        writeFeature(callbacks, initialShape, initialShapeIndex, -1, reports, geometries, materials);
        return;
    }
    // A builder's failure surfaces when its record's turn comes: if record 1 failed, record 0 is
    // already written. The output can be moved out because writeFeature asks for each k once. An
    // empty feature does not call this, so it needs no records.
    writeFeature(callbacks, initialShape, initialShapeIndex, -1, reports, feature->empty, [&](std::size_t k) {
        shapebuffer::PreparedRecord& made = feature->records.at(k);
        if (made.failure)
            std::rethrow_exception(made.failure);
        return std::move(made.output);
    });
}

// Moves what the preparator holds into two parallel lists. If the fetch throws, the flag stays
// true, and the next shape is then fetched here instead of using its prepared records.
void ShapeBufferEncoder::fetch(mox::SimpleOutputCallbacks& callbacks, shapebuffer::Geometries& geometries,
                               shapebuffer::MaterialLists& materials) {
    std::vector<moxx::EncodePreparator::FinalizedInstance> instances;
    preparator->fetchFinalizedInstances(instances, flags, writeLog ? &callbacks : nullptr);
    // A failed fetch may keep what it had not taken yet.
    preparatorHoldsLeaves = false;
    takeRecords(instances, geometries, materials);
}

// A mode other than the two tested leaves record empty, and writeRecord then writes nothing.
// Unlike writeFeature, this method logs no warning for empty geometry.
void ShapeBufferEncoder::encodeInitialShapeGeometry(mox::SimpleOutputCallbacks& callbacks,
                                                    std::size_t initialShapeIndex, std::int32_t mode) {
    shapebuffer::Geometries geometries;
    shapebuffer::MaterialLists materials;
    fetch(callbacks, geometries, materials);
    const shapebuffer::BuildSettings settings{vertexScale, writeLog};
    shapebuffer::RecordOutput record;
    if (mode == Options::SHAPE_GENERAL_POLYGON)
        record = shapebuffer::buildPolygons(geometries, settings);
    else if (mode == Options::SHAPE_GENERAL_MULTIPATCH)
        record = shapebuffer::buildMultiPatch(geometries, materials, *textureCache, settings);
    writeRecord(callbacks, L"-1_initialshape", initialShapeIndex, record);
}

void ShapeBufferEncoder::encodeFeature(mox::SimpleOutputCallbacks& callbacks, const moxx::InitialShape& initialShape,
                                       std::size_t initialShapeIndex, std::int32_t shapeID,
                                       const std::shared_ptr<moxx::Reports>& reports) {
    shapebuffer::Geometries geometries;
    shapebuffer::MaterialLists materials;
    fetch(callbacks, geometries, materials);
    writeFeature(callbacks, initialShape, initialShapeIndex, shapeID, reports, geometries, materials);
}

void ShapeBufferEncoder::writeFeature(mox::SimpleOutputCallbacks& callbacks, const moxx::InitialShape& initialShape,
                                      std::size_t initialShapeIndex, std::int32_t shapeID,
                                      const std::shared_ptr<moxx::Reports>& reports,
                                      const shapebuffer::Geometries& geometries,
                                      const shapebuffer::MaterialLists& materials) {
    const shapebuffer::BuildSettings settings{vertexScale, writeLog};
    // Capturing by reference works because the overload called here runs the callback before it
    // returns. A record is built just before it is written.
    writeFeature(callbacks, initialShape, initialShapeIndex, shapeID, reports, geometries.empty(), [&](std::size_t k) {
        if (k == 0)
            return shapebuffer::buildMultiPatch(geometries, materials, *textureCache, settings);
        return k == 1 ? shapebuffer::buildPolylines(geometries, settings)
                      : shapebuffer::buildPoints(geometries, settings);
    });
}

void ShapeBufferEncoder::writeFeature(mox::SimpleOutputCallbacks& callbacks, const moxx::InitialShape& initialShape,
                                      std::size_t initialShapeIndex, std::int32_t shapeID,
                                      const std::shared_ptr<moxx::Reports>& reports, bool empty,
                                      const std::function<shapebuffer::RecordOutput(std::size_t)>& record) {
    // An empty feature gets neither reports nor entities, but the call returns normally, so later
    // leaves still run.
    if (empty) {
        moxx::LogWarning("No geometries have been generated, encoding is aborted.");
        return;
    }
    // Reports go out before the first entity is opened; a null shape name is passed as an empty
    // string.
    if (reports) {
        const wchar_t* name = initialShape.getName();
        callbacks.openLumoReportBlock(name != nullptr ? name : L"");
        common::forwardReports(callbacks, *reports, initialShapeIndex, shapeID);
        callbacks.closeLumoReportBlock();
    }
    // A whole-shape feature has shapeID -1 and is named "-1_model"; its records share that name.
    const std::wstring name = std::to_wstring(shapeID) + L"_model";
    // Multipatch, polylines, points.
    for (std::size_t k = 0; k < 3; ++k)
        writeRecord(callbacks, name, initialShapeIndex, record(k));
}

void ShapeBufferEncoder::writeRecord(mox::SimpleOutputCallbacks& callbacks, const std::wstring& name,
                                     std::size_t initialShapeIndex, const shapebuffer::RecordOutput& record) const {
    // An empty record opens no entity, so a feature may come out with fewer than three.
    if (record.bytes.empty())
        return;
    mox::Status status = mox::STATUS_OK;
    const std::uint64_t handle =
        callbacks.open(ID.c_str(), mox::CT_GEOMETRY, name.c_str(), mox::SimpleOutputCallbacks::SE_NATIVE,
                       mox::SimpleOutputCallbacks::OPENMODE_ALWAYS, &status);
    if (status != mox::STATUS_OK)
        throw moxx::StatusException(status);
    status = callbacks.write(handle, record.bytes.data(), record.bytes.size());
    if (status != mox::STATUS_OK) {
        // The status of this close is dropped so that the write's error is the one thrown.
        callbacks.close(handle, &initialShapeIndex, 1);
        throw moxx::StatusException(status);
    }
    // Statistics refer to the open handle, so they must precede the close.
    if (writeLog)
        for (const auto& statistics : record.statistics)
            callbacks.logStats(handle, &initialShapeIndex, 1, statistics.kind, statistics.map.get());
    status = callbacks.close(handle, &initialShapeIndex, 1);
    if (status != mox::STATUS_OK)
        throw moxx::StatusException(status);
}

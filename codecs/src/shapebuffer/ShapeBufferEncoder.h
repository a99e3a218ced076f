#pragma once

#include "common/EncoderBase.h"
#include "moxx/EncodePreparator.h"
#include "moxx/NamePreparator.h"
#include "shapebuffer/RecordBuilders.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mox {
class SimpleOutputCallbacks;
}
namespace moxx {
class Reports;
}
class JPEGEncoderCache;
namespace shapebuffer {
class FeaturePreparation;
}

// Writes each initial shape's models (one feature for the whole initial shape or one per leaf)
// and optionally its own geometry as shape buffer records, one output entity per record: a
// multipatch record with material blocks and embedded JPGA textures, a polyline record and a
// point record per feature, named "<shape id>_model" ("-1_initialshape" for the initial shape's
// geometry), plus the feature's rule reports. Per-layer settings follow "/enc/layerUID".
class ShapeBufferEncoder final : public common::EncoderBase<ShapeBufferEncoder> {
public:
    static const std::wstring ID;

    ShapeBufferEncoder(const std::wstring& id, const mox::AttributeMap* options, mox::Callbacks* callbacks);
    ~ShapeBufferEncoder() override;

    void init(moxx::GenerateContext& context) override;
    using common::EncoderBase<ShapeBufferEncoder>::encode;
    void encode(moxx::GenerateContext& context, std::size_t initialShapeIndex) override;
    void finish(moxx::GenerateContext& context) override;

    // The position of the initial shape's "/enc/layerUID" in "layerUID", or -1.
    std::int32_t findLayerIndex(const moxx::GenerateContext& context, std::size_t initialShapeIndex) const;
    const JPEGEncoderCache& getTextureCache() const { return *textureCache; }

private:
    void encodeInitialShapeGeometry(mox::SimpleOutputCallbacks& callbacks, std::size_t initialShapeIndex,
                                    std::int32_t mode);
    void encodeFeature(mox::SimpleOutputCallbacks& callbacks, const moxx::InitialShape& initialShape,
                       std::size_t initialShapeIndex, std::int32_t shapeID,
                       const std::shared_ptr<moxx::Reports>& reports);
    // The feature of a whole initial shape prepared ahead: its records as fetched on the worker,
    // or its leaves added here and fetched.
    void encodePreparedFeature(moxx::GenerateContext& context, mox::SimpleOutputCallbacks& callbacks,
                               std::size_t initialShapeIndex, const std::shared_ptr<moxx::Reports>& reports);
    void fetch(mox::SimpleOutputCallbacks& callbacks, shapebuffer::Geometries& geometries,
               shapebuffer::MaterialLists& materials);
    // The records of one feature from its fetched instances.
    void writeFeature(mox::SimpleOutputCallbacks& callbacks, const moxx::InitialShape& initialShape,
                      std::size_t initialShapeIndex, std::int32_t shapeID,
                      const std::shared_ptr<moxx::Reports>& reports, const shapebuffer::Geometries& geometries,
                      const shapebuffer::MaterialLists& materials);
    // The warning of an empty feature, or its reports and its records 0 (multipatch), 1
    // (polylines) and 2 (points), each asked for when its turn comes.
    void writeFeature(mox::SimpleOutputCallbacks& callbacks, const moxx::InitialShape& initialShape,
                      std::size_t initialShapeIndex, std::int32_t shapeID,
                      const std::shared_ptr<moxx::Reports>& reports, bool empty,
                      const std::function<shapebuffer::RecordOutput(std::size_t)>& record);
    // One entity for a non-empty record: open, write, statistics, close; a failed open, write or
    // close throws StatusException with the callbacks' status (the entity closed first).
    void writeRecord(mox::SimpleOutputCallbacks& callbacks, const std::wstring& name, std::size_t initialShapeIndex,
                     const shapebuffer::RecordOutput& record) const;

    moxx::EncodePreparator::PreparationFlags flags;
    // Borrowed by the preparator, so declared (and destroyed) before it.
    moxx::DefaultNamePreparator namePreparator{L"_", L"_"};
    moxx::NamePreparator::NamespaceInfoPtr namespaceA;
    moxx::NamePreparator::NamespaceInfoPtr namespaceB;
    std::shared_ptr<moxx::EncodePreparator> preparator;
    // The leaves of each shape worked out on the worker that derived it (and its feature fetched
    // there when it can be); none when a layer's features are single leaves, which are added and
    // fetched one by one.
    std::shared_ptr<const shapebuffer::FeaturePreparation> featurePreparation;
    // Something was added to the preparator and not fetched yet: a failed shape's leaves, which
    // the next fetch takes with its own.
    bool preparatorHoldsLeaves = false;
    double vertexScale = 1.0;
    std::unique_ptr<JPEGEncoderCache> textureCache;
    std::vector<std::wstring> layerUIDs;
    std::vector<bool> generateModels;
    std::vector<std::int32_t> encodeInitialShapes;
    std::vector<std::int32_t> featureGranularity;
    std::int32_t emitReports = 2;
    bool writeLog = false;
};

#pragma once

#include "common/EncoderBase.h"
#include "moxx/MOXUtils.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class VistelObjectEncoder;
class VistelGeometryStats;
class VistelDocumentSink;
namespace common {
class DeflatePieces;
}
namespace moxx {
class EncodeTasks;
}

// One layer of the scene, from element i of the per-layer options.
struct VistelLayer {
    std::wstring uid;
    bool enabled = true;
    std::wstring name;
    std::wstring group;
    std::int32_t state = 0;
    std::int32_t interaction = 0;
    std::int32_t metadata = 3;
    std::int32_t textureEncoding = 2;
    double textureQuality = 1.0;
    std::int32_t textureCompression = 9;
    double textureScaling = 1.0;
    std::int32_t textureMaxDimension = 2048;
    std::vector<double> translation{0.0, 0.0, 0.0};
    std::int32_t shapeCount = 0;

    // group + "." + name, or the name alone without a group.
    std::wstring displayName() const { return group.empty() ? name : group + L"." + name; }
};

struct VistelSceneSettings {
    std::wstring applicationString;
    std::wstring baseName = L"base_name";
    std::int32_t wkid = 0;
    bool geometryBase64 = true;
    double vertexPrecision = 0.001;
    double normalPrecision = 0.001;
    double texcoordPrecision = 0.0001;
    bool includeMaterials = true;
    bool compression = true;
    std::wstring shapeNameDelimiter = L"_";
    bool skipExisting = false;
    std::wstring initialCameraName = L"Perspective";
    bool writeLog = false;
    std::vector<VistelLayer> layers;
    std::vector<std::int32_t> layerOfShape;
};

// Writes all initial shapes of a generate call as one scene (".tfs"), sorted into layers by their
// "/enc/layerUID": an inner object encoder collects the records, finish lays them out as one JSON
// document, gzip-compressed unless "compression" is false.
class VistelEncoder final : public common::EncoderBase<VistelEncoder> {
public:
    VistelEncoder(const std::wstring& id, const mox::AttributeMap* options, mox::Callbacks* callbacks);
    ~VistelEncoder() override;

    void init(moxx::GenerateContext& context) override;
    bool validate(moxx::GenerateContext& context, std::size_t initialShapeIndex) const override;
    using common::EncoderBase<VistelEncoder>::encode;
    void encode(moxx::GenerateContext& context, std::size_t initialShapeIndex) override;
    void finish(moxx::GenerateContext& context) override;

    const VistelSceneSettings* getSettings() const { return settings.get(); }
    const std::shared_ptr<VistelObjectEncoder>& getObjectEncoder() const { return objectEncoder; }

    // Reads the scene options and layers (precisions and per-layer values clamped).
    static void readSettings(const mox::AttributeMap* options, VistelSceneSettings& out);

private:
    struct Bookkeeping;
    void writeDocument(mox::SimpleOutputCallbacks& callbacks, Bookkeeping& books, VistelDocumentSink& sink);
    void applyLayerTextureSettings(const VistelLayer& layer);
    void writeOutput(mox::SimpleOutputCallbacks& callbacks, const std::string& bytes, const Bookkeeping& books);

    std::unique_ptr<VistelSceneSettings> settings;
    moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> objectOptions;
    std::shared_ptr<VistelObjectEncoder> objectEncoder;
};

// The whole text as one gzip member at zlib's default level, no name, time stamp 0, OS 255,
// compressed on the calling thread.
std::string gzipCompress(const std::string& text);

// Takes the scene document as it is made, so that neither the whole text nor a copy of it is held:
// kept as it comes, or compressed in pieces into the bytes gzipCompress gives for the whole, the
// same whichever threads the tasks run them on.
class VistelDocumentSink {
public:
    VistelDocumentSink(bool compress, moxx::EncodeTasks& tasks);
    ~VistelDocumentSink();
    VistelDocumentSink(const VistelDocumentSink&) = delete;
    VistelDocumentSink& operator=(const VistelDocumentSink&) = delete;

    // On the calling thread only.
    void write(const char* bytes, std::size_t size);
    // Runs piece(0) ... piece(count - 1) on the tasks beside the compression of what was written.
    void runBeside(std::size_t count, const std::function<void(std::size_t)>& piece);
    // The document's bytes; nothing is written after this.
    std::string finish();

private:
    moxx::EncodeTasks& tasks;
    // Made before the compressor, which writes into it.
    std::string bytes;
    std::unique_ptr<common::DeflatePieces> gzip;
};

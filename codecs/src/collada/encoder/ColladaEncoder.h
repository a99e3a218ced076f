#pragma once

#include "collada/encoder/ColladaEncodeState.h"
#include "common/EncoderBase.h"

#include <cstdint>
#include <memory>
#include <string>

namespace mox {
class AttributeMapBuilder;
class InitialShape;
class SimpleOutputCallbacks;
} // namespace mox
namespace moxx {
class EncodeOptionsAnnotator;
}

// Writes generated models as COLLADA 1.4.1 or 1.5.0 documents through the output callbacks.
//
// encode walks the leaf shapes of each initial shape into the encode preparator (the initial
// shape's own geometry instead when its derivation fails and "errorFallback" allows it) and
// writes a document per initial shape (START_SHAPE) or once the preparator's estimate and what
// was fetched before reach the budget (MEMORY_BUDGET); finish writes what is still pending.
//
// The packaged stream writer writes only to a named file, so each document goes to an unlinked
// temporary file reached through /proc/self/fd; once the writer is done, the bytes are handed to
// the callbacks. No named file exists at any point.
class ColladaEncoder final : public common::EncoderBase<ColladaEncoder> {
public:
    // Hands the bytes of a finished temporary document to the callbacks' write in 1 MiB blocks.
    // The operations mirror the stream writer's buffer flushers; marks are not supported.
    class SimpleOutputCallbackBufferFlusher;

    ColladaEncoder(const std::wstring& id, const mox::AttributeMap* options, mox::Callbacks* callbacks);
    ~ColladaEncoder() override;

    void init(moxx::GenerateContext& context) override;
    using common::EncoderBase<ColladaEncoder>::encode;
    void encode(moxx::GenerateContext& context, std::size_t initialShapeIndex) override;
    void finish(moxx::GenerateContext& context) override;

    // Starts an export without a generate context (init does this too).
    void beginExport();
    // Writes one document of the state's groups, named after the initial shape under
    // START_SHAPE (null counts as empty), by the document counter under MEMORY_BUDGET; the groups,
    // the written-shape list and the fetched bytes are reset on every way out.
    void writeDocument(const std::string* initialShapeName);
    ColladaEncodeState* state() { return encodeState.get(); }

    static void buildDefaultOptions(mox::AttributeMapBuilder& builder);
    static void annotateOptions(moxx::EncodeOptionsAnnotator& annotator);

    // The two halves of a document, written through the state's stream writer: materials,
    // effects and images (exporting textures), then geometries, the visual scene and the scene.
    static void writeMaterialLibraries(ColladaEncodeState& state, mox::SimpleOutputCallbacks& callbacks);
    static void writeGeometryAndScene(ColladaEncodeState& state, mox::SimpleOutputCallbacks& callbacks);

private:
    mox::SimpleOutputCallbacks& outputCallbacks() const;
    // Walks the leaves of the initial shape into the preparator here, each with its reports when
    // they are asked for; true when a leaf was added.
    bool addLeavesWithReports(moxx::GenerateContext& context, std::size_t initialShapeIndex);
    void fetchInstances(const mox::InitialShape* initialShape);
    void writeDocumentContent(mox::SimpleOutputCallbacks& callbacks);
    // Writes the document into a temporary file and forwards it to the open entity.
    void writeAndForward(mox::SimpleOutputCallbacks& callbacks, const std::wstring& fileName);

    std::unique_ptr<ColladaEncodeState> encodeState;
};

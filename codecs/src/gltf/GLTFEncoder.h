#pragma once

#include "common/EncoderBase.h"
#include "gltf/GLTFDocument.h"
#include "gltf/GLTFEncoderGeometry.h"
#include "gltf/GLTFEncoderOptions.h"
#include "gltf/GLTFExportStatistics.h"

#include "moxx/EncodePreparator.h"
#include "moxx/Material.h"
#include "moxx/NamePreparator.h"
#include "moxx/Texture.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fx::gltf {
struct BufferBytes;
}
namespace mox {
class SimpleOutputCallbacks;
}
namespace moxx {
class EncodeTasks;
class Geometry;
class Mesh;
class ShapePreparation;
} // namespace moxx

// Equal contents are one key; an empty pointer comes before every content.
struct ContentPointerLess {
    template <typename T> bool operator()(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) const {
        if (!a || !b)
            return !a && b;
        return *a < *b;
    }
};

// Writes generated models as glTF 2.0 documents: GLB (geometry and PNG images in the binary
// chunk), or JSON text with one .bin file and PNG image files beside it.
//
// encode collects the leaf shapes of each initial shape in the encode preparator (the initial
// shape's own geometry when its derivation fails and "errorFallback" allows it) and writes a
// document per initial shape (START_SHAPE) or once the preparator's estimate of its distinct
// geometry reaches the memory budget; finish writes what is still pending. Assets met more than
// once are written once and instanced through node matrices.
class GLTFEncoder final : public common::EncoderBase<GLTFEncoder> {
public:
    struct Prototype {
        std::shared_ptr<moxx::Geometry> geometry;
        std::int32_t node = -1;
        // Per mesh of the geometry: the child node that holds it and its statistics row, or -1
        // for a mesh without faces, which has neither.
        std::vector<std::int32_t> childOfMesh;
        std::vector<std::size_t> rowOfMesh;
    };

    struct State {
        GLTFExportOptions options;
        moxx::DefaultNamePreparator names{L"_", L"_"};
        // Drawn in this order; the preparator names materials and meshes in the first two.
        enum NamespaceSlot { NS_MATERIALS = 0, NS_MESHES = 1, NS_DOCUMENTS = 2, NS_BUFFERS = 3, NS_IMAGES = 4 };
        moxx::NamePreparator::NamespaceInfoPtr namespaces[5];
        // Borrows the name preparator above, so it is declared (and destroyed) after it.
        std::shared_ptr<moxx::EncodePreparator> preparator;
        // Works out each initial shape's leaves on the worker that derived them (null without a
        // generate context).
        std::shared_ptr<const moxx::ShapePreparation> leafPreparation;
        // Where the vertex streams are written: the request's threads, or the calling thread
        // without a generate context.
        moxx::EncodeTasks* tasks = nullptr;
        bool nothingPending = true;
        std::vector<std::size_t> pendingIndices;
        std::uint32_t fileCount = 0;

        // The document being written.
        mox::SimpleOutputCallbacks* output = nullptr;
        std::optional<std::wstring> initialShapeName;
        std::map<std::shared_ptr<moxx::Material>, std::int32_t, ContentPointerLess> materials;
        std::map<const moxx::Geometry*, Prototype> prototypes;
        std::map<std::shared_ptr<moxx::Texture>, std::int32_t, ContentPointerLess> textures;
        std::unique_ptr<GLTFExportStatistics> statistics;
        // The bytes of the document's buffer.
        std::unique_ptr<GLTFVertexStreams> streams;
    };

    GLTFEncoder(const std::wstring& id, const mox::AttributeMap* options, mox::Callbacks* callbacks);
    ~GLTFEncoder() override;

    void init(moxx::GenerateContext& context) override;
    using common::EncoderBase<GLTFEncoder>::encode;
    void encode(moxx::GenerateContext& context, std::size_t initialShapeIndex) override;
    void finish(moxx::GenerateContext& context) override;

    // Starts an export without a generate context (init does this too).
    void beginExport();
    const State* state() const { return exportState.get(); }

    // GLTFEncoderMaterials.cpp: metallic-roughness materials with merged PNG images; a texture
    // equal in content to one already in the document is that one.
    std::int32_t addMaterial(const std::shared_ptr<moxx::Material>& material, fx::gltf::Document& document);
    std::int32_t addTexture(const std::shared_ptr<moxx::Texture>& texture, fx::gltf::Document& document);
    // The PNG file bytes of the texture.
    static std::vector<std::uint8_t> encodeTextureAsPNG(const std::shared_ptr<moxx::Texture>& texture);
    // The image name behind a texture index; "" for a negative index.
    static std::wstring textureImageName(const fx::gltf::Document& document, std::int32_t textureIndex);

    // Prepares what was collected and writes one document; the name is the initial shape's for
    // START_SHAPE, none from finish.
    void writeDocument(const std::wstring* initialShapeName);

private:
    void readOptions();
    // Forgets everything of the document being written.
    void endDocument();
    void clearCollection();
    // Every distinct material of the instances once, or one default material without materials.
    void translateMaterials(const std::vector<moxx::EncodePreparator::FinalizedInstance>& instances,
                            fx::gltf::Document& document);
    // The instance's node under the scene with a child node per mesh that has faces; an asset met
    // before in the document gets children over its meshes instead of vertex data of its own.
    void addInstanceNodes(const moxx::EncodePreparator::FinalizedInstance& instance, fx::gltf::Document& document);
    std::int32_t addMeshNode(const moxx::Mesh& mesh, const std::shared_ptr<moxx::Material>& material,
                             fx::gltf::Document& document);
    std::wstring documentName(const std::wstring& suffix, const moxx::NamePreparator::NamespaceInfoPtr& ns);

    std::int32_t addImage(fx::gltf::Document& document, const std::vector<std::uint8_t>& bytes);
    // The callbacks of the document being written, else the encoder's as output callbacks.
    mox::SimpleOutputCallbacks& output();

    // GLTFEncoderOutput.cpp: the blocks of one document through the host's output callbacks.
    void writeBufferFiles(fx::gltf::Document& document, bool isGLB);
    // Buffer 0 of the document being written: the vertex streams' block.
    fx::gltf::BufferBytes firstBufferBytes() const;
    void writeImageFile(fx::gltf::Image& image, const std::wstring& name, const std::vector<std::uint8_t>& bytes);
    void writeDocumentFile(const fx::gltf::Document& document, const mox::AttributeMap* geometryReport,
                           const mox::AttributeMap* materialReport, bool isGLB);
    // The handle of the opened block, or none when the file exists and is to be skipped.
    std::optional<std::uint64_t> openBlock(mox::ContentType type, const std::wstring& name, bool isImage);
    void writeBlock(std::uint64_t handle, const std::wstring& name, const std::uint8_t* bytes, std::size_t size);
    void closeBlock(std::uint64_t handle, const std::wstring& name, bool withIndices);

    std::unique_ptr<State> exportState;
};

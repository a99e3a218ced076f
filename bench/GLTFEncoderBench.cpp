// The glTF encoder: the vertex streams of a million triangles saved as GLB and as glTF text with
// its buffer into memory callbacks, and one document of 1,000 materials over 200 textures of
// 256 x 256 (the PNG encoding of material translation, and the saving of the document, apart).

#include "ByteCountingOutput.h"
#include "Registration.h"
#include "gltf/GLTFContainer.h"
#include "gltf/GLTFEncoder.h"
#include "gltf/GLTFEncoderGeometry.h"
#include "mox/AttributeMap.h"
#include "mox/EncoderInfo.h"
#include "mox/Extensions.h"
#include "mox/Init.h"
#include "moxx/EncodeTasks.h"
#include "moxx/ExtensionManager.h"
#include "moxx/MaterialBuilder.h"
#include "moxx/Mesh.h"
#include "moxx/MeshBuilder.h"
#include "moxx/TextureBuilder.h"
#include "moxx/URI.h"
#include "testsupport/AcceptingCallbacks.h"

#include <benchmark/benchmark.h>

namespace {

// Measures three stages of glTF export separately. The geometry benchmark collects a mesh's vertex
// streams, then writes them with a small document around them, either as one GLB or as a buffer
// followed by JSON. The material benchmarks share MaterialExport, which sets up an encoder with
// validated default options: one times the translation of materials into a document, the other
// translates once and times only the saving. Output goes to a ByteCountingOutput that lives across
// iterations, so its byte count is already the total for the run.
const wchar_t* const GLTF = L"com.vorn.mox.codecs.GLTFEncoder";

void startCodecs() {
    // Another benchmark may have started the library already; then this changes nothing.
    static const bool started = [] {
        mox::init(nullptr, 0, mox::LOG_NONE);
        // Registration follows init and has to precede the lookup of the encoder by its id in
        // MaterialExport.
        codecs::registerFactories(*moxx::ExtensionManager::instance(), codecs::registrationList());
        return true;
    }();
    (void)started;
}

// A grid of triangles, two per cell, with one normal and texture coordinates per vertex.
std::shared_ptr<moxx::Mesh> triangleGrid(std::size_t triangles) {
    // Here side counts cells, and the loops below run to side inclusive to make the extra row and
    // column of vertices. A request for 1,000,000 triangles ends at 708 cells and 1,002,528
    // triangles.
    std::size_t side = 1;
    while (2 * side * side < triangles)
        ++side;
    moxx::MeshBuilder mesh;
    std::vector<double> positions;
    std::vector<double> normals;
    std::vector<double> uvs;
    for (std::size_t y = 0; y <= side; ++y)
        for (std::size_t x = 0; x <= side; ++x) {
            // The grid lies in the plane y = 0, with its rows along z, which is why every normal
            // is (0, 1, 0).
            positions.insert(positions.end(), {x * 0.37, 0.0, y * 0.41});
            normals.insert(normals.end(), {0.0, 1.0, 0.0});
            uvs.insert(uvs.end(), {double(x) / double(side), double(y) / double(side)});
        }
    mesh.addVertexCoords(positions);
    mesh.addNormalCoords(normals);
    mesh.addUVCoords(0, uvs);
    // The number of vertices in a row, and so the step from a vertex to the one in the next row.
    const auto row = static_cast<std::uint32_t>(side + 1);
    for (std::uint32_t y = 0; y < side; ++y)
        for (std::uint32_t x = 0; x < side; ++x)
            for (const std::vector<std::uint32_t>& face :
                 {std::vector<std::uint32_t>{y * row + x, (y + 1) * row + x + 1, y * row + x + 1},
                  std::vector<std::uint32_t>{y * row + x, (y + 1) * row + x, (y + 1) * row + x + 1}}) {
                // Positions, normals and texture coordinates were added in the same vertex order,
                // so one index list serves all three. Both triangles are wound to face +y, in line
                // with the normals: in the first cell of a 708-cell grid they are 0, 710, 1 and 0,
                // 709, 710.
                const std::size_t f = mesh.addFace();
                mesh.setFaceVertexIndices(f, face);
                mesh.setFaceNormalIndices(f, face);
                mesh.setFaceUVIndices(f, 0, face);
            }
    return mesh.createSharedAndReset();
}

// The document of one mesh as the encoder assembles it, its buffer's bytes in the streams.
fx::gltf::Document meshDocument(const moxx::Mesh& mesh, GLTFVertexStreams& streams) {
    fx::gltf::Document document;
    // Scene, node, mesh, primitive, material and buffer are created first because streams.add is
    // given a reference to the primitive and needs it in place. The indices chain them together:
    // scene 0 to node 0 to mesh 0.
    document.scenes.emplace_back();
    document.scene = 0;
    document.scenes[0].nodes.push_back(0);
    document.nodes.emplace_back();
    document.nodes[0].mesh = 0;
    document.meshes.emplace_back();
    document.meshes[0].primitives.emplace_back();
    document.materials.emplace_back();
    document.buffers.emplace_back();
    streams.add(mesh, document, document.meshes[0].primitives[0]);
    // Runs after add has collected the mesh, and on the calling thread, so no worker threads enter
    // the measurement. The bytes stay in streams, which must outlive any later writing of the
    // returned document.
    streams.write(moxx::EncodeTasks::onCallingThread(), document);
    return document;
}

void BM_GLTFWriteMillionTriangles(benchmark::State& state) {
    startCodecs();
    const bool glb = state.range(0) == 1;
    const std::shared_ptr<moxx::Mesh> grid = triangleGrid(1000000);
    ByteCountingOutput output;
    for (auto _ : state) {
        // New streams for each pass, so the time covers collecting the vertices as well as writing
        // the file.
        GLTFVertexStreams streams;
        fx::gltf::Document document = meshDocument(*grid, streams);
        // Points into streams rather than copying, which is why streams is declared in the same
        // loop body and outlives both writers.
        const fx::gltf::BufferBytes bytes{streams.data(), streams.size()};
        if (glb) {
            fx::gltf::writeDocumentBinary(document, output, 1, &bytes);
        } else {
            output.write(1, bytes.data, bytes.size);
            // A buffer outside the JSON is found through its URI. The GLB branch sets none,
            // because there the buffer is the file's own binary chunk.
            document.buffers[0].uri = "base_name_0.bin";
            fx::gltf::writeDocumentText(document, output, 1, &bytes);
        }
    }
    // No multiplication by the iteration count: output was created outside the loop and has added
    // up every pass.
    state.SetBytesProcessed(static_cast<std::int64_t>(output.bytes));
    state.SetLabel(glb ? "GLB" : "glTF text with .bin");
}
BENCHMARK(BM_GLTFWriteMillionTriangles)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// 1,000 materials, each with one of 200 colour maps of 256 x 256 and a colour of its own.
std::vector<std::shared_ptr<moxx::Material>> texturedMaterials() {
    std::vector<std::shared_ptr<moxx::Texture>> textures;
    for (std::uint32_t t = 0; t < 200; ++t) {
        auto* pixels = new std::uint8_t[256 * 256 * 3];
        // Gives each texture different pixels. The offset t * 13 differs modulo 256 for all 200
        // values of t, because 13 is odd: texture 0 starts 0, 7, 14 and texture 1 starts 13, 20,
        // 27.
        for (std::uint32_t i = 0; i < 256 * 256 * 3; ++i)
            pixels[i] = static_cast<std::uint8_t>((i * 7 + t * 13) & 0xff);
        moxx::TextureBuilder builder;
        textures.push_back(builder.createTexture(moxx::URI::create(L"zip:/bench/t" + std::to_wstring(t) + L".raw"), 256,
                                                 256, moxx::Texture::RGB8, pixels));
    }
    std::vector<std::shared_ptr<moxx::Material>> materials;
    for (std::size_t m = 0; m < 1000; ++m) {
        moxx::MaterialBuilder builder;
        builder.setString(L"name", L"m" + std::to_wstring(m));
        // Red takes ten values, 0.0 to 0.9. As 200 is a multiple of 10, the five materials that
        // share a texture also share a colour and differ by name: materials 3, 203, 403, 603 and
        // 803 all have texture 3 and red 0.3.
        builder.setFloatArray(L"diffuseColor", {double(m % 10) / 10.0, 0.5, 0.25});
        const auto& texture = textures[m % textures.size()];
        builder.setTexture(L"diffuseMap", texture, texture->getURI()->getWideString());
        materials.push_back(builder.createShared());
    }
    return materials;
}

struct MaterialExport {
    // The encoder is constructed with pointers to the options and to this output. Members are
    // destroyed in reverse order, so declaring it last makes it go first, while both are still
    // there.
    ByteCountingOutput output;
    moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> options;
    std::unique_ptr<GLTFEncoder> encoder;

    MaterialExport() {
        startCodecs();
        const mox::EncoderInfo* info = mox::createEncoderInfo(GLTF);
        moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> none(mox::AttributeMapBuilder::create());
        const moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> requested(none->createAttributeMap());
        const mox::AttributeMap* validated = nullptr;
        info->createValidatedOptionsAndStates(requested.get(), &validated);
        info->destroy();
        // Takes ownership of the validated map, which has to last as long as the encoder. The info
        // object is no longer needed by then and has been destroyed by hand.
        options = moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>(validated);
        encoder = std::make_unique<GLTFEncoder>(GLTF, options.get(), &output);
    }

    fx::gltf::Document translate(const std::vector<std::shared_ptr<moxx::Material>>& materials) {
        // Opens a new export on the same encoder for each call, ahead of the first addMaterial;
        // the document starts empty as well.
        encoder->beginExport();
        fx::gltf::Document document;
        for (const auto& material : materials)
            encoder->addMaterial(material, document);
        return document;
    }
};

void BM_GLTFTranslateThousandMaterials(benchmark::State& state) {
    MaterialExport e;
    // Building the textures and materials stays outside the loop, so only their translation is
    // timed.
    const auto materials = texturedMaterials();
    for (auto _ : state)
        benchmark::DoNotOptimize(e.translate(materials));
}
BENCHMARK(BM_GLTFTranslateThousandMaterials)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GLTFSaveThousandMaterials(benchmark::State& state) {
    MaterialExport e;
    // Translated once and then only read, so the loop saves an identical document every time and
    // the cost of encoding the images is left out.
    const fx::gltf::Document document = e.translate(texturedMaterials());
    for (auto _ : state)
        fx::gltf::writeDocumentBinary(document, e.output, 1);
    state.SetBytesProcessed(static_cast<std::int64_t>(e.output.bytes));
}
BENCHMARK(BM_GLTFSaveThousandMaterials)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

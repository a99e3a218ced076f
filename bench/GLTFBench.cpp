// The glTF codec: decoding a GLB of a million triangles, one mesh placed by 10,000 nodes, and
// saving a million-triangle document as GLB.

#include "GLTFDocumentBuilding.h"
#include "gltf/GLTFContainer.h"
#include "gltf/GLTFDecoder.h"
#include "mox/Callbacks.h"
#include "mox/Init.h"
#include "moxx/Content.h"
#include "testsupport/AcceptingCallbacks.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <sstream>

namespace {

using namespace fx::gltf;
using codecstest::addAccessor;
using codecstest::appendView;

// Times the glTF decoder and the GLB writer on grids made in memory. gridDocument builds a
// document with one mesh and any number of nodes placing it, glbBytes turns it into a file image
// through MemoryOutput, and decodeGLB feeds that image to one GLTFDecoder again and again. The
// save benchmark skips the decoder and writes the same kind of document repeatedly. Documents and
// file images are made ahead of the timing loops, and the library must be started before a decoder
// is created, which decodeGLB sees to.
void startLibrary() {
    // Another benchmark may have started the library already; then this call changes nothing.
    static const bool started = [] {
        mox::init(nullptr, 0, mox::LOG_NONE);
        return true;
    }();
    (void)started;
}

// Output callbacks that keep the bytes written.
class MemoryOutput : public testsupport::AcceptingCallbacks<mox::SimpleOutputCallbacks> {
public:
    // Holds everything written, whatever the handle, in order of arrival; it therefore suits a
    // single open stream.
    std::string bytes;
    // Writes only ever append, and seek leaves the position alone, so callers are told not to rely
    // on seeking.
    bool supportsSeeking() const override { return false; }
    std::uint64_t open(const wchar_t*, mox::ContentType, const wchar_t*, StringEncoding, OpenMode,
                       mox::Status* status) override {
        *status = mox::STATUS_OK;
        return 1;
    }
    mox::Status write(std::uint64_t, const std::uint8_t* data, std::size_t size) override {
        bytes.append(reinterpret_cast<const char*>(data), size);
        return mox::STATUS_OK;
    }
    mox::Status writeString(std::uint64_t, const wchar_t*) override { return mox::STATUS_OK; }
    mox::Status seek(std::uint64_t, std::int64_t, SeekOrigin) override { return mox::STATUS_OK; }
    std::uint64_t tell(std::uint64_t, mox::Status* status) override {
        *status = mox::STATUS_OK;
        // With appending as the only way to write, the position is always the number of bytes
        // held.
        return bytes.size();
    }
    mox::Status close(std::uint64_t, const std::size_t*, std::size_t) override { return mox::STATUS_OK; }
};

// A square grid of at least the given number of triangles, two per cell, as one indexed mesh
// placed by nodeCount children of one root node.
Document gridDocument(std::size_t triangles, std::size_t nodeCount = 1) {
    // Finds the smallest square that reaches the requested count. For 1,000,000 triangles, 707
    // cells a side give 999,698, so it stops at 708 with 1,002,528; for 2 it stays at 1.
    std::size_t cells = 1;
    while (2 * cells * cells < triangles)
        ++cells;
    // There is one more vertex than cells along each side, so 708 cells need 709 x 709 = 502,681
    // vertices.
    const std::size_t side = cells + 1;
    std::vector<float> positions;
    positions.reserve(side * side * 3);
    for (std::size_t y = 0; y < side; ++y)
        for (std::size_t x = 0; x < side; ++x)
            positions.insert(positions.end(), {float(x), float(y), 0.0f});
    std::vector<std::uint32_t> indices;
    indices.reserve(cells * cells * 6);
    for (std::size_t y = 0; y < cells; ++y)
        for (std::size_t x = 0; x < cells; ++x) {
            const auto a = static_cast<std::uint32_t>(y * side + x);
            const auto b = a + 1, c = a + static_cast<std::uint32_t>(side), d = c + 1;
            // Splits the cell along the diagonal from a to d, both halves counter-clockwise seen
            // from +z. A grid of one cell has a side of 2 and gives 0, 1, 3 and 0, 3, 2.
            indices.insert(indices.end(), {a, b, d, a, d, c});
        }
    Document document;
    // The buffer exists before the views are appended. A GLB keeps its binary chunk as the first
    // buffer, and this document has no other.
    document.buffers.resize(1);
    Primitive primitive;
    const auto target = BufferView::TargetType::None;
    // The accessor counts whole Vec3 elements, not floats, hence side * side. The index accessor
    // below counts single indices, three per triangle.
    primitive.attributes["POSITION"] = addAccessor(document, appendView(document, positions, target),
                                                   Accessor::ComponentType::Float, Accessor::Type::Vec3,
                                                   static_cast<std::uint32_t>(side * side));
    primitive.indices = static_cast<std::int32_t>(addAccessor(document, appendView(document, indices, target),
                                                              Accessor::ComponentType::UnsignedInt,
                                                              Accessor::Type::Scalar,
                                                              static_cast<std::uint32_t>(indices.size())));
    Mesh mesh;
    mesh.name = "grid";
    mesh.primitives.push_back(primitive);
    document.meshes.push_back(mesh);
    Node root;
    for (std::size_t i = 0; i < nodeCount; ++i) {
        Node child;
        // All children refer to mesh 0, so more nodes add placements but no geometry; the
        // translation sets them one unit apart along x.
        child.mesh = 0;
        child.translation = {float(i), 0.0f, 0.0f};
        document.nodes.push_back(child);
        root.children.push_back(static_cast<std::int32_t>(i));
    }
    // The root goes in last, so the children keep the indices 0 to nodeCount - 1 and the root's
    // own index is nodeCount, which the scene names as its only root node.
    document.nodes.push_back(root);
    document.scenes.push_back(Scene{"", {static_cast<std::uint32_t>(nodeCount)}, nullptr});
    return document;
}

std::string glbBytes(const Document& document) {
    MemoryOutput output;
    writeDocumentBinary(document, output, 1);
    return output.bytes;
}

void decodeGLB(benchmark::State& state, const std::string& glb) {
    startLibrary();
    GLTFDecoder decoder;
    for (auto _ : state) {
        // The stream copies the GLB on each pass, and that copy is part of the measured time.
        std::istringstream in(glb);
        std::vector<std::shared_ptr<moxx::Content>> results;
        std::wstring warnings;
        decoder.decode(results, in, nullptr, L"file:///bench/grid.glb", nullptr, warnings);
        benchmark::DoNotOptimize(results);
    }
}

void BM_GLTFDecodeMillionTriangleGLB(benchmark::State& state) {
    const std::string glb = glbBytes(gridDocument(1000000));
    decodeGLB(state, glb);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * glb.size()));
}
BENCHMARK(BM_GLTFDecodeMillionTriangleGLB)->Unit(benchmark::kMillisecond);

void BM_GLTFDecodeOneMeshOnTenThousandNodes(benchmark::State& state) {
    // One cell, so two triangles and four vertices, placed 10,000 times: the time goes to nodes
    // and hardly to geometry. Items per second are therefore nodes per second.
    decodeGLB(state, glbBytes(gridDocument(2, 10000)));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 10000));
}
BENCHMARK(BM_GLTFDecodeOneMeshOnTenThousandNodes)->Unit(benchmark::kMillisecond);

void BM_GLTFSaveMillionTriangleGLB(benchmark::State& state) {
    const Document document = gridDocument(1000000);
    for (auto _ : state) {
        // Starts empty each time, so the growth of the string while saving is measured too.
        MemoryOutput output;
        writeDocumentBinary(document, output, 1);
        benchmark::DoNotOptimize(output.bytes);
    }
    // Counts the buffer's payload alone, about 18 MB of positions and indices, and leaves out the
    // JSON and the GLB headers.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.buffers[0].data.size()));
}
BENCHMARK(BM_GLTFSaveMillionTriangleGLB)->Unit(benchmark::kMillisecond);

} // namespace

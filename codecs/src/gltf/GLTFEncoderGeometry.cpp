/*
 * Lays out and writes the vertex data of a glTF document as unindexed triangles. Work happens in
 * two phases: add reserves byte ranges and creates views and accessors for each mesh, then write
 * allocates one block for the whole buffer and fills it in parallel pieces. Because all offsets
 * are settled in the first phase, the pieces can write without locking. Position bounds are
 * gathered per piece and merged into the accessors at the end. Meshes passed to add are kept by
 * pointer and must outlive write.
 */
#include "gltf/GLTFEncoderGeometry.h"

#include "moxx/EncodeTasks.h"
#include "moxx/Mesh.h"
#include "util/common/MappedListRoom.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace {

// Floats gathered in a small block and copied out a block at a time to where the stream's bytes
// go: a store per float into the byte block would alias it.
class FloatBlock {
public:
    // Does not own the target. There is no flush on destruction, so each writer has to call
    // flush() itself or lose the last values.
    explicit FloatBlock(std::uint8_t* out) : out(out) {}
    // Flushes only when another value arrives at a full block, so the index stays below CAPACITY.
    // After 1025 puts, 1024 values are copied out and one is still waiting.
    void put(float value) {
        if (count == CAPACITY)
            flush();
        values[count++] = value;
    }
    // Copies out what is still gathered; called once the run is complete.
    void flush() {
        std::memcpy(out, values, 4 * count);
        out += 4 * count;
        count = 0;
    }

private:
    static constexpr std::size_t CAPACITY = 1024;
    std::uint8_t* out;
    float values[CAPACITY];
    std::size_t count = 0;
};

// The sets of colormap, opacitymap, normalmap, emissivemap, occlusionmap, roughnessmap and
// metallicmap: the first that has coordinates is the document's one set.
std::optional<std::size_t> texCoordSet(const moxx::Mesh& mesh) {
    static const std::size_t sets[] = {0, 4, 5, 6, 7, 8, 9};
    // The order of the list is the priority: if sets 4 and 5 both have coordinates and set 0 has
    // none, set 4 is used.
    for (const std::size_t candidate : sets)
        if (candidate < mesh.getUVSetsCount() && !mesh.getUVCoords(candidate).empty())
            return candidate;
    return std::nullopt;
}

// The Newell normal of a face, unit length; (0, 1, 0) for a degenerate face.
std::array<float, 3> faceNormal(const moxx::Mesh& mesh, std::size_t face) {
    const std::vector<double>& v = mesh.getVertexCoords();
    const std::uint32_t n = mesh.getFaceVertexCount(face);
    const std::uint32_t* indices = mesh.getFaceVertexIndices(face);
    double x = 0, y = 0, z = 0;
    // Sums over the edges, with the modulo closing the loop from the last corner to the first. For
    // (0,0,0), (1,0,0), (0,1,0) only the second edge contributes, (1 - 0) * (0 + 1) = 1 to z,
    // which gives (0, 0, 1).
    for (std::uint32_t k = 0; k < n; ++k) {
        const double* a = &v[3 * std::size_t{indices[k]}];
        const double* b = &v[3 * std::size_t{indices[(k + 1) % n]}];
        x += (a[1] - b[1]) * (a[2] + b[2]);
        y += (a[2] - b[2]) * (a[0] + b[0]);
        z += (a[0] - b[0]) * (a[1] + b[1]);
    }
    const double length = std::sqrt(x * x + y * y + z * z);
    // Written as a negated comparison so that a NaN length takes the fallback too.
    if (!(length > 0.0) || !std::isfinite(length))
        return {0.0f, 1.0f, 0.0f};
    return {static_cast<float>(x / length), static_cast<float>(y / length), static_cast<float>(z / length)};
}

// A view of the document's last buffer and a float accessor over it; the offset is cut to the
// field's 32 bits as the buffer's length is (a buffer past them fails the save's check).
std::int32_t addVertexAccessor(fx::gltf::Document& document, std::size_t byteOffset, std::size_t count,
                               fx::gltf::Accessor::Type type) {
    const std::uint32_t components = type == fx::gltf::Accessor::Type::Vec2 ? 2 : 3;
    fx::gltf::BufferView view;
    view.buffer = static_cast<std::int32_t>(document.buffers.size()) - 1;
    view.byteOffset = static_cast<std::uint32_t>(byteOffset);
    // Two faces have 6 corners; as Vec3 that is 6 * 3 * 4 = 72 bytes, matching the 36 bytes per
    // face that add reserves.
    view.byteLength = static_cast<std::uint32_t>(count) * components * 4;
    view.target = fx::gltf::BufferView::TargetType::ArrayBuffer;
    document.bufferViews.push_back(view);
    fx::gltf::Accessor accessor;
    accessor.bufferView = static_cast<std::int32_t>(document.bufferViews.size()) - 1;
    accessor.count = static_cast<std::uint32_t>(count);
    accessor.componentType = fx::gltf::Accessor::ComponentType::Float;
    accessor.type = type;
    document.accessors.push_back(std::move(accessor));
    return static_cast<std::int32_t>(document.accessors.size()) - 1;
}

// Writes faces first to end and widens the given bounds, which the caller must have initialised.
void writePositions(const moxx::Mesh& mesh, std::size_t first, std::size_t end, std::uint8_t* out, float* minimum,
                    float* maximum) {
    const std::vector<double>& v = mesh.getVertexCoords();
    FloatBlock block(out);
    for (std::size_t f = first; f < end; ++f) {
        const std::uint32_t* indices = mesh.getFaceVertexIndices(f);
        for (int k = 0; k < 3; ++k)
            for (std::size_t a = 0; a < 3; ++a) {
                // The bounds are taken from the value after its conversion to float, so they match
                // exactly what is stored in the buffer and not the double it came from.
                const auto value = static_cast<float>(v[3 * std::size_t{indices[k]} + a]);
                block.put(value);
                minimum[a] = std::min(minimum[a], value);
                maximum[a] = std::max(maximum[a], value);
            }
    }
    block.flush();
}

// Called only for meshes that have normals, but single faces may still lack them. Those get one
// computed normal for all three corners, which keeps the stream at 36 bytes per face.
void writeNormals(const moxx::Mesh& mesh, std::size_t first, std::size_t end, std::uint8_t* out) {
    const std::vector<double>& normals = mesh.getVertexNormalsCoords();
    FloatBlock block(out);
    for (std::size_t f = first; f < end; ++f) {
        const std::uint32_t* indices =
            mesh.getFaceVertexNormalCount(f) >= 3 ? mesh.getFaceVertexNormalIndices(f) : nullptr;
        if (indices == nullptr) {
            // A zero vector is no valid glTF normal.
            const std::array<float, 3> n = faceNormal(mesh, f);
            for (int k = 0; k < 3; ++k)
                for (const float c : n)
                    block.put(c);
            continue;
        }
        for (int k = 0; k < 3; ++k)
            for (std::size_t a = 0; a < 3; ++a)
                block.put(static_cast<float>(normals[3 * std::size_t{indices[k]} + a]));
    }
    block.flush();
}

void writeTexCoords(const moxx::Mesh& mesh, std::size_t set, std::size_t first, std::size_t end, std::uint8_t* out) {
    const std::vector<double>& uvs = mesh.getUVCoords(set);
    FloatBlock block(out);
    for (std::size_t f = first; f < end; ++f) {
        const std::uint32_t* indices = mesh.getFaceUVCount(f, set) >= 3 ? mesh.getFaceUVIndices(f, set) : nullptr;
        for (int k = 0; k < 3; ++k) {
            if (indices == nullptr) {
                // A face without coordinates still has to fill its 24 bytes. (0, 1) is what the
                // point (0, 0) becomes after the flip below.
                block.put(0.0f);
                block.put(1.0f);
                continue;
            }
            const std::size_t i = 2 * std::size_t{indices[k]};
            block.put(static_cast<float>(uvs[i]));
            // glTF puts the texture origin at the top left, so v is mirrored: 0.25 becomes 0.75.
            block.put(1.0f - static_cast<float>(uvs[i + 1]));
        }
    }
    block.flush();
}

} // namespace

// Reserves ranges without writing a byte. With start at 100 and a mesh of 2 faces that has all
// three streams, positions begin at 100, normals at 172 and texture coordinates at 244, and the
// buffer's length becomes 292.
void GLTFVertexStreams::add(const moxx::Mesh& mesh, fx::gltf::Document& document, fx::gltf::Primitive& primitive) {
    fx::gltf::Buffer& buffer = document.buffers.back();
    if (!started) {
        // Bytes already in the buffer stay in front of the vertex data. The start is fixed once,
        // at the first mesh; later meshes only advance laidOut.
        start = buffer.data.size();
        started = true;
    }
    const std::size_t faces = mesh.getFaceCount();
    MeshStreams streams;
    streams.mesh = &mesh;
    streams.positions = start + laidOut;
    // A face takes 3 corners * 3 floats * 4 bytes = 36 bytes; texture coordinates have 2 floats
    // per corner, hence 24.
    laidOut += faces * 36;
    const std::int32_t positions =
        addVertexAccessor(document, streams.positions, 3 * faces, fx::gltf::Accessor::Type::Vec3);
    primitive.attributes["POSITION"] = static_cast<std::uint32_t>(positions);
    streams.positionAccessor = positions;
    if (!mesh.getVertexNormalsCoords().empty()) {
        streams.withNormals = true;
        streams.normals = start + laidOut;
        laidOut += faces * 36;
        const std::int32_t normals =
            addVertexAccessor(document, streams.normals, 3 * faces, fx::gltf::Accessor::Type::Vec3);
        primitive.attributes["NORMAL"] = static_cast<std::uint32_t>(normals);
    }
    if (const std::optional<std::size_t> set = texCoordSet(mesh)) {
        streams.withTexCoords = true;
        streams.texCoordSet = *set;
        streams.texCoords = start + laidOut;
        laidOut += faces * 24;
        const std::int32_t texCoords =
            addVertexAccessor(document, streams.texCoords, 3 * faces, fx::gltf::Accessor::Type::Vec2);
        primitive.attributes["TEXCOORD_0"] = static_cast<std::uint32_t>(texCoords);
    }
    buffer.byteLength = static_cast<std::uint32_t>(start + laidOut);
    meshes.push_back(streams);
}

// Runs on worker threads. A piece touches only the byte ranges of its own faces and its own
// bounds, and it only reads the shared mesh list.
void GLTFVertexStreams::writePiece(Piece& piece) {
    const MeshStreams& streams = meshes[piece.mesh];
    const moxx::Mesh& mesh = *streams.mesh;
    const std::size_t first = piece.firstFace;
    const std::size_t end = piece.endFace;
    std::uint8_t* bytes = block.get();
    writePositions(mesh, first, end, bytes + streams.positions + first * 36, piece.minimum, piece.maximum);
    if (streams.withNormals)
        writeNormals(mesh, first, end, bytes + streams.normals + first * 36);
    if (streams.withTexCoords)
        writeTexCoords(mesh, streams.texCoordSet, first, end, bytes + streams.texCoords + first * 24);
}

void GLTFVertexStreams::write(moxx::EncodeTasks& tasks, fx::gltf::Document& document) {
    if (document.buffers.empty())
        return;
    std::vector<std::uint8_t>& data = document.buffers.back().data;
    if (!started)
        start = data.size();
    // The block starts uninitialised. The copy of the earlier bytes and the pieces together must
    // therefore cover every byte that add laid out.
    block = std::make_unique_for_overwrite<std::uint8_t[]>(util::mappedListBytes(size()));
    if (!data.empty())
        std::memcpy(block.get(), data.data(), data.size());
    // Swapping with an empty vector releases the memory, which clear() would keep; from here on
    // the block holds the buffer's content.
    std::vector<std::uint8_t>().swap(data);

    std::vector<Piece> pieces;
    for (std::size_t m = 0; m < meshes.size(); ++m) {
        const std::size_t faces = meshes[m].mesh->getFaceCount();
        // Large meshes are split so that several threads can share them. A mesh with 2 *
        // FACES_PER_PIECE + 1 faces gives three pieces, the last with a single face.
        for (std::size_t first = 0; first < faces; first += FACES_PER_PIECE) {
            Piece piece;
            piece.mesh = m;
            piece.firstFace = first;
            piece.endFace = std::min(faces, first + FACES_PER_PIECE);
            // Opposite extremes, so the first position replaces both bounds.
            std::fill(piece.minimum, piece.minimum + 3, std::numeric_limits<float>::max());
            std::fill(piece.maximum, piece.maximum + 3, -std::numeric_limits<float>::max());
            pieces.push_back(piece);
        }
    }
    tasks.run(pieces.size(), [&](std::size_t i) { writePiece(pieces[i]); });

    // In face order std::min and std::max keep the first of equal values, as one pass would.
    std::vector<float> minimum(3), maximum(3);
    std::size_t next = 0;
    for (std::size_t m = 0; m < meshes.size(); ++m) {
        std::fill(minimum.begin(), minimum.end(), std::numeric_limits<float>::max());
        std::fill(maximum.begin(), maximum.end(), -std::numeric_limits<float>::max());
        // Pieces were created in mesh order, so one index walks through them once and each mesh
        // consumes exactly its own run.
        for (; next < pieces.size() && pieces[next].mesh == m; ++next)
            for (std::size_t a = 0; a < 3; ++a) {
                minimum[a] = std::min(minimum[a], pieces[next].minimum[a]);
                maximum[a] = std::max(maximum[a], pieces[next].maximum[a]);
            }
        fx::gltf::Accessor& accessor = document.accessors[static_cast<std::size_t>(meshes[m].positionAccessor)];
        accessor.min = minimum;
        accessor.max = maximum;
    }
}

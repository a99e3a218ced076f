#pragma once

#include "gltf/GLTFDocument.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace moxx {
class EncodeTasks;
class Mesh;
} // namespace moxx

// The vertex streams of one document's triangulated meshes, three corners per triangle, each
// attribute in its own view of the document's last buffer. Meshes are laid out in node order
// (views and accessors are the order's), and the floats are written afterwards in pieces of
// faces, straight into one block that holds the whole buffer: the request's thread neither
// fills nor copies the streams, and no page of the block is touched before a piece writes it.
class GLTFVertexStreams {
public:
    // Faces a piece writes.
    static constexpr std::size_t FACES_PER_PIECE = 16384;

    // Lays out the mesh's positions, normals when it has normal coordinates (faces without them
    // get their face normal) and the coordinates of its first set in the maps' order, after
    // the buffer's data and the streams laid out before; adds their views and accessors (the
    // positions' bounds come with write) and names them in the primitive. The buffer's data must
    // not grow after the first mesh.
    void add(const moxx::Mesh& mesh, fx::gltf::Document& document, fx::gltf::Primitive& primitive);

    // Moves the buffer's data to the block's start, writes every stream after it in pieces and
    // sets the position bounds. Without a mesh laid out the block is the buffer's data; a
    // document without a buffer is left alone.
    void write(moxx::EncodeTasks& tasks, fx::gltf::Document& document);

    // The last buffer's bytes once written.
    const std::uint8_t* data() const { return block.get(); }
    std::size_t size() const { return start + laidOut; }

private:
    struct MeshStreams {
        const moxx::Mesh* mesh = nullptr;
        std::size_t positions = 0; // offsets in the buffer
        std::size_t normals = 0;
        std::size_t texCoords = 0;
        bool withNormals = false;
        bool withTexCoords = false;
        std::size_t texCoordSet = 0;
        std::int32_t positionAccessor = -1;
    };
    struct Piece {
        std::size_t mesh = 0;
        std::size_t firstFace = 0;
        std::size_t endFace = 0;
        float minimum[3];
        float maximum[3];
    };

    void writePiece(Piece& piece);

    std::size_t start = 0;
    std::size_t laidOut = 0;
    bool started = false;
    std::vector<MeshStreams> meshes;
    std::unique_ptr<std::uint8_t[]> block;
};

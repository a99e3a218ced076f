#include "EncoderSupport.h"

#include "common/OptionRows.h"
#include "gltf/GLTFEncoder.h"
#include "gltf/GLTFEncoderGeometry.h"
#include "PieceTasks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace {

using namespace codecstest;

// The streams of the meshes laid out in one document, one primitive each, after the buffer's
// first bytes, and written by the tasks.
struct Streams {
    fx::gltf::Document d;
    std::vector<fx::gltf::Primitive> p;
    GLTFVertexStreams streams;

    explicit Streams(const std::vector<std::shared_ptr<moxx::Mesh>>& meshes,
                     moxx::EncodeTasks& tasks = moxx::EncodeTasks::onCallingThread(),
                     const std::vector<std::uint8_t>& first = {}) {
        d.buffers.emplace_back();
        d.buffers[0].data = first;
        p.resize(meshes.size());
        for (std::size_t i = 0; i < meshes.size(); ++i)
            streams.add(*meshes[i], d, p[i]);
        streams.write(tasks, d);
    }
    std::vector<float> floatsOf(std::uint32_t accessor) const {
        const fx::gltf::BufferView& view =
            d.bufferViews.at(static_cast<std::size_t>(d.accessors.at(accessor).bufferView));
        EXPECT_LE(std::size_t{view.byteOffset} + view.byteLength, streams.size());
        std::vector<float> values(view.byteLength / 4);
        std::memcpy(values.data(), streams.data() + view.byteOffset, view.byteLength);
        return values;
    }
};

// One triangle with coordinates in the listed sets: set s holds u = s / 10 + corner / 100,
// v = 0.25.
std::shared_ptr<moxx::Mesh> withUVSets(const std::vector<std::size_t>& sets) {
    moxx::MeshBuilder b;
    b.addVertexCoords({0, 0, 0, 1, 0, 0, 0, 0, 1});
    for (const std::size_t s : sets)
        b.addUVCoords(s, {s / 10.0, 0.25, s / 10.0 + 0.01, 0.25, s / 10.0 + 0.02, 0.25});
    const std::size_t f = b.addFace();
    b.setFaceVertexIndices(f, {0, 1, 2});
    for (const std::size_t s : sets)
        b.setFaceUVIndices(f, s, {0, 1, 2});
    return b.createSharedAndReset();
}

// The first set in the order 0, 4, 5, 6, 7, 8, 9 that has coordinates is TEXCOORD_0, v turned to
// 1 - v; set 1 (the bump map's) alone gives none.
TEST(GLTFEncoderGeometry, TexCoordsComeFromTheFirstSetOfTheMapsOrder) {
    StartedCodecs started;
    struct Case {
        std::vector<std::size_t> sets;
        int chosen; // -1: no TEXCOORD_0
    };
    for (const Case& c : {Case{{0, 5}, 0}, Case{{5, 4}, 4}, Case{{9}, 9}, Case{{1}, -1}, Case{{}, -1}}) {
        SCOPED_TRACE(::testing::PrintToString(c.sets));
        const Streams s({withUVSets(c.sets)});
        const fx::gltf::Primitive& p = s.p[0];
        if (c.chosen < 0) {
            EXPECT_EQ(p.attributes.count("TEXCOORD_0"), 0u);
            continue;
        }
        ASSERT_EQ(p.attributes.count("TEXCOORD_0"), 1u);
        const float u = static_cast<float>(c.chosen / 10.0);
        EXPECT_EQ(s.floatsOf(p.attributes.at("TEXCOORD_0")),
                  (std::vector<float>{u, 0.75f, static_cast<float>(c.chosen / 10.0 + 0.01), 0.75f,
                                      static_cast<float>(c.chosen / 10.0 + 0.02), 0.75f}));
        EXPECT_EQ(s.d.accessors.at(p.attributes.at("TEXCOORD_0")).type, fx::gltf::Accessor::Type::Vec2);
        EXPECT_EQ(s.d.bufferViews.at(0).target, fx::gltf::BufferView::TargetType::ArrayBuffer);
    }
}

// Degenerate faces without normals get (0, 1, 0); a mesh without normal coordinates gets no NORMAL.
TEST(GLTFEncoderGeometry, NormalsOfDegenerateFacesAndMeshesWithoutNormals) {
    StartedCodecs started;
    moxx::MeshBuilder b;
    b.addVertexCoords({0, 0, 0, 1, 0, 0, 2, 0, 0});
    b.addNormalCoords({0, 0, 1});
    const std::size_t withNormal = b.addFace();
    b.setFaceVertexIndices(withNormal, {0, 1, 2});
    b.setFaceNormalIndices(withNormal, {0, 0, 0});
    const std::size_t without = b.addFace();
    b.setFaceVertexIndices(without, {0, 1, 2});
    moxx::MeshBuilder plain;
    plain.addVertexCoords({0, 0, 0, 1, 0, 0, 0, 0, 1});
    plain.setFaceVertexIndices(plain.addFace(), {0, 1, 2});
    const Streams s({b.createSharedAndReset(), plain.createSharedAndReset()});
    ASSERT_EQ(s.p[0].attributes.count("NORMAL"), 1u);
    EXPECT_EQ(s.floatsOf(s.p[0].attributes.at("NORMAL")),
              (std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 1, 0}));
    EXPECT_EQ(s.p[1].attributes.count("NORMAL"), 0u);
}

TEST(GLTFEncoderOutput, TheMemoryBudgetIsComparedIn64Bits) {
    EXPECT_FALSE(common::memoryBudgetReached(1ull << 40, 0));
    EXPECT_FALSE(common::memoryBudgetReached(1ull << 40, -1));
    // 4096 MiB wraps to 0 in 32 bits.
    EXPECT_FALSE(common::memoryBudgetReached(1024, 4096));
    EXPECT_TRUE(common::memoryBudgetReached(4096ull * 1048576u, 4096));
    EXPECT_FALSE(common::memoryBudgetReached(4096ull * 1048576u - 1, 4096));
}

// A strip of triangles with positions, normals and coordinates of their own per vertex; position
// i has x = shift + i / 2 and z = -i, y = +0 in the first piece's vertices and -0 after them.
std::shared_ptr<moxx::Mesh> strip(std::size_t triangles, double shift) {
    moxx::MeshBuilder b;
    std::vector<double> positions, normals, uvs;
    for (std::size_t i = 0; i < triangles + 2; ++i) {
        positions.insert(positions.end(),
                         {shift + i * 0.5, i < GLTFVertexStreams::FACES_PER_PIECE ? 0.0 : -0.0, -1.0 * i});
        normals.insert(normals.end(), {0.0, 1.0 / (i + 1), 1.0});
        uvs.insert(uvs.end(), {i / 8.0, (i % 3) / 4.0});
    }
    b.addVertexCoords(positions);
    b.addNormalCoords(normals);
    b.addUVCoords(0, uvs);
    for (std::uint32_t i = 0; i < triangles; ++i) {
        const std::size_t f = b.addFace();
        b.setFaceVertexIndices(f, {i, i + 1, i + 2});
        b.setFaceNormalIndices(f, {i + 2, i, i + 1});
        b.setFaceUVIndices(f, 0, {i + 1, i + 2, i});
    }
    return b.createSharedAndReset();
}

std::uint32_t bitsOf(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return bits;
}

} // namespace

// Meshes of several pieces and of less than one land whole and in order after the buffer's first
// bytes (an image's), each mesh's streams after the mesh before, whatever order and threads the
// pieces run in; the position bounds are those of one pass in face order, signed zeros included.
TEST(GLTFEncoderGeometry, StreamsWrittenInPiecesKeepEveryValueInOrder) {
    StartedCodecs started;
    const std::size_t longStrip = 2 * GLTFVertexStreams::FACES_PER_PIECE + 700;
    const std::vector<std::shared_ptr<moxx::Mesh>> meshes = {strip(longStrip, -3.0), strip(3, 1.0)};
    const std::vector<std::uint8_t> image = {1, 2, 3, 4, 5, 6, 7, 8};
    BackwardTasks backward;
    ThreadedTasks threaded;
    for (moxx::EncodeTasks* tasks : {&moxx::EncodeTasks::onCallingThread(), static_cast<moxx::EncodeTasks*>(&backward),
                                     static_cast<moxx::EncodeTasks*>(&threaded)}) {
        const Streams s(meshes, *tasks, image);
        ASSERT_EQ(s.streams.size(), image.size() + (longStrip + 3) * 3 * (3 + 3 + 2) * 4);
        EXPECT_EQ(s.d.buffers[0].byteLength, s.streams.size());
        EXPECT_TRUE(std::equal(image.begin(), image.end(), s.streams.data()));
        EXPECT_TRUE(s.d.buffers[0].data.empty());
        for (std::size_t m = 0; m < meshes.size(); ++m) {
            const moxx::Mesh& mesh = *meshes[m];
            const fx::gltf::Primitive& p = s.p[m];
            std::vector<float> positions, normals, uvs;
            std::vector<float> minimum(3, std::numeric_limits<float>::max());
            std::vector<float> maximum(3, -std::numeric_limits<float>::max());
            for (std::size_t f = 0; f < mesh.getFaceCount(); ++f)
                for (std::uint32_t k = 0; k < 3; ++k) {
                    const std::uint32_t v = mesh.getFaceVertexIndices(f)[k];
                    const std::uint32_t n = mesh.getFaceVertexNormalIndices(f)[k];
                    const std::uint32_t t = mesh.getFaceUVIndices(f, 0)[k];
                    for (std::size_t a = 0; a < 3; ++a) {
                        const auto value = static_cast<float>(mesh.getVertexCoords()[3 * v + a]);
                        positions.push_back(value);
                        minimum[a] = std::min(minimum[a], value);
                        maximum[a] = std::max(maximum[a], value);
                        normals.push_back(static_cast<float>(mesh.getVertexNormalsCoords()[3 * n + a]));
                    }
                    uvs.push_back(static_cast<float>(mesh.getUVCoords(0)[2 * t]));
                    uvs.push_back(1.0f - static_cast<float>(mesh.getUVCoords(0)[2 * t + 1]));
                }
            EXPECT_EQ(s.floatsOf(p.attributes.at("POSITION")), positions) << m;
            EXPECT_EQ(s.floatsOf(p.attributes.at("NORMAL")), normals) << m;
            EXPECT_EQ(s.floatsOf(p.attributes.at("TEXCOORD_0")), uvs) << m;
            const fx::gltf::Accessor& bounds = s.d.accessors.at(p.attributes.at("POSITION"));
            ASSERT_EQ(bounds.min.size(), 3u);
            ASSERT_EQ(bounds.max.size(), 3u);
            for (std::size_t a = 0; a < 3; ++a) {
                EXPECT_EQ(bitsOf(bounds.min[a]), bitsOf(minimum[a])) << m << " " << a;
                EXPECT_EQ(bitsOf(bounds.max[a]), bitsOf(maximum[a])) << m << " " << a;
            }
        }
        // The first mesh's positions follow the image; x falls to its least in the first piece.
        EXPECT_EQ(s.d.bufferViews.at(0).byteOffset, image.size());
        EXPECT_EQ(s.d.accessors.at(s.p[0].attributes.at("POSITION")).min[0], -3.0f);
    }
}

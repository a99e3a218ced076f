#include "EncoderSupport.h"

#include "common/OptionRows.h"
#include "gltf/GLTFEncoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace codecstest;

std::vector<float> floatsOf(const fx::gltf::Document& d, std::uint32_t accessor) {
    const fx::gltf::BufferView& view = d.bufferViews.at(static_cast<std::size_t>(d.accessors.at(accessor).bufferView));
    std::vector<float> values(view.byteLength / 4);
    std::memcpy(values.data(), d.buffers.at(0).data.data() + view.byteOffset, view.byteLength);
    return values;
}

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
        const auto mesh = withUVSets(c.sets);
        fx::gltf::Document d;
        d.buffers.emplace_back();
        fx::gltf::Primitive p;
        GLTFEncoder::writeTexCoords(*mesh, d, p, d.buffers[0]);
        if (c.chosen < 0) {
            EXPECT_EQ(p.attributes.count("TEXCOORD_0"), 0u);
            continue;
        }
        ASSERT_EQ(p.attributes.count("TEXCOORD_0"), 1u);
        const float u = static_cast<float>(c.chosen / 10.0);
        EXPECT_EQ(floatsOf(d, p.attributes.at("TEXCOORD_0")),
                  (std::vector<float>{u, 0.75f, static_cast<float>(c.chosen / 10.0 + 0.01), 0.75f,
                                      static_cast<float>(c.chosen / 10.0 + 0.02), 0.75f}));
        EXPECT_EQ(d.accessors.at(p.attributes.at("TEXCOORD_0")).type, fx::gltf::Accessor::Type::Vec2);
        EXPECT_EQ(d.bufferViews.at(0).target, fx::gltf::BufferView::TargetType::ArrayBuffer);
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
    const auto mesh = b.createSharedAndReset();
    fx::gltf::Document d;
    d.buffers.emplace_back();
    fx::gltf::Primitive p;
    GLTFEncoder::writeNormals(*mesh, d, p, d.buffers[0]);
    ASSERT_EQ(p.attributes.count("NORMAL"), 1u);
    EXPECT_EQ(floatsOf(d, p.attributes.at("NORMAL")),
              (std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 1, 0}));

    moxx::MeshBuilder plain;
    plain.addVertexCoords({0, 0, 0, 1, 0, 0, 0, 0, 1});
    plain.setFaceVertexIndices(plain.addFace(), {0, 1, 2});
    fx::gltf::Primitive q;
    GLTFEncoder::writeNormals(*plain.createSharedAndReset(), d, q, d.buffers[0]);
    EXPECT_EQ(q.attributes.count("NORMAL"), 0u);
}

TEST(GLTFEncoderOutput, TheMemoryBudgetIsComparedIn64Bits) {
    EXPECT_FALSE(common::memoryBudgetReached(1ull << 40, 0));
    EXPECT_FALSE(common::memoryBudgetReached(1ull << 40, -1));
    // 4096 MiB wraps to 0 in 32 bits.
    EXPECT_FALSE(common::memoryBudgetReached(1024, 4096));
    EXPECT_TRUE(common::memoryBudgetReached(4096ull * 1048576u, 4096));
    EXPECT_FALSE(common::memoryBudgetReached(4096ull * 1048576u - 1, 4096));
}

} // namespace

// Streams longer than the writer's gathering block land whole and in order, each mesh's after
// the mesh before it in the one buffer.
TEST(GLTFEncoderGeometry, LongStreamsOfSeveralMeshesKeepEveryValueInOrder) {
    StartedCodecs started;
    const auto strip = [](std::size_t triangles, double shift) {
        moxx::MeshBuilder b;
        std::vector<double> positions, normals, uvs;
        for (std::size_t i = 0; i < triangles + 2; ++i) {
            positions.insert(positions.end(), {shift + i * 0.5, static_cast<double>(i % 2), -1.0 * i});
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
    };
    fx::gltf::Document d;
    d.buffers.emplace_back();
    for (const std::size_t triangles : {std::size_t(700), std::size_t(3)}) {
        const auto mesh = strip(triangles, static_cast<double>(triangles));
        fx::gltf::Primitive p;
        GLTFEncoder::writePositions(*mesh, d, p, d.buffers[0]);
        GLTFEncoder::writeNormals(*mesh, d, p, d.buffers[0]);
        GLTFEncoder::writeTexCoords(*mesh, d, p, d.buffers[0]);
        std::vector<float> positions, normals, uvs;
        for (std::size_t f = 0; f < triangles; ++f)
            for (std::uint32_t k = 0; k < 3; ++k) {
                const std::uint32_t v = mesh->getFaceVertexIndices(f)[k];
                const std::uint32_t n = mesh->getFaceVertexNormalIndices(f)[k];
                const std::uint32_t t = mesh->getFaceUVIndices(f, 0)[k];
                for (std::size_t a = 0; a < 3; ++a) {
                    positions.push_back(static_cast<float>(mesh->getVertexCoords()[3 * v + a]));
                    normals.push_back(static_cast<float>(mesh->getVertexNormalsCoords()[3 * n + a]));
                }
                uvs.push_back(static_cast<float>(mesh->getUVCoords(0)[2 * t]));
                uvs.push_back(1.0f - static_cast<float>(mesh->getUVCoords(0)[2 * t + 1]));
            }
        EXPECT_EQ(floatsOf(d, p.attributes.at("POSITION")), positions) << triangles;
        EXPECT_EQ(floatsOf(d, p.attributes.at("NORMAL")), normals) << triangles;
        EXPECT_EQ(floatsOf(d, p.attributes.at("TEXCOORD_0")), uvs) << triangles;
    }
    EXPECT_EQ(d.buffers[0].data.size(), (700u + 3u) * 3 * (3 + 3 + 2) * 4);
}

/*
 * Builds small geometries by hand, runs them through the shape buffer record builders and checks
 * the bytes in two independent ways: parsed back by MultiPatchRecord, which exposes parts, points
 * and material blocks, and read by GDAL, which shows whether an outside reader sees the same
 * shapes. Expected points follow one axis rule: model (x, y, z) becomes record (x, -z, y), with
 * the scale applied to each coordinate. MeshLayout is the plain input and geometryOf turns it into
 * library objects. The multipatch tests pass a cache that stores empty encodings, because no
 * material here carries a texture.
 */
#include "ShapeBufferOutsideReader.h"
#include "unit/UnitSupport.h"

#include "moxx/Geometry.h"
#include "moxx/GeometryBuilder.h"
#include "moxx/Material.h"
#include "moxx/MaterialBuilder.h"
#include "moxx/Mesh.h"
#include "moxx/MeshBuilder.h"
#include "moxx/StatusException.h"
#include "moxx/Texture.h"
#include "moxx/URI.h"
#include "shapebuffer/JPEGEncoderCache.h"
#include "shapebuffer/MultiPatchRecord.h"
#include "shapebuffer/RecordBuilders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace {

using namespace codecstest;
using namespace sbtest;
namespace mpr = common::mpr;
namespace sb = shapebuffer;

// A vertex is three consecutive doubles of coords, and faces index vertices, not doubles. A hole
// is an ordinary entry of faces as well; the pair in holes only links it to the face around it.
struct MeshLayout {
    std::vector<double> coords;
    std::vector<std::vector<std::uint32_t>> faces;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> holes; // (face, hole face)
    // One normal per vertex, indexed like the vertices, when not empty.
    std::vector<double> normals;
    std::vector<double> color{1, 1, 1};
};

// Makes one mesh with one material of its own per layout, so mesh order, material order and the
// order in *materials agree. The entries added to *materials are the very objects attached to the
// meshes.
std::shared_ptr<moxx::Geometry> geometryOf(const std::vector<MeshLayout>& meshes,
                                           std::vector<std::shared_ptr<moxx::Material>>* materials = nullptr) {
    moxx::GeometryBuilder geometry;
    for (const MeshLayout& layout : meshes) {
        moxx::MeshBuilder mesh;
        moxx::MaterialBuilder material;
        material.color_r(layout.color[0]);
        material.color_g(layout.color[1]);
        material.color_b(layout.color[2]);
        const auto m = material.createSharedAndReset();
        if (materials != nullptr)
            materials->push_back(m);
        mesh.addMaterial(m);
        mesh.addVertexCoords(layout.coords);
        if (!layout.normals.empty())
            mesh.addNormalCoords(layout.normals);
        for (const auto& f : layout.faces) {
            const std::size_t face = mesh.addFace();
            mesh.setFaceVertexIndices(face, f);
            if (!layout.normals.empty())
                mesh.setFaceNormalIndices(face, f);
        }
        // Holes are linked after the loop over the faces, because both indices of a pair refer to
        // faces that must already exist, and a hole may stand later in the list than its outer
        // face.
        for (const auto& [face, hole] : layout.holes)
            mesh.addFaceHoleIndex(face, hole);
        geometry.addMesh(mesh.createSharedAndReset());
    }
    return geometry.createSharedAndReset();
}

class EmptyCache final : public TextureEncoderCache {
public:
    const EncodedTexture& get(const std::shared_ptr<moxx::Texture>& texture) override {
        return insert(texture->getURI()->getWideString(), EncodedTexture{});
    }
};

mpr::MultiPatchRecord reread(const sb::RecordOutput& out) {
    std::istringstream in(std::string(out.bytes.begin(), out.bytes.end()));
    return mpr::MultiPatchRecord(in);
}

// x, z plane square of side 10 at height y, counter-clockwise seen from +y, and its points.
MeshLayout ground(double y = 0) {
    return MeshLayout{{0, y, 0, 0, y, 10, 10, y, 10, 10, y, 0}, {{0, 1, 2, 3}}, {}, {}};
}

TEST(ShapeBufferBuildersTest, TrianglesShareOnePartAndOtherFacesBecomeClosedRings) {
    StartedCodecs codecs;
    MeshLayout m;
    // 0-3 a quad A B C D; 4-5 with 0 and 3 two triangles; 6-13 a square with a square hole;
    // 14-16 a triangle with a triangular hole 17-19.
    m.coords = {0,  0, 0, 0,  0, 1, 1,  0, 1, 1,  0, 0, 2,  0, 0, 2,  0, 1, 10, 0, 0, 10, 0, 4, 14, 0, 4, 14, 0, 0,
                11, 0, 1, 11, 0, 3, 13, 0, 3, 13, 0, 1, 20, 0, 0, 20, 0, 6, 26, 0, 0, 21, 0, 1, 21, 0, 3, 23, 0, 1};
    m.faces = {{3, 4, 5}, {0, 1, 2, 3}, {3, 5, 2}, {6, 7, 8, 9}, {10, 13, 12, 11}, {14, 15, 16}, {17, 19, 18}};
    m.holes = {{3, 4}, {5, 6}};
    for (std::size_t i = 0; i < m.coords.size() / 3; ++i)
        m.normals.insert(m.normals.end(), {0, 1, 0});
    EmptyCache cache;
    const auto out = sb::buildMultiPatch({geometryOf({m})}, {{nullptr}}, cache, {});
    const auto r = reread(out);
    // The two plain triangles share one part of 6 points although the quad stands between them in
    // the list. The other faces become rings closed by repeating their first point: 5 points for
    // four corners, 4 for three. The parts therefore start at 0, 6, 11, 16, 21 and 25. The
    // triangle with a hole is a ring too, so that its hole can follow it as an inner ring.
    EXPECT_EQ(r.partDesc, (std::vector<std::int32_t>{6, 2, 2, 3, 2, 3}));
    EXPECT_EQ(r.parts, (std::vector<std::int32_t>{0, 6, 11, 16, 21, 25}));
    EXPECT_EQ(static_cast<std::uint32_t>(r.shapeType), 0x89000036u);
    // The quad A B C D as the ring B, A, D, C, B in record coordinates (x, -z, y).
    const auto point = [&](std::size_t i) {
        // x and y lie in pairs in points while z has an array of its own, so point i needs the
        // indices 2i, 2i + 1 and i.
        return std::array<double, 3>{r.points[2 * i], r.points[2 * i + 1], r.pointsZ[i]};
    };
    EXPECT_EQ(point(6), (std::array<double, 3>{0, -1, 0}));  // B
    EXPECT_EQ(point(7), (std::array<double, 3>{0, 0, 0}));   // A
    EXPECT_EQ(point(8), (std::array<double, 3>{1, 0, 0}));   // D
    EXPECT_EQ(point(9), (std::array<double, 3>{1, -1, 0}));  // C
    EXPECT_EQ(point(10), (std::array<double, 3>{0, -1, 0})); // B
    // The first triangle's corners 2, 1, 0; normals (0, 1, 0) become (0, 0, 1).
    EXPECT_EQ(point(0), (std::array<double, 3>{2, -1, 0}));
    EXPECT_EQ((std::vector<float>(r.normals.begin(), r.normals.begin() + 3)), (std::vector<float>{0, 0, 1}));

    const OutsideRecord gdal = readWithGDAL(out.bytes);
    ASSERT_EQ(gdal.error, OGRERR_NONE);
    ASSERT_EQ(gdal.polygons.size(), 5u) << gdal.wkt;
    std::size_t withHoles = 0;
    for (const auto& p : gdal.polygons) {
        EXPECT_EQ(p.outer.front(), p.outer.back());
        withHoles += p.inner.size();
    }
    EXPECT_EQ(withHoles, 2u);
    EXPECT_TRUE(gdal.holesInside) << gdal.wkt;
}

TEST(ShapeBufferBuildersTest, MeshesGetTheirOwnBlocksAndPartMaterials) {
    StartedCodecs codecs;
    MeshLayout red = ground(), blue = ground(5);
    red.color = {1, 0, 0};
    blue.color = {0, 0, 1};
    std::vector<std::shared_ptr<moxx::Material>> materials;
    const auto geometry = geometryOf({red, blue}, &materials);
    EmptyCache cache;
    const auto out = sb::buildMultiPatch({geometry}, {materials}, cache, {2.0, true});
    const auto r = reread(out);
    ASSERT_EQ(r.blocks.size(), 2u);
    EXPECT_EQ(dynamic_cast<const mpr::MaterialPropertyColor&>(*r.blocks[0]->properties[0]).rgb[0], 255);
    EXPECT_EQ(dynamic_cast<const mpr::MaterialPropertyColor&>(*r.blocks[1]->properties[0]).rgb[2], 255);
    ASSERT_EQ(r.partDesc.size(), 2u);
    // The upper 16 bits of a part descriptor hold the material index. The cast to unsigned keeps
    // the shift from copying a sign bit into the result.
    EXPECT_EQ(static_cast<std::uint32_t>(r.partDesc[0]) >> 16, 0u);
    EXPECT_EQ(static_cast<std::uint32_t>(r.partDesc[1]) >> 16, 1u);
    // Scaled by 2: the second mesh stands at Z = 10.
    EXPECT_EQ(r.maxZ, 10.0);
    EXPECT_EQ(r.box[2], 20.0);
    ASSERT_EQ(out.statistics.size(), 2u);
    EXPECT_EQ(out.statistics[0].kind, mox::CT_GEOMETRY);
    EXPECT_EQ(out.statistics[0].map->getInt(L"Total Meshes"), 2);
    EXPECT_EQ(out.statistics[0].map->getInt(L"Total Polygons"), 2);
    EXPECT_EQ(out.statistics[1].kind, mox::CT_MATERIAL);
    EXPECT_EQ(readWithGDAL(out.bytes).polygons.size(), 2u);
}

TEST(ShapeBufferBuildersTest, MaterialIndicesUseAllSixteenBitsAndNoMore) {
    StartedCodecs codecs;
    moxx::MeshBuilder triangle;
    triangle.addVertexCoords(std::vector<double>{0, 0, 0, 1, 0, 0, 0, 0, 1});
    triangle.setFaceVertexIndices(triangle.addFace(), {0, 1, 2});
    const auto mesh = triangle.createSharedAndReset();
    // Adds one shared mesh the given number of times, which keeps a record of tens of thousands of
    // meshes cheap to build. Each use still gets a material index of its own, as the last
    // descriptor below shows.
    const auto record = [&](std::size_t meshes) {
        moxx::GeometryBuilder g;
        for (std::size_t i = 0; i < meshes; ++i)
            g.addMesh(mesh);
        return g.createSharedAndReset();
    };
    EmptyCache cache;
    // 32769 meshes give the indices 0 to 32768, and 32768 << 16 is 0x80000000: the index reaches
    // the sign bit of the descriptor and must leave the 6 in the low half alone.
    const auto out = sb::buildMultiPatch({record(32769)}, {{}}, cache, {});
    const auto r = reread(out);
    EXPECT_EQ(static_cast<std::uint32_t>(r.partDesc.back()), (32768u << 16) | 6u);
    try {
        sb::buildMultiPatch({record(65536)}, {{}}, cache, {});
        ADD_FAILURE() << "65536 materials accepted";
    } catch (const moxx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), mox::STATUS_ILLEGAL_GEOMETRY);
        EXPECT_NE(std::string(e.what()).find("ShapeBuffer encoder: more than 65535 materials in one record"),
                  std::string::npos);
    }
}

TEST(ShapeBufferBuildersTest, PointLineAndPolygonRecords) {
    StartedCodecs codecs;
    MeshLayout points;
    points.coords = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    points.faces = {{0}};
    EmptyCache cache;
    const sb::BuildSettings twice{2.0, true};
    // A mesh of one-vertex faces: no multipatch, one 28-byte point (x s, -z s, y s).
    const auto single = geometryOf({points});
    EXPECT_TRUE(sb::buildMultiPatch({single}, {{nullptr}}, cache, twice).bytes.empty());
    const auto point = sb::buildPoints({single}, twice);
    ASSERT_EQ(point.bytes.size(), 28u);
    // (1, 2, 3) scaled by 2 is (2, 4, 6), and the axis change makes it (2, -6, 4).
    EXPECT_EQ(readWithGDAL(point.bytes).points, (Ring{{2, -6, 4}}));
    // The face size decides the record kind: the three one-vertex faces become points, and the
    // two-vertex face {0, 2} becomes a line that buildPoints leaves out.
    points.faces = {{0}, {1}, {2}, {0, 2}};
    const auto several = geometryOf({points});
    const auto multi = sb::buildPoints({several}, twice);
    // The header takes 56 bytes (type 4, box 32, count 4, Z range 16), then each point 24: 16 for
    // x and y, 8 for z.
    EXPECT_EQ(multi.bytes.size(), 56u + 24 * 3);
    EXPECT_EQ(readWithGDAL(multi.bytes).points.size(), 3u);
    EXPECT_EQ(multi.statistics.at(0).map->getInt(L"Total Points"), 3);
    const auto line = sb::buildPolylines({several}, twice);
    // The part count brings the header to 60 bytes; one 4-byte part start and two points of 24
    // bytes follow.
    EXPECT_EQ(line.bytes.size(), 60u + 4 + 24 * 2);
    EXPECT_EQ(readWithGDAL(line.bytes).lines, (std::vector<Ring>{{{2, -6, 4}, {14, -18, 16}}}));

    // Polygon records are Z-up too: model z from -5 to 5 gives Y from -5 to 5.
    MeshLayout wall;
    wall.coords = {0, 0, -5, 0, 3, -5, 0, 3, 5, 0, 0, 5};
    wall.faces = {{0, 1, 2, 3}};
    const auto polygon = sb::buildPolygons({geometryOf({wall})}, {});
    ASSERT_EQ(polygon.bytes.size(), 60u + 4 + 24 * 5);
    double box[4];
    // The box starts after the 4-byte type and is copied out because that address need not be
    // aligned for a double. Its order is min x, min y, max x, max y, so entries 1 and 3 are the Y
    // range.
    std::memcpy(box, polygon.bytes.data() + 4, sizeof box);
    EXPECT_EQ(box[1], -5.0);
    EXPECT_EQ(box[3], 5.0);
    const auto gdal = readWithGDAL(polygon.bytes);
    ASSERT_EQ(gdal.polygons.size(), 1u) << gdal.wkt;
    EXPECT_EQ(gdal.polygons[0].outer.size(), 5u);
}

} // namespace

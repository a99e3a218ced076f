/*
 * Feeds hand-made and GDAL-written shape buffer records to ShapeBufferDecoder and checks the
 * meshes, materials and warnings that come out. Most tests fill a RecordLayout with points, parts
 * and blocks, recordBytes turns it into bytes, and decodeRecord decodes them with a new decoder;
 * onlyMesh then ends the test unless one mesh came out. Record points (x, y, z) arrive as (x, z,
 * -y), and faces are turned into the mesh winding. Several inputs are inconsistent on purpose, and
 * there the expected result is fewer faces or a fallback instead of a failed decode.
 */
#include "unit/DecoderSupport.h"
#include "unit/ShapeBufferSupport.h"

#include "moxx/MaterialBuilder.h"
#include "moxx/ResolveMap.h"
#include "shapebuffer/ShapeBufferDecoder.h"

#include <cpl_conv.h>
#include <ogr_geometry.h>

#include <gtest/gtest.h>

// Exported by libgdal without an installed header.
OGRErr OGRWriteMultiPatchToShapeBin(const OGRGeometry* geometry, GByte** shape, int* bytes);

namespace {

using namespace sbtest;
using namespace codecstest;
using Faces = std::vector<std::vector<std::uint32_t>>;

Decoded decodeRecord(const std::string& bytes, const moxx::ResolveMap* map = nullptr,
                     const std::wstring& key = L"house.shapebuffer") {
    ShapeBufferDecoder decoder;
    return decodeWith(decoder, bytes, key, map);
}

// Returns a shared pointer so that the mesh outlives a Decoded that is only a temporary in the
// caller; callers must hold the pointer while they use a reference to the mesh. The error check
// alone would let the test go on, so anything but one mesh throws.
std::shared_ptr<moxx::Mesh> onlyMesh(const Decoded& d) {
    EXPECT_EQ(d.error, "");
    if (!d.geometry || d.geometry->getMeshes().size() != 1)
        throw std::runtime_error("expected one mesh");
    return d.geometry->getMeshes()[0];
}

Faces faces(const moxx::Mesh& mesh) {
    Faces out;
    for (std::size_t f = 0; f < mesh.getFaceCount(); ++f) {
        const std::uint32_t* v = mesh.getFaceVertexIndices(f);
        out.emplace_back(v, v + mesh.getFaceVertexCount(f));
    }
    return out;
}

// Keeps one entry per face, empty where the face has no texture coordinates, so the result lines
// up with faces() index by index. Without a UV set the per-face UV calls are skipped.
Faces uvFaces(const moxx::Mesh& mesh) {
    Faces out;
    for (std::size_t f = 0; f < mesh.getFaceCount(); ++f) {
        const std::uint32_t* t = mesh.getUVSetsCount() > 0 ? mesh.getFaceUVIndices(f, 0) : nullptr;
        const std::uint32_t n = mesh.getUVSetsCount() > 0 ? mesh.getFaceUVCount(f, 0) : 0;
        out.emplace_back(t, t + (t != nullptr ? n : 0));
    }
    return out;
}

// Points on a circle (distinct, so that mesh validation merges none), z = index.
std::vector<std::array<double, 3>> circle(std::size_t n) {
    std::vector<std::array<double, 3>> points;
    for (std::size_t i = 0; i < n; ++i)
        points.push_back({std::cos(0.7 * double(i)) * 10, std::sin(0.7 * double(i)) * 10, double(i)});
    return points;
}

TEST(ShapeBufferDecoderTest, PartTypesBecomeFacesInTheMeshWinding) {
    StartedCodecs codecs;
    struct Row {
        const char* what;
        std::int32_t type;
        std::uint32_t points;
        Faces expected; // offsets from the part's first point s = 2
    };
    // Strip triangles alternate in sense: the first is points 0, 1, 2 read backwards, {2, 1, 0},
    // and the second takes points 1, 2, 3 as {2, 3, 1}. A ring 0, 1, 2, 3 is read backwards
    // starting at point 1. In a triangles part of 7 points the last one is left over and ignored,
    // and a strip of 2 has too few points for a face.
    const Row rows[] = {
        {"strip of 5", 0, 5, {{2, 1, 0}, {2, 3, 1}, {4, 3, 2}}},
        {"fan of 5", 1, 5, {{2, 1, 0}, {3, 2, 0}, {4, 3, 0}}},
        {"ring of 4", 2, 4, {{1, 0, 3, 2}}},
        {"first ring of 4", 4, 4, {{1, 0, 3, 2}}},
        {"triangles of 7", 6, 7, {{1, 0, 2}, {4, 3, 5}}},
        {"strip of 2", 0, 2, {}},
        {"unknown type 9", 9, 4, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        RecordLayout s;
        // A leading two-point part of an ignored type, so the part under test starts at 2.
        s.parts = {0, 2};
        s.partDesc = {8, row.type};
        s.points = circle(2 + row.points);
        // The texture parts start where the point parts do, with one coordinate pair per point, so
        // the UV faces must equal the vertex faces.
        s.texParts = {0, 2};
        for (std::size_t i = 0; i < s.points.size(); ++i)
            s.texCoords.insert(s.texCoords.end(), {float(i) / 10, 0.5f});
        Faces expected;
        for (auto face : row.expected) {
            for (auto& i : face)
                i += 2;
            expected.push_back(face);
        }
        const auto d = decodeRecord(recordBytes(s));
        if (expected.empty()) {
            // A mesh without faces is refused by the core; either way no face comes out.
            if (d.geometry) {
                EXPECT_EQ(faces(*d.geometry->getMeshes().at(0)), Faces{});
            }
            continue;
        }
        const auto meshPtr = onlyMesh(d);
        const moxx::Mesh& mesh = *meshPtr;
        EXPECT_EQ(faces(mesh), expected);
        EXPECT_EQ(uvFaces(mesh), expected);
        // (x, y, z) becomes (x, z, -y).
        const auto& v = mesh.getVertexCoords();
        // Vertex 3 is the second point of the part under test. Its three coordinates differ in
        // size, so a swapped axis or a wrong sign shows.
        EXPECT_DOUBLE_EQ(v[3 * 3 + 0], s.points[3][0]);
        EXPECT_DOUBLE_EQ(v[3 * 3 + 1], s.points[3][2]);
        EXPECT_DOUBLE_EQ(v[3 * 3 + 2], -s.points[3][1]);
    }
}

TEST(ShapeBufferDecoderTest, InnerRingsAreHolesOfTheCurrentOuterRing) {
    StartedCodecs codecs;
    RecordLayout s;
    s.points = {{{0, 0, 0},
                 {10, 0, 0},
                 {10, 10, 0},
                 {0, 10, 0},
                 {1, 1, 0},
                 {2, 1, 0},
                 {2, 2, 0},
                 {5, 5, 0},
                 {6, 5, 0},
                 {6, 6, 0},
                 {20, 0, 0},
                 {30, 0, 0},
                 {30, 10, 0}}};
    // A part ends where the next one starts, and the last at the point count: 4, 3, 3 and 3 points
    // here. Type 2 opens an outer ring, the two parts of type 3 become its holes, and type 4
    // starts a new outer ring that has none.
    s.parts = {0, 4, 7, 10};
    s.partDesc = {2, 3, 3, 4};
    const auto meshPtr = onlyMesh(decodeRecord(recordBytes(s)));
    const moxx::Mesh& mesh = *meshPtr;
    ASSERT_EQ(mesh.getFaceCount(), 4u);
    ASSERT_EQ(mesh.getFaceHolesCount(0), 2u);
    EXPECT_EQ(mesh.getFaceHolesIndices(0)[0], 1u);
    EXPECT_EQ(mesh.getFaceHolesIndices(0)[1], 2u);
    EXPECT_EQ(mesh.getFaceHolesCount(3), 0u);
    EXPECT_EQ(mesh.getFaceEncirclingFace(3), -1);
}

TEST(ShapeBufferDecoderTest, NormalsOnlyWhenOnePerPointAndMaterialDefaults) {
    StartedCodecs codecs;
    RecordLayout s;
    s.parts = {0};
    s.partDesc = {6};
    s.points = circle(3);
    s.normals = {{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}};
    const auto withNormalsPtr = onlyMesh(decodeRecord(recordBytes(s)));
    const moxx::Mesh& withNormals = *withNormalsPtr;
    // (nx, ny, nz) becomes (nx, nz, -ny).
    EXPECT_EQ(withNormals.getVertexNormalsCoords(), (std::vector<double>{0, 1, 0, 0, 1, 0, 0, 1, 0}));
    // Two normals are left for three points, and the decoder then drops them all instead of
    // leaving one vertex without.
    s.normals.pop_back();
    const auto d = decodeRecord(recordBytes(s));
    const auto withoutPtr = onlyMesh(d);
    const moxx::Mesh& without = *withoutPtr;
    EXPECT_TRUE(without.getVertexNormalsCoords().empty());
    EXPECT_EQ(without.getFaceVertexNormalCount(0), 0u);
    // K = 0: one material with the builder's defaults and no name.
    ASSERT_EQ(without.getMaterials().size(), 1u);
    EXPECT_EQ(without.getMaterials()[0]->name(), moxx::MaterialBuilder().createSharedAndReset()->name());
    EXPECT_NE(without.getMaterials()[0]->name(), L"material_from_multipatch");
}

TEST(ShapeBufferDecoderTest, EmbeddedTexturesAreNumberedOverNonEmptyBlocksAndShared) {
    StartedCodecs codecs;
    testsupport::CapturingLogHandler log;
    const std::string red("\xff\x00\x00", 3), blue("\x00\x00\xff", 3);
    const std::wstring key = L"assets/house.shapebuffer";
    // Texture numbers count the embedded textures, not the blocks: block 1 is the first to hold
    // one and so asks for img0, block 2 for img1. The pixels stored in the record are all zero, so
    // the red and blue URIs show that the map was used.
    const ResolveMapPtr map = makeResolveMap({
        {moxx::ResolveMap::anchorEmbeddedKey(key, L"img0"), rawTextureURI(red)},
        {moxx::ResolveMap::anchorEmbeddedKey(key, L"img1"), rawTextureURI(blue)},
    });
    RecordLayout s;
    s.points = circle(6);
    s.parts = {0, 3};
    // Part 1 names material 7 of 5: it falls back to material 0.
    s.partDesc = {static_cast<std::int32_t>(1u << 16 | 6), static_cast<std::int32_t>(7u << 16 | 6)};
    // Block 3 shares the texture of block 1. Block 4 refers to block 12 of only 5, so it gets no
    // texture, yet the cull property behind that reference is still read.
    s.blocks = {colorProperty(255, 0, 0), colorProperty(0, 255, 0) + textureProperty(3, 1, 1, 1, std::string(3, '\0')),
                textureProperty(3, 1, 1, 1, std::string(3, '\0')) + byteProperty(3, 50), sharedTextureProperty(1),
                sharedTextureProperty(12) + Bytes().u8(6).data};
    const auto meshPtr = onlyMesh(decodeRecord(recordBytes(s), map.get(), key));
    const moxx::Mesh& mesh = *meshPtr;
    const auto& m = mesh.getMaterials();
    ASSERT_EQ(m.size(), 5u);
    const auto textureURI = [&](std::size_t c) {
        const auto& list = m[c]->diffuseMap();
        return list.empty() || !list[0] ? std::wstring() : list[0]->getURI()->getWideString();
    };
    EXPECT_EQ(textureURI(0), L"");
    EXPECT_EQ(textureURI(1), rawTextureURI(red));
    EXPECT_EQ(textureURI(2), rawTextureURI(blue));
    EXPECT_EQ(textureURI(3), textureURI(1));
    EXPECT_EQ(textureURI(4), L"");
    EXPECT_EQ(m[1]->diffuseColor(), (std::vector<double>{0, 1, 0}));
    EXPECT_DOUBLE_EQ(m[2]->opacity(), 0.5);
    EXPECT_EQ(m[4]->getBlindData(L"/enc/cullFaceOverride"), reinterpret_cast<void*>(std::uintptr_t{1}));
    for (const auto& material : m)
        EXPECT_EQ(material->name(), L"material_from_multipatch");
    EXPECT_EQ(mesh.getFaceMaterialIndex(0), 1u);
    EXPECT_EQ(mesh.getFaceMaterialIndex(1), 0u);
}

TEST(ShapeBufferDecoderTest, TexturesThatDoNotResolveAreSkippedWithAWarning) {
    StartedCodecs codecs;
    testsupport::CapturingLogHandler log;
    RecordLayout s;
    s.points = circle(3);
    s.parts = {0};
    s.partDesc = {6};
    s.blocks = {textureProperty(3, 1, 1, 1, std::string(3, '\0'))};
    const auto meshPtr = onlyMesh(decodeRecord(recordBytes(s), nullptr, L"no/such.shapebuffer"));
    const moxx::Mesh& mesh = *meshPtr;
    const auto& list = mesh.getMaterials().at(0)->diffuseMap();
    EXPECT_TRUE(list.empty() || !list[0] || !list[0]->isValid());
    // Only the start of the message is compared, which leaves the text after the colon free. The
    // mesh itself is still decoded.
    EXPECT_TRUE(loggedStart(log, L"Skipping unresolveable texture for key " +
                                     moxx::ResolveMap::anchorEmbeddedKey(L"no/such.shapebuffer", L"img0") + L": "));
}

TEST(ShapeBufferDecoderTest, GuardsAgainstRecordsThatDoNotFitTheirParts) {
    StartedCodecs codecs;
    RecordLayout s;
    s.points = circle(9);
    s.texCoords.assign(18, 0.25f);
    // Part 0: triangles with an empty texture extent; part 1 runs backwards; part 2 runs past
    // the points and its texture extent backwards; part 3 backwards; part 4 is whole.
    s.parts = {0, 3, 2, 12, 6};
    s.texParts = {0, 0, 7, 6, 6};
    s.partDesc = {6, 2, 6, 2, 6};
    const auto meshPtr = onlyMesh(decodeRecord(recordBytes(s)));
    const moxx::Mesh& mesh = *meshPtr;
    EXPECT_EQ(faces(mesh), (Faces{{1, 0, 2}, {7, 6, 8}}));
    EXPECT_EQ(uvFaces(mesh), (Faces{{}, {7, 6, 8}}));

    // A part that goes back over an earlier part's points gives no face: faces stay bounded by
    // the points stored.
    s.texCoords.clear();
    s.texParts.clear();
    // Part 0 covers all 9 points and gives 3 triangles, part 1 runs from 9 back to 0, and part 2
    // would cover the same 9 points again. Counting that one too would give 6 faces.
    s.parts = {0, 9, 0};
    s.partDesc = {6, 6, 6};
    const auto overlapPtr = onlyMesh(decodeRecord(recordBytes(s)));
    EXPECT_EQ(overlapPtr->getFaceCount(), 3u);

    // An inner ring before any outer ring that is face 0 itself stays an ordinary face; a
    // record without Z values stands on z = 0.
    RecordLayout ring;
    ring.type = 0x00000036u;
    ring.points = circle(4);
    ring.parts = {0};
    ring.partDesc = {3};
    const std::string withZ = recordBytes(ring);
    // Drop the Z range and values (16 + 32 bytes after the 4 points).
    const std::size_t zAt = 44 + 8 + 64;
    const std::string noZ = withZ.substr(0, zAt) + withZ.substr(zAt + 48);
    const auto ordinaryPtr = onlyMesh(decodeRecord(noZ));
    const moxx::Mesh& ordinary = *ordinaryPtr;
    EXPECT_EQ(ordinary.getFaceCount(), 1u);
    EXPECT_EQ(ordinary.getFaceEncirclingFace(0), -1);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(ordinary.getVertexCoords()[3 * i + 1], 0.0);
}

TEST(ShapeBufferDecoderTest, OtherRecordKindsGiveTheWarningAndNoMesh) {
    StartedCodecs codecs;
    // A polygon record with a box, zero parts, zero points and a Z range, so its type is what the
    // decoder objects to.
    const std::string polygon = Bytes().u32(19).f64(0).f64(0).f64(1).f64(1).i32(0).i32(0).f64(0).f64(0).data;
    const auto d = decodeRecord(polygon);
    EXPECT_NE(d.warnings.find(L"ignoring unsupported shape buffer geometry type"), std::wstring::npos);
    if (d.geometry) {
        EXPECT_TRUE(d.geometry->getMeshes().empty());
    } else {
        EXPECT_NE(d.error, "");
    }
}

// The reader an outside library writes: its multipatch records (type 32 without the Z flag)
// decode to the triangles of the WKT, in the ground plane of the record.
TEST(ShapeBufferDecoderTest, RecordsWrittenByGDALDecodeToTheirTriangles) {
    StartedCodecs codecs;
    const char* wkt = "GEOMETRYCOLLECTION Z (TIN Z (((0 0 0,4 0 0,0 3 0,0 0 0)),((4 0 0,4 3 0,0 3 0,4 0 0))),"
                      "POLYGON Z ((10 0 0,14 0 0,14 4 0,10 4 0,10 0 0),(11 1 0,12 1 0,12 2 0,11 1 0)))";
    OGRGeometry* geometry = nullptr;
    ASSERT_EQ(OGRGeometryFactory::createFromWkt(wkt, nullptr, &geometry), OGRERR_NONE);
    GByte* shape = nullptr;
    int size = 0;
    ASSERT_EQ(OGRWriteMultiPatchToShapeBin(geometry, &shape, &size), OGRERR_NONE);
    // The bytes are copied before the buffer is released. GDAL allocated it, so it must go back
    // through CPLFree, and the geometry through its factory.
    const std::string bytes(reinterpret_cast<const char*>(shape), static_cast<std::size_t>(size));
    CPLFree(shape);
    OGRGeometryFactory::destroyGeometry(geometry);
    const auto meshPtr = onlyMesh(decodeRecord(bytes));
    const moxx::Mesh& mesh = *meshPtr;
    // Two triangles, the square with its hole.
    ASSERT_EQ(mesh.getFaceCount(), 4u);
    const auto& v = mesh.getVertexCoords();
    // Undoes the axis change so that corners compare in the plane of the WKT: record y is minus
    // mesh z. Exact comparison works because the coordinates are small whole numbers.
    const auto corner = [&](std::size_t face, std::size_t k) {
        const std::uint32_t i = mesh.getFaceVertexIndices(face)[k];
        return std::array<double, 2>{v[3 * i], -v[3 * i + 2]};
    };
    // The triangle (0 0, 4 0, 0 3) is turned into the mesh's winding: (4 0, 0 0, 0 3).
    EXPECT_EQ(corner(0, 0), (std::array<double, 2>{4, 0}));
    EXPECT_EQ(corner(0, 1), (std::array<double, 2>{0, 0}));
    EXPECT_EQ(corner(0, 2), (std::array<double, 2>{0, 3}));
    // Faces 0 and 1 are the TIN triangles, face 2 is the square and face 3 the hole inside it.
    EXPECT_EQ(mesh.getFaceHolesCount(2), 1u);
    EXPECT_EQ(mesh.getFaceEncirclingFace(3), 2);
}

} // namespace

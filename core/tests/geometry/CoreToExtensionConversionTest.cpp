/*
 * Tests how core geometry turns into extension meshes. One group of tests sends small hand-built
 * geometries through convertCoreGeometryToMeshes and compares the output with short text forms of
 * its faces and texture sets, and with the logged warnings. Another group takes the same core mesh
 * through convertThroughBuilder and convertFacesDirectly and expects equal results, or expects the
 * direct conversion to return nothing and leave the materials it was given untouched. The meshes
 * start as strips from quads(n), where face f has the corners 2f, 2f+2, 2f+3 and 2f+1, and are
 * then altered by the helpers or by the case itself.
 */
#include "GeometryTestSupport.h"
#include "testsupport/PiecesOnThreads.h"

#include "core/moxx/geometry/MeshConversion.h"
#include "testsupport/CapturingLogHandler.h"
#include "util/RuntimeErrorST.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <functional>
#include <thread>

namespace {

using namespace geotest;
using MeshPtr = std::shared_ptr<moxx::Mesh>;

// Counts messages whose whole text equals the given one, so a message with extra words does not
// count. The list is fetched once, so that both iterators belong to the same container.
std::size_t countMessages(const testsupport::CapturingLogHandler& log, const std::wstring& text) {
    const auto all = log.messages();
    return static_cast<std::size_t>(std::count(all.begin(), all.end(), text));
}

const std::wstring POINTS_WARNING =
    L"convertCoreGeometryToMeshes() : vertex/edge faces encountered, ignoring material details!";

// One row of the table test. The length of faces is also the expected number of output meshes, and
// uvSets needs an entry for each of them because both are read with the same index.
struct Case {
    const char* name;
    // A function, so the geometry is built when its row runs and not when the table is set up.
    std::function<CoreGeometryRef()> geometry;
    // One record per texture set: the region values, four to a region, and then one region index
    // per face. Empty means no regions at all.
    std::vector<TextureRegionRecords> regions;
    std::array<double, 3> offset;
    std::vector<std::string> faces;  // facesOf of each output mesh
    std::vector<std::string> uvSets; // uvSetsOf of each output mesh
    std::size_t warnings;
    // May be null for rows where the text forms say enough.
    std::function<void(const std::vector<MeshPtr>&)> check;
};

// Gives range r the red value 0.1 * (r + 1), so starts {0, 3} come with reds 0.1 and 0.2 and a
// test can tell from the colour which material it got. The mesh is taken by value, so the caller's
// copy stays as it was.
Mesh withRanges(Mesh mesh, const Indices& starts) {
    for (std::size_t r = 0; r < starts.size(); ++r)
        mesh.faceRangeMaterials.push_back(coloured(0.1 * static_cast<double>(r + 1)));
    mesh.faceRangeStarts.assign(starts.begin(), starts.end());
    return mesh;
}

// Fills the named sets with one coordinate per vertex, taken from its x and y. Because set and
// vertex list have the same length, the vertex indices of a face also serve as its texture
// indices. Sets that are not named stay empty, and each named set must exist in the mesh.
Mesh withUVs(Mesh mesh, const std::vector<std::size_t>& filledSets) {
    for (std::size_t s : filledSets)
        for (std::size_t i = 0; i < mesh.vertices.size(); ++i)
            mesh.uvSets[s].push_back({mesh.vertices[i].x, mesh.vertices[i].y});
    for (Mesh::Polygon& p : mesh.faces)
        for (std::size_t s : filledSets)
            p.uvIndices.edit(s) = p.vertexIndices;
    return mesh;
}

TEST(CoreToExtensionConversion, Cases) {
    const Case cases[] = {
        {"two faces, no ranges",
         [] { return geometryOf({quads(2)}); },
         {},
         {0, 0, 0},
         {"0,2,3,1 2,4,5,3"},
         {"-"},
         0,
         [](const std::vector<MeshPtr>& out) {
             // A mesh without ranges ends up with its one material, and both faces point to index
             // 0.
             ASSERT_EQ(out[0]->getMaterials().size(), 1u);
             EXPECT_EQ(out[0]->getFaceMaterialIndices(), (Indices{0, 0}));
             EXPECT_EQ(out[0]->getName(), L"quads");
         }},
        {"ranges at 0 and 3 of five faces",
         [] {
             // Range 0 covers faces 0 to 2 and range 1 the faces 3 and 4, since a range runs up to
             // the next start.
             return geometryOf({withRanges(quads(5), {0, 3})});
         },
         {},
         {0, 0, 0},
         {"0,2,3,1/m0 2,4,5,3/m0 4,6,7,5/m0 6,8,9,7/m1 8,10,11,9/m1"},
         {"-"},
         0,
         [](const std::vector<MeshPtr>& out) {
             ASSERT_EQ(out[0]->getMaterials().size(), 2u); // the default material is not included
             EXPECT_DOUBLE_EQ(redOf(out[0]->getMaterials()[0]), 0.1);
             EXPECT_DOUBLE_EQ(redOf(out[0]->getMaterials()[1]), 0.2);
         }},
        {"first range starts late",
         [] {
             // Face 0 lies before the first start, 1, and still gets that range's material m0
             // together with face 1. Face 2 begins the second range and gets m1.
             return geometryOf({withRanges(quads(3), {1, 2})});
         },
         {},
         {0, 0, 0},
         {"0,2,3,1/m0 2,4,5,3/m0 4,6,7,5/m1"},
         {"-"},
         0,
         nullptr},
        {"uv sets 0 and 2, set 1 empty",
         [] {
             return geometryOf({withUVs(quads(1), {0, 2})});
         },
         {},
         {0, 0, 0},
         // The face has lists in sets 0 and 2: three lists, the middle one empty.
         {"0,2,3,1/uv3"},
         {"4,0,4"},
         0,
         nullptr},
        {"uv lists are trimmed per face",
         [] {
             // Lists are cut at the end of a face: face 0 loses set 2 and keeps two lists, face 1
             // loses sets 1 and 2 and keeps one. The sets themselves keep their six coordinates
             // each, whether or not a face still uses them.
             Mesh mesh = withUVs(quads(2), {0, 1, 2});
             mesh.faces[0].uvIndices.clear(2);
             mesh.faces[1].uvIndices.clear(1);
             mesh.faces[1].uvIndices.clear(2);
             return geometryOf({mesh});
         },
         {},
         {0, 0, 0},
         {"0,2,3,1/uv2 2,4,5,3/uv1"},
         {"6,6,6"},
         0,
         nullptr},
        {"offset moves vertices, not normals",
         [] {
             // The first vertex sits at the origin, so the offset (1, 2, 3) shows up unchanged as
             // its new position. The normal is a direction and must come out as (0, 0, 1).
             Mesh mesh = quads(1);
             mesh.normals = {{0.f, 0.f, 1.f}};
             mesh.faces[0].normalIndices = {0, 0, 0, 0};
             return geometryOf({mesh});
         },
         {},
         {1, 2, 3},
         {"0,2,3,1"},
         {"-"},
         0,
         [](const std::vector<MeshPtr>& out) {
             const auto& v = out[0]->getVertexCoords();
             EXPECT_EQ((std::vector<double>(v.begin(), v.begin() + 3)), (std::vector<double>{1, 2, 3}));
             EXPECT_EQ(out[0]->getVertexNormalsCoords(), (std::vector<double>{0, 0, 1}));
             // The box has to be built from the moved positions; one taken before the offset would
             // start at the origin.
             EXPECT_EQ(out[0]->getBoundingBox().getMin(), (std::vector<double>{1, 2, 3}));
         }},
        {"two faces and three edges",
         [] {
             // Edges become faces of two corners, placed after the real faces. They all get m0
             // here although the ranges give face 1 the material m1, and the warning is logged
             // once for the mesh, not once per edge.
             Mesh mesh = quads(2);
             mesh.edges = {Mesh::Polygon(0, 1, {0.f, 1.f, 0.f}), Mesh::Polygon(1, 3, {0.f, 1.f, 0.f}),
                           Mesh::Polygon(3, 5, {0.f, 1.f, 0.f})};
             return geometryOf({withRanges(mesh, {0, 1})});
         },
         {},
         {0, 0, 0},
         {"0,2,3,1/m0 2,4,5,3/m1 0,1/m0 1,3/m0 3,5/m0"},
         {"-"},
         1,
         nullptr},
        {"points come before edges",
         [] {
             // Points become faces of one corner in the order of their own list, hence 2 before 0,
             // although the edge is passed to the constructor first. Points and edges together
             // still log one warning.
             Mesh mesh("pe", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {Mesh::Polygon(0, 1, {0.f, 1.f, 0.f})},
                       {Mesh::Polygon(2, {0.f, 1.f, 0.f}), Mesh::Polygon(0, {0.f, 1.f, 0.f})},
                       util::makeDefaultMeshMaterial());
             return geometryOf({mesh});
         },
         {},
         {0, 0, 0},
         {"2 0 0,1"},
         {"-"},
         1,
         nullptr},
        {"an empty mesh is skipped",
         [] {
             // Meshes without any faces, edges or points give no output mesh, so the later index
             // in the output is not the index in the geometry. The quad at index 1 comes out at
             // index 0.
             return geometryOf({Mesh("empty"), quads(1), Mesh("also empty")});
         },
         {},
         {0, 0, 0},
         {"0,2,3,1"},
         {"-"},
         0,
         nullptr},
        {"holes keep table order",
         [] {
             // Each group in the hole table is a face, then its holes, then HOLE_END. The first
             // group here gives face 0 the holes 3 and 1, and that order is kept instead of being
             // sorted.
             Mesh mesh = quads(4);
             // A second group of face 0 is never reached: the first group of a face is its group.
             mesh.holes = {0, 3, 1, Mesh::HOLE_END, 0, 2, Mesh::HOLE_END};
             return geometryOf({mesh});
         },
         {},
         {0, 0, 0},
         {"0,2,3,1/h3,1 2,4,5,3 4,6,7,5 6,8,9,7"},
         {"-"},
         0,
         nullptr},
        {"texture regions from the fifth value on",
         [] {
             // Set 0 has a single region. Set 1 has twelve values, which make three regions: face
             // 0 uses region 2, from (.5, .5) to (1, 1), and face 1 uses region 1, from (0, 0) to
             // (.5, .5).
             return geometryOf({withUVs(quads(2), {0, 1})});
         },
         {{{{0, 0, 1, 1}, {0, 0}}, {{0, 0, 1, 1, 0, 0, .5, .5, .5, .5, 1, 1}, {2, 1}}}},
         {0, 0, 0},
         {"0,2,3,1/uv2 2,4,5,3/uv2"},
         {"6,6"},
         0,
         [](const std::vector<MeshPtr>& out) {
             EXPECT_EQ(out[0]->getTextureRegions(0), (std::vector<double>{0, 0, 1, 1}));
             // The leading region 0, 0, 1, 1 must come out once. A second copy in front would
             // shift the face indices 2 and 1 to the wrong regions.
             EXPECT_EQ(out[0]->getTextureRegions(1), (std::vector<double>{0, 0, 1, 1, 0, 0, .5, .5, .5, .5, 1, 1}));
             EXPECT_EQ(out[0]->getFaceTextureRegionIndices(1), (Indices{2, 1}));
             EXPECT_EQ(out[0]->getFaceTextureRegionIndices(0), (Indices{0, 0}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh handler for each row, so that a warning of one row is not counted in the next.
        testsupport::CapturingLogHandler log;
        std::vector<MeshPtr> out;
        convertCoreGeometryToMeshes(c.geometry(), c.regions, c.offset.data(), out, nullptr);
        // Must stop the test on a mismatch, because the loop below and the checks index both lists
        // without testing their size.
        ASSERT_EQ(out.size(), c.faces.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(facesOf(*out[i]), c.faces[i]);
            EXPECT_EQ(uvSetsOf(*out[i]), c.uvSets[i]);
        }
        EXPECT_EQ(countMessages(log, POINTS_WARNING), c.warnings);
        if (c.check)
            c.check(out);
    }
}

// An input mesh that gives no output must still be traceable in the log by its name, its position
// and the name of the geometry.
TEST(CoreToExtensionConversion, SkippedMeshesAreNamedInADebugMessage) {
    // The message has debug level, so the handler is told to take that level.
    testsupport::CapturingLogHandler log({mox::LOG_DEBUG});
    std::vector<MeshPtr> out;
    const double zero[3] = {0, 0, 0};
    convertCoreGeometryToMeshes(geometryOf({quads(1), Mesh("hollow")}, "asset.obj"), {}, zero, out, nullptr);
    EXPECT_EQ(out.size(), 1u);
    // The position in the text counts from zero: 'hollow' is the second of two meshes and is
    // reported as 1 of 2.
    EXPECT_EQ(countMessages(log, L"GeometryImpl::GeometryImpl() : mesh with no faces encountered, ignoring. [mesh "
                                 L"'hollow', 1 of 2 of GAP 'asset.obj']"),
              1u);
}

// The cache is looked up by a material's own values, not by object. Two meshes with equal red
// materials therefore share one extension material, and a colour that was never put in makes the
// conversion fail instead of being added.
TEST(CoreToExtensionConversion, MaterialCacheSharesObjectsAndMustHoldEveryMaterial) {
    const util::Material red = coloured(0.5), green = coloured(0.25);
    MaterialCache cache;
    cache[red.getOwnValues()] = extensionMaterial(red);
    Mesh first = quads(1), second = quads(2);
    first.material = red;
    second.material = red;
    std::vector<MeshPtr> out;
    const double zero[3] = {0, 0, 0};
    convertCoreGeometryToMeshes(geometryOf({first, second}), {}, zero, out, &cache);
    ASSERT_EQ(out.size(), 2u);
    // Pointers are compared, not values, since an equal copy would defeat the sharing.
    EXPECT_EQ(out[0]->getMaterials()[0].get(), cache[red.getOwnValues()].get());
    EXPECT_EQ(out[1]->getMaterials()[0].get(), out[0]->getMaterials()[0].get());

    // Without a cache every mesh gets materials of its own.
    out.clear();
    convertCoreGeometryToMeshes(geometryOf({first, second}), {}, zero, out, nullptr);
    EXPECT_NE(out[1]->getMaterials()[0].get(), out[0]->getMaterials()[0].get());

    // Only the second mesh gets the unknown colour, so the first one is converted before the
    // exception is thrown.
    second.material = green;
    // Emptied so that the count checked after the exception comes from the failing call alone.
    out.clear();
    try {
        convertCoreGeometryToMeshes(geometryOf({first, second}), {}, zero, out, &cache);
        ADD_FAILURE() << "no exception";
    } catch (const util::RuntimeErrorST& e) {
        EXPECT_STREQ(e.what(), "convertCoreGeometryToMeshes: material cache did not contain all materials as expected, "
                               "aborting.");
    }
    EXPECT_EQ(out.size(), 1u); // what was converted before the failure stays
}

// Wrong input shows up as two different exception types: a region record that is too short gives
// std::out_of_range, a bad vertex index std::range_error.
TEST(CoreToExtensionConversion, ShortRegionRecordsAndBadIndicesFailInsteadOfReadingBeyond) {
    std::vector<MeshPtr> out;
    const double zero[3] = {0, 0, 0};
    // A region record without an entry for the second face.
    const std::vector<TextureRegionRecords> regions = {{{{0, 0, 1, 1}, {0}}}};
    EXPECT_THROW(convertCoreGeometryToMeshes(geometryOf({withUVs(quads(2), {0})}), regions, zero, out, nullptr),
                 std::out_of_range);
    // A face naming a vertex that does not exist fails in the builder's validation.
    Mesh broken = quads(1);
    // The quad has four vertices, so 99 is far outside its list.
    broken.faces[0].vertexIndices[2] = 99;
    EXPECT_THROW(convertCoreGeometryToMeshes(geometryOf({broken}), {}, zero, out, nullptr), std::range_error);
}

// Compared bit for bit, so that a zero's sign counts.
std::vector<std::uint64_t> bitsOf(const std::vector<double>& values) {
    std::vector<std::uint64_t> bits;
    for (const double v : values)
        bits.push_back(std::bit_cast<std::uint64_t>(v));
    return bits;
}

// Every list, count and index the two conversions leave in an extension mesh.
void expectSameMesh(const moxx::Mesh& direct, const moxx::Mesh& built) {
    // Expects two extension meshes to agree in content and layout. The fatal checks on the number
    // of sets and faces leave this helper early, because the loops after them use one mesh's
    // counts to index both.
    EXPECT_EQ(direct.getName(), built.getName());
    EXPECT_EQ(direct.getVertexCoords(), built.getVertexCoords());
    EXPECT_EQ(direct.getVertexNormalsCoords(), built.getVertexNormalsCoords());
    // The box is compared by bits because 0.0 == -0.0 holds for doubles. Which of two equal zeros
    // becomes the minimum depends on the order in which corners are visited, and that order has to
    // match as well.
    EXPECT_EQ(bitsOf(direct.getBoundingBox().getMinMax()), bitsOf(built.getBoundingBox().getMinMax()));
    // These are shared pointers, so equality means the same objects. Both conversions must be
    // given the same material list for this to hold.
    EXPECT_EQ(direct.getMaterials(), built.getMaterials());
    EXPECT_EQ(direct.getHolesCount(), built.getHolesCount());
    EXPECT_EQ(direct.getFaceVertexCounts(), built.getFaceVertexCounts());
    EXPECT_EQ(direct.getFaceHolesCounts(), built.getFaceHolesCounts());
    EXPECT_EQ(direct.getFaceVertexNormalCounts(), built.getFaceVertexNormalCounts());
    EXPECT_EQ(direct.getFaceMaterialIndices(), built.getFaceMaterialIndices());
    ASSERT_EQ(direct.getUVSetsCount(), built.getUVSetsCount());
    for (std::size_t s = 0; s < direct.getUVSetsCount(); ++s) {
        EXPECT_EQ(direct.getUVCoords(s), built.getUVCoords(s)) << "set " << s;
        EXPECT_EQ(direct.getTextureRegions(s), built.getTextureRegions(s)) << "set " << s;
        EXPECT_EQ(direct.getFaceUVCounts(s), built.getFaceUVCounts(s)) << "set " << s;
        EXPECT_EQ(direct.getFaceTextureRegionIndices(s), built.getFaceTextureRegionIndices(s)) << "set " << s;
    }
    ASSERT_EQ(direct.getFaceCount(), built.getFaceCount());
    for (std::size_t f = 0; f < direct.getFaceCount(); ++f) {
        SCOPED_TRACE("face " + std::to_string(f));
        // Each list is read with the count of its own mesh, so differing lengths show up as
        // differing lists and neither side is read beyond its end.
        EXPECT_EQ(listOf(direct.getFaceVertexIndices(f), direct.getFaceVertexCount(f)),
                  listOf(built.getFaceVertexIndices(f), built.getFaceVertexCount(f)));
        EXPECT_EQ(listOf(direct.getFaceHolesIndices(f), direct.getFaceHolesCount(f)),
                  listOf(built.getFaceHolesIndices(f), built.getFaceHolesCount(f)));
        EXPECT_EQ(listOf(direct.getFaceVertexNormalIndices(f), direct.getFaceVertexNormalCount(f)),
                  listOf(built.getFaceVertexNormalIndices(f), built.getFaceVertexNormalCount(f)));
        for (std::size_t s = 0; s < direct.getUVSetsCount(); ++s)
            EXPECT_EQ(listOf(direct.getFaceUVIndices(f, s), direct.getFaceUVCount(f, s)),
                      listOf(built.getFaceUVIndices(f, s), built.getFaceUVCount(f, s)));
        EXPECT_EQ(direct.getFaceEncirclingFace(f), built.getFaceEncirclingFace(f));
    }
}

// Four quads with a normal per corner and a texture list of set 0 per face.
Mesh textured() {
    Mesh mesh = withUVs(quads(4), {0});
    // Both normals have length 1 (0.36 + 0.64 for the second), so this mesh passes the length test
    // that one of the refusal cases fails on purpose.
    mesh.normals = {{0.f, 0.f, 1.f}, {0.f, 0.6f, 0.8f}};
    for (Mesh::Polygon& p : mesh.faces)
        p.normalIndices = {0, 1, 1, 0};
    return mesh;
}

// One region record for set 0: region 1 on face 2.
TextureRegionRecords oneRegion() {
    return {{{0, 0, 1, 1, 0.25, 0.25, 0.5, 0.5}, {0, 0, 1, 0}}};
}

// Number of sets to convert: the index of the last filled set plus one, at most UV_SET_COUNT.
// Empty sets in between count, so sets 0 and 2 give 3, while a mesh without coordinates gives 0.
std::size_t setsOf(const Mesh& mesh) {
    std::size_t kept = 0;
    for (std::size_t s = 0; s < std::min(mesh.uvSets.size(), Mesh::UV_SET_COUNT); ++s)
        if (!mesh.uvSets[s].empty())
            kept = s + 1;
    return kept;
}

struct DirectCase {
    const char* name;
    std::function<Mesh()> mesh;
    TextureRegionRecords regions;
    std::array<double, 3> offset;
};

// Each row is a mesh the direct conversion has to accept. The builder's result serves as the
// reference, so no expected values are written down.
TEST(CoreToExtensionConversion, DirectConversionLaysOutWhatTheBuilderDoes) {
    const DirectCase cases[] = {
        {"normals, one set, regions, offset", textured, oneRegion(), {1e6, -2.5, 0.125}},
        {"unused vertices stay out of the box, equal zeros of either sign follow the face order",
         [] {
             Mesh mesh = quads(2);
             // Vertex 6 is named by no face, so its 50 and -50 must not widen the box.
             mesh.vertices.push_back({50.f, -50.f, 7.f});
             // Vertex 7 holds negative zeros that equal the positive ones of other corners. The z
             // offset of this row is -0.0 because -0.0 + 0.0 gives +0.0 and would wipe out the
             // sign, whereas adding -0.0 leaves either zero as it is.
             mesh.vertices.push_back({-0.f, 0.f, -0.f});
             mesh.faces[1].vertexIndices = {2, 5, 3, 7};
             return mesh;
         },
         {},
         {0, 0, -0.0}},
        {"ranges out of order, fewer materials than starts",
         [] {
             // Start 4 stands before start 2, and dropping the last material leaves three for four
             // starts. Both conversions must still give each face the same material index.
             Mesh mesh = withRanges(quads(6), {0, 4, 2, 5});
             mesh.faceRangeMaterials.pop_back();
             return mesh;
         },
         {},
         {0, 0, 0}},
        {"holes: first group of a face, groups beyond the faces",
         [] {
             Mesh mesh = quads(5);
             // Besides the normal groups of faces 0 and 1, the table has a group for face 9, which
             // does not exist among five faces, a second group for face 0, and a last entry
             // without HOLE_END. None of them makes the direct conversion refuse the mesh.
             mesh.holes = {0, 2, 4, Mesh::HOLE_END, 9, 1, Mesh::HOLE_END, 1, 3, Mesh::HOLE_END, 0, 1, Mesh::HOLE_END,
                           3};
             return mesh;
         },
         {},
         {0, 0, 0}},
        {"sets 0 and 2 trimmed per face, regions of faces without lists",
         [] {
             // Face 0 keeps the lists 0 and 1, face 1 keeps list 0, and face 2 keeps 1 and 2 with
             // a gap at 0. Face 2 nevertheless has region 1 in set 0, and there are records for
             // two of the three sets.
             Mesh mesh = withUVs(quads(3), {0, 1, 2});
             mesh.faces[0].uvIndices.clear(2);
             mesh.faces[1].uvIndices.clear(1);
             mesh.faces[1].uvIndices.clear(2);
             mesh.faces[2].uvIndices.clear(0);
             return mesh;
         },
         {{{0, 0, 1, 1, 0, 0, 0.5, 0.5}, {1, 0, 1}}, {{0, 0, 1, 1}, {0, 0, 0}}},
         {0, 0, 0}},
    };
    for (const DirectCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Mesh mesh = c.mesh();
        // Starts without materials, or materials without starts, count as no ranges, and the
        // mesh's own material is used.
        const bool ranged = !mesh.faceRangeStarts.empty() && !mesh.faceRangeMaterials.empty();
        std::vector<std::shared_ptr<moxx::Material>> materials;
        // The choice yields a temporary vector, which the loop keeps alive until it ends.
        for (const util::Material& m : ranged ? mesh.faceRangeMaterials : std::vector<util::Material>{mesh.material})
            materials.push_back(extensionMaterial(m));
        const auto built = convertThroughBuilder(mesh, setsOf(mesh), c.regions, c.offset.data(), materials, ranged);
        const auto direct = convertFacesDirectly(mesh, setsOf(mesh), c.regions, c.offset.data(), materials, ranged);
        // An empty result means the mesh was refused; stopping here also avoids dereferencing it
        // below.
        ASSERT_TRUE(direct);
        expectSameMesh(*direct, *built);
    }
}

void onThreads(std::size_t count, const std::function<void(std::size_t)>& run) {
    testsupport::runPiecesOnThreads(count, run, 3);
}

// Repeats the comparison with a runner that splits the work, on a mesh large enough for several
// runs. Results that depend on order, such as the sign of a zero in the box, must not change with
// the split.
TEST(CoreToExtensionConversion, DirectConversionInRunsLaysOutWhatTheBuilderDoes) {
    // Faces for several runs, and positions for several runs of pages faulted in ahead: range
    // starts out of order across runs, a texture list trimmed in a later run, and equal zeros of
    // either sign: every run but the first meets only -0.
    Mesh mesh = withRanges(withUVs(quads(50000), {0, 1}), {0, 30000, 17000, 39999});
    mesh.faces[20000].uvIndices.clear(1);
    // Vertices 0 to 3 keep +0 and belong to the first faces. The strip has 100002 vertices, and
    // all the others get -0.
    for (std::size_t v = 4; v < mesh.vertices.size(); ++v)
        mesh.vertices[v].z = -0.f;
    const double offset[3] = {0, 0, -0.0};
    std::vector<std::shared_ptr<moxx::Material>> materials;
    for (const util::Material& m : mesh.faceRangeMaterials)
        materials.push_back(extensionMaterial(m));
    const util::RunPieces runner = onThreads;
    const auto built = convertThroughBuilder(mesh, setsOf(mesh), {}, offset, materials, true);
    // The direct conversion gets a copy, because the original list is needed again for the
    // comparison and as the reference after the refusals.
    std::vector<std::shared_ptr<moxx::Material>> taken = materials;
    const auto direct = convertFacesDirectly(mesh, setsOf(mesh), {}, offset, taken, true, &runner);
    ASSERT_TRUE(direct);
    expectSameMesh(*direct, *built);
    // A value refused in a later run of the coordinates, or an index in the last run of the
    // faces, refuses the mesh.
    for (const bool inCoordinates : {true, false}) {
        // Each round damages a fresh copy in one place close to the end, so the fault is met after
        // earlier runs have had valid data.
        Mesh refused = mesh;
        if (inCoordinates)
            refused.uvSets[1][refused.uvSets[1].size() - 3].y = INFINITY;
        else
            refused.faces[49990].vertexIndices[1] = 1u << 30;
        taken = materials;
        EXPECT_FALSE(convertFacesDirectly(refused, setsOf(refused), {}, offset, taken, true, &runner)) << inCoordinates;
        // A refusal must leave the material list as it was, so that the caller can still hand it
        // to the builder.
        EXPECT_EQ(taken, materials);
    }
}

// The direct conversion handles plain meshes and answers anything it would have to reject or
// repair with an empty result, not with an exception.
TEST(CoreToExtensionConversion, DirectConversionLeavesToTheBuilderWhatItRefusesOrRepairs) {
    // Just above the largest float, about 3.4e38, yet an ordinary double. The position therefore
    // overflows only when it is narrowed.
    const double far = 3.5e38;
    // Rows start from textured(), which is accepted as it stands, and spoil one thing. The mesh
    // has four faces, ten vertices, two normals and one set of ten coordinates, so 2 is the first
    // bad normal index and 10 the first bad texture index.
    const DirectCase cases[] = {
        {"a corner beyond the vertices",
         [] {
             Mesh m = textured();
             m.faces[1].vertexIndices[2] = 99;
             return m;
         },
         {},
         {0, 0, 0}},
        {"a face without corners",
         [] {
             Mesh m = textured();
             m.faces[1].clearIndices();
             return m;
         },
         {},
         {0, 0, 0}},
        {"fewer normal indices than corners",
         [] {
             Mesh m = textured();
             m.faces[0].normalIndices.pop_back();
             return m;
         },
         {},
         {0, 0, 0}},
        {"a normal index beyond the normals",
         [] {
             Mesh m = textured();
             m.faces[3].normalIndices[1] = 2;
             return m;
         },
         {},
         {0, 0, 0}},
        {"a normal too short",
         [] {
             Mesh m = textured();
             m.normals[1] = {0.f, 0.f, 0.01f};
             return m;
         },
         {},
         {0, 0, 0}},
        {"a texture list of another length",
         [] {
             Mesh m = textured();
             m.faces[2].uvIndices.edit(0).pop_back();
             return m;
         },
         {},
         {0, 0, 0}},
        {"a texture index beyond the set",
         [] {
             Mesh m = textured();
             m.faces[2].uvIndices.edit(0)[0] = 10;
             return m;
         },
         {},
         {0, 0, 0}},
        {"a texture list in a set the mesh lacks",
         [] {
             Mesh m = textured();
             // Set 3 has no coordinates, so setsOf still gives 1 and the list belongs to a set
             // that is not converted.
             m.faces[0].uvIndices.edit(3) = m.faces[0].vertexIndices;
             return m;
         },
         {},
         {0, 0, 0}},
        {"a texture coordinate that is not a number",
         [] {
             Mesh m = textured();
             m.uvSets[0][3].x = std::nanf("");
             return m;
         },
         {},
         {0, 0, 0}},
        {"a position beyond the float range after the offset", textured, {}, {far, 0, 0}},
        {"a hole of two faces",
         [] {
             Mesh m = textured();
             // Face 2 is listed as a hole of face 0 and again of face 1.
             m.holes = {0, 2, Mesh::HOLE_END, 1, 2, Mesh::HOLE_END};
             return m;
         },
         {},
         {0, 0, 0}},
        {"a face its own hole",
         [] {
             Mesh m = textured();
             m.holes = {1, 1, Mesh::HOLE_END};
             return m;
         },
         {},
         {0, 0, 0}},
        {"a hole beyond the faces",
         [] {
             Mesh m = textured();
             // The faces are 0 to 3, so hole 4 does not exist. A group whose owner does not exist
             // is accepted in the comparison test; a missing hole is not.
             m.holes = {0, 4, Mesh::HOLE_END};
             return m;
         },
         {},
         {0, 0, 0}},
        {"regions for a set the mesh lacks", textured, {oneRegion()[0], oneRegion()[0]}, {0, 0, 0}},
        {"a region record short of faces", textured, {{{0, 0, 1, 1}, {0, 0, 0}}}, {0, 0, 0}},
        {"a face region beyond the regions", textured, {{{0, 0, 1, 1, 0, 0, 1, 1}, {0, 2, 0, 0}}}, {0, 0, 0}},
        {"region values that are no whole region", textured, {{{0, 0, 1, 1, 0, 0}, {0, 0, 0, 0}}}, {0, 0, 0}},
        {"edges besides faces",
         [] {
             Mesh m = textured();
             m.edges = {Mesh::Polygon(0, 1, {0.f, 1.f, 0.f})};
             return m;
         },
         {},
         {0, 0, 0}},
    };
    for (const DirectCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Mesh mesh = c.mesh();
        std::vector<std::shared_ptr<moxx::Material>> materials = {extensionMaterial(mesh.material)};
        EXPECT_FALSE(convertFacesDirectly(mesh, setsOf(mesh), c.regions, c.offset.data(), materials, false));
        // A material that had been moved out before the refusal would leave a null pointer here,
        // so both the size and the pointer are checked.
        ASSERT_EQ(materials.size(), 1u);
        EXPECT_TRUE(materials[0]);
    }
    // The builder drops short normals with a report instead of refusing the mesh.
    testsupport::CapturingLogHandler log({mox::LOG_DEBUG});
    // The same short normal as in the table, now through the whole conversion: the mesh survives,
    // but all its normals and the normal indices of its faces are gone.
    Mesh shortNormal = textured();
    shortNormal.normals[1] = {0.f, 0.f, 0.01f};
    std::vector<MeshPtr> out;
    const double zero[3] = {0, 0, 0};
    convertCoreGeometryToMeshes(geometryOf({shortNormal}), {}, zero, out, nullptr);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0]->getVertexNormalsCoords().empty());
    EXPECT_EQ(out[0]->getFaceVertexNormalCount(0), 0u);
}

} // namespace

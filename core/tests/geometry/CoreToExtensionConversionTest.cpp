#include "GeometryTestSupport.h"

#include "core/moxx/geometry/MeshConversion.h"
#include "testsupport/CapturingLogHandler.h"
#include "util/RuntimeErrorST.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace geotest;
using MeshPtr = std::shared_ptr<moxx::Mesh>;

std::size_t countMessages(const testsupport::CapturingLogHandler& log, const std::wstring& text) {
    const auto all = log.messages();
    return static_cast<std::size_t>(std::count(all.begin(), all.end(), text));
}

const std::wstring POINTS_WARNING =
    L"convertCoreGeometryToMeshes() : vertex/edge faces encountered, ignoring material details!";

struct Case {
    const char* name;
    std::function<CoreGeometryRef()> geometry;
    std::vector<TextureRegionRecords> regions;
    std::array<double, 3> offset;
    std::vector<std::string> faces;  // facesOf of each output mesh
    std::vector<std::string> uvSets; // uvSetsOf of each output mesh
    std::size_t warnings;
    std::function<void(const std::vector<MeshPtr>&)> check;
};

Mesh withRanges(Mesh mesh, const Indices& starts) {
    for (std::size_t r = 0; r < starts.size(); ++r)
        mesh.faceRangeMaterials.push_back(coloured(0.1 * static_cast<double>(r + 1)));
    mesh.faceRangeStarts = starts;
    return mesh;
}

Mesh withUVs(Mesh mesh, const std::vector<std::size_t>& filledSets) {
    for (std::size_t s : filledSets)
        for (std::size_t i = 0; i < mesh.vertices.size(); ++i)
            mesh.uvSets[s].push_back({mesh.vertices[i].x, mesh.vertices[i].y});
    for (Mesh::Polygon& p : mesh.faces)
        for (std::size_t s : filledSets)
            p.uvIndices[s] = p.vertexIndices;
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
             ASSERT_EQ(out[0]->getMaterials().size(), 1u);
             EXPECT_EQ(out[0]->getFaceMaterialIndices(), (Indices{0, 0}));
             EXPECT_EQ(out[0]->getName(), L"quads");
         }},
        {"ranges at 0 and 3 of five faces",
         [] {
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
             Mesh mesh = withUVs(quads(2), {0, 1, 2});
             mesh.faces[0].uvIndices[2].clear();
             mesh.faces[1].uvIndices[1].clear();
             mesh.faces[1].uvIndices[2].clear();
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
             EXPECT_EQ(out[0]->getBoundingBox().getMin(), (std::vector<double>{1, 2, 3}));
         }},
        {"two faces and three edges",
         [] {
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
             return geometryOf({withUVs(quads(2), {0, 1})});
         },
         {{{{0, 0, 1, 1}, {0, 0}}, {{0, 0, 1, 1, 0, 0, .5, .5, .5, .5, 1, 1}, {2, 1}}}},
         {0, 0, 0},
         {"0,2,3,1/uv2 2,4,5,3/uv2"},
         {"6,6"},
         0,
         [](const std::vector<MeshPtr>& out) {
             EXPECT_EQ(out[0]->getTextureRegions(0), (std::vector<double>{0, 0, 1, 1}));
             EXPECT_EQ(out[0]->getTextureRegions(1), (std::vector<double>{0, 0, 1, 1, 0, 0, .5, .5, .5, .5, 1, 1}));
             EXPECT_EQ(out[0]->getFaceTextureRegionIndices(1), (Indices{2, 1}));
             EXPECT_EQ(out[0]->getFaceTextureRegionIndices(0), (Indices{0, 0}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::CapturingLogHandler log;
        std::vector<MeshPtr> out;
        convertCoreGeometryToMeshes(c.geometry(), c.regions, c.offset.data(), out, nullptr);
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

TEST(CoreToExtensionConversion, SkippedMeshesAreNamedInADebugMessage) {
    testsupport::CapturingLogHandler log({mox::LOG_DEBUG});
    std::vector<MeshPtr> out;
    const double zero[3] = {0, 0, 0};
    convertCoreGeometryToMeshes(geometryOf({quads(1), Mesh("hollow")}, "asset.obj"), {}, zero, out, nullptr);
    EXPECT_EQ(out.size(), 1u);
    EXPECT_EQ(countMessages(log, L"GeometryImpl::GeometryImpl() : mesh with no faces encountered, ignoring. [mesh "
                                 L"'hollow', 1 of 2 of GAP 'asset.obj']"),
              1u);
}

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
    EXPECT_EQ(out[0]->getMaterials()[0].get(), cache[red.getOwnValues()].get());
    EXPECT_EQ(out[1]->getMaterials()[0].get(), out[0]->getMaterials()[0].get());

    // Without a cache every mesh gets materials of its own.
    out.clear();
    convertCoreGeometryToMeshes(geometryOf({first, second}), {}, zero, out, nullptr);
    EXPECT_NE(out[1]->getMaterials()[0].get(), out[0]->getMaterials()[0].get());

    second.material = green;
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

TEST(CoreToExtensionConversion, ShortRegionRecordsAndBadIndicesFailInsteadOfReadingBeyond) {
    std::vector<MeshPtr> out;
    const double zero[3] = {0, 0, 0};
    // A region record without an entry for the second face.
    const std::vector<TextureRegionRecords> regions = {{{{0, 0, 1, 1}, {0}}}};
    EXPECT_THROW(convertCoreGeometryToMeshes(geometryOf({withUVs(quads(2), {0})}), regions, zero, out, nullptr),
                 std::out_of_range);
    // A face naming a vertex that does not exist fails in the builder's validation.
    Mesh broken = quads(1);
    broken.faces[0].vertexIndices[2] = 99;
    EXPECT_THROW(convertCoreGeometryToMeshes(geometryOf({broken}), {}, zero, out, nullptr), std::range_error);
}

} // namespace

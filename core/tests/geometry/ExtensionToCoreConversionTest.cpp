/*
 * Tests the way from extension meshes to core geometry and the clean-up that belongs to it. An
 * ExtMesh describes the input, convert() builds the meshes and runs convertMeshesToCoreGeometry,
 * and the cases inspect the resulting core meshes together with the exact report text. Further
 * tests cover input that must throw, textures with alpha, and the clean-up functions called
 * directly with prepared counts or a prepared mesh.
 */
#include "GeometryTestSupport.h"

#include "core/moxx/geometry/MeshConversion.h"
#include "testsupport/CapturingLogHandler.h"
#include "util/materials/SimpleTexture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using namespace geotest;
using MeshPtr = std::shared_ptr<moxx::Mesh>;
using V3 = util::Vector3<float>;

// Coordinates are flat x, y, z triples. The corners run counter-clockwise in the z = 0 plane,
// which makes the face normal (0, 0, 1).
const std::vector<double> QUAD = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
// Adds vertices 4 and 5 to the right of the unit square. A second face {1, 4, 5, 2} shares the
// edge between 1 and 2 with the first.
const std::vector<double> TWO_QUADS = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0, 2, 1, 0};

// Everything one conversion hands back. The centroid and the corner map keep their initial values
// unless the case asked for them.
struct Result {
    CoreGeometryRef geometry;
    std::wstring report;
    std::vector<std::uint32_t> corners;
    double centroid[3] = {0, 0, 0};
    // Uses at(), so a case that gets too few meshes fails with an exception instead of reading
    // past the list.
    const Mesh& mesh(std::size_t i = 0) const { return *geometry->meshes.at(i); }
};

// Runs one conversion. Centroid and corner map are requested by passing a pointer, and a null
// pointer switches them off; the report is collected in either case.
Result convert(const std::vector<ExtMesh>& meshes, bool withCentroid = false, bool withCorners = false) {
    std::vector<MeshPtr> made;
    for (const ExtMesh& m : meshes)
        made.push_back(m.make());
    Result r;
    convertMeshesToCoreGeometry(r.geometry, L"geo", made, withCentroid ? r.centroid : nullptr, &r.report,
                                withCorners ? &r.corners : nullptr);
    return r;
}

// Allows a difference below 1e-5 in each component, since the values have gone through float
// arithmetic.
bool near(const V3& a, const V3& b) {
    return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
}

// Makes a material whose diffuse texture is a single zeroed pixel. The buffer holds exactly one
// pixel, three bytes for format 3 and four otherwise, so the format decides whether there is an
// alpha channel.
std::shared_ptr<moxx::Material> textured(std::uint32_t format) {
    const std::uint32_t bytes = format == 3 ? 3 : 4;
    util::Material m(util::Shader::getEmptyShader());
    auto texture = std::make_shared<util::SimpleTexture>(L"memory://t.png", 1, 1, format, new std::uint8_t[bytes]{});
    m.setTexture(util::coreShaderKeyIndexTable[25], texture, L"memory://t.png");
    return extensionMaterial(m);
}

// One row of the table test. The report is compared as a whole, so an extra or a missing sentence
// fails the row.
struct Case {
    const char* name;
    std::vector<ExtMesh> meshes;
    bool centroid;
    bool corners;
    const wchar_t* report; // exact report
    std::function<void(const Result&)> check;
};

TEST(ExtensionToCoreConversion, Cases) {
    const std::vector<double> UP = {0, 0, 1};
    const Case cases[] = {
        {"a quad with normals and uvs",
         {{.vertices = QUAD,
           .normals = UP,
           .uvSets = {{0, 0, 1, 0, 1, 1, 0, 1}},
           .faces = {{.vertices = {0, 1, 2, 3}, .normals = {0, 0, 0, 0}, .uvs = {{0, 1, 2, 3}}}}}},
         false,
         false,
         L"",
         [](const Result& r) {
             ASSERT_EQ(r.mesh().faces.size(), 1u);
             EXPECT_EQ(r.mesh().faces[0].normalIndices, (Indices{0, 0, 0, 0}));
             EXPECT_EQ(r.mesh().faces[0].uvIndices[0], (Indices{0, 1, 2, 3}));
             EXPECT_TRUE(near(r.mesh().faces[0].normal, {0, 0, 1}));
             // The input had one set, but the core mesh has its full number of sets, with the
             // others left empty.
             EXPECT_EQ(r.mesh().uvSets.size(), Mesh::UV_SET_COUNT);
             EXPECT_EQ(r.geometry->name, "geo");
         }},
        {"missing normal indices become the face normal",
         {{.vertices = TWO_QUADS,
           .normals = {0, 0, 1},
           .faces = {{.vertices = {0, 1, 2, 3}, .normals = {0, 0, 0, 0}}, {.vertices = {1, 4, 5, 2}}}}},
         false,
         false,
         L"Missing vertex normals were set to face normal.\n",
         [](const Result& r) {
             // The face normal is added as a new entry at index 1, even though it equals the given
             // normal at index 0. The two are not merged.
             ASSERT_EQ(r.mesh().normals.size(), 2u);
             EXPECT_EQ(r.mesh().faces[1].normalIndices, (Indices{1, 1, 1, 1}));
             EXPECT_TRUE(near(r.mesh().normals[1], r.mesh().faces[1].normal));
         }},
        {"missing uvs get one (0,0) per set",
         {{.vertices = TWO_QUADS,
           .uvSets = {{.5, .5, .5, .5, .5, .5, .5, .5}},
           .faces = {{.vertices = {0, 1, 2, 3}}, {.vertices = {1, 4, 5, 2}}}}},
         false,
         false,
         L"Missing texture coordinates were set to (0,0).\nGeometry 'geo' contained (0/0/4) unreferenced "
         L"vertices/vertex normals/texture coordinates, they were removed.\n",
         [](const Result& r) {
             // The coordinates no face used went in the clean-up's unreferenced count; (0, 0) stays.
             ASSERT_EQ(r.mesh().uvSets[0].size(), 1u);
             // Both faces came without texture indices and share one added coordinate. The four
             // given ones are removed as unused, which is the 4 in the report, and the shared one
             // then has index 0.
             EXPECT_EQ(r.mesh().uvSets[0][0], (util::Vector2<float>{0.f, 0.f}));
             EXPECT_EQ(r.mesh().faces[1].uvIndices[0], (Indices{0, 0, 0, 0}));
         }},
        {"three lines",
         {{.vertices = {0, 0, 0, 1, 0, 0, 1, 2, 0, 1, 2, 3},
           .normals = {0, 1, 0},
           .faces = {{.vertices = {0, 1}, .normals = {0, 0}}, {.vertices = {1, 2}}, {.vertices = {2, 3}}}}},
         false,
         false,
         L"Missing vertex normals were set to face normal.\n",
         [](const Result& r) {
             const Mesh& m = r.mesh();
             ASSERT_EQ(m.edges.size(), 3u);
             EXPECT_TRUE(m.faces.empty());
             for (const Mesh::Polygon& e : m.edges) {
                 // Line meshes have no normal list, so no normal indices either.
                 EXPECT_TRUE(e.normalIndices.empty());
                 // A line has no area to derive a normal from, so the test asks for what any valid
                 // one must satisfy: at right angles to the line and of length 1.
                 const V3 d = m.vertices[e.vertexIndices[1]] - m.vertices[e.vertexIndices[0]];
                 EXPECT_NEAR(V3::dot(d, e.normal), 0.f, 1e-6f);
                 EXPECT_NEAR(e.normal.length(), 1.f, 1e-6f);
             }
             EXPECT_TRUE(near(m.edges[0].normal, {0, 1, 0})); // from its vertex normals
             EXPECT_NEAR(m.edges[1].normal.y, 0.f, 1e-6f);    // vertical: in the x-z plane
             EXPECT_TRUE(m.normals.empty());
         }},
        {"a line shorter than 8e-4 points up",
         {{.vertices = {0, 0, 0, 0.0005, 0.0005, 0}, .faces = {{.vertices = {0, 1}}}}},
         false,
         false,
         L"",
         [](const Result& r) {
             // The length is 0.0005 * sqrt(2), about 7.1e-4 and so below the limit. The fixed
             // upward normal is used even though it is not at right angles to this line.
             EXPECT_TRUE(near(r.mesh().edges.at(0).normal, {0, 1, 0}));
         }},
        {"two faces, a line and a point",
         {{.vertices = {0, 0, 0, 1, 0, 0, 1, 1, 0, 2, 0, 0, 2, 1, 0, 5, 5, 5, 6, 6, 6, 7, 7, 7},
           .faces = {{.vertices = {0, 1, 2}}, {.vertices = {1, 3, 4, 2}}, {.vertices = {5, 6}}, {.vertices = {7}}}}},
         false,
         false,
         // Appended, not logged; the vertices of the line and the point go before the clean-up.
         L"mesh 'm': contained 2 faces, 1 lines and 1 points - only faces are kept.\n",
         [](const Result& r) {
             EXPECT_EQ(r.mesh().faces.size(), 2u);
             // Of the eight vertices, 5 and 6 belong to the line and 7 to the point. They go with
             // their components, so five are left and the report has no sentence about
             // unreferenced vertices.
             EXPECT_EQ(r.mesh().vertices.size(), 5u);
         }},
        {"equal materials form one range",
         {{.vertices = TWO_QUADS,
           .faces = {{.vertices = {0, 1, 2, 3}, .material = 0}, {.vertices = {1, 4, 5, 2}, .material = 1}},
           .materials = {extensionMaterial(coloured(0.5)), extensionMaterial(coloured(0.5))}}},
         false,
         false,
         L"",
         [](const Result& r) {
             // The two materials are separate objects with equal values and are compared by value.
             // The single range that results is stored as the mesh's own material, and both range
             // lists stay empty.
             EXPECT_TRUE(r.mesh().faceRangeStarts.empty());
             EXPECT_TRUE(r.mesh().faceRangeMaterials.empty());
             EXPECT_DOUBLE_EQ(r.mesh().material.floatElement(util::coreShaderKeyIndexTable[8], 0), 0.5);
         }},
        {"ranges by own values",
         {{.vertices = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0, 2, 1, 0, 3, 0, 0, 3, 1, 0, 4, 0, 0, 4, 1, 0},
           .faces = {{.vertices = {0, 1, 2, 3}, .material = 0},
                     {.vertices = {1, 4, 5, 2}, .material = 0},
                     {.vertices = {4, 6, 7, 5}, .material = 1},
                     {.vertices = {6, 8, 9, 7}, .material = 0}},
           .materials = {extensionMaterial(coloured(0.5)), extensionMaterial(coloured(0.25))}}},
         false,
         false,
         L"",
         [](const Result& r) {
             // The faces use materials 0, 0, 1, 0. Faces are not regrouped, so the return to
             // material 0 at face 3 opens a third range and two materials give three entries.
             EXPECT_EQ(r.mesh().faceRangeStarts, (Indices{0, 2, 3}));
             ASSERT_EQ(r.mesh().faceRangeMaterials.size(), 3u);
             EXPECT_DOUBLE_EQ(r.mesh().faceRangeMaterials[1].floatElement(util::coreShaderKeyIndexTable[8], 0), 0.25);
         }},
        {"a hole of another material",
         {{.vertices = {0, 0, 0, 4, 0, 0, 4, 4, 0, 0, 4, 0, 1, 1, 0, 1, 2, 0, 2, 2, 0, 2, 1, 0},
           .faces = {{.vertices = {0, 1, 2, 3}, .holes = {1}, .material = 0},
                     {.vertices = {4, 5, 6, 7}, .material = 1}},
           .materials = {extensionMaterial(coloured(0.5)), extensionMaterial(coloured(0.25))}}},
         false,
         false,
         L"mesh 'm': face 0 has a hole 1 but materials differ. Can lead to incorrect hole handling.\n",
         [](const Result& r) {
             // The differing material is only reported. The hole stays in the table as face 0,
             // hole 1 and the end mark.
             EXPECT_EQ(r.mesh().holes, (Indices{0, 1, Mesh::HOLE_END}));
         }},
        {"centroid",
         {{.vertices = {0, 0, 0, 2, 2, 2}, .faces = {{.vertices = {0, 1}}}}},
         true,
         false,
         L"",
         [](const Result& r) {
             // The centroid lies halfway between (0, 0, 0) and (2, 2, 2), and the vertices are
             // stored relative to it. Adding it to them gives the input positions back.
             EXPECT_EQ((std::vector<double>(r.centroid, r.centroid + 3)), (std::vector<double>{1, 1, 1}));
             EXPECT_TRUE(near(r.mesh().vertices[0], {-1, -1, -1}));
             EXPECT_TRUE(near(r.mesh().vertices[1], {1, 1, 1}));
         }},
        {"corner map of two triangles",
         {{.vertices = QUAD,
           .normals = UP,
           .faces = {{.vertices = {0, 1, 2}, .normals = {0, 0, 0}}, {.vertices = {0, 2, 3}, .normals = {0, 0, 0}}}}},
         false,
         true,
         L"",
         [](const Result& r) {
             // The map has one entry per corner of the result. Two clean triangles are neither
             // split nor reordered, so their six corners map to themselves.
             EXPECT_EQ(r.corners, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
             for (const Mesh::Polygon& f : r.mesh().faces) {
                 EXPECT_TRUE(f.normalIndices.empty());
                 EXPECT_EQ(f.edgeNormals, 0);
             }
             // The vertex normals go in corner-map mode, and nothing reports them as unused.
             EXPECT_TRUE(r.mesh().normals.empty());
         }},
        {"corner map over two meshes keeps counting",
         {{.vertices = QUAD, .faces = {{.vertices = {0, 1, 2}}}},
          {.vertices = QUAD, .faces = {{.vertices = {0, 2, 3}}}}},
         false,
         true,
         L"Geometry 'geo' contained (1/0/0) unreferenced vertices/vertex normals/texture coordinates, "
         L"they were removed.\nGeometry 'geo' contained (1/0/0) unreferenced vertices/vertex "
         L"normals/texture coordinates, they were removed.\n",
         [](const Result& r) {
             EXPECT_EQ(r.geometry->meshes.size(), 2u);
             // The numbers run on across meshes: the triangle of the second mesh has the corners
             // 3, 4 and 5 and does not start at 0 again. Each mesh also leaves one of its four
             // vertices unused, hence two equal sentences in the report.
             EXPECT_EQ(r.corners, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::CapturingLogHandler log;
        const Result r = convert(c.meshes, c.centroid, c.corners);
        // Must stop the test before the checks, which dereference the geometry.
        ASSERT_NE(r.geometry.get(), nullptr);
        EXPECT_EQ(r.report, c.report);
        for (const std::wstring& message : log.messages())
            EXPECT_EQ(message.find(L"only faces are kept"), std::wstring::npos) << "logged: the text is only appended";
        if (c.check)
            c.check(r);
    }
}

// Input from which no usable geometry can be made throws. The output reference must stay null,
// while the report may already hold text explaining why.
TEST(ExtensionToCoreConversion, Failures) {
    struct FailureCase {
        const char* name;
        std::vector<ExtMesh> meshes;
        std::string message;
        // Compared with the end of the report only, because other clean-up sentences can come
        // before it. An empty text matches any report.
        std::wstring reportEnd;
    };
    // Lines mixed with points are rejected because there are no faces to prefer; with faces
    // present, as in the table above, the rest is dropped instead. The second row names vertex 0
    // three times, so its only face vanishes in the clean-up and no mesh is left.
    const FailureCase cases[] = {
        {"a line and a point",
         {{.name = L"mix",
           .vertices = {0, 0, 0, 1, 0, 0, 2, 0, 0},
           .faces = {{.vertices = {0, 1}}, {.vertices = {2}}}}},
         "Mesh mix contains mixed components (0 faces, 1 lines, 1 points), not supported.",
         L""},
        {"a degenerate only face",
         {{.vertices = {0, 0, 0, 1, 0, 0, 1, 1, 0}, .faces = {{.vertices = {0, 0, 0}}}}},
         "no valid meshes remain in geometry after cleanup",
         L"\nmesh 'm' does not contain any faces, lines or points after cleanup, it is ignored"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::CapturingLogHandler log;
        std::vector<MeshPtr> made;
        for (const ExtMesh& m : c.meshes)
            made.push_back(m.make());
        CoreGeometryRef result;
        std::wstring report;
        try {
            convertMeshesToCoreGeometry(result, L"geo", made, nullptr, &report, nullptr);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            // The right side is a std::string, so this compares the text and not two pointers.
            EXPECT_EQ(e.what(), c.message);
        }
        EXPECT_EQ(result.get(), nullptr);
        // The lengths are compared first because the subtraction is unsigned: a report shorter
        // than the expected end would wrap around to a huge position.
        EXPECT_TRUE(report.size() >= c.reportEnd.size() &&
                    report.compare(report.size() - c.reportEnd.size(), c.reportEnd.size(), c.reportEnd) == 0)
            << std::string(report.begin(), report.end());
    }
}

// A four-channel diffuse texture also has to serve as the opacity map, while a three-channel one
// must leave the opacity entry alone.
TEST(ExtensionToCoreConversion, DiffuseTexturesWithAlphaBecomeTheOpacityMap) {
    const std::uint64_t diffuse = util::coreShaderKeyIndexTable[25], opacity = util::coreShaderKeyIndexTable[30];
    for (std::uint32_t format : {3u, 4u}) {
        const auto material = textured(format);
        const Result r = convert({{.vertices = QUAD, .faces = {{.vertices = {0, 1, 2, 3}}}, .materials = {material}}});
        const util::Material& core = r.mesh().material;
        // The lookup may return a fallback, so the opacity texture is compared with the diffuse
        // one instead of being tested for null.
        const auto diffuseTexture = core.getMaterialTextureWithFallback(diffuse, 0);
        const auto opacityTexture = core.getMaterialTextureWithFallback(opacity, 0);
        if (format == 4) {
            // Both entries share one texture object, and the name is set along with it.
            EXPECT_EQ(opacityTexture.get(), diffuseTexture.get());
            EXPECT_EQ(core.stringElement(opacity, 0), L"memory://t.png");
        } else {
            EXPECT_NE(opacityTexture.get(), diffuseTexture.get());
        }
    }
}

// The counts run from 1 to 9 without repeats, so two numbers swapped in the text would be noticed.
// Face repairs are a flag and appear without a number.
TEST(ExtensionToCoreConversion, CleanupReportsFromEveryCount) {
    CleanupCounts all;
    all.facesRepaired = true;
    all.illegalHoleEntries = 1;
    all.holesOutside = 2;
    all.holesInverted = 3;
    all.zeroLengthEdges = 4;
    all.zeroAngles = 5;
    all.shortNormals = 6;
    all.unusedVertices = 7;
    all.unusedNormals = 8;
    all.unusedUVs = 9;
    // The mesh name is passed as UTF-8 bytes and has to come out as one wide character, not as
    // two.
    const CleanupReports reports = makeCleanupReports(L"g", "m\xc3\xa9", all);
    EXPECT_EQ(reports.repairs, L"Geometry 'g (mesh: m\u00e9)' contained:  some inconsistent faces (split, removed or "
                               L"cleaned); 1 illegal hole structure entries (removed); 2 hole(s) outside its boundary "
                               L"(removed); 3 hole(s) with wrong vertex order (inverted); 4 0-length edges (removed); "
                               L"5 0-angles (removed); 6 0-length vertex normals (all vertex normals removed).");
    // This sentence names the geometry alone, while the repair text adds the mesh name in
    // brackets.
    EXPECT_EQ(reports.unreferenced, L"Geometry 'g' contained (7/8/9) unreferenced vertices/vertex normals/texture "
                                    L"coordinates, they were removed.");

    // Each part only with its count; an unnamed mesh is not named.
    CleanupCounts some;
    some.zeroAngles = 2;
    some.unusedUVs = 1;
    const CleanupReports fewer = makeCleanupReports(L"g", "", some);
    EXPECT_EQ(fewer.repairs, L"Geometry 'g' contained: 2 0-angles (removed); ");
    // One count above zero is enough for the sentence, and the other two are then written as 0.
    EXPECT_EQ(fewer.unreferenced, L"Geometry 'g' contained (0/0/1) unreferenced vertices/vertex normals/texture "
                                  L"coordinates, they were removed.");
    // With nothing counted both texts are empty, even though the mesh has a name, so a caller can
    // test for empty.
    const CleanupReports none = makeCleanupReports(L"g", "m", CleanupCounts{});
    EXPECT_TRUE(none.repairs.empty());
    EXPECT_TRUE(none.unreferenced.empty());
}

TEST(ExtensionToCoreConversion, ShortNormalsRemoveAllVertexNormals) {
    // The builder drops normals shorter than 1e-3 itself; a tiny core normal only arises after
    // narrowing, so the count is exercised on a core mesh directly.
    Mesh mesh = quads(1);
    // The face uses the valid normal 1, and the zero normal at index 0 is not referenced at all.
    // It still counts and costs the mesh both normals.
    mesh.normals = {{0.f, 0.f, 0.f}, {0.f, 0.f, 1.f}};
    mesh.faces[0].normalIndices = {1, 1, 1, 1};
    std::wstring report;
    cleanupConvertedMesh(L"g", mesh, &report);
    EXPECT_TRUE(mesh.normals.empty());
    EXPECT_TRUE(mesh.faces[0].normalIndices.empty());
    // The direct call adds the line break that the bare report text lacks. No sentence about
    // unused normals follows, because the list is already empty.
    EXPECT_EQ(report, L"Geometry 'g (mesh: quads)' contained: 1 0-length vertex normals (all vertex normals "
                      L"removed).\n");
}

} // namespace

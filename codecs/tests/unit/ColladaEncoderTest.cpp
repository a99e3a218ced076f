/*
 * These tests build small meshes by hand, have the COLLADA encoder write them as documents and
 * check what readers get back. In most of them an instance goes through colladaDocuments, which
 * writes the blocks into a temporary folder, and expectReadableCollada turns a .dae file into a
 * JSON view whose geometries, nodes and texts are compared. Details the view does not show, such
 * as array texts and counts, are searched for in the raw bytes. The failure and skip tests use
 * recording callbacks instead and check calls, log texts and status. Each test keeps a
 * StartedCodecs alive for its whole body.
 */
#include "ColladaEncoderSupport.h"
#include "PieceTasks.h"

#include "testsupport/CapturingLogHandler.h"

#include <cstdlib>
#include <regex>
#include <sstream>

namespace {

using namespace codecstest;
using nlohmann::json;

// The translation (5, 6, 7) sits in elements 12 to 14, so the sixteen values run column by column.
// The document holds the matrix row by row, which is why the instancing test expects 1 0 0 5, 0 1
// 0 6, 0 0 1 7 for it.
const std::vector<double> SHIFTED = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};

// A mesh built by the caller, with one material for every face.
std::shared_ptr<moxx::Mesh> built(const std::wstring& name, const std::shared_ptr<moxx::Material>& m,
                                  const std::function<void(moxx::MeshBuilder&)>& fill) {
    moxx::MeshBuilder builder;
    builder.setName(name);
    // The material has to be in the builder as number 0, because addFace gives every face material
    // index 0.
    builder.addMaterial(m);
    fill(builder);
    return builder.createSharedAndReset();
}

// Returns the index of the new face, which callers need to attach normals, UVs or a hole to it.
// The face refers to material 0, so the builder must hold at least one material.
std::size_t addFace(moxx::MeshBuilder& b, const std::vector<std::uint32_t>& vertices) {
    const std::size_t face = b.addFace();
    b.setFaceVertexIndices(face, vertices);
    b.setFaceMaterialIndex(face, 0);
    return face;
}

// Two unit quads side by side; both faces have normals and UVs of set 0.
void twoQuads(moxx::MeshBuilder& b) {
    // Vertices 1 and 2 are shared: the first quad spans x from 0 to 1, the second x from 1 to 2.
    // Both are wound to face +y, in agreement with the single normal that all eight corners use.
    // The four UV points are shared by both faces as well.
    b.addVertexCoords({0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 2, 0, 0, 2, 0, 1});
    b.addNormalCoords({0, 1, 0});
    b.addUVCoords(0, {0, 0, 1, 0, 1, 1, 0, 1});
    for (const auto& face : {std::vector<std::uint32_t>{0, 3, 2, 1}, std::vector<std::uint32_t>{1, 2, 5, 4}}) {
        const std::size_t f = addFace(b, face);
        b.setFaceNormalIndices(f, {0, 0, 0, 0});
        b.setFaceUVIndices(f, 0, {0, 1, 2, 3});
    }
}

// Returns a reference into the view, so the view must outlive the result. With any other number of
// geometries or primitives it records a failure and returns an empty object, which is static so
// that the reference stays valid after the return.
const json& onlyPrimitive(const json& view) {
    static const json none = json::object();
    if (view["geometries"].size() != 1 || view["geometries"][0]["primitives"].size() != 1) {
        ADD_FAILURE() << view.dump();
        return none;
    }
    return view["geometries"][0]["primitives"][0];
}

// Joins offset, semantic and set number of each input into one text. Offset 2 with TEXCOORD and
// set 0 gives "2TEXCOORD0"; an input whose set is null ends after the semantic, as in "0VERTEX".
std::vector<std::string> semanticsWithOffsets(const json& primitive) {
    std::vector<std::string> out;
    for (const auto& input : primitive["inputs"])
        out.push_back(std::to_string(input[0].get<int>()) + input[1].get<std::string>() +
                      (input[3].is_null() ? std::string() : std::to_string(input[3].get<int>())));
    return out;
}

// The element kind follows from the faces: three corners everywhere give a TriangleSet, a quad
// gives a Polylist and a hole gives Polygons. Offsets count only the inputs present, so TEXCOORD
// moves from 2 to 1 when the mesh has no normals.
TEST(ColladaDocument, PrimitiveKindsAndInputOffsetsFollowTheMesh) {
    MOX_REQUIRE_COLLADA_CHECKERS();
    StartedCodecs started;
    const auto red = material(L"red");
    struct Case {
        const char* name;
        std::shared_ptr<moxx::Mesh> mesh;
        bool triangulate;
        std::string kind;
        std::vector<std::string> inputs;
        // Face corners over the whole mesh, such as 8 for two quads. The corners of a hole are not
        // counted.
        std::size_t corners;
    };
    const std::vector<Case> cases = {
        {"quad", mesh(QUAD, red), false, "Polylist", {"0VERTEX"}, 4},
        {"triangles",
         built(L"t", red,
               [](moxx::MeshBuilder& b) {
                   b.addVertexCoords({0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1});
                   addFace(b, {0, 2, 1});
                   addFace(b, {0, 3, 2});
               }),
         false,
         "TriangleSet",
         {"0VERTEX"},
         6},
        {"normals and coordinates",
         built(L"n", red, twoQuads),
         false,
         "Polylist",
         {"0VERTEX", "1NORMAL", "2TEXCOORD0"},
         8},
        {"coordinates without normals",
         built(L"u", red,
               [](moxx::MeshBuilder& b) {
                   b.addVertexCoords({0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1});
                   b.addUVCoords(0, {0, 0, 1, 0, 1, 1, 0, 1});
                   b.setFaceUVIndices(addFace(b, {0, 3, 2, 1}), 0, {0, 1, 2, 3});
               }),
         false,
         "Polylist",
         {"0VERTEX", "1TEXCOORD0"},
         4},
        // Any hole makes polygons, also when triangulation is asked for.
        {"hole",
         built(L"h", red,
               [](moxx::MeshBuilder& b) {
                   // A 3 by 3 square with a unit square inside it. The inner ring 4 5 6 7 is wound
                   // against the outer ring 0 3 2 1.
                   b.addVertexCoords({0, 0, 0, 3, 0, 0, 3, 0, 3, 0, 0, 3, 1, 0, 1, 2, 0, 1, 2, 0, 2, 1, 0, 2});
                   const std::size_t outer = addFace(b, {0, 3, 2, 1});
                   const std::size_t hole = addFace(b, {4, 5, 6, 7});
                   // A hole is first added as a face of its own and then attached to the outer
                   // face by its index.
                   b.addFaceHoleIndex(outer, static_cast<std::uint32_t>(hole));
               }),
         true,
         "Polygons",
         {"0VERTEX"},
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ColladaDocuments d =
            colladaDocuments({oneGroup({placed({c.mesh}, {red})})},
                             [&](mox::AttributeMapBuilder& b) { b.setBool(L"triangulateMeshes", c.triangulate); });
        ASSERT_EQ(d.error, "");
        ASSERT_EQ(d.files.size(), 1u);
        const json view = expectReadableCollada(d.files[0]);
        const json& primitive = onlyPrimitive(view);
        EXPECT_EQ(primitive.value("kind", ""), c.kind);
        EXPECT_EQ(semanticsWithOffsets(primitive), c.inputs);
        // pycollada sees plain <p> only; the holed face sits in a <ph>.
        const std::size_t holedCorners = view["geometries"][0]["holes"].empty() ? 0 : 4;
        // Each corner contributes one index per input: two quads with three inputs give 8 * 3 =
        // 24. For the holed mesh the plain list must be empty, since 0 + 4 * 1 already equals 4 *
        // 1.
        EXPECT_EQ(primitive["indices"].size() + holedCorners * c.inputs.size(), c.corners * c.inputs.size());
        if (holedCorners == 0) {
            EXPECT_EQ(assimpView(d.files[0]).facesPerInstance.size(), 1u);
        }
    }
}

// Sets 0 and 2 hold coordinates, set 1 none: written sets are numbered on without a gap.
TEST(ColladaDocument, TextureCoordinateSetsAreNumberedAsWritten) {
    MOX_REQUIRE_COLLADA_CHECKERS();
    StartedCodecs started;
    const auto red = material(L"red");
    // Both used sets get the same four indices but different points, set 2 reaching to 2 instead
    // of 1. Set 1 is never touched.
    const auto threeSets = built(L"s", red, [](moxx::MeshBuilder& b) {
        b.addVertexCoords({0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1});
        b.addUVCoords(0, {0, 0, 1, 0, 1, 1, 0, 1});
        b.addUVCoords(2, {0, 0, 2, 0, 2, 2, 0, 2});
        const std::size_t f = addFace(b, {0, 3, 2, 1});
        b.setFaceUVIndices(f, 0, {0, 1, 2, 3});
        b.setFaceUVIndices(f, 2, {0, 1, 2, 3});
    });
    // The count includes the empty set 1, so the mesh really has a gap for the encoder to close.
    ASSERT_EQ(threeSets->getUVSetsCount(), 3u);
    struct Case {
        const wchar_t* mode;
        std::vector<std::string> inputs;
        std::vector<std::string> sources;
        json bindings;
    };
    // Two numberings meet here. Source names and binding symbols keep the number of the set in the
    // mesh, while the inputs count the written sets. Mesh set 2 is therefore called uvSet2 but is
    // input TEXCOORD 1, and the binding on the node joins the two. FIRST leaves only set 0, and
    // NONE leaves neither inputs nor bindings.
    for (const Case& c : {
             Case{L"ALL",
                  {"0VERTEX", "1TEXCOORD0", "2TEXCOORD1"},
                  {"uvSet0_uv", "uvSet2_uv"},
                  json::array({{"uvSet0", "TEXCOORD", 0}, {"uvSet2", "TEXCOORD", 1}})},
             Case{L"FIRST", {"0VERTEX", "1TEXCOORD0"}, {"uvSet0_uv"}, json::array({{"uvSet0", "TEXCOORD", 0}})},
             Case{L"NONE", {"0VERTEX"}, {}, json::array()},
         }) {
        SCOPED_TRACE(narrow(c.mode));
        const ColladaDocuments d =
            colladaDocuments({oneGroup({placed({threeSets}, {red})})},
                             [&](mox::AttributeMapBuilder& b) { b.setString(L"textureCoordinates", c.mode); });
        ASSERT_EQ(d.files.size(), 1u) << d.error;
        const json view = expectReadableCollada(d.files[0]);
        EXPECT_EQ(semanticsWithOffsets(onlyPrimitive(view)), c.inputs);
        std::vector<std::string> sources;
        // The source names are taken from the document text in the order they were written, so
        // this also checks that set 0 comes before set 2.
        const std::regex uvSource("name=\"(uvSet[0-9]+_uv)\"");
        for (auto it = std::sregex_iterator(d.blocks[0].bytes.begin(), d.blocks[0].bytes.end(), uvSource);
             it != std::sregex_iterator(); ++it)
            sources.push_back((*it)[1]);
        EXPECT_EQ(sources, c.sources);
        EXPECT_EQ(view["nodes"][0]["geometries"][0]["bindings"][0]["inputs"], c.bindings);
    }
}

// The outer face and its hole in a <ph>, a triangle in a plain <p>. SEPARATED writes one position
// per face vertex of every face, and the hole's indices start where its vertices were written.
TEST(ColladaDocument, HolesGoIntoTheirFaceInBothIndexings) {
    MOX_REQUIRE_COLLADA_CHECKERS();
    StartedCodecs started;
    const auto red = material(L"red");
    // Nine vertices, of which the last, (5, 0, 0), belongs to the triangle alone. The triangle 1 2
    // 8 also uses two corners of the outer ring, so separated output has to repeat them.
    const auto holed = built(L"h", red, [](moxx::MeshBuilder& b) {
        b.addVertexCoords({0, 0, 0, 3, 0, 0, 3, 0, 3, 0, 0, 3, 1, 0, 1, 2, 0, 1, 2, 0, 2, 1, 0, 2, 5, 0, 0});
        const std::size_t outer = addFace(b, {0, 3, 2, 1});
        const std::size_t hole = addFace(b, {4, 5, 6, 7});
        b.addFaceHoleIndex(outer, static_cast<std::uint32_t>(hole));
        addFace(b, {1, 2, 8});
    });
    struct Case {
        const wchar_t* indexing;
        std::size_t positions;
        json face, hole, triangle;
    };
    // INDEXED keeps the nine vertices and the mesh's own indices. SEPARATED writes 4 + 4 + 3 = 11
    // positions and numbers them on: outer ring 0 to 3, hole 4 to 7, triangle 8 to 10.
    for (const Case& c : {Case{L"INDEXED", 9, {0, 3, 2, 1}, {4, 5, 6, 7}, {1, 2, 8}},
                          Case{L"SEPARATED", 11, {0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10}}}) {
        SCOPED_TRACE(narrow(c.indexing));
        const ColladaDocuments d =
            colladaDocuments({oneGroup({placed({holed}, {red})})},
                             [&](mox::AttributeMapBuilder& b) { b.setString(L"vertexIndexing", c.indexing); });
        ASSERT_EQ(d.files.size(), 1u) << d.error;
        const json view = expectReadableCollada(d.files[0]);
        const json& geometry = view["geometries"][0];
        EXPECT_EQ(geometry["positions"].size(), 3 * c.positions);
        ASSERT_EQ(geometry["holes"].size(), 1u);
        EXPECT_EQ(geometry["holes"][0]["p"], c.face);
        EXPECT_EQ(geometry["holes"][0]["h"], json::array({c.hole}));
        // The plain list holds the triangle only; neither ring of the holed face may show up in
        // it.
        EXPECT_EQ(onlyPrimitive(view)["indices"], c.triangle);
        // The count is 2, the holed face and the triangle. The hole is part of its face and adds
        // nothing, although the mesh stores it as a face.
        EXPECT_NE(d.blocks[0].bytes.find("<polygons material=\"Material\" count=\"2\">"), std::string::npos);
        // Position by position, the separated array repeats what the corners index.
        if (c.positions == 11) {
            // Position 8 is the triangle's first corner and position 3 the last corner of the
            // outer ring. Both come from vertex 1, so both must read (3, 0, 0).
            for (std::size_t k = 0; k < 3; ++k)
                EXPECT_EQ(geometry["positions"][3 * 8 + k], geometry["positions"][3 * 3 + k]);
        }
    }
}

// A face without normals or coordinates beside faces that have them: its corners take one
// appended entry (the face normal, UV (0, 0)), so every face keeps one index per input.
TEST(ColladaDocument, MixedFacesReferenceAppendedEntries) {
    MOX_REQUIRE_COLLADA_CHECKERS();
    StartedCodecs started;
    const auto red = material(L"red");
    // The top face carries normals and UVs, the wall neither. As one face has them, the primitive
    // gets the NORMAL and TEXCOORD inputs, and the wall must supply indices for them too.
    const auto mixed = built(L"m", red, [](moxx::MeshBuilder& b) {
        b.addVertexCoords({0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 1, 1, 0, 1, 1, 1});
        b.addNormalCoords({0, 1, 0});
        b.addUVCoords(0, {0, 0, 1, 0, 1, 1, 0, 1});
        const std::size_t top = addFace(b, {0, 3, 2, 1});
        b.setFaceNormalIndices(top, {0, 0, 0, 0});
        b.setFaceUVIndices(top, 0, {0, 1, 2, 3});
        addFace(b, {1, 2, 5, 4}); // the wall x = 1, wound to face -x
    });
    const ColladaDocuments d = colladaDocuments({oneGroup({placed({mixed}, {red})})});
    ASSERT_EQ(d.files.size(), 1u) << d.error;
    const json view = expectReadableCollada(d.files[0]);
    const json& primitive = onlyPrimitive(view);
    ASSERT_EQ(semanticsWithOffsets(primitive), (std::vector<std::string>{"0VERTEX", "1NORMAL", "2TEXCOORD0"}));
    // Read in threes of vertex, normal and UV. The top face gives 0 0 0, 3 0 1, 2 0 2, 1 0 3. The
    // wall gives 1 1 4, 2 1 4, 5 1 4, 4 1 4: normal 1 and UV 4 are the entries appended after the
    // mesh's one normal and four UV points.
    EXPECT_EQ(primitive["indices"],
              json::array({0, 0, 0, 3, 0, 1, 2, 0, 2, 1, 0, 3, 1, 1, 4, 2, 1, 4, 5, 1, 4, 4, 1, 4}));
    // Six floats are two normals: the given (0, 1, 0) and the wall's face normal (-1, 0, 0).
    EXPECT_NE(d.blocks[0].bytes.find("count=\"6\">0 1 0 -1 0 0 </float_array>"), std::string::npos)
        << d.blocks[0].bytes;
    // Ten floats are five UV points, the last being the appended (0, 0).
    EXPECT_NE(d.blocks[0].bytes.find("count=\"10\">0 0 1 0 1 1 0 1 0 0 </float_array>"), std::string::npos);
    // The braces make a vector with the single element 2, meaning one placed mesh with two faces.
    EXPECT_EQ(assimpView(d.files[0]).facesPerInstance, std::vector<std::size_t>{2});
}

// One geometry per document for a prototype placed three times; a two-mesh instance gets a node
// of its own around its mesh nodes; names clash only among siblings.
// A primitive's index tuples are written in runs of faces: a mesh of several runs, with faces
// lacking normals or coordinates of a set between the others, gives the document of one thread.
TEST(ColladaDocument, TupleRunsGiveTheDocumentOfOneThread) {
    StartedCodecs started;
    const auto red = material(L"red");
    constexpr std::uint32_t CELLS = 40000;
    // A strip of quads along x. Column i adds vertex 2i at z = 0 and vertex 2i + 1 at z = 1, so
    // cell 5 has the corners 10, 12, 13, 11. Both UV sets hold one point per vertex in the same
    // order, which lets the vertex indices serve as UV indices.
    const auto strip = built(L"strip", red, [](moxx::MeshBuilder& b) {
        for (std::uint32_t i = 0; i <= CELLS; ++i)
            b.addVertexCoords({static_cast<double>(i), 0, 0, static_cast<double>(i), 0, 1});
        b.addNormalCoords({0, 1, 0, 0, 0.6, 0.8});
        for (std::uint32_t set : {0u, 1u})
            for (std::uint32_t i = 0; i <= CELLS; ++i)
                b.addUVCoords(set, {0.5 * i, 0.0, 0.5 * i, 1.0});
        for (std::uint32_t i = 0; i < CELLS; ++i) {
            const std::vector<std::uint32_t> corners{2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1};
            const std::size_t f = addFace(b, corners);
            // Cells 0, 3, 6 and so on lack normals, and cells 0, 7, 14 and so on lack coordinates
            // of set 1. Fallback entries are thus needed all along the strip, and a later run has
            // to know how many normals the earlier ones appended.
            if (i % 3 != 0)
                b.setFaceNormalIndices(f, {i % 2, 0, 1, 1});
            b.setFaceUVIndices(f, 0, corners);
            if (i % 7 != 0)
                b.setFaceUVIndices(f, 1, corners);
        }
    });
    // Reads the document back and cuts out the time stamps, which may differ between two writes.
    // Without a file it returns an empty text after the failed expectation; ASSERT_EQ cannot be
    // used here because it needs a function returning void.
    const auto withoutDates = [](const ColladaDocuments& d) {
        EXPECT_EQ(d.files.size(), 1u) << d.error;
        static const std::regex DATES("<(created|modified)>[^<]*</(created|modified)>");
        if (d.files.empty())
            return std::string();
        std::ifstream in(d.files[0], std::ios::binary);
        return std::regex_replace(std::string(std::istreambuf_iterator<char>(in), {}), DATES, "");
    };
    for (const wchar_t* indexing : {L"INDEXED", L"SEPARATED"}) {
        SCOPED_TRACE(narrow(indexing));
        const auto set = [&](mox::AttributeMapBuilder& b) { b.setString(L"vertexIndexing", indexing); };
        // No tasks are passed, so this is the document the other two runs are compared with. It is
        // first checked against computed indices, since equal documents alone could all be wrong
        // in the same way.
        const std::string serial = withoutDates(colladaDocuments({oneGroup({placed({strip}, {red})})}, set));
        const std::size_t open = serial.find("<p>");
        ASSERT_NE(open, std::string::npos);
        // Cuts out the text between the first <p> and its end tag; the 3 is the length of "<p>".
        std::istringstream list(serial.substr(open + 3, serial.find("</p>", open) - open - 3));
        const bool separated = std::wstring(indexing) == L"SEPARATED";
        // Mismatches are counted and reported once, as the list has 40000 * 4 * 4 = 640000
        // numbers.
        std::size_t wrong = 0;
        for (std::uint32_t i = 0; i < CELLS; ++i) {
            const std::uint32_t corners[] = {2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1};
            const std::uint32_t normals[] = {i % 2, 0, 1, 1};
            // Each cell without normals has its own appended normal, even where the values are
            // equal: cell 6 expects 2 + 6 / 3 = 4. Cells without set 1 share one appended point,
            // index 2 * 40001 = 80002. SEPARATED changes only the vertex index: corner 2 of cell 3
            // becomes 4 * 3 + 2 = 14 instead of 9, and its UV index stays 9.
            for (std::uint32_t k = 0; k < 4; ++k) {
                // Vertex, normal (fallbacks after the two given ones), UV sets 0 and 1 (its
                // fallback after the set's points).
                const unsigned long expected[] = {separated ? 4 * i + k : corners[k],
                                                  i % 3 != 0 ? normals[k] : 2 + i / 3, corners[k],
                                                  i % 7 != 0 ? corners[k] : 2 * (CELLS + 1)};
                for (const unsigned long e : expected) {
                    // Starts at 0 for every number, so a list that ends too early leaves zeros,
                    // which count as wrong wherever another index is expected.
                    unsigned long v = 0;
                    list >> v;
                    wrong += v != e ? 1 : 0;
                }
            }
        }
        EXPECT_EQ(wrong, 0u);
        codecstest::BackwardTasks backward;
        EXPECT_EQ(withoutDates(colladaDocuments({oneGroup({placed({strip}, {red})})}, set, &backward)), serial);
        // Shows that the writer really handed work to the tasks. A writer ignoring them would
        // produce the same document and pass the comparison above.
        EXPECT_GT(backward.runs, 0);
        codecstest::ThreadedTasks threaded;
        EXPECT_EQ(withoutDates(colladaDocuments({oneGroup({placed({strip}, {red})})}, set, &threaded)), serial);
    }
}

TEST(ColladaDocument, InstancedGeometryIsWrittenOncePerDocumentAndPlacedByNodes) {
    MOX_REQUIRE_COLLADA_CHECKERS();
    StartedCodecs started;
    const auto red = material(L"red");
    const auto blue = material(L"blue");
    // The prototype number 0 marks instances that share one geometry; its copies below keep that
    // number along with the mesh. The other instances have -1 and get geometries of their own,
    // even where the mesh looks the same.
    const ColladaInstance prototype = placed({mesh(QUAD, red)}, {red}, L"a", 0);
    ColladaInstance moved = prototype;
    moved.transformation = SHIFTED;
    ColladaInstance twoMeshes = placed({mesh(QUAD, red), mesh(QUAD, blue)}, {red, blue}, L"", -1, SHIFTED);
    const std::vector<InstanceGroup> groups = {InstanceGroup{"", {prototype, moved, prototype, twoMeshes}},
                                               InstanceGroup{"", {placed({mesh(QUAD, red)}, {red})}}};
    // The same groups are written as two documents by one encoder. Each file has to be complete by
    // itself, so the second must write the shared geometry again and start once more at Geometry0.
    const ColladaDocuments d = colladaDocuments({groups, groups});
    ASSERT_EQ(d.files.size(), 2u) << d.error;
    for (const auto& file : d.files) {
        const json view = expectReadableCollada(file);
        // One geometry for the three placements of the prototype, two for the two-mesh instance
        // and one for the second group.
        ASSERT_EQ(view["geometries"].size(), 4u);
        EXPECT_EQ(view["geometries"][0]["id"], "Geometry0");
        const json& nodes = view["nodes"];
        // Four instances of the first group and one of the second. Without shape groups they all
        // stand directly under the scene.
        ASSERT_EQ(nodes.size(), 5u);
        std::vector<std::string> urls, names;
        for (std::size_t n = 0; n < 3; ++n) {
            urls.push_back(nodes[n]["geometries"][0]["url"]);
            names.push_back(nodes[n]["name"]);
        }
        EXPECT_EQ(urls, (std::vector<std::string>{"Geometry0", "Geometry0", "Geometry0"}));
        // Prototypes are named after their mesh, made unique within the group.
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 3u);
        EXPECT_EQ(names[0], "quad");
        // An identity transformation writes no matrix, leaving just the scale that every root node
        // carries.
        EXPECT_EQ(nodes[0]["transforms"], json::array({"ScaleTransform"}));
        EXPECT_EQ(nodes[1]["transforms"], json::array({"ScaleTransform", "MatrixTransform"}));
        EXPECT_EQ(nodes[1]["matrix"], json::array({1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1}));
        // The unnamed two-mesh instance: no name, its matrix on it, two mesh nodes by material.
        EXPECT_TRUE(nodes[3]["name"].is_null());
        EXPECT_EQ(nodes[3]["transforms"], json::array({"ScaleTransform", "MatrixTransform"}));
        ASSERT_EQ(nodes[3]["children"].size(), 2u);
        EXPECT_EQ(nodes[3]["children"][0]["name"], "red");
        EXPECT_EQ(nodes[3]["children"][1]["name"], "blue");
        // The scale and the matrix are on the parent node; repeating either on a mesh node would
        // apply it twice.
        EXPECT_EQ(nodes[3]["children"][0]["transforms"], json::array());
        // Another group may repeat a name.
        EXPECT_EQ(nodes[4]["name"], "red");
        const AssimpView assimp = assimpView(file);
        // Here every placement counts, unlike the geometries above: 3 + 2 + 1 = 6.
        EXPECT_EQ(assimp.facesPerInstance.size(), 6u);
        EXPECT_EQ(std::set<std::wstring>(assimp.materials.begin(), assimp.materials.end()),
                  (std::set<std::wstring>{L"red", L"blue"}));
    }
}

// With shape groups each group is a node of its own that carries the root scale; the nodes below
// it carry only their matrices.
TEST(ColladaDocument, ShapeGroupsHoldTheScale) {
    MOX_REQUIRE_COLLADA_CHECKERS();
    StartedCodecs started;
    const auto red = material(L"red");
    // Two groups with the same name, one holding a shifted shape and the other an unshifted one,
    // to show both the renaming of siblings and the two forms of child node.
    const std::vector<InstanceGroup> groups = {
        InstanceGroup{"lot 1", {placed({mesh(QUAD, red)}, {red}, L"s", -1, SHIFTED)}},
        InstanceGroup{"lot 1", {placed({mesh(QUAD, red)}, {red})}}};
    const ColladaDocuments d = colladaDocuments({groups}, [](auto& b) {
        b.setBool(L"createShapeGroups", true);
        b.setFloat(L"globalScalingFactor", 2.5);
    });
    ASSERT_EQ(d.files.size(), 1u) << d.error;
    const json view = expectReadableCollada(d.files[0]);
    const json& nodes = view["nodes"];
    ASSERT_EQ(nodes.size(), 2u);
    // The space becomes "_". The groups are siblings, so the second one gets the suffix "_1" to
    // keep the names distinct.
    EXPECT_EQ(nodes[0]["name"], "lot_1");
    EXPECT_EQ(nodes[1]["name"], "lot_1_1");
    for (const json& group : nodes) {
        EXPECT_EQ(group["transforms"], json::array({"ScaleTransform"}));
        // The first element of the node's matrix is the x scale, here the globalScalingFactor from
        // the options.
        EXPECT_EQ(group["matrix"][0], 2.5);
        ASSERT_EQ(group["children"].size(), 1u);
    }
    // The shifted shape keeps its matrix but has no scale, and the identity shape has no transform
    // at all.
    EXPECT_EQ(nodes[0]["children"][0]["transforms"], json::array({"MatrixTransform"}));
    EXPECT_EQ(nodes[1]["children"][0]["transforms"], json::array());
}

// Two rules apply to text. Scene names are reduced to legal name characters, while author, tool
// and reports keep quotes, angle brackets and ampersands. Characters that XML 1.0 cannot hold,
// such as U+0001, come back as "_".
TEST(ColladaDocument, SceneNamesAndTextsReadBackAsWritten) {
    MOX_REQUIRE_COLLADA_CHECKERS();
    StartedCodecs started;
    const auto red = material(L"red");
    auto reports = std::make_shared<moxx::Reports>();
    reports->bools.emplace_back(std::make_shared<const std::wstring>(L"ok"), true);
    reports->floats.emplace_back(std::make_shared<const std::wstring>(L"h"), 0.5);
    reports->strings.emplace_back(std::make_shared<const std::wstring>(L"a\"<&>b"),
                                  std::make_shared<const std::wstring>(L"x\u0001y"));
    const auto group = oneGroup({placed({mesh(QUAD, red)}, {red}, L"s", -1, moxx::EncodePreparator::IDENTITY, reports)},
                                "lot<\"1\u00e4");
    struct Case {
        std::function<void(mox::AttributeMapBuilder&)> set;
        std::uint32_t counter;
        std::string scene;
    };
    // The scene name is "scene_", the base name and the counter. The single character U+00E4
    // becomes two underscores, as many as it has bytes in UTF-8. With START_SHAPE the group name
    // takes the place of the counter, and its "<", its quote and its last character turn into 1 +
    // 1 + 2 underscores.
    for (const Case& c : {
             Case{[](auto& b) { b.setString(L"baseName", L"My&Model"); }, 3, "scene_My_Model_3"},
             Case{[](auto& b) { b.setString(L"baseName", L"H\u00e4us"); }, 0, "scene_H__us_0"},
             // The schema wants an NCName: what legalisation leaves outside one becomes "_".
             Case{[](auto& b) { b.setString(L"fileGranularity", L"START_SHAPE"); }, 0, "scene_base_name_lot__1__"},
         }) {
        SCOPED_TRACE(c.scene);
        ColladaDocuments d;
        // The document is written by hand instead of through colladaDocuments because the counter
        // has to be set before writing. The inner block ends the encoder before the callbacks it
        // was given are destroyed.
        mox::MemoryOutputCallbacks* memory =
            mox::MemoryOutputCallbacks::create(mox::SimpleOutputCallbacks::SE_UTF8, nullptr);
        {
            const MapPtr options = encoderOptions(COLLADA_ENCODER, [&](mox::AttributeMapBuilder& b) {
                c.set(b);
                b.setString(L"author", L"A<B&\u0002");
                b.setString(L"applicationString", L"tool \"1\"");
            });
            const auto encoder = createEncoder(COLLADA_ENCODER, options, memory);
            auto& collada = dynamic_cast<ColladaEncoder&>(*encoder);
            collada.beginExport();
            collada.state()->documentCounter = c.counter;
            collada.state()->groups = group;
            // The name is passed from the test's own group, not from the copy in the state, so the
            // pointer does not depend on what happens to the state's groups during the call.
            collada.writeDocument(&group[0].name);
        }
        const std::vector<Block> blocks = blocksOf(*memory);
        memory->destroy();
        ASSERT_EQ(blocks.size(), 1u);
        const auto file = d.folder->path() / "doc.dae";
        std::ofstream(file, std::ios::binary) << blocks[0].bytes;
        const json view = expectReadableCollada(file);
        EXPECT_EQ(view["sceneName"], c.scene);
        EXPECT_EQ(view["author"], "A<B&_");
        EXPECT_EQ(view["tool"], "tool \"1\"");
        EXPECT_EQ(view["unit"], json::array({"meter", 1.0}));
        // Reports come in the order bools, floats, strings, each value as text. The name with the
        // quote and the markup characters reads back unchanged.
        EXPECT_EQ(view["nodes"][0]["reports"], json::array({{"ok", "true"}, {"h", "0.5"}, {"a\"<&>b", "x_y"}}));
    }
}

// Apart from the time stamps, 1.5.0 changes only the root's version and namespace.
TEST(ColladaDocument, Version150DiffersOnlyInTheRoot) {
    MOX_REQUIRE_COLLADA_CHECKERS();
    StartedCodecs started;
    const auto red = material(L"red");
    const auto groups = oneGroup({placed({built(L"n", red, twoQuads)}, {red}, L"s", -1, SHIFTED)});
    // Splits a document into lines after replacing both time stamps with "T", so that two
    // documents written at different moments can be compared line by line.
    auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(std::regex_replace(text, std::regex("<(created|modified)>[^<]*<"), "<$1>T<"));
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    };
    const ColladaDocuments v14 = colladaDocuments({groups});
    const ColladaDocuments v15 =
        colladaDocuments({groups}, [](auto& b) { b.setString(L"colladaVersion", L"COLLADA_1_5_0"); });
    ASSERT_EQ(v15.files.size(), 1u) << v15.error;
    EXPECT_EQ(expectReadableCollada(v15.files[0])["version"], "1.5.0");
    const auto a = lines(v14.blocks[0].bytes);
    const auto b = lines(v15.blocks[0].bytes);
    // The loop below indexes both lists with one counter, so unequal lengths must stop the test
    // here.
    ASSERT_EQ(a.size(), b.size());
    std::vector<std::size_t> differing;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            differing.push_back(i);
    // A list with the one value 1: only the second line differs, the root element after the XML
    // declaration.
    EXPECT_EQ(differing, std::vector<std::size_t>{1});
    EXPECT_NE(b[1].find("version=\"1.5.0\""), std::string::npos) << b[1];
    EXPECT_NE(b[1].find("http://www.collada.org/2008/03/COLLADASchema"), std::string::npos) << b[1];
}

// Output callbacks whose writes fail from the first on.
class FailingWrites final : public RecordingOutput {
public:
    mox::Status write(std::uint64_t, const std::uint8_t*, std::size_t) override {
        return mox::STATUS_FILE_WRITE_FAILED;
    }
};

// Output callbacks that open the first entity and refuse every later one.
class OneOpenOnly final : public RecordingOutput {
public:
    std::uint64_t open(const wchar_t* id, mox::ContentType type, const wchar_t* name, StringEncoding encoding,
                       OpenMode mode, mox::Status* status) override {
        // The base class is called first so that the refused attempt is recorded and counted too.
        // The first open is the document; the second, the texture's, finds opens at 2 and gets the
        // error.
        const std::uint64_t handle = RecordingOutput::open(id, type, name, encoding, mode, status);
        if (opens > 1)
            *status = mox::STATUS_FILE_WRITE_FAILED;
        return handle;
    }
};

// Callbacks that are no output callbacks.
class NoOutput final : public testsupport::AcceptingCallbacks<mox::Callbacks> {};

// Every failure after opening closes the entity; the texts name the encoder and the file.
TEST(ColladaDocument, FailuresCloseTheEntityAndLeaveWithEncodeFailed) {
    StartedCodecs started;
    const auto red = material(L"red");
    const auto groups = oneGroup({placed({mesh(QUAD, red)}, {red})});
    const std::wstring prefix = L"Encoder 'com.vorn.mox.codecs.ColladaEncoder' : ";
    struct Case {
        const char* name;
        // A factory instead of an object, so that each case starts with its own fresh record of
        // calls.
        std::function<std::unique_ptr<RecordingOutput>()> output;
        const char* tmpdir;
        std::wstring logged;
        // 0 only where opening failed and there is nothing to close. A close that fails itself
        // still counts as 1 and must not be tried again.
        std::size_t closes;
    };
    const std::vector<Case> cases = {
        {"open",
         [] {
             auto o = std::make_unique<RecordingOutput>();
             o->openStatus = mox::STATUS_FILE_WRITE_FAILED;
             return o;
         },
         nullptr, prefix + L"failed to open file/block 'base_name_0.dae'.", 0},
        {"close",
         [] {
             auto o = std::make_unique<RecordingOutput>();
             o->closeStatus = mox::STATUS_FILE_WRITE_FAILED;
             return o;
         },
         nullptr, prefix + L"failed to close file/block 'base_name_0.dae'.", 1},
        {"write", [] { return std::make_unique<FailingWrites>(); }, nullptr,
         prefix + L"failed to write file/block 'base_name_0.dae'.", 1},
        {"temporary file", [] { return std::make_unique<RecordingOutput>(); }, "/nonexistent/mox",
         prefix + L"cannot create temporary file for 'base_name_0.dae'.", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::CapturingLogHandler log;
        const std::unique_ptr<RecordingOutput> output = c.output();
        ColladaDocuments d;
        const char* saved = std::getenv("TMPDIR");
        // The text is copied because setenv may invalidate what getenv returned. Afterwards the
        // old pointer only tells whether the variable was set at all.
        const std::string savedText = saved != nullptr ? saved : "";
        if (c.tmpdir != nullptr)
            setenv("TMPDIR", c.tmpdir, 1);
        // Exceptions of the encoder end up in d instead of leaving the call, so the code that
        // restores TMPDIR is reached after a failure too.
        writeColladaDocuments(d, {groups}, {}, *output);
        if (c.tmpdir != nullptr) {
            if (saved != nullptr)
                setenv("TMPDIR", savedText.c_str(), 1);
            else
                unsetenv("TMPDIR");
        }
        // The callbacks report a failed write, or nothing in the case of the temporary file, yet
        // the caller gets the one status STATUS_ENCODE_FAILED. The log text tells the cases apart.
        EXPECT_EQ(d.status, mox::STATUS_ENCODE_FAILED) << d.error;
        EXPECT_TRUE(logged(log, c.logged));
        EXPECT_EQ(output->opens, 1u);
        EXPECT_EQ(output->closes, c.closes);
    }
    {
        // A texture that cannot be written ends the document; its entity is closed all the same.
        testsupport::CapturingLogHandler log;
        OneOpenOnly output;
        const auto wall = moxx::TextureBuilder().createTexture(moxx::URI::create(L"file:/t/wall.png"), 1, 1,
                                                               moxx::Texture::RGB8, new std::uint8_t[3]{1, 2, 3});
        const auto textured = material(L"t", [&](moxx::MaterialBuilder& b) {
            b.setTextureArrayItem(L"diffuseMap", 0, wall, L"file:/t/wall.png");
        });
        MeshSpec withUVs = QUAD;
        withUVs.uvs = {0, 0, 1, 0, 1, 1, 0, 1};
        withUVs.uvIndices = {{0, 1, 2, 3}};
        ColladaDocuments d;
        writeColladaDocuments(d, {oneGroup({placed({mesh(withUVs, textured)}, {textured})})}, {}, output);
        EXPECT_NE(d.error, "");
        EXPECT_EQ(output.calls.front(), L"open base_name_0.dae 0");
        // The last recorded call closes the document, after the failed attempt to open the
        // texture. The count of 1 shows that the texture's refused entity is not closed.
        EXPECT_EQ(output.calls.back(), L"close");
        EXPECT_EQ(output.closes, 1u);
    }
    {
        // This case creates its encoder directly, since writeColladaDocuments accepts output
        // callbacks only. The object is declared before the encoder so that it outlives it.
        NoOutput none;
        ColladaDocuments d;
        const MapPtr options = encoderOptions(COLLADA_ENCODER, {});
        const auto encoder = createEncoder(COLLADA_ENCODER, options, &none);
        auto& collada = dynamic_cast<ColladaEncoder&>(*encoder);
        // Stands outside the try block: the wrong kind of callbacks must not be reported before
        // writeDocument.
        collada.beginExport();
        collada.state()->groups = groups;
        try {
            collada.writeDocument(nullptr);
            ADD_FAILURE() << "no exception";
        } catch (const moxx::StatusException& e) {
            EXPECT_EQ(e.getStatus(), mox::STATUS_ILLEGAL_CALLBACK_OBJECT);
        }
        // The groups are emptied on failure too; otherwise the instances of this document would be
        // carried into the next one.
        EXPECT_TRUE(collada.state()->groups.empty());
    }
}

// An existing file under SKIP: a warning, nothing written, and the next document is numbered on.
TEST(ColladaDocument, SkippingAnExistingFileCountsTheDocument) {
    StartedCodecs started;
    testsupport::CapturingLogHandler log;
    RecordingOutput output;
    // Every open reports an existing file, so both documents take the skipping path.
    output.openStatus = mox::STATUS_FILE_ALREADY_EXISTS;
    const auto red = material(L"red");
    const auto groups = oneGroup({placed({mesh(QUAD, red)}, {red})});
    ColladaDocuments d;
    writeColladaDocuments(
        d, {groups, groups}, [](auto& b) { b.setString(L"existingFiles", L"SKIP"); }, output);
    // Skipping is no failure: no exception ends the run, and the second document is still
    // attempted.
    EXPECT_EQ(d.error, "");
    // The number in the name rises from 0 to 1 although the first document was skipped. No close
    // follows either open, because neither entity was opened.
    EXPECT_EQ(output.calls, (std::vector<std::wstring>{L"open base_name_0.dae 1", L"open base_name_1.dae 1"}));
    EXPECT_TRUE(logged(log, L"Encoder 'com.vorn.mox.codecs.ColladaEncoder' : must not override, skipping write "
                            L"operation of 'base_name_1.dae'."));
}

} // namespace

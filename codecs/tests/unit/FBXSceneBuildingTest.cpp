// What the FBX encoder puts into a scene: nodes by mesh granularity, shared asset meshes, holes,
// normals and UV layers, read back from the written files.
#include "FBXExportSupport.h"

#include "EncoderSupport.h"
#include "PieceTasks.h"
#include "TextureFixtures.h"
#include "fbx/FBXEncodeState.h"
#include "fbx/file/ObjectGraph.h"
#include "fbx/file/SceneDocument.h"
#include "fbx/file/Writer.h"
#include "moxx/MeshBuilder.h"

namespace {

using namespace fbxtest;

// Passed to Generation::run as its last argument, where it sets a single encoder attribute. Runs
// that leave the argument out set no attribute at all.
const Options AS_GENERATED = [](mox::AttributeMapBuilder& b) { b.setString(L"meshGranularity", L"AS_GENERATED"); };

// Matches on the record name and on the first property read as an integer, so child(geometry,
// "LayerElementUV", 2) finds the record written as "LayerElementUV: 2". The emptiness test has to
// come first because a record may carry no properties. The pointer leads into r, so the document
// must outlive it; nullptr means no direct child matched.
const fbx::Record* child(const fbx::Record& r, const std::string& name, std::int64_t index) {
    for (const fbx::Record& c : r.children)
        if (c.name == name && !c.properties.empty() && c.properties[0].asInteger() == index)
            return &c;
    return nullptr;
}

// Counts direct children only and ignores their properties, so layers with different numbers all
// count.
std::size_t countChildren(const fbx::Record& r, const std::string& name) {
    std::size_t n = 0;
    for (const fbx::Record& c : r.children)
        n += c.name == name ? 1 : 0;
    return n;
}

TEST(FBXSceneBuilding, AsGeneratedNodesAreNamedAfterTheirShapesOneMeshEach) {
    StartedCodecs started;
    TextureFixtures fixtures;
    // The second asset is registered under the key grey.png but holds the bytes of grey.jpg; the
    // shape below has to name the key.
    Generation g(FOOTPRINT_RULES, {{L"rgb.png", fixtures.bytes("rgb.png")}, {L"grey.png", fixtures.bytes("grey.jpg")}});
    Lot one = quadLot(L"one");
    Lot unnamed = quadLot(L"", 3);
    // Two quads side by side: six points, with the edge between points 2 and 3 shared by both
    // faces, spanning x = 0 to 2 and z = 5 to 6.
    Lot two{L"two", {0, 0, 5, 0, 0, 6, 1, 0, 6, 1, 0, 5, 2, 0, 6, 2, 0, 5}, {0, 1, 2, 3, 3, 2, 4, 5}, {4, 4}};
    // Eight UV pairs, one per face corner rather than per point. Here u equals x and v equals z -
    // 5, so point 3 at (1, 0, 5) gets (1, 0) in both faces.
    two.uvSets = {{0, {0, 0, 0, 1, 1, 1, 1, 0, 1, 0, 1, 1, 2, 1, 2, 0}}};
    two.textures = {L"rgb.png", L"grey.png"};
    // Face 0 takes textures[0] and face 1 takes textures[1]. That gives this one shape two
    // materials, which is why three shapes lead to four nodes below.
    two.faceTextures = {0, 1};
    MemoryRecorder out;
    ASSERT_EQ(g.run({one, unnamed, two}, out, AS_GENERATED), mox::STATUS_OK);
    const ReadBack back(fbxBytes(out));
    ASSERT_TRUE(back.ok()) << back.error;
    const std::vector<std::string> tree = back.tree();
    // Leaf shapes are named after their rule; the node namespace keeps the names apart. The shape
    // with two materials gives one instance per material.
    EXPECT_EQ(tree, (std::vector<std::string>{"0:Lot", "0:Lot_1", "0:Lot_2", "0:Lot_3"}));
    // The asserts guard the dereferences that follow them. One material per node shows that the
    // two-material shape was split and not written as a single node with two materials.
    for (const std::string name : {"Lot", "Lot_1", "Lot_2", "Lot_3"}) {
        const fbx::Node* node = back.node(name);
        ASSERT_NE(node, nullptr);
        ASSERT_NE(node->attribute(), nullptr);
        EXPECT_NE(node->attribute()->mesh, nullptr);
        EXPECT_EQ(node->materials().size(), 1u);
    }
}

// Holes are passed as flagged polygons only with PASS; no normals, no element.
TEST(FBXSceneBuilding, HolesNormalsAndUVLayersFollowTheOptions) {
    StartedCodecs started;
    testsupport::TempDir dir;
    Generation g;
    // Face 0 is a 4 by 4 square in y = 0. Face 1 is the square from 1 to 3 inside it, wound the
    // opposite way.
    Lot holed{L"holed",
              {0, 0, 0, 0, 0, 4, 4, 0, 4, 4, 0, 0, 1, 0, 1, 3, 0, 1, 3, 0, 3, 1, 0, 3},
              {0, 1, 2, 3, 4, 5, 6, 7},
              {4, 4},
              {0, 1, 0xFFFFFFFF}};
    {
        // Every run gets its own recorder, so streams.at(0) is the file of that run and not a
        // leftover from an earlier one.
        MemoryRecorder out;
        ASSERT_EQ(g.run({holed}, out,
                        [](mox::AttributeMapBuilder& b) {
                            b.setString(L"facesWithHoles", L"PASS");
                            b.setString(L"vertexNormals", L"NONE");
                        }),
                  mox::STATUS_OK);
        const ReadBack back(out.streams.at(0).bytes);
        ASSERT_TRUE(back.ok()) << back.error;
        const fbx::Mesh& mesh = *back.scene->meshes().at(0);
        // One hole element with one flag per polygon: polygon 0, the outer square, has 0 and
        // polygon 1, the inner one, has 1.
        ASSERT_EQ(mesh.holes().size(), 1u);
        EXPECT_EQ(mesh.holes()[0].direct, (std::vector<double>{0, 1}));
        EXPECT_TRUE(mesh.normals().empty());
        expectReadersAccept(out.streams[0].bytes, dir.path());
    }
    {
        MemoryRecorder out;
        // The same shape without any attribute set. The expectations turn round: no hole element,
        // normals present, and more polygons than the two faces that went in.
        ASSERT_EQ(g.run({holed}, out), mox::STATUS_OK);
        const ReadBack back(out.streams.at(0).bytes);
        ASSERT_TRUE(back.ok()) << back.error;
        const fbx::Mesh& mesh = *back.scene->meshes().at(0);
        EXPECT_TRUE(mesh.holes().empty());
        EXPECT_FALSE(mesh.normals().empty());
        EXPECT_GT(mesh.polygonCount(), 2u) << "triangulated around the hole";
    }

    // UV sets 0, 1, 2: FIRST writes set 0 only; with set 1 empty, layer 1 holds no UVs.
    Lot uvs = quadLot(L"uvs");
    // Four UV pairs, one for each corner of the quad, reused for every set of a case.
    const std::vector<double> coords{0, 0, 0, 1, 1, 1, 1, 0};
    // sets are the UV set numbers given to the shape. uvLayers are the expected numbers of the UV
    // elements in file order, and layers is the expected count of Layer records, which can be
    // larger.
    struct Case {
        const wchar_t* mode;
        std::vector<std::uint32_t> sets;
        std::vector<std::int64_t> uvLayers;
        std::size_t layers;
    };
    // An element keeps the number of its UV set instead of being renumbered. With sets 0 and 2 the
    // UV elements are therefore 0 and 2, while the Layer records run 0, 1, 2 and count three.
    for (const Case& c : {Case{L"FIRST", {0, 1, 2}, {0}, 1}, Case{L"ALL", {0, 2}, {0, 2}, 3}}) {
        SCOPED_TRACE(narrow(c.mode));
        // The shape is shared by both cases; without the clear, the ALL case would still carry the
        // three sets of the FIRST case.
        uvs.uvSets.clear();
        for (const std::uint32_t set : c.sets)
            uvs.uvSets.push_back({set, coords});
        MemoryRecorder out;
        ASSERT_EQ(g.run({uvs}, out, [&](mox::AttributeMapBuilder& b) { b.setString(L"textureCoordinates", c.mode); }),
                  mox::STATUS_OK);
        const ReadBack back(out.streams.at(0).bytes);
        ASSERT_TRUE(back.ok()) << back.error;
        const fbx::Record& geometry = *back.objects("Geometry").at(0);
        // Collected in file order, so the comparison checks the order of the elements as well as
        // their numbers.
        std::vector<std::int64_t> layers;
        for (const fbx::Record& r : geometry.children)
            if (r.name == "LayerElementUV")
                layers.push_back(r.properties[0].asInteger());
        EXPECT_EQ(layers, c.uvLayers);
        EXPECT_EQ(countChildren(geometry, "Layer"), c.layers);
        // The name follows the set number and not the position: the second element of the ALL case
        // must be called uvSet2.
        for (const std::int64_t layer : c.uvLayers)
            EXPECT_EQ(child(geometry, "LayerElementUV", layer)->child("Name")->properties.at(0).text,
                      "uvSet" + std::to_string(layer));
        expectReadersAccept(out.streams[0].bytes, dir.path());
    }
}

// A face without normals or texture coordinates next to faces with them: every corner still
// has an entry, the face normal and the "unmapped" index, so no later corner shifts.
TEST(FBXSceneBuilding, MixedFacesKeepEveryCornerInStep) {
    StartedCodecs started;
    const auto red = material(L"red");
    // Face 0 (in y = 0) has normals and UVs, face 1 (in z = 0) none, face 2 (in y = 0) both again.
    MeshSpec spec{L"mixed",
                  {0, 0, 0, 1, 0, 0, 1, 0, 1, 2, 0, 0, 2, 1, 0, 3, 0, 0, 3, 0, 1},
                  {{0, 2, 1}, {1, 3, 4}, {3, 6, 5}},
                  {0, 1, 0},
                  {},
                  {0, 0, 1, 0, 1, 1},
                  {}};
    {
        // Built by hand so that single faces can be left without normal and UV indices. Material 0
        // is still set on all three faces.
        moxx::MeshBuilder builder;
        builder.setName(L"mixed");
        builder.addVertexCoords(spec.positions);
        builder.addNormalCoords(spec.normals);
        builder.addUVCoords(0, spec.uvs);
        builder.addMaterial(red);
        for (std::size_t f = 0; f < 3; ++f) {
            const std::size_t face = builder.addFace();
            builder.setFaceVertexIndices(face, spec.faces[f]);
            // Face 1 gets neither normal nor UV indices. The other faces use normal 0 at each
            // corner and the UV indices 0, 2, 1, so their corner 1 maps to UV pair 2, which is (1,
            // 1).
            if (f != 1) {
                builder.setFaceNormalIndices(face, {0, 0, 0});
                builder.setFaceUVIndices(face, 0, {0, 2, 1});
            }
            builder.setFaceMaterialIndex(face, 0);
        }
        const std::shared_ptr<moxx::Mesh> m = builder.createSharedAndReset();
        // The gap must survive the build. If the mesh already held normals for face 1, the
        // fallback in writeNormals would not be exercised.
        ASSERT_EQ(m->getFaceVertexNormalCount(1), 0u);
        // Both normal layouts are written from the same source mesh, each into a fresh manager and
        // scene.
        for (const bool indexed : {true, false}) {
            SCOPED_TRACE(indexed);
            fbx::out::Manager manager;
            fbx::out::Scene& scene = manager.createScene("s");
            fbx::out::Mesh& out = scene.createMesh("mixed");
            out.createLayer();
            std::vector<bool> holes;
            // The same face order goes to all three write calls. Polygons, normals and UVs are
            // matched by corner position alone, so a differing order would attach values to the
            // wrong faces.
            const std::vector<std::size_t> order = fbxencode::faceOrder(*m, false, &holes);
            fbxencode::writePolygons(*m, out, false, order, holes);
            fbxencode::writeNormals(*m, out, indexed, order);
            fbxencode::writeUVSets(*m, out, false, order);
            fbx::out::Node& node = scene.createNode("n");
            std::string status;
            ASSERT_TRUE(node.addNodeAttribute(out, status));
            ASSERT_TRUE(scene.rootNode().addChild(node));
            StringStream sink;
            fbx::out::DocumentOptions options;
            options.binary = false;
            std::string reason;
            ASSERT_TRUE(fbx::writeAsciiDocument(fbx::out::buildDocument(scene, options), sink, reason)) << reason;
            const std::string& bytes = sink.bytes;
            const ReadBack back(bytes);
            ASSERT_TRUE(back.ok()) << back.error;
            const fbx::Mesh& read = *back.scene->meshes().at(0);
            ASSERT_EQ(read.polygonCount(), 3u);
            const fbx::LayerElement& normals = read.normals().at(0);
            // Three triangles with three corners each make 9 entries. Indexed normals are counted
            // by their indices, since several corners can share one direct value; otherwise there
            // is one direct value per corner.
            EXPECT_EQ(indexed ? normals.index.size() : normals.directCount(), 9u);
            double n[3];
            // Face 1 has the edges (1, 0, 0) and (1, 1, 0) from its first point, so its normal
            // lies along z. Taking the absolute value accepts either direction.
            ASSERT_TRUE(read.polygonVertexNormal(1, 0, n));
            EXPECT_NEAR(std::abs(n[2]), 1.0, 1e-12) << "the face normal of the face in z = 0";
            // The last corner of face 2 is corner 8 of the mesh. Had face 1 been left out, only
            // six entries would exist and this lookup would miss its own.
            for (const std::size_t face : {0u, 2u}) {
                ASSERT_TRUE(read.polygonVertexNormal(face, 2, n));
                EXPECT_EQ(n[1], 1.0) << face;
            }
            double uv[2];
            bool unmapped = false;
            // The flag is checked along with the return value because false is also what an
            // unknown UV set name gives.
            for (std::size_t corner = 0; corner < 3; ++corner) {
                EXPECT_FALSE(read.polygonVertexUV(1, corner, "uvSet0", uv, unmapped));
                EXPECT_TRUE(unmapped);
            }
            // Corner 1 of face 2 uses UV index 2, the pair (1, 1); face 1's three unmapped entries
            // must sit in front of it.
            ASSERT_TRUE(read.polygonVertexUV(2, 1, "uvSet0", uv, unmapped));
            EXPECT_EQ(uv[0], 1.0);
            EXPECT_EQ(uv[1], 1.0);
        }
    }
}

// A degenerate face gets (0, 1, 0).
TEST(FBXSceneBuilding, FaceNormalsFollowTheWinding) {
    StartedCodecs started;
    const auto red = material(L"red");
    // Face 0 runs counter-clockwise seen from +z, face 1 lists the same points backwards, and face
    // 2 uses point 0 twice and so has no area.
    MeshSpec spec{L"m", {0, 0, 0, 1, 0, 0, 1, 1, 0, 2, 2, 2}, {{0, 1, 2}, {2, 1, 0}, {0, 0, 3}}, {}, {}, {}, {}};
    const std::shared_ptr<moxx::Mesh> m = mesh(spec, red);
    EXPECT_EQ(fbxencode::faceNormal(*m, 0), (std::array<double, 3>{0, 0, 1}));
    EXPECT_EQ(fbxencode::faceNormal(*m, 1), (std::array<double, 3>{0, 0, -1}));
    EXPECT_EQ(fbxencode::faceNormal(*m, 2), (std::array<double, 3>{0, 1, 0}));
}

// The scene is named after the base name and the file counter (or the initial shape), and
// carries the application options as document information.
TEST(FBXSceneBuilding, SceneNamesAndDocumentInformation) {
    StartedCodecs started;
    Generation g;
    // A budget of 1 MiB that each grid reaches on its own: one file per initial shape.
    Lot grid{L"grid", {}, {}, {}};
    // 180 cells per side make 181 * 181 = 32761 points and 32400 quads. Shrinking the grid can
    // bring it under the budget, and then both shapes could land in one file.
    const std::uint32_t n = 180;
    for (std::uint32_t i = 0; i <= n; ++i)
        for (std::uint32_t j = 0; j <= n; ++j)
            grid.coords.insert(grid.coords.end(), {double(i), 0.0, double(j)});
    for (std::uint32_t i = 0; i < n; ++i)
        for (std::uint32_t j = 0; j < n; ++j) {
            // Point (i, j) has index i * 181 + j. For i = 1, j = 2 that is a = 183 and the corners
            // are 183, 184, 365, 364, the last two from the next row.
            const std::uint32_t a = i * (n + 1) + j;
            grid.indices.insert(grid.indices.end(), {a, a + 1, a + n + 2, a + n + 1});
            grid.counts.push_back(4);
        }
    MemoryRecorder out;
    ASSERT_EQ(g.run({grid, grid}, out,
                    [](mox::AttributeMapBuilder& b) {
                        b.setInt(L"memoryBudget", 1);
                        b.setString(L"applicationName", L"Planner");
                        b.setString(L"applicationVendor", L"Town Works");
                        b.setString(L"author", L"A. Mapper");
                        b.setBool(L"mergeVertices", false);
                    }),
              mox::STATUS_OK);
    // Fatal on purpose: the loop below indexes both streams. It also fixes that counting starts at
    // 0.
    ASSERT_EQ(out.names(), (std::vector<std::wstring>{L"base_name_0.fbx", L"base_name_1.fbx"}));
    for (std::size_t i = 0; i < 2; ++i) {
        const ReadBack back(out.streams[i].bytes);
        ASSERT_TRUE(back.ok()) << back.error;
        const fbx::Record* info = back.document.find("FBXHeaderExtension")->child("SceneInfo");
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->child("MetaData")->child("Title")->properties[0].text, "scene_base_name_" + std::to_string(i));
        EXPECT_EQ(info->child("MetaData")->child("Author")->properties[0].text, "A. Mapper");
        // No subject was given, so the record must be absent and not merely empty. The same goes
        // for ApplicationVersion below.
        EXPECT_EQ(info->child("MetaData")->child("Subject"), nullptr);
        const fbx::Record* list = info->child("Properties70");
        EXPECT_EQ(fbx::propertyText(*fbx::findPropertyIn(list, "Original|ApplicationName")), "Planner");
        EXPECT_EQ(fbx::propertyText(*fbx::findPropertyIn(list, "Original|ApplicationVendor")), "Town Works");
        EXPECT_EQ(fbx::findPropertyIn(list, "Original|ApplicationVersion"), nullptr);
    }
    // With one file per start shape the title ends in the shape's name, a, instead of a counter.
    MemoryRecorder shapes;
    ASSERT_EQ(g.run({quadLot(L"a")}, shapes,
                    [](mox::AttributeMapBuilder& b) { b.setString(L"fileGranularity", L"START_SHAPE"); }),
              mox::STATUS_OK);
    const ReadBack back(shapes.streams.at(0).bytes);
    EXPECT_EQ(back.document.find("FBXHeaderExtension")
                  ->child("SceneInfo")
                  ->child("MetaData")
                  ->child("Title")
                  ->properties[0]
                  .text,
              "scene_base_name_a");
}

// A grid of quads, side by side cells of one row; every third face lacks normals and every fifth
// UVs of set 1, so that fallbacks sit between given entries.
std::shared_ptr<moxx::Mesh> gridMesh(const std::wstring& name, std::uint32_t cells, bool uvs) {
    moxx::MeshBuilder b;
    b.setName(name);
    // Each step adds two points, index 2i at z = 0 and 2i + 1 at z = 1.5. One column more than
    // there are cells closes the row, so 900 cells have 1802 points.
    for (std::uint32_t i = 0; i <= cells; ++i)
        b.addVertexCoords({static_cast<double>(i), 0, 0, static_cast<double>(i), 0, 1.5});
    // Two normals of length 1, picked by index 0 or 1 below.
    b.addNormalCoords({0, 1, 0, 0, 0.6, 0.8});
    // UV pairs are added in the same order as the points, so one corner list serves as vertex
    // indices and as UV indices. The sets differ in v, which reaches 1 in set 0 and 2 in set 1.
    if (uvs)
        for (std::uint32_t set : {0u, 1u})
            for (std::uint32_t i = 0; i <= cells; ++i)
                b.addUVCoords(set, {0.25 * i, 0.0, 0.25 * i, 1.0 + set});
    for (std::uint32_t i = 0; i < cells; ++i) {
        const std::size_t f = b.addFace();
        // For i = 1 the corners are 2, 3, 5, 4: up the left edge, across, and down the right one.
        const std::vector<std::uint32_t> corners{2 * i, 2 * i + 1, 2 * i + 3, 2 * i + 2};
        b.setFaceVertexIndices(f, corners);
        // Faces 0, 3, 6 and so on get no normals. Odd faces that have them use 1, 0, 1, 1 and even
        // ones 0, 0, 1, 0, so neighbouring corners differ and a shift would show.
        if (i % 3 != 0)
            b.setFaceNormalIndices(f, {i % 2, 0, 1, i % 2});
        if (uvs) {
            b.setFaceUVIndices(f, 0, corners);
            // Set 0 covers every face; set 1 misses faces 0, 5, 10 and so on.
            if (i % 5 != 0)
                b.setFaceUVIndices(f, 1, corners);
        }
    }
    return b.createSharedAndReset();
}

// Meshes filled in pieces, their long arrays compressed while they are filled, give the file the
// writer makes when it compresses every array itself, in any piece order and on threads.
TEST(FBXSceneBuilding, ArraysPackedAsTheyAreFilledGiveTheWritersFile) {
    const std::vector<std::shared_ptr<moxx::Mesh>> sources{gridMesh(L"large", 900, true),
                                                           gridMesh(L"plain", 300, false), gridMesh(L"short", 7, true)};
    struct Filled {
        std::string file;
        std::size_t packed = 0; // arrays compressed ahead
    };
    // Builds a new state, manager and scene on every call, so nothing packed in one run reaches
    // the next. A null tasks pointer is the run without a task runner. With writerPacksAll the
    // packed arrays are dropped before writing, which leaves all compression to the writer.
    const auto fill = [&](moxx::EncodeTasks* tasks, std::int32_t normalsIndexing, bool writerPacksAll) {
        FBXEncodeState state;
        state.options.normalsIndexing = normalsIndexing;
        state.encodeTasks = tasks;
        state.manager = std::make_unique<fbx::out::Manager>();
        state.scene = &state.manager->createScene("s");
        // Each fill entry pairs a source mesh with its output mesh by plain pointer. The sources
        // vector and the scene own them and outlive the fillMeshes call.
        for (const auto& source : sources) {
            fbx::out::Mesh& mesh = state.scene->createMesh(util::StringUtils::toUTF8(source->getName()));
            mesh.createLayer();
            state.meshFills.push_back({source.get(), &mesh});
        }
        fbxencode::fillMeshes(state);
        Filled out;
        for (const auto& mesh : state.scene->meshes()) {
            // Holds the addresses of the mesh's own shared pointers, because the reset below must
            // clear the members themselves and not copies.
            std::vector<std::shared_ptr<const fbx::PackedBytes>*> streams{&mesh->pointsPacked, &mesh->cornersPacked};
            // Either element may be null: the plain mesh, for one, has no UVs.
            for (const auto& layer : mesh->allLayers())
                for (fbx::out::LayerElement* e : {layer->normals.get(), layer->uvs.get()})
                    if (e != nullptr)
                        streams.insert(streams.end(), {&e->directPacked, &e->indexPacked});
            for (std::shared_ptr<const fbx::PackedBytes>* stream : streams) {
                // Counted before the reset, so the number tells what the fill packed even when it
                // is dropped afterwards.
                out.packed += *stream != nullptr ? 1 : 0;
                if (writerPacksAll)
                    stream->reset();
            }
        }
        StringStream stream;
        std::string reason;
        // A non-fatal check, since a fatal one can only be used in a function returning void and
        // this lambda returns a value.
        EXPECT_TRUE(fbx::writeBinaryDocument(fbx::out::buildDocument(*state.scene, {}), stream, reason)) << reason;
        out.file = stream.bytes;
        return out;
    };
    for (const std::int32_t indexing : {FBXEncodeOptions::INDEXED, FBXEncodeOptions::SEPARATED}) {
        SCOPED_TRACE(indexing);
        // The reference file, in which the writer compressed every array itself; all other runs
        // are compared with it byte for byte.
        const Filled writer = fill(nullptr, indexing, true);
        const Filled serial = fill(nullptr, indexing, false);
        // Points, polygons, normals and both UV sets of the large mesh, points, polygons and
        // normals of the plain one; the short mesh's arrays stay below the writer's minimum.
        EXPECT_EQ(serial.packed, indexing == FBXEncodeOptions::INDEXED ? 12u : 10u);
        EXPECT_EQ(serial.file, writer.file);
        // Both runners must reproduce the reference exactly, so neither the order of the pieces
        // nor their timing may show in the file.
        codecstest::BackwardTasks backward;
        EXPECT_EQ(fill(&backward, indexing, false).file, writer.file);
        codecstest::ThreadedTasks threaded;
        EXPECT_EQ(fill(&threaded, indexing, false).file, writer.file);

        // Equal files could still be equally unreadable, so the serial one is also parsed.
        fbx::Document back;
        std::string reason;
        ASSERT_TRUE(fbx::readBinaryDocument(reinterpret_cast<const std::uint8_t*>(serial.file.data()),
                                            serial.file.size(), back, reason))
            << reason;
    }
}

} // namespace

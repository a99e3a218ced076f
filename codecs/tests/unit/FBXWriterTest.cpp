// The writing side of the FBX file layer and the encoder's output stream: scenes made with the
// layer's calls, written binary and ASCII, read back by the reading side and outside readers.
#include "FBXExportSupport.h"

#include "fbx/FBXEncodeState.h"
#include "fbx/FBXEncoder.h"
#include "fbx/file/ArrayPacking.h"
#include "fbx/file/Exporter.h"
#include "fbx/file/ObjectGraph.h"
#include "fbx/file/SceneDocument.h"
#include "fbx/file/Writer.h"

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

namespace {

using namespace fbxtest;
using namespace fbx::out;

// A scene with what the encoder makes: a group with a mesh node (holes, normals, two UV layers
// with an empty one between), Lambert and Phong materials, file and layered textures.
void buildSample(Scene& scene, std::size_t gridSide = 2) {
    scene.setSystemUnit(100);
    scene.sceneInfo().title = "scene_base_name_0";
    // The quotes and the line break are there for the ASCII writer, which cannot put either into a
    // quoted string as it stands.
    scene.sceneInfo().originalApplicationName = "app \"quoted\"\nline";
    Node& group = scene.createNode("group");
    group.lclTranslation = {1, 2, 3};
    // An ASSERT that fails leaves only this function, so the calling test goes on with a
    // half-built scene.
    ASSERT_TRUE(scene.rootNode().addChild(group));
    Mesh& mesh = scene.createMesh("grid");
    mesh.createLayer();
    mesh.initControlPoints(gridSide * gridSide);
    for (std::size_t i = 0; i < gridSide * gridSide; ++i) {
        // The points lie on a grid in x and z, three numbers per point; with a side of 2, point 3
        // gets x = 1 and z = 1.
        mesh.controlPoints()[3 * i] = double(i % gridSide);
        mesh.controlPoints()[3 * i + 2] = double(i / gridSide);
    }
    // A side of n gives (n - 1) x (n - 1) quads. The side must be at least 2, because the hole
    // flags below write to the last polygon and need one to exist.
    for (std::size_t y = 0; y + 1 < gridSide; ++y)
        for (std::size_t x = 0; x + 1 < gridSide; ++x) {
            const auto v = static_cast<std::int32_t>(y * gridSide + x);
            const auto s = static_cast<std::int32_t>(gridSide);
            mesh.beginPolygon();
            // The corners go along z first and then x, so the winding agrees with the normal (0,
            // 1, 0) set below. With a side of 2 the only quad is 0, 2, 3, 1.
            for (std::int32_t c : {v, v + s, v + s + 1, v + 1})
                mesh.addPolygon(c);
            mesh.endPolygon();
        }
    const std::size_t polygons = mesh.polygonCount();
    auto holes = std::make_unique<LayerElement>();
    holes->mapping = LayerElement::BY_POLYGON;
    holes->direct.assign(polygons, 0.0);
    // Only the last polygon is flagged as a hole, which with a side of 2 is the only one there is.
    holes->direct.back() = 1.0;
    mesh.layer(0)->holes = std::move(holes);
    auto normals = std::make_unique<LayerElement>();
    normals->reference = LayerElement::INDEX_TO_DIRECT;
    normals->direct = {0, 1, 0};
    // Every corner points at the one normal. The index needs an entry per corner, hence four per
    // quad.
    normals->index.assign(4 * polygons, 0);
    mesh.layer(0)->normals = std::move(normals);
    auto uvs = std::make_unique<LayerElement>();
    uvs->name = "uvSet0";
    uvs->reference = LayerElement::INDEX_TO_DIRECT;
    uvs->direct = {0, 0, 1, 1};
    uvs->index.assign(4 * polygons, 1);
    // An index of -1 leaves the first corner without a UV; the reading side has to report it as
    // unmapped and not fail or return a stray value.
    uvs->index[0] = -1;
    mesh.layer(0)->uvs = std::move(uvs);
    // This layer stays empty on purpose: the next UV set lands in layer 2, and a writer or reader
    // that stops at the first layer without UVs would lose it.
    mesh.createLayer();
    // The copy takes the index along, so the first corner is unmapped in this set too.
    auto dirt = std::make_unique<LayerElement>(*mesh.layer(0)->uvs);
    dirt->name = "uvSet2";
    mesh.layer(mesh.createLayer())->uvs = std::move(dirt);
    auto materials = std::make_unique<LayerElement>();
    materials->mapping = LayerElement::ALL_SAME;
    materials->reference = LayerElement::INDEX_TO_DIRECT;
    // One entry serves the whole mesh and refers to the node's material slot 0, which
    // addMaterial() below must therefore return.
    materials->index = {0};
    mesh.layer(0)->materials = std::move(materials);

    Node& node = scene.createNode("grid node");
    std::string status;
    ASSERT_TRUE(node.addNodeAttribute(mesh, status));
    SurfaceMaterial& phong = scene.createMaterial("shiny_mat", SurfaceMaterial::PHONG);
    phong.shadingModel = "Phong";
    phong.diffuse = {0.5, 0.25, 1};
    phong.specular = {0.001, 0, 0};
    phong.shininess = 7;
    ASSERT_EQ(node.addMaterial(phong), 0);
    ASSERT_TRUE(group.addChild(node));
    FileTexture& colour = scene.createFileTexture("tex_0");
    colour.setFileName("/textures/colour.png");
    // The texture finds its UVs by name, so this must match the name of a UV element above.
    colour.uvSet = "uvSet0";
    FileTexture& dirtMap = scene.createFileTexture("tex_1");
    dirtMap.setFileName("/textures/dirt.png");
    dirtMap.uvSet = "uvSet2";
    LayeredTexture& layered = scene.createLayeredTexture("DiffuseLayeredTexture");
    ASSERT_TRUE(layered.connectSrcObject(colour));
    ASSERT_TRUE(layered.connectSrcObject(dirtMap));
    // The blend mode goes by the order of connection, so 1 is the dirt texture and the colour
    // texture keeps its default mode.
    ASSERT_TRUE(layered.setTextureBlendMode(1, LayeredTexture::MODULATE));
    ASSERT_TRUE(phong.connectSrcObject(SurfaceMaterial::DIFFUSE, layered));
    // The colour texture is now used twice, inside the layered texture and directly for bump,
    // which a writer has to express as two connections to one object.
    ASSERT_TRUE(phong.connectSrcObject(SurfaceMaterial::BUMP, colour));
    AnimStack& stack = scene.createAnimStack("animStack0");
    ASSERT_TRUE(stack.addMember(scene.createAnimLayer("animLayer0")));
}

std::string written(const Scene& scene, bool binary, const DocumentOptions& base = {}) {
    // The `binary` argument wins over the flag in `base`; the other options pass through.
    DocumentOptions options = base;
    options.binary = binary;
    StringStream stream;
    std::string reason;
    const fbx::Document document = buildDocument(scene, options);
    // A failed write marks the test as failed but still returns the bytes written so far, so
    // callers go on to their own checks.
    EXPECT_TRUE(binary ? fbx::writeBinaryDocument(document, stream, reason)
                       : fbx::writeAsciiDocument(document, stream, reason))
        << reason;
    return stream.bytes;
}

TEST(FBXWriter, BothFormatsCarryTheSceneToTheReaders) {
    testsupport::TempDir dir;
    Manager manager;
    Scene& scene = manager.createScene("scene_base_name_0");
    buildSample(scene);
    // Both formats are written from the same scene, so building a document must leave the scene as
    // it was.
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary);
        const std::string bytes = written(scene, binary);
        const AssimpInfo info = expectReadersAccept(bytes, dir.path(), binary ? "b.fbx" : "a.fbx");
        const ReadBack back(bytes);
        ASSERT_TRUE(back.ok()) << back.error;
        EXPECT_EQ(back.document.binary, binary);
        EXPECT_EQ(back.tree(), (std::vector<std::string>{"0:group", "1:grid node"}));
        const fbx::Node* node = back.node("grid node");
        ASSERT_NE(node, nullptr);
        // The node has no translation of its own; the 1 in x comes from the group above it.
        EXPECT_EQ(node->globalTransform()(0, 3), 1.0);
        ASSERT_NE(node->attribute(), nullptr);
        ASSERT_NE(node->attribute()->mesh, nullptr);
        const fbx::Mesh& mesh = *node->attribute()->mesh;
        EXPECT_EQ(mesh.polygonCount(), 1u);
        EXPECT_EQ(mesh.polygonSize(0), 4u);
        EXPECT_EQ(mesh.uvSetNames(), (std::vector<std::string>{"uvSet0", "uvSet2"}));
        ASSERT_EQ(mesh.holes().size(), 1u);
        EXPECT_EQ(mesh.holes()[0].direct, std::vector<double>{1.0});
        double uv[2];
        bool unmapped = false;
        // Corner 0 has the index -1, so there is no UV to return. Corner 1 has the index 1, which
        // selects the second pair, (1, 1).
        EXPECT_FALSE(mesh.polygonVertexUV(0, 0, "uvSet0", uv, unmapped));
        EXPECT_TRUE(unmapped);
        ASSERT_TRUE(mesh.polygonVertexUV(0, 1, "uvSet2", uv, unmapped));
        EXPECT_EQ(uv[0], 1.0);
        double n[3];
        ASSERT_TRUE(mesh.polygonVertexNormal(0, 3, n));
        EXPECT_EQ(n[1], 1.0);
        ASSERT_EQ(node->materials().size(), 1u);
        const fbx::SurfaceMaterial& m = *node->materials()[0];
        EXPECT_EQ(m.name(), "shiny_mat");
        EXPECT_EQ(m.kind(), fbx::SurfaceMaterial::PHONG);
        EXPECT_EQ(m.findProperty("SpecularColor")->asDouble3(), (fbx::Vec3{0.001, 0, 0}));
        EXPECT_EQ(m.findProperty("ShininessExponent")->asDouble(), 7.0);
        const auto layered = m.layeredTextures("DiffuseColor");
        ASSERT_EQ(layered.size(), 1u);
        // One mode per texture, in order of connection: 4 is what the untouched colour texture
        // reads as, 2 is MODULATE on the dirt texture.
        EXPECT_EQ(layered[0]->blendModes(), (std::vector<int>{4, 2}));
        ASSERT_EQ(layered[0]->textures().size(), 2u);
        EXPECT_EQ(layered[0]->textures()[1]->fileName(), "/textures/dirt.png");
        EXPECT_EQ(layered[0]->textures()[1]->findProperty("UVSet")->asString(), "uvSet2");
        ASSERT_EQ(m.fileTextures("Bump").size(), 1u);
        // Quotes survive, line breaks become blanks.
        const fbx::Record* info70 = back.document.find("FBXHeaderExtension")->child("SceneInfo")->child("Properties70");
        EXPECT_EQ(fbx::propertyText(*fbx::findPropertyIn(info70, "Original|ApplicationName")),
                  binary ? "app \"quoted\"\nline" : "app \"quoted\" line");
        MOX_FBX_NEED_ASSIMP(info);
        EXPECT_EQ(info.faces, 1u);
        EXPECT_EQ(info.materials, std::vector<std::string>{"shiny_mat"});
    }
}

// Arrays from 128 elements on are compressed in binary files; the Python reader inflates them
// to their counts.
TEST(FBXWriter, LongArraysAreCompressed) {
    testsupport::TempDir dir;
    Manager manager;
    // With a side of 4 the mesh's longest array is its 48 coordinates, so nothing reaches the
    // limit. With 12 there are 432 coordinates and 484 corners.
    for (const auto& [side, compressed] : {std::pair<std::size_t, bool>{4, false}, {12, true}}) {
        Scene& scene = manager.createScene("s");
        buildSample(scene, side);
        const std::string bytes = written(scene, true);
        const std::filesystem::path file = dir.path() / "grid.fbx";
        // The temporary file object closes at the end of this statement, so all bytes are on disk
        // before the Python reader starts.
        std::ofstream(file, std::ios::binary) << bytes;
        const testsupport::CommandResult python = pythonRead(file);
        EXPECT_EQ(python.exitCode, 0) << python.output;
        EXPECT_EQ(python.output.find("compressed 0\n") == std::string::npos, compressed) << python.output;
        const ReadBack back(bytes);
        ASSERT_TRUE(back.ok()) << back.error;
        EXPECT_EQ(back.scene->meshes()[0]->controlPointCount(), side * side);
    }
}

// Long arrays are compressed in batches of pieces, which may run in any order: the file is the
// one written without pieces and reads back to the records it was written from.
TEST(FBXWriter, CompressedPiecesGiveTheSameFileInAnyOrder) {
    fbx::Document document;
    document.binary = true;
    document.version = 7400;
    // One code for each kind of array the loop below fills: doubles, floats, 64-bit integers,
    // 32-bit integers and flags.
    const char types[] = {'d', 'f', 'l', 'i', 'b'};
    for (std::size_t group = 0; group < 3; ++group) {
        fbx::Record parent;
        parent.name = "Group";
        for (std::size_t k = 0; k < 120; ++k) {
            // Every seventh array stays short and uncompressed between the others, so the pieces'
            // results must find their way back to the right array. The first long one, k = 1, has
            // 165 elements.
            const std::size_t n = k % 7 == 0 ? 5 : 128 + 37 * k; // a few short arrays between long ones
            fbx::Property p;
            p.type = types[k % 5];
            for (std::size_t i = 0; i < n; ++i) {
                // The multiplication scatters the values over -500 to 499 in a repeatable way, so
                // each run of the test writes the same file.
                const auto v = static_cast<std::int64_t>((i * 2654435761u + k) % 1000) - 500;
                if (p.type == 'd' || p.type == 'f')
                    p.numbers.push_back(static_cast<double>(v) * 0.25);
                else
                    p.integers.push_back(p.type == 'b' ? (v & 1) : v);
            }
            fbx::Record leaf;
            leaf.name = "A";
            leaf.properties.push_back(std::move(p));
            parent.children.push_back(std::move(leaf));
        }
        document.records.push_back(std::move(parent));
    }
    const auto write = [&](const fbx::PieceRunner& runner) {
        StringStream stream;
        std::string reason;
        EXPECT_TRUE(fbx::writeBinaryDocument(document, stream, reason, runner)) << reason;
        return stream.bytes;
    };
    // An empty runner makes the writer do the work itself; its bytes are the measure for the two
    // runs below.
    const std::string plain = write({});
    std::size_t runs = 0;
    const std::string backwards = write([&](std::size_t count, const std::function<void(std::size_t)>& piece) {
        ++runs;
        // `i-- > 0` tests before it decrements, so the unsigned counter visits count - 1 down to 0
        // and never wraps inside the loop.
        for (std::size_t i = count; i-- > 0;)
            piece(i);
    });
    EXPECT_EQ(runs, 2u) << "more than one batch's arrays";
    EXPECT_EQ(backwards, plain);
    const std::string threaded = write([](std::size_t count, const std::function<void(std::size_t)>& piece) {
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < count; ++i)
            threads.emplace_back(piece, i);
        // The runner may return only when its pieces are done, and a thread that is destroyed
        // without being joined ends the program.
        for (std::thread& t : threads)
            t.join();
    });
    EXPECT_EQ(threaded, plain);

    fbx::Document back;
    std::string reason;
    ASSERT_TRUE(fbx::readBinaryDocument(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size(), back,
                                        reason))
        << reason;
    // Equal files would also come out if all three runs made the same mistake, so the bytes are
    // read back and compared with the source records.
    EXPECT_EQ(back.records, document.records);
}

// The document that takes the meshes' arrays out of the scene, its geometry records made as
// pieces in any order, holds the records of the one that copies them.
TEST(FBXWriter, TakingTheArraysGivesTheRecordsOfCopyingThem) {
    Manager manager;
    // Each call builds a new scene with the same content. That is needed because taking the arrays
    // empties a scene, so no scene can serve for two documents that are to be compared.
    const auto sample = [&](std::size_t meshes) -> Scene& {
        Scene& scene = manager.createScene("s");
        buildSample(scene, 7);
        for (std::size_t k = 1; k < meshes; ++k) {
            Mesh& more = scene.createMesh("more" + std::to_string(k));
            more.createLayer();
            // Mesh k is one polygon with 3 + k corners, and its coordinates and normals depend on
            // k too, so geometry records put in the wrong order would not compare equal.
            more.initControlPoints(3 + k);
            more.controlPoints()[1] = double(k);
            more.beginPolygon();
            for (std::int32_t c = 0; c < static_cast<std::int32_t>(3 + k); ++c)
                more.addPolygon(c);
            more.endPolygon();
            auto normals = std::make_unique<LayerElement>();
            // Three numbers for each corner, given directly without an index.
            normals->direct.assign(3 * (3 + k), 0.5 * double(k));
            more.layer(0)->normals = std::move(normals);
        }
        return scene;
    };
    for (const bool binary : {true, false}) {
        DocumentOptions options;
        options.binary = binary;
        const fbx::Document copied = buildDocument(sample(4), options);
        Scene& taken = sample(4);
        std::size_t pieces = 0;
        const fbx::Document made =
            buildDocumentTaking(taken, options, [&](std::size_t count, const std::function<void(std::size_t)>& piece) {
                pieces += count;
                for (std::size_t i = count; i-- > 0;)
                    piece(i);
            });
        // One piece per mesh: the grid and the three added ones.
        EXPECT_EQ(pieces, 4u);
        EXPECT_EQ(made.records, copied.records);
        // The arrays have moved into the document, so after this call the scene no longer holds
        // its geometry.
        EXPECT_TRUE(taken.meshes()[0]->controlPoints().empty());
        EXPECT_TRUE(taken.meshes()[0]->polygonCorners().empty());
        // Without a runner the same records are made on the calling thread.
        EXPECT_EQ(made.records, buildDocumentTaking(sample(4), options, {}).records);
    }
}

std::string inflated(const std::uint8_t* data, std::size_t size, std::size_t expected) {
    // The buffer is one byte larger than expected, so a stream that holds more than it should
    // gives a longer string or an error instead of passing as a match. It also keeps the buffer
    // from being empty when nothing is expected.
    std::string out(expected + 1, '\0');
    // uncompress() takes the room in the buffer through `length` and puts the number of bytes it
    // wrote there, which the resize below relies on.
    uLongf length = static_cast<uLongf>(out.size());
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &length, data, static_cast<uLong>(size)) != Z_OK)
        return "not a zlib stream";
    out.resize(length);
    return out;
}

// Long arrays are deflated in pieces that join into one zlib stream: whatever order or threads
// the pieces run on, the same bytes, which inflate to the array; an array of one piece keeps
// compress2's bytes.
TEST(FBXArrayPacking, PiecesJoinIntoOneStreamOfTheArray) {
    constexpr std::size_t PIECE = fbx::ArrayPacking::PIECE;
    std::string bytes;
    for (std::uint32_t i = 0; bytes.size() < 3 * PIECE + 1000; ++i) {
        // Every third value keeps only 4 bits and the others 20, so the data has both repetitive
        // and nearly random bytes and deflate has something to find without shrinking it to
        // nothing.
        const std::uint32_t v = (i * 2654435761u) >> (i % 3 == 0 ? 28 : 12);
        bytes.append(reinterpret_cast<const char*>(&v), 4);
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // The sizes sit on the borders of the splitting: nothing, less than a piece, exactly one, four
    // bytes over, exactly two, and more than three.
    for (const std::size_t size : {std::size_t(0), std::size_t(512), PIECE, PIECE + 4, 2 * PIECE, bytes.size()}) {
        SCOPED_TRACE(size);
        const fbx::PackedBytes serial = fbx::packBytes(data, size);
        ASSERT_TRUE(serial.ok);
        EXPECT_EQ(inflated(serial.bytes.get(), serial.size, size), bytes.substr(0, size));
        if (size <= PIECE) {
            // compressBound() gives the most that compress2() can need; `length` then comes back
            // as the real size, and the string is cut to it.
            uLongf length = compressBound(static_cast<uLong>(size));
            std::string whole(length, '\0');
            ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(whole.data()), &length, data, static_cast<uLong>(size),
                                Z_DEFAULT_COMPRESSION),
                      Z_OK);
            whole.resize(length);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(serial.bytes.get()), serial.size), whole);
        }
        // Two arrays in one packing, their pieces run backwards on threads of their own, then
        // joined here or, likewise, on threads.
        for (const bool joinOnThreads : {false, true}) {
            // The results are declared before the packing, so they still exist when it is
            // destroyed.
            fbx::PackedBytes first;
            fbx::PackedBytes second;
            fbx::ArrayPacking packing;
            packing.add(data, size, first);
            packing.add(data, size, second);
            const auto onThreads = [&packing](const std::function<void(std::size_t)>& run) {
                std::vector<std::thread> threads;
                // Threads start from the last piece to the first. Each one copies its own k, while
                // `run` is held by reference, which is valid because all threads are joined before
                // this function returns.
                for (std::size_t k = packing.pieceCount(); k-- > 0;)
                    threads.emplace_back([&run, k] { run(k); });
                for (std::thread& t : threads)
                    t.join();
            };
            // Joining the threads here is also the barrier between the steps: every piece is
            // packed before any joining begins.
            onThreads([&packing](std::size_t k) { packing.packPiece(k); });
            if (joinOnThreads) {
                // beginJoin() runs once, on this thread, between the two rounds; then joinPiece()
                // can run for the pieces in any order. finish() in the other branch does the whole
                // join on the calling thread.
                packing.beginJoin();
                onThreads([&packing](std::size_t k) { packing.joinPiece(k); });
            } else {
                packing.finish();
            }
            // Both arrays must equal the one packed alone, so sharing a packing has no effect on
            // the bytes.
            for (const fbx::PackedBytes* packed : {&first, &second}) {
                ASSERT_TRUE(packed->ok);
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(packed->bytes.get()), packed->size),
                          std::string(reinterpret_cast<const char*>(serial.bytes.get()), serial.size))
                    << joinOnThreads;
            }
        }
    }
}

// Arrays whose element bytes are not their values (32-bit integers, floats, flags) are
// compressed from pieces of converted elements: the stream is the one of the whole array's
// element bytes.
TEST(FBXWriter, ConvertedArraysGiveTheStreamOfTheWholeArray) {
    for (const char type : {'i', 'f', 'b'}) {
        fbx::Property p;
        p.type = type;
        std::string elements;
        // That makes 1,200,000 bytes for the integers and floats and 300,000 for the flags, which
        // take one byte each.
        for (std::uint32_t i = 0; i < 300000; ++i) {
            const std::uint32_t v = (i * 2654435761u) >> (i % 3 == 0 ? 28 : 12);
            if (type == 'b') {
                p.integers.push_back(v & 1);
                elements.push_back(static_cast<char>(v & 1));
                continue;
            }
            std::uint32_t bits = v;
            if (type == 'f') {
                // The values stay below 2^20, so half of them is exact in a float, and the double
                // stored in the property converts back to the same bits.
                const float f = static_cast<float>(v) * 0.5f;
                p.numbers.push_back(f);
                // Copying the bytes is the defined way to get at a float's bits; a pointer cast
                // would break the aliasing rules.
                std::memcpy(&bits, &f, 4);
            } else {
                p.integers.push_back(v);
            }
            // The file stores the low byte first, and shifting gives that order on any machine:
            // 0x00012345 becomes 45 23 01 00.
            for (int b = 0; b < 4; ++b)
                elements.push_back(static_cast<char>(bits >> (8 * b)));
        }
        fbx::Document document;
        document.version = 7400;
        fbx::Record leaf;
        leaf.name = "A";
        leaf.properties.push_back(std::move(p));
        document.records.push_back(std::move(leaf));
        StringStream stream;
        std::string reason;
        ASSERT_TRUE(fbx::writeBinaryDocument(document, stream, reason)) << reason;

        const fbx::PackedBytes whole =
            fbx::packBytes(reinterpret_cast<const std::uint8_t*>(elements.data()), elements.size());
        ASSERT_TRUE(whole.ok);
        // Header 27, record header 13 and its name, type code, count, encoding and length.
        const std::size_t at = 27 + 13 + 1 + 1 + 12;
        // This check comes first because substr() throws when its start lies past the end of the
        // string.
        ASSERT_GT(stream.bytes.size(), at + whole.size);
        EXPECT_EQ(stream.bytes.substr(at, whole.size),
                  std::string(reinterpret_cast<const char*>(whole.bytes.get()), whole.size))
            << type;
        EXPECT_EQ(inflated(reinterpret_cast<const std::uint8_t*>(stream.bytes.data()) + at, whole.size,
                           elements.size()),
                  elements)
            << type;
    }
}

// Offsets are 32-bit: a stream whose positions pass 4 GiB fails the file, and the encoder turns
// that into its export failure.
TEST(FBXWriter, PositionsPastFourGibibytesFailTheFile) {
    Manager manager;
    Scene& scene = manager.createScene("s");
    buildSample(scene);
    StringStream stream;
    // The stream reports positions starting 200 bytes below the limit, so a small scene passes it
    // without gigabytes being written.
    stream.base = (std::int64_t(1) << 32) - 200;
    std::string reason;
    EXPECT_FALSE(fbx::writeBinaryDocument(buildDocument(scene, {}), stream, reason));
    EXPECT_EQ(reason, "file too large for FBX 7.4 binary");

    StartedCodecs started;
    Generation g(BOX_RULES);
    MemoryRecorder out;
    // The same trick one level up: the encoder's output reports a high position, so the failure
    // takes the whole way from the file layer to the encoder's status and log.
    out.tellOffset = (std::uint64_t(1) << 32) - 500;
    testsupport::CapturingLogHandler log({mox::LOG_ERROR});
    EXPECT_NE(g.run({quadLot(L"a")}, out), mox::STATUS_OK);
    EXPECT_TRUE(logged(log, L"[fbx] Failed exporting (error: file too large for FBX 7.4 binary), aborting."));
    ASSERT_EQ(out.streams.size(), 1u);
    // A failed export still has to close the output stream it opened.
    EXPECT_TRUE(out.streams[0].closed);
}

TEST(FBXWriter, TheExporterNamesItsWritersAndKeepsItsSettings) {
    EXPECT_EQ(writerIdForDescription("FBX binary (*.fbx)"), BINARY_WRITER);
    EXPECT_EQ(writerIdForDescription("FBX ascii (*.fbx)"), ASCII_WRITER);
    EXPECT_EQ(writerIdForDescription("FBX 7.5 binary"), -1);
    Manager manager;
    Scene& scene = manager.createScene("s");
    buildSample(scene);
    IOSettings settings;
    settings.setBoolProp("Export|AdvOptGrp|Fbx|Material", false);
    settings.setBoolProp("Export|AdvOptGrp|Fbx|Texture", false);
    StringStream stream;
    Exporter exporter;
    // A writer number that belongs to no format is refused, and the same exporter can be
    // initialized again afterwards.
    EXPECT_FALSE(exporter.initialize(stream, nullptr, 7, settings));
    ASSERT_TRUE(exporter.initialize(stream, nullptr, ASCII_WRITER, settings)) << exporter.status();
    // The exporter opens the stream in initialize() and closes it in exportScene(); the test
    // itself does neither.
    EXPECT_EQ(stream.state, fbx::Stream::OPEN);
    ASSERT_TRUE(exporter.exportScene(scene)) << exporter.status();
    EXPECT_EQ(stream.state, fbx::Stream::CLOSED);
    const ReadBack back(stream.bytes);
    ASSERT_TRUE(back.ok()) << back.error;
    // Switching off materials and textures must drop the layered texture as well, while the mesh
    // stays.
    EXPECT_TRUE(back.objects("Material").empty());
    EXPECT_TRUE(back.objects("Texture").empty());
    EXPECT_TRUE(back.objects("LayeredTexture").empty());
    EXPECT_EQ(back.objects("Geometry").size(), 1u);
}

// The layer refuses what would corrupt the scene: a node attached twice, objects of another
// scene, a second attribute.
TEST(FBXWriter, MisuseIsRefused) {
    Manager manager;
    Scene& a = manager.createScene("a");
    Scene& b = manager.createScene("b");
    Node& node = a.createNode("n");
    EXPECT_TRUE(a.rootNode().addChild(node));
    EXPECT_FALSE(a.rootNode().addChild(node));
    // A node under itself would be a cycle, and walking the tree would never end.
    EXPECT_FALSE(node.addChild(node));
    // This node has no parent yet, so the refusal below can only come from its belonging to the
    // other scene.
    Node& loose = a.createNode("loose");
    EXPECT_FALSE(b.rootNode().addChild(loose));
    std::string status;
    EXPECT_FALSE(node.addNodeAttribute(b.createMesh("foreign"), status));
    EXPECT_FALSE(status.empty());
    // The refused mesh has not taken the node's place for an attribute: its own scene's mesh still
    // fits, and only the one after that is too many.
    EXPECT_TRUE(node.addNodeAttribute(a.createMesh("own"), status));
    EXPECT_FALSE(node.addNodeAttribute(a.createMesh("second"), status));
    // Success returns the material's slot, counted from 0, so a refusal needs a negative number.
    EXPECT_EQ(node.addMaterial(b.createMaterial("x", SurfaceMaterial::LAMBERT)), -1);
    EXPECT_FALSE(a.createLayeredTexture("l").connectSrcObject(b.createFileTexture("t")));
}

// Each written T, R, S recomposes the matrix as the reader composes it (translation x XYZ
// rotation x scaling), mirrors included.
TEST(FBXWriter, NodeTransformsRecomposeTheMatrix) {
    const auto rotation = [](double ax, double ay, double az) { return fbx::Matrix::rotation({ax, ay, az}); };
    // A mirror has a negative determinant, which no rotation can produce, so one or three of the
    // scaling factors must come out negative. At 90 or -90 degrees about Y, the turns about X and
    // Z share an axis and only their combination is fixed.
    const std::vector<fbx::Matrix> cases = {
        fbx::Matrix::translation({1, 2, 3}) * rotation(30, 40, 50) * fbx::Matrix::scaling({2, 3, 4}),
        fbx::Matrix::translation({-5, 0, 7}) * rotation(10, -70, 120) * fbx::Matrix::scaling({-1, 1, 1}),
        rotation(0, 0, 0) * fbx::Matrix::scaling({1, -2, 1}),
        rotation(15, 90, 0), // gimbal lock
        rotation(0, -90, 45) * fbx::Matrix::scaling({1, 1, -3}),
    };
    Manager manager;
    Scene& scene = manager.createScene("s");
    for (const fbx::Matrix& m : cases) {
        Node& node = scene.createNode("n");
        fbxencode::setNodeTransform(node, std::vector<double>(m.m.begin(), m.m.end()));
        // The matrix is compared and not the angles, since different rotations and signs can
        // describe the same matrix: a mirror in x may come back as a mirror in another axis with a
        // different rotation.
        const fbx::Matrix back = fbx::Matrix::translation(node.lclTranslation) *
                                 fbx::Matrix::rotation(node.lclRotation) * fbx::Matrix::scaling(node.lclScaling);
        for (std::size_t i = 0; i < 16; ++i)
            EXPECT_NEAR(back.m[i], m.m[i], 1e-9) << i;
    }
}

// A NaN would make "not less" hold both ways and corrupt the map: NaN sorts after every number,
// NaNs are equal, and keys without NaN keep their order.
TEST(FBXWriter, TextureKeysOrderNaNAfterNumbers) {
    const double nan = std::nan("");
    // Only two fields are set and the rest keep their defaults, so they compare equal and the
    // result depends on these two alone.
    const auto key = [](double tu, double rw) {
        TextureKey k;
        k.tu = tu;
        k.rw = rw;
        return k;
    };
    EXPECT_TRUE(key(1, 0) < key(nan, 0));
    EXPECT_FALSE(key(nan, 0) < key(1, 0));
    EXPECT_FALSE(key(nan, 0) < key(nan, 0));
    EXPECT_TRUE(key(nan, 0) < key(nan, 1)) << "equal NaNs fall through to the next field";
    // `tu` decides before `rw` is looked at: -1 is less than 2 although 5 is greater than 0.
    EXPECT_TRUE(key(-1, 5) < key(2, 0));
    std::map<TextureKey, int> map;
    // Six insertions leave three keys, -3, 1 and one NaN. With a plain `<` on the doubles, NaN
    // would count as equal to each number, and the size would depend on the order of insertion.
    for (const double tu : {nan, 1.0, nan, -3.0, nan, 1.0})
        map.emplace(key(tu, 0), 0);
    EXPECT_EQ(map.size(), 3u);
    EXPECT_TRUE(std::isnan(map.rbegin()->first.tu));
}

// The output stream collects writes in blocks of 1024 bytes and passes longer remainders on.
TEST(FBXStream, WritesGoOutInBlocksAndPositionsCountTheBlock) {
    StartedCodecs started;
    MemoryRecorder out;
    const std::vector<std::size_t> indices{4, 2};
    FBXEncoder::MoxFbxStream stream(L"com.vorn.mox.codecs.FBXEncoder", out, &indices, false);
    // The states run from 2 before opening through 1 while open to 0 after closing.
    EXPECT_EQ(stream.getState(), 2);
    std::wstring name = L"x.fbx";
    ASSERT_TRUE(stream.open(name.data()));
    EXPECT_EQ(stream.getState(), 1);
    const std::vector<std::uint8_t> bytes(5000, 7);
    EXPECT_EQ(stream.write(bytes.data(), bytes.size()), 5000u);
    // The first 1024 bytes fill the block and go out; the remaining 3976 are longer than a block
    // and pass straight on in one write.
    EXPECT_EQ(out.writeSizes, (std::vector<std::size_t>{1024, 3976}));
    EXPECT_EQ(stream.buffered(), 0u);
    EXPECT_EQ(stream.write(bytes.data(), 10), 10u);
    // Ten bytes only go into the block, so the output has seen no further write, yet the position
    // already counts them: 5000 + 10.
    EXPECT_EQ(out.writeSizes.size(), 2u);
    EXPECT_EQ(stream.getPosition(), 5010);
    // Without draining first, the ten waiting bytes would later land at position 2 and not at
    // 5000.
    stream.setPosition(2);
    EXPECT_EQ(out.writeSizes.back(), 10u) << "positioning drains the block first";
    // These three bytes wait in the block until close() and replace bytes 2 to 4, so the stream
    // keeps its length of 5010.
    EXPECT_EQ(stream.write(bytes.data(), 3), 3u);
    char none[4];
    EXPECT_EQ(stream.read(none, 4), 0u);
    EXPECT_EQ(stream.getError(), 1);
    stream.clearError();
    MapPtr map(BuilderPtr(mox::AttributeMapBuilder::create())->createAttributeMap());
    BuilderPtr copy(mox::AttributeMapBuilder::createFromAttributeMap(map.get()));
    stream.statistics().push_back({nullptr, 0, mox::CT_MATERIAL, MapPtr(copy->createAttributeMap())});
    ASSERT_TRUE(stream.close());
    EXPECT_EQ(stream.getState(), 0);
    const std::vector<std::wstring> tail(out.calls.end() - 3, out.calls.end());
    // Closing logs the statistics first, then writes the three bytes still in the block, and
    // closes the output last; after that nothing could be written.
    EXPECT_EQ(tail, (std::vector<std::wstring>{L"logStats 2", L"write", L"close"}));
    EXPECT_EQ(out.streams[0].indices, indices);
    EXPECT_EQ(out.streams[0].bytes.size(), 5010u);
}

} // namespace

/*
 * Builds small glTF assets in memory, changes one aspect of each, and checks what the decoder
 * makes of them. The usual path is a Document from meshDocument, edited by the test, turned into
 * text by embeddedText and run through decodeGLTF, whose result carries an error string, warnings
 * and geometry. placedMeshes and facesOf flatten the geometry to text, so a single string
 * comparison covers names, order and numbers. Several tests are tables of rows, and every test
 * creates its Library object before it decodes anything.
 */
#include "unit/DecoderSupport.h"
#include "unit/GLTFSupport.h"

#include "common/DecodeLimits.h"
#include "gltf/GLTFDecoder.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace fx::gltf;
using namespace codecstest;
using Mode = Primitive::Mode;

const auto F = Accessor::ComponentType::Float;

// A new decoder per call keeps one decode from influencing the next. The extension of the key
// matters as much as the text: the tests with .glb and .GLB keys get different errors from those
// with .gltf.
Decoded decodeGLTF(const std::string& text, const std::wstring& key = L"file:///model/a.gltf",
                   const moxx::ResolveMap* map = nullptr) {
    GLTFDecoder decoder;
    return decodeWith(decoder, text, key, map);
}

// One line per mesh: its name and its vertices in the asset's frame.
std::wstring placedMeshes(const Decoded& decoded) {
    // Without geometry the result is an empty string, which cannot match a row that expects
    // meshes.
    std::wstring out;
    if (decoded.geometry)
        for (const auto& mesh : decoded.geometry->getMeshes())
            out += L"[" + mesh->getName() + L"] " + numbers(mesh->getVertexCoords()) + L"\n";
    return out;
}

// One edit to a document of three meshes, with the exact text expected from placedMeshes and from
// the warnings. An empty warnings string asserts that the decode was silent.
struct WalkCase {
    const char* what;
    std::function<void(Document&)> change;
    std::wstring meshes;
    std::wstring warnings;
};

// Meshes come out in the order of a stack: nodes are pushed in document order and taken from the
// end, so the last root, child or scene is placed first. The expected strings pin that order, and
// a change to a front-to-back walk would fail here even with correct transforms.
TEST(GLTFDecoderTest, SceneWalkPlacesEveryInstanceInStackOrder) {
    Library library;
    const WalkCase cases[] = {
        {"matrix wins over translation",
         [](Document& d) {
             Node n = meshNode(0);
             // Matrices are stored by column, so element 13 is the y translation. The matrix is
             // then no longer the identity and the translation of 5, 5, 5 below is ignored: vertex
             // 0 0 0 lands on 0 20 0, not 5 25 5.
             n.matrix[13] = 20;
             n.translation = {5, 5, 5};
             d.nodes = {n};
             d.scenes = {Scene{"", {0}, nullptr}};
         },
         L"[a] 0 20 0 1 20 0 0 21 0\n", L""},
        {"identity matrix: T x R x S with the quaternion as stored",
         [](Document& d) {
             Node n = meshNode(0);
             n.translation = {5, 0, 0};
             // This quaternion has length sqrt(2) and must not be normalized. With z = w = 1 the x
             // axis maps to (1 - 2, 2, 0) = (-1, 2, 0), so vertex 1 0 0 is scaled to 2 0 0,
             // rotated to -2 4 0 and moved to 3 4 0. A normalized quaternion would give 5 2 0
             // instead.
             n.rotation = {0, 0, 1, 1};
             n.scale = {2, 2, 2};
             d.nodes = {n};
             d.scenes = {Scene{"", {0}, nullptr}};
         },
         L"[a] 5 0 0 3 4 0 1 -2 0\n", L""},
        {"one mesh on two nodes, the last root first",
         [](Document& d) {
             Node moved = meshNode(1);
             moved.translation = {0, 0, 3};
             d.nodes = {meshNode(0), moved};
             d.scenes = {Scene{"", {0, 1}, nullptr}};
         },
         L"[b] 0 0 3 1 0 3 0 1 3\n[a] 0 0 0 1 0 0 0 1 0\n", L""},
        {"every scene, not only the default one, the last first",
         [](Document& d) {
             d.nodes = {meshNode(0), meshNode(1)};
             d.scenes = {Scene{"", {0}, nullptr}, Scene{"", {1}, nullptr}};
             // Scene 0 is named as the default, yet the mesh of scene 1 is expected too, and ahead
             // of it.
             d.scene = 0;
         },
         L"[b] 0 0 0 1 0 0 0 1 0\n[a] 0 0 0 1 0 0 0 1 0\n", L""},
        {"children last first under their parent's transform, lines skipped",
         [](Document& d) {
             // Mesh 2 is the one made of lines. It yields no output of its own, but its node must
             // still pass its transform on: both children have no translation and end up at z = 7.
             Node parent = meshNode(2);
             parent.translation = {0, 0, 7};
             parent.children = {1, 2};
             d.nodes = {parent, meshNode(0), meshNode(1)};
             d.scenes = {Scene{"", {0}, nullptr}};
         },
         L"[b] 0 0 7 1 0 7 0 1 7\n[a] 0 0 7 1 0 7 0 1 7\n", L""},
        {"a node shared by two parents once per path; a cycle is not entered again",
         [](Document& d) {
             // Nodes 1 and 2 both lead to node 3, so mesh a is placed twice. Node 3 points back to
             // node 0, which is already on the path being walked; that edge is dropped with a
             // warning and the decode still succeeds. The warning is expected once although two
             // paths reach it.
             Node root;
             root.children = {1, 2};
             Node left;
             left.children = {3};
             Node right;
             right.children = {3};
             Node leaf = meshNode(0);
             leaf.children = {0};
             d.nodes = {root, left, right, leaf};
             d.scenes = {Scene{"", {0}, nullptr}};
         },
         L"[a] 0 0 0 1 0 0 0 1 0\n[a] 0 0 0 1 0 0 0 1 0\n", L"glTF decoder: node hierarchy has a cycle.\n"},
    };
    for (const WalkCase& c : cases) {
        // Every case gets its own copy, since change() edits it in place. The order of the modes
        // fixes the mesh indices used above: 0 and 1 are triangles, 2 is lines.
        Document document = meshDocument({Mode::Triangles, Mode::Triangles, Mode::Lines});
        c.change(document);
        const Decoded decoded = decodeGLTF(embeddedText(document));
        EXPECT_EQ(decoded.error, "") << c.what;
        EXPECT_EQ(placedMeshes(decoded), c.meshes) << c.what;
        EXPECT_EQ(decoded.warnings, c.warnings) << c.what;
    }
}

// Faces are written as their vertex indices, parted by a bar. The separator depends on the text so
// far being empty, so the faces of several meshes would run on without a mark between them.
std::wstring facesOf(const Decoded& decoded) {
    std::wstring out;
    if (decoded.geometry)
        for (const auto& mesh : decoded.geometry->getMeshes())
            for (std::size_t f = 0; f < mesh->getFaceCount(); ++f)
                out += (out.empty() ? L"" : L" | ") + list(mesh->getFaceVertexIndices(f), mesh->getFaceVertexCount(f));
    return out;
}

// Checks how vertices or indices are grouped into triangles for each mode, winding included.
TEST(GLTFDecoderTest, StripsFansAndListsGiveTheirFaces) {
    Library library;
    struct Row {
        Mode mode;
        std::uint32_t vertices;
        // Empty means the primitive has no index accessor and its vertices are used in order.
        std::vector<std::uint8_t> indices;
        std::wstring faces;
    };
    // In a strip each odd face swaps its last two vertices to keep the winding, so the second face
    // is 1 3 2 and not 1 2 3. Fan faces all start at vertex 0. Leftovers that do not fill a
    // triangle are dropped: 7 vertices give 7 / 3 = 2 faces, and 4 indices give one.
    const Row rows[] = {
        {Mode::TriangleStrip, 5, {}, L"0 1 2 | 1 3 2 | 2 3 4"},
        {Mode::TriangleFan, 5, {}, L"0 1 2 | 0 2 3 | 0 3 4"},
        {Mode::Triangles, 7, {}, L"0 1 2 | 3 4 5"},
        {Mode::Triangles, 3, {2, 1, 0, 1}, L"2 1 0"},
    };
    for (const Row& row : rows) {
        Document document = meshDocument({row.mode}, row.vertices);
        if (!row.indices.empty()) {
            const std::int32_t view =
                appendView(document, row.indices, BufferView::TargetType::ElementArrayBuffer);
            // The accessor takes its count from the row, so the incomplete fourth index really
            // reaches the decoder.
            document.meshes[0].primitives[0].indices = static_cast<std::int32_t>(
                addAccessor(document, view, Accessor::ComponentType::UnsignedByte, Accessor::Type::Scalar,
                            static_cast<std::uint32_t>(row.indices.size())));
        }
        document.nodes = {meshNode(0)};
        document.scenes = {Scene{"", {0}, nullptr}};
        const Decoded decoded = decodeGLTF(embeddedText(document));
        EXPECT_EQ(decoded.error, "") << int(row.mode) << " " << row.vertices;
        EXPECT_EQ(facesOf(decoded), row.faces) << int(row.mode) << " " << row.vertices;
    }
}

// A triangle on one node, with or without texture coordinates.
Document texturedTriangle(bool withUVs) {
    Document document = meshDocument({Mode::Triangles}, 3, withUVs);
    document.nodes = {meshNode(0)};
    document.scenes = {Scene{"", {0}, nullptr}};
    return document;
}

// The mesh is expected to carry ten UV sets, all fed from TEXCOORD_0 when no material is given.
// Without coordinates the decode still succeeds, with one warning per set.
TEST(GLTFDecoderTest, DefaultMaterialFeedsEveryUVSetFromTheFirstCoordinates) {
    Library library;
    std::wstring tenWarnings;
    for (int i = 0; i < 10; ++i)
        tenWarnings += L"glTF decoder: material trying to use undefined UV set.\n";
    const Decoded without = decodeGLTF(embeddedText(texturedTriangle(false)));
    EXPECT_EQ(without.error, "");
    EXPECT_EQ(without.warnings, tenWarnings);

    const Decoded with = decodeGLTF(embeddedText(texturedTriangle(true)));
    ASSERT_EQ(with.error, "");
    EXPECT_EQ(with.warnings, L"");
    const auto& mesh = with.geometry->getMeshes().at(0);
    // An ASSERT, because the loop below reads sets 0 to 9 and must not run if there are fewer.
    ASSERT_EQ(mesh->getUVSetsCount(), 10u);
    for (std::size_t set = 0; set < 10; ++set)
        EXPECT_EQ(numbers(mesh->getUVCoords(set)), L"0.25 0.25 0.25 0.25 0.25 0.25") << set;

    // Integer coordinates keep their values, normalized or not.
    Document bytes = texturedTriangle(false);
    // Decoding turns v into 1 - v and leaves u alone. The pairs 255 0, 0 255 and 7 3 therefore
    // become 255 1, 0 -254 and 7 -2. Had the bytes been divided by 255, the first pair would read
    // 1 1.
    const std::vector<std::uint8_t> uvs = {255, 0, 0, 255, 7, 3};
    bytes.meshes[0].primitives[0].attributes["TEXCOORD_0"] =
        addAccessor(bytes, appendView(bytes, uvs, BufferView::TargetType::ArrayBuffer),
                    Accessor::ComponentType::UnsignedByte, Accessor::Type::Vec2, 3);
    // back() is the accessor added just above, so the flag has to be set before anything else is
    // appended.
    bytes.accessors.back().normalized = true;
    const Decoded integers = decodeGLTF(embeddedText(bytes));
    ASSERT_EQ(integers.error, "");
    EXPECT_EQ(numbers(integers.geometry->getMeshes().at(0)->getUVCoords(0)), L"255 1 0 -254 7 -2");
}

// The decoded size must equal byteLength exactly, and a mismatch is reported with the same message
// as bad characters or padding.
TEST(GLTFDecoderTest, EmbeddedBuffersAreStrictBase64) {
    Library library;
    struct Row {
        const char* payload;
        std::uint32_t byteLength;
        const char* error;
    };
    // Four characters hold three bytes, less one for each padding sign: AAA= is 2 bytes and AA==
    // is 1. An empty payload is valid for length 0. Missing padding, padding in the middle, a
    // space and a trailing newline are all refused, the last one even though AAAA alone would
    // match its 3 bytes.
    const Row rows[] = {
        {"", 0, ""},
        {"AAA=", 2, ""},
        {"AA==", 1, ""},
        {"AAA=", 0, "Invalid buffer.uri value : malformed base64"},
        {"AAA", 2, "Invalid buffer.uri value : malformed base64"},
        {"AA=A", 2, "Invalid buffer.uri value : malformed base64"},
        {"A=AA", 2, "Invalid buffer.uri value : malformed base64"},
        {"AA A", 2, "Invalid buffer.uri value : malformed base64"},
        {"AAAA\n", 3, "Invalid buffer.uri value : malformed base64"},
    };
    for (const Row& row : rows) {
        // The base document decodes without error and no buffer view refers to the added buffer,
        // so an error can only come from loading that buffer. Editing the JSON passes payload and
        // byteLength on exactly as the row gives them.
        nlohmann::json document = nlohmann::json::parse(embeddedText(texturedTriangle(true)));
        document["buffers"].push_back({{"byteLength", row.byteLength},
                                       {"uri", std::string("data:application/octet-stream;base64,") + row.payload}});
        const Decoded decoded = decodeGLTF(document.dump());
        EXPECT_EQ(decoded.error, row.error) << row.payload;
    }
}

// A buffer name is looked up beside the asset. The plain name is absent from the map, so the first
// row succeeds only through a second lookup as my%20data.bin.
TEST(GLTFDecoderTest, ExternalBuffersAreSafeRelativeAndRetriedPercentEncoded) {
    Library library;
    Document document = texturedTriangle(true);
    // Copied while the buffer is still embedded; the rows below replace its uri, and the stored
    // copy then has to supply the same triangle.
    const std::vector<std::uint8_t> bytes = document.buffers[0].data;
    const std::wstring stored =
        moxx::URIUtils::createMemoryURI(bytes.data(), bytes.size(), L".bin")->getWideString();
    // Only the percent-encoded key names the bytes.
    const auto map = makeResolveMap({{L"model/a.gltf", L"file:///model/a.gltf"}, {L"model/my%20data.bin", stored}});

    struct Row {
        const char* uri;
        // Null means that some error is required but its text is left open.
        const char* error;
    };
    // The third row hides the parent directory behind percent signs, since %2e%2e decodes to two
    // dots, so the check must see the decoded form while the message repeats the original. A data
    // URI with the gltf-buffer media type is refused as well, in contrast to the octet-stream
    // type.
    const Row rows[] = {
        {"my data.bin", ""},
        {"../my data.bin", "Invalid buffer.uri value : ../my data.bin"},
        {"%2e%2e/my data.bin", "Invalid buffer.uri value : %2e%2e/my data.bin"},
        {"data:application/gltf-buffer;base64,AAAA",
         "Invalid buffer.uri value : data:application/gltf-buffer;base64,AAAA"},
        {"missing.bin", nullptr},
    };
    for (const Row& row : rows) {
        document.buffers[0].uri = row.uri;
        // Written without embeddedText so that the uri of the row stays in the asset. The key is
        // itself a name in the map, which makes model/ the base for the buffer.
        const Decoded decoded = decodeGLTF(nlohmann::json(document).dump(), L"model/a.gltf", map.get());
        if (row.error == nullptr) {
            EXPECT_NE(decoded.error, "") << row.uri;
            continue;
        }
        EXPECT_EQ(decoded.error, row.error) << row.uri;
        if (decoded.error.empty()) {
            EXPECT_EQ(placedMeshes(decoded), L"[a] 0 0 0 1 0 0 0 1 0\n");
        }
    }
}

TEST(GLTFDecoderTest, RequiredExtensionsGateTheAsset) {
    Library library;
    // Must exist before the decodes, as the message that names the file goes to the log and not
    // into the error.
    testsupport::CapturingLogHandler log;
    Document document = texturedTriangle(true);
    // Both required extensions are accepted. MSFT_lod is also listed as used and gives no warning,
    // while EXT_a and EXT_b give one each, in the order listed.
    document.extensionsRequired = {"MSFT_lod", "KHR_materials_pbrSpecularGlossiness"};
    document.extensionsUsed = {"MSFT_lod", "EXT_a", "EXT_b"};
    const Decoded supported = decodeGLTF(embeddedText(document));
    EXPECT_EQ(supported.error, "");
    EXPECT_EQ(supported.warnings,
              L"glTF decoder: File is using extension EXT_a which is not supported. Asset might not be fully "
              L"handled.\nglTF decoder: File is using extension EXT_b which is not supported. Asset might not be "
              L"fully handled.\n");

    // The check stops at the first unsupported entry, so EXT_b is neither reported nor logged.
    document.extensionsRequired = {"MSFT_lod", "EXT_a", "EXT_b"};
    const Decoded refused = decodeGLTF(embeddedText(document));
    EXPECT_EQ(refused.error, "glTF decoder: EXT_a required. Asset cannot be loaded.");
    EXPECT_TRUE(loggedStart(log, L"glTF decoder: File /model/a.gltf requires extension EXT_a which is not supported."));
    EXPECT_FALSE(loggedStart(log, L"glTF decoder: File /model/a.gltf requires extension EXT_b"));

    // The extension is compared with case. This asset also requires EXT_a, so the error shows that
    // the key is examined before the required extensions.
    EXPECT_EQ(decodeGLTF(embeddedText(document), L"file:///model/a.GLB").error, "glTF decoder: Unrecognized asset.");
}

// Malformed input of every kind fails with a message and never reads outside the document.
TEST(GLTFDecoderTest, BadIndicesExtentsAndHierarchiesFail) {
    Library library;
    const char* const INDEX = "glTF decoder: index out of range";
    const char* const EXTENT = "glTF decoder: accessor data out of range";
    struct Row {
        const char* what;
        std::function<void(Document&)> change;
        const char* error;
    };
    // Replaces the indices of the only primitive. The bytes are little-endian and go in unchecked:
    // 0xFF as a signed byte is -1, the float ending in C0 7F is NaN, and the one ending in 80 5F
    // is 2 to the power 64. Neither float can be converted to an integer index, so the range has
    // to be tested before the conversion. The fourth byte in the byte rows lies beyond the count
    // of 3.
    const auto indices = [](Document& d, Accessor::ComponentType type, const std::vector<std::uint8_t>& bytes,
                            std::uint32_t count) {
        const std::int32_t view = appendView(d, bytes, BufferView::TargetType::ElementArrayBuffer);
        d.meshes[0].primitives[0].indices =
            static_cast<std::int32_t>(addAccessor(d, view, type, Accessor::Type::Scalar, count));
    };
    // The extent rows need sums wider than 32 bits. Three positions of 12 bytes end at offset +
    // 36, and with offset 4294967295 that would wrap to 35 and seem to fit. With the stride of
    // 4294967295 the end, 2 * stride + 12, would wrap to 10.
    const Row rows[] = {
        {"root", [](Document& d) { d.scenes[0].nodes = {5}; }, INDEX},
        {"child", [](Document& d) { d.nodes[0].children = {-2}; }, INDEX},
        {"mesh", [](Document& d) { d.nodes[0].mesh = 3; }, INDEX},
        {"material", [](Document& d) { d.meshes[0].primitives[0].material = 0; }, INDEX},
        {"accessor", [](Document& d) { d.meshes[0].primitives[0].attributes["POSITION"] = 9; }, INDEX},
        {"buffer view", [](Document& d) { d.accessors[0].bufferView = 4; }, INDEX},
        {"buffer", [](Document& d) { d.bufferViews[0].buffer = 1; }, INDEX},
        {"accessor count", [](Document& d) { d.accessors[0].count = 4000000000u; }, EXTENT},
        {"accessor offset", [](Document& d) { d.accessors[0].byteOffset = 4294967295u; }, EXTENT},
        {"stride", [](Document& d) { d.bufferViews[0].byteStride = 4294967295u; }, EXTENT},
        {"scalar positions read as three",
         [](Document& d) {
             // Positions are read as three floats per element whatever the accessor declares, so
             // the extent must be measured by what is read and not by the declared type.
             d.accessors[0].type = Accessor::Type::Scalar;
             d.accessors[0].count = 15;
         },
         EXTENT},
        {"vertex index", [&](Document& d) { indices(d, Accessor::ComponentType::UnsignedByte, {0, 1, 3, 0}, 3); },
         INDEX},
        {"signed index", [&](Document& d) { indices(d, Accessor::ComponentType::Byte, {0, 1, 0xFF, 0}, 3); }, INDEX},
        {"NaN float index",
         [&](Document& d) { indices(d, F, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0x7F}, 3); }, INDEX},
        {"huge float index",
         [&](Document& d) { indices(d, F, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x5F}, 3); }, INDEX},
        {"component type 5124", [](Document& d) { d.accessors[0].componentType = Accessor::ComponentType(5124); },
         "gltf: Wrong accessor component type"},
        {"sparse",
         [](Document& d) {
             d.accessors[0].sparse.count = 1;
             d.accessors[0].sparse.indices.componentType = Accessor::ComponentType::UnsignedByte;
         },
         "glTF decoder: sparse accessors are not supported"},
        {"no buffer view", [](Document& d) { d.accessors[0].bufferView = -1; },
         "glTF decoder: accessors without buffer view are not supported"},
        {"30-level diamond",
         [](Document& d) {
             d.nodes.clear();
             // Both nodes of a level point to both nodes of the next, and level 29 points to the
             // mesh nodes 60 and 61. These 62 nodes contain no cycle, yet there are 2 to the power
             // 30 paths from node 0 to a mesh, so only a limit on instances ends the walk in
             // reasonable time.
             for (std::int32_t level = 0; level < 30; ++level) {
                 Node a, b;
                 a.children = b.children = {2 * level + 2, 2 * level + 3};
                 d.nodes.push_back(a);
                 d.nodes.push_back(b);
             }
             d.nodes.push_back(meshNode(0));
             d.nodes.push_back(meshNode(0));
         },
         "glTF decoder: too many node instances"},
    };
    for (const Row& row : rows) {
        // The unedited document is valid: one triangle mesh, one node, one scene, no materials.
        // Each row breaks one thing, so material 0 is already out of range.
        Document document = meshDocument({Mode::Triangles});
        document.nodes = {meshNode(0)};
        document.scenes = {Scene{"", {0}, nullptr}};
        row.change(document);
        EXPECT_EQ(decodeGLTF(embeddedText(document)).error, row.error) << row.what;
    }
}

// A read failure names the asset and its cause; nesting past the limit ends as quickly as any.
TEST(GLTFDecoderTest, DocumentsNestedPastTheLimitFailNamingTheAsset) {
    Library library;
    Document document = meshDocument({Mode::Triangles});
    document.nodes = {meshNode(0)};
    document.scenes = {Scene{"", {0}, nullptr}};
    // Balanced brackets make this valid JSON, so depth is the only reason to refuse it.
    std::string deep(200000, '[');
    deep += std::string(200000, ']');
    // A placeholder that is swapped in the text below, so the test never builds a value nested
    // this deeply itself.
    document.nodes[0].extensionsAndExtras["extras"] = 0;
    std::string text = embeddedText(document);
    const std::size_t zero = text.find(R"("extras":0)");
    // Has to stop the test here: npos + 9 wraps to 8, and the replacement would silently overwrite
    // the ninth character of the text.
    ASSERT_NE(zero, std::string::npos);
    // The key with its quotes and colon takes 9 characters, so this replaces just the digit.
    text.replace(zero + 9, 1, deep);
    const std::string limit = "JSON nested deeper than " + std::to_string(common::MAX_JSON_DEPTH) + " levels";
    EXPECT_EQ(decodeGLTF(text).error, "glTF decoder: cannot read /model/a.gltf: " + limit);
    // Only the start is compared, because the rest of the message is worded by the JSON library.
    EXPECT_EQ(decodeGLTF("{\"asset\":").error.rfind("glTF decoder: cannot read /model/a.gltf: [json.exception", 0),
              0u);
    EXPECT_EQ(decodeGLTF("glTF", L"file:///model/b.glb").error, "glTF decoder: cannot read /model/b.glb: Invalid GLB file");
}

} // namespace

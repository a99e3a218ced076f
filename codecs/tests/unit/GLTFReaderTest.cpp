/*
 * Checks the glTF document records and the JSON reader that fills them. The first test compares
 * freshly constructed records with a table of default values. The second passes whole JSON texts
 * to readText and either expects the innermost failure message or inspects the document that was
 * read. The two belong together, since a member missing from the text keeps its record's default,
 * unless the reader requires it.
 */
#include "unit/GLTFSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

using namespace fx::gltf;
using codecstest::nestedFailure;
using codecstest::readText;

TEST(GLTFDocumentTest, DefaultRecordsCarryTheModelsDefaults) {
    const Document document;
    EXPECT_EQ(document.asset.version, "2.0");
    EXPECT_EQ(document.scene, -1);
    EXPECT_TRUE(document.accessors.empty() && document.buffers.empty() && document.nodes.empty() &&
                document.images.empty() && document.extensionsUsed.empty());
    // Null means that neither extensions nor extras were present; an explicit "extras":null is
    // kept as an object, as a reader case below shows.
    EXPECT_TRUE(document.extensionsAndExtras.is_null());

    const Image image;
    const Texture texture;
    const Primitive primitive;
    const Camera camera;
    const Sampler sampler;
    const Material material;
    const Node node;
    const Accessor accessor;
    // Holds every value as double, which represents the 32-bit integers, floats and small
    // enumerations used here exactly, so plain equality is enough.
    struct Row {
        const char* what;
        double value;
        double expected;
    };
    // References such as a node's mesh or a texture's source use -1 for "none". An image's
    // bufferView is different and starts at 0, where an accessor's starts at -1.
    const Row rows[] = {
        {"image bufferView", double(image.bufferView), 0},
        {"texture sampler", double(texture.sampler), -1},
        {"texture source", double(texture.source), -1},
        {"primitive mode", double(primitive.mode), 4},
        {"primitive indices", double(primitive.indices), -1},
        {"primitive material", double(primitive.material), -1},
        {"ortho xmag", camera.orthographic.xmag, 10000},
        {"ortho ymag", camera.orthographic.ymag, 10000},
        {"ortho zfar", camera.orthographic.zfar, -10000},
        {"ortho znear", camera.orthographic.znear, -10000},
        {"persp aspect", camera.perspective.aspectRatio, 0},
        {"persp yfov", camera.perspective.yfov, 0},
        {"persp zfar", camera.perspective.zfar, 0},
        {"persp znear", camera.perspective.znear, 0},
        {"sampler magFilter", double(sampler.magFilter), 0},
        {"sampler minFilter", double(sampler.minFilter), 0},
        {"sampler wrapS", double(sampler.wrapS), 10497},
        {"sampler wrapT", double(sampler.wrapT), 10497},
        {"alphaCutoff", material.alphaCutoff, 0.5},
        {"alphaMode", double(material.alphaMode), 0},
        {"doubleSided", double(material.doubleSided), 0},
        {"emissive r", material.emissiveFactor[0], 0},
        {"emissive b", material.emissiveFactor[2], 0},
        {"base colour r", material.pbrMetallicRoughness.baseColorFactor[0], 1},
        {"base colour a", material.pbrMetallicRoughness.baseColorFactor[3], 1},
        {"metallic", material.pbrMetallicRoughness.metallicFactor, 1},
        {"roughness", material.pbrMetallicRoughness.roughnessFactor, 1},
        {"base colour texture", double(material.pbrMetallicRoughness.baseColorTexture.index), -1},
        {"metallic-roughness texture", double(material.pbrMetallicRoughness.metallicRoughnessTexture.index), -1},
        {"emissive texture", double(material.emissiveTexture.index), -1},
        {"normal texture", double(material.normalTexture.index), -1},
        {"occlusion texture", double(material.occlusionTexture.index), -1},
        {"texCoord", double(material.normalTexture.texCoord), 0},
        {"normal scale", material.normalTexture.scale, 1},
        {"occlusion strength", material.occlusionTexture.strength, 1},
        {"node camera", double(node.camera), -1},
        {"node mesh", double(node.mesh), -1},
        {"node skin", double(node.skin), -1},
        {"node matrix 0", node.matrix[0], 1},
        {"node matrix 1", node.matrix[1], 0},
        {"node matrix 15", node.matrix[15], 1},
        {"rotation w", node.rotation[3], 1},
        {"rotation x", node.rotation[0], 0},
        {"scale", node.scale[1], 1},
        {"translation", node.translation[2], 0},
        {"accessor bufferView", double(accessor.bufferView), -1},
        {"accessor sparse count", double(accessor.sparse.count), 0},
    };
    // The checks are not fatal, so one run lists every default that differs, by its name.
    for (const Row& row : rows)
        EXPECT_EQ(row.value, row.expected) << row.what;
}

// One JSON text each: either the exact failure (nested, without the library's prefix) or a
// check of what was read.
struct ReadCase {
    std::string json;
    // Null means the text must be read without failure. The value "parse_error" is a marker, not a
    // message, and asks only for a syntax error.
    const char* failure;
    // Must be set in rows without a failure, since calling an empty std::function throws; rows
    // that expect a failure leave it null.
    std::function<void(const Document&)> check;
};

const char* const ASSET = R"("asset":{"version":"2.0"})";

// Adds the required asset so that a row can concentrate on one member: "scene":-5 becomes
// {"asset":{"version":"2.0"},"scene":-5}. Empty input adds no comma, which would be a syntax
// error.
std::string withAsset(const std::string& members) {
    return "{" + std::string(ASSET) + (members.empty() ? "" : "," + members) + "}";
}

TEST(GLTFReaderTest, TableOfTextsGivesFieldsOrExactFailures) {
    // The extra members come after the complete ones, so a key can be given twice and the later
    // value wins: with "count":2.9 the earlier 3 is replaced, and the fraction is then cut to 2.
    const auto accessor = [](const std::string& members) {
        return withAsset(R"("accessors":[{"componentType":5126,"count":3,"type":"VEC3")" +
                         (members.empty() ? "" : "," + members) + "}]");
    };
    const auto node = [](const std::string& members) { return withAsset(R"("nodes":[{)" + members + "}]"); };
    // A fractional attribute index is cut as well, 1.7 to 1.
    const std::string positionNormal = withAsset(
        R"("meshes":[{"primitives":[{"attributes":{"POSITION":0,"NORMAL":1.7}}]}])");
    // The reader fetches sixteen matrix elements by index, so fifteen fail on index 15, while a
    // seventeenth in the text below is never looked at.
    const std::string matrix15 = node(R"("matrix":[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0])");
    const std::string matrix17 = node(R"("matrix":[2,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1,9])");
    // Number rules behind many rows: integers wrap to the target's width, so -2147483649 becomes
    // 2147483647. Values written with a fraction or exponent are cut towards zero and must then
    // fit: -0.5 gives 0 and 2147483647.9 gives 2147483647, but -1.5 fails for an unsigned field
    // and 3e9 for a signed 32-bit one. An asset or document of the wrong JSON type is reported as
    // a missing field, not as a type error.
    const std::vector<ReadCase> cases = {
        {"{}", "Required field not found : asset", nullptr},
        {"[]", "Required field not found : asset", nullptr},
        {R"({"asset":{}})", "Required field not found : version", nullptr},
        {R"({"asset":7})", "Required field not found : version", nullptr},
        {R"({"asset":null})", "Required field not found : version", nullptr},
        {R"({"asset":{"version":2.0}})", "type must be string, but is number", nullptr},
        {R"({"asset":{"version":"1.0"}})", nullptr, [](const Document& d) { EXPECT_EQ(d.asset.version, "1.0"); }},
        {withAsset(R"("accessors":{})"), "type must be array, but is object", nullptr},
        {withAsset(R"("accessors":[{"componentType":5126,"count":1}])"), "Required field not found : type",
         nullptr},
        {withAsset(R"("accessors":[{"componentType":5126,"count":3,"type":"vec3"}])"), "Unknown accessor.type value : vec3",
         nullptr},
        {withAsset(R"("accessors":[{"componentType":5127,"count":true,"type":"SCALAR","byteOffset":-1}])"),
         nullptr,
         [](const Document& d) {
             // The component type is not checked against the known values; 5127 is none of glTF's
             // types and is stored as it is.
             EXPECT_EQ(static_cast<int>(d.accessors[0].componentType), 5127);
             // A boolean is accepted as a plain number, true giving 1, but the next row shows that
             // componentType refuses one.
             EXPECT_EQ(d.accessors[0].count, 1u);
             // The integer -1 wraps in an unsigned 32-bit field: 4294967296 - 1.
             EXPECT_EQ(d.accessors[0].byteOffset, 4294967295u);
             EXPECT_EQ(d.accessors[0].type, Accessor::Type::Scalar);
         }},
        {withAsset(R"("accessors":[{"componentType":true,"count":1,"type":"SCALAR"}])"),
         "type must be number, but is boolean", nullptr},
        {accessor(R"("count":2.9)"), nullptr,
         [](const Document& d) { EXPECT_EQ(d.accessors[0].count, 2u); }},
        {withAsset(R"("meshes":[{"primitives":[{"attributes":{},"mode":260}]}])"), nullptr,
         [](const Document& d) { EXPECT_EQ(d.meshes[0].primitives[0].mode, Primitive::Mode::Triangles); }},
        {withAsset(R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}])"), nullptr,
         [](const Document& d) {
             // An absent mode keeps the default, 4. The row before reaches the same mode by
             // wrapping, 260 - 256 = 4, whereas 300.0 further down is a floating value and is
             // refused.
             EXPECT_EQ(d.meshes[0].primitives[0].mode, Primitive::Mode::Triangles);
             EXPECT_EQ(d.meshes[0].primitives[0].attributes.at("POSITION"), 0u);
         }},
        {matrix15, "array index 15 is out of range", nullptr},
        {matrix17, nullptr,
         [](const Document& d) {
             EXPECT_EQ(d.nodes[0].matrix[0], 2.0f);
             // The sixteenth element is the last one used; the trailing 9 has no effect.
             EXPECT_EQ(d.nodes[0].matrix[15], 1.0f);
         }},
        {node(R"("rotation":[0,0,0,true],"weights":[1,2])"), nullptr,
         [](const Document& d) {
             // Float elements accept true as 1, while a string among them is a type error, as the
             // next row shows.
             EXPECT_EQ(d.nodes[0].rotation[3], 1.0f);
             // Weights on a node are not read, and their presence is no error.
             EXPECT_TRUE(d.nodes[0].weights.empty());
         }},
        {node(R"("rotation":[0,0,"a",1])"), "type must be number, but is string", nullptr},
        {node(R"("scale":5)"), "type must be array, but is number", nullptr},
        {withAsset(R"("textures":[1])"), nullptr,
         [](const Document& d) {
             // Being fatal, this leaves only the lambda, so the remaining rows still run. The
             // entry 1 is not an object but still yields a default record, as a texture has no
             // required member; an accessor written the same way fails on componentType.
             ASSERT_EQ(d.textures.size(), 1u);
             EXPECT_EQ(d.textures[0].name, "");
             EXPECT_EQ(d.textures[0].sampler, -1);
             EXPECT_EQ(d.textures[0].source, -1);
         }},
        {withAsset(R"("accessors":[1])"), "Required field not found : componentType", nullptr},
        {withAsset(R"("textures":[null],"extras":null)"), nullptr,
         [](const Document& d) {
             // A null entry is counted too and keeps its place, so the indices of later textures
             // do not shift.
             EXPECT_EQ(d.textures.size(), 1u);
             EXPECT_EQ(d.extensionsAndExtras, nlohmann::json::parse(R"({"extras":null})"));
         }},
        {withAsset(R"("materials":[{"doubleSided":1}])"), "type must be boolean, but is number", nullptr},
        {withAsset(R"("materials":[{"name":null}])"), "type must be string, but is null", nullptr},
        {withAsset(R"("materials":[{"alphaMode":"mask"}])"), "Unknown material.alphaMode value : mask",
         nullptr},
        {withAsset(R"("materials":[{"pbrMetallicRoughness":null,"extensions":5}])"), nullptr,
         [](const Document& d) {
             // A null pbrMetallicRoughness counts as absent and leaves the default factors.
             EXPECT_EQ(d.materials[0].pbrMetallicRoughness.baseColorFactor[3], 1.0f);
             EXPECT_EQ(d.materials[0].pbrMetallicRoughness.metallicFactor, 1.0f);
             // The extensions value is stored raw, whatever its JSON type, under its own key.
             EXPECT_EQ(d.materials[0].extensionsAndExtras, nlohmann::json::parse(R"({"extensions":5})"));
         }},
        {withAsset(R"("cameras":[{"type":"perspective","orthographic":{}}])"),
         "Required field not found : perspective", nullptr},
        {withAsset(R"("cameras":[{"type":"Perspective"}])"), "Unknown camera.type value : Perspective",
         nullptr},
        {withAsset(R"("animations":[{"channels":[],"samplers":[{"input":0,"output":1,"interpolation":"linear"}]}])")
             ,
         "Unknown animation.sampler.interpolation value : linear", nullptr},
        {withAsset(R"("extensionsUsed":["A",3])"), "type must be string, but is number", nullptr},
        {positionNormal, nullptr,
         [](const Document& d) {
             EXPECT_EQ(d.meshes[0].primitives[0].attributes.at("NORMAL"), 1u);
             // Without extensions and extras the member stays null instead of becoming an empty
             // object.
             EXPECT_TRUE(d.meshes[0].primitives[0].extensionsAndExtras.is_null());
         }},
        {withAsset(R"("meshes":[{"primitives":[{"attributes":[]}]}])"), "type must be object, but is array",
         nullptr},
        {withAsset(R"("scene":-5,"images":[{},{}],"textures":[{"source":1000}])"), nullptr,
         [](const Document& d) {
             // The reader does not check references: a negative scene and a texture source beyond
             // the two images are stored unchanged, so code using the document has to test them.
             EXPECT_EQ(d.scene, -5);
             EXPECT_EQ(d.textures[0].source, 1000);
             EXPECT_EQ(d.images[0].bufferView, 0);
         }},
        {withAsset(R"("buffers":[{"byteLength":4,"extras":{"a":[1]},"extensions":{"X":{}}}])"), nullptr,
         [](const Document& d) {
             // Both members are gathered in one object under their own names. Their order in the
             // text does not matter for the comparison.
             EXPECT_EQ(d.buffers[0].extensionsAndExtras,
                       nlohmann::json::parse(R"({"extensions":{"X":{}},"extras":{"a":[1]}})"));
             // A byteLength without a uri is no error here; the buffer simply carries no bytes.
             EXPECT_TRUE(d.buffers[0].data.empty());
         }},
        // Floating values the target cannot hold are refused instead of cast; integers still wrap.
        {accessor(R"("byteOffset":-1.5)"), "Number out of range : byteOffset", nullptr},
        {accessor(R"("bufferView":3e9)"), "Number out of range : bufferView", nullptr},
        {withAsset(R"("scene":1e300)"), "Number out of range : scene", nullptr},
        {node(R"("children":[1,NaN])"), "parse_error", nullptr},
        {node(R"("children":[1,2.5e10])"), "Number out of range : children", nullptr},
        {withAsset(R"("meshes":[{"primitives":[{"attributes":{"POSITION":-1e20}}]}])"),
         "Number out of range : attributes", nullptr},
        {withAsset(R"("meshes":[{"primitives":[{"attributes":{},"mode":300.0}]}])"),
         "Number out of range : mode", nullptr},
        {withAsset(R"("scene":-2147483649)"), nullptr,
         [](const Document& d) { EXPECT_EQ(d.scene, 2147483647); }},
        {node(R"("children":[-0.5, 2147483647.9])"), nullptr,
         [](const Document& d) { EXPECT_EQ(d.nodes[0].children, (std::vector<std::int32_t>{0, 2147483647})); }},
    };
    for (const ReadCase& c : cases) {
        // New for each row, so nothing read earlier can satisfy a later check.
        Document read;
        // The result is empty if nothing was thrown, which is how success is recognised below.
        const std::string failure = nestedFailure([&] { read = readText(c.json); });
        if (c.failure == nullptr) {
            EXPECT_EQ(failure, "") << c.json;
            // Skips the check after an unexpected failure, because it would index into arrays that
            // were never filled.
            if (failure.empty())
                c.check(read);
        } else if (std::string(c.failure) == "parse_error") {
            // The parser's message also contains position details, so only its fixed part is
            // searched for.
            EXPECT_NE(failure.find("parse error"), std::string::npos) << c.json << ": " << failure;
        } else {
            // Also catches a bad text that was accepted, because the empty result then differs
            // from the expected message.
            EXPECT_EQ(failure, c.failure) << c.json;
        }
    }
}

} // namespace

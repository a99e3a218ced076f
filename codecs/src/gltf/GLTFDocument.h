/*
 * Holds a glTF document between its JSON form and the codec: nlohmann::json finds the from_json
 * and to_json overloads by argument type in this namespace, and the overload for Document covers
 * the root object. The default member values are part of the format's handling, because the writer
 * compares against them to decide what to leave out. Changing a default therefore changes saved
 * files as well as newly created records. A signed reference that starts at -1 means that nothing
 * is referred to.
 */
#pragma once

// The in-memory glTF 2.0 document: plain records whose fields carry the glTF property names.
// References between objects stay indices into the document's lists; nothing here checks them.
// Every record ends with extensionsAndExtras, the copied "extensions" and "extras" members (null
// when the object had neither).

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace fx::gltf {

// A malformed document. Loads and saves throw it with a fixed text and the real failure as its
// nested exception.
class invalid_gltf_document : public std::runtime_error {
public:
    explicit invalid_gltf_document(const char* message) : std::runtime_error(message) {}
    // Joins both texts with " : " between them, so "A" and "B" read as "A : B" in what().
    invalid_gltf_document(const char* message, const std::string& detail)
        : std::runtime_error(std::string(message) + " : " + detail) {}
};

// version starts non-empty, and since texts are written whenever they are non-empty, a default
// Asset still writes its version.
struct Asset {
    std::string copyright;
    std::string generator;
    std::string minVersion;
    std::string version = "2.0";
    nlohmann::json extensionsAndExtras;
};

// Describes typed elements laid over a buffer view. The position of the first element in the
// buffer is the view's byteOffset plus this one: 100 and 12 give byte 112.
struct Accessor {
    // The values are the numeric codes that glTF stores in the JSON, so they must not be
    // renumbered. glTF has no signed 32-bit component type.
    enum class ComponentType : std::uint16_t {
        None = 0,
        Byte = 5120,
        UnsignedByte = 5121,
        Short = 5122,
        UnsignedShort = 5123,
        UnsignedInt = 5125,
        Float = 5126
    };
    // glTF stores this as text such as "VEC3", so unlike ComponentType its numbers have no meaning
    // in the file.
    enum class Type : std::uint8_t { None = 0, Scalar, Vec2, Vec3, Vec4, Mat2, Mat3, Mat4 };

    // Replaces single elements of the accessor: with a count of 2, indices 4 and 9 and two values,
    // elements 4 and 9 take the new values and the rest stay. A count of 0 means no replacement.
    struct Sparse {
        struct Indices {
            std::uint32_t bufferView = 0;
            std::uint32_t byteOffset = 0;
            ComponentType componentType = ComponentType::None;
            nlohmann::json extensionsAndExtras;
        };
        struct Values {
            std::uint32_t bufferView = 0;
            std::uint32_t byteOffset = 0;
            nlohmann::json extensionsAndExtras;
        };
        std::int32_t count = 0;
        Indices indices;
        Values values;
        nlohmann::json extensionsAndExtras;
    };

    // -1 means no buffer view; by the glTF standard the elements then start as zeros, which sparse
    // values may replace.
    std::int32_t bufferView = -1;
    std::uint32_t byteOffset = 0;
    // Counts elements, not components or bytes: 24 tightly packed Vec3 elements of Float take 24 *
    // 3 * 4 = 288 bytes.
    std::uint32_t count = 0;
    // When set, integer components stand for fractions: an UnsignedByte of 255 reads as 1.0.
    bool normalized = false;
    ComponentType componentType = ComponentType::None;
    Type type = Type::None;
    Sparse sparse;
    std::string name;
    // max and min hold one value per component, so three each for a Vec3.
    std::vector<float> max;
    std::vector<float> min;
    nlohmann::json extensionsAndExtras;
};

// A channel's sampler is an index into this animation's own samplers, not into the document's
// list, which holds texture samplers.
struct Animation {
    struct Channel {
        // Names what is animated: path is "translation", "rotation", "scale" or "weights" of the
        // given node.
        struct Target {
            std::int32_t node = -1;
            std::string path;
            nlohmann::json extensionsAndExtras;
        };
        std::int32_t sampler = -1;
        Target target;
        nlohmann::json extensionsAndExtras;
    };
    // input and output are accessor indices, for the key times and the values at those times. With
    // CubicSpline, output holds three entries per key: in-tangent, value and out-tangent.
    struct Sampler {
        enum class Interpolation : std::int32_t { Linear = 0, Step = 1, CubicSpline = 2 };
        std::int32_t input = -1;
        std::int32_t output = -1;
        Interpolation interpolation = Interpolation::Linear;
        nlohmann::json extensionsAndExtras;
    };
    std::string name;
    std::vector<Channel> channels;
    std::vector<Sampler> samplers;
    nlohmann::json extensionsAndExtras;
};

// byteLength is the declared size and is kept apart from data.size(), so code that fills data has
// to keep both in step. In a GLB, a first buffer without a uri refers to the BIN chunk.
struct Buffer {
    std::uint32_t byteLength = 0;
    std::string name;
    std::string uri;
    nlohmann::json extensionsAndExtras;
    // The bytes when the codec holds them (a GLB's BIN chunk, decoded or encoded data); never
    // from the JSON text.
    std::vector<std::uint8_t> data;
};

struct BufferView {
    enum class TargetType : std::uint16_t { None = 0, ArrayBuffer = 34962, ElementArrayBuffer = 34963 };
    std::string name;
    std::int32_t buffer = -1;
    std::uint32_t byteOffset = 0;
    std::uint32_t byteLength = 0;
    // 0 means that no stride is given and elements follow one another without gaps, 12 bytes apart
    // for a Vec3 of Float.
    std::uint32_t byteStride = 0;
    TargetType target = TargetType::None;
    nlohmann::json extensionsAndExtras;
};

// Both projections are present in every record; type tells which one applies.
struct Camera {
    enum class Type : std::int32_t { None = 0, Orthographic = 1, Perspective = 2 };
    struct Orthographic {
        float xmag = 10000.0f;
        float ymag = 10000.0f;
        float zfar = -10000.0f;
        float znear = -10000.0f;
        nlohmann::json extensionsAndExtras;
    };
    // glTF makes aspectRatio and zfar optional. The default 0 stands for a value not given, and a
    // missing zfar means a projection without a far plane.
    struct Perspective {
        float aspectRatio = 0.0f;
        float yfov = 0.0f;
        float zfar = 0.0f;
        float znear = 0.0f;
        nlohmann::json extensionsAndExtras;
    };
    std::string name;
    Type type = Type::None;
    Orthographic orthographic;
    Perspective perspective;
    nlohmann::json extensionsAndExtras;
};

// An image comes either from uri or from a buffer view. bufferView starts at 0, which is also a
// valid index, so its value alone does not show that the image is embedded.
struct Image {
    std::int32_t bufferView = 0;
    std::string name;
    std::string uri;
    std::string mimeType;
    nlohmann::json extensionsAndExtras;
};

struct Material {
    enum class AlphaMode : std::uint8_t { Opaque = 0, Mask = 1, Blend = 2 };
    // index selects a texture, not an image; the texture's source then leads to the image. A
    // texCoord of 1 selects the attribute TEXCOORD_1.
    struct TextureInfo {
        std::int32_t index = -1;
        std::int32_t texCoord = 0;
        nlohmann::json extensionsAndExtras;
    };
    struct NormalTextureInfo : TextureInfo {
        float scale = 1.0f;
    };
    struct OcclusionTextureInfo : TextureInfo {
        float strength = 1.0f;
    };
    // The factors multiply what the textures supply, so the defaults of 1 leave a texture
    // unchanged. In metallicRoughnessTexture, green carries roughness and blue carries metalness.
    struct PBRMetallicRoughness {
        std::array<float, 4> baseColorFactor = {1.0f, 1.0f, 1.0f, 1.0f};
        TextureInfo baseColorTexture;
        float roughnessFactor = 1.0f;
        float metallicFactor = 1.0f;
        TextureInfo metallicRoughnessTexture;
        nlohmann::json extensionsAndExtras;
    };

    // Used only with AlphaMode::Mask, where alpha below the cutoff is fully transparent and the
    // rest fully opaque.
    float alphaCutoff = 0.5f;
    AlphaMode alphaMode = AlphaMode::Opaque;
    bool doubleSided = false;
    NormalTextureInfo normalTexture;
    OcclusionTextureInfo occlusionTexture;
    PBRMetallicRoughness pbrMetallicRoughness;
    TextureInfo emissiveTexture;
    std::array<float, 3> emissiveFactor = {0.0f, 0.0f, 0.0f};
    std::string name;
    nlohmann::json extensionsAndExtras;
};

using Attributes = std::unordered_map<std::string, std::uint32_t>;

// attributes maps a name such as "POSITION" to an accessor index. Each entry of targets is a morph
// target, with the same kind of map pointing to displacements.
struct Primitive {
    enum class Mode : std::uint8_t {
        Points = 0,
        Lines = 1,
        LineLoop = 2,
        LineStrip = 3,
        Triangles = 4,
        TriangleStrip = 5,
        TriangleFan = 6
    };
    // With -1 the vertices are used in the order in which they are stored.
    std::int32_t indices = -1;
    std::int32_t material = -1;
    Mode mode = Mode::Triangles;
    Attributes attributes;
    std::vector<Attributes> targets;
    nlohmann::json extensionsAndExtras;
};

struct Mesh {
    // weights below are the default strengths of the morph targets, one per target; a node that
    // uses the mesh may give its own.
    std::string name;
    std::vector<float> weights;
    std::vector<Primitive> primitives;
    nlohmann::json extensionsAndExtras;
};

// Both forms of the local transform are stored side by side. The decoder's localMatrix takes
// matrix unless it is exactly the identity, and otherwise combines translation, rotation and
// scale.
struct Node {
    std::string name;
    std::int32_t camera = -1;
    std::int32_t mesh = -1;
    std::int32_t skin = -1;
    // Column-major.
    std::array<float, 16> matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // A quaternion in the order x, y, z, w; the default is no rotation.
    std::array<float, 4> rotation = {0, 0, 0, 1};
    std::array<float, 3> scale = {1, 1, 1};
    std::array<float, 3> translation = {0, 0, 0};
    std::vector<std::int32_t> children;
    std::vector<float> weights;
    nlohmann::json extensionsAndExtras;
};

// None marks a filter that the file does not give, leaving the choice to the renderer. Wrapping
// has no such value, because glTF defines Repeat as its default.
struct Sampler {
    enum class MagFilter : std::uint16_t { None = 0, Nearest = 9728, Linear = 9729 };
    enum class MinFilter : std::uint16_t {
        None = 0,
        Nearest = 9728,
        Linear = 9729,
        NearestMipMapNearest = 9984,
        LinearMipMapNearest = 9985,
        NearestMipMapLinear = 9986,
        LinearMipMapLinear = 9987
    };
    enum class WrappingMode : std::uint16_t { ClampToEdge = 33071, MirroredRepeat = 33648, Repeat = 10497 };
    std::string name;
    MagFilter magFilter = MagFilter::None;
    MinFilter minFilter = MinFilter::None;
    WrappingMode wrapS = WrappingMode::Repeat;
    WrappingMode wrapT = WrappingMode::Repeat;
    nlohmann::json extensionsAndExtras;
};

struct Scene {
    std::string name;
    // Lists root nodes only; the others are reached through Node::children.
    std::vector<std::uint32_t> nodes;
    nlohmann::json extensionsAndExtras;
};

// joints lists node indices, and the vertex joint attributes refer to positions in this list, so
// its order matters. inverseBindMatrices is an accessor with one Mat4 per joint, in the same
// order.
struct Skin {
    std::int32_t inverseBindMatrices = -1;
    std::int32_t skeleton = -1;
    std::string name;
    std::vector<std::uint32_t> joints;
    nlohmann::json extensionsAndExtras;
};

// Pairs an image, through source, with a sampler; a sampler of -1 means default filtering and
// repeat wrapping.
struct Texture {
    std::string name;
    std::int32_t sampler = -1;
    std::int32_t source = -1;
    nlohmann::json extensionsAndExtras;
};

struct Document {
    Asset asset;
    std::vector<Accessor> accessors;
    std::vector<Animation> animations;
    std::vector<Buffer> buffers;
    std::vector<BufferView> bufferViews;
    std::vector<Camera> cameras;
    std::vector<Image> images;
    std::vector<Material> materials;
    std::vector<Mesh> meshes;
    std::vector<Node> nodes;
    std::vector<Sampler> samplers;
    std::vector<Scene> scenes;
    std::vector<Skin> skins;
    std::vector<Texture> textures;
    // The scene to show first, or -1 for none. GLTFDecoder does not consult it and walks all
    // scenes.
    std::int32_t scene = -1;
    std::vector<std::string> extensionsUsed;
    std::vector<std::string> extensionsRequired;
    nlohmann::json extensionsAndExtras;
};

// The member of an object by exact name; null when absent or when the value is no object.
const nlohmann::json* findMember(const nlohmann::json& object, const char* name);
// A JSON number or boolean as a signed 32-bit value: integers wrap, floating values are
// truncated, and one that the range cannot hold fails with "Number out of range" and name.
std::int32_t readInt32(const nlohmann::json& value, const char* name);

// Reading (lenient: numbers converted, not range-tested; unknown members passed over).
void from_json(const nlohmann::json& json, Asset& asset);
void from_json(const nlohmann::json& json, Accessor::Sparse::Indices& indices);
void from_json(const nlohmann::json& json, Accessor::Sparse::Values& values);
void from_json(const nlohmann::json& json, Accessor::Sparse& sparse);
void from_json(const nlohmann::json& json, Accessor& accessor);
void from_json(const nlohmann::json& json, Animation::Channel::Target& target);
void from_json(const nlohmann::json& json, Animation::Channel& channel);
void from_json(const nlohmann::json& json, Animation::Sampler& sampler);
void from_json(const nlohmann::json& json, Animation& animation);
void from_json(const nlohmann::json& json, Buffer& buffer);
void from_json(const nlohmann::json& json, BufferView& view);
void from_json(const nlohmann::json& json, Camera::Orthographic& camera);
void from_json(const nlohmann::json& json, Camera::Perspective& camera);
void from_json(const nlohmann::json& json, Camera& camera);
void from_json(const nlohmann::json& json, Image& image);
void from_json(const nlohmann::json& json, Material::TextureInfo& info);
// NormalTextureInfo and OcclusionTextureInfo would also convert to their base TextureInfo, so
// without overloads of their own scale and strength would be silently passed over. The same holds
// for to_json.
void from_json(const nlohmann::json& json, Material::NormalTextureInfo& info);
void from_json(const nlohmann::json& json, Material::OcclusionTextureInfo& info);
void from_json(const nlohmann::json& json, Material::PBRMetallicRoughness& pbr);
void from_json(const nlohmann::json& json, Material& material);
void from_json(const nlohmann::json& json, Primitive& primitive);
void from_json(const nlohmann::json& json, Mesh& mesh);
void from_json(const nlohmann::json& json, Node& node);
void from_json(const nlohmann::json& json, Sampler& sampler);
void from_json(const nlohmann::json& json, Scene& scene);
void from_json(const nlohmann::json& json, Skin& skin);
void from_json(const nlohmann::json& json, Texture& texture);
void from_json(const nlohmann::json& json, Document& document);

// Writing: a member only when it differs from the model's default (texts and lists: when
// non-empty); a record with nothing to write becomes {}.
void to_json(nlohmann::json& json, const Accessor::Type& type);
void to_json(nlohmann::json& json, const Asset& asset);
void to_json(nlohmann::json& json, const Accessor::Sparse::Indices& indices);
void to_json(nlohmann::json& json, const Accessor::Sparse::Values& values);
void to_json(nlohmann::json& json, const Accessor::Sparse& sparse);
void to_json(nlohmann::json& json, const Accessor& accessor);
void to_json(nlohmann::json& json, const Animation::Channel::Target& target);
void to_json(nlohmann::json& json, const Animation::Channel& channel);
void to_json(nlohmann::json& json, const Animation::Sampler& sampler);
void to_json(nlohmann::json& json, const Animation& animation);
void to_json(nlohmann::json& json, const Buffer& buffer);
void to_json(nlohmann::json& json, const BufferView& view);
void to_json(nlohmann::json& json, const Camera::Orthographic& camera);
void to_json(nlohmann::json& json, const Camera::Perspective& camera);
void to_json(nlohmann::json& json, const Camera& camera);
void to_json(nlohmann::json& json, const Image& image);
void to_json(nlohmann::json& json, const Material::TextureInfo& info);
void to_json(nlohmann::json& json, const Material::NormalTextureInfo& info);
void to_json(nlohmann::json& json, const Material::OcclusionTextureInfo& info);
void to_json(nlohmann::json& json, const Material::PBRMetallicRoughness& pbr);
void to_json(nlohmann::json& json, const Material& material);
void to_json(nlohmann::json& json, const Primitive& primitive);
void to_json(nlohmann::json& json, const Mesh& mesh);
void to_json(nlohmann::json& json, const Node& node);
void to_json(nlohmann::json& json, const Sampler& sampler);
void to_json(nlohmann::json& json, const Scene& scene);
void to_json(nlohmann::json& json, const Skin& skin);
void to_json(nlohmann::json& json, const Texture& texture);
void to_json(nlohmann::json& json, const Document& document);

} // namespace fx::gltf

/*
 * Converts a parsed JSON tree into the records of a glTF document. The from_json overload for
 * Document is the entry, and each field read picks a convert overload by the type of its target;
 * records lead back to their own from_json and lists convert element by element, so the recursion
 * follows the nesting of the file. An absent optional member leaves the target's default, an
 * absent required one throws, and a value that cannot be converted throws in both cases. Indices
 * from one record to another are stored without a range check, which is left to the code that
 * follows them.
 */
#include "gltf/GLTFDocument.h"

#include <cmath>
#include <limits>
#include <type_traits>

using nlohmann::json;

namespace fx::gltf {

namespace {

// Uses the library's own exception type and its id for a wrong type, so callers handle these
// errors like those thrown by get.
[[noreturn]] void typeError(const char* expected, const json& value) {
    throw json::type_error::create(302, std::string("type must be ") + expected + ", but is " + value.type_name(),
                                   &value);
}

// Integer JSON values wrap into the target as the library converts them; a floating value is
// truncated, and one whose truncation the target cannot hold is refused, as its cast would be
// undefined.
template <typename T> T toInteger(const json& value, const char* name) {
    if (value.is_number_float()) {
        // Truncation comes before the range test, so 2.9 gives 2, and -0.5 gives 0 even for an
        // unsigned target, while -1.0 is refused there. The test is written as a negation so that
        // NaN, which fails every comparison, is refused too.
        const double truncated = std::trunc(value.get<double>());
        if (!(truncated >= static_cast<double>(std::numeric_limits<T>::min()) &&
              truncated <= static_cast<double>(std::numeric_limits<T>::max())))
            throw invalid_gltf_document("Number out of range", name);
        return static_cast<T>(truncated);
    }
    // Not range-checked: 4294967295 read as std::int32_t comes out as -1. Text, null, arrays and
    // objects throw.
    return value.get<T>();
}

void convert(const json& value, std::int32_t& out, const char* name) {
    out = toInteger<std::int32_t>(value, name);
}

void convert(const json& value, std::uint32_t& out, const char* name) {
    out = toInteger<std::uint32_t>(value, name);
}

void convert(const json& value, float& out, const char*) {
    out = value.get<float>();
}

void convert(const json& value, bool& out, const char*) {
    out = value.get<bool>();
}

void convert(const json& value, std::string& out, const char*) {
    out = value.get<std::string>();
}

// The numeric codes (component types, targets, filters, wrap modes, the primitive mode): booleans
// are refused by the library's enumeration read.
template <typename E>
    requires std::is_enum_v<E>
void convert(const json& value, E& out, const char* name) {
    // A code written as 5126.0 is read as 5126. The floating branch does not compare the number
    // with the enumerators, so an unknown code comes through as an enum value without a name, and
    // code that switches on it needs a default.
    if (value.is_number_float())
        out = static_cast<E>(toInteger<std::underlying_type_t<E>>(value, name));
    else
        out = value.get<E>();
}

template <std::size_t N> void convert(const json& value, std::array<float, N>& out, const char*) {
    if (!value.is_array())
        typeError("array", value);
    // at throws when the array is shorter than N, and elements beyond N are ignored: [1, 2, 3, 4]
    // read into three floats gives 1, 2, 3. The temporary keeps out unchanged when an element
    // fails.
    std::array<float, N> read{};
    for (std::size_t i = 0; i < N; ++i)
        read[i] = value.at(i).get<float>();
    out = read;
}

// Takes any attribute name, so {"POSITION": 0, "NORMAL": 1} gives two entries. The name passed on
// for errors is that of the enclosing field, not of the attribute at fault. As a plain function it
// is preferred to the templates for this type.
void convert(const json& value, Attributes& out, const char* name) {
    if (!value.is_object())
        typeError("object", value);
    Attributes read;
    for (auto it = value.begin(); it != value.end(); ++it)
        read[it.key()] = toInteger<std::uint32_t>(it.value(), name);
    out = std::move(read);
}

// A vector matches the record template below as well; overload resolution takes this one as the
// more specialised, so a vector is never sent to from_json.
template <typename T> void convert(const json& value, std::vector<T>& out, const char* name);

// A record: read into a default-constructed temporary.
template <typename T>
    requires std::is_class_v<T>
void convert(const json& value, T& out, const char*) {
    // Starting from a fresh record means that members absent from the JSON get their defaults
    // rather than what out held before, and that a throw leaves out as it was.
    T read;
    from_json(value, read);
    out = std::move(read);
}

// The call to convert inside is resolved among the overloads declared above this point, because
// argument-dependent lookup does not reach into the unnamed namespace. An overload for a new
// element type therefore has to be declared before this template.
template <typename T> void convert(const json& value, std::vector<T>& out, const char* name) {
    if (!value.is_array())
        typeError("array", value);
    std::vector<T> read;
    read.reserve(value.size());
    for (const json& element : value) {
        // Elements keep their order and none is skipped, since glTF records refer to each other by
        // position in these lists. One bad element throws and abandons the whole list.
        T item{};
        convert(element, item, name);
        read.push_back(std::move(item));
    }
    out = std::move(read);
}

// A member that is present with the value null is not treated as absent; it goes on to convert,
// which decides whether it is acceptable.
template <typename T> void readRequiredField(const char* name, const json& object, T& target) {
    const json* value = findMember(object, name);
    if (value == nullptr)
        throw invalid_gltf_document("Required field not found", name);
    convert(*value, target, name);
}

// Optional refers to presence alone: a member that is there but malformed still throws.
template <typename T> void readOptionalField(const char* name, const json& object, T& target) {
    if (const json* value = findMember(object, name))
        convert(*value, target, name);
}

// Copied as raw JSON, so that code which knows an extension can read it later, as the material
// translation does for specular-glossiness. When neither member exists the target is not touched.
void readExtensionsAndExtras(const json& object, json& target) {
    for (const char* name : {"extensions", "extras"})
        if (const json* value = findMember(object, name))
            target[name] = *value;
}

// An enumeration spelled as text: the exact texts of its table, anything else is refused.
template <typename E, std::size_t N>
E readTextEnum(const json& value, const std::pair<const char*, E> (&texts)[N], const char* message) {
    // Throws for a value that is not text. The comparison respects case, so "mask" is refused
    // where the table holds "MASK", and the refused text goes into the exception.
    const std::string text = value.get<std::string>();
    for (const auto& [spelling, enumerant] : texts)
        if (text == spelling)
            return enumerant;
    throw invalid_gltf_document(message, text);
}

Accessor::Type readAccessorType(const json& value) {
    using T = Accessor::Type;
    // Spelling and enumerator stand side by side, so the order of the entries does not matter; a
    // spelling missing from the table is refused.
    static const std::pair<const char*, T> texts[] = {{"SCALAR", T::Scalar}, {"VEC2", T::Vec2}, {"VEC3", T::Vec3},
                                                      {"VEC4", T::Vec4},     {"MAT2", T::Mat2}, {"MAT3", T::Mat3},
                                                      {"MAT4", T::Mat4}};
    return readTextEnum(value, texts, "Unknown accessor.type value");
}

Animation::Sampler::Interpolation readInterpolation(const json& value) {
    using I = Animation::Sampler::Interpolation;
    static const std::pair<const char*, I> texts[] = {
        {"LINEAR", I::Linear}, {"STEP", I::Step}, {"CUBICSPLINE", I::CubicSpline}};
    return readTextEnum(value, texts, "Unknown animation.sampler.interpolation value");
}

Camera::Type readCameraType(const json& value) {
    using C = Camera::Type;
    static const std::pair<const char*, C> texts[] = {{"orthographic", C::Orthographic},
                                                      {"perspective", C::Perspective}};
    return readTextEnum(value, texts, "Unknown camera.type value");
}

Material::AlphaMode readAlphaMode(const json& value) {
    using A = Material::AlphaMode;
    static const std::pair<const char*, A> texts[] = {{"OPAQUE", A::Opaque}, {"MASK", A::Mask}, {"BLEND", A::Blend}};
    return readTextEnum(value, texts, "Unknown material.alphaMode value");
}

// The part shared by the three texture overloads, which add their own extras. A texture object has
// to give an index, so a file states that there is no texture by leaving out the whole object.
void readTextureInfo(const json& json, Material::TextureInfo& info) {
    readRequiredField("index", json, info.index);
    readOptionalField("texCoord", json, info.texCoord);
}

} // namespace

// A value that is not an object has no members.
const json* findMember(const json& object, const char* name) {
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(name);
    // The pointer leads into the tree passed in and is good only as long as that tree lives and is
    // not changed.
    return found == object.end() ? nullptr : &*found;
}

// Gives code outside this namespace the same number rules as the records, so 3.7 is read as 3 and
// 1e10 is refused.
std::int32_t readInt32(const json& value, const char* name) {
    return toInteger<std::int32_t>(value, name);
}

// In these overloads the parameter json hides the type alias of the same name, which is why local
// pointers are declared as nlohmann::json. The version is stored as given and not compared with a
// supported one.
void from_json(const json& json, Asset& asset) {
    readRequiredField("version", json, asset.version);
    readOptionalField("copyright", json, asset.copyright);
    readOptionalField("generator", json, asset.generator);
    readOptionalField("minVersion", json, asset.minVersion);
    readExtensionsAndExtras(json, asset.extensionsAndExtras);
}

void from_json(const json& json, Accessor::Sparse::Indices& indices) {
    readRequiredField("bufferView", json, indices.bufferView);
    readRequiredField("componentType", json, indices.componentType);
    readOptionalField("byteOffset", json, indices.byteOffset);
    readExtensionsAndExtras(json, indices.extensionsAndExtras);
}

void from_json(const json& json, Accessor::Sparse::Values& values) {
    readRequiredField("bufferView", json, values.bufferView);
    readOptionalField("byteOffset", json, values.byteOffset);
    readExtensionsAndExtras(json, values.extensionsAndExtras);
}

// The three parts belong together: a sparse object that lacks one of them fails the whole
// accessor.
void from_json(const json& json, Accessor::Sparse& sparse) {
    readRequiredField("count", json, sparse.count);
    readRequiredField("indices", json, sparse.indices);
    readRequiredField("values", json, sparse.values);
    readExtensionsAndExtras(json, sparse.extensionsAndExtras);
}

void from_json(const json& json, Accessor& accessor) {
    readRequiredField("componentType", json, accessor.componentType);
    readRequiredField("count", json, accessor.count);
    // The type is spelled as text, while the enum overload of convert reads numeric codes. It is
    // therefore fetched by hand, and the error for a missing field has to be raised here as well.
    const nlohmann::json* type = findMember(json, "type");
    if (type == nullptr)
        throw invalid_gltf_document("Required field not found", "type");
    accessor.type = readAccessorType(*type);
    readOptionalField("bufferView", json, accessor.bufferView);
    readOptionalField("byteOffset", json, accessor.byteOffset);
    readOptionalField("max", json, accessor.max);
    readOptionalField("min", json, accessor.min);
    readOptionalField("name", json, accessor.name);
    readOptionalField("normalized", json, accessor.normalized);
    readOptionalField("sparse", json, accessor.sparse);
    readExtensionsAndExtras(json, accessor.extensionsAndExtras);
}

void from_json(const json& json, Animation::Channel::Target& target) {
    readRequiredField("path", json, target.path);
    readOptionalField("node", json, target.node);
    readExtensionsAndExtras(json, target.extensionsAndExtras);
}

void from_json(const json& json, Animation::Channel& channel) {
    readRequiredField("sampler", json, channel.sampler);
    readRequiredField("target", json, channel.target);
    readExtensionsAndExtras(json, channel.extensionsAndExtras);
}

void from_json(const json& json, Animation::Sampler& sampler) {
    readRequiredField("input", json, sampler.input);
    readRequiredField("output", json, sampler.output);
    // Text again, so it bypasses convert; when absent, the sampler keeps its default
    // interpolation.
    if (const nlohmann::json* value = findMember(json, "interpolation"))
        sampler.interpolation = readInterpolation(*value);
    readExtensionsAndExtras(json, sampler.extensionsAndExtras);
}

// Channels name their samplers by index, and an index beyond the list passes here.
void from_json(const json& json, Animation& animation) {
    readRequiredField("channels", json, animation.channels);
    readRequiredField("samplers", json, animation.samplers);
    readOptionalField("name", json, animation.name);
    readExtensionsAndExtras(json, animation.extensionsAndExtras);
}

// A buffer without a uri is accepted, as a GLB file keeps such data in its binary chunk. The
// declared length is not compared with any data at this point.
void from_json(const json& json, Buffer& buffer) {
    readRequiredField("byteLength", json, buffer.byteLength);
    readOptionalField("name", json, buffer.name);
    readOptionalField("uri", json, buffer.uri);
    readExtensionsAndExtras(json, buffer.extensionsAndExtras);
}

void from_json(const json& json, BufferView& view) {
    readRequiredField("buffer", json, view.buffer);
    readRequiredField("byteLength", json, view.byteLength);
    readOptionalField("byteOffset", json, view.byteOffset);
    readOptionalField("byteStride", json, view.byteStride);
    readOptionalField("name", json, view.name);
    readOptionalField("target", json, view.target);
    readExtensionsAndExtras(json, view.extensionsAndExtras);
}

void from_json(const json& json, Camera::Orthographic& camera) {
    readRequiredField("xmag", json, camera.xmag);
    readRequiredField("ymag", json, camera.ymag);
    readRequiredField("zfar", json, camera.zfar);
    readRequiredField("znear", json, camera.znear);
    readExtensionsAndExtras(json, camera.extensionsAndExtras);
}

// Unlike the orthographic form, zfar may be absent, which in glTF stands for an infinite
// projection.
void from_json(const json& json, Camera::Perspective& camera) {
    readRequiredField("yfov", json, camera.yfov);
    readRequiredField("znear", json, camera.znear);
    readOptionalField("aspectRatio", json, camera.aspectRatio);
    readOptionalField("zfar", json, camera.zfar);
    readExtensionsAndExtras(json, camera.extensionsAndExtras);
}

void from_json(const json& json, Camera& camera) {
    const nlohmann::json* type = findMember(json, "type");
    if (type == nullptr)
        throw invalid_gltf_document("Required field not found", "type");
    // Read before the projection because it decides which block is required. With "perspective", a
    // missing perspective block throws, and an orthographic block beside it is ignored.
    camera.type = readCameraType(*type);
    readOptionalField("name", json, camera.name);
    if (camera.type == Camera::Type::Perspective)
        readRequiredField("perspective", json, camera.perspective);
    else if (camera.type == Camera::Type::Orthographic)
        readRequiredField("orthographic", json, camera.orthographic);
    readExtensionsAndExtras(json, camera.extensionsAndExtras);
}

// No member is required, so an image with neither uri nor buffer view is read without complaint;
// imageKey turns it away when a material asks for it.
void from_json(const json& json, Image& image) {
    readOptionalField("bufferView", json, image.bufferView);
    readOptionalField("mimeType", json, image.mimeType);
    readOptionalField("name", json, image.name);
    readOptionalField("uri", json, image.uri);
    readExtensionsAndExtras(json, image.extensionsAndExtras);
}

void from_json(const json& json, Material::TextureInfo& info) {
    readTextureInfo(json, info);
    readExtensionsAndExtras(json, info.extensionsAndExtras);
}

void from_json(const json& json, Material::NormalTextureInfo& info) {
    readTextureInfo(json, info);
    readOptionalField("scale", json, info.scale);
    readExtensionsAndExtras(json, info.extensionsAndExtras);
}

void from_json(const json& json, Material::OcclusionTextureInfo& info) {
    readTextureInfo(json, info);
    readOptionalField("strength", json, info.strength);
    readExtensionsAndExtras(json, info.extensionsAndExtras);
}

// The textures are optional, yet one that is present without an index throws and takes the whole
// document with it.
void from_json(const json& json, Material::PBRMetallicRoughness& pbr) {
    readOptionalField("baseColorFactor", json, pbr.baseColorFactor);
    readOptionalField("baseColorTexture", json, pbr.baseColorTexture);
    readOptionalField("metallicFactor", json, pbr.metallicFactor);
    readOptionalField("metallicRoughnessTexture", json, pbr.metallicRoughnessTexture);
    readOptionalField("roughnessFactor", json, pbr.roughnessFactor);
    readExtensionsAndExtras(json, pbr.extensionsAndExtras);
}

void from_json(const json& json, Material& material) {
    // Fetched by hand because the mode is text; an absent one leaves the default, and a misspelled
    // one throws.
    if (const nlohmann::json* value = findMember(json, "alphaMode"))
        material.alphaMode = readAlphaMode(*value);
    readOptionalField("alphaCutoff", json, material.alphaCutoff);
    readOptionalField("doubleSided", json, material.doubleSided);
    readOptionalField("emissiveFactor", json, material.emissiveFactor);
    readOptionalField("emissiveTexture", json, material.emissiveTexture);
    readOptionalField("name", json, material.name);
    readOptionalField("normalTexture", json, material.normalTexture);
    readOptionalField("occlusionTexture", json, material.occlusionTexture);
    readOptionalField("pbrMetallicRoughness", json, material.pbrMetallicRoughness);
    readExtensionsAndExtras(json, material.extensionsAndExtras);
}

void from_json(const json& json, Primitive& primitive) {
    // Has to be present but may be an empty object, which gives a primitive without attributes.
    readRequiredField("attributes", json, primitive.attributes);
    readOptionalField("indices", json, primitive.indices);
    readOptionalField("material", json, primitive.material);
    readOptionalField("mode", json, primitive.mode);
    readOptionalField("targets", json, primitive.targets);
    readExtensionsAndExtras(json, primitive.extensionsAndExtras);
}

void from_json(const json& json, Mesh& mesh) {
    readRequiredField("primitives", json, mesh.primitives);
    readOptionalField("name", json, mesh.name);
    readOptionalField("weights", json, mesh.weights);
    readExtensionsAndExtras(json, mesh.extensionsAndExtras);
}

// A matrix and the separate rotation, scale and translation are each stored when given; which of
// them counts is not decided here.
void from_json(const json& json, Node& node) {
    readOptionalField("camera", json, node.camera);
    readOptionalField("children", json, node.children);
    readOptionalField("matrix", json, node.matrix);
    readOptionalField("mesh", json, node.mesh);
    readOptionalField("name", json, node.name);
    readOptionalField("rotation", json, node.rotation);
    readOptionalField("scale", json, node.scale);
    readOptionalField("skin", json, node.skin);
    readOptionalField("translation", json, node.translation);
    readExtensionsAndExtras(json, node.extensionsAndExtras);
}

// The filters and wrap modes are numeric codes and pass through the enum overload of convert. An
// empty object gives a sampler made of defaults.
void from_json(const json& json, Sampler& sampler) {
    readOptionalField("magFilter", json, sampler.magFilter);
    readOptionalField("minFilter", json, sampler.minFilter);
    readOptionalField("name", json, sampler.name);
    readOptionalField("wrapS", json, sampler.wrapS);
    readOptionalField("wrapT", json, sampler.wrapT);
    readExtensionsAndExtras(json, sampler.extensionsAndExtras);
}

void from_json(const json& json, Scene& scene) {
    readOptionalField("name", json, scene.name);
    readOptionalField("nodes", json, scene.nodes);
    readExtensionsAndExtras(json, scene.extensionsAndExtras);
}

void from_json(const json& json, Skin& skin) {
    readRequiredField("joints", json, skin.joints);
    readOptionalField("inverseBindMatrices", json, skin.inverseBindMatrices);
    readOptionalField("name", json, skin.name);
    readOptionalField("skeleton", json, skin.skeleton);
    readExtensionsAndExtras(json, skin.extensionsAndExtras);
}

// A texture without a source is accepted; imageKey checks the source before using it.
void from_json(const json& json, Texture& texture) {
    readOptionalField("name", json, texture.name);
    readOptionalField("sampler", json, texture.sampler);
    readOptionalField("source", json, texture.source);
    readExtensionsAndExtras(json, texture.extensionsAndExtras);
}

// A tree that is not an object fails at the first line, because asset is not found in it. The
// fields are written one after another, so after a throw the document holds the lists read up to
// then and should be discarded.
void from_json(const json& json, Document& document) {
    readRequiredField("asset", json, document.asset);
    readOptionalField("accessors", json, document.accessors);
    readOptionalField("animations", json, document.animations);
    readOptionalField("buffers", json, document.buffers);
    readOptionalField("bufferViews", json, document.bufferViews);
    readOptionalField("cameras", json, document.cameras);
    readOptionalField("materials", json, document.materials);
    readOptionalField("meshes", json, document.meshes);
    readOptionalField("nodes", json, document.nodes);
    readOptionalField("images", json, document.images);
    readOptionalField("samplers", json, document.samplers);
    readOptionalField("scene", json, document.scene);
    readOptionalField("scenes", json, document.scenes);
    readOptionalField("skins", json, document.skins);
    readOptionalField("textures", json, document.textures);
    // Both lists are recorded as they stand; whether a required extension is supported is not
    // decided here.
    readOptionalField("extensionsUsed", json, document.extensionsUsed);
    readOptionalField("extensionsRequired", json, document.extensionsRequired);
    readExtensionsAndExtras(json, document.extensionsAndExtras);
}

} // namespace fx::gltf

/*
 * Turns a glTF document held in structs into JSON, with one to_json overload per kind of record.
 * The overload for Document starts the descent: its lists go through writeField, which calls
 * toJSON for each element, which leads back to the matching to_json here. A field equal to the
 * default passed beside its name is left out, so a reader has to assume the same defaults. A
 * record starts as a null json and becomes an object with its first member; extension members are
 * merged in after the plain fields.
 */
#include "gltf/GLTFDocument.h"

#include <cmath>

using nlohmann::json;

namespace fx::gltf {

namespace {

// A value converted into a json that already exists: the library's converting constructor
// leaks what it built when a conversion throws part-way (its destructor never runs), so no
// record is converted through it.
template <typename T> json toJSON(const T& value) {
    json out;
    // Overload lookup on T picks the to_json that fills out, which is null until then.
    nlohmann::adl_serializer<T>::to_json(out, value);
    return out;
}

// NaN differs from every default, so a NaN component is written (and shows as null).
bool differs(float value, float defaultValue) {
    return !(value == defaultValue);
}

// One differing component is enough: {0, 0.5, 0} against {0, 0, 0} returns true at i = 1.
template <std::size_t N> bool differs(const std::array<float, N>& values, const std::array<float, N>& defaults) {
    for (std::size_t i = 0; i < N; ++i)
        if (differs(values[i], defaults[i]))
            return true;
    return false;
}

json doubles(const float* values, std::size_t count) {
    json out = json::array();
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(static_cast<double>(values[i]));
    return out;
}

// Assigning by name turns a null json into an object, so no caller has to create one. Index fields
// pass -1 as the default, which keeps index 0, a real reference, in the output.
void writeField(const char* name, json& object, std::int32_t value, std::int32_t defaultValue) {
    if (value != defaultValue)
        object[name] = value;
}

// Has its own name because an unsigned value with a literal 0 as default would fit a signed and an
// unsigned writeField equally well and not compile.
void writeUnsigned(const char* name, json& object, std::uint32_t value, std::uint32_t defaultValue) {
    if (value != defaultValue)
        object[name] = value;
}

void writeField(const char* name, json& object, float value, float defaultValue) {
    if (differs(value, defaultValue))
        object[name] = static_cast<double>(value);
}

void writeField(const char* name, json& object, const std::vector<float>& values) {
    if (!values.empty())
        object[name] = doubles(values.data(), values.size());
}

void writeField(const char* name, json& object, const std::string& text) {
    if (!text.empty())
        object[name] = text;
}

// N is deduced from values alone, so callers can pass the defaults as a plain brace list. When one
// component differs, all N are written.
template <std::size_t N>
void writeField(const char* name, json& object, const std::array<float, N>& values,
                const std::array<float, N>& defaults) {
    if (differs(values, defaults))
        object[name] = doubles(values.data(), N);
}

// The index alone decides: at -1 there is no texture, and nothing else in info is written.
void writeField(const char* name, json& object, const Material::TextureInfo& info) {
    if (info.index != -1)
        object[name] = toJSON(info);
}

// The list is built aside and moved in at the end, in the order of the vector, because other
// records refer to elements by position. An empty vector adds no member, as glTF does not allow
// empty arrays here.
template <typename T> void writeField(const char* name, json& object, const std::vector<T>& values) {
    if (values.empty())
        return;
    json list = json::array();
    for (const T& value : values)
        list.push_back(toJSON(value));
    object[name] = std::move(list);
}

// The enumerator's own number goes into the file, so the enumerators must carry the glTF codes.
template <typename E> void writeCode(const char* name, json& object, E value, E defaultValue) {
    if (value != defaultValue)
        object[name] = static_cast<std::int32_t>(value);
}

void writeTrue(const char* name, json& object, bool value) {
    if (value)
        object[name] = true;
}

// Null, {} and [] add nothing; an object's members replace those of the same name; any other
// value fails with the library's iterator error.
void writeExtensionsAndExtras(json& object, const json& extensionsAndExtras) {
    if (extensionsAndExtras.is_null() || extensionsAndExtras.empty())
        return;
    for (auto it = extensionsAndExtras.begin(); it != extensionsAndExtras.end(); ++it)
        object[it.key()] = it.value();
}

// A record without members is written as {}, never as null.
void finish(json& object, const json& extensionsAndExtras) {
    // Runs after the record's own fields, so an extension member with the name of a field replaces
    // it.
    writeExtensionsAndExtras(object, extensionsAndExtras);
    if (object.is_null())
        object = json::object();
}

// Maps attribute names to accessor indexes. No index is treated as a default, and an empty map
// gives {}.
json attributesObject(const Attributes& attributes) {
    json out = json::object();
    for (const auto& [name, index] : attributes)
        out[name] = index;
    return out;
}

// The part shared by the plain, normal and occlusion texture records, which lets the latter two
// add a member of their own.
void writeTextureInfoMembers(json& json, const Material::TextureInfo& info) {
    writeField("index", json, info.index, -1);
    writeField("texCoord", json, info.texCoord, 0);
    writeExtensionsAndExtras(json, info.extensionsAndExtras);
}

} // namespace

void to_json(json& json, const Accessor::Type& type) {
    static const char* const texts[] = {"SCALAR", "VEC2", "VEC3", "VEC4", "MAT2", "MAT3", "MAT4"};
    // The codes 1 to 7 pick texts[0] to texts[6], so code 1 gives SCALAR and code 4 gives VEC4.
    // The order of the texts must follow the enumerators. Any other code throws, which ends the
    // conversion of the whole document.
    const auto code = static_cast<std::uint8_t>(type);
    if (code < 1 || code > 7)
        throw invalid_gltf_document("Unknown accessor.type value");
    json = texts[code - 1];
}

void to_json(json& json, const Asset& asset) {
    writeField("copyright", json, asset.copyright);
    writeField("generator", json, asset.generator);
    writeField("minVersion", json, asset.minVersion);
    writeField("version", json, asset.version);
    finish(json, asset.extensionsAndExtras);
}

void to_json(json& json, const Accessor::Sparse::Indices& indices) {
    writeCode("componentType", json, indices.componentType, Accessor::ComponentType::None);
    // Buffer view 0 is a real reference and is written; the largest unsigned value marks an unset
    // one.
    writeUnsigned("bufferView", json, indices.bufferView, 0xFFFFFFFFu);
    writeUnsigned("byteOffset", json, indices.byteOffset, 0);
    finish(json, indices.extensionsAndExtras);
}

void to_json(json& json, const Accessor::Sparse::Values& values) {
    writeUnsigned("bufferView", json, values.bufferView, 0xFFFFFFFFu);
    writeUnsigned("byteOffset", json, values.byteOffset, 0);
    finish(json, values.extensionsAndExtras);
}

// glTF requires both indices and values in a sparse record, so they are written even if they come
// out as {}.
void to_json(json& json, const Accessor::Sparse& sparse) {
    writeField("count", json, sparse.count, -1);
    json["indices"] = toJSON(sparse.indices);
    json["values"] = toJSON(sparse.values);
    finish(json, sparse.extensionsAndExtras);
}

void to_json(json& json, const Accessor& accessor) {
    writeField("bufferView", json, accessor.bufferView, -1);
    writeUnsigned("byteOffset", json, accessor.byteOffset, 0);
    if (accessor.componentType != Accessor::ComponentType::None)
        json["componentType"] = static_cast<std::uint32_t>(accessor.componentType);
    writeUnsigned("count", json, accessor.count, 0);
    writeField("max", json, accessor.max);
    writeField("min", json, accessor.min);
    writeField("name", json, accessor.name);
    writeTrue("normalized", json, accessor.normalized);
    // A count of 0 marks an accessor without sparse data.
    if (accessor.sparse.count != 0)
        json["sparse"] = toJSON(accessor.sparse);
    // None is filtered out before the conversion, which has texts for the codes 1 to 7 alone.
    if (accessor.type != Accessor::Type::None)
        json["type"] = toJSON(accessor.type);
    finish(json, accessor.extensionsAndExtras);
}

void to_json(json& json, const Animation::Channel::Target& target) {
    writeField("node", json, target.node, -1);
    writeField("path", json, target.path);
    finish(json, target.extensionsAndExtras);
}

void to_json(json& json, const Animation::Channel& channel) {
    writeField("sampler", json, channel.sampler, -1);
    // Required by glTF, hence written without a test.
    json["target"] = toJSON(channel.target);
    finish(json, channel.extensionsAndExtras);
}

void to_json(json& json, const Animation::Sampler& sampler) {
    using I = Animation::Sampler::Interpolation;
    writeField("input", json, sampler.input, -1);
    // Linear is the glTF default and is left out. The library type is spelled in full because the
    // parameter named json hides the alias.
    if (sampler.interpolation != I::Linear)
        json["interpolation"] = sampler.interpolation == I::Step          ? nlohmann::json("STEP")
                                : sampler.interpolation == I::CubicSpline ? nlohmann::json("CUBICSPLINE")
                                                                          : nlohmann::json();
    writeField("output", json, sampler.output, -1);
    finish(json, sampler.extensionsAndExtras);
}

void to_json(json& json, const Animation& animation) {
    writeField("channels", json, animation.channels);
    writeField("name", json, animation.name);
    writeField("samplers", json, animation.samplers);
    finish(json, animation.extensionsAndExtras);
}

void to_json(json& json, const Buffer& buffer) {
    writeUnsigned("byteLength", json, buffer.byteLength, 0);
    writeField("name", json, buffer.name);
    // A buffer without a uri is legal: in a binary glTF file the first buffer then refers to the
    // embedded binary chunk.
    writeField("uri", json, buffer.uri);
    finish(json, buffer.extensionsAndExtras);
}

void to_json(json& json, const BufferView& view) {
    writeField("buffer", json, view.buffer, -1);
    writeUnsigned("byteLength", json, view.byteLength, 0);
    writeUnsigned("byteOffset", json, view.byteOffset, 0);
    // Zero stands for tightly packed data, which glTF expresses by leaving the stride out.
    writeUnsigned("byteStride", json, view.byteStride, 0);
    writeField("name", json, view.name);
    writeCode("target", json, view.target, BufferView::TargetType::None);
    finish(json, view.extensionsAndExtras);
}

// These four numbers decide what counts as unset: an xmag of 10000 is left out, an xmag of 5 is
// written.
void to_json(json& json, const Camera::Orthographic& camera) {
    writeField("xmag", json, camera.xmag, 10000.0f);
    writeField("ymag", json, camera.ymag, 10000.0f);
    writeField("zfar", json, camera.zfar, -10000.0f);
    writeField("znear", json, camera.znear, -10000.0f);
    finish(json, camera.extensionsAndExtras);
}

// Zero counts as unset. Without zfar glTF uses an infinite projection, and without aspectRatio
// that of the viewport.
void to_json(json& json, const Camera::Perspective& camera) {
    writeField("aspectRatio", json, camera.aspectRatio, 0.0f);
    writeField("yfov", json, camera.yfov, 0.0f);
    writeField("zfar", json, camera.zfar, 0.0f);
    writeField("znear", json, camera.znear, 0.0f);
    finish(json, camera.extensionsAndExtras);
}

void to_json(json& json, const Camera& camera) {
    writeField("name", json, camera.name);
    // The type is checked before any projection is converted, so an unknown value throws and
    // neither projection is written.
    switch (camera.type) {
    case Camera::Type::None: break;
    case Camera::Type::Orthographic: json["type"] = "orthographic"; break;
    case Camera::Type::Perspective: json["type"] = "perspective"; break;
    default: throw invalid_gltf_document("Unknown camera.type value");
    }
    // Extension members first, so that the projection wins a clash of names.
    writeExtensionsAndExtras(json, camera.extensionsAndExtras);
    if (camera.type == Camera::Type::Orthographic)
        json["orthographic"] = toJSON(camera.orthographic);
    else if (camera.type == Camera::Type::Perspective)
        json["perspective"] = toJSON(camera.perspective);
    // finish would merge the extension members after the projection and let them win, so only its
    // last step is repeated here.
    if (json.is_null())
        json = nlohmann::json::object();
}

void to_json(json& json, const Image& image) {
    // What counts as unset depends on uri. Without one, bufferView 0 names the first buffer view
    // and is written, and -1 is left out. With a uri, the image data comes from there and a
    // bufferView of 0 is left out.
    const std::int32_t unset = image.uri.empty() ? -1 : 0;
    writeField("bufferView", json, image.bufferView, unset);
    writeField("mimeType", json, image.mimeType);
    writeField("name", json, image.name);
    writeField("uri", json, image.uri);
    finish(json, image.extensionsAndExtras);
}

void to_json(json& json, const Material::TextureInfo& info) {
    writeTextureInfoMembers(json, info);
    // The extension members are already merged, so null is passed and finish only turns a record
    // without members into {}.
    finish(json, nullptr);
}

void to_json(json& json, const Material::NormalTextureInfo& info) {
    writeTextureInfoMembers(json, info);
    writeField("scale", json, info.scale, 1.0f);
    // Merges the extension members a second time, now after scale, so that they take precedence
    // over this field as well.
    finish(json, info.extensionsAndExtras);
}

void to_json(json& json, const Material::OcclusionTextureInfo& info) {
    writeTextureInfoMembers(json, info);
    writeField("strength", json, info.strength, 1.0f);
    finish(json, info.extensionsAndExtras);
}

void to_json(json& json, const Material::PBRMetallicRoughness& pbr) {
    writeField("baseColorFactor", json, pbr.baseColorFactor, {1.0f, 1.0f, 1.0f, 1.0f});
    writeField("baseColorTexture", json, pbr.baseColorTexture);
    writeField("metallicFactor", json, pbr.metallicFactor, 1.0f);
    writeField("metallicRoughnessTexture", json, pbr.metallicRoughnessTexture);
    writeField("roughnessFactor", json, pbr.roughnessFactor, 1.0f);
    finish(json, pbr.extensionsAndExtras);
}

void to_json(json& json, const Material& material) {
    using A = Material::AlphaMode;
    // The cutoff is written whenever it is not 0.5, whatever the alpha mode.
    writeField("alphaCutoff", json, material.alphaCutoff, 0.5f);
    if (material.alphaMode != A::Opaque)
        json["alphaMode"] = material.alphaMode == A::Mask    ? nlohmann::json("MASK")
                            : material.alphaMode == A::Blend ? nlohmann::json("BLEND")
                                                             : nlohmann::json();
    writeTrue("doubleSided", json, material.doubleSided);
    writeField("emissiveTexture", json, material.emissiveTexture);
    writeField("emissiveFactor", json, material.emissiveFactor, {0.0f, 0.0f, 0.0f});
    writeField("name", json, material.name);
    // writeField would take this as a plain TextureInfo and convert it without its scale; calling
    // toJSON on the full type keeps it. The occlusion texture and its strength need the same.
    if (material.normalTexture.index != -1)
        json["normalTexture"] = toJSON(material.normalTexture);
    if (material.occlusionTexture.index != -1)
        json["occlusionTexture"] = toJSON(material.occlusionTexture);
    const Material::PBRMetallicRoughness& pbr = material.pbrMetallicRoughness;
    // Repeats the defaults used in the overload for PBRMetallicRoughness, and the two must change
    // together. A roughnessFactor of 0.5 alone makes the object appear, with that one member. A
    // NaN factor compares unequal to 1 and is therefore written too.
    const bool pbrAtDefaults = pbr.baseColorTexture.index == -1 && pbr.metallicRoughnessTexture.index == -1 &&
                               pbr.metallicFactor == 1.0f && pbr.roughnessFactor == 1.0f &&
                               !differs(pbr.baseColorFactor, {1.0f, 1.0f, 1.0f, 1.0f});
    if (!pbrAtDefaults)
        json["pbrMetallicRoughness"] = toJSON(pbr);
    finish(json, material.extensionsAndExtras);
}

void to_json(json& json, const Primitive& primitive) {
    if (!primitive.attributes.empty())
        json["attributes"] = attributesObject(primitive.attributes);
    writeField("indices", json, primitive.indices, -1);
    writeField("material", json, primitive.material, -1);
    // Triangles is the mode glTF assumes when none is given.
    writeCode("mode", json, primitive.mode, Primitive::Mode::Triangles);
    if (!primitive.targets.empty()) {
        // A target without attributes still adds {}, because morph weights are matched to targets
        // by position and later targets must not move up.
        nlohmann::json targets = nlohmann::json::array();
        for (const Attributes& target : primitive.targets)
            targets.push_back(attributesObject(target));
        json["targets"] = std::move(targets);
    }
    finish(json, primitive.extensionsAndExtras);
}

void to_json(json& json, const Mesh& mesh) {
    writeField("name", json, mesh.name);
    writeField("primitives", json, mesh.primitives);
    writeField("weights", json, mesh.weights);
    finish(json, mesh.extensionsAndExtras);
}

void to_json(json& json, const Node& node) {
    // A default-constructed node supplies the four transform defaults, so they follow the struct
    // if its initial values change. Each is tested on its own: a node that differs only in
    // translation writes no matrix, rotation or scale.
    static const Node defaults;
    writeField("camera", json, node.camera, -1);
    writeField("children", json, node.children);
    writeField("matrix", json, node.matrix, defaults.matrix);
    writeField("mesh", json, node.mesh, -1);
    writeField("name", json, node.name);
    writeField("rotation", json, node.rotation, defaults.rotation);
    writeField("scale", json, node.scale, defaults.scale);
    writeField("skin", json, node.skin, -1);
    writeField("translation", json, node.translation, defaults.translation);
    writeField("weights", json, node.weights);
    finish(json, node.extensionsAndExtras);
}

void to_json(json& json, const Sampler& sampler) {
    writeField("name", json, sampler.name);
    // glTF has no default filter, so None means no member at all, while for wrapping it assumes
    // Repeat.
    writeCode("magFilter", json, sampler.magFilter, Sampler::MagFilter::None);
    writeCode("minFilter", json, sampler.minFilter, Sampler::MinFilter::None);
    writeCode("wrapS", json, sampler.wrapS, Sampler::WrappingMode::Repeat);
    writeCode("wrapT", json, sampler.wrapT, Sampler::WrappingMode::Repeat);
    finish(json, sampler.extensionsAndExtras);
}

void to_json(json& json, const Scene& scene) {
    writeField("name", json, scene.name);
    writeField("nodes", json, scene.nodes);
    finish(json, scene.extensionsAndExtras);
}

void to_json(json& json, const Skin& skin) {
    writeField("inverseBindMatrices", json, skin.inverseBindMatrices, -1);
    writeField("name", json, skin.name);
    writeField("skeleton", json, skin.skeleton, -1);
    // The order matters: vertex joint numbers and inverse bind matrices refer to positions in this
    // list.
    writeField("joints", json, skin.joints);
    finish(json, skin.extensionsAndExtras);
}

void to_json(json& json, const Texture& texture) {
    writeField("name", json, texture.name);
    // Without a sampler glTF falls back to repeat wrapping and automatic filtering.
    writeField("sampler", json, texture.sampler, -1);
    writeField("source", json, texture.source, -1);
    finish(json, texture.extensionsAndExtras);
}

// The order of these calls does not show in the output, since the library's default object type
// sorts members by name. It matters only for name clashes, which the extension members merged last
// win.
void to_json(json& json, const Document& document) {
    writeField("accessors", json, document.accessors);
    writeField("animations", json, document.animations);
    // glTF requires asset, so it is written even when it comes out as {}.
    json["asset"] = toJSON(document.asset);
    writeField("buffers", json, document.buffers);
    writeField("bufferViews", json, document.bufferViews);
    writeField("cameras", json, document.cameras);
    writeField("images", json, document.images);
    writeField("materials", json, document.materials);
    writeField("meshes", json, document.meshes);
    writeField("nodes", json, document.nodes);
    writeField("samplers", json, document.samplers);
    // Scene 0 is written, as leaving it out would mean that no scene is chosen for display.
    writeField("scene", json, document.scene, -1);
    writeField("scenes", json, document.scenes);
    writeField("skins", json, document.skins);
    writeField("textures", json, document.textures);
    writeField("extensionsUsed", json, document.extensionsUsed);
    writeField("extensionsRequired", json, document.extensionsRequired);
    finish(json, document.extensionsAndExtras);
}

} // namespace fx::gltf

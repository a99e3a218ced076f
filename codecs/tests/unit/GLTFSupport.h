#pragma once

#include "GLTFDocumentBuilding.h"
#include "gltf/GLTFContainer.h"
#include "unit/RecordingOutput.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

namespace codecstest {

// The text of a failure without the JSON library's "[json.exception.…] " prefix.
inline std::string withoutLibraryPrefix(const std::string& text) {
    if (text.rfind("[json.exception.", 0) == 0) {
        const std::size_t end = text.find("] ");
        if (end != std::string::npos)
            return text.substr(end + 2);
    }
    return text;
}

// The nested failure of a load or save, reached by std::rethrow_if_nested; "" when nothing
// failed. The outer text is checked on the way.
inline std::string nestedFailure(const std::function<void()>& call) {
    try {
        call();
    } catch (const fx::gltf::invalid_gltf_document& outer) {
        EXPECT_STREQ(outer.what(), "Invalid glTF document. See nested exception for details.");
        try {
            std::rethrow_if_nested(outer);
        } catch (const std::exception& inner) {
            return withoutLibraryPrefix(inner.what());
        }
        ADD_FAILURE() << "no nested exception";
        return "<not nested>";
    } catch (const std::exception& other) {
        ADD_FAILURE() << "not nested: " << other.what();
        return "<not nested>";
    }
    return "";
}

// Output callbacks that keep the bytes of every write call.
class ByteSink : public RecordingOutput {
public:
    std::vector<std::vector<std::uint8_t>> writes;
    mox::Status write(std::uint64_t, const std::uint8_t* bytes, std::size_t size) override {
        writes.emplace_back(bytes, bytes + size);
        return mox::STATUS_OK;
    }
    std::string bytes() const {
        std::string all;
        for (const auto& w : writes)
            all.append(w.begin(), w.end());
        return all;
    }
};

// One triangle with normals and texture coordinates, indexed, on one node of one scene; its
// buffer 0 holds the bytes and has no uri.
inline fx::gltf::Document triangleDocument() {
    using namespace fx::gltf;
    Document document;
    document.asset.generator = "mox tests";
    document.buffers.resize(1);
    const std::vector<float> positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const std::vector<float> normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    const std::vector<float> uvs = {0, 1, 1, 1, 0, 0};
    const std::vector<std::uint16_t> indices = {0, 1, 2};
    const auto F = Accessor::ComponentType::Float;
    const auto A = BufferView::TargetType::ArrayBuffer;
    const std::uint32_t p = addAccessor(document, appendView(document, positions, A), F, Accessor::Type::Vec3, 3);
    document.accessors[p].min = {0, 0, 0};
    document.accessors[p].max = {1, 1, 0};
    const std::uint32_t n = addAccessor(document, appendView(document, normals, A), F, Accessor::Type::Vec3, 3);
    const std::uint32_t t = addAccessor(document, appendView(document, uvs, A), F, Accessor::Type::Vec2, 3);
    const std::uint32_t i =
        addAccessor(document, appendView(document, indices, BufferView::TargetType::ElementArrayBuffer),
                    Accessor::ComponentType::UnsignedShort, Accessor::Type::Scalar, 3);
    Primitive primitive;
    primitive.attributes = {{"POSITION", p}, {"NORMAL", n}, {"TEXCOORD_0", t}};
    primitive.indices = static_cast<std::int32_t>(i);
    Mesh mesh;
    mesh.name = "triangle";
    mesh.primitives.push_back(primitive);
    document.meshes.push_back(mesh);
    Node node;
    node.mesh = 0;
    document.nodes.push_back(node);
    Scene scene;
    scene.nodes = {0};
    document.scenes.push_back(scene);
    document.scene = 0;
    return document;
}

inline std::string base64(const std::vector<std::uint8_t>& bytes) {
    static const char* const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t n = bytes[i] << 16 | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) |
                                (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        out += alphabet[n >> 18 & 63];
        out += alphabet[n >> 12 & 63];
        out += i + 1 < bytes.size() ? alphabet[n >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? alphabet[n & 63] : '=';
    }
    return out;
}

// The document as .gltf text with its buffer 0 embedded as a base64 data URI.
inline std::string embeddedText(fx::gltf::Document document) {
    fx::gltf::Buffer& buffer = document.buffers.at(0);
    buffer.uri = "data:application/octet-stream;base64," + base64(buffer.data);
    return nlohmann::json(document).dump();
}

// Positions of a small zig-zag band (no three consecutive points on a line) with texture
// coordinates (0.25, 0.75), one mesh per mode named a, b, c, ..., all on the same accessors; no
// nodes yet.
inline fx::gltf::Document meshDocument(const std::vector<fx::gltf::Primitive::Mode>& modes,
                                       std::uint32_t vertexCount = 3, bool withUVs = true) {
    using namespace fx::gltf;
    const auto F = Accessor::ComponentType::Float;
    const auto ARRAY = BufferView::TargetType::ArrayBuffer;
    Document document;
    document.buffers.resize(1);
    std::vector<float> positions;
    std::vector<float> uvs;
    for (std::uint32_t i = 0; i < vertexCount; ++i) {
        positions.insert(positions.end(), {float(i % 2), float(i / 2), 0.0f});
        uvs.insert(uvs.end(), {0.25f, 0.75f});
    }
    const std::uint32_t p =
        addAccessor(document, appendView(document, positions, ARRAY), F, Accessor::Type::Vec3, vertexCount);
    document.accessors[p].min = {0, 0, 0};
    document.accessors[p].max = {vertexCount > 1 ? 1.0f : 0.0f, float((vertexCount - 1) / 2), 0};
    const std::uint32_t t =
        addAccessor(document, appendView(document, uvs, ARRAY), F, Accessor::Type::Vec2, vertexCount);
    for (std::size_t i = 0; i < modes.size(); ++i) {
        Mesh mesh;
        mesh.name = std::string(1, char('a' + i));
        Primitive primitive;
        primitive.attributes["POSITION"] = p;
        if (withUVs)
            primitive.attributes["TEXCOORD_0"] = t;
        primitive.mode = modes[i];
        mesh.primitives.push_back(primitive);
        document.meshes.push_back(mesh);
    }
    return document;
}

inline fx::gltf::Node meshNode(std::int32_t mesh) {
    fx::gltf::Node node;
    node.mesh = mesh;
    return node;
}

// One triangle with TEXCOORD_0 (0.25, 0.75) and TEXCOORD_1 (0.5, 0.125) on one node; images 0
// ("rgb.png", an RGB8 texture) and 1 ("rgba.png", an RGBA8 texture) behind textures 0 and 1;
// material 0 named m at its defaults.
inline fx::gltf::Document materialDocument() {
    using namespace fx::gltf;
    Document document = triangleDocument();
    const std::vector<float> second = {0.5f, 0.125f, 0.5f, 0.125f, 0.5f, 0.125f};
    document.meshes[0].primitives[0].attributes["TEXCOORD_1"] =
        addAccessor(document, appendView(document, second, BufferView::TargetType::ArrayBuffer),
                    Accessor::ComponentType::Float, Accessor::Type::Vec2, 3);
    document.images.resize(2);
    document.images[0].uri = "rgb.png";
    document.images[1].uri = "rgba.png";
    document.textures.resize(2);
    document.textures[0].source = 0;
    document.textures[1].source = 1;
    document.materials.resize(1);
    document.materials[0].name = "m";
    document.meshes[0].primitives[0].material = 0;
    return document;
}

inline fx::gltf::Document readText(const std::string& text) {
    std::istringstream in(text);
    return fx::gltf::readTextDocument(in);
}

} // namespace codecstest

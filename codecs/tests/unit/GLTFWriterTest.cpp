/*
 * Checks the JSON that to_json makes of a Document, member by member. Each table row changes a
 * default document in one lambda, and the result is compared either with an exact compact text or
 * with the message of the exception thrown. Calling to_json directly bypasses the stream writers,
 * so failures arrive here without the outer "Invalid glTF document" exception that nestedFailure
 * unwraps.
 */
#include "unit/GLTFSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

using namespace fx::gltf;
using nlohmann::json;

// A document changed by one step, and the compact text of what the writer makes of it.
struct WriteCase {
    const char* what;
    // Receives a default-constructed Document, so members it leaves alone show what the writer
    // omits: an untouched document yields only the asset version.
    std::function<void(Document&)> change;
    // Compared character for character. nlohmann::json keeps object keys sorted, so the members
    // appear in byte order of their names and not in the order they were set.
    const char* expected;
};

TEST(GLTFWriterTest, TableOfDocumentsGivesTheirExactJSON) {
    const WriteCase cases[] = {
        {"empty document", [](Document&) {}, R"({"asset":{"version":"2.0"}})"},
        {"scene 0", [](Document& d) { d.scene = 0; }, R"({"asset":{"version":"2.0"},"scene":0})"},
        {"image in a buffer view",
         [](Document& d) {
             // Image 0 has neither a uri nor a changed bufferView, and its bufferView 0 is
             // written; image 1 has a uri, and there the 0 is left out. Image 2 shows that a
             // nonzero bufferView is written even beside a uri.
             d.images.resize(3);
             d.images[1].uri = "a.png";
             d.images[2].uri = "b.png";
             d.images[2].bufferView = 3;
         },
         R"({"asset":{"version":"2.0"},"images":[{"bufferView":0},{"uri":"a.png"},{"bufferView":3,"uri":"b.png"}]})"},
        {"samplers at defaults and with wrapS",
         [](Document& d) {
             d.samplers.resize(2);
             d.samplers[1].wrapS = Sampler::WrappingMode::ClampToEdge;
         },
         R"({"asset":{"version":"2.0"},"samplers":[{},{"wrapS":33071}]})"},
        {"identity node and one changed matrix element",
         [](Document& d) {
             d.nodes.resize(2);
             // An identity matrix is omitted, but one differing element brings out all 16. Element
             // 12 is the x translation, as glTF stores matrices by column.
             d.nodes[1].matrix[12] = 5;
         },
         R"({"asset":{"version":"2.0"},"nodes":[{},{"matrix":[1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,5.0,0.0,0.0,1.0]}]})"},
        {"metallic factor only",
         [](Document& d) {
             d.materials.resize(2);
             d.materials[1].pbrMetallicRoughness.metallicFactor = 0.5f;
             // False is what an untouched material holds too, so setting it must add nothing to
             // the output.
             d.materials[1].doubleSided = false;
         },
         R"({"asset":{"version":"2.0"},"materials":[{},{"pbrMetallicRoughness":{"metallicFactor":0.5}}]})"},
        {"cameras of type orthographic and none",
         [](Document& d) {
             d.cameras.resize(2);
             d.cameras[0].type = Camera::Type::Orthographic;
             d.cameras[0].orthographic.xmag = 2;
             // The type decides which projection is written: without one, this yfov is dropped and
             // the camera becomes an empty object.
             d.cameras[1].perspective.yfov = 1;
         },
         R"({"asset":{"version":"2.0"},"cameras":[{"orthographic":{"xmag":2.0},"type":"orthographic"},{}]})"},
        {"NaN roughness, a widened 0.1, an unnamed alpha mode",
         [](Document& d) {
             d.materials.resize(1);
             // JSON has no NaN, so the library dumps it as null. The float 0.1 is widened to
             // double, which exposes its rounding as 0.10000000149011612.
             d.materials[0].pbrMetallicRoughness.roughnessFactor = std::numeric_limits<float>::quiet_NaN();
             d.materials[0].alphaCutoff = 0.1f;
             d.materials[0].alphaMode = Material::AlphaMode(7);
         },
         R"({"asset":{"version":"2.0"},"materials":[{"alphaCutoff":0.10000000149011612,"alphaMode":null,"pbrMetallicRoughness":{"roughnessFactor":null}}]})"},
        {"an extension member named name replaces the name",
         [](Document& d) {
             d.meshes.resize(1);
             d.meshes[0].name = "a";
             // Extension members are merged after the regular ones, so "b" overwrites "a" instead
             // of producing a second name key.
             d.meshes[0].extensionsAndExtras = json::parse(R"({"name":"b","extras":{"k":[]}})");
         },
         R"({"asset":{"version":"2.0"},"meshes":[{"extras":{"k":[]},"name":"b"}]})"},
        {"accessor of type none, unsigned offset, normalised",
         [](Document& d) {
             d.accessors.resize(2);
             d.accessors[0].normalized = false;
             d.accessors[1].type = Accessor::Type::Vec3;
             d.accessors[1].componentType = Accessor::ComponentType::Float;
             // The largest 32-bit unsigned value; passing through a signed 32-bit integer would
             // turn it into -1.
             d.accessors[1].byteOffset = 4294967295u;
             d.accessors[1].normalized = true;
             d.accessors[1].min = {-1.5f};
         },
         R"({"accessors":[{},{"byteOffset":4294967295,"componentType":5126,"min":[-1.5],"normalized":true,"type":"VEC3"}],"asset":{"version":"2.0"}})"},
        {"primitive with a mode, an empty target and indices",
         [](Document& d) {
             d.meshes.resize(1);
             d.meshes[0].primitives.resize(1);
             Primitive& p = d.meshes[0].primitives[0];
             p.attributes["POSITION"] = 0;
             p.mode = Primitive::Mode::TriangleStrip;
             p.indices = 1;
             // The empty target must survive as {}, since a target's position in the list is its
             // meaning to the morph weights.
             p.targets.resize(1);
         },
         R"({"asset":{"version":"2.0"},"meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1,"mode":5,"targets":[{}]}]}]})"},
        {"normal texture: scale and extension members last",
         [](Document& d) {
             d.materials.resize(1);
             d.materials[0].normalTexture.index = 2;
             d.materials[0].normalTexture.scale = 0.5f;
             // The scale 0.5 set above is replaced by 7, the same merge order as for the mesh name
             // but one level deeper, inside a texture reference.
             d.materials[0].normalTexture.extensionsAndExtras = json::parse(R"({"scale":7})");
             d.materials[0].alphaMode = Material::AlphaMode::Blend;
         },
         R"({"asset":{"version":"2.0"},"materials":[{"alphaMode":"BLEND","normalTexture":{"index":2,"scale":7}}]})"},
        {"buffers before the upper-case name sorts after bufferViews",
         [](Document& d) {
             d.buffers.resize(1);
             // The length is written from this field: data stays empty here, yet the output says
             // 4. In the key order "bufferViews" precedes "buffers" because an upper-case V sorts
             // before a lower-case s.
             d.buffers[0].byteLength = 4;
             d.bufferViews.resize(1);
             d.bufferViews[0].buffer = 0;
             d.bufferViews[0].target = BufferView::TargetType::ArrayBuffer;
             d.extensionsUsed = {"X"};
         },
         R"({"asset":{"version":"2.0"},"bufferViews":[{"buffer":0,"target":34962}],"buffers":[{"byteLength":4}],"extensionsUsed":["X"]})"},
    };
    for (const WriteCase& c : cases) {
        Document document;
        c.change(document);
        json written;
        to_json(written, document);
        EXPECT_EQ(written.dump(), c.expected) << c.what;
    }
}

TEST(GLTFWriterTest, OutOfRangeEnumerationsAndScalarExtensionsFail) {
    struct Row {
        const char* what;
        std::function<void(Document&)> change;
        const char* failure;
    };
    // The casts give values that no enumerator has. Unlike the unnamed alpha mode above, which
    // becomes null, these make the writer throw. In the last row the extensions are a JSON string,
    // which has no keys to iterate over.
    const Row rows[] = {
        {"accessor type 9", [](Document& d) { d.accessors.resize(1), d.accessors[0].type = Accessor::Type(9); },
         "Unknown accessor.type value"},
        {"camera type 3", [](Document& d) { d.cameras.resize(1), d.cameras[0].type = Camera::Type(3); },
         "Unknown camera.type value"},
        {"string extensions", [](Document& d) { d.extensionsAndExtras = "x"; },
         "cannot use key() for non-object iterators"},
    };
    for (const Row& row : rows) {
        Document document;
        row.change(document);
        try {
            json written;
            to_json(written, document);
            ADD_FAILURE() << row.what << " wrote " << written.dump();
        } catch (const std::exception& e) {
            // Only messages from the JSON library carry the bracketed prefix; the helper returns
            // other texts unchanged, so one comparison serves all rows.
            EXPECT_EQ(codecstest::withoutLibraryPrefix(e.what()), row.failure) << row.what;
        }
    }
}

} // namespace

/*
 * Writes glTF documents to a temporary directory and has outside readers judge the files. The
 * first test sends one triangle through the text and binary writers into a ByteSink, saves the
 * collected bytes, then runs the validator and assimp on each file. The second checks the input
 * documents of other tests, serialised by embeddedText instead of those writers.
 */
#include "OutsideReaders.h"
#include "unit/GLTFSupport.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

namespace {

using codecstest::ByteSink;

void save(const std::filesystem::path& file, const std::string& bytes) {
    testsupport::writeFileBytes(file, bytes.data(), bytes.size());
}

TEST(GLTFValidatorTest, WrittenTriangleIsValidAsTextWithBinAndAsGLB) {
    MOX_REQUIRE_GLTF_VALIDATOR();
    testsupport::TempDir dir;

    fx::gltf::Document text = codecstest::triangleDocument();
    // triangleDocument leaves the uri unset; it must match the name the bytes are saved under
    // below, or readers cannot find the buffer.
    text.buffers[0].uri = "triangle.bin";
    ByteSink textSink;
    fx::gltf::writeDocumentText(text, textSink, 1);
    save(dir.path() / "triangle.gltf", textSink.bytes());
    save(dir.path() / "triangle.bin",
         std::string(text.buffers[0].data.begin(), text.buffers[0].data.end()));

    ByteSink binarySink;
    // Starts from a fresh document, because a GLB's embedded chunk stands for a first buffer
    // without a uri.
    fx::gltf::writeDocumentBinary(codecstest::triangleDocument(), binarySink, 1);
    save(dir.path() / "triangle.glb", binarySink.bytes());

    for (const char* name : {"triangle.gltf", "triangle.glb"}) {
        const codecstest::ValidatorReport report = codecstest::validateGLTF(dir.path() / name);
        EXPECT_EQ(report.errors, 0) << name << "\n" << report.messages;
        EXPECT_EQ(report.warnings, 0) << name << "\n" << report.messages;
        EXPECT_EQ(codecstest::assimpMeshCounts(dir.path() / name), (codecstest::MeshCounts{3, 1})) << name;
    }
}

// The documents the decoder and material tests start from, with their buffers embedded.
TEST(GLTFValidatorTest, DecoderTestDocumentsAreValid) {
    MOX_REQUIRE_GLTF_VALIDATOR();
    testsupport::TempDir dir;
    for (const char* image : {"rgb.png", "rgba.png"})
        std::filesystem::copy_file(std::filesystem::path(MOX_CODECS_TEST_DATA) / "gltf" / "painted.png",
                                   dir.path() / image);
    using Mode = fx::gltf::Primitive::Mode;
    // Five vertices divide evenly into neither triangles nor lines; this test compares only the
    // error count.
    fx::gltf::Document scenes = codecstest::meshDocument({Mode::Triangles, Mode::TriangleStrip, Mode::Lines}, 5);
    scenes.nodes = {codecstest::meshNode(0), codecstest::meshNode(1), codecstest::meshNode(2)};
    // Nodes 1 and 2 become children, so the scene lists node 0 alone: glTF allows only root nodes
    // there.
    scenes.nodes[0].children = {1, 2};
    scenes.scenes = {fx::gltf::Scene{"", {0}, nullptr}};
    const std::pair<const char*, fx::gltf::Document> documents[] = {{"scenes.gltf", scenes},
                                                                    {"materials.gltf", codecstest::materialDocument()}};
    for (const auto& [name, document] : documents) {
        save(dir.path() / name, codecstest::embeddedText(document));
        const codecstest::ValidatorReport report = codecstest::validateGLTF(dir.path() / name);
        EXPECT_EQ(report.errors, 0) << name << "\n" << report.messages;
    }
}

} // namespace

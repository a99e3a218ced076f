/*
 * Resolves GLB and glTF files through the loaded codec and adaptor plug-ins and holds the result
 * against outside readers, the glTF validator and assimp. A file goes in either directly as a file
 * URI, which yields a geometry and its warnings, or as a resolve map entry, which gives the
 * embedded image a key of its own that can be read back as bytes. Both ways need the plug-ins, so
 * the tests that resolve keep a Library alive around the calls.
 */
#include "CodecsTestSupport.h"
#include "OutsideReaders.h"

#include "mox/ResolveMap.h"
#include "moxx/DataBackend.h"
#include "moxx/Geometry.h"
#include "moxx/Mesh.h"
#include "moxx/ResolveMap.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

namespace {

using namespace codecstest;

const std::filesystem::path FIXTURES = std::filesystem::path(MOX_CODECS_TEST_DATA) / "gltf";

// Percent-encodes before building the URI, so that a character a URI cannot hold still works: a
// blank in the path goes in as "%20".
std::wstring fileURI(const std::filesystem::path& file) {
    return moxx::URIUtils::createFileURI(moxx::URIUtils::percentEncode(file.wstring()))->getWideString();
}

// Sums over every mesh, since the comparison is with totals for a whole file. Coordinates are a
// flat x, y, z list, so 12 values count as 4 vertices.
MeshCounts countsOf(const moxx::Geometry& geometry) {
    MeshCounts counts;
    for (const auto& mesh : geometry.getMeshes()) {
        counts.vertices += mesh->getVertexCoords().size() / 3;
        counts.faces += mesh->getFaceCount();
    }
    return counts;
}

TEST(GLTFPlugin, FixturesAreValidGLTF) {
    MOX_REQUIRE_GLTF_VALIDATOR();
    for (const char* name : {"textured.glb", "textured.gltf"}) {
        const ValidatorReport report = validateGLTF(FIXTURES / name);
        // Only errors fail the test; the messages are there to explain a failure.
        EXPECT_EQ(report.errors, 0) << name << "\n" << report.messages;
    }
}

// A .glb, and a .gltf whose buffer file has a blank in its name, decode through the loaded
// plug-ins to assimp's counts; the embedded image no decoder reads leaves the default material.
TEST(GLTFPlugin, ResolvesGLBAndGLTFWithItsBinToAssimpsCounts) {
    Library library({L"" MOX_CODECS_DIR, L"" MOX_ADAPTORS_DIR});
    for (const char* name : {"textured.glb", "textured.gltf"}) {
        std::wstring warnings;
        const auto geometry = moxx::DataBackend::resolveGeometry(nullptr, fileURI(FIXTURES / name), nullptr, &warnings);
        ASSERT_TRUE(geometry) << name;
        EXPECT_EQ(countsOf(*geometry), assimpMeshCounts(FIXTURES / name)) << name;
        EXPECT_EQ(geometry->getMeshes().at(0)->getName(), L"square");
        // A substring search, so other warnings may stand beside this one. The geometry was
        // resolved all the same: an unreadable image costs the material, not the mesh.
        EXPECT_NE(warnings.find(L"glTF decoder: failed to read material painted.\n"), std::wstring::npos)
            << narrow(warnings);
    }
}

// A host's map entry whose asset may embed resources, so that the builder expands it.
ResolveMapPtr containerMap(const std::wstring& key, const std::wstring& uri) {
    mox::ResolveMapBuilder* builder = mox::ResolveMapBuilder::create();
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
    // function must return one.
    EXPECT_EQ(builder->addEntry(key.c_str(), uri.c_str(), 0), mox::STATUS_OK);
    const mox::ResolveMap* map = builder->createResolveMap();
    // The builder goes as soon as the map exists; from here the map is held by the returned
    // pointer alone.
    builder->destroy();
    return ResolveMapPtr(dynamic_cast<const moxx::ResolveMap*>(map));
}

TEST(GLTFPlugin, ResolveMapEntryOfAGLBExpandsToItsImageBytes) {
    Library library({L"" MOX_CODECS_DIR, L"" MOX_ADAPTORS_DIR});
    const auto map = containerMap(L"assets/model.glb", fileURI(FIXTURES / "textured.glb"));
    const auto image = map->resolveKey(L"assets/model.glb/img0");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getScheme(), L"gltf");
    // The two forms differ in the first number alone, 1236 here and 140 for the text form below.
    EXPECT_EQ(image->getPath(), L"/1236/74/textured_0.png");
    std::vector<std::uint8_t> bytes;
    moxx::DataBackend::readURI(image, bytes);
    EXPECT_EQ(bytes, testsupport::readFileBytes(FIXTURES / "painted.png"));

    const auto text = containerMap(L"assets/model.gltf", fileURI(FIXTURES / "textured.gltf"));
    const auto fromText = text->resolveKey(L"assets/model.gltf/img0");
    ASSERT_TRUE(fromText);
    EXPECT_EQ(fromText->getPath(), L"/140/74/textured_0.png");
    // Emptied so that the first image's bytes cannot pass for the second's.
    bytes.clear();
    moxx::DataBackend::readURI(fromText, bytes);
    EXPECT_EQ(bytes, testsupport::readFileBytes(FIXTURES / "painted.png"));
}

// Another writer's files: what assimp exports from the PLY and STL fixtures.
TEST(GLTFPlugin, FilesThatAssimpMadeDecodeToItsCounts) {
    testsupport::TempDir dir;
    const std::pair<const char*, const char*> exports[] = {{"quad-and-triangles.ply", "glb2"},
                                                           {"tetrahedron.stl", "gltf2"}};
    Library library({L"" MOX_CODECS_DIR, L"" MOX_ADAPTORS_DIR});
    for (const auto& [source, format] : exports) {
        // The suffix follows the export format and is added to the full source name:
        // "tetrahedron.stl" becomes "tetrahedron.stl.gltf".
        const auto out = dir.path() / (std::string(source) + (std::string(format) == "glb2" ? ".glb" : ".gltf"));
        const auto result = testsupport::runCommand(
            "assimp export " + testsupport::shellQuote(std::string(MOX_CODECS_TEST_DATA "/") + source) + " " +
            testsupport::shellQuote(out.string()) + " -f " + format);
        ASSERT_EQ(result.exitCode, 0) << result.output;
        std::wstring warnings;
        const auto geometry = moxx::DataBackend::resolveGeometry(nullptr, fileURI(out), nullptr, &warnings);
        ASSERT_TRUE(geometry) << source;
        // Counts the exported file and not the PLY or STL source, so vertices that the export
        // splits or joins do not matter.
        const MeshCounts assimp = assimpMeshCounts(out);
        // Without this, two readers that both found nothing would agree.
        EXPECT_GT(assimp.faces, 0u);
        EXPECT_EQ(countsOf(*geometry), assimp) << source;
    }
}

} // namespace

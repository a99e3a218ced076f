// FBX assets decode through the plug-in loaded into the shipped core, as a host's rules insert
// them: assimp's binary and ASCII exports of one model give assimp's face count.
#include "CodecsTestSupport.h"
#include "OutsideReaders.h"

#include "moxx/DataBackend.h"
#include "moxx/Geometry.h"
#include "moxx/Mesh.h"
#include "moxx/URIUtils.h"
#include "testsupport/OutsideChecker.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

namespace {

using namespace codecstest;

std::size_t facesOf(const moxx::Geometry& geometry) {
    std::size_t faces = 0;
    for (const auto& mesh : geometry.getMeshes())
        faces += mesh->getFaceCount();
    return faces;
}

TEST(FBXPlugin, BinaryAndAsciiExportsResolveToAssimpsFaces) {
    if (!testsupport::haveProgram("assimp"))
        MOX_SKIP_WITHOUT_CHECKER("assimp not installed: scripts/install-deps.sh installs it");
    testsupport::TempDir dir;
    const std::string source = testsupport::shellQuote(std::string(MOX_CODECS_TEST_DATA) + "/quad-and-triangles.ply");
    for (const char* format : {"fbx", "fbxa"}) {
        const std::filesystem::path file = dir.path() / (std::string(format) + ".fbx");
        ASSERT_EQ(testsupport::runCommand("assimp export " + source + " " + testsupport::shellQuote(file.string()) +
                                          " -f" + format + " >/dev/null")
                      .exitCode,
                  0);
    }
    // assimp reads its ASCII export (not its own 7.5 binary): that is the reference.
    const std::size_t expected = assimpMeshCounts(dir.path() / "fbxa.fbx").faces;
    ASSERT_GT(expected, 0u);

    Library library({L"" MOX_CODECS_DIR, L"" MOX_ADAPTORS_DIR});
    for (const char* name : {"fbx.fbx", "fbxa.fbx"}) {
        const std::wstring uri =
            moxx::URIUtils::createFileURI(moxx::URIUtils::percentEncode((dir.path() / name).wstring()))->getWideString();
        std::wstring warnings;
        const auto geometry = moxx::DataBackend::resolveGeometry(nullptr, uri, nullptr, &warnings);
        ASSERT_TRUE(geometry) << name << ": " << narrow(warnings);
        EXPECT_EQ(facesOf(*geometry), expected) << name;
    }
}

} // namespace

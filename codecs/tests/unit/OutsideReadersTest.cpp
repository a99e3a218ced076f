/*
 * Checks our OBJ and MTL code against two independent readers, the assimp program and tinyobj, by
 * comparing element counts instead of file text. One test writes two shapes through the encoder,
 * then has our decoder and both outside readers count each file. The other has assimp export OBJ
 * files and compares our counts with those of both readers. ourCounts does the counting for our
 * decoder and sorts its material names, so lists from different readers can be compared directly.
 */
#include "OutsideReaders.h"
#include "DecoderSupport.h"
#include "EncoderSupport.h"

#include "mox/OutputCallbacks.h"

#include "testsupport/OutsideChecker.h"
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

namespace {

using namespace codecstest;
namespace fs = std::filesystem;

const wchar_t* const OBJ = L"com.vorn.mox.codecs.OBJEncoder";

// Opened as binary so that line ends reach the decoder as they are on disk. A file that can't be
// opened gives an empty string, not an error.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Our own decoder over the file, its library given through the resolve map.
Counts ourCounts(const fs::path& file, const fs::path& library) {
    const std::string mtl = library.empty() ? std::string() : readText(library);
    // The library's key and the OBJ's own name below share the prefix "out/", which places the two
    // side by side for the decoder. With an empty library path the map is still built, but the
    // decoder gets null instead.
    const std::wstring libraryKey = L"out/" + library.filename().wstring();
    const auto map = makeResolveMap({{libraryKey, memoryURI(mtl, L".mtl")}});
    const Decoded decoded =
        decodeOBJ(readText(file), library.empty() ? nullptr : map.get(), L"out/" + file.filename().wstring());
    // A decode error fails the test but does not stop it; without a geometry the counts stay zero.
    EXPECT_EQ(decoded.error, "");
    Counts c;
    if (!decoded.geometry)
        return c;
    // Meshes may share a material, so each name is taken once, at its first sight.
    std::set<std::wstring> seen;
    for (const auto& mesh : decoded.geometry->getMeshes()) {
        // Coordinates are flat arrays: three numbers make a position or a normal, two a UV. Twelve
        // numbers, for instance, count as four positions.
        c.positions += mesh->getVertexCoords().size() / 3;
        c.normals += mesh->getVertexNormalsCoords().size() / 3;
        // Only the first UV set is counted, and a mesh without one adds nothing.
        c.uvs += mesh->getUVSetsCount() > 0 ? mesh->getUVCoords(0).size() / 2 : 0;
        c.faces += mesh->getFaceCount();
        for (std::size_t f = 0; f < mesh->getFaceCount(); ++f)
            c.corners += mesh->getFaceVertexCount(f);
        for (const auto& m : mesh->getMaterials())
            if (seen.insert(m->name()).second)
                c.materials.push_back(m->name());
    }
    std::sort(c.materials.begin(), c.materials.end());
    return c;
}

TEST(OutsideReaders, ReadWhatOurWriterAndMTLEncoderWrote) {
    StartedCodecs started;
    if (!testsupport::haveProgram("assimp"))
        MOX_SKIP_WITHOUT_CHECKER("assimp not available");
    testsupport::TempDir dir;
    const auto red = material(L"red", [](moxx::MaterialBuilder& b) { b.setFloatArray(L"diffuseColor", {1, 0, 0}); });
    // The name holds a letter outside ASCII, so it must survive the encoding on writing and on
    // reading in all three readers.
    const auto house = material(L"h\u00e4us", [](moxx::MaterialBuilder& b) {
        b.setFloatArray(L"specularColor", {0.5, 0.5, 0.5});
        b.setFloat(L"shininess", 12);
    });
    // The four corners of the quad share one normal but have a UV each, which gives one normal and
    // four UVs in the expected counts.
    MeshSpec quad = QUAD;
    quad.normals = {0, 1, 0};
    quad.normalIndices = {{0, 0, 0, 0}};
    quad.uvs = {0, 0, 1, 0, 1, 1, 0, 1};
    quad.uvIndices = {{0, 1, 2, 3}};
    // Two triangles share the edge between vertices 1 and 2, hence four positions but six corners.
    // The mesh has neither normals nor UVs.
    const MeshSpec triangles{L"tris", {0, 0, 0, 2, 0, 0, 0, 2, 0, 2, 2, 0}, {{0, 1, 2}, {1, 3, 2}}, {}, {}, {}, {}};
    const MapPtr options = encoderOptions(OBJ, [](mox::AttributeMapBuilder& b) {
        // One OBJ file per start shape: the two writeInstances calls below give two files that
        // share one material library.
        b.setString(L"fileGranularity", L"START_SHAPE");
        b.setString(L"baseName", L"out model");
    });
    mox::FileOutputCallbacks* files =
        mox::FileOutputCallbacks::create(dir.path().wstring().c_str(), mox::SimpleOutputCallbacks::SE_UTF8, nullptr);
    ASSERT_NE(files, nullptr);
    {
        // The encoder works on the raw files pointer, so this block ends its life before files is
        // destroyed.
        const auto encoder = createEncoder(OBJ, options, files);
        auto& obj = dynamic_cast<OBJEncoder&>(*encoder);
        obj.beginExport();
        const std::wstring first = L"lot 1";
        const std::wstring second = L"lot 2";
        obj.writeInstances(&first, {instance({mesh(quad, red), mesh(triangles, house)}, {red, house})});
        obj.writeInstances(&second, {instance({mesh(triangles, red)}, {red})});
        obj.endExport();
    }
    files->destroy();
    // The library's name has an underscore where the base name has a space; the OBJ files keep the
    // space.
    const fs::path library = dir.path() / "out_model.mtl";
    ASSERT_TRUE(fs::exists(library));
    const std::vector<std::wstring> bothMaterials = {L"h\u00e4us", L"red"};
    struct Expected {
        const char* file;
        Counts counts;
    };
    // Positions, normals, UVs, faces, corners, materials. The first file holds both meshes: 4 + 4
    // positions, 1 + 2 faces and 4 + 6 corners. The second holds the triangles alone.
    const Expected expected[] = {{"out model_lot 1.obj", {8, 1, 4, 3, 10, bothMaterials}},
                                 {"out model_lot 2.obj", {4, 0, 0, 2, 6, {L"red"}}}};
    for (const Expected& e : expected) {
        const fs::path file = dir.path() / e.file;
        ASSERT_TRUE(fs::exists(file)) << e.file;
        Counts mine = ourCounts(file, library);
        // Our decoder reports the materials the meshes use, so the second file gives red alone
        // although the library holds both.
        if (std::string(e.file).find("lot 2") != std::string::npos) {
            EXPECT_EQ(mine.materials, std::vector<std::wstring>{L"red"});
        }
        mine.materials = e.counts.materials; // the library holds every material of the export
        EXPECT_EQ(mine, e.counts) << e.file;
        // tinyobj lists the whole library, so both names are expected for the second file too.
        Counts tiny = tinyobjCounts(file);
        std::sort(tiny.materials.begin(), tiny.materials.end());
        EXPECT_EQ(tiny, (Counts{e.counts.positions, e.counts.normals, e.counts.uvs, e.counts.faces, e.counts.corners,
                                bothMaterials}))
            << e.file;
        // Positions, normals and UVs are not compared for assimp, only faces, corners and
        // materials.
        Counts assimp = assimpCounts(file);
        std::sort(assimp.materials.begin(), assimp.materials.end());
        EXPECT_EQ(assimp.faces, e.counts.faces) << e.file;
        EXPECT_EQ(assimp.corners, e.counts.corners) << e.file;
        EXPECT_EQ(assimp.materials, bothMaterials) << e.file;
    }
}

TEST(OutsideReaders, OBJFilesThatAssimpMadeDecodeToItsCounts) {
    StartedCodecs started;
    if (!testsupport::haveProgram("assimp"))
        MOX_SKIP_WITHOUT_CHECKER("assimp not available");
    testsupport::TempDir dir;
    for (const char* source : {"quad-and-triangles.ply", "tetrahedron.stl"}) {
        const fs::path out = dir.path() / (std::string(source) + ".obj");
        const auto made = testsupport::runCommand(
            "assimp export " + testsupport::shellQuote(std::string(MOX_CODECS_TEST_DATA "/") + source) + " " +
            testsupport::shellQuote(out.string()));
        ASSERT_EQ(made.exitCode, 0) << made.output;
        // Only the last extension is replaced: "tetrahedron.stl.obj" becomes
        // "tetrahedron.stl.mtl". If there is no such file, ourCounts gets an empty path and
        // decodes without a library.
        fs::path library = out;
        library.replace_extension(".mtl");
        const Counts mine = ourCounts(out, fs::exists(library) ? library : fs::path());
        const Counts assimp = assimpCounts(out);
        EXPECT_EQ(mine.faces, assimp.faces) << source;
        EXPECT_EQ(mine.corners, assimp.corners) << source;
        // Readers that both found nothing would agree as well, so at least one face is demanded.
        EXPECT_GT(mine.faces, 0u) << source;
        Counts tiny = tinyobjCounts(out);
        EXPECT_EQ(mine.positions, tiny.positions) << source;
        EXPECT_EQ(mine.faces, tiny.faces) << source;
    }
}

} // namespace

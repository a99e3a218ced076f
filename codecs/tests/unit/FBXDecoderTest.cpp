// The FBX decoder: assimp's exports in all three forms, the scene conversion cases, materials,
// and how failures and warnings reach the caller.
#include "DecoderSupport.h"

#include "fbx/FBXDecoder.h"
#include "fbx/FBXFactories.h"
#include "fbx/file/ObjectGraph.h"
#include "testsupport/OutsideChecker.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include "util/common/StringUtils.h"

#include <array>
#include <filesystem>
#include <regex>
#include <thread>

namespace {

using namespace codecstest;

const std::string DATA = MOX_CODECS_TEST_DATA;

// Each call uses a new decoder, so nothing carries over between decodes. The warnings argument is
// what the caller's warning text holds beforehand. The key is the asset's URI: it appears in
// messages, and its folder is where textures are looked up.
Decoded decodeFBX(const std::string& bytes, std::wstring warnings = L"", const std::wstring& key = L"model/a.fbx",
                  const moxx::ResolveMap* map = nullptr) {
    FBXDecoder decoder;
    return decodeWith(decoder, bytes, key, map, std::move(warnings));
}

// Joins the three variable blocks into a minimal ASCII file. The arguments are inserted as they
// are, so each must consist of complete lines with their own tabs and newlines; settings holds
// property lines for the Properties70 block.
std::string asciiFile(const std::string& settings, const std::string& objects, const std::string& connections) {
    return "; FBX 7.4.0 project file\nFBXHeaderExtension:  {\n\tFBXVersion: 7400\n}\n"
           "GlobalSettings:  {\n\tProperties70:  {\n" +
           settings + "\t}\n}\nObjects:  {\n" + objects + "}\nConnections:  {\n" + connections + "}\n";
}

// The id is what the connection lines refer to, so it must be unique within a file. The properties
// are complete P lines and go into the model's Properties70 block.
std::string model(std::uint64_t id, const std::string& name, const std::string& subclass = "Mesh",
                  const std::string& properties = "") {
    return "\tModel: " + std::to_string(id) + ", \"Model::" + name + "\", \"" + subclass + "\" {\n" +
           "\t\tProperties70:  {\n" + properties + "\t\t}\n\t}\n";
}

// A unit square and a triangle over its corners (two polygons); extra layer elements appended.
std::string mesh(std::uint64_t id, const std::string& name = "m", const std::string& extra = "",
                 const std::string& vertices = "0,0,0,1,0,0,1,1,0,0,1,0") {
    // The number after the asterisk is the array length, taken as commas plus one, or 0 for an
    // empty list: the default has 11 commas and so 12 numbers. In the index list the last corner
    // of a polygon is stored as -(index + 1), so -4 closes a polygon at point 3, giving the square
    // 0 1 2 3 and the triangle 0 2 3.
    return "\tGeometry: " + std::to_string(id) + ", \"Geometry::" + name + "\", \"Mesh\" {\n\t\tVertices: *" +
           std::to_string(std::count(vertices.begin(), vertices.end(), ',') + (vertices.empty() ? 0 : 1)) +
           " {\n\t\t\ta: " + vertices + "\n\t\t}\n\t\tPolygonVertexIndex: *7 {\n\t\t\ta: 0,1,2,-4,0,2,-4\n\t\t}\n" +
           extra + "\t}\n";
}

// Builds a layer element with direct values, meant for the extra argument of mesh. The length is
// commas plus one, so the list needs at least one value.
std::string element(const std::string& kind, const std::string& mapping, const std::string& array,
                    const std::string& values) {
    return "\t\t" + kind + ": 0 {\n\t\t\tMappingInformationType: \"" + mapping +
           "\"\n\t\t\tReferenceInformationType: \"Direct\"\n\t\t\t" + array + ": *" +
           std::to_string(std::count(values.begin(), values.end(), ',') + 1) + " {\n\t\t\t\ta: " + values +
           "\n\t\t\t}\n\t\t}\n";
}

// The properties are lines made by p; a material without them leaves the decoder to its defaults,
// which the material test relies on.
std::string material(std::uint64_t id, const std::string& name, const std::string& shading = "phong",
                     const std::string& properties = "") {
    return "\tMaterial: " + std::to_string(id) + ", \"Material::" + name + "\", \"\" {\n\t\tShadingModel: \"" +
           shading + "\"\n\t\tProperties70:  {\n" + properties + "\t\t}\n\t}\n";
}

// Writes the same type and flag fields for single numbers as for colours; the number of values is
// what differs, as in 1,0,0 for a colour and 0.5 for a factor.
std::string p(const std::string& name, const std::string& values) {
    return "\t\t\tP: \"" + name + "\", \"Color\", \"\", \"A\"," + values + "\n";
}

// The child comes first, then the parent. Parent 0 is the scene root, so oo(1, 0) puts model 1 at
// the top level. The order of these lines matters in several tests, since nodes and materials are
// taken in that order.
std::string oo(std::uint64_t child, std::uint64_t parent) {
    return "\tC: \"OO\"," + std::to_string(child) + "," + std::to_string(parent) + "\n";
}

// assimp exports a fixture (by default the PLY one) as binary 7.5 (b75.fbx) and ASCII (a.fbx);
// the script rewrites the binary as 7.4 with compressed arrays (b74.fbx).
void exportFixtures(const testsupport::TempDir& dir, const std::string& source = "quad-and-triangles.ply") {
    const std::string ply = testsupport::shellQuote(DATA + "/" + source);
    const auto at = [&](const char* name) { return testsupport::shellQuote((dir.path() / name).string()); };
    // Google Test's fatal assertions need a function that returns void, and they leave this
    // function alone, not the test that called it.
    ASSERT_EQ(testsupport::runCommand("assimp export " + ply + " " + at("b75.fbx") + " -ffbx >/dev/null").exitCode, 0);
    ASSERT_EQ(testsupport::runCommand("assimp export " + ply + " " + at("a.fbx") + " -ffbxa >/dev/null").exitCode, 0);
    ASSERT_EQ(testsupport::runCommand(std::string(MOX_SYSTEM_PYTHON) + " " +
                                      testsupport::shellQuote(DATA + "/fbx_rewrite.py") + " " + at("b75.fbx") + " " +
                                      at("b74.fbx"))
                  .exitCode,
              0);
}

// All three forms decode alike, and assimp reads the same faces from the two it can read.
TEST(FBXDecoder, AssimpsExportsDecodeAlikeAndAgreeWithAssimp) {
    if (!testsupport::haveProgram("assimp"))
        MOX_SKIP_WITHOUT_CHECKER("assimp not installed: scripts/install-deps.sh installs it");
    Library library;
    testsupport::TempDir dir;
    exportFixtures(dir);
    const auto at = [&](const char* name) { return testsupport::shellQuote((dir.path() / name).string()); };
    std::wstring first;
    for (const char* name : {"a.fbx", "b75.fbx", "b74.fbx"}) {
        const std::vector<unsigned char> bytes = testsupport::readFileBytes(dir.path() / name);
        // Built from a range rather than a C string, as the binary forms contain zero bytes that
        // would otherwise cut the data short.
        const Decoded decoded = decodeFBX(std::string(bytes.begin(), bytes.end()), L"", L"file:/models/chair.fbx");
        ASSERT_TRUE(decoded.geometry) << name << ": " << decoded.error;
        EXPECT_EQ(decoded.warnings, L"") << name;
        const std::wstring described = describe(*decoded.geometry);
        // The first form that is read becomes the reference for the other two.
        if (first.empty())
            first = described;
        EXPECT_EQ(described, first) << name;
        // assimp's info counts triangles.
        std::size_t triangles = 0;
        // A face with n corners splits into n - 2 triangles, so a quad adds 2 and a triangle adds
        // 1.
        for (const auto& m : decoded.geometry->getMeshes())
            for (std::size_t f = 0; f < m->getFaceCount(); ++f)
                triangles += m->getFaceVertexCount(f) - 2;
        if (std::string(name) != "b75.fbx") {
            const std::string info = testsupport::runCommand("assimp info " + at(name) + " 2>/dev/null").output;
            std::smatch match;
            ASSERT_TRUE(std::regex_search(info, match, std::regex("Faces: +([0-9]+)"))) << info;
            EXPECT_EQ(triangles, std::stoul(match[1].str())) << name;
            // assimp converts no units: our box is its box in the file's unit to metres.
            const std::string number = "(-?[0-9.e+-]+)";
            // Replaces the earlier match; groups 1 to 3 now hold x, y and z as text. The match
            // refers to characters inside info, so that string has to live as long as match is
            // read.
            ASSERT_TRUE(
                std::regex_search(info, match, std::regex("Maximum point +\\(" + number + " " + number + " " + number)))
                << info;
            fbx::Document document;
            std::string reason;
            // The same bytes are parsed again at the lower level, because the decoded geometry no
            // longer tells which unit the file used.
            ASSERT_TRUE(fbx::readDocument(bytes.data(), bytes.size(), document, reason)) << reason;
            const fbx::Record* settings = document.find("GlobalSettings");
            const fbx::Record* unit = fbx::findPropertyIn(settings->child("Properties70"), "UnitScaleFactor");
            // UnitScaleFactor gives the centimetres in one file unit, and a file without it counts
            // as centimetres. A factor of 1 becomes 0.01 and a factor of 100 becomes 1.
            const double toMetres = (unit != nullptr ? fbx::propertyNumbers(*unit).at(0) : 1.0) / 100.0;
            // Starts below any real coordinate, so the first vertex replaces it on each axis.
            std::vector<double> largest(3, -1e300);
            for (const auto& m : decoded.geometry->getMeshes())
                for (std::size_t v = 0; v < m->getVertexCoords().size(); ++v)
                    largest[v % 3] = std::max(largest[v % 3], m->getVertexCoords()[v]);
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_NEAR(largest[axis], std::stod(match[axis + 1].str()) * toMetres, 1e-6) << name << " " << axis;
        }
    }
    // A nameless mesh is named after the asset file.
    EXPECT_EQ(first.substr(0, 7), L"[chair]");
}

// Two nodes with their own materials and placements over one quad with UVs (COLLADA, which assimp
// exports as two meshes): each form decodes to the same meshes, placed where assimp's node
// chains put them (in metres), with the materials assimp names.
TEST(FBXDecoder, PlacementsAndMaterialsAgreeWithAssimp) {
    if (!testsupport::haveProgram("assimp"))
        MOX_SKIP_WITHOUT_CHECKER("assimp not installed: scripts/install-deps.sh installs it");
    Library library;
    testsupport::TempDir dir;
    exportFixtures(dir, "two-nodes-one-quad.dae");
    const auto at = [&](const char* name) { return testsupport::shellQuote((dir.path() / name).string()); };
    // The JSON is made from the exported FBX and not from the COLLADA source, so the reference
    // shows how assimp itself reads the file that the decoder gets.
    ASSERT_EQ(
        testsupport::runCommand("assimp export " + at("a.fbx") + " " + at("a.json") + " -fassjson >/dev/null").exitCode,
        0);
    const std::string chains =
        testsupport::runCommand(std::string(MOX_SYSTEM_PYTHON) + " " +
                                testsupport::shellQuote(DATA + "/assimp_node_matrices.py") + " " + at("a.json"))
            .output;
    std::istringstream lines(chains);
    std::vector<std::array<double, 16>> worlds;
    std::string node;
    // Each record is a node name followed by 16 numbers, separated by white space. The loop ends
    // when no further name can be read.
    while (lines >> node) {
        worlds.emplace_back();
        for (double& v : worlds.back())
            lines >> v;
    }
    // Two nodes carry a mesh, so two matrices are needed. The loop below indexes worlds by mesh
    // number and relies on the equal sizes asserted there.
    ASSERT_EQ(worlds.size(), 2u) << chains;
    const std::string info = testsupport::runCommand("assimp info " + at("a.fbx") + " 2>/dev/null").output;
    std::wstring first;
    for (const char* name : {"a.fbx", "b75.fbx", "b74.fbx"}) {
        const std::vector<unsigned char> bytes = testsupport::readFileBytes(dir.path() / name);
        const Decoded decoded = decodeFBX(std::string(bytes.begin(), bytes.end()));
        ASSERT_TRUE(decoded.geometry) << name << ": " << decoded.error;
        const std::wstring described = describe(*decoded.geometry);
        if (first.empty())
            first = described;
        EXPECT_EQ(described, first) << name;
        const auto& meshes = decoded.geometry->getMeshes();
        ASSERT_EQ(meshes.size(), worlds.size()) << name;
        for (std::size_t i = 0; i < meshes.size(); ++i) {
            // The quad's corners (0, 0, 0) and (1, 0, 0) through the node chain, centimetres to metres.
            const std::vector<double>& v = meshes[i]->getVertexCoords();
            const std::array<double, 16>& w = worlds[i];
            // The matrix is stored row by row. The corner (0,0,0) leaves just the translation w[4r
            // + 3], and (1,0,0) adds w[4r]. A row of 1 0 0 200 therefore gives 2 for the first
            // corner and 2.01 for the second.
            for (int r = 0; r < 3; ++r) {
                EXPECT_NEAR(v[r], 0.01 * w[4 * r + 3], 1e-7) << name << " mesh " << i;
                EXPECT_NEAR(v[3 + r], 0.01 * (w[4 * r] + w[4 * r + 3]), 1e-7) << name << " mesh " << i;
            }
            const std::wstring material = meshes[i]->getMaterials().at(0)->name();
            // The quotes are part of the search, so a name that is merely a piece of a longer one
            // does not count as found.
            EXPECT_NE(info.find("'" + util::StringUtils::toUTF8(material) + "' (prop)"), std::string::npos)
                << name << " " << util::StringUtils::toUTF8(material);
            // Four corners with one u, v pair each.
            EXPECT_EQ(meshes[i]->getUVCoords(0).size(), 8u) << name;
        }
        // Also fixes the order: the red node's mesh comes first and the blue one second, matching
        // the order of the matrices.
        EXPECT_EQ(meshes[0]->getMaterials().at(0)->diffuseColor(), (std::vector<double>{1, 0, 0})) << name;
        EXPECT_EQ(meshes[1]->getMaterials().at(0)->diffuseColor(), (std::vector<double>{0, 0, 1})) << name;
    }
}

// Every prefix of the fixtures (each offset below 4 KiB, then 64 more) ends with an error or a
// geometry, never outside the data (the sanitizer presets run this).
TEST(FBXDecoder, TruncatedFilesEndWithAnErrorOrAGeometry) {
    if (!testsupport::haveProgram("assimp"))
        MOX_SKIP_WITHOUT_CHECKER("assimp not installed: scripts/install-deps.sh installs it");
    Library library;
    testsupport::TempDir dir;
    exportFixtures(dir);
    for (const char* name : {"a.fbx", "b74.fbx", "b75.fbx"}) {
        const std::vector<unsigned char> bytes = testsupport::readFileBytes(dir.path() / name);
        std::vector<std::size_t> lengths;
        // Begins at 0, so empty input is covered too, and stops before the full size, so each
        // length is a real truncation.
        for (std::size_t n = 0; n < bytes.size() && n < 4096; ++n)
            lengths.push_back(n);
        // Spreads 64 lengths evenly over the rest. For 10496 bytes the remainder is 6400 and the
        // step 100, giving 4096, 4196 and so on up to 10396. Multiplying before dividing keeps the
        // steps right when the remainder is no multiple of 64.
        for (std::size_t i = 0; i < 64 && bytes.size() > 4096; ++i)
            lengths.push_back(4096 + (bytes.size() - 4096) * i / 64);
        for (std::size_t n : lengths) {
            const Decoded d = decodeFBX(std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)));
            // Which of the two results comes out is left open; what must not happen is a decode
            // that yields neither a geometry nor an error text.
            EXPECT_TRUE(d.geometry || !d.error.empty()) << name << " at " << n;
        }
    }
}

// A 32-bit word at every offset of the raw-array binary set to hostile values (0, 1, the largest
// signed and unsigned words, the file's length + 1): sizes, and indices and counts inside the
// arrays, reach the scene and the converter; each ends with an error or a geometry.
TEST(FBXDecoder, HostileWordsEndWithAnErrorOrAGeometry) {
    if (!testsupport::haveProgram("assimp"))
        MOX_SKIP_WITHOUT_CHECKER("assimp not installed: scripts/install-deps.sh installs it");
    Library library;
    testsupport::TempDir dir;
    exportFixtures(dir);
    const std::vector<unsigned char> bytes = testsupport::readFileBytes(dir.path() / "b75.fbx");
    // One value per offset, the five taking turns, keeps the sanitizer run short.
    const std::uint32_t values[] = {0u, 1u, 0x7FFFFFFFu, 0xFFFFFFFFu, static_cast<std::uint32_t>(bytes.size() + 1)};
    // The first 23 bytes are never altered, and the bound keeps all four written bytes inside the
    // file. The offset picks the value: 23 % 5 is 3 and gives 0xFFFFFFFF, 24 gives the length plus
    // 1, 25 gives 0.
    for (std::size_t at = 23; at + 4 <= bytes.size(); ++at) {
        const std::uint32_t value = values[at % 5];
        // Copied afresh each time, so exactly one word differs from the fixture.
        std::string mutated(bytes.begin(), bytes.end());
        // Writes the lowest byte first, so 0x7FFFFFFF is stored as FF FF FF 7F.
        for (int i = 0; i < 4; ++i)
            mutated[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
        const Decoded d = decodeFBX(mutated);
        EXPECT_TRUE(d.geometry || !d.error.empty()) << "word at " << at << " = " << value;
    }
}

// Covers the walk from scene nodes to meshes: shared meshes, LOD groups, empty geometry, holes,
// and how material indices are mapped. Each case compares a compact text of meshes and faces and
// the complete warning text.
TEST(FBXDecoder, NodesMeshesHolesAndMaterialIndices) {
    Library library;
    // The cases connect 300 before 301, which makes red entry 0 and blue entry 1 of a node's
    // material list.
    const std::string two = material(300, "red") + material(301, "blue");
    struct Case {
        const char* name;
        std::string objects;
        std::string connections;
        std::wstring meshes; // the first word of each mesh line: "[name]", then per face "m<i>:<name>"
        std::wstring warnings;
    };
    const auto faces = [](const Decoded& d) {
        std::wstring out;
        for (const auto& m : d.geometry->getMeshes()) {
            out += L"[" + m->getName() + L"]";
            for (std::size_t f = 0; f < m->getFaceCount(); ++f) {
                const std::uint32_t i = m->getFaceMaterialIndex(f);
                // An index beyond the material list prints a question mark instead of reading past
                // the end, so a bad index appears as a readable difference.
                out += L" m" + std::to_wstring(i) + L":" +
                       (i < m->getMaterials().size() ? m->getMaterials()[i]->name() : L"?");
                // The numbers after h are face indices: h1 on the first face says that face 1 is a
                // hole in it.
                if (m->getFaceHolesCount(f) > 0)
                    out += L" h" + list(m->getFaceHolesIndices(f), m->getFaceHolesCount(f));
            }
            out += L"\n";
        }
        return out;
    };
    // The core's clean-up report of a mesh without materials.
    const std::wstring bare = L"MOXX mesh cleanup: mesh has no material, adding default material\n";
    // The square gets -1 and the triangle gets 1, so one mesh shows both the fallback and a normal
    // lookup.
    const std::string materialsByPolygon = element("LayerElementMaterial", "ByPolygon", "Materials", "-1,1");
    // Nodes are visited in the order of their connections. In the case without control points node
    // 2 comes first and keeps its mesh, node 1 then stops the walk, and node 3 is never reached.
    // With red and blue as entries 0 and 1, a negative material index is given an added default at
    // entry 2, hence m2. In the last case the second node has blue alone, so index 1 is not
    // present there; it prints the default material and causes the inconsistency warning.
    const std::vector<Case> cases = {
        {"shared mesh on two nodes", model(1, "a") + model(2, "b") + mesh(100),
         oo(1, 0) + oo(2, 0) + oo(100, 1) + oo(100, 2),
         L"[m] m0:TownforgeMaterial m0:TownforgeMaterial\n[m] m0:TownforgeMaterial m0:TownforgeMaterial\n",
         bare + bare},
        {"lod group: first child only",
         model(1, "lod", "LodGroup") + "\tNodeAttribute: 5, \"NodeAttribute::l\", \"LodGroup\" {\n\t}\n" +
             model(2, "near") + model(3, "far") + mesh(100, "near") + mesh(101, "far"),
         oo(1, 0) + oo(5, 1) + oo(2, 1) + oo(3, 1) + oo(100, 2) + oo(101, 3),
         L"[near] m0:TownforgeMaterial m0:TownforgeMaterial\n", bare},
        {"group node's children converted", model(1, "g", "Null") + model(2, "c") + mesh(100),
         oo(1, 0) + oo(2, 1) + oo(100, 2), L"[m] m0:TownforgeMaterial m0:TownforgeMaterial\n", bare},
        {"no polygons: no mesh, no warning",
         model(1, "a") + model(2, "b") + mesh(101) +
             "\tGeometry: 100, \"Geometry::e\", \"Mesh\" {\n\t\tVertices: *3 {\n\t\t\ta: 0,0,0\n\t\t}\n\t}\n",
         oo(1, 0) + oo(2, 0) + oo(100, 1) + oo(101, 2), L"[m] m0:TownforgeMaterial m0:TownforgeMaterial\n", bare},
        {"no control points stop the walk",
         model(1, "a") + model(2, "b") + model(3, "c") + mesh(100, "m", "", "") + mesh(101, "kept") +
             mesh(102, "never"),
         oo(2, 0) + oo(1, 0) + oo(3, 0) + oo(101, 2) + oo(100, 1) + oo(102, 3),
         L"[kept] m0:TownforgeMaterial m0:TownforgeMaterial\n", L"Detected zero vertices in geometry.\n" + bare},
        {"hole after outer", model(1, "a") + mesh(100, "m", element("LayerElementHole", "ByPolygon", "Hole", "0,1")),
         oo(1, 0) + oo(100, 1), L"[m] m0:TownforgeMaterial h1 m0:TownforgeMaterial\n", bare},
        {"hole as first face", model(1, "a") + mesh(100, "m", element("LayerElementHole", "ByPolygon", "Hole", "1,0")),
         oo(1, 0) + oo(100, 1), L"[m] m0:TownforgeMaterial m0:TownforgeMaterial\n",
         L"Detected a hole as the first face. This is not possible. Hole information is not set.\n" + bare},
        {"negative index takes the extra default", model(1, "a") + two + mesh(100, "m", materialsByPolygon),
         oo(1, 0) + oo(100, 1) + oo(300, 1) + oo(301, 1), L"[m] m2:TownforgeMaterial m1:blue\n", L""},
        {"all same gives entry 0 to every polygon",
         model(1, "a") + two + mesh(100, "m", element("LayerElementMaterial", "AllSame", "Materials", "1")),
         oo(1, 0) + oo(100, 1) + oo(300, 1) + oo(301, 1), L"[m] m1:blue m1:blue\n", L""},
        {"fewer materials on a later node", model(1, "a") + model(2, "b") + two + mesh(100, "m", materialsByPolygon),
         oo(1, 0) + oo(2, 0) + oo(100, 1) + oo(100, 2) + oo(300, 1) + oo(301, 1) + oo(301, 2),
         L"[m] m2:TownforgeMaterial m1:blue\n[m] m2:TownforgeMaterial m1:TownforgeMaterial\n",
         L"detected face material inconsistency. Expected material id that was not present\n"},
    };
    for (const Case& c : cases) {
        const Decoded decoded = decodeFBX(asciiFile("", c.objects, c.connections), L"stale");
        ASSERT_TRUE(decoded.geometry) << c.name << ": " << decoded.error;
        EXPECT_EQ(faces(decoded), c.meshes) << c.name;
        EXPECT_EQ(decoded.warnings, c.warnings) << c.name; // replaced, never appended
    }

    // A corner beyond the control points is dropped, not wrapped into 32 bits (2^32 + 2 would be
    // point 2).
    std::string wrapping = mesh(100);
    // The replaced text is 15 characters long. The number of values stays at 7, so the array
    // length written by mesh still holds.
    wrapping.replace(wrapping.find("0,1,2,-4,0,2,-4"), 15, "0,1,4294967298,-4,0,2,-4");
    const Decoded decoded = decodeFBX(asciiFile("", model(1, "a") + wrapping, oo(1, 0) + oo(100, 1)));
    ASSERT_TRUE(decoded.geometry) << decoded.error;
    const auto& m = *decoded.geometry->getMeshes().at(0);
    // The square keeps its three valid corners in their order, with nothing put in place of the
    // dropped one.
    EXPECT_EQ(list(m.getFaceVertexIndices(0), m.getFaceVertexCount(0)), L"0 1 3");
}

// Follows the unit square through node scaling, unit conversion and axis conversion, and looks at
// the vertices that come out in metres with Y up.
TEST(FBXDecoder, TransformsUnitsAndAxesReachTheVertices) {
    Library library;
    struct Case {
        const char* name;
        std::string settings;
        std::string properties;
        // Vertex 0 is the origin and stays there in each of these cases, so it would tell nothing.
        std::vector<double> firstCorners; // vertices 1 and 2 after placement
    };
    const auto unit = [](const char* v) {
        return std::string("\t\tP: \"UnitScaleFactor\", \"double\", \"Number\", \"\",") + v + "\n";
    };
    // Axis 2 is Z and axis 1 is Y, here with a negative sign for the front. The conversion maps
    // (x, y, z) to (x, z, -y), which takes vertex 2 from (1, 1, 0) to (1, 0, -1).
    const std::string zUp = "\t\tP: \"UpAxis\", \"int\", \"Integer\", \"\",2\n\t\tP: \"FrontAxis\", \"int\", "
                            "\"Integer\", \"\",1\n\t\tP: \"FrontAxisSign\", \"int\", \"Integer\", \"\",-1\n";
    // Scaling by 100 makes the square 100 units wide. Without a unit setting a unit is a
    // centimetre, so 100 times 0.01 gives 1.
    const std::string scaled = "\t\t\tP: \"Lcl Scaling\", \"Lcl Scaling\", \"\", \"A\",100,100,100\n";
    const std::vector<Case> cases = {
        {"a 100-unit square in cm becomes 1", "", scaled, {1, 0, 0, 1, 1, 0}},
        {"metres untouched", unit("100"), "", {1, 0, 0, 1, 1, 0}},
        {"Z up comes out Y up", unit("100"), "", {1, 0, 0, 1, 0, -1}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // The axis lines are tied to the third case by its index, so a case inserted ahead of it
        // needs this condition adjusted.
        const std::string settings = c.settings + (i == 2 ? zUp : "");
        const Decoded decoded =
            decodeFBX(asciiFile(settings, model(1, "a", "Mesh", c.properties) + mesh(100), oo(1, 0) + oo(100, 1)));
        ASSERT_TRUE(decoded.geometry) << c.name << ": " << decoded.error;
        const std::vector<double>& v = decoded.geometry->getMeshes().at(0)->getVertexCoords();
        // The loop reads up to v[8], so at least three vertices must be present.
        ASSERT_GE(v.size(), 9u) << c.name;
        for (std::size_t k = 0; k < 6; ++k)
            EXPECT_NEAR(v[3 + k], c.firstCorners[k], 1e-12) << c.name << " " << k;
    }
}

// Checks how FBX material properties are combined into the values of the decoded materials, and
// which values appear when a property is absent.
TEST(FBXDecoder, MaterialValuesAndTheirTextures) {
    Library library;
    const std::string objects =
        model(1, "a") + mesh(100) +
        material(300, "lambert", "lambert", p("DiffuseColor", "1,0,0") + p("DiffuseFactor", "0.5")) +
        material(301, "half", "phong", p("TransparentColor", "0.5,0.5,0.5") + p("TransparencyFactor", "1")) +
        material(302, "faint", "phong",
                 p("TransparentColor", "1,1,1") + p("TransparencyFactor", "0.2") + p("ReflectionColor", "0.3,0.6,0.9"));
    // All three materials hang on node 1, and the order of their connections is the order in which
    // they are read back below.
    const Decoded decoded =
        decodeFBX(asciiFile("", objects, oo(1, 0) + oo(100, 1) + oo(300, 1) + oo(301, 1) + oo(302, 1)));
    ASSERT_TRUE(decoded.geometry) << decoded.error;
    const auto& materials = decoded.geometry->getMeshes().at(0)->getMaterials();
    ASSERT_EQ(materials.size(), 3u);
    // The colour is multiplied by its factor: 1 times 0.5 gives 0.5 in red.
    EXPECT_EQ(materials[0]->diffuseColor(), (std::vector<double>{0.5, 0, 0}));
    EXPECT_EQ(materials[0]->specularColor(), (std::vector<double>{0, 0, 0})); // a Lambert has none
    EXPECT_EQ(materials[0]->reflectivity(), 0.0);
    // The file sets no ambient colour for this material, so 0.2 is the default; the shininess of
    // 20 below is a default in the same way.
    EXPECT_EQ(materials[0]->ambientColor(), (std::vector<double>{0.2, 0.2, 0.2}));
    // Opacity is 1 minus colour times factor: 1 - 0.5 * 1 is 0.5 here, and 1 - 1 * 0.2 gives 0.8
    // for the third material.
    EXPECT_DOUBLE_EQ(materials[1]->opacity(), 0.5);
    EXPECT_EQ(materials[1]->shininess(), 20.0);
    EXPECT_DOUBLE_EQ(materials[2]->opacity(), 0.8);
    // Three channels become one number; 0.6 equals the mean of 0.3, 0.6 and 0.9.
    EXPECT_DOUBLE_EQ(materials[2]->reflectivity(), 0.6);
    EXPECT_EQ(materials[2]->name(), L"faint");
}

// Which UV slots each UV set feeds: by the sets the node's textures name, else set 0 for the
// colour map and set 1 for the dirt map.
TEST(FBXDecoder, UVSetsFeedTheSlotsTheirTexturesName) {
    Library library;
    // The array length is fixed at 14, two numbers for each of the 7 polygon corners of the test
    // mesh, so values must have exactly that many.
    const auto uvSet = [](int index, const std::string& name, const std::string& values) {
        return "\t\tLayerElementUV: " + std::to_string(index) + " {\n\t\t\tName: \"" + name +
               "\"\n\t\t\tMappingInformationType: \"ByPolygonVertex\"\n\t\t\tReferenceInformationType: "
               "\"Direct\"\n\t\t\tUV: *14 {\n\t\t\t\ta: " +
               values + "\n\t\t\t}\n\t\t}\n";
    };
    // Each set repeats one number, 0 in the first and 1 in the second, so the first u of a slot
    // tells which set fed it.
    const std::string sets =
        uvSet(0, "first", "0,0,0,0,0,0,0,0,0,0,0,0,0,0") + uvSet(1, "second", "1,1,1,1,1,1,1,1,1,1,1,1,1,1");
    // The UVSet property ties the texture to the second set by name, not by index.
    const std::string texture = "\tTexture: 10, \"Texture::t\", \"\" {\n\t\tFileName: \"t.png\"\n\t\tProperties70:  {\n"
                                "\t\t\tP: \"UVSet\", \"KString\", \"\", \"\", \"second\"\n\t\t}\n\t}\n";
    struct Case {
        const char* name;
        std::string extraObjects;
        std::string extraConnections;
        // Slot 0 belongs to the colour map and slot 2 to the dirt map.
        std::vector<double> slot0First, slot2First; // the first u of each slot; empty: slot unfed
    };
    // Without textures the default order applies, so slot 0 shows 0 and slot 2 shows 1. Once the
    // diffuse texture names the second set, that set feeds slot 0 as well and both show 1.
    const std::vector<Case> cases = {
        {"no textures", "", "", {0}, {1}},
        {"diffuse texture naming the second set",
         material(300, "m") + texture,
         oo(300, 1) + "\tC: \"OP\",10,300, \"DiffuseColor\"\n",
         {1},
         {1}},
    };
    const std::string pixel = "\x10\x20\x30";
    // The key is the folder of model/a.fbx joined with the texture's file name; without this entry
    // the texture would not resolve and its material would be replaced by the default.
    const auto map = makeResolveMap({{L"model/t.png", rawTextureURI(pixel)}});
    for (const Case& c : cases) {
        const Decoded decoded = decodeFBX(asciiFile("", model(1, "a") + mesh(100, "m", sets) + c.extraObjects,
                                                    oo(1, 0) + oo(100, 1) + c.extraConnections),
                                          L"", L"model/a.fbx", map.get());
        ASSERT_TRUE(decoded.geometry) << c.name << ": " << decoded.error;
        const auto& m = *decoded.geometry->getMeshes().at(0);
        for (const auto& [slot, expected] : {std::pair{0u, c.slot0First}, std::pair{2u, c.slot2First}}) {
            // A slot beyond the mesh's set count is treated as empty, so getUVCoords is not asked
            // for a set that does not exist.
            const std::vector<double> uvs = slot < m.getUVSetsCount() ? m.getUVCoords(slot) : std::vector<double>{};
            ASSERT_EQ(uvs.size(), expected.empty() ? 0u : 14u) << c.name << " slot " << slot;
            if (!expected.empty()) {
                EXPECT_EQ(uvs[0], expected[0]) << c.name << " slot " << slot;
                // Face 0 is the square, so all four of its corners must have UVs.
                EXPECT_EQ(m.getFaceUVCount(0, slot), 4u) << c.name << " slot " << slot;
            }
        }
    }
}

// A texture resolves next to the FBX file by its path, else by its file name; a texture that
// resolves neither way fails its material, which falls back to the default with a warning.
TEST(FBXDecoder, TexturesResolveByPathThenByName) {
    Library library;
    const std::string pixel = "\x10\x20\x30";
    const std::wstring texture = rawTextureURI(pixel);
    const std::string objects = model(1, "a") + mesh(100) + material(300, "wood") + material(301, "red") +
                                "\tTexture: 10, \"Texture::t\", \"\" {\n\t\tFileName: \"tex/wood.jpg\"\n\t}\n";
    // An OP line connects an object to a named property of its parent, here texture 10 to the
    // DiffuseColor of material 300. An OO line would connect the objects without saying which
    // property is meant.
    const std::string text = asciiFile(
        "", objects, oo(1, 0) + oo(100, 1) + oo(300, 1) + oo(301, 1) + "\tC: \"OP\",10,300, \"DiffuseColor\"\n");
    struct Case {
        const char* name;
        std::vector<std::pair<std::wstring, std::wstring>> entries;
        std::wstring materials; // names and "+" for a valid diffuse map
        std::wstring warningStart;
    };
    // The texture names tex/wood.jpg and the asset lies in models, so the path lookup asks for
    // models/tex/wood.jpg and the name lookup for models/wood.jpg. In the last case just the wood
    // material is replaced; red has no texture and keeps its name and place.
    const std::vector<Case> cases = {
        {"by path", {{L"models/tex/wood.jpg", texture}}, L"wood+ red", L""},
        {"by file name", {{L"models/wood.jpg", texture}}, L"wood+ red", L""},
        {"unresolvable", {}, L"TownforgeMaterial red", L"caught exception while processing effect 'wood (id: 300)': "},
    };
    for (const Case& c : cases) {
        const auto map = makeResolveMap(c.entries);
        const Decoded decoded = decodeFBX(text, L"", L"models/house.fbx", map.get());
        ASSERT_TRUE(decoded.geometry) << c.name << ": " << decoded.error;
        std::wstring names;
        for (const auto& m : decoded.geometry->getMeshes().at(0)->getMaterials()) {
            // The array may be empty and its entry null, so the condition below tests both before
            // it calls isValid.
            const auto& maps = m->getTextureArray(L"diffuseMap");
            names += (names.empty() ? L"" : L" ") + m->name() +
                     (!maps.empty() && maps[0] && maps[0]->isValid() ? L"+" : L"");
        }
        EXPECT_EQ(names, c.materials) << c.name;
        // Compares the start alone, so the reason that follows the material's name may be worded
        // freely.
        EXPECT_EQ(decoded.warnings.substr(0, c.warningStart.size()), c.warningStart) << c.name;
    }
}

// Checks where each kind of trouble surfaces: in the error text, in the caller's warnings or in
// the log. It also checks that decoding leaves no new folder in the temporary directory.
TEST(FBXDecoder, FailuresAndWarningsReachTheCaller) {
    Library library;
    testsupport::CapturingLogHandler log;
    const std::filesystem::path temp = std::filesystem::temp_directory_path();
    // Counts the entries of the temporary directory named as four groups of four hexadecimal
    // digits. The count is taken before the first decode and again at the end, and the two must
    // agree.
    const auto folders = [&] {
        std::size_t n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(temp))
            n += std::regex_match(entry.path().filename().string(),
                                  std::regex("[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}"));
        return n;
    };
    const std::size_t before = folders();

    const Decoded plain = decodeFBX("hello world");
    EXPECT_EQ(plain.error, "FBXDecoder exception occurred: 'FBXDecoder: An error occurred during file "
                           "initialization: not an FBX file'; uri = model/a.fbx");
    // Kept in a local so that begin and end belong to the same container. The count of 1 demands
    // that the failure is logged exactly once.
    const auto messages = log.messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(),
                         L"FBXDecoder: An error occurred during file initialization: not an FBX file"),
              1);
    // Warnings held before the call are quoted in the error when the file cannot be opened as FBX,
    // unlike a successful decode, which replaces them.
    const Decoded withWarnings = decodeFBX("hello world", L"earlier");
    EXPECT_NE(withWarnings.error.find("'; fbx warnings: 'earlier'; uri = "), std::string::npos) << withWarnings.error;

    // A wrong array kind fails the import: the warning, then the core refuses the geometry
    // without meshes.
    const Decoded broken =
        decodeFBX(asciiFile("", "\tGeometry: 9, \"Geometry::g\", \"Mesh\" {\n\t\tVertices: \"x\"\n\t}\n", ""));
    EXPECT_EQ(broken.error, "MOXX geometry violation: geometry must at least contain one mesh");
    EXPECT_TRUE(logged(log, L"FBX decoder: import failed: FBX: Geometry 9 'g': Vertices is no number array"));

    // A query is dropped before decoding, with one warning.
    log.clear();
    const Decoded queried =
        decodeFBX(asciiFile("", model(1, "a") + mesh(100), oo(1, 0) + oo(100, 1)), L"", L"file:/model/a.fbx?x=1");
    ASSERT_TRUE(queried.geometry) << queried.error;
    const auto queryMessages = log.messages();
    EXPECT_EQ(std::count(queryMessages.begin(), queryMessages.end(),
                         L"FBX decoder removed query from URI prior to decoding."),
              1);

    // Embedded media: one warning, no texture, no folder.
    const std::string embedded = model(1, "a") + mesh(100) + material(300, "m", "phong") +
                                 "\tTexture: 10, \"Texture::t\", \"\" {\n\t\tFileName: \"C:/media/wood.jpg\"\n\t}\n"
                                 "\tVideo: 20, \"Video::v\", \"Clip\" {\n\t\tContent: \"aGVsbG8=\"\n\t}\n";
    // The video with the embedded content hangs under the texture, and the texture under the
    // material's colour. The material survives without a diffuse map, and the caller gets a
    // warning instead of an error.
    const Decoded media = decodeFBX(asciiFile(
        "", embedded, oo(1, 0) + oo(100, 1) + oo(300, 1) + oo(20, 10) + "\tC: \"OP\",10,300, \"DiffuseColor\"\n"));
    ASSERT_TRUE(media.geometry) << media.error;
    EXPECT_EQ(media.warnings,
              L"The File 'model/a.fbx' contains embedded textures. Embedded textures are not supported and ignored.\n");
    EXPECT_EQ(describe(media.geometry->getMeshes().at(0)->getMaterials()).find(L"diffuseMap"), std::wstring::npos);
    EXPECT_EQ(folders(), before);
}

// Decoders share nothing: eight threads decoding different files at once get what one thread gets.
TEST(FBXDecoder, ConcurrentDecodesEqualSingleDecodes) {
    Library library;
    std::vector<std::string> files;
    // File i has i + 1 nodes that share one mesh, with node n moved to (i, n, 0) and a material
    // named after i. The descriptions therefore all differ, and a result that strays from one
    // decode into another cannot go unnoticed.
    for (int i = 0; i < 8; ++i) {
        std::string objects, connections;
        for (int n = 0; n <= i; ++n) {
            objects += model(1 + n, "n" + std::to_string(n), "Mesh",
                             "\t\t\tP: \"Lcl Translation\", \"Lcl Translation\", \"\", \"A\"," + std::to_string(i) +
                                 "," + std::to_string(n) + ",0\n");
            connections += oo(1 + n, 0) + oo(100, 1 + n);
        }
        files.push_back(
            asciiFile("", objects + mesh(100) + material(300, "m" + std::to_string(i)), connections + oo(300, 1)));
    }
    // The reference results are computed on this thread before any other thread starts.
    std::vector<std::wstring> expected;
    for (const std::string& f : files) {
        const Decoded d = decodeFBX(f);
        ASSERT_TRUE(d.geometry) << d.error;
        expected.push_back(describe(*d.geometry) + d.warnings);
    }
    // Sized in advance, so each thread writes to its own element and the vector never reallocates
    // while they run.
    std::vector<std::wstring> got(files.size());
    std::vector<std::thread> threads;
    // The index is captured by value, because the loop changes it while the threads are already
    // running; the rest is captured by reference.
    for (std::size_t i = 0; i < files.size(); ++i)
        threads.emplace_back([&, i] {
            for (int round = 0; round < 4; ++round) {
                const Decoded d = decodeFBX(files[i]);
                got[i] = d.geometry ? describe(*d.geometry) + d.warnings : L"error";
                // Stops at the first difference so that the wrong text stays in got; a later
                // correct round would overwrite it.
                if (got[i] != expected[i])
                    return;
            }
        });
    // All threads must have ended before got is read and before the vectors they refer to go out
    // of scope.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(got, expected);
}

// Checks the factory's registration, its texts and the URIs it accepts.
TEST(FBXDecoder, TheFactoryIsRegistered) {
    StartedCodecs started;
    const auto* factory = FBXDecoderFactory::getInstance();
    // Fatal, because the lines below dereference the pointer.
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->getID(), L"com.vorn.mox.codecs.FBXDecoder");
    EXPECT_EQ(factory->getName(), L"FBX Decoder");
    EXPECT_EQ(factory->getDescription(), L"Decodes geometry in the FBX format.");
    // The upper-case extension shows that the match ignores case.
    EXPECT_TRUE(factory->canHandleURI(moxx::URI::create(L"file:/x/house.FBX")));
}

} // namespace

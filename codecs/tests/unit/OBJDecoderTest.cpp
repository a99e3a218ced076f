/*
 * Decodes small OBJ texts held in memory and compares the outcome with text written out by hand. A
 * table of cases runs through decodeOBJ, and each row expects either an error message or the
 * description of the built meshes with the start of the warnings. Two further tests look at
 * material libraries: one that the resolve map supplies and one that cannot be found.
 */
#include "DecoderSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace codecstest;

// A row with an error is checked for that message alone; its meshes and warnings are not looked
// at.
struct Case {
    const char* name;
    std::string text;
    std::wstring meshes; // describe() of the geometry, or empty when error is set
    std::string error;
    std::wstring warnings;
};

// The strings here are built in the order of their definition, so TRIANGLE has to stay above
// THREE_EACH and PLAIN above CASES, which use them.
const std::string TRIANGLE = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
// The three normals point along z, y and x in that order, so a mixed up normal index shows in the
// described numbers.
const std::string THREE_EACH = TRIANGLE + "vt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 1\nvn 0 1 0\nvn 1 0 0\n";
// In a description the brackets hold the group name, then come the coordinates, and after each bar
// one face with its indices counted from 0 and its material slot.
const std::wstring PLAIN = L"[] v=0 0 0 1 0 0 0 1 0 | f 0 1 2 m0:TownforgeMaterial\n";

// Vertices are renumbered in the order in which the faces first use them: with five vertices, "f
// -1 -2 -3" takes 5, 4 and 3, which become 0, 1 and 2. An index below 1 counts back from the
// vertices read so far, as index + count + 1. With three vertices, index 0 therefore becomes 4 and
// is refused, and -2147483648 becomes -2147483644. A bad vertex index is an error, while a bad UV
// or normal index is dropped with a warning.
const std::vector<Case> CASES = {
    // The mesh builder refuses a mesh without faces; a group after the last face adds none.
    {"empty", "", L"", "MOXX mesh violation: mesh must contain one face at least", L""},
    {"trailing group", TRIANGLE + "f 1 2 3\ng trailing\n", PLAIN, "", L""},
    {"all three kinds", THREE_EACH + "f 1/1/1 2/2/2 3/3/3\n",
     L"[] v=0 0 0 1 0 0 0 1 0 vt=0 0 1 0 0 1 vn=0 0 1 0 1 0 1 0 0 | f 0 1 2 t 0 1 2 n 0 1 2 m0:TownforgeMaterial\n", "",
     L""},
    {"normals without uvs", THREE_EACH + "f 1//3 2//1 3//2\n",
     L"[] v=0 0 0 1 0 0 0 1 0 vn=1 0 0 0 0 1 0 1 0 | f 0 1 2 n 0 1 2 m0:TownforgeMaterial\n", "", L""},
    {"relative indices", "v 1 0 0\nv 2 0 0\nv 3 0 0\nv 4 0 0\nv 5 0 0\nf -1 -2 -3\n",
     L"[] v=5 0 0 4 0 0 3 0 0 | f 0 1 2 m0:TownforgeMaterial\n", "", L""},
    {"index 0", TRIANGLE + "f 0 1 2\n", L"", "OBJ Decoder: detected invalid vertex index 4 in face statement: 0 1 2",
     L""},
    {"forward reference", "v 0 0 0\nf 1 2 3\nv 1 0 0\nv 0 1 0\n", L"",
     "OBJ Decoder: detected invalid vertex index 2 in face statement: 1 2 3", L""},
    // 64-bit arithmetic: the most negative index does not wrap into a valid one.
    {"most negative index", TRIANGLE + "f -2147483648 1 2\n", L"",
     "OBJ Decoder: detected invalid vertex index -2147483644 in face statement: -2147483648 1 2", L""},
    {"dropped uv indices", TRIANGLE + "vt 0 0\nvt 1 1\nf 1/9 2/9 3/9\nf 1/1 2/2 3/1\n",
     L"[] v=0 0 0 1 0 0 0 1 0 vt=0 0 1 1 | f 0 1 2 m0:TownforgeMaterial | f 0 1 2 t 0 1 0 m0:TownforgeMaterial\n", "",
     L"OBJ Decoder: dropped at least one invalid UV index.\n"},
    // Some corners with and some without texture coordinates: the mesh builder refuses the face.
    {"partly dropped uv indices", TRIANGLE + "vt 0 0\nf 1/9 2/9 3/1\n", L"",
     "MOXX mesh violation: uv set 0 index count mismatch!", L""},
    {"dropped normal index", TRIANGLE + "f 1//4 2 3\n", PLAIN, "",
     L"OBJ Decoder: dropped at least one invalid vertex normal index.\n"},
    {"fourth slot", TRIANGLE + "f 1/2/3/4 2 3\n", L"", "OBJ Decoder: syntax error in face list", L""},
    {"invalid index token", TRIANGLE + "f 1 --2 3\n", L"", "OBJ Decoder:: detected invalid index --2", L""},
    // Faces go to the mesh builder as they are; it keeps a one-corner face and refuses an empty one.
    {"decimal point ends the face", TRIANGLE + "f 1.0 2 3\n", L"[] v=0 0 0 | f 0 m0:TownforgeMaterial\n", "", L""},
    {"two numbers", "v 1 2\n", L"", "illegal format", L""},
    {"six numbers", "v 1 2 3 4 5 6\nv 0 0 0\nv 0 1 0\nf 1 2 3\n",
     L"[] v=1 2 3 0 0 0 0 1 0 | f 0 1 2 m0:TownforgeMaterial\n", "", L""},
    {"continued line", "v 0 0 \\\n0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", PLAIN, "", L""},
    {"continued without blank", "v 0 0\\\n0\n", L"", "illegal format", L""},
    {"not a number", "v 0 0 x\n", L"", "bad lexical cast: source type value could not be interpreted as target", L""},
    {"comma decimal", "v 0,5 0 0\n", L"", "bad lexical cast: source type value could not be interpreted as target",
     L""},
    // Non-finite numbers and numbers beyond the float range name their line (blank lines counted).
    {"nan vertex", "v 0 0 0\n\nv nan 0 0\n", L"",
     "OBJ Decoder: coordinate 'nan' in line 3 is not a finite number within the float range", L""},
    {"infinite normal", TRIANGLE + "vn 0 -inf 0\n", L"",
     "OBJ Decoder: coordinate '-inf' in line 4 is not a finite number within the float range", L""},
    {"texture coordinate beyond float", "# c\nvt 0 1e308\n", L"",
     "OBJ Decoder: coordinate '1e308' in line 2 is not a finite number within the float range", L""},
    {"continued nan", "v 0 0 \\\n0\nv 0 \\\nNaN 0", L"",
     "OBJ Decoder: coordinate 'NaN' in line 4 is not a finite number within the float range", L""},
    {"ignored statements", TRIANGLE + "# f 1 2 3\ns 1\no thing\nl 1 2\nvp 0.5 0.5\nf 1 2 3\n", PLAIN, "", L""},
    {"object named f", TRIANGLE + "f 1 2 3\no f\n", L"",
     "MOXX mesh violation: faces with zero vertex indices are not allowed", L""},
    {"lone usemtl takes the next word", TRIANGLE + "usemtl\nred f 1 2 3\n",
     L"[] v=0 0 0 1 0 0 0 1 0 | f 0 1 2 m0:TownforgeMaterial\n", "", L""},
    {"group names", TRIANGLE + "g my part #2\nf 1 2 3\ng\ng first\ng second\nf 3 2 1\n",
     L"[my_part__2] v=0 0 0 1 0 0 0 1 0 | f 0 1 2 m0:TownforgeMaterial\n"
     L"[second] v=0 1 0 1 0 0 0 0 0 | f 0 1 2 m0:TownforgeMaterial\n",
     "", L"OBJ Reader: missing or empty argument to obj group tag, tag is ignored.\n"},
    {"group name bytes above 127", TRIANGLE + "g h\xc3\xa4us\nf 1 2 3\n",
     L"[h__us] v=0 0 0 1 0 0 0 1 0 | f 0 1 2 m0:TownforgeMaterial\n", "", L""},
    {"CR LF lines", "v 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\ng a\r\nf 1 2 3\r\n",
     L"[a] v=0 0 0 1 0 0 0 1 0 | f 0 1 2 m0:TownforgeMaterial\n", "", L""},
};

TEST(OBJDecoder, StatementsReadWordByWord) {
    Library library;
    for (const Case& c : CASES) {
        const Decoded decoded = decodeOBJ(c.text);
        // A successful decode has an empty error, so this one comparison also catches an
        // unexpected failure.
        EXPECT_EQ(decoded.error, c.error) << c.name;
        if (!c.error.empty())
            continue;
        // The geometry is dereferenced below, so a missing one has to end the test here.
        ASSERT_TRUE(decoded.geometry) << c.name;
        if (!c.meshes.empty()) {
            EXPECT_EQ(describe(*decoded.geometry), c.meshes) << c.name;
        }
        // Only the beginning is compared; a row without expected warnings accepts whatever text
        // there is.
        EXPECT_EQ(decoded.warnings.substr(0, c.warnings.size()), c.warnings) << c.name;
    }
}

// Follows a material from its name in the OBJ text through the library to the slot in the mesh.
TEST(OBJDecoder, MaterialsComeFromTheLibraryTheFileNames) {
    Library library;
    codecs::registerFactories(*moxx::ExtensionManager::instance(), codecs::registrationList());
    // The second name holds the two UTF-8 bytes of one letter. Material names are decoded to that
    // letter, whereas a group name gets an underscore for each such byte, as the table above
    // shows.
    const std::string mtl = "newmtl red\nKd 1 0 0\nnewmtl h\xc3\xa4us\nKd 0 0 1\n";
    // The key starts with model/ although the OBJ text says lib/m.mtl: the reference is resolved
    // against the folder of the OBJ file.
    const auto map = makeResolveMap({{L"model/lib/m.mtl", memoryURI(mtl, L".mtl")}});
    // The first face comes before any usemtl and takes slot 0, red takes slot 1, and the unknown
    // name takes slot 2 with the default material instead of sharing slot 0.
    const std::string obj = TRIANGLE + "mtllib lib/m.mtl\nf 1 2 3\nusemtl red\nf 1 2 3\nusemtl missing\nf 1 2 3\n"
                                       "g second\nusemtl red\nf 1 2 3\nusemtl h\xc3\xa4us\nf 3 2 1\n";
    const Decoded decoded = decodeOBJ(obj, map.get());
    ASSERT_TRUE(decoded.geometry) << decoded.error;
    // A usemtl with an unknown name is no reason for a warning; only a library that cannot be read
    // is.
    EXPECT_EQ(decoded.warnings, L"");
    const auto& meshes = decoded.geometry->getMeshes();
    // The meshes are indexed below, so a wrong count must stop the test.
    ASSERT_EQ(meshes.size(), 2u);
    // Two groups using the same material each have it as their own index 0 and 1 in order of use.
    EXPECT_EQ(meshes[0]->getFaceMaterialIndices(), (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(meshes[1]->getFaceMaterialIndices(), (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(meshes[1]->getMaterials().at(0)->name(), L"red");
    // Kd of the library arrives as the diffuse colour.
    EXPECT_EQ(meshes[1]->getMaterials().at(0)->diffuseColor(), (std::vector<double>{1, 0, 0}));
    EXPECT_EQ(meshes[1]->getMaterials().at(1)->name(), L"h\u00e4us");
    EXPECT_EQ(meshes[0]->getMaterials().at(1)->name(), L"red");
    EXPECT_EQ(meshes[0]->getMaterials().at(2)->name(), L"TownforgeMaterial");
}

// The decode must still succeed, with the default material in place of the one that could not be
// loaded.
TEST(OBJDecoder, AMissingLibraryIsAWarning) {
    Library library;
    codecs::registerFactories(*moxx::ExtensionManager::instance(), codecs::registrationList());
    const Decoded decoded = decodeOBJ(TRIANGLE + "mtllib none.mtl\nusemtl red\nf 1 2 3\n");
    ASSERT_TRUE(decoded.geometry) << decoded.error;
    // rfind with position 0 finds the text only at the very start, so this tests a prefix and
    // leaves the wording of the resolve error open.
    EXPECT_EQ(decoded.warnings.rfind(L"Could not resolve material 'model/none.mtl' - error '", 0), 0u)
        << narrow(decoded.warnings);
    EXPECT_EQ(decoded.geometry->getMeshes()[0]->getMaterials().at(0)->name(), L"TownforgeMaterial");
}

} // namespace

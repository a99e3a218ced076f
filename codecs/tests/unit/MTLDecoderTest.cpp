/*
 * Decodes material libraries given as text and compares a one-line description of each material,
 * the error message and the start of the warnings. A table covers statements, texture options,
 * names and malformed input. A second test repeats a small material and a small OBJ mesh while the
 * global locale uses a decimal comma. Textures come from memory through a resolve map, so no image
 * files are needed.
 */
#include "DecoderSupport.h"

#include <gtest/gtest.h>

#include <locale>

namespace {

using namespace codecstest;

// One library text with its expected outcome. When error is set, materials and warnings are not
// compared; warnings holds only the beginning of the expected text.
struct Case {
    const char* name;
    std::string text;
    std::wstring materials;
    std::string error;
    std::wstring warnings;
};

const std::string PIXEL = "\x10\x20\x30";
// How a material looks when no statement changed it.
const std::wstring DEFAULTS = L"Ka 0 0 0 Kd 1 1 1 Ks 0 0 0 Ns 1 d 1";

TEST(MTLDecoder, StatementsReadWordByWord) {
    Library library;
    const std::wstring texture = rawTextureURI(PIXEL);
    // The keys carry the "lib/" that the decoder puts in front of a name, so "wall.png" is looked
    // up as "lib/wall.png". A name missing here, such as none.png, leads to the warning case.
    const auto map =
        makeResolveMap({{L"lib/wall.png", texture}, {L"lib/normal.png", texture}, {L"lib/my wall.png", texture}});
    // Several results are easy to misread. A texture turns a black colour white, so that Kd 0 0 0
    // with map_Kd gives 1 1 1, but 0.5 0 0 is kept. Tr 0.25 gives the same opacity as d 0.25, with
    // no inversion. A bad number after -s fails the whole decode, while one in Ks ends the reading
    // quietly: 0.5 is kept and the next material never appears.
    const std::vector<Case> cases = {
        {"two materials", "newmtl a\nKd 0.5 0 0\nnewmtl b\nKa 0.1 0.2 0.3\n",
         L"a: Ka 0 0 0 Kd 0.5 0 0 Ks 0 0 0 Ns 1 d 1\nb: Ka 0.1 0.2 0.3 Kd 1 1 1 Ks 0 0 0 Ns 1 d 1\n", "", L""},
        {"scaled texture, black colour made white", "newmtl a\nKd 0 0 0\nmap_Kd -s 2 2 wall.png\n",
         L"a: Ka 0 0 0 Kd 1 1 1 Ks 0 0 0 Ns 1 d 1 diffuseMap\n", "", L""},
        {"dark colour kept when not black", "newmtl a\nKd 0.5 0 0\nmap_Kd wall.png\n",
         L"a: Ka 0 0 0 Kd 0.5 0 0 Ks 0 0 0 Ns 1 d 1 diffuseMap\n", "", L""},
        {"inner blanks in a file name", "newmtl a\nmap_Ks my wall.png  \r\n",
         L"a: Ka 0 0 0 Kd 1 1 1 Ks 1 1 1 Ns 1 d 1 specularMap\n", "", L""},
        {"other options belong to the name", "newmtl a\nmap_d -o 0 0 wall.png\n", L"a: " + DEFAULTS + L"\n", "",
         L"Could not resolve texture 'lib/-o 0 0 wall.png' - error '"},
        {"scale without v", "newmtl a\nmap_Kd -s 2 wall.png\n", L"",
         "MTL parsing error: expected texture scaling factor v", L""},
        {"scale without u", "newmtl a\nmap_Kd -s\n", L"", "MTL parsing error: expected texture scaling factor u", L""},
        {"scale not a number", "newmtl a\nmap_Kd -s x 2 wall.png\n", L"", "invalid stod argument", L""},
        {"one-character name", "newmtl a\nmap_Kd w\n", L"", "parsing error: expected filename", L""},
        {"bump", "newmtl a\nbump -bm 0.5 normal.png\n", L"a: " + DEFAULTS + L" bumpMap\n", "", L""},
        {"bump without value", "newmtl a\nbump -bm\n", L"", "MTL parsing error: expected bump scaling factor", L""},
        {"d and Tr", "newmtl a\nd 0.25\nnewmtl b\nTr 0.25\n",
         L"a: Ka 0 0 0 Kd 1 1 1 Ks 0 0 0 Ns 1 d 0.25\nb: Ka 0 0 0 Kd 1 1 1 Ks 0 0 0 Ns 1 d 0.25\n", "", L""},
        {"unresolvable texture", "newmtl a\nmap_Kd none.png\n", L"a: " + DEFAULTS + L"\n", "",
         L"Could not resolve texture 'lib/none.png' - error '"},
        {"comment with keywords", "newmtl a\n# the Kd 0 0 0 below\nNs 20\n",
         L"a: Ka 0 0 0 Kd 1 1 1 Ks 0 0 0 Ns 20 d 1\n", "", L""},
        {"trailing keyword runs", "newmtl a\nillum 2 Ns 7 Ni 1.5\n", L"a: Ka 0 0 0 Kd 1 1 1 Ks 0 0 0 Ns 7 d 1\n", "",
         L""},
        {"malformed number ends quietly", "newmtl a\nKs 0.5 x 1\nnewmtl b\n",
         L"a: Ka 0 0 0 Kd 1 1 1 Ks 0.5 0 0 Ns 1 d 1\n", "", L""},
        {"statement before newmtl is dropped", "Kd 0.5 0.5 0.5\nnewmtl a\n", L"a: " + DEFAULTS + L"\n", "", L""},
        {"name on the next line", "newmtl\nnamed\nNs 3\n", L"named: Ka 0 0 0 Kd 1 1 1 Ks 0 0 0 Ns 3 d 1\n", "", L""},
        {"UTF-8 name", "newmtl h\xc3\xa4us\n", L"h\u00e4us: " + DEFAULTS + L"\n", "", L""},
        {"comma decimal is no number", "newmtl a\nNs 1,5\n", L"a: Ka 0 0 0 Kd 1 1 1 Ks 0 0 0 Ns 1 d 1\n", "", L""},
        {"CR LF", "newmtl a\r\nNs 4\r\nmap_Kd wall.png\r\n", L"a: Ka 0 0 0 Kd 1 1 1 Ks 0 0 0 Ns 4 d 1 diffuseMap\n", "",
         L""},
    };
    // The checks do not abort the loop, so one run reports every failing case by its name.
    for (const Case& c : cases) {
        const DecodedMaterials decoded = decodeMTL(c.text, map.get());
        EXPECT_EQ(decoded.error, c.error) << c.name;
        if (!c.error.empty())
            continue;
        EXPECT_EQ(describe(decoded.materials), c.materials) << c.name;
        // Only as many characters as expected are compared, because the resolver's own message
        // follows the opening quote. An empty expectation therefore matches any warnings.
        EXPECT_EQ(decoded.warnings.substr(0, c.warnings.size()), c.warnings)
            << c.name << " " << narrow(decoded.warnings);
    }
}

// Only the decimal point changes. A stream that took up this locale would read "0.5" as 0 and stop
// at the point.
struct CommaNumbers : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

// A host that switched the global locale to a comma-decimal one still reads the C-locale text.
TEST(MTLDecoder, NumbersReadTheSameInACommaDecimalHost) {
    Library library;
    // The new locale owns the facet and deletes it. The call returns the former global locale,
    // which is needed to restore it.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaNumbers));
    const DecodedMaterials materials = decodeMTL("newmtl a\nKd 0.5 0.25 1\nNs 2.5\n");
    const Decoded geometry = decodeOBJ("v 0.5 0 0\nv 1 0 0\nv 0 1.5 0\nf 1 2 3\n");
    // Restored before the first check, because a failing ASSERT leaves the test at once and the
    // comma would then reach later tests and the formatting in describe.
    std::locale::global(previous);
    EXPECT_EQ(describe(materials.materials), L"a: Ka 0 0 0 Kd 0.5 0.25 1 Ks 0 0 0 Ns 2.5 d 1\n");
    ASSERT_TRUE(geometry.geometry) << geometry.error;
    // The three vertices come back as one flat list, x, y and z in turn.
    EXPECT_EQ(geometry.geometry->getMeshes()[0]->getVertexCoords(),
              (std::vector<double>{0.5, 0, 0, 1, 0, 0, 0, 1.5, 0}));
}

} // namespace

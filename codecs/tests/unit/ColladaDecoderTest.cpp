#include "ColladaSupport.h"

#include "collada/DocumentEncodingConversion.h"
#include "testsupport/CapturingLogHandler.h"
#include "util/common/StringUtils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::literals;

using namespace codecstest;

const std::string TRIANGLE = triangleScene();

// The text with the first `from` at or after `start` replaced by `to`; a `from` not found fails the test.
std::string replacedOnce(std::string text, const std::string& from, const std::string& to, std::size_t start = 0) {
    const std::size_t at = text.find(from, start);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// A document the decoder refuses before loading, and the problem its message names.
struct Refused {
    const char* name;
    std::string document;
    std::string problem;
};

void expectRefused(const std::vector<Refused>& cases) {
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = decodeDAE(c.document);
        EXPECT_EQ(d.geometry, nullptr);
        EXPECT_NE(d.error.find("assets/model.dae': " + c.problem), std::string::npos) << d.error;
    }
}

struct Loaded {
    const char* name;
    std::string document;
};

void expectLoaded(const std::vector<Loaded>& cases) {
    for (const Loaded& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = decodeDAE(c.document);
        EXPECT_EQ(d.error, "");
        EXPECT_NE(d.geometry, nullptr);
    }
}

std::size_t countOf(const testsupport::CapturingLogHandler& log, const std::wstring& text) {
    const auto messages = log.messages();
    return static_cast<std::size_t>(std::count(messages.begin(), messages.end(), text));
}

struct NamedDocument {
    const char* name;
    std::string document;
};

// Each document decodes without an error to the reference's geometry.
void expectGeometryOf(const Decoded& reference, const std::vector<NamedDocument>& documents) {
    for (const NamedDocument& c : documents) {
        SCOPED_TRACE(c.name);
        const Decoded d = decodeDAE(c.document);
        ASSERT_EQ(d.error, "");
        EXPECT_EQ(describe(*d.geometry), describe(*reference.geometry));
    }
}

TEST(ColladaDecoder, PlacesEachInstanceByItsNodes) {
    Library library;
    testsupport::CapturingLogHandler log;
    const Decoded d = decodeDAE(readFile(colladaFixture("placed-instances.dae")));
    ASSERT_EQ(d.error, "");
    // translate (1, 0, 0) over a child's scale 2: (1, 0, 0) + 2v; the second instance is untouched.
    EXPECT_EQ(
        describe(*d.geometry),
        L"[Block] v=1 0 0 3 0 0 3 2 0 1 2 0 1 0 2 3 0 2 | f 0 1 2 3 m0:Red | f 0 4 5 1 m0:Red | f 1 5 2 m0:Red\n"
        L"[Block] v=0 0 0 1 0 0 1 1 0 0 1 0 0 0 1 1 0 1 | f 0 1 2 3 m0:Red | f 0 4 5 1 m0:Red | f 1 5 2 m0:Red\n");
    EXPECT_EQ(d.geometry->getMeshes()[0]->getMaterials().size(), 1u);
    EXPECT_EQ(d.warnings, L"");
    EXPECT_TRUE(logged(log, L"detected collada version 1.4.x"));
    EXPECT_EQ(d.geometry->getURI()->getWideString(), L"assets/model.dae");
}

TEST(ColladaDecoder, TheVersionOnePointFiveTwinGivesTheSameGeometry) {
    Library library;
    testsupport::CapturingLogHandler log;
    const Decoded older = decodeDAE(readFile(colladaFixture("placed-instances.dae")));
    const Decoded newer = decodeDAE(readFile(colladaFixture("placed-instances-1.5.dae")));
    ASSERT_EQ(newer.error, "");
    ASSERT_EQ(older.error, "");
    EXPECT_EQ(describe(*newer.geometry), describe(*older.geometry));
    EXPECT_TRUE(logged(log, L"detected collada version 1.5.0"));
}

TEST(ColladaDecoder, AQueryIsRemovedFromTheKeyWithOneWarning) {
    Library library;
    testsupport::CapturingLogHandler log;
    const Decoded d = decodeDAE(colladaDocument(TRIANGLE), nullptr, L"file:/assets/model.dae?lod=1");
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(d.geometry->getMeshes().size(), 1u);
    EXPECT_EQ(d.geometry->getURI()->getWideString(), L"file:/assets/model.dae");
    EXPECT_EQ(countOf(log, L"Collada decoder removed query from URI prior to decoding."), 1u);
}

// The caller's warnings stay; the decoder's follow them after one blank.
TEST(ColladaDecoder, WarningsAreAppendedToTheCallersText) {
    Library library;
    ColladaDecoder decoder;
    std::istringstream in(colladaDocument(TRIANGLE));
    std::vector<std::shared_ptr<moxx::Content>> results;
    std::wstring warnings = L"earlier\n";
    decoder.decode(results, in, nullptr, L"assets/model.dae", nullptr, warnings);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(warnings, L"earlier\n detected face material inconsistency, skipping face material with id 0\n");
}

TEST(ColladaDecoder, TextWithoutACOLLADARootFailsOnTheVersion) {
    Library library;
    // Also when such text would stop the parser part-way: it is never a COLLADA document's.
    for (const std::string& text :
         std::vector<std::string>{"hello", "<foo/>", "", "<foo>", std::string("<foo/>\0", 7)}) {
        const Decoded d = decodeDAE(text);
        EXPECT_EQ(d.geometry, nullptr) << text;
        EXPECT_EQ(d.error.rfind("ColladaDecoder exception occurred: '", 0), 0u) << d.error;
        EXPECT_NE(d.error.find("cannot read COLLADA files other than versions 1.4.x and 1.5.0"), std::string::npos)
            << d.error;
        EXPECT_EQ(d.error.substr(d.error.size() - std::string("'; uri = assets/model.dae").size()),
                  "'; uri = assets/model.dae")
            << d.error;
    }
}

// The loader sizes an array's buffer by its count before reading a value: an array without a
// count (the fuzzer's input, which made the loader copy past its buffer) and a count the
// document cannot hold are refused before loading.
TEST(ColladaDecoder, ArrayCountsTheDocumentCannotHoldAreRefusedBeforeLoading) {
    Library library;
    const Decoded fuzzed = decodeDAE(readFile(colladaFixture("fuzz-array-without-count.dae")));
    EXPECT_EQ(fuzzed.geometry, nullptr);
    EXPECT_NE(fuzzed.error.find("': array without a count"), std::string::npos) << fuzzed.error;

    std::string honest = readFile(colladaFixture("placed-instances.dae"));
    ASSERT_TRUE(decodeDAE(honest).error.empty());
    const std::size_t at = honest.find("<float_array");
    ASSERT_NE(at, std::string::npos);
    const std::size_t count = honest.find("count=\"", at) + 7;
    const std::string tooMany = std::to_string(honest.size());
    honest.replace(count, honest.find('"', count) - count, tooMany);
    const Decoded inflated = decodeDAE(honest);
    EXPECT_NE(inflated.error.find("': array count " + tooMany + " exceeds the document"), std::string::npos)
        << inflated.error;
}

// The loader also sizes a primitive's index lists by its count before reading an index: a few
// bytes asked for gigabytes. Counts are read as the parser reads them, and many counts, each
// within the document, that add up past it are refused too.
TEST(ColladaDecoder, PrimitiveCountsTheDocumentCannotHoldAreRefusedBeforeLoading) {
    Library library;
    const std::string honest = readFile(colladaFixture("placed-instances.dae"));
    const std::string triangles = "<triangles material=\"mat\" count=\"1\">";
    const std::string polylist = "<polylist material=\"mat\" count=\"2\">";
    ASSERT_NE(honest.find(triangles), std::string::npos);
    ASSERT_NE(honest.find(polylist), std::string::npos);
    const auto counted = [&](const std::string& triangleCount, const std::string& polygonCount) {
        std::string text = honest;
        text.replace(text.find(triangles), triangles.size(),
                     "<triangles material=\"mat\" count=\"" + triangleCount + "\">");
        text.replace(text.find(polylist), polylist.size(),
                     "<polylist material=\"mat\" count=\"" + polygonCount + "\">");
        return text;
    };
    const std::string third = std::to_string(honest.size() / 3);
    expectRefused({
        {"triangles", counted("99999999999", "2"), "primitive count 99999999999 exceeds the document"},
        {"polygons, padded and by reference", counted("1", " &#51;000000000"),
         "primitive count 3000000000 exceeds the document"},
        {"two thirds of the document", counted(third, third), "array and primitive counts add up to "},
    });
    EXPECT_EQ(decodeDAE(counted("1", "2")).error, "");
}

// Nested entities grow exponentially (ten levels of ten references: 10^10 copies from a few
// hundred bytes), and elements nested 10^5 deep reach the loaders' recursive trees: both are
// refused on the text, naming the asset and the limit.
TEST(ColladaDecoder, EntityDeclarationsAndDeepNestingAreRefusedBeforeLoading) {
    Library library;
    std::string entities = "<!ENTITY a0 \"lol\">";
    for (int level = 1; level <= 10; ++level) {
        entities += "<!ENTITY a" + std::to_string(level) + " \"";
        for (int k = 0; k < 10; ++k)
            entities += "&a" + std::to_string(level - 1) + ";";
        entities += "\">";
    }
    std::string laughs = colladaDocument(triangleScene());
    laughs.insert(laughs.find("<COLLADA"), "<!DOCTYPE COLLADA [" + entities + "]>\n");
    laughs.insert(laughs.find("</created>"), "&a10;");

    const auto nested = [](std::size_t levels) {
        // COLLADA, the scenes' library and the scene hold the nodes; the instance is one further.
        std::string scene = "<library_visual_scenes><visual_scene id=\"s\">";
        for (std::size_t k = 0; k + 4 < levels; ++k)
            scene += "<node>";
        scene += "<instance_geometry url=\"#g\"/>";
        for (std::size_t k = 0; k + 4 < levels; ++k)
            scene += "</node>";
        scene += "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#s\"/></scene>";
        return colladaDocument(meshLibrary("0 0 0 1 0 0 0 1 0", 3,
                                           "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" "
                                           "offset=\"0\"/><p>0 1 2</p></triangles>") +
                               scene);
    };
    const std::string prefix = "failed to load COLLADA file at URI '";
    struct Case {
        const char* name;
        std::string document;
        const char* problem;
    };
    const Case cases[] = {
        {"entities", laughs, "the document type declares entities"},
        {"one level past the limit", nested(257), "element nesting passes the limit of 256 levels"},
        {"10^5 levels", nested(100000), "element nesting passes the limit of 256 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded refused = decodeDAE(c.document);
        EXPECT_EQ(refused.geometry, nullptr);
        EXPECT_EQ(refused.error.rfind(prefix, 0), 0u) << refused.error;
        EXPECT_NE(refused.error.find("assets/model.dae"), std::string::npos) << refused.error;
        EXPECT_NE(refused.error.find(c.problem), std::string::npos) << refused.error;
    }
    // At the limit the instance loads; a document type without entities is read as before.
    const Decoded deepest = decodeDAE(nested(256));
    EXPECT_EQ(deepest.error, "");
    ASSERT_NE(deepest.geometry, nullptr);
    EXPECT_EQ(deepest.geometry->getMeshes().size(), 1u);
    std::string plainType = colladaDocument(triangleScene());
    plainType.insert(plainType.find("<COLLADA"), "<!DOCTYPE COLLADA>\n");
    EXPECT_EQ(decodeDAE(plainType).error, "");
}

// The checks read a document's bytes as ASCII markup. The loader's parser reads UTF-16 and UTF-32
// from a byte order mark or from the zero bytes around the first '<', and UTF-7 or another
// encoding from the declaration: such a document once hid a translate of 30 numbers from them,
// which then overflowed the loader's slots. It is converted to UTF-8 before every check, so the
// checks read what the loader reads; what cannot be converted is refused.
TEST(ColladaDecoder, DocumentsInOtherEncodingsAreConvertedToUtf8BeforeTheChecks) {
    Library library;
    const std::string declared = "encoding=\"utf-8\"";
    const std::string translate = "<translate>1 0 0</translate>";
    // Characters past ASCII and past 16 bits, so that the conversion has more to do than drop zeros.
    const std::string root = "<COLLADA ";
    const std::string comment = "<!-- caf\xC3\xA9 \xF0\x9D\x84\x9E -->";
    const std::string honest = replacedOnce(readFile(colladaFixture("placed-instances.dae")), root, comment + root);
    ASSERT_NE(honest.find(declared), std::string::npos);
    ASSERT_NE(honest.find(translate), std::string::npos);
    // UTF-8 to UTF-16 or UTF-32 in either byte order; the fixture's text is valid UTF-8.
    const auto encoded = [](const std::string& text, int unitBytes, bool bigEndian) {
        std::string wide;
        const auto put = [&](std::uint32_t unit) {
            for (int k = 0; k < unitBytes; ++k) {
                const int shift = 8 * (bigEndian ? unitBytes - 1 - k : k);
                wide.push_back(static_cast<char>((unit >> shift) & 0xFF));
            }
        };
        for (std::size_t i = 0; i < text.size();) {
            const auto lead = static_cast<unsigned char>(text[i]);
            const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
            for (int k = 1; k < length; ++k)
                code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            i += static_cast<std::size_t>(length);
            if (unitBytes == 2 && code > 0xFFFF) {
                put(0xD800 + ((code - 0x10000) >> 10));
                put(0xDC00 + ((code - 0x10000) & 0x3FF));
            } else {
                put(code);
            }
        }
        return wide;
    };
    const std::string utf16 = replacedOnce(honest, declared, "encoding=\"UTF-16\"");
    const std::string utf32 = replacedOnce(honest, declared, "encoding=\"UTF-32\"");
    const std::string utf7 =
        replacedOnce(replacedOnce(honest, declared, "encoding=\"UTF-7\""), comment, "<!-- caf+AOk- +2DTdHg- -->");

    const Decoded asWritten = decodeDAE(honest);
    ASSERT_EQ(asWritten.error, "");
    expectGeometryOf(asWritten, {
        {"UTF-16LE with a byte order mark", encoded("\xEF\xBB\xBF" + utf16, 2, false)},
        {"UTF-16BE without one", encoded(utf16, 2, true)},
        {"UTF-32BE with a byte order mark", encoded("\xEF\xBB\xBF" + utf32, 4, true)},
        {"UTF-32LE without one", encoded(utf32, 4, false)},
        {"UTF-7", utf7},
        {"UTF-8 with a byte order mark", "\xEF\xBB\xBF" + honest},
        {"ISO-8859-1",
         replacedOnce(replacedOnce(honest, declared, "encoding=\"ISO-8859-1\""), "caf\xC3\xA9", "caf\xE9")},
        {"windows-1252", replacedOnce(replacedOnce(honest, declared, "encoding='windows-1252'"),
                                      "caf\xC3\xA9 \xF0\x9D\x84\x9E", "caf\xE9 \x80")},
    });

    // The checks read the converted text: the translate that once overflowed is refused by them.
    std::string thirty = "<translate>1";
    for (int k = 1; k < 30; ++k)
        thirty += " 1";
    thirty += "</translate>";
    const std::string overflowing = replacedOnce(utf16, translate, thirty);
    std::string unpaired = encoded("\xEF\xBB\xBF" + utf16, 2, false);
    const std::size_t unpairedAt = encoded("\xEF\xBB\xBF" + utf16.substr(0, utf16.find(root)), 2, false).size();
    unpaired.insert(unpairedAt, "\x00\xDC"s);
    const std::string tooManyValues = "': <translate> holds more than 3 values";
    const struct {
        const char* name;
        std::string document;
        std::string problem;
    } refused[] = {
        {"UTF-16LE with a byte order mark", encoded("\xEF\xBB\xBF" + overflowing, 2, false), tooManyValues},
        {"UTF-16BE without one", encoded(overflowing, 2, true), tooManyValues},
        {"UTF-7 with its '<' encoded", replacedOnce(utf7, translate, "+ADw-" + thirty.substr(1)), tooManyValues},
        {"an unpaired surrogate", unpaired,
         "': the document is not valid UTF-16LE at byte " + std::to_string(unpairedAt)},
        {"an encoding iconv does not know", replacedOnce(honest, declared, "encoding=\"x-unheard-of\""),
         "': the document's encoding 'x-unheard-of' is not one the decoder can convert"},
        {"UTF-16 declared over 8-bit text", utf16,
         "': the document's declaration does not read the same in its encoding 'UTF-16'"},
        {"zero bytes in no known order", "\0\0<\0"s + honest,
         "': the document's encoding cannot be told from its first bytes"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const Decoded d = decodeDAE(c.document);
        EXPECT_EQ(d.geometry, nullptr);
        EXPECT_NE(d.error.find("assets/model.dae" + c.problem), std::string::npos) << d.error;
    }

    // The converted text is the UTF-8 original declaring UTF-8, held to the size limit.
    const std::string asUtf8 = replacedOnce(honest, declared, "encoding=\"UTF-8\"");
    std::string converted = encoded("\xEF\xBB\xBF" + utf16, 2, true);
    EXPECT_EQ(collada::convertToUtf8(converted, asUtf8.size()), std::nullopt);
    EXPECT_EQ(converted, asUtf8);
    std::string large = encoded(utf16, 2, false);
    EXPECT_EQ(collada::convertToUtf8(large, asUtf8.size() - 1),
              "the document converted to UTF-8 passes the limit of " + std::to_string(asUtf8.size() - 1) + " bytes");
}

// The checks read past a document type as the loader's parser does: a '[' inside its literal and
// blanks before the '>' that closes its internal subset once hid the whole document from them,
// and the loader followed the null input they refuse.
TEST(ColladaDecoder, TheDocumentTypeHidesNothingFromTheChecks) {
    Library library;
    const std::string fuzzed = readFile(colladaFixture("fuzz-primitive-without-vertex-input.dae"));
    const std::string honest = readFile(colladaFixture("placed-instances.dae"));
    const auto typed = [](std::string document, const std::string& type) {
        return document.insert(document.find("<COLLADA"), type + "\n");
    };
    for (const std::string type : {"<!DOCTYPE COLLADA SYSTEM \"[\">", "<!DOCTYPE COLLADA [ ] >",
                                   "<!DOCTYPE COLLADA [ <!-- ]> --> <?x ]>?> <!ATTLIST a b CDATA \"]>\"> ] >"}) {
        SCOPED_TRACE(type);
        const Decoded refused = decodeDAE(typed(fuzzed, type));
        EXPECT_EQ(refused.geometry, nullptr);
        EXPECT_NE(refused.error.find("': mesh primitive indices before a VERTEX input"), std::string::npos)
            << refused.error;
        EXPECT_EQ(decodeDAE(typed(honest, type)).error, "");
    }
}

// A texture's sampler whose source names no surface left the loader a wild sampler pointer, which
// the decoder and the loader's clean-up followed (the fuzzer's input: textured.dae with the
// source misspelt, and the same with a broken end tag that fails the parse later). Names compare
// as the parser delivers them; a sampler no texture uses stays harmless and loads.
TEST(ColladaDecoder, ATextureSamplerWithoutASurfaceIsRefusedBeforeLoading) {
    Library library;
    const std::string textured = readFile(colladaFixture("textured.dae"));
    const std::string source = "<source>wall-surface</source>";
    const std::string surfaceParam = "<newparam sid=\"wall-surface\">\n"
                                     "          <surface type=\"2D\"><init_from>wall</init_from></surface>\n"
                                     "        </newparam>";
    const std::string textures =
        "<diffuse><texture texture=\"wall-sampler\" texcoord=\"CH1\"/></diffuse>\n"
        "            <specular><texture texture=\"wall-sampler\" texcoord=\"CH1\"/></specular>";
    ASSERT_NE(textured.find(surfaceParam), std::string::npos);
    ASSERT_NE(textured.find(textures), std::string::npos);
    const auto edited = [&](std::vector<std::pair<std::string, std::string>> edits) {
        std::string text = textured;
        for (const auto& [from, to] : edits)
            text.replace(text.find(from), from.size(), to);
        return text;
    };
    const auto brokenEndTag = [&] {
        std::string text = edited({{source, "<source>wall-srrface</source>"}});
        text.replace(text.rfind("</source>"), 9, "</so\xffrce>");
        return text;
    };
    const struct {
        const char* name;
        std::string document;
        bool refused;
    } cases[] = {
        {"misspelt source", edited({{source, "<source>wall-srrface</source>"}}), true},
        {"misspelt source, broken end tag", brokenEndTag(), true},
        {"no source", edited({{source, ""}}), true},
        {"source names the sampler", edited({{source, "<source>wall-sampler</source>"}}), true},
        {"source padded", edited({{source, "<source> wall-surface </source>"}}), true},
        {"texture by character reference",
         edited({{source, "<source>none</source>"}, {"texture=\"wall-sampler\"", "texture=\"wall&#45;sampler\""}}),
         true},
        {"texture with a prefix",
         edited({{source, "<source>none</source>"},
                 {"<COLLADA ", "<COLLADA xmlns:c=\"http://www.collada.org/2005/11/COLLADASchema\" "},
                 {"<diffuse><texture ", "<diffuse><c:texture "}}),
         true},
        {"as written", textured, false},
        {"source in a CDATA section", edited({{source, "<source><![CDATA[wall-surface]]></source>"}}), false},
        {"surface among the effect's own parameters",
         edited({{surfaceParam, ""}, {"<effect id=\"wall-fx\">", "<effect id=\"wall-fx\">" + surfaceParam}}), false},
        {"misspelt source in a sampler no texture uses",
         edited({{source, "<source>none</source>"}, {textures, "<diffuse><color>1 0 0 1</color></diffuse>"}}), false},
        {"misspelt source in a comment", edited({{source, source + "<!-- <source>none</source> -->"}}), false},
    };
    for (const auto& c : cases) {
        const Decoded d = decodeDAE(c.document);
        if (c.refused) {
            EXPECT_EQ(d.geometry, nullptr) << c.name;
            EXPECT_NE(d.error.find("': texture sampler 'wall-sampler' names no surface"), std::string::npos)
                << c.name << ": " << d.error;
        } else {
            EXPECT_EQ(d.error, "") << c.name;
            EXPECT_NE(d.geometry, nullptr) << c.name;
        }
    }
}

// A texture naming no sampler parameter of its profile or effect fails the load after the loader
// allocated for the effect, which it leaked (the fuzzer's input: textured.dae with the specular
// texture's sampler misspelt).
TEST(ColladaDecoder, ATextureNamingNoSamplerIsRefusedBeforeLoading) {
    Library library;
    const std::string textured = readFile(colladaFixture("textured.dae"));
    const std::string specular = "<specular><texture texture=\"wall-sampler\"";
    const std::string parameters = "<newparam sid=\"wall-surface\">\n"
                                   "          <surface type=\"2D\"><init_from>wall</init_from></surface>\n"
                                   "        </newparam>\n"
                                   "        <newparam sid=\"wall-sampler\">\n"
                                   "          <sampler2D><source>wall-surface</source></sampler2D>\n"
                                   "        </newparam>";
    const auto named = [&](const std::string& sid) {
        return replacedOnce(textured, specular, "<specular><texture texture=\"" + sid + "\"");
    };
    const std::string unprofiled = replacedOnce(textured, parameters, "");
    const auto notASampler = [](const std::string& sid) {
        return "texture sampler '" + sid + "' is not a sampler parameter of its effect or profile";
    };
    expectRefused({
        {"misspelt", named("wallms-apler"), notASampler("wallms-apler")},
        {"empty", named(""), notASampler("")},
        {"the surface", named("wall-surface"), notASampler("wall-surface")},
        {"a sampler of another profile",
         replacedOnce(unprofiled, "<effect id=\"wall-fx\">",
                      "<effect id=\"wall-fx\"><profile_GLSL>" + parameters +
                          "<technique sid=\"t\"><pass/></technique></profile_GLSL>"),
         notASampler("wall-sampler")},
    });
    expectLoaded({
        {"as written", textured},
        {"the parameters the effect's own",
         replacedOnce(unprofiled, "<profile_COMMON>", parameters + "<profile_COMMON>")},
        {"the sampler's sid by character reference",
         replacedOnce(textured, "<newparam sid=\"wall-sampler\">", "<newparam sid=\"wall&#45;sampler\">")},
    });
}

// Version 1.5 has no surfaces: the loader fills a sampler from its image instance alone and
// followed the empty slot of a 1.4 sampler over a surface (the fuzzer's input). Such a sampler
// is refused before loading; one that names its image loads.
TEST(ColladaDecoder, AVersion15SamplerWithoutAnImageIsRefusedBeforeLoading) {
    Library library;
    std::string textured = readFile(colladaFixture("textured.dae"));
    const std::string root = "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">";
    ASSERT_NE(textured.find(root), std::string::npos);
    textured.replace(textured.find(root), root.size(),
                     "<COLLADA xmlns=\"http://www.collada.org/2008/03/COLLADASchema\" version=\"1.5.0\">");
    const Decoded refused = decodeDAE(textured);
    EXPECT_EQ(refused.geometry, nullptr);
    EXPECT_NE(refused.error.find("assets/model.dae': texture sampler 'wall-sampler' names no image"),
              std::string::npos)
        << refused.error;

    const std::string source = "<source>wall-surface</source>";
    ASSERT_NE(textured.find(source), std::string::npos);
    textured.replace(textured.find(source), source.size(), "<instance_image url=\"#wall\"/>");
    EXPECT_EQ(decodeDAE(textured).error, "");
}

// A mesh without vertices, or whose vertices have no POSITION input (the fuzzer's input: the
// 1.5 twin with the semantic misspelt), made the loader follow a null pointer at its first
// primitive. Only a POSITION input of the vertices element itself counts.
TEST(ColladaDecoder, AMeshWithoutVertexPositionsIsRefusedBeforeLoading) {
    Library library;
    const std::string vertices =
        "<vertices id=\"block-vtx\"><input semantic=\"POSITION\" source=\"#block-pos\"/></vertices>";
    const std::string position = "semantic=\"POSITION\"";
    const auto edited = [&](const char* fixture, const std::string& from, const std::string& to) {
        SCOPED_TRACE(fixture);
        return replacedOnce(readFile(colladaFixture(fixture)), from, to);
    };
    const struct {
        const char* name;
        std::string document;
        bool refused;
    } cases[] = {
        {"1.5, semantic misspelt", edited("placed-instances-1.5.dae", position, "semantic=\"PISITION\""), true},
        {"1.4, semantic misspelt", edited("placed-instances.dae", position, "semantic=\"PISITION\""), true},
        {"no vertices", edited("placed-instances.dae", vertices, ""), true},
        {"position inside an extra",
         edited("placed-instances.dae", vertices,
                "<vertices id=\"block-vtx\"><extra><technique profile=\"x\"><input semantic=\"POSITION\" "
                "source=\"#block-pos\"/></technique></extra></vertices>"),
         true},
        {"semantic by character reference", edited("placed-instances.dae", position, "semantic=\"POSITI&#79;N\""),
         false},
        {"as written", readFile(colladaFixture("placed-instances.dae")), false},
    };
    for (const auto& c : cases) {
        const Decoded d = decodeDAE(c.document);
        if (c.refused) {
            EXPECT_EQ(d.geometry, nullptr) << c.name;
            EXPECT_NE(d.error.find("': mesh without vertex positions"), std::string::npos) << c.name << ": " << d.error;
        } else {
            EXPECT_EQ(d.error, "") << c.name;
            EXPECT_NE(d.geometry, nullptr) << c.name;
        }
    }
}

// The loader takes a primitive's VERTEX input when its indices begin, without looking whether
// one came (the fuzzer's input: a VERTEX input written as a param element): such a primitive is
// refused before loading, whichever kind it is.
TEST(ColladaDecoder, PrimitiveIndicesBeforeAVertexInputAreRefusedBeforeLoading) {
    Library library;
    const std::string honest = readFile(colladaFixture("placed-instances.dae"));
    const std::string vertexInput = "<input semantic=\"VERTEX\" source=\"#block-vtx\" offset=\"0\"/>";
    // Edits the primitive whose start tag begins with the given text.
    const auto edited = [&](const std::string& primitive, const std::string& from, const std::string& to) {
        SCOPED_TRACE(primitive);
        return replacedOnce(honest, from, to, honest.find(primitive));
    };
    const struct {
        const char* name;
        std::string document;
    } refused[] = {
        {"fuzzed", readFile(colladaFixture("fuzz-primitive-without-vertex-input.dae"))},
        {"triangles without inputs", edited("<triangles", vertexInput, "")},
        {"polylist with its VERTEX input as a param",
         edited("<polylist", vertexInput, "<param semantic=\"VERTEX\" source=\"#block-vtx\" offset=\"0\"/>")},
        {"VERTEX input after the indices",
         edited("<triangles", vertexInput, "")
             .replace(honest.find("</triangles>") - vertexInput.size(), 0, vertexInput)},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const Decoded d = decodeDAE(c.document);
        EXPECT_EQ(d.geometry, nullptr);
        EXPECT_NE(d.error.find("assets/model.dae': mesh primitive indices before a VERTEX input"), std::string::npos)
            << d.error;
    }
    const Decoded asWritten = decodeDAE(honest);
    EXPECT_EQ(asWritten.error, "");
    EXPECT_NE(asWritten.geometry, nullptr);
}

// The fuzzer's input: an accessor parameter whose type attribute is misspelt, which the loader
// would read as a string. It is refused before loading; a parse stopped by the parser's report
// would leak the loader's array buffers.
TEST(ColladaDecoder, AnAccessorParameterWithoutATypeIsRefusedBeforeLoading) {
    Library library;
    const Decoded d = decodeDAE(readFile(colladaFixture("fuzz-param-without-type.dae")));
    EXPECT_EQ(d.geometry, nullptr);
    EXPECT_NE(d.error.find("': accessor parameter without a type"), std::string::npos) << d.error;
    const std::string honest = readFile(colladaFixture("placed-instances.dae"));
    ASSERT_NE(honest.find("<param "), std::string::npos);
    EXPECT_EQ(decodeDAE(honest).error, "");
}

// The loader divides by an accessor's stride, read from its leading digits into 32 bits (the
// fuzzer's input: a texture coordinate stride written as ">", a division by zero that ended the
// process). Strides it would read as 0 are refused before loading, on any input; white space
// before the number and a character reference read as the loader reads them.
TEST(ColladaDecoder, AccessorStridesTheLoaderWouldDivideByZeroAreRefusedBeforeLoading) {
    Library library;
    const std::string honest = readFile(colladaFixture("textured.dae"));
    const std::string uvStride = "count=\"4\" stride=\"2\"";
    const std::string positionStride = "count=\"4\" stride=\"3\"";
    const auto withStride = [&](const std::string& accessor, const std::string& stride) {
        std::string text = honest;
        const std::size_t at = text.find(accessor);
        EXPECT_NE(at, std::string::npos) << accessor;
        if (at == std::string::npos)
            return text;
        const std::string replaced = accessor.substr(0, accessor.find("stride=")) + "stride=\"" + stride + "\"";
        return text.replace(at, accessor.size(), replaced);
    };
    const struct {
        const char* name;
        std::string document;
    } refused[] = {
        {"fuzzed", readFile(colladaFixture("fuzz-accessor-stride-not-a-number.dae"))},
        {"texture coordinates, 0", withStride(uvStride, "0")},
        {"texture coordinates, empty", withStride(uvStride, "")},
        {"texture coordinates, signed", withStride(uvStride, "+2")},
        {"texture coordinates, negative", withStride(uvStride, "-1")},
        {"texture coordinates, 2 to the 32", withStride(uvStride, "4294967296")},
        {"positions, 0", withStride(positionStride, "0")},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const Decoded d = decodeDAE(c.document);
        EXPECT_EQ(d.geometry, nullptr);
        EXPECT_NE(d.error.find("': accessor stride that is not a whole number from 1 to 4294967295"), std::string::npos)
            << d.error;
    }
    for (const std::string& document : {honest, withStride(uvStride, " 2"), withStride(uvStride, "&#50;")}) {
        const Decoded d = decodeDAE(document);
        EXPECT_EQ(d.error, "");
        EXPECT_NE(d.geometry, nullptr);
    }
}

// The loader's parser stops at a character XML does not allow, at a document's end inside an
// element and at any other XML error, and the loader leaks what it allocated for the open elements
// (the fuzzer's first input: a UTF-16 document with two bytes of a primitive's index list swapped,
// which converts to U+3120 and U+0000). All fail the load anyway; they are refused before loading,
// wherever the COLLADA element is.
TEST(ColladaDecoder, DocumentsTheParserStopsInsideAreRefusedBeforeLoading) {
    Library library;
    const std::string honest = readFile(colladaFixture("placed-instances.dae"));
    const auto cutBefore = [&](const std::string& tag) {
        const std::size_t at = honest.find(tag);
        EXPECT_NE(at, std::string::npos) << tag;
        return honest.substr(0, at == std::string::npos ? honest.size() : at);
    };
    const auto withText = [&](const std::string& text) {
        std::string document = honest;
        return document.insert(document.find("</p>"), text);
    };
    const auto edited = [&](const std::string& from, const std::string& to) { return replacedOnce(honest, from, to); };
    expectRefused({
        {"fuzzed", readFile(colladaFixture("fuzz-nul-inside-a-primitive-utf16.dae")),
         "the document holds the character U+0000, which XML does not allow"},
        {"a control character", withText(" \x01"), "the document holds the character U+0001, which XML does not allow"},
        {"U+FFFF", withText(" \xEF\xBF\xBF"), "the document holds the character U+FFFF, which XML does not allow"},
        {"ending inside a primitive's indices", cutBefore("</p>"), "the document ends inside <p>"},
        {"ending inside the visual scenes", cutBefore("</library_visual_scenes>"),
         "the document ends inside <library_visual_scenes>"},
        {"ending before the root's end tag", cutBefore("</COLLADA>"), "the document ends inside <COLLADA>"},
        // The fuzzer's third input: markup inside a float array's numbers.
        {"a start tag left open inside a float array",
         edited("1 1 0 1</float_array>", "1 <float_array1 1 0 1</float_array>"),
         "the document is not well-formed XML at line 28: "},
        {"an end tag that does not match", edited("</float_array>", "</float_arra>"),
         "the document is not well-formed XML at line 28: "},
        {"an attribute without a value", edited("<float_array id", "<float_array stride id"),
         "the document is not well-formed XML at line 28: "},
        {"an entity never declared", edited(" 0 1</float_array>", " 0 1&one;</float_array>"),
         "the document is not well-formed XML at line 28: "},
        // The fuzzer's fourth input: a COLLADA element inside another root, a U+0000 in its asset.
        {"fuzzed under another root", readFile(colladaFixture("fuzz-collada-inside-another-root.dae")),
         "the document is not well-formed XML at line 4: "},
        {"a markup error in a COLLADA element under another root",
         replacedOnce(replacedOnce(honest, "<COLLADA ", "<scene><COLLADA "), "</float_array>", "</float_arra>") +
             "</scene>",
         "the document is not well-formed XML at line 28: "},
    });
    // Tab, carriage return, line feed and U+FFFD are characters XML allows, and a comment may follow
    // the root.
    const Decoded d = decodeDAE(honest + "\n<!-- after the root\t\r\n\xEF\xBF\xBD -->\n");
    EXPECT_EQ(d.error, "");
    EXPECT_NE(d.geometry, nullptr);
}

// The loader reads a required attribute without looking whether the parser found it, so its parse
// is stopped at the first one missing, and the loader leaked what it allocated for the open
// elements (the fuzzer's input: textured.dae with a binding's input semantic moved out of its tag).
// Markup the schema lets through unchecked is not looked at.
TEST(ColladaDecoder, ElementsWithoutARequiredAttributeAreRefusedBeforeLoading) {
    Library library;
    const std::string textured = readFile(colladaFixture("textured.dae"));
    expectRefused({
        {"fuzzed",
         replacedOnce(textured, "<bind_vertex_input semantic=\"CH1\" input_semantic=\"TEXCOORD\" input_set=\"1\"/>",
                      "<bind_vertex_input semantic=\"CH1\"/> input_semantic=\"TEXCOORD\" input_set=\"1\"/>"),
         "<bind_vertex_input> without its required attribute 'input_semantic'"},
        {"an effect instance without its URL",
         replacedOnce(textured, "<instance_effect url=\"#wall-fx\"/>", "<instance_effect/>"),
         "<instance_effect> without its required attribute 'url'"},
        {"an effect without its id", replacedOnce(textured, "<effect id=\"wall-fx\">", "<effect>"),
         "<effect> without its required attribute 'id'"},
        // What a primitive's input or a mesh's source requires, beyond what every input or source does.
        {"a primitive's input without its offset",
         replacedOnce(textured, "source=\"#quad-uv1\" offset=\"2\"", "source=\"#quad-uv1\""),
         "<input> without its required attribute 'offset'"},
        {"a mesh source without its id", replacedOnce(textured, "<source id=\"quad-uv1\">", "<source>"),
         "<source> without its required attribute 'id'"},
    });
    expectLoaded({
        {"an extra's technique, which holds any markup",
         replacedOnce(
             textured, "</visual_scene>",
             "<extra><technique profile=\"other\"><instance_effect/><effect/></technique></extra></visual_scene>")},
    });
}

// The loader takes the stride of a source without an accessor as 0 and divided by it for texture
// coordinates (the fuzzer's input: textured.dae with the second coordinates' accessor cut out), and
// leaked the positions it failed on when their stride was not 3.
TEST(ColladaDecoder, MeshSourcesTheLoaderCannotReadAreRefusedBeforeLoading) {
    Library library;
    const std::string textured = readFile(colladaFixture("textured.dae"));
    const auto withoutAccessor = [&](const std::string& source) {
        const std::size_t at = textured.find("<source id=\"" + source + "\">");
        EXPECT_NE(at, std::string::npos) << source;
        if (at == std::string::npos)
            return textured;
        const std::size_t from = textured.find("<technique_common>", at);
        const std::size_t to = textured.find("</technique_common>", from) + std::strlen("</technique_common>");
        std::string text = textured;
        return text.erase(from, to - from);
    };
    const std::string positions = "source=\"#quad-pos-array\" count=\"4\" stride=\"3\"";
    const std::string uv1Input = "<input semantic=\"TEXCOORD\" source=\"#quad-uv1\" offset=\"2\" set=\"1\"/>";
    expectRefused({
        {"fuzzed", readFile(colladaFixture("fuzz-texture-coordinates-without-an-accessor.dae")),
         "mesh source 'quad-uv1' without an accessor"},
        {"the first coordinates without an accessor", withoutAccessor("quad-uv0"),
         "mesh source 'quad-uv0' without an accessor"},
        {"positions without an accessor", withoutAccessor("quad-pos"), "mesh source 'quad-pos' without an accessor"},
        {"positions with a stride of 4",
         replacedOnce(textured, positions, "source=\"#quad-pos-array\" count=\"3\" stride=\"4\""),
         "mesh positions 'quad-pos' with a stride other than 3"},
        {"positions without a stride", replacedOnce(textured, positions, "source=\"#quad-pos-array\" count=\"12\""),
         "mesh positions 'quad-pos' with a stride other than 3"},
    });
    expectLoaded({
        {"as written", textured},
        {"a source no input names without an accessor", replacedOnce(withoutAccessor("quad-uv1"), uv1Input, "")},
        {"a source without an accessor named only in the mesh's extra",
         replacedOnce(replacedOnce(withoutAccessor("quad-uv1"), uv1Input, ""), "</mesh>",
                      "<extra><technique profile=\"other\"><input semantic=\"TEXCOORD\" source=\"#quad-uv1\"/>"
                      "</technique></extra></mesh>")},
        {"coordinates without a stride", replacedOnce(textured, "source=\"#quad-uv0-array\" count=\"4\" stride=\"2\"",
                                                      "source=\"#quad-uv0-array\" count=\"8\"")},
        {"a position stride by character reference",
         replacedOnce(textured, positions, "source=\"#quad-pos-array\" count=\"4\" stride=\"&#51;\"")},
    });
}

// The loader writes a transform's numbers into its 3 or 16 slots without a bound, so more numbers
// overwrote the heap, and after a markup error every later text reached the element left open
// (the fuzzer's input: a translate whose end tag bytes that are not UTF-8 break, so that the
// scale's numbers followed). Such an element must hold plain numbers up to its end tag; how the
// numbers are written, and an extra's content, do not matter.
TEST(ColladaDecoder, TransformsWithMoreNumbersThanTheirSlotsAreRefusedBeforeLoading) {
    Library library;
    const std::string honest = readFile(colladaFixture("placed-instances.dae"));
    const std::string translate = "<translate>1 0 0</translate>";
    const std::string scale = "<scale>2 2 2</scale>";
    const std::string identity = "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1";
    const auto edited = [&](const std::string& from, const std::string& to) { return replacedOnce(honest, from, to); };
    const std::string notPlain = " are not plain numbers up to its end tag";
    expectRefused({
        {"fuzzed", edited(translate, "<translate>1 0 0</t\xa6\xa6ranslate>"), "the values of <translate>" + notPlain},
        {"four numbers", edited(translate, "<translate>1 0 0 0</translate>"), "<translate> holds more than 3 values"},
        {"seventeen numbers", edited(translate, "<matrix>" + identity + " 1</matrix>"),
         "<matrix> holds more than 16 values"},
        {"a number the loader reads as two", edited(scale, "<scale>2 2 2-2</scale>"),
         "the values of <scale>" + notPlain},
        {"a comment inside", edited(scale, "<scale>2 2<!-- -->2</scale>"), "the values of <scale>" + notPlain},
        {"a reference inside", edited(scale, "<scale>2 2 &#50;</scale>"), "the values of <scale>" + notPlain},
    });

    const Decoded asWritten = decodeDAE(honest);
    ASSERT_EQ(asWritten.error, "");
    expectGeometryOf(asWritten, {
        {"numbers in every form", edited(translate, "<translate>\t1e0\n-0 +.0E+0 </translate >")},
        {"the same as a matrix", edited(translate, "<matrix>1 0 0 1 0 1 0 0 0 0 1 0 0 0 0 1</matrix>")},
        {"an extra's translate",
         edited(translate,
                translate + "<extra><technique profile=\"x\"><translate>1 2 3 4</translate></technique></extra>")},
    });
}

TEST(ColladaDecoder, ParserErrorsFailTheLoadButTwoCommonViolationsAreIgnored) {
    Library library;
    struct Case {
        const char* name;
        std::string body;
        std::string upAxis;
        std::string errorStart;
    };
    // The packaged loader does not validate against the schema, so the two violations that the
    // error handler ignores never reach it here (see ColladaErrorHandler); such documents decode.
    const std::string effects = "<library_effects><effect id=\"empty\"/><effect id=\"e\"><profile_COMMON><technique "
                                "sid=\"t\"><lambert/></technique></profile_COMMON><extra><technique "
                                "profile=\"x\"/></extra></effect></library_effects>";
    const std::vector<Case> cases = {
        {"effect without profile, extra after profile", effects + TRIANGLE, "Y_UP", ""},
        {"unknown up axis", TRIANGLE, "Q_UP",
         "failed to load COLLADA file at URI 'assets/model.dae': COLLADA parsing error: "},
        {"x up", TRIANGLE, "X_UP",
         "ColladaDecoder exception occurred: 'COLLADA decoder: cannot handle x-up scenes'; uri = "},
    };
    for (const Case& c : cases) {
        const Decoded d = decodeDAE(colladaDocument(c.body, c.upAxis));
        if (c.errorStart.empty()) {
            EXPECT_EQ(d.error, "") << c.name;
        } else {
            EXPECT_EQ(d.error.rfind(c.errorStart, 0), 0u) << c.name << ": " << d.error;
        }
    }
}

TEST(ColladaDecoder, TooManyGeometryInstancesEndTheDecode) {
    Library library;
    // 64 * 64 * 64 * 8 placements of one geometry through library nodes.
    std::string nodes = "<library_nodes><node id=\"n0\"><instance_geometry url=\"#g\"/></node>";
    for (int level = 1; level <= 4; ++level) {
        nodes += "<node id=\"n" + std::to_string(level) + "\">";
        for (int i = 0; i < (level == 4 ? 8 : 64); ++i)
            nodes += "<instance_node url=\"#n" + std::to_string(level - 1) + "\"/>";
        nodes += "</node>";
    }
    nodes += "</library_nodes>";
    const std::string body = meshLibrary("0 0 0 1 0 0 0 1 0", 3,
                                         "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" "
                                         "offset=\"0\"/><p>0 1 2</p></triangles>") +
                             nodes +
                             "<library_visual_scenes><visual_scene id=\"s\"><node id=\"top\"><instance_node "
                             "url=\"#n4\"/></node></visual_scene></library_visual_scenes>"
                             "<scene><instance_visual_scene url=\"#s\"/></scene>";
    const Decoded d = decodeDAE(colladaDocument(body));
    EXPECT_EQ(d.error, "COLLADA decoder: too many geometry instances; uri = assets/model.dae");
}

// Eight documents that differ in geometry and attributes, decoded on eight threads at once.
TEST(ColladaDecoder, ConcurrentDecodesEqualTheirSingleThreadResults) {
    Library library;
    std::vector<std::string> documents;
    for (int i = 0; i < 8; ++i) {
        const std::string x = std::to_string(i + 1);
        documents.push_back(colladaDocument(
            "<library_geometries><geometry id=\"g\" name=\"G" + x +
            "\"><mesh><source id=\"p\"><float_array id=\"pa\" count=\"9\">0 0 0 " + x +
            " 0 0 0 1 0</float_array><technique_common><accessor source=\"#pa\" count=\"3\" stride=\"3\"><param "
            "name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/><param name=\"Z\" "
            "type=\"float\"/></accessor></technique_common></source><vertices id=\"v\"><input semantic=\"POSITION\" "
            "source=\"#p\"/></vertices><triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" "
            "offset=\"0\"/><p>0 1 2</p></triangles></mesh></geometry></library_geometries>" +
            singleInstanceScene() + "<extra><technique profile=\"Townforge\"><attributes><attr key=\"doc" + x +
            "\" type=\"int\"><v>" + x + "</v></attr></attributes></technique></extra>"));
    }
    const auto summary = [](const Decoded& d) {
        if (!d.error.empty())
            return util::StringUtils::fromUTF8(d.error);
        std::wstring text = describe(*d.geometry);
        for (int i = 1; i <= 8; ++i) {
            const std::wstring key = L"doc" + std::to_wstring(i);
            if (d.geometry->hasKey(key))
                text += key + L"=" + std::to_wstring(d.geometry->getInt(key));
        }
        return text;
    };
    std::vector<std::wstring> expected;
    for (const std::string& document : documents)
        expected.push_back(summary(decodeDAE(document)));
    for (int i = 0; i < 8; ++i)
        EXPECT_NE(expected[i].find(L"doc" + std::to_wstring(i + 1) + L"=" + std::to_wstring(i + 1)), std::wstring::npos)
            << expected[i];
    for (int round = 0; round < 20; ++round) {
        std::vector<std::wstring> got(8);
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([&, i] { got[i] = summary(decodeDAE(documents[i])); });
        for (std::thread& t : threads)
            t.join();
        ASSERT_EQ(got, expected) << "round " << round;
    }
}

} // namespace

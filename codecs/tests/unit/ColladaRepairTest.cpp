/*
 * Checks the repair of effects whose texture elements name an image id directly, where the format
 * expects the sid of a sampler. Small documents are assembled from HEAD, IMAGES, effects and TAIL,
 * passed to the repair, which rewrites the text in place, and compared with the original. The
 * checks cover the count of repaired references, the log message, the added parameters and the
 * text that must stay untouched. Further tests take a fixture through the schema and the decoder,
 * and cover the different form needed for version 1.5.
 */
#include "ColladaSupport.h"

#include "collada/TextureReferenceRepair.h"
#include "testsupport/CapturingLogHandler.h"
#include "testsupport/Command.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace {

using namespace codecstest;

// The ids wall and roof decide in the tests whether a texture attribute counts as a direct image
// reference.
const std::string IMAGES = "<library_images><image id=\"wall\"><init_from>w.png</init_from></image>"
                           "<image id=\"roof\"><init_from>r.png</init_from></image></library_images>";

// Builds one effect with a common profile. The params go before the technique, where the schema
// expects newparam elements, and the technique argument is the content of the lambert shader.
std::string effects(const std::string& technique, const std::string& params = "") {
    return "<library_effects><effect id=\"fx\"><profile_COMMON>" + params + "<technique sid=\"t\"><lambert>" +
           technique + "</lambert></technique></profile_COMMON></effect></library_effects>";
}

const std::string HEAD = "<COLLADA>\n<asset/>\n";
const std::string TAIL = "\n<library_materials/>\n</COLLADA>\n";

std::size_t repaired(std::string& text, testsupport::CapturingLogHandler& log) {
    // Clearing first limits the later log checks to messages of this one call, so a log can serve
    // several cases.
    log.clear();
    const std::size_t n = collada::repairTextureReferences(text);
    return n;
}

TEST(ColladaRepair, LeavesDocumentsWithoutDirectImageReferencesByteForByte) {
    Library library;
    testsupport::CapturingLogHandler log;
    // smp is not the id of an image, so this reference must be left alone even though no sampler
    // of that name is declared.
    const std::string sampler = effects("<diffuse><texture texture=\"smp\" texcoord=\"UV\"/></diffuse>");
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"no direct reference", HEAD + IMAGES + sampler + TAIL},
        {"images start tag with an attribute",
         HEAD + "<library_images id=\"i\"><image id=\"wall\"/></library_images>" +
             effects("<diffuse><texture texture=\"wall\" texcoord=\"UV\"/></diffuse>") + TAIL},
        {"no images", HEAD + effects("<diffuse><texture texture=\"wall\" texcoord=\"UV\"/></diffuse>") + TAIL},
        {"unparsable effects", HEAD + IMAGES + "<library_effects><texture texture=\"wall\"></library_effects>" + TAIL},
        {"texture outside a common profile",
         HEAD + IMAGES + "<library_effects><effect><texture texture=\"wall\"/></effect></library_effects>" + TAIL},
    };
    for (const auto& [name, text] : cases) {
        // The repair changes its argument, so it works on a copy and the case's text remains for
        // the comparison.
        std::string buffer = text;
        EXPECT_EQ(repaired(buffer, log), 0u) << name;
        EXPECT_EQ(buffer, text) << name;
        EXPECT_FALSE(loggedStart(log, L"collada decoder: recovered from")) << name;
    }
}

TEST(ColladaRepair, EachDirectReferenceGetsItsOwnSurfaceAndSampler) {
    Library library;
    testsupport::CapturingLogHandler log;
    // "roof" is also the sid of a sampler of the profile: membership in the image ids decides.
    const std::string original =
        HEAD + IMAGES +
        effects("<diffuse><texture texture=\"wall\" texcoord=\"UV\"/></diffuse>"
                "<reflective><texture texture=\"roof\" texcoord=\"UV\"/></reflective>",
                "<newparam sid=\"roof\"><sampler2D><source>s</source></sampler2D></newparam>") +
        TAIL;
    std::string buffer = original;
    EXPECT_EQ(repaired(buffer, log), 2u);
    EXPECT_TRUE(logged(log, L"collada decoder: recovered from 2 <texture> schema violations."));
    // Outside library_effects nothing moved.
    const std::size_t start = original.find("<library_effects>");
    // The 18 is the length of the end tag </library_effects>, which leaves tail as the number of
    // characters behind it. The repaired text is longer, so the unchanged end is compared by
    // counting back from the end of both strings.
    const std::size_t tail = original.size() - original.find("</library_effects>") - 18;
    EXPECT_EQ(buffer.substr(0, start), original.substr(0, start));
    EXPECT_EQ(buffer.substr(buffer.size() - tail), original.substr(original.size() - tail));

    // The generated ids are version 4 UUIDs in lower case: the third group starts with 4 and the
    // fourth with 8, 9, a or b. The leading underscore is needed because an XML id may not begin
    // with a digit.
    const std::regex uuid("_[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::smatch m;
    std::set<std::string> ids;
    // The search goes on behind each match. An id appears several times in the text, and the set
    // folds these repeats, so its size is the number of different ids: one for each of the two
    // references.
    for (auto at = buffer.cbegin(); std::regex_search(at, buffer.cend(), m, uuid); at = m.suffix().first)
        ids.insert(m.str());
    EXPECT_EQ(ids.size(), 2u) << buffer;
    for (const std::string& id : ids) {
        // The three parts form a chain: the texture names the sampler, the sampler's source names
        // the surface, and both names share the same id. If one link had another id, the reference
        // would lead nowhere.
        EXPECT_NE(buffer.find("<newparam sid=\"" + id + "-surface\">"), std::string::npos) << buffer;
        EXPECT_NE(buffer.find("<source>" + id + "-surface</source>"), std::string::npos) << buffer;
        EXPECT_NE(buffer.find("texture=\"" + id + "-sampler\""), std::string::npos) << buffer;
    }
    EXPECT_EQ(buffer.find("texture=\"wall\""), std::string::npos);
    EXPECT_EQ(buffer.find("texture=\"roof\""), std::string::npos);
}

TEST(ColladaRepair, AnEndTagInAnEarlierCommentDoesNotInvertTheRange) {
    // Searching for the end tag from the start of the text would find the one in the comment,
    // which lies before the start tag. The range must run from the real start tag to just behind
    // the last end tag, here the end of the text.
    const std::string text = "<!-- </library_effects> --><library_effects><x/></library_effects>";
    const auto range = collada::findElementRange(text, "library_effects");
    ASSERT_TRUE(range.has_value());
    EXPECT_EQ(range->first, text.find("<library_effects>"));
    EXPECT_EQ(range->second, text.size());
    // There is no range without an end tag behind the start tag, and an end tag that comes earlier
    // doesn't count.
    EXPECT_FALSE(collada::findElementRange("<a>x", "a").has_value());
    EXPECT_FALSE(collada::findElementRange("</a><a x=\"1\">", "a").has_value());
}

// The repaired fixture (end tag in an earlier comment, a profile with asset and image children)
// still satisfies the schema, and its texture now reaches the material.
TEST(ColladaRepair, TheRepairedFixtureValidatesAndDecodesItsTexture) {
    Library library;
    std::string text = readFile(colladaFixture("direct-image-reference.dae"));
    const std::string original = text;
    ASSERT_EQ(collada::repairTextureReferences(text), 1u);
    const std::size_t start = original.find("<library_effects>");
    EXPECT_EQ(text.substr(0, start), original.substr(0, start));
    testsupport::TempDir dir;
    const auto file = dir.path() / "repaired.dae";
    // The stream is a temporary and is closed at the end of this statement, so the whole text is
    // on disk before xmllint opens the file.
    std::ofstream(file, std::ios::binary) << text;
    const auto check = testsupport::runCommand(
        "XML_CATALOG_FILES=" + testsupport::shellQuote(colladaFixture("catalog.xml").string()) +
        " xmllint --noout --nonet --schema /usr/lib/opencollada/collada_schema_1_4_1.xsd " +
        testsupport::shellQuote(file.string()));
    EXPECT_EQ(check.exitCode, 0) << check.output << text;

    const std::string pixel = "\x10\x20\x30";
    const auto map = makeResolveMap({{L"assets/tex/wall.png", rawTextureURI(pixel)}});
    // The decoder gets the original text, not the repaired one, so it has to recover the reference
    // on its own for the texture to arrive.
    const Decoded d = decodeDAE(original, map.get());
    ASSERT_EQ(d.error, "");
    const auto diffuse = d.geometry->getMeshes().at(0)->getMaterials().at(0)->getTextureArrayItem(L"diffuseMap", 0);
    ASSERT_NE(diffuse, nullptr);
    EXPECT_TRUE(diffuse->isValid());
}

} // namespace

namespace {

// Version 1.5 has no surfaces: the loader left a 1.4 sampler over a surface without an image and
// followed it when freeing the effect (the fuzzer's input). A 1.5 document gets a sampler that
// names the image itself.
TEST(ColladaRepair, AVersion15DocumentGetsSamplersThatNameTheirImage) {
    Library library;
    testsupport::CapturingLogHandler log;
    std::string text = "<COLLADA xmlns=\"http://www.collada.org/2008/03/COLLADASchema\" version=\"1.5.0\">\n" +
                       IMAGES + effects("<diffuse><texture texture=\"wall\" texcoord=\"UV\"/></diffuse>") + TAIL;
    ASSERT_EQ(repaired(text, log), 1u);
    // The match holds iterators into text, not copies, so text must not change while found is in
    // use.
    const std::smatch found = [&] {
        std::smatch m;
        // The sampler must hold the instance_image element and nothing else but white space. The
        // captured sid is then looked for in the texture attribute below, which ties the new
        // parameter to its use.
        std::regex_search(text, m, std::regex("<newparam sid=\"(_[^\"]+)\">\\s*<sampler2D>\\s*<instance_image "
                                              "url=\"#wall\"/>\\s*</sampler2D>\\s*</newparam>"));
        return m;
    }();
    ASSERT_FALSE(found.empty()) << text;
    EXPECT_NE(text.find("texture=\"" + found[1].str() + "\""), std::string::npos) << text;
    EXPECT_EQ(text.find("<surface"), std::string::npos) << text;

    // The fixture has to end in an ordinary error without a geometry; reaching these two checks at
    // all shows that the loader got through freeing the effect.
    const Decoded fuzzed = decodeDAE(readFile(colladaFixture("fuzz-1.5-direct-image-reference.dae")));
    EXPECT_EQ(fuzzed.geometry, nullptr);
    EXPECT_FALSE(fuzzed.error.empty());
}

} // namespace

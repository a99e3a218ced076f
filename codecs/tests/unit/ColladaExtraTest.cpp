/*
 * Decodes small COLLADA documents that carry typed attributes in an extra block and checks what
 * arrives on the resulting geometry. withExtra wraps the attribute records around a fixed triangle
 * scene, decodeDAE reads the document, and attributesOf prints the attributes as one line of text
 * for comparison. The number of values in a record decides between a single value and an array,
 * and a record that yields nothing leaves the text empty.
 */
#include "ColladaSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace codecstest;

const std::string TRIANGLE = triangleScene();

// The attribute text goes in as it is, so callers must pass finished XML with entities such as
// &amp;amp; already written. Another profile name turns the block into one that the decoder is
// expected to pass over.
std::string withExtra(const std::string& attributes, const std::string& profile = "Townforge") {
    return colladaDocument(TRIANGLE + "<extra><technique profile=\"" + profile + "\"><attributes>" + attributes +
                           "</attributes></technique></extra>");
}

// Looks at four fixed keys in a fixed order, so the text does not depend on the order of the
// records, and an attribute under another key would not show up. Each entry ends in a space, which
// the expected strings have to include.
std::wstring attributesOf(const moxx::Geometry& g) {
    std::wstring out;
    for (const std::wstring key : {L"f", L"i", L"b", L"s"}) {
        if (!g.hasKey(key))
            continue;
        out += key + L"=";
        switch (g.getType(key)) {
        case mox::Attributable::PT_FLOAT: out += numbers({g.getFloat(key)}); break;
        case mox::Attributable::PT_INT: out += std::to_wstring(g.getInt(key)); break;
        case mox::Attributable::PT_BOOL: out += g.getBool(key) ? L"true" : L"false"; break;
        case mox::Attributable::PT_STRING: out += L"'" + g.getString(key) + L"'"; break;
        // Brackets tell an array from a single value: one value prints as "f=12.5 ", two print as
        // "f=[1 2.5] ".
        case mox::Attributable::PT_FLOAT_ARRAY: out += L"[" + numbers(g.getFloatArray(key)) + L"]"; break;
        // Strings follow each other without a separator, so x and "y < z" print as 'x''y < z'. The
        // quotes show where one value ends, which reveals a value that was split at an entity.
        case mox::Attributable::PT_STRING_ARRAY:
            for (const auto& s : g.getStringArray(key))
                out += L"'" + s + L"'";
            break;
        default: out += L"?";
        }
        out += L" ";
    }
    return out;
}

TEST(ColladaExtra, TownforgeAttributesBecomeGeometryAttributes) {
    Library library;
    struct Case {
        const char* name;
        std::string document;
        std::wstring attributes;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"float", withExtra("<attr key=\"f\" type=\"float\"><v>12.5</v></attr>"), L"f=12.5 ", ""},
        {"two values", withExtra("<attr key=\"f\" type=\"float\"><v>1</v><v>2.5</v></attr>"), L"f=[1 2.5] ", ""},
        {"int with plus", withExtra("<attr key=\"i\" type=\"int\"><v>+7</v></attr>"), L"i=7 ", ""},
        {"int not whole", withExtra("<attr key=\"i\" type=\"int\"><v>3.5</v></attr>"), L"", "bad lexical cast"},
        {"bool yes", withExtra("<attr key=\"b\" type=\"bool\"><v>yes</v></attr>"), L"b=true ", ""},
        {"bool no", withExtra("<attr key=\"b\" type=\"bool\"><v>no</v></attr>"), L"b=false ", ""},
        {"no value", withExtra("<attr key=\"f\" type=\"float\"/>"), L"", ""},
        {"type double", withExtra("<attr key=\"f\" type=\"double\"><v>1</v></attr>"), L"", ""},
        {"other profile", withExtra("<attr key=\"f\" type=\"float\"><v>1</v></attr>", "Other"), L"", ""},
        // An entity splits the parser's text; a "v" element is still one value.
        {"entity in a string", withExtra("<attr key=\"s\" type=\"string\"><v>A&amp;B</v></attr>"), L"s='A&B' ", ""},
        {"two strings", withExtra("<attr key=\"s\" type=\"string\"><v>x</v><v>y &lt; z</v></attr>"),
         L"s='x''y < z' ", ""},
        {"UTF-8 string", withExtra("<attr key=\"s\" type=\"string\"><v>H\xc3\xa4us</v></attr>"), L"s='H\u00e4us' ",
         ""},
        {"last record wins",
         withExtra("<attr key=\"i\" type=\"int\"><v>1</v></attr><attr key=\"i\" type=\"int\"><v>2</v></attr>"),
         L"i=2 ", ""},
    };
    for (const Case& c : cases) {
        const Decoded d = decodeDAE(c.document);
        // A failing case compares just a part of the message and skips the geometry checks below.
        if (!c.error.empty()) {
            EXPECT_NE(d.error.find(c.error), std::string::npos) << c.name << ": " << d.error;
            continue;
        }
        ASSERT_EQ(d.error, "") << c.name;
        EXPECT_EQ(attributesOf(*d.geometry), c.attributes) << c.name;
    }
}

TEST(ColladaExtra, DocumentsDecodedInTurnCarryOnlyTheirOwnAttributes) {
    Library library;
    const Decoded first = decodeDAE(withExtra("<attr key=\"i\" type=\"int\"><v>1</v></attr>"));
    // Both documents are decoded before either is checked. If state leaked from the first into the
    // second, the second would print "f=2 i=1 ".
    const Decoded second = decodeDAE(withExtra("<attr key=\"f\" type=\"float\"><v>2</v></attr>"));
    ASSERT_EQ(first.error, "");
    ASSERT_EQ(second.error, "");
    EXPECT_EQ(attributesOf(*first.geometry), L"i=1 ");
    EXPECT_EQ(attributesOf(*second.geometry), L"f=2 ");
}

} // namespace

#include "moxx/URI.h"
#include "moxx/URIUtils.h"
#include "resources/URIImpl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using moxx::URI;

struct Row {
    const wchar_t* input;
    bool valid;
    const wchar_t* text;
    const wchar_t* scheme;
    const wchar_t* host;
    const wchar_t* path; // getPath
    const wchar_t* baseName;
    const wchar_t* extension;
    const wchar_t* query;
    const wchar_t* fragment;
    bool localFile;
    bool composite;
};

// clang-format off
const Row rows[] = {
    // input                                  valid  text                                  scheme     host    path               base       ext       query    frag  local  comp
    // The "file" forms and the "file" rule: the raw path must start with "/".
    {L"file:/C:/data/a.obj",                  true,  L"file:/C:/data/a.obj",               L"file",   L"",    L"C:/data/a.obj",  L"a",      L".obj",  L"",     L"",  true,  false},
    {L"file:C:/a.obj",                        false, L"file:C:/a.obj",                     L"",       L"",    L"",               L"",       L"",      L"",     L"",  false, false},
    {L"file://srv/share/a.obj",               true,  L"file://srv/share/a.obj",            L"file",   L"srv", L"/share/a.obj",   L"a",      L".obj",  L"",     L"",  true,  false},
    {L"file:/tmp/a.obj?x=1",                  true,  L"file:/tmp/a.obj?x=1",               L"file",   L"",    L"/tmp/a.obj",     L"a",      L".obj",  L"x=1",  L"",  false, false},
    // FILE is not file: no path rule, not a local file.
    {L"FILE:C:/a.obj",                        true,  L"FILE:C:/a.obj",                     L"FILE",   L"",    L"C:/a.obj",       L"a",      L".obj",  L"",     L"",  false, false},
    // Every leading "./" is removed, "\" becomes "/", runs of "/./" collapse whole.
    {L"./builtin:cube",                       true,  L"builtin:cube",                      L"builtin",L"",    L"cube",           L"cube",   L"",      L"",     L"",  false, false},
    {L"./",                                   false, L"",                                  L"",       L"",    L"",               L"",       L"",      L"",     L"",  false, false},
    {L"file:\\C:\\d\\a.png",                  true,  L"file:/C:/d/a.png",                  L"file",   L"",    L"C:/d/a.png",     L"a",      L".png",  L"",     L"",  true,  false},
    {L"file:/a/./b/././c.png",                true,  L"file:/a/b/c.png",                   L"file",   L"",    L"/a/b/c.png",     L"c",      L".png",  L"",     L"",  true,  false},
    {L"././file:/a.png",                      true,  L"file:/a.png",                       L"file",   L"",    L"/a.png",         L"a",      L".png",  L"",     L"",  true,  false},
    // Characters outside the URI characters: invalid, empty text.
    {L"file:/a b.png",                        false, L"",                                  L"",       L"",    L"",               L"",       L"",      L"",     L"",  false, false},
    {L"file:/a\"b.png",                       false, L"",                                  L"",       L"",    L"",               L"",       L"",      L"",     L"",  false, false},
    {L"file:/a<b>.png",                       false, L"",                                  L"",       L"",    L"",               L"",       L"",      L"",     L"",  false, false},
    {L"file:/{a}|b^.png",                     false, L"",                                  L"",       L"",    L"",               L"",       L"",      L"",     L"",  false, false},
    {L"file:/caf\u00e9.png",                  false, L"",                                  L"",       L"",    L"",               L"",       L"",      L"",     L"",  false, false},
    {L"",                                     false, L"",                                  L"",       L"",    L"",               L"",       L"",      L"",     L"",  false, false},
    // Parts are decoded; the text stays as written.
    {L"file:/a%20b/c%C3%A9.png",              true,  L"file:/a%20b/c%C3%A9.png",           L"file",   L"",    L"/a b/c\u00e9.png", L"c\u00e9", L".png", L"",    L"",  true,  false},
    // File names as Boost.Filesystem v3 reads them.
    {L"file:/d/.hidden",                      true,  L"file:/d/.hidden",                   L"file",   L"",    L"/d/.hidden",     L"",       L".hidden", L"",   L"",  true,  false},
    {L"file:/d/archive.tar.gz",               true,  L"file:/d/archive.tar.gz",            L"file",   L"",    L"/d/archive.tar.gz", L"archive.tar", L".gz", L"", L"",  true,  false},
    {L"file:/d/",                             true,  L"file:/d/",                          L"file",   L"",    L"/d/",            L".",      L"",      L"",     L"",  true,  false},
    // Composites: one and two levels; the query and fragment belong to the outer URI.
    {L"lmp:file:/c:/p/x.lmp!/bin/r.lbc",      true,  L"lmp:file:/c:/p/x.lmp!/bin/r.lbc",   L"lmp",    L"",    L"/bin/r.lbc",     L"r",      L".lbc",  L"",     L"",  false, true},
    {L"zip:lmp:file:/p/x.lmp!/a.zip!/b/c.obj",true,  L"zip:lmp:file:/p/x.lmp!/a.zip!/b/c.obj", L"zip", L"",    L"/b/c.obj",       L"c",      L".obj",  L"",     L"",  false, true},
    {L"lmp:file:/p/x.lmp!/a.png?w=4#f",       true,  L"lmp:file:/p/x.lmp!/a.png?w=4#f",    L"lmp",    L"",    L"/a.png",         L"a",      L".png",  L"w=4",  L"f", false, true},
    // An empty query is dropped from a composite's text and kept in a plain text.
    {L"lmp:file:/p/x.lmp!/a.png?",            true,  L"lmp:file:/p/x.lmp!/a.png",          L"lmp",    L"",    L"/a.png",         L"a",      L".png",  L"",     L"",  false, true},
    {L"file:/a.png?",                         true,  L"file:/a.png?",                      L"file",   L"",    L"/a.png",         L"a",      L".png",  L"",     L"",  true,  false},
    // User information, host and port of the outer text are not part of a composite's text.
    {L"lmp:file:/p/x.lmp!//u@h:1/a.png",      true,  L"lmp:file:/p/x.lmp!/a.png",          L"lmp",    L"h",   L"/a.png",         L"a",      L".png",  L"",     L"",  false, true},
    // An entry path of several "/" keeps one, so the text parses to itself.
    {L"lmp:file:/p/x.lmp!////a.png",          true,  L"lmp:file:/p/x.lmp!/a.png",          L"lmp",    L"",    L"/a.png",         L"a",      L".png",  L"",     L"",  false, true},
    {L"lmp:file:/p/x.lmp!//h//a.png?q",       true,  L"lmp:file:/p/x.lmp!/a.png?q",        L"lmp",    L"",    L"/a.png",         L"a",      L".png",  L"q",    L"",  false, true},
    // "!" inside a query splits too; here the nested text is a relative reference, so the
    // result is a plain URI that lost the nested part.
    {L"http://h/p?x=1!/q",                    true,  L"http:/q",                           L"http",   L"",    L"/q",             L"q",      L"",      L"",     L"",  false, false},
    {L"lmp:file:/p/x.lmp?v=1!/e.png",         true,  L"lmp:file:/p/x.lmp?v=1!/e.png",      L"lmp",    L"",    L"/e.png",         L"e",      L".png",  L"",     L"",  false, true},
    // A last "!" before the first ":" does not split.
    {L"!x:y",                                 false, L"!x:y",                              L"",       L"",    L"",               L"",       L"",      L"",     L"",  false, false},
    // Where the grammar library's answer is not ours: (a) a relative reference is no URI;
    // (b) the raw path follows "scheme:" and the authority; (c) an IP literal keeps its brackets.
    {L"/a/b.png",                             false, L"/a/b.png",                          L"",       L"",    L"",               L"",       L"",      L"",     L"",  false, false},
    {L"a/b.png",                              false, L"a/b.png",                           L"",       L"",    L"",               L"",       L"",      L"",     L"",  false, false},
    // Without a ":" (mesh names): normalised and checked like any text, invalid.
    {L"lot1_97",                              false, L"lot1_97",                           L"",       L"",    L"",               L"",       L"",      L"",     L"",  false, false},
    {L".\\a\\./b%2",                          false, L"a/b%2",                             L"",       L"",    L"",               L"",       L"",      L"",     L"",  false, false},
    {L"lot 1",                                false, L"",                                  L"",       L"",    L"",               L"",       L"",      L"",     L"",  false, false},
    {L"C:/x.png",                             true,  L"C:/x.png",                          L"C",      L"",    L"/x.png",         L"x",      L".png",  L"",     L"",  false, false},
    {L"a:b",                                  true,  L"a:b",                               L"a",      L"",    L"b",              L"b",      L"",      L"",     L"",  false, false},
    {L"http://u@h:8080/p/q.png?x#y",          true,  L"http://u@h:8080/p/q.png?x#y",       L"http",   L"h",   L"/p/q.png",       L"q",      L".png",  L"x",    L"y", false, false},
    {L"http://h?q",                           true,  L"http://h?q",                        L"http",   L"h",   L"",               L"",       L"",      L"q",    L"",  false, false},
    {L"http://[::1]:80/x.png",                true,  L"http://[::1]:80/x.png",             L"http",   L"[::1]", L"/x.png",       L"x",      L".png",  L"",     L"",  false, false},
    {L"http://[v1.x]/a",                      true,  L"http://[v1.x]/a",                   L"http",   L"[v1.x]", L"/a",          L"a",      L"",      L"",     L"",  false, false},
    // The grammar's own refusals keep the text that was parsed.
    {L"a:[x]",                                false, L"a:[x]",                             L"",       L"",    L"",               L"",       L"",      L"",     L"",  false, false},
    {L"a:b#c#d",                              false, L"a:b#c#d",                           L"",       L"",    L"",               L"",       L"",      L"",     L"",  false, false},
    {L"a:%zz",                                false, L"a:%zz",                             L"",       L"",    L"",               L"",       L"",      L"",     L"",  false, false},
};
// clang-format on

TEST(URI, ParsesEveryForm) {
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "input: " << std::wstring(row.input));
        const auto uri = URI::create(row.input);
        ASSERT_TRUE(uri);
        EXPECT_EQ(uri->isValid(), row.valid);
        EXPECT_EQ(uri->getWideString(), row.text);
        EXPECT_EQ(uri->getUTF8String(), std::string(uri->getWideString().begin(), uri->getWideString().end()));
        EXPECT_EQ(uri->getLocationString(), row.text);
        EXPECT_EQ(uri->getScheme(), row.scheme);
        EXPECT_EQ(uri->getHost(), row.host);
        EXPECT_EQ(uri->getPath(), row.path);
        EXPECT_EQ(uri->getBaseName(), row.baseName);
        EXPECT_EQ(uri->getExtension(), row.extension);
        EXPECT_EQ(uri->getQuery(), row.query);
        EXPECT_EQ(uri->getFragment(), row.fragment);
        EXPECT_EQ(uri->hasQuery(), row.query[0] != 0);
        EXPECT_EQ(uri->hasFragment(), row.fragment[0] != 0);
        EXPECT_EQ(uri->isLocalFile(), row.localFile);
        EXPECT_EQ(uri->isComposite(), row.composite);
    }
}

// Cache keys and resolve-map texts of one asset are the same whichever text was parsed first.
TEST(URI, ParsingItsOwnTextGivesTheSameURI) {
    std::vector<std::wstring> texts;
    for (const Row& row : rows)
        texts.push_back(row.input);
    for (const wchar_t* extra : {L"lmp:file:/p/x.lmp!//", L"lmp:file:/p/x.lmp!/./././a", L"file:/a/.//./b",
                                 L"zip:lmp:file:/x.lmp!///a.zip!////b.obj", L"./././",
                                 L"zip:llp:fimiz./app/p!//b/:'.//a./b/.'i\\I.0"})
        texts.push_back(extra);
    for (const std::wstring& input : texts) {
        SCOPED_TRACE(testing::Message() << "input: " << input);
        const auto once = URI::create(input);
        const auto twice = URI::create(once->getWideString());
        EXPECT_EQ(twice->getWideString(), once->getWideString());
        if (once->isValid()) {
            EXPECT_TRUE(twice->isValid());
            EXPECT_EQ(twice->getPath(), once->getPath());
            EXPECT_EQ(twice->isComposite(), once->isComposite());
        }
        std::string text(input.begin(), input.end());
        resources::normaliseText(text);
        std::string again = text;
        resources::normaliseText(again);
        EXPECT_EQ(again, text);
    }
}

TEST(URI, CompositesNestTheContainerURI) {
    const auto one = URI::create(L"lmp:file:/c:/p/x.lmp!/bin/r.lbc");
    const auto nested = one->getNestedURI();
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->getWideString(), L"file:/c:/p/x.lmp");
    EXPECT_EQ(nested->getPath(), L"c:/p/x.lmp");
    EXPECT_TRUE(nested->isLocalFile());
    EXPECT_FALSE(nested->isComposite());

    const auto two = URI::create(L"zip:lmp:file:/p/x.lmp!/a.zip!/b/c.obj");
    const auto middle = two->getNestedURI();
    ASSERT_TRUE(middle);
    EXPECT_EQ(middle->getWideString(), L"lmp:file:/p/x.lmp!/a.zip");
    EXPECT_TRUE(middle->isComposite());
    EXPECT_EQ(middle->getPath(), L"/a.zip");
    EXPECT_EQ(middle->getNestedURI()->getWideString(), L"file:/p/x.lmp");

    // The query of the container stays with the container.
    const auto withQuery = URI::create(L"lmp:file:/p/x.lmp?v=1!/e.png");
    EXPECT_EQ(withQuery->getNestedURI()->getQuery(), L"v=1");
    EXPECT_FALSE(withQuery->hasQuery());

    // A nested part that does not parse: valid, not composite, the invalid nested URI kept.
    const auto badNested = URI::create(L"lmp:bad!/x.png");
    EXPECT_TRUE(badNested->isValid());
    EXPECT_FALSE(badNested->isComposite());
    EXPECT_EQ(badNested->getWideString(), L"lmp:/x.png");
    ASSERT_TRUE(badNested->getNestedURI());
    EXPECT_FALSE(badNested->getNestedURI()->isValid());
    EXPECT_EQ(badNested->getNestedURI()->getWideString(), L"bad");

    EXPECT_EQ(URI::create(L"file:/a.png")->getNestedURI(), nullptr);

}

std::wstring nestedText(int depth) {
    std::wstring text;
    for (int i = 0; i < depth; ++i)
        text += L"lmp:";
    text += L"file:/p/x.lmp";
    for (int i = 0; i < depth; ++i)
        text += L"!/e" + std::to_wstring(i) + L".lmp";
    return text;
}

TEST(URI, NestingStopsAtTheCap) {
    const std::wstring atCap = nestedText(resources::URIImpl::MAX_NESTING_DEPTH);
    const auto deepest = URI::create(atCap);
    EXPECT_TRUE(deepest->isValid());
    EXPECT_TRUE(deepest->isComposite());
    EXPECT_EQ(deepest->getWideString(), atCap);
    int levels = 0;
    for (auto u = deepest; u->isComposite(); u = u->getNestedURI())
        ++levels;
    EXPECT_EQ(levels, resources::URIImpl::MAX_NESTING_DEPTH);

    const auto pastCap = URI::create(nestedText(resources::URIImpl::MAX_NESTING_DEPTH + 1));
    EXPECT_FALSE(pastCap->isValid());
    EXPECT_EQ(pastCap->getNestedURI(), nullptr);

    // A crafted text far deeper than any stack would take ends the same way.
    std::wstring crafted(200000, L'!');
    crafted.insert(0, std::wstring(200000, L':'));
    EXPECT_FALSE(URI::create(L"a" + crafted)->isValid());
}

TEST(URI, LocationStringOfUNCShares) {
    EXPECT_EQ(URI::create(L"unc://srv/share/d/f.txt")->getLocationString(), L"\\\\srv\\share\\d\\f.txt");
    EXPECT_EQ(URI::create(L"file:/C:/data/a.obj")->getLocationString(), L"file:/C:/data/a.obj");
    // Only the scheme "unc" itself.
    EXPECT_EQ(URI::create(L"UNC://srv/share/f.txt")->getLocationString(), L"UNC://srv/share/f.txt");
}

TEST(URI, QueryAndFragmentItems) {
    const auto uri = URI::create(L"file:/a.raw?width=4&height=2&width=8&a=b=c&e=&f#off=4&len=8");
    EXPECT_EQ(uri->getQueryValue(L"width"), L"4");
    EXPECT_EQ(uri->getQueryValue(L"height"), L"2");
    EXPECT_EQ(uri->getQueryValue(L"a"), L"b=c");
    EXPECT_EQ(uri->getQueryValue(L"e"), L"");
    EXPECT_EQ(uri->getQueryValue(L"f"), L""); // no "=": skipped
    EXPECT_EQ(uri->getQueryValue(L"Width"), L"");
    EXPECT_EQ(uri->getQueryValue(L""), L"");
    EXPECT_EQ(uri->getFragmentValue(L"len"), L"8");
    EXPECT_EQ(uri->getFragmentValue(L"width"), L"");
    // Items are split after decoding, so an escaped "&" splits the value.
    const auto escaped = URI::create(L"file:/a.png?k=x%26y=z");
    EXPECT_EQ(escaped->getQueryValue(L"k"), L"x");
    EXPECT_EQ(escaped->getQueryValue(L"y"), L"z");
}

TEST(URI, EmptyURIIsOneObject) {
    const auto a = URI::create();
    const auto b = URI::create();
    EXPECT_EQ(a.get(), b.get());
    EXPECT_FALSE(a->isValid());
    EXPECT_TRUE(a->getWideString().empty());
    EXPECT_EQ(a->getNestedURI(), nullptr);
    EXPECT_FALSE(a->isLocalFile());
}

TEST(URI, EqualPartsShareOneInternedString) {
    const auto a = URI::create(L"file:/x/a.png?w=1");
    const auto b = URI::create(L"file:/y/b.png?w=1");
    EXPECT_EQ(&a->getScheme(), &b->getScheme());
    EXPECT_EQ(&a->getExtension(), &b->getExtension());
    EXPECT_EQ(&a->getQuery(), &b->getQuery());
    EXPECT_NE(&a->getWideString(), &b->getWideString());
    // Two objects of the same text share the text too.
    EXPECT_EQ(&a->getWideString(), &URI::create(L"file:/x/a.png?w=1")->getWideString());
}

TEST(URI, WideCodeUnitsAboveASCIIAreRefused) {
    // A wide unit whose low byte is a URI character must not slip through by narrowing.
    const std::wstring text = std::wstring(L"file:/a") + wchar_t(0x12F) + L".png";
    EXPECT_FALSE(URI::create(text)->isValid());
    EXPECT_TRUE(URI::create(text)->getWideString().empty());
    const std::wstring withNull = std::wstring(L"file:/a") + wchar_t(0) + L".png";
    EXPECT_FALSE(URI::create(withNull)->isValid());
}

TEST(URI, InvalidUTF8FromEscapesIsSkipped) {
    const auto uri = URI::create(L"file:/a%FFb.png");
    EXPECT_TRUE(uri->isValid());
    EXPECT_EQ(uri->getPath(), L"/ab.png");
    EXPECT_EQ(uri->getWideString(), L"file:/a%FFb.png");
}

} // namespace

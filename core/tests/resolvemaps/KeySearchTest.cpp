/*
 * Checks the search over the keys of a resolve map, from splitting and unescaping a query to
 * matching, ordering, caching and error reports, and then the functions that build keys from other
 * keys. Most searches go through a helper that returns the joined result as a string. The public
 * form with a caller's buffer and the internal form with shared results are tested apart, for
 * their copy rules and for the cache. In the joined result each key is followed by a semicolon.
 */
#include "ResolveMapTestSupport.h"

#include "moxx/StatusException.h"
#include "resources/KeySearch.h"
#include "resources/ResolveMapImpl.h"
#include "testsupport/CapturingLogHandler.h"

#include <gtest/gtest.h>

namespace {

using namespace resolvemaptest;
using moxx::ResolveMap;
using resources::ResolveMapImpl;

// The first two keys share one URI. Searches that hit the relative key assets/a.png are expected
// to answer with /P/assets/a.png, so the relative form does not show up in a result.
const Entries exampleEntries = {
    {L"/P/assets/a.png", L"file:/data/P/assets/a.png"},
    {L"assets/a.png", L"file:/data/P/assets/a.png"},
    {L"/P/assets/b.jpg", L"file:/data/P/assets/b.jpg"},
    {L"/Q/x.png", L"file:/data/Q/x.png"},
};

// The extended interface returns the whole text and throws on failure, so no buffer or status is
// needed here. The cast throws as well if the map lacks that interface.
std::wstring search(const mox::ResolveMap& map, const std::wstring& project, const std::wstring& query) {
    return dynamic_cast<const ResolveMap&>(map).searchKey(project, query);
}

TEST(KeySearch, QueryTable) {
    const MapPtr map = makeMap(exampleEntries);
    struct Case {
        const wchar_t* project;
        const wchar_t* query;
        const wchar_t* result;
    };
    // Terms are joined by "and": Ext=png with Project=Q leaves only /Q/x.png. The project argument
    // guides terms without a selector but does not limit the others, so Project=Q finds keys of Q
    // from project P.
    const Case cases[] = {
        {L"P", L"Ext=jpg", L"/P/assets/b.jpg;"},
        {L"P", L"Project=Q", L"/Q/x.png;"},
        {L"P", L"Name=b.jpg", L"/P/assets/b.jpg;"},
        {L"P", L"Path=assets/a.png", L"/P/assets/a.png;"},
        {L"P", L"Ext=png Project=Q", L"/Q/x.png;"},
        {L"P", L"Ext=png  Project=Q", L"/Q/x.png;"},
        {L"P", L"Ext=png\tProject=Q\r\n", L"/Q/x.png;"},
        {L"P", L"", L"/P/assets/a.png;/P/assets/b.jpg;/Q/x.png;"},
        {L"P", L"   ", L"/P/assets/a.png;/P/assets/b.jpg;/Q/x.png;"},
        {L"P", L"Ext=gif", L""},
        // Without selector: under the project's assets, under the project, or the whole key.
        {L"P", L"a.png", L"/P/assets/a.png;"},
        {L"P", L"assets/b.*", L"/P/assets/b.jpg;"},
        {L"Q", L"x.png", L"/Q/x.png;"},
        {L"Q", L"a.png", L""},
        {L"", L"a.png", L"/P/assets/a.png;"},
        {L"", L"?.png", L"/P/assets/a.png;"}, // "assets/" then T, the relative hit then replaced
        // Wildcards: "." is literal, "?" one code unit.
        {L"P", L"Ext=pn?", L"/P/assets/a.png;/Q/x.png;"},
        {L"P", L"Ext=p.g", L""},
        // Regular expressions after "$"; backslash escapes are resolved first.
        {L"P", L"$.*\\\\.jpg", L"/P/assets/b.jpg;"},
        {L"P", L"Path=$/[PQ]/.*", L"/P/assets/a.png;/P/assets/b.jpg;/Q/x.png;"},
        {L"P", L"Name=\\u0062.jpg", L"/P/assets/b.jpg;"},
    };
    for (const Case& c : cases) {
        // The query is part of the trace because several cases expect the same result, and the
        // texts alone would not tell which one failed.
        SCOPED_TRACE(testing::Message() << "project " << std::wstring(c.project) << " query " << std::wstring(c.query));
        EXPECT_EQ(search(*map, c.project, c.query), c.result);
    }
}

TEST(KeySearch, EscapedDotAndQuotedNames) {
    // The key axpng shows whether a dot was taken literally: it matches "a.png" only if the dot
    // stands for any code unit.
    const MapPtr map = makeMap({{L"/P/a.png", L"file:/a.png"},
                                {L"/P/axpng", L"file:/axpng"},
                                {L"/P/a b.png", L"file:/a%20b.png"},
                                {L"/P/it's.png", L"file:/its.png"}});
    // A doubled backslash reaches the expression as "\.", a single one is taken by the escape
    // step, and the dot then matches any code unit.
    EXPECT_EQ(search(*map, L"P", L"$.*\\\\.png"), L"/P/a b.png;/P/a.png;/P/it's.png;");
    // The query holds a single backslash, which the escape step removes, so axpng is found as
    // well.
    EXPECT_EQ(search(*map, L"P", L"$.*a\\.png"), L"/P/a.png;/P/axpng;");
    // Without the quotes the blank would end the term and b.png would become a second one.
    EXPECT_EQ(search(*map, L"P", L"Name=\"a b.png\""), L"/P/a b.png;");
    EXPECT_EQ(search(*map, L"P", L"Name='a b.png'"), L"/P/a b.png;");
    // Quote characters never enter a token, also one of the other kind inside quotes; an escape
    // brings one in.
    EXPECT_EQ(search(*map, L"P", L"Name=\"it's.png\""), L"");
    EXPECT_EQ(search(*map, L"P", L"Name=it\\u0027s.png"), L"/P/it's.png;");
    // An unterminated quote ends with the query.
    EXPECT_EQ(search(*map, L"P", L"Name=\"a b.png"), L"/P/a b.png;");
}

TEST(KeySearch, Tokenizing) {
    // A later "=" starts over: in x=y=z the x is dropped, y becomes the selector and z the token.
    // Two blanks in a row don't produce an empty term.
    auto terms = resources::KeySearch::tokenize(L" Ext=png  \"a b\" Name=\"\" x=y=z");
    ASSERT_EQ(terms.size(), 4u);
    EXPECT_EQ(terms[0].selector, L"Ext");
    EXPECT_EQ(terms[0].token, L"png");
    EXPECT_EQ(terms[1].selector, L"");
    EXPECT_EQ(terms[1].token, L"a b");
    EXPECT_EQ(terms[2].selector, L"Name"); // a closed quote hands over even an empty token
    EXPECT_EQ(terms[2].token, L"");
    EXPECT_EQ(terms[3].selector, L"y");
    EXPECT_EQ(terms[3].token, L"z");
    EXPECT_TRUE(resources::KeySearch::tokenize(L" \t\r\n").empty());
}

TEST(KeySearch, Escapes) {
    // Results with a zero code unit are built from single characters, because a plain literal
    // would end at that unit. An unknown escape such as \q just loses its backslash, and a
    // backslash at the end gives a zero unit.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"plain", L"plain"},
        {L"a\\nb\\tc\\rd", L"a\nb\tc\rd"},
        {L"\\b\\f", std::wstring{wchar_t(8), wchar_t(12)}},
        {L"\\0x", std::wstring{wchar_t(0), L'x'}},
        {L"\\q\\\\", L"q\\"},
        {L"a\\", std::wstring{L'a', wchar_t(0)}},
        {L"\\u0041B", L"AB"},
        {L"\\u00e9", L"\u00e9"},
        {L"\\u0x41z", L"Az"}, // prefix accepted, reading stops at "z"... within four units
        {L"\\uzzzzA", std::wstring{wchar_t(0), L'A'}},
        {L"\\u41", L"A"}, // fewer than four units: only what is there
        {L"\\u", std::wstring{wchar_t(0)}},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(resources::KeySearch::unescapeSearchText(in), out) << in;
}

TEST(KeySearch, CaseInsensitiveOrderKeepsOneOfTwoKeysThatDifferInCase) {
    // The two spellings of b.png are equal in an order that ignores case, so five keys give four
    // hits. a.png comes before a.pngx because a prefix sorts first.
    const MapPtr map = makeMap({{L"/P/B.png", L"file:/1.png"},
                                {L"/P/a.png", L"file:/2.png"},
                                {L"/P/b.png", L"file:/3.png"},
                                {L"/P/a.pngx", L"file:/4.png"},
                                {L"/P/C.png", L"file:/5.png"}});
    const std::wstring result = search(*map, L"P", L"Path=/P/*");
    // Which of the two spellings remains is left open, so both results are accepted.
    EXPECT_TRUE(result == L"/P/a.png;/P/a.pngx;/P/B.png;/P/C.png;" ||
                result == L"/P/a.png;/P/a.pngx;/P/b.png;/P/C.png;")
        << result;
}

TEST(KeySearch, DownstreamKeysAreSearchedToo) {
    // The downstream key assets/a.png has the same URI as /P/assets/a.png of the upper map, and
    // must not add a hit of its own.
    const MapPtr downstream = makeMap({{L"/P/assets/d.png", L"file:/d.png"}, {L"assets/a.png", L"file:/a.png"}});
    const MapPtr map =
        makeMap({{L"/P/assets/a.png", L"file:/a.png"}, {L"/P/assets/e.jpg", L"file:/e.jpg"}}, downstream.get());
    // Hits of both maps are merged into one sorted list: d.png of the downstream map lands between
    // the two upper keys.
    EXPECT_EQ(search(*map, L"P", L""), L"/P/assets/a.png;/P/assets/d.png;/P/assets/e.jpg;");
    EXPECT_EQ(search(*map, L"P", L"Ext=png"), L"/P/assets/a.png;/P/assets/d.png;");
}

TEST(KeySearch, ProjectsMatchLiterally) {
    // These names hold characters with a meaning in regular expressions. Taken as a pattern, "a.b"
    // would also find aXb, and the open bracket in "a(b" would not even compile.
    const MapPtr map = makeMap({{L"/a.b/assets/x.png", L"file:/1.png"},
                                {L"/aXb/assets/x.png", L"file:/2.png"},
                                {L"/a(b/assets/x.png", L"file:/3.png"},
                                {L"/c++/assets/m.obj", L"file:/4.obj"},
                                {L"/cc/assets/m.obj", L"file:/5.obj"},
                                {L"/$^|/m.obj", L"file:/6.obj"}});
    EXPECT_EQ(search(*map, L"a.b", L"x.png"), L"/a.b/assets/x.png;");
    EXPECT_EQ(search(*map, L"a(b", L"x.png"), L"/a(b/assets/x.png;");
    EXPECT_EQ(search(*map, L"c++", L"m.obj"), L"/c++/assets/m.obj;");
    // This key lies directly under its project, without assets, so the literal match is checked
    // for that form too.
    EXPECT_EQ(search(*map, L"$^|", L"m.obj"), L"/$^|/m.obj;");
    // The token stays a pattern of the caller.
    EXPECT_EQ(search(*map, L"c++", L"$m\\\\.(obj|png)"), L"/c++/assets/m.obj;");
}

TEST(KeySearch, InvalidRegularExpression) {
    const MapPtr map = makeMap(exampleEntries);
    testsupport::CapturingLogHandler capture;
    wchar_t result[16] = L"unchanged";
    // On entry size is the room in the buffer, on return the length including the terminator;
    // after the failure it is 1, for the empty text.
    std::size_t size = 16;
    mox::Status status = mox::STATUS_OK;
    // The first term is valid and only the second is broken, yet the message names the whole
    // query.
    EXPECT_EQ(map->searchKey(L"P", L"Ext=png $(", result, &size, &status), nullptr);
    EXPECT_EQ(status, mox::STATUS_UNSPECIFIED_ERROR);
    EXPECT_EQ(size, 1u);
    EXPECT_STREQ(result, L"");
    const auto messages = capture.messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), L"The regexp Ext=png $( is invalid!");

    // Nothing was cached: the same search fails and logs again; the extension form throws.
    capture.clear();
    EXPECT_THROW(search(*map, L"P", L"Ext=png $("), std::exception);
    ASSERT_FALSE(capture.messages().empty());
    EXPECT_EQ(capture.messages().front(), L"The regexp Ext=png $( is invalid!");

    // A failure of a downstream map is not reported twice.
    const MapPtr upper = makeMap({{L"u", L"file:/u.png"}}, map.get());
    capture.clear();
    EXPECT_THROW(search(*upper, L"P", L"$("), std::exception);
    EXPECT_EQ(capture.messages(), std::vector<std::wstring>{L"The regexp $( is invalid!"});
}

TEST(KeySearch, PublicSearchCopiesByTheProtocolAndRefusesNulls) {
    const MapPtr map = makeMap(exampleEntries);
    const std::wstring full = L"/P/assets/a.png;/P/assets/b.jpg;/Q/x.png;";
    // Room for five characters and the terminator, so the text is cut to its first five, "/P/as".
    wchar_t small[6];
    std::size_t size = 6;
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    EXPECT_EQ(map->searchKey(L"P", L"", small, &size, &status), small);
    EXPECT_EQ(status, mox::STATUS_OK); // cut, but not reported
    EXPECT_EQ(size, full.size() + 1);
    EXPECT_EQ(std::wstring(small), full.substr(0, 5));
    // With no room the call still succeeds and reports the size needed, so a caller can ask first
    // and allocate afterwards.
    size = 0;
    EXPECT_EQ(map->searchKey(L"P", L"", small, &size, &status), small);
    EXPECT_EQ(size, full.size() + 1);

    testsupport::CapturingLogHandler capture;
    wchar_t buffer[4] = L"abc";
    // The calls before left the full length in size, so it has to be set back to the real size of
    // this buffer.
    size = 4;
    EXPECT_EQ(map->searchKey(nullptr, L"", buffer, &size, &status), nullptr);
    EXPECT_EQ(status, mox::STATUS_ILLEGAL_VALUE);
    EXPECT_EQ(size, 1u);
    EXPECT_STREQ(buffer, L"");
    // size is now 1 from the failed call before. It is smaller than the buffer, so it can be
    // passed on as it is.
    EXPECT_EQ(map->searchKey(L"P", nullptr, buffer, &size, &status), nullptr);
    EXPECT_EQ(status, mox::STATUS_ILLEGAL_VALUE);
    EXPECT_EQ(map->searchKey(L"P", L"", nullptr, &size, &status), nullptr);
    EXPECT_EQ(status, mox::STATUS_ILLEGAL_VALUE);
    EXPECT_EQ(map->searchKey(L"P", L"", buffer, nullptr, &status), nullptr);
    EXPECT_EQ(status, mox::STATUS_ILLEGAL_VALUE);
}

TEST(KeySearch, CacheSharesResultsAndEvictsTheLeastRecent) {
    const MapPtr map = makeMap(exampleEntries);
    // The shared result objects can be seen only through the implementation class, and the cache
    // checks compare their addresses.
    const auto& impl = dynamic_cast<const ResolveMapImpl&>(*map);
    const auto first = impl.searchKeyResult(L"P", L"q0");
    const auto again = impl.searchKeyResult(L"P", L"q0");
    // The same address means the second search came from the cache; equal text alone would not
    // prove it.
    EXPECT_EQ(first.text.get(), again.text.get());
    EXPECT_EQ(first.keys.get(), again.keys.get());
    // The project is part of the cache key.
    EXPECT_NE(impl.searchKeyResult(L"Q", L"q0").text.get(), first.text.get());
    EXPECT_EQ(*impl.searchKeyResult(L"P", L"a.png").text, L"/P/assets/a.png;");
    EXPECT_EQ(*impl.searchKeyResult(L"Q", L"a.png").text, L"");
    // The key list holds the hits one by one, without the semicolons of the joined text.
    ASSERT_EQ(impl.searchKeyResult(L"P", L"a.png").keys->size(), 1u);
    EXPECT_EQ(*impl.searchKeyResult(L"P", L"a.png").keys->front(), L"/P/assets/a.png");

    // Fill the cache with 64 distinct searches q0 .. q63 of project R.
    std::vector<resources::SearchResult> held;
    for (int i = 0; i < 64; ++i)
        held.push_back(impl.searchKeyResult(L"R", L"q" + std::to_wstring(i)));
    // A hit moves q0 to the front; the 65th distinct search then evicts q1, the least recent.
    EXPECT_EQ(impl.searchKeyResult(L"R", L"q0").text.get(), held[0].text.get());
    // This is the 65th search of project R. The hit just before made q0 the most recent, so q1 is
    // now the oldest.
    impl.searchKeyResult(L"R", L"q64");
    EXPECT_NE(impl.searchKeyResult(L"R", L"q1").text.get(), held[1].text.get());
    // q0 survived; q2 went when q1 came back.
    EXPECT_EQ(impl.searchKeyResult(L"R", L"q0").text.get(), held[0].text.get());
    EXPECT_NE(impl.searchKeyResult(L"R", L"q2").text.get(), held[2].text.get());
    // Bringing back q1 evicted q2, and bringing back q2 evicted the next oldest, q3; q63 is still
    // far from the end of the list.
    EXPECT_EQ(impl.searchKeyResult(L"R", L"q63").text.get(), held[63].text.get());
}

TEST(KeyAnchoring, ReplaceLastSegment) {
    // Only "/" separates segments here: a key with backslashes counts as one segment and is
    // replaced as a whole. A key that ends in "/" has an empty last segment, so nothing is lost.
    const std::tuple<const wchar_t*, const wchar_t*, const wchar_t*> cases[] = {
        {L"a/b/c.png", L"d.png", L"a/b/d.png"}, {L"c.png", L"d.png", L"d.png"}, {L"a/b/", L"d.png", L"a/b/d.png"},
        {L"a\\b\\c.png", L"d.png", L"d.png"},   {L"", L"d.png", L"d.png"},
    };
    for (const auto& [key, segment, result] : cases)
        EXPECT_EQ(ResolveMap::replaceLastKeySegment(key, segment), result) << std::wstring(key);
}

TEST(KeyAnchoring, RelativeKeys) {
    // The last segment of the base is dropped and the relative key put in its place, then "." and
    // ".." are resolved. A leading "/" does not mean the root: /tex/a.png stays under /P/assets.
    // Backslashes in either key become "/".
    const std::tuple<const wchar_t*, const wchar_t*, const wchar_t*> cases[] = {
        {L"/P/assets/m.obj", L"m.mtl", L"/P/assets/m.mtl"},
        {L"/P/assets/m.obj", L"../tex/a.png", L"/P/tex/a.png"},
        {L"/P/assets/m.obj", L"/tex/a.png", L"/P/assets/tex/a.png"},
        {L"\\P\\assets\\m.obj", L".\\a.png", L"/P/assets/a.png"},
        {L"m.obj", L"./a.png", L"a.png"},
        {L"/P/assets/m.obj", L"../../../a.png", L"/P/a.png"},
        {L"/P/assets/m.obj", L"./././a.png", L"/P/assets/a.png"},
        // ".." without a partner stays, and the call ends.
        {L"/m.obj", L"../a.png", L"/../a.png"},
        {L"a//m.obj", L"../b", L"a//../b"},
        {L"/P/m.obj", L"../../a.png", L"/../a.png"},
    };
    for (const auto& [base, relative, result] : cases)
        EXPECT_EQ(ResolveMap::anchorRelativeKey(base, relative), result)
            << std::wstring(base) << " + " << std::wstring(relative);
}

TEST(KeyAnchoring, EmbeddedKeys) {
    // Here the whole container key stays as a prefix, unlike with relative keys, where its last
    // segment goes. Exactly one "/" joins the parts, and an empty container key adds none.
    const std::tuple<const wchar_t*, const wchar_t*, const wchar_t*> cases[] = {
        {L"/P/assets/m.glb", L"textures/a.png", L"/P/assets/m.glb/textures/a.png"},
        {L"/P/assets/m.glb", L"/a.png", L"/P/assets/m.glb/a.png"},
        {L"/P/assets/", L"a.png", L"/P/assets/a.png"},
        {L"", L"a.png", L"a.png"},
        {L"m.glb", L"a\\b.png", L"m.glb/a/b.png"},
        {L"m.glb", L"a/./b/../c.png", L"m.glb/a/c.png"},
        {L"/P/x/../m.glb", L"a.png", L"/P/m.glb/a.png"},
        {L"/../m.glb", L"a.png", L"/../m.glb/a.png"},
    };
    for (const auto& [container, embedded, result] : cases)
        EXPECT_EQ(ResolveMap::anchorEmbeddedKey(container, embedded), result) << std::wstring(embedded);

    // In a/../../b.png the first ".." uses up a and the second one leaves the container. "..x"
    // climbs nowhere but must be refused as well.
    for (const wchar_t* climbing : {L"../a.png", L"a/../../b.png", L"./../a.png", L"..\\a.png", L"..x"}) {
        try {
            ResolveMap::anchorEmbeddedKey(L"m.glb", climbing);
            // Reached only if the call returned. An exception of another type passes the catch
            // below and fails the test too.
            ADD_FAILURE() << "no throw for " << std::wstring(climbing);
        } catch (const moxx::StatusException& e) {
            EXPECT_EQ(e.getStatus(), mox::STATUS_ILLEGAL_VALUE);
        }
    }
}

} // namespace

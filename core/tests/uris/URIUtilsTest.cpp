/*
 * Exercises the free functions that build, edit and take apart URIs, together with the base64
 * encoder and the counter of unique ids. Results are compared as whole texts and then read back
 * through the URI's getters, since an edited URI has to mean the same once its text is parsed
 * again. Refusals go through one helper that turns a thrown std::invalid_argument into its
 * message, so exact wording is part of what is checked. The tests share no state of their own, but
 * the last one reads and moves the process-wide id counter.
 */
#include "moxx/URIUtils.h"
#include "moxx/URI.h"
#include "resources/UniqueId.h"
#include "util/Base64.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

namespace {

using moxx::URI;
using moxx::URIPtr;
namespace U = moxx::URIUtils;

// The message of the std::invalid_argument the call throws, or "<no throw>".
std::string invalidArgumentOf(const std::function<void()>& call) {
    // Other exception types pass through to the test. std::out_of_range is one of them, being a
    // sibling of std::invalid_argument and not derived from it.
    try {
        call();
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "<no throw>";
}

TEST(URIUtils, FileAndBuiltinURIs) {
    struct Case {
        const wchar_t* path;
        bool valid;
        const wchar_t* text;
    };
    // A drive path gets the slash that the "file" rule asks for, while a path that already starts
    // with "/" is taken as it is. "tmp/a.obj" gets no slash, so the URI is invalid but keeps its
    // text; a blank is no URI character and leaves no text at all.
    const Case cases[] = {
        {L"C:/data/a.obj", true, L"file:/C:/data/a.obj"},
        {L"/C:/data/a.obj", true, L"file:/C:/data/a.obj"},
        {L"/tmp/a.obj", true, L"file:/tmp/a.obj"},
        {L"tmp/a.obj", false, L"file:tmp/a.obj"},
        {L"/tmp/a b.obj", false, L""},
        {L"/tmp/a%20b.obj", true, L"file:/tmp/a%20b.obj"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.path));
        const auto uri = U::createFileURI(c.path);
        EXPECT_EQ(uri->isValid(), c.valid);
        EXPECT_EQ(uri->getWideString(), c.text);
    }
    // The path is taken as already encoded text: %20 stays in the URI and only getPath decodes it.
    // Raw file names therefore have to go through percentEncode first.
    EXPECT_EQ(U::createFileURI(L"/tmp/a%20b.obj")->getPath(), L"/tmp/a b.obj");
    const auto builtin = U::createBuiltinURI(L"cube");
    EXPECT_TRUE(builtin->isValid());
    EXPECT_EQ(builtin->getWideString(), L"builtin:cube");
    EXPECT_EQ(builtin->getScheme(), URI::SCHEME_BUILTIN);
}

TEST(URIUtils, MemoryURIsRoundTrip) {
    // The address is never dereferenced; it only has to survive the trip through the text.
    const auto* address = reinterpret_cast<const std::uint8_t*>(std::uintptr_t(0x2a0));
    const auto uri = U::createMemoryURI(address, 16, L".raw");
    // Address and size are both written in hex without a prefix, the address as the host and the
    // size as the file's base name, so 16 bytes become "10".
    EXPECT_EQ(uri->getWideString(), L"memory://2a0/10.raw");
    const std::uint8_t* data = nullptr;
    std::uint64_t size = 0;
    U::parseMemoryURI(uri, &data, &size);
    EXPECT_EQ(data, address);
    EXPECT_EQ(size, 16u);

    // A real block, the full 64-bit range of sizes, address 0.
    const std::uint8_t block[3] = {1, 2, 3};
    U::parseMemoryURI(U::createMemoryURI(block, 3, L".bin"), &data, &size);
    EXPECT_EQ(data, block);
    EXPECT_EQ(size, 3u);
    U::parseMemoryURI(U::createMemoryURI(nullptr, UINT64_MAX, L".bin"), &data, &size);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, UINT64_MAX);
    // Zero is written as the digit "0" and not as nothing, because parsing refuses an empty
    // address or size.
    EXPECT_EQ(U::createMemoryURI(nullptr, 0, L".x")->getWideString(), L"memory://0/0.x");
}

TEST(URIUtils, MemoryURIExtensionsThatMergeIntoTheSize) {
    const auto* address = reinterpret_cast<const std::uint8_t*>(std::uintptr_t(0x2a0));
    const std::uint8_t* data = nullptr;
    std::uint64_t size = 0;
    // The extension is appended as given, without adding a dot. "40" and "b" form the name "40b",
    // which has no extension and reads as size 0x40b, so a caller has to pass the dot itself.
    U::parseMemoryURI(U::createMemoryURI(address, 0x40, L"b"), &data, &size);
    EXPECT_EQ(size, 0x40bu);
    const std::string nonHex = "memory URI: memory block size must not contain non-hex characters";
    EXPECT_EQ(invalidArgumentOf([&] { U::parseMemoryURI(U::createMemoryURI(address, 0x40, L"png"), &data, &size); }),
              nonHex);
    // Only the last dot starts the extension, so the size is read from "40.tar" and the dot in it
    // is refused.
    EXPECT_EQ(
        invalidArgumentOf([&] { U::parseMemoryURI(U::createMemoryURI(address, 0x40, L".tar.gz"), &data, &size); }),
        nonHex);
}

TEST(URIUtils, MemoryURIRefusals) {
    struct Case {
        URIPtr uri;
        const char* message;
    };
    // The first four share one message: a null pointer, a scheme in other case, a URI that did not
    // parse, and a composite. The others are plain "memory" URIs, and their message names the part
    // at fault; "memory:/10.raw", for example, has no host and so no address.
    const Case cases[] = {
        {nullptr, "cannot parse memory URI"},
        {URI::create(L"MEMORY://2a0/10.raw"), "cannot parse memory URI"},
        {URI::create(L"memory:bad path"), "cannot parse memory URI"},
        {URI::create(L"memory:file:/p/x.lmp!/2a0/10.raw"), "cannot parse memory URI"},
        {URI::create(L"memory:/10.raw"), "memory URI: address must not be empty"},
        {URI::create(L"memory://2g0/10.raw"), "memory URI: address must not contain non-hex characters"},
        {URI::create(L"memory://2a0/.raw"), "memory URI: memory block size must not be empty"},
        {URI::create(L"memory://2a0/1x.raw"), "memory URI: memory block size must not contain non-hex characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const std::uint8_t* data = nullptr;
        // A marker value: a refused URI must leave the caller's size as it was.
        std::uint64_t size = 77;
        EXPECT_EQ(invalidArgumentOf([&] { U::parseMemoryURI(c.uri, &data, &size); }), c.message);
        EXPECT_EQ(size, 77u);
    }
    // The address is set before the size is read.
    const std::uint8_t* data = nullptr;
    std::uint64_t size = 77;
    EXPECT_THROW(U::parseMemoryURI(URI::create(L"memory://2a0/.raw"), &data, &size), std::invalid_argument);
    // A caller that catches the exception can thus find a new address beside its old size.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(data), 0x2a0u);

    // Leading zeros are fine; more than 64 bits are not.
    U::parseMemoryURI(URI::create(L"memory://00000000000000002a0/10.raw"), &data, &size);
    // The limit is on the value and not on the number of digits, so zeros may go past the sixteen
    // digits that 64 bits need.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(data), 0x2a0u);
    // The helper above would not catch this type. A one and sixteen zeros in hex is 2 to the power
    // of 64, one more than UINT64_MAX.
    try {
        U::parseMemoryURI(URI::create(L"memory://10000000000000000/10.raw"), &data, &size);
        ADD_FAILURE() << "no throw";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "stoull argument out of range");
    }
    EXPECT_THROW(U::parseMemoryURI(URI::create(L"memory://2a0/10000000000000000.raw"), &data, &size),
                 std::out_of_range);
}

TEST(URIUtils, Base64OfRFC4648Vectors) {
    // Lengths 0 to 6 pass through the padding cases twice: one byte left over ends in "==", two in
    // "=", none without padding.
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors)
        EXPECT_EQ(util::base64Encode(plain, std::string(plain).size()), encoded) << plain;
    // The 24 bits split into the values 62, 63, 62 and 63, which shows that the last two letters
    // of the alphabet are "+" and "/" and not the "-" and "_" of the URL form.
    const unsigned char high[] = {0xFB, 0xFF, 0xBF};
    EXPECT_EQ(util::base64Encode(high, 3), "+/+/");
}

TEST(URIUtils, DataURIs) {
    const unsigned char png[] = {0x89, 'P', 'N', 'G'};
    const auto uri = U::createDataURI("image/png", true, png, sizeof png);
    EXPECT_TRUE(uri->isValid());
    EXPECT_EQ(uri->getUTF8String(), "data:image/png;base64,iVBORw==");
    EXPECT_EQ(uri->getScheme(), URI::SCHEME_DATA);

    // A null pointer is accepted together with size 0, and the comma before the empty data stays.
    const auto empty = U::createDataURI("image/png", true, nullptr, 0);
    EXPECT_EQ(empty->getUTF8String(), "data:image/png;base64,");

    // Without base64 the bytes go into the text unescaped. "," and ";" are URI characters and
    // pass, but the blank further down makes the URI invalid, so such data has to be encoded
    // beforehand.
    const auto plain = U::createDataURI("text/plain", false, "a,b;c", 5);
    EXPECT_TRUE(plain->isValid());
    EXPECT_EQ(plain->getUTF8String(), "data:text/plain,a,b;c");
    EXPECT_FALSE(U::createDataURI("text/plain", false, "a b", 3)->isValid());
}

TEST(URIUtils, CompositeURIs) {
    const auto nested = URI::create(L"file:/p/x.lmp");
    // Query and fragment are passed without "?" and "#", which are put in for them; empty ones, as
    // in the "zip" call below, add nothing.
    const auto uri = U::createCompositeURI(nested, L"lmp", L"/bin/r.lbc", L"q=1", L"f");
    EXPECT_EQ(uri->getWideString(), L"lmp:file:/p/x.lmp!/bin/r.lbc?q=1#f");
    EXPECT_TRUE(uri->isComposite());
    // The nested URI is rebuilt from its text, not shared.
    EXPECT_NE(uri->getNestedURI().get(), nested.get());
    EXPECT_EQ(uri->getNestedURI()->getWideString(), nested->getWideString());
    // The inner query and fragment stay in front of the "!", so they still belong to the container
    // and not to the new outer URI.
    EXPECT_EQ(U::createCompositeURI(uri, L"zip", L"/a.obj", L"", L"")->getWideString(),
              L"zip:lmp:file:/p/x.lmp!/bin/r.lbc?q=1#f!/a.obj");

    struct Case {
        URIPtr nested;
        const wchar_t* scheme;
        const wchar_t* path;
        const char* message;
    };
    // The scheme comes without its colon and the path with its leading slash. A null nested URI
    // and one that did not parse get the same message.
    const Case cases[] = {
        {nested, L"", L"/a", "Outer URI schema must not be empty."},
        {nested, L"lmp:", L"/a", "Outer URI schema must not include colon delimiter."},
        {nested, L"lmp", L"", "Outer URI path must not be empty."},
        {nested, L"lmp", L"bin/r.lbc", "Outer URI path must be absolute, i.e. start with a forward slash."},
        {nullptr, L"lmp", L"/a", "Cannot create composite URI from invalid nested URI."},
        {URI::create(L"a b"), L"lmp", L"/a", "Cannot create composite URI from invalid nested URI."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(invalidArgumentOf([&] { U::createCompositeURI(c.nested, c.scheme, c.path, L"", L""); }), c.message);
}

TEST(URIUtils, ReplaceFilenameAndExtension) {
    // getPath gives "C:/d/a.png" here, without the leading slash, so the slash has to be back in
    // the result or the "file" rule would refuse it.
    EXPECT_EQ(U::replaceFilename(URI::create(L"file:/C:/d/a.png"), L"b.png")->getWideString(), L"file:/C:/d/b.png");
    EXPECT_EQ(U::replaceFilename(URI::create(L"file:/a.png"), L"b.png")->getWideString(), L"file:/b.png");
    // Only the last part of the entry path changes; the container in front of the "!" and the
    // outer query and fragment stay.
    EXPECT_EQ(U::replaceFilename(URI::create(L"lmp:file:/p/x.lmp!/t/a.png?w=1#f"), L"b.png")->getWideString(),
              L"lmp:file:/p/x.lmp!/t/b.png?w=1#f");
    // The new name is raw text and gets encoded, unlike the path that createFileURI takes.
    EXPECT_EQ(U::replaceFilename(URI::create(L"file://h/d/a.png?w=1#f"), L"b c.png")->getWideString(),
              L"file://h/d/b%20c.png?w=1#f");
    // A backslash is turned into "/", so a new name can also add a folder.
    EXPECT_EQ(U::replaceFilename(URI::create(L"file:/d/a.png"), L"sub\\b.png")->getWideString(), L"file:/d/sub/b.png");
    // A path of slashes only has no file name: one to three slashes and more alike.
    for (const wchar_t* slashes : {L"fw:///", L"fw:///////"})
        EXPECT_EQ(U::replaceFilename(URI::create(slashes), L"b.png")->getWideString(), L"fw:b.png") << slashes;

    const auto source = URI::create(L"file:/C:/d/a.png?w=1");
    // The dot may be given or left out, and an empty extension removes the old one together with
    // its dot.
    EXPECT_EQ(U::replaceExtension(source, L".jpg")->getWideString(), L"file:/C:/d/a.jpg?w=1");
    EXPECT_EQ(U::replaceExtension(source, L"jpg")->getWideString(), L"file:/C:/d/a.jpg?w=1");
    EXPECT_EQ(U::replaceExtension(source, L"")->getWideString(), L"file:/C:/d/a?w=1");
    EXPECT_EQ(U::replaceExtension(URI::create(L"lmp:file:/p/x.lmp!/t/a.png"), L".jpg")->getWideString(),
              L"lmp:file:/p/x.lmp!/t/a.jpg");

    // '#' and '?' of a path stay part of it instead of starting a fragment or a query.
    const auto marked = U::replaceExtension(URI::create(L"file:/d/a%20%23b%3Fc.png?w=1"), L".jpg");
    EXPECT_EQ(marked->getWideString(), L"file:/d/a%20%23b%3Fc.jpg?w=1");
    EXPECT_EQ(marked->getPath(), L"/d/a #b?c.jpg");
    EXPECT_EQ(U::replaceFilename(URI::create(L"file:/d/a.png"), L"b#c?.png")->getPath(), L"/d/b#c?.png");

    for (const URIPtr& bad : {URIPtr(), URI::create(L"nope")}) {
        EXPECT_EQ(invalidArgumentOf([&] { U::replaceFilename(bad, L"b"); }), "Source URI is invalid.");
        EXPECT_EQ(invalidArgumentOf([&] { U::replaceExtension(bad, L"b"); }), "Source URI is invalid.");
    }
}

TEST(URIUtils, AddAndRemoveQuery) {
    const std::map<std::wstring, std::wstring> items{{L"width", L"4"}, {L"height", L"2"}};
    // The map hands out its items in key order, so "height" comes before "width" whatever the
    // order in the initialiser.
    EXPECT_EQ(U::addQuery(URI::create(L"file:/a.raw"), items)->getWideString(), L"file:/a.raw?height=2&width=4");
    EXPECT_EQ(U::addQuery(URI::create(L"file:/a.raw?a=1"), items)->getWideString(),
              L"file:/a.raw?a=1&height=2&width=4");
    // The item goes in front of the fragment, as a "?" after "#" would only be fragment text.
    EXPECT_EQ(U::addQuery(URI::create(L"file:/a.raw#f"), L"k", L"a b")->getWideString(), L"file:/a.raw?k=a%20b#f");
    // "&" and "=" are not escaped in a value, so "x&y=z" arrives as two items. A value that holds
    // "&" does not come back whole.
    const auto amp = U::addQuery(URI::create(L"file:/a.raw"), L"k", L"x&y=z");
    EXPECT_EQ(amp->getQueryValue(L"k"), L"x");
    EXPECT_EQ(amp->getQueryValue(L"y"), L"z");
    EXPECT_EQ(U::addQuery(URI::create(L"file:/a.raw"), std::wstring(L"a=1&b=2"))->getQuery(), L"a=1&b=2");

    // The current query is kept as written: decoding it would put a space into the text.
    const auto escaped = U::addQuery(URI::create(L"file:/a.png?a=x%20y"), L"k", L"v");
    EXPECT_TRUE(escaped->isValid());
    EXPECT_EQ(escaped->getWideString(), L"file:/a.png?a=x%20y&k=v");
    EXPECT_EQ(escaped->getQueryValue(L"a"), L"x y");

    // A "#" inside an item stays in the item instead of starting the fragment.
    const auto hash = U::addQuery(URI::create(L"file:/a.png"), L"k", L"a#b");
    EXPECT_EQ(hash->getWideString(), L"file:/a.png?k=a%23b");
    EXPECT_EQ(hash->getQueryValue(L"k"), L"a#b");
    EXPECT_FALSE(hash->hasFragment());

    // User information, IP-literal host and port survive the rebuild.
    EXPECT_EQ(U::addQuery(URI::create(L"http://u@[::1]:80/x.png"), L"k", L"v")->getWideString(),
              L"http://u@[::1]:80/x.png?k=v");
    // Composites keep their nested URI.
    const auto composite = U::addQuery(URI::create(L"lmp:file:/p/x.lmp!/a.png"), L"k", L"v");
    EXPECT_EQ(composite->getWideString(), L"lmp:file:/p/x.lmp!/a.png?k=v");
    EXPECT_TRUE(composite->isComposite());

    const auto noQuery = URI::create(L"file:/a.png#f");
    // With nothing to remove, the very same object is returned and no new URI is built.
    EXPECT_EQ(U::removeQuery(noQuery).get(), noQuery.get());
    EXPECT_EQ(U::removeQuery(URI::create(L"file:/a.png?k=v#f"))->getWideString(), L"file:/a.png#f");
    EXPECT_EQ(U::removeQuery(URI::create(L"lmp:file:/p/x.lmp!/a.png?k=v"))->getWideString(),
              L"lmp:file:/p/x.lmp!/a.png");

    for (const URIPtr& bad : {URIPtr(), URI::create(L"nope")}) {
        EXPECT_EQ(invalidArgumentOf([&] { U::addQuery(bad, L"k", L"v"); }), "Source URI is invalid.");
        EXPECT_EQ(invalidArgumentOf([&] { U::addQuery(bad, items); }), "Source URI is invalid.");
        EXPECT_EQ(invalidArgumentOf([&] { U::addQuery(bad, std::wstring(L"q")); }), "Source URI is invalid.");
        // This message has no full stop, unlike the one of the add functions, and the comparison
        // is exact.
        EXPECT_EQ(invalidArgumentOf([&] { U::removeQuery(bad); }), "Source URI is invalid");
    }
}

TEST(URIUtils, AddAndRemoveFragment) {
    // The braces build a map, so "len" comes before "off" in the text.
    const auto window = U::addFragment(URI::create(L"memory://2a0/10.raw?w=1"), {{L"off", L"4"}, {L"len", L"8"}});
    EXPECT_EQ(window->getWideString(), L"memory://2a0/10.raw?w=1#len=8&off=4");
    EXPECT_EQ(window->getFragmentValue(L"off"), L"4");
    EXPECT_EQ(U::addFragment(window, L"x", L"1")->getFragment(), L"len=8&off=4&x=1");
    EXPECT_EQ(U::addFragment(URI::create(L"file:/a.png"), std::wstring(L"a b"))->getWideString(), L"file:/a.png#a%20b");
    // "#" cannot stand in a fragment; it is carried encoded.
    const auto hash = U::addFragment(URI::create(L"file:/a.png"), L"k", L"a#b");
    EXPECT_TRUE(hash->isValid());
    EXPECT_EQ(hash->getFragmentValue(L"k"), L"a#b");

    const auto noFragment = URI::create(L"file:/a.png?q=1");
    EXPECT_EQ(U::removeFragment(noFragment).get(), noFragment.get());
    EXPECT_EQ(U::removeFragment(window)->getWideString(), L"memory://2a0/10.raw?w=1");
    for (const URIPtr& bad : {URIPtr(), URI::create(L"nope")}) {
        EXPECT_EQ(invalidArgumentOf([&] { U::addFragment(bad, L"k", L"v"); }), "Source URI is invalid.");
        EXPECT_EQ(invalidArgumentOf([&] { U::removeFragment(bad); }), "Source URI is invalid");
    }
}

// What an editor returns is what its own text parses to: outside text with "!" never turns a
// plain URI into a composite (or re-targets a composite), whatever else it holds.
TEST(URIUtils, EditedURIsParseBackToThemselves) {
    // Each name holds something that could change how a text splits or reads: a composite's "!" or
    // "!/", a query or fragment mark, a bare "%", a blank, a non-ASCII letter, or a "/./" that
    // normalising removes.
    const std::wstring names[] = {L"bang!dir",  L"a#b", L"a?b",    L"100%", L"a b",
                                  L"h\u00e4us", L"!",   L"x!/0/4", L"d/./e"};
    // Two plain URIs and three composites, one with an authority after its "!" and one whose entry
    // path holds a colon.
    const URIPtr sources[] = {URI::create(L"file:/d/a.png"), URI::create(L"memory://2a0/10.raw"),
                              URI::create(L"lmp:file:/p/x.lmp!/t/a.png"), URI::create(L"zip:file:/p/x.zip!//h/a.png"),
                              URI::create(L"zip:file:/p/x.zip!/:d/a.png")};
    auto check = [](const URIPtr& u, bool composite) {
        // A failure here leaves only the lambda, and the calling loop goes on with its next check.
        ASSERT_TRUE(u->isValid());
        const auto back = URI::create(u->getWideString());
        EXPECT_EQ(back->getWideString(), u->getWideString());
        EXPECT_EQ(back->getPath(), u->getPath());
        EXPECT_EQ(back->getQuery(), u->getQuery());
        EXPECT_EQ(back->getFragment(), u->getFragment());
        EXPECT_EQ(back->isComposite(), composite);
        // The edited object and the one parsed from its text must both be of the expected kind;
        // checking just one could hide a nested URI that is lost on the next parse.
        EXPECT_EQ(u->isComposite(), composite);
    };
    for (const std::wstring& name : names) {
        SCOPED_TRACE(testing::Message() << name);
        const auto file = U::createFileURI(U::percentEncode(L"/w/" + name + L"/r.lbc"));
        // percentEncode leaves "?" and "#" alone, so "/w/a#b/r.lbc" would end its path at "/w/a".
        // Names with these marks are tested through the editors below, which do encode them.
        if (name.find_first_of(L"?#") == std::wstring::npos) {
            check(file, false);
            // A path is normalised: "/./" names the folder itself.
            if (name.find(L"/./") == std::wstring::npos) {
                EXPECT_EQ(file->getPath(), L"/w/" + name + L"/r.lbc");
            }
        }
        for (const URIPtr& source : sources) {
            const bool composite = source->isComposite();
            const auto renamed = U::replaceFilename(source, name + L".png");
            check(renamed, composite);
            // A name with slashes adds folders, so only its last part is the base name: "x!/0/4"
            // with ".png" gives "4".
            const std::size_t slash = name.rfind(L'/');
            EXPECT_EQ(renamed->getBaseName(), slash == std::wstring::npos ? name : name.substr(slash + 1));
            check(U::replaceExtension(source, name), composite);
            check(U::addQuery(source, name, name), composite);
            // Items are split after decoding, so the lookup gives back the whole name only because
            // none of the names holds "&" or "=".
            EXPECT_EQ(U::addQuery(source, name, name)->getQueryValue(name), name);
            check(U::addQuery(source, name), composite);
            check(U::addFragment(source, name, name), composite);
            check(U::addFragment(source, name), composite);
        }
    }
    // The fuzzer's inputs: a new name starting with "//" in a composite without a path was read
    // as an authority, and the composite lost its nested URI or its validity.
    const std::pair<const wchar_t*, std::wstring> renames[] = {
        {L"zip:e:x.lmml!", L"///.//f.:cp'/./'/"},
        {L"zip:ai:i!", L"//!\x90i$p\xea"
                       L"lmp:file%p:/!\xc5\xc5\\\\p\\/"},
    };
    for (const auto& [source, name] : renames) {
        SCOPED_TRACE(testing::Message() << source << " renamed " << name);
        const auto renamed = U::replaceFilename(URI::create(source), name);
        check(renamed, true);
        // Being composite is not enough: the container must also be the one the source named.
        EXPECT_EQ(renamed->getNestedURI()->getWideString(), URI::create(source)->getNestedURI()->getWideString());
        // Only the first two characters are searched, so this refuses just a leading "//", which
        // the next parse would take for an authority.
        EXPECT_EQ(renamed->getPath().substr(0, 2).find(L"//"), std::wstring::npos) << renamed->getPath();
    }
    // An extension for a composite whose path is "/" made "/.//..." there, and the parse's
    // removal of "/." left "//" after the "!".
    for (const wchar_t* extension : {L"//leif!:l:", L"//a", L"/./b"}) {
        SCOPED_TRACE(testing::Message() << "extension " << extension);
        const auto source = URI::create(L"zir:lmzaipi:p:i!/");
        const auto changed = U::replaceExtension(source, extension);
        check(changed, true);
        EXPECT_EQ(changed->getNestedURI()->getWideString(), source->getNestedURI()->getWideString());
    }
    // Nor does a leading "//" drop the name's first folder as an authority.
    EXPECT_EQ(U::replaceFilename(URI::create(L"zip:ai:i!"), L"//h/a.png")->getPath(), L"/h/a.png");
}

TEST(URIUtils, PercentEncodeAndDecode) {
    // Of these delimiters only "!" is escaped, because it separates a composite's container from
    // its entry.
    EXPECT_EQ(U::percentEncode(std::string("/:?#@!$&'()*+,;=")), "/:?#@%21$&'()*+,;=");
    // "%" itself is escaped, so encoding a text twice changes it: "%20" would become "%2520".
    EXPECT_EQ(U::percentEncode(std::string("%[] ")), "%25%5B%5D%20");
    EXPECT_EQ(U::percentEncode(std::wstring(L"\u00e9")), L"%C3%A9");

    // "+" stays a plus, and an escape that is cut short or not hex is copied as written. In "%%41"
    // the first "%" is copied alone and scanning goes on at the next character, which gives "%A".
    // Hex digits of either case are read.
    const std::pair<std::string, std::string> decodes[] = {
        {"a+b%20c", "a+b c"}, {"%41%62", "Ab"}, {"%", "%"},     {"a%", "a%"},           {"a%4", "a%4"},
        {"%zz1", "%zz1"},     {"%4g", "%4g"},   {"%%41", "%A"}, {"%c3%A9", "\xC3\xA9"},
    };
    for (const auto& [in, out] : decodes)
        EXPECT_EQ(U::percentDecode(in), out) << in;
}

TEST(URIUtils, UniqueIdsCountIn64Bits) {
    // The counter starts at 0 for the process, so this fails if an id is drawn earlier in the same
    // run.
    EXPECT_EQ(U::getUniqueId(), 0u);
    EXPECT_EQ(U::getUniqueId(), 1u);
    // Jumps to the largest 32-bit value, as a counter of that width would go back to 0 on the
    // second call below. The counter is not set back afterwards.
    resources::uniqueIdCounter().store(0xFFFFFFFFull);
    EXPECT_EQ(U::getUniqueId(), 0xFFFFFFFFull);
    EXPECT_EQ(U::getUniqueId(), 0x100000000ull);
}

} // namespace

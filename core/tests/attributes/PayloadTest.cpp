/*
 * Tests the typed key and value store behind the attribute classes, seen through its public
 * interface, which reports by status codes, and its extension interface, which throws. Both work
 * on the same data, so values set through one are read through the other. Much of the file
 * concerns the pointer views the store hands out for keys and string arrays: they are shared
 * between calls, replaced after a change, and older ones stay readable. The rest covers copying,
 * merging, concurrent first reads and the fixed-size string vector.
 */
#include "attributes/AttributablePayload.h"
#include "testsupport/CapturingLogHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::CapturingLogHandler;

// The store seen through each of its faces, as its users see it.
struct Faces {
    // Binds four references to one store, so the store must outlive this object. No data is
    // copied, and a change made through one reference is visible through the others.
    explicit Faces(AttributablePayload& p) : get(p), set(p), xget(p), xset(p) {}
    const mox::Attributable& get;
    mox::AttributableSetter& set;
    const moxx::Attributable& xget;
    moxx::AttributableSetter& xset;
};

std::set<std::wstring> publicKeys(const mox::Attributable& a) {
    // The count starts nonzero, so a getKeys that failed to write it would send the loop over
    // entries that do not exist.
    std::size_t count = 99;
    const wchar_t* const* keys = a.getKeys(&count);
    std::set<std::wstring> out;
    for (std::size_t i = 0; i < count; ++i)
        out.insert(keys[i]);
    return out;
}

// Returns the exception's message, or a marker text when f returns normally, so that one
// comparison checks both that it threw and what it said.
template <typename F> std::string thrownText(F f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

// An empty store answers with a null list, count 0 and STATUS_OK. Without a count pointer getKeys
// is an error, because the caller could not tell how long the list is.
TEST(AttributablePayload, EmptyStoreListsNoKeys) {
    AttributablePayload p;
    Faces f(p);
    std::size_t count = 7;
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    EXPECT_EQ(f.get.getKeys(&count, &status), nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(status, mox::STATUS_OK);
    EXPECT_TRUE(f.xget.getKeys().empty());

    status = mox::STATUS_OK;
    EXPECT_EQ(f.get.getKeys(nullptr, &status), nullptr);
    EXPECT_EQ(status, mox::STATUS_UNSPECIFIED_ERROR);
}

// A key keeps the type of its first setter. Setting a again as an int replaces 1 by 2, but a float
// is refused and the stored 2 survives.
TEST(AttributablePayload, OverwriteSameTypeRefuseOtherType) {
    AttributablePayload p;
    Faces f(p);
    EXPECT_EQ(f.set.setInt(L"a", 1), mox::STATUS_OK);
    EXPECT_EQ(f.set.setInt(L"a", 2), mox::STATUS_OK);
    EXPECT_EQ(f.get.getInt(L"a"), 2);

    EXPECT_EQ(f.set.setFloat(L"a", 1.5), mox::STATUS_KEY_ALREADY_TAKEN);
    mox::Status status = mox::STATUS_OK;
    // The refused float left nothing behind: asking for it reports the key as not found, the same
    // answer as for a wrong type.
    EXPECT_EQ(f.get.getFloat(L"a", &status), 0.0);
    EXPECT_EQ(status, mox::STATUS_KEY_NOT_FOUND);
    EXPECT_EQ(f.get.getType(L"a"), mox::Attributable::PT_INT);
    EXPECT_EQ(f.get.getInt(L"a"), 2);

    // The extension setter refuses the same way and changes nothing.
    EXPECT_EQ(thrownText([&] { f.xset.setString(L"a", L"x"); }), "key already in use");
    EXPECT_EQ(f.xget.getType(L"a"), moxx::Attributable::PT_INT);
    EXPECT_EQ(publicKeys(f.get), std::set<std::wstring>{L"a"});
}

// Each setter registers its type; each public getter of a key of another kind (or of a missing
// key) reports 23 with the kind's empty value and a zero count.
TEST(AttributablePayload, TypesAndWrongKindLookups) {
    AttributablePayload p;
    Faces f(p);
    const bool bools[] = {true};
    const std::int32_t ints[] = {1};
    const double doubles[] = {1.0};
    const wchar_t* strings[] = {L"s"};
    ASSERT_EQ(f.set.setString(L"string", L"v"), mox::STATUS_OK);
    ASSERT_EQ(f.set.setFloat(L"float", 2.5), mox::STATUS_OK);
    ASSERT_EQ(f.set.setBool(L"bool", true), mox::STATUS_OK);
    ASSERT_EQ(f.set.setInt(L"int", 3), mox::STATUS_OK);
    ASSERT_EQ(f.set.setStringArray(L"strings", strings, 1), mox::STATUS_OK);
    ASSERT_EQ(f.set.setFloatArray(L"floats", doubles, 1), mox::STATUS_OK);
    ASSERT_EQ(f.set.setBoolArray(L"bools", bools, 1), mox::STATUS_OK);
    ASSERT_EQ(f.set.setIntArray(L"ints", ints, 1), mox::STATUS_OK);

    const std::pair<const wchar_t*, mox::Attributable::PrimitiveType> types[] = {
        {L"string", mox::Attributable::PT_STRING},
        {L"float", mox::Attributable::PT_FLOAT},
        {L"bool", mox::Attributable::PT_BOOL},
        {L"int", mox::Attributable::PT_INT},
        {L"strings", mox::Attributable::PT_STRING_ARRAY},
        {L"floats", mox::Attributable::PT_FLOAT_ARRAY},
        {L"bools", mox::Attributable::PT_BOOL_ARRAY},
        {L"ints", mox::Attributable::PT_INT_ARRAY},
        {L"missing", mox::Attributable::PT_UNDEFINED},
    };
    // For a missing key, getType reports an error status, while hasKey returns false with
    // STATUS_OK, since absence is a valid answer to that question.
    for (const auto& [key, type] : types) {
        mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
        EXPECT_EQ(f.get.getType(key, &status), type) << key;
        EXPECT_EQ(status, type == mox::Attributable::PT_UNDEFINED ? mox::STATUS_KEY_NOT_FOUND : mox::STATUS_OK);
        // The cast relies on the public and the extension type numbers being equal, so the two
        // enumerations must be changed together.
        EXPECT_EQ(f.xget.getType(key), static_cast<std::uint8_t>(type)) << key;
        status = mox::STATUS_UNSPECIFIED_ERROR;
        EXPECT_EQ(f.get.hasKey(key, &status), type != mox::Attributable::PT_UNDEFINED);
        EXPECT_EQ(status, mox::STATUS_OK);
        EXPECT_EQ(f.xget.hasKey(key), type != mox::Attributable::PT_UNDEFINED);
    }

    // Every getter asked for the key "int" (or for the missing key) answers as not found, except
    // getInt for "int".
    for (const wchar_t* key : {L"int", L"missing"}) {
        mox::Status status = mox::STATUS_OK;
        // Set to 5 again before each array getter, so the zero checked afterwards was written by
        // that call and not left by the one before.
        std::size_t count = 5;
        EXPECT_FALSE(f.get.getBool(key, &status));
        EXPECT_EQ(status, mox::STATUS_KEY_NOT_FOUND);
        status = mox::STATUS_OK;
        EXPECT_EQ(f.get.getFloat(key, &status), 0.0);
        EXPECT_EQ(status, mox::STATUS_KEY_NOT_FOUND);
        status = mox::STATUS_OK;
        EXPECT_EQ(f.get.getString(key, &status), nullptr);
        EXPECT_EQ(status, mox::STATUS_KEY_NOT_FOUND);
        status = mox::STATUS_OK;
        EXPECT_EQ(f.get.getBoolArray(key, &count, &status), nullptr);
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(status, mox::STATUS_KEY_NOT_FOUND);
        count = 5;
        status = mox::STATUS_OK;
        EXPECT_EQ(f.get.getIntArray(key, &count, &status), nullptr);
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(status, mox::STATUS_KEY_NOT_FOUND);
        count = 5;
        status = mox::STATUS_OK;
        EXPECT_EQ(f.get.getFloatArray(key, &count, &status), nullptr);
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(status, mox::STATUS_KEY_NOT_FOUND);
        count = 5;
        status = mox::STATUS_OK;
        EXPECT_EQ(f.get.getStringArray(key, &count, &status), nullptr);
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(status, mox::STATUS_KEY_NOT_FOUND);

        // The extension getters have no status to return, so the same lookups must throw. One
        // message covers both a missing key and a key of another type.
        const std::function<void()> extensionGetters[] = {
            [&] { f.xget.getBool(key); },        [&] { f.xget.getFloat(key); },    [&] { f.xget.getString(key); },
            [&] { f.xget.getBoolArray(key); },   [&] { f.xget.getIntArray(key); }, [&] { f.xget.getFloatArray(key); },
            [&] { f.xget.getStringArray(key); },
        };
        for (const auto& getter : extensionGetters)
            EXPECT_EQ(thrownText(getter), "unknown key");
    }
    mox::Status status = mox::STATUS_OK;
    EXPECT_EQ(f.get.getInt(L"missing", &status), 0);
    EXPECT_EQ(status, mox::STATUS_KEY_NOT_FOUND);
    // Completes the table above: getInt was left out there because it succeeds for the key int.
    EXPECT_EQ(thrownText([&] { f.xget.getInt(L"string"); }), "unknown key");
    // Null count and status pointers are allowed.
    EXPECT_EQ(f.get.getIntArray(L"ints", nullptr, nullptr)[0], 1);
}

// A null text fails through the translator and leaves no key behind.
TEST(AttributablePayload, NullTextsAreRefusedWithoutRegisteringTheKey) {
    AttributablePayload p;
    Faces f(p);
    CapturingLogHandler capture;
    // The null comes second, after a valid text, so the setter has already met a good element when
    // it fails and still must not register the key.
    const wchar_t* withNull[] = {L"a", nullptr};
    EXPECT_EQ(f.set.setString(L"s", nullptr), mox::STATUS_UNSPECIFIED_ERROR);
    EXPECT_EQ(f.set.setStringArray(L"sa", withNull, 2), mox::STATUS_UNSPECIFIED_ERROR);
    EXPECT_FALSE(f.get.hasKey(L"s"));
    EXPECT_FALSE(f.get.hasKey(L"sa"));
    EXPECT_TRUE(publicKeys(f.get).empty());
    const auto messages = capture.messages();
    ASSERT_EQ(messages.size(), 2u);
    // Only the start of the message is compared, since the rest is the text of the caught
    // exception. rfind with position 0 matches at the beginning and nowhere else.
    EXPECT_EQ(messages[0].rfind(L"AttributablePayload::setString failed, exception caught: ", 0), 0u) << messages[0];
    EXPECT_EQ(messages[1].rfind(L"AttributablePayload::setStringArray failed, exception caught: ", 0), 0u);
}

// The extension side stores a bool as a byte and returns it unchanged, so 2 comes back as 2. The
// public getter reads that same 2 as false, with STATUS_OK, and 1 as true: it does not treat every
// nonzero byte as true.
TEST(AttributablePayload, ExtensionBoolByteAgainstPublicBool) {
    AttributablePayload p;
    Faces f(p);
    f.xset.setBool(L"b", 2);
    EXPECT_EQ(f.xget.getBool(L"b"), 2);
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    EXPECT_FALSE(f.get.getBool(L"b", &status));
    EXPECT_EQ(status, mox::STATUS_OK);
    f.xset.setBool(L"b", 1);
    EXPECT_TRUE(f.get.getBool(L"b"));
    // The public setter stores 0 or 1.
    EXPECT_EQ(f.set.setBool(L"c", true), mox::STATUS_OK);
    EXPECT_EQ(f.xget.getBool(L"c"), 1);
}

// Values set through the extension interface come back unchanged, including the byte 3 in a bool
// array, and can be read through the public one. Blind data is refused in both directions, whether
// or not the key exists, and the refused setter registers no key.
TEST(AttributablePayload, ExtensionFaceValuesAndBlindData) {
    AttributablePayload p;
    Faces f(p);
    f.xset.setFloatArray(L"fa", {1.0, 2.0});
    EXPECT_EQ(f.get.getType(L"fa"), mox::Attributable::PT_FLOAT_ARRAY);
    EXPECT_EQ(f.xget.getFloatArray(L"fa"), (std::vector<double>{1.0, 2.0}));
    f.xset.setString(L"s", L"text");
    f.xset.setInt(L"i", -4);
    f.xset.setFloat(L"f", 0.25);
    f.xset.setBoolArray(L"ba", {0, 3});
    f.xset.setIntArray(L"ia", {7});
    f.xset.setStringArray(L"sa", {L"x", L"y"});
    EXPECT_EQ(f.xget.getString(L"s"), L"text");
    EXPECT_STREQ(f.get.getString(L"s"), L"text");
    EXPECT_EQ(f.xget.getInt(L"i"), -4);
    EXPECT_EQ(f.xget.getFloat(L"f"), 0.25);
    EXPECT_EQ(f.xget.getBoolArray(L"ba"), (std::vector<std::uint8_t>{0, 3}));
    EXPECT_EQ(f.xget.getIntArray(L"ia"), std::vector<std::int32_t>{7});
    EXPECT_EQ(f.xget.getStringArray(L"sa"), (std::vector<std::wstring>{L"x", L"y"}));

    EXPECT_THROW(f.xget.getBlindData(L"s"), std::runtime_error);
    EXPECT_EQ(thrownText([&] { f.xget.getBlindData(L"nothing"); }), "blind data not supported");
    EXPECT_EQ(thrownText([&] { f.xset.setBlindData(L"d", &p); }), "blind data not supported");
    EXPECT_FALSE(f.xget.hasKey(L"d"));

    // The key list is one view, shared by both faces and stable between calls.
    const std::vector<std::wstring>& keys = f.xget.getKeys();
    EXPECT_EQ(&keys, &f.xget.getKeys());
    std::size_t count = 0;
    // Both listings rest on the same strings: each public pointer must equal the c_str() of the
    // matching entry, so the strings must stay put while the pointers are in use.
    const wchar_t* const* pointers = f.get.getKeys(&count);
    ASSERT_EQ(count, keys.size());
    for (std::size_t i = 0; i < count; ++i)
        EXPECT_EQ(pointers[i], keys[i].c_str());
}

// A null pointer with length 0 is valid input and still registers the key with its array type.
// Reading it gives null, count 0 and STATUS_OK, so only the status separates an empty array from a
// missing key.
TEST(AttributablePayload, EmptyArraysAreNullWithCountZero) {
    AttributablePayload p;
    Faces f(p);
    EXPECT_EQ(f.set.setBoolArray(L"b", nullptr, 0), mox::STATUS_OK);
    EXPECT_EQ(f.set.setIntArray(L"i", nullptr, 0), mox::STATUS_OK);
    EXPECT_EQ(f.set.setFloatArray(L"f", nullptr, 0), mox::STATUS_OK);
    EXPECT_EQ(f.set.setStringArray(L"s", nullptr, 0), mox::STATUS_OK);
    EXPECT_EQ(f.get.getType(L"b"), mox::Attributable::PT_BOOL_ARRAY);

    std::size_t count = 9;
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    EXPECT_EQ(f.get.getBoolArray(L"b", &count, &status), nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(status, mox::STATUS_OK);
    count = 9;
    EXPECT_EQ(f.get.getIntArray(L"i", &count, &status), nullptr);
    EXPECT_EQ(count, 0u);
    count = 9;
    EXPECT_EQ(f.get.getFloatArray(L"f", &count, &status), nullptr);
    EXPECT_EQ(count, 0u);
    count = 9;
    status = mox::STATUS_UNSPECIFIED_ERROR;
    EXPECT_EQ(f.get.getStringArray(L"s", &count, &status), nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(status, mox::STATUS_OK);
    EXPECT_TRUE(f.xget.getStringArray(L"s").empty());
}

// Repeated calls must return the same pointer, not just equal content, because callers may hold on
// to it. A new value for a known key must not rebuild the key list, nor may a change to i touch
// the view of s.
TEST(AttributablePayload, ViewsStayTheSameUntilAChange) {
    AttributablePayload p;
    Faces f(p);
    const wchar_t* values[] = {L"a", L"b"};
    ASSERT_EQ(f.set.setStringArray(L"s", values, 2), mox::STATUS_OK);
    ASSERT_EQ(f.set.setInt(L"i", 1), mox::STATUS_OK);

    std::size_t n1 = 0, n2 = 0;
    const wchar_t* const* first = f.get.getStringArray(L"s", &n1);
    EXPECT_EQ(f.get.getStringArray(L"s", &n2), first);
    EXPECT_EQ(n1, 2u);
    EXPECT_EQ(n2, 2u);
    const wchar_t* const* keys = f.get.getKeys(&n1);
    EXPECT_EQ(f.get.getKeys(&n2), keys);

    // Overwriting a value of a known key leaves the key list as it is.
    ASSERT_EQ(f.set.setInt(L"i", 2), mox::STATUS_OK);
    EXPECT_EQ(f.get.getKeys(&n2), keys);
    // Changing another key's value leaves the string-array view as it is.
    EXPECT_EQ(f.get.getStringArray(L"s", &n2), first);
}

// A key added after the key list was handed out appears in the next listing; the earlier list
// stays readable.
TEST(AttributablePayload, KeyListRefreshesAfterNewKeys) {
    AttributablePayload p;
    Faces f(p);
    ASSERT_EQ(f.set.setInt(L"first", 1), mox::STATUS_OK);
    std::size_t oldCount = 0;
    // Both forms of the old list are kept across the change: the pointer array and the reference
    // to the vector of strings.
    const wchar_t* const* oldKeys = f.get.getKeys(&oldCount);
    const std::vector<std::wstring>& oldList = f.xget.getKeys();
    ASSERT_EQ(oldCount, 1u);

    ASSERT_EQ(f.set.setString(L"second", L"v"), mox::STATUS_OK);
    // One key is added through each interface, since both must cause the next listing to be
    // rebuilt.
    f.xset.setFloat(L"third", 1.0);
    EXPECT_EQ(publicKeys(f.get), (std::set<std::wstring>{L"first", L"second", L"third"}));
    EXPECT_EQ(f.xget.getKeys().size(), 3u);

    EXPECT_STREQ(oldKeys[0], L"first");
    // The reference still shows one key, so the refresh builds a new list and leaves the old one
    // unchanged.
    EXPECT_EQ(oldList, std::vector<std::wstring>{L"first"});
}

// One element set and read, then three set and read: the new view holds three valid texts and
// the first result is still readable (checked for reads past freed memory under ASan).
TEST(AttributablePayload, StringArrayViewRefreshesAfterSet) {
    AttributablePayload p;
    Faces f(p);
    // The text is long so that it sits on the heap, where a read after release can be detected.
    const wchar_t* one[] = {L"a string too long for the short-string buffer"};
    ASSERT_EQ(f.set.setStringArray(L"s", one, 1), mox::STATUS_OK);
    std::size_t count = 0;
    const wchar_t* const* first = f.get.getStringArray(L"s", &count);
    ASSERT_EQ(count, 1u);

    const wchar_t* three[] = {L"x", L"second text, long enough to live on the heap", L"z"};
    ASSERT_EQ(f.set.setStringArray(L"s", three, 3), mox::STATUS_OK);
    const wchar_t* const* second = f.get.getStringArray(L"s", &count);
    ASSERT_EQ(count, 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_STREQ(second[i], three[i]);
    // The view from before the change must keep its own text alive, although the key now holds
    // three other strings.
    EXPECT_STREQ(first[0], one[0]);

    // The same through the extension setter, and with the store's own texts passed back in.
    f.xset.setStringArray(L"s", {L"only"});
    EXPECT_STREQ(f.get.getStringArray(L"s", &count)[0], L"only");
    EXPECT_EQ(count, 1u);
    // These pointers lead into the store's own view, so the setter has to copy the texts before it
    // lets go of the value it replaces.
    const wchar_t* const* own = f.get.getStringArray(L"s", &count);
    ASSERT_EQ(f.set.setStringArray(L"s", own, count), mox::STATUS_OK);
    EXPECT_STREQ(f.get.getStringArray(L"s", &count)[0], L"only");
    // The second view has by now survived two further sets of the same key.
    EXPECT_STREQ(second[1], three[1]);
}

// A caller may pass a pointer obtained from the store back to a setter for the same key. The new
// value must be complete before the old storage is overwritten or freed.
TEST(AttributablePayload, OwnValuesPassedBackIn) {
    AttributablePayload p;
    Faces f(p);
    const std::int32_t ints[] = {1, 2, 3};
    ASSERT_EQ(f.set.setIntArray(L"i", ints, 3), mox::STATUS_OK);
    std::size_t count = 0;
    const std::int32_t* own = f.get.getIntArray(L"i", &count);
    // Starts at the second element of the stored array: from 1, 2, 3 it passes 2, 3. Clearing the
    // target before copying would destroy the source.
    ASSERT_EQ(f.set.setIntArray(L"i", own + 1, 2), mox::STATUS_OK);
    EXPECT_EQ(f.xget.getIntArray(L"i"), (std::vector<std::int32_t>{2, 3}));
    ASSERT_EQ(f.set.setString(L"s", L"some text that lives on the heap, not inline"), mox::STATUS_OK);
    // The offset of 5 skips "some ", so the source lies inside the string that is being replaced.
    ASSERT_EQ(f.set.setString(L"s", f.get.getString(L"s") + 5), mox::STATUS_OK);
    EXPECT_STREQ(f.get.getString(L"s"), L"text that lives on the heap, not inline");
    f.xset.setStringArray(L"sa", {L"a"});
    f.xset.setStringArray(L"sa", f.xget.getStringArray(L"sa"));
    EXPECT_EQ(f.xget.getStringArray(L"sa"), std::vector<std::wstring>{L"a"});
}

// The copy takes over the values but builds its own views. Sharing them would tie its pointers to
// the source, and a later change on one side could affect the other.
TEST(AttributablePayload, CopyHasTheValuesButNoViews) {
    AttributablePayload source;
    Faces s(source);
    const wchar_t* strings[] = {L"a", L"b"};
    const double doubles[] = {0.5};
    ASSERT_EQ(s.set.setStringArray(L"sa", strings, 2), mox::STATUS_OK);
    ASSERT_EQ(s.set.setFloatArray(L"fa", doubles, 1), mox::STATUS_OK);
    ASSERT_EQ(s.set.setBool(L"b", true), mox::STATUS_OK);
    std::size_t count = 0;
    const wchar_t* const* sourceView = s.get.getStringArray(L"sa", &count);
    const wchar_t* const* sourceKeys = s.get.getKeys(&count);

    AttributablePayload copy(source);
    Faces c(copy);
    EXPECT_EQ(publicKeys(c.get), publicKeys(s.get));
    // Both stores are alive here, so different addresses prove that there are two separate lists.
    EXPECT_NE(c.get.getKeys(&count), sourceKeys);
    const wchar_t* const* copyView = c.get.getStringArray(L"sa", &count);
    EXPECT_NE(copyView, sourceView);
    ASSERT_EQ(count, 2u);
    EXPECT_STREQ(copyView[1], L"b");
    EXPECT_EQ(c.get.getFloatArray(L"fa", &count)[0], 0.5);
    EXPECT_TRUE(c.get.getBool(L"b"));

    // Independent afterwards.
    ASSERT_EQ(c.set.setBool(L"b", false), mox::STATUS_OK);
    EXPECT_TRUE(s.get.getBool(L"b"));
}

// With overwriting, a clashing key changes type: k turns from int 1 into float 2.5, and s from a
// string array into a bool. No value of the old type may remain readable under the key.
TEST(AttributablePayload, MergeOverwriteReplacesTheType) {
    AttributablePayload here, other;
    ASSERT_EQ(Faces(here).set.setInt(L"k", 1), mox::STATUS_OK);
    ASSERT_EQ(Faces(other).set.setFloat(L"k", 2.5), mox::STATUS_OK);
    const wchar_t* strings[] = {L"x"};
    ASSERT_EQ(Faces(here).set.setStringArray(L"s", strings, 1), mox::STATUS_OK);
    ASSERT_EQ(Faces(other).set.setBool(L"s", true), mox::STATUS_OK);
    std::size_t count = 0;
    // The Faces object is a temporary, but the view belongs to the store and stays usable after
    // it.
    const wchar_t* const* oldView = Faces(here).get.getStringArray(L"s", &count);

    EXPECT_EQ(here.merge(other, true), mox::STATUS_OK);
    Faces f(here);
    EXPECT_EQ(f.get.getType(L"k"), mox::Attributable::PT_FLOAT);
    EXPECT_EQ(f.get.getFloat(L"k"), 2.5);
    mox::Status status = mox::STATUS_OK;
    f.get.getInt(L"k", &status);
    EXPECT_EQ(status, mox::STATUS_KEY_NOT_FOUND);
    EXPECT_TRUE(f.get.getBool(L"s"));
    // The cached view must go together with the value, or this call would still return the old
    // texts. The pointer fetched earlier remains readable all the same.
    EXPECT_EQ(f.get.getStringArray(L"s", &count), nullptr);
    EXPECT_STREQ(oldView[0], L"x");
    EXPECT_EQ(publicKeys(f.get), (std::set<std::wstring>{L"k", L"s"}));
}

// A failed merge is not rolled back. With the clash at position 5 of ten keys, the first five are
// already copied, the clashing key keeps its own value, and the last four are missing.
TEST(AttributablePayload, MergeWithoutOverwriteStopsAtTheFirstClash) {
    AttributablePayload here, other;
    Faces o(other);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(o.set.setInt((L"k" + std::to_wstring(i)).c_str(), i), mox::STATUS_OK);
    // The merge walks the other store's key list; the sixth key in it clashes.
    const std::vector<std::wstring> order = o.xget.getKeys();
    Faces h(here);
    // Placing the clash by position in the listing, not by name, makes the split into five and
    // four independent of how the store orders its keys.
    ASSERT_EQ(h.set.setString(order[5].c_str(), L"mine"), mox::STATUS_OK);

    CapturingLogHandler capture;
    EXPECT_EQ(here.merge(other, false), mox::STATUS_KEY_ALREADY_TAKEN);
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(h.get.getType(order[i].c_str()), mox::Attributable::PT_INT) << i;
    EXPECT_STREQ(h.get.getString(order[5].c_str()), L"mine");
    for (std::size_t i = 6; i < order.size(); ++i)
        EXPECT_FALSE(h.get.hasKey(order[i].c_str())) << i;

    std::vector<std::wstring> errors;
    for (const auto& e : capture.entries())
        if (e.level == mox::LOG_ERROR)
            errors.push_back(e.message);
    ASSERT_EQ(errors.size(), 1u);
    // The message names the clashing key and the type held by the receiving store, here that of a
    // string, not the int that was offered.
    EXPECT_EQ(errors[0], L"AttributablePayload::merge: key '" + order[5] + L"' holds type 1 here");
}

// Every kind is copied; a key of the same type is overwritten whatever the flag.
TEST(AttributablePayload, MergeCopiesEveryKind) {
    AttributablePayload here, other;
    Faces o(other);
    const bool bools[] = {true, false};
    const std::int32_t ints[] = {-1, 2};
    const double doubles[] = {0.5};
    const wchar_t* strings[] = {L"p", L"q"};
    ASSERT_EQ(o.set.setString(L"s", L"v"), mox::STATUS_OK);
    ASSERT_EQ(o.set.setFloat(L"f", 1.5), mox::STATUS_OK);
    ASSERT_EQ(o.set.setBool(L"b", true), mox::STATUS_OK);
    ASSERT_EQ(o.set.setInt(L"i", 9), mox::STATUS_OK);
    ASSERT_EQ(o.set.setStringArray(L"sa", strings, 2), mox::STATUS_OK);
    ASSERT_EQ(o.set.setFloatArray(L"fa", doubles, 1), mox::STATUS_OK);
    ASSERT_EQ(o.set.setBoolArray(L"ba", bools, 2), mox::STATUS_OK);
    ASSERT_EQ(o.set.setIntArray(L"ia", ints, 2), mox::STATUS_OK);
    Faces h(here);
    // The receiving store already holds i as an int, so the merge changes it from 1 to 9 even
    // without the flag; only a different type is a clash. This shared key is also why the total
    // stays at eight.
    ASSERT_EQ(h.set.setInt(L"i", 1), mox::STATUS_OK);

    EXPECT_EQ(here.merge(other, false), mox::STATUS_OK);
    EXPECT_EQ(h.xget.getString(L"s"), L"v");
    EXPECT_EQ(h.xget.getFloat(L"f"), 1.5);
    EXPECT_EQ(h.xget.getBool(L"b"), 1);
    EXPECT_EQ(h.xget.getInt(L"i"), 9);
    EXPECT_EQ(h.xget.getStringArray(L"sa"), (std::vector<std::wstring>{L"p", L"q"}));
    EXPECT_EQ(h.xget.getFloatArray(L"fa"), std::vector<double>{0.5});
    // The bools were set through the public interface and are stored as the bytes 1 and 0.
    EXPECT_EQ(h.xget.getBoolArray(L"ba"), (std::vector<std::uint8_t>{1, 0}));
    EXPECT_EQ(h.xget.getIntArray(L"ia"), (std::vector<std::int32_t>{-1, 2}));
    EXPECT_EQ(publicKeys(h.get).size(), 8u);

    // Merging a store into itself changes nothing.
    EXPECT_EQ(here.merge(here, false), mox::STATUS_OK);
    EXPECT_EQ(h.xget.getStringArray(L"sa"), (std::vector<std::wstring>{L"p", L"q"}));
}

// Concurrent first requests build one view, and later ones (read without the lock) see it whole.
TEST(AttributablePayload, ConcurrentFirstViewRequestsShareOneView) {
    AttributablePayload p;
    Faces f(p);
    const wchar_t* strings[] = {L"a", L"b", L"c"};
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(f.set.setInt((L"k" + std::to_wstring(i)).c_str(), i), mox::STATUS_OK);
    ASSERT_EQ(f.set.setStringArray(L"s", strings, 3), mox::STATUS_OK);

    constexpr int THREADS = 8;
    // Each thread writes only its own slot, so the results need no lock. They are compared after
    // all threads have been joined.
    std::vector<const wchar_t*const*> keys(THREADS), arrays(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([&, t] {
            std::size_t count = 0;
            // This may be the very first request for the view, made by several threads at once, so
            // each must end up with the same pointer.
            keys[t] = f.get.getKeys(&count);
            arrays[t] = f.get.getStringArray(L"s", &count);
            for (int again = 0; again < 100; ++again) {
                std::size_t listed = 0;
                const wchar_t* const* list = f.get.getKeys(&listed);
                // The expected 51 keys are the fifty numbered ones and s. A wrong count is caught
                // before the last entry is read. On a mismatch the slot becomes null and stays so,
                // because later lists differ from null, and the checks after the join report it.
                if (list != keys[t] || listed != 51 || std::wcslen(list[listed - 1]) == 0)
                    keys[t] = nullptr;
            }
        });
    for (auto& t : threads)
        t.join();
    // Excludes the case in which thread 0 failed, since its pointer is the one the others are
    // compared with.
    ASSERT_NE(keys[0], nullptr);
    for (int t = 1; t < THREADS; ++t) {
        EXPECT_EQ(keys[t], keys[0]);
        EXPECT_EQ(arrays[t], arrays[0]);
    }
}

// The vector takes its maximum size at construction and keeps an array of pointers to its strings.
// data() is null until the first string is added.
TEST(PODStringVector, PointersFollowTheStringsAndTheSizeIsFixed) {
    PODStringVector<char> v(2);
    EXPECT_EQ(v.data(), nullptr);
    v.push_back("short");
    v.push_back("a second string, longer than any short-string buffer");
    ASSERT_EQ(v.size(), 2u);
    EXPECT_STREQ(v.data()[0], "short");
    // The pointer must be the string's own c_str(), not a copy, so it stays valid only while the
    // strings do not move.
    EXPECT_EQ(v.data()[1], v.getStrings()[1].c_str());
    // Growing past the fixed size would move the strings, and pointers into short ones, which hold
    // their characters inline, would dangle. A third push therefore throws and leaves the existing
    // entries intact.
    EXPECT_THROW(v.push_back("third"), std::length_error);
    EXPECT_STREQ(v.data()[0], "short");
}

} // namespace

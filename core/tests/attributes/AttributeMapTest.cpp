/*
 * Exercises attribute maps and their builders through the public interface: creating, copying,
 * resetting, merging and writing them as XML. Builders collect values and hand out maps that no
 * longer depend on them, and both are held in ObjectPtr, whose shared ownership is tested at the
 * end. A map class defined here stands for one implemented by the host, which the builder
 * functions refuse while the XML writer accepts it. Status variables are mostly preset to a value
 * other than the expected one, so that a function which forgets to write its status fails the
 * test.
 */
#include "mox/AttributeMap.h"
#include "attributes/AttributeMapImpl.h"
#include "moxx/MOXUtils.h"
#include "testsupport/CapturingLogHandler.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using moxx::MOXUtils::ObjectPtr;
using testsupport::CapturingLogHandler;

using MapPtr = ObjectPtr<const mox::AttributeMap>;
using BuilderPtr = ObjectPtr<mox::AttributeMapBuilder>;

BuilderPtr newBuilder() {
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    BuilderPtr b(mox::AttributeMapBuilder::create(&status));
    EXPECT_EQ(status, mox::STATUS_OK);
    return b;
}

// Collects the keys into a set because the order of the key list is not part of what these tests
// expect. An empty map returns null with count 0, which makes an empty range here.
std::set<std::wstring> keysOf(const mox::Attributable& a) {
    std::size_t count = 0;
    const wchar_t* const* keys = a.getKeys(&count);
    return std::set<std::wstring>(keys, keys + count);
}

// Filters by level, so messages of other levels do not disturb a comparison with an exact list.
std::vector<std::wstring> messagesAt(const CapturingLogHandler& capture, mox::LogLevel level) {
    std::vector<std::wstring> out;
    for (const auto& e : capture.entries())
        if (e.level == level)
            out.push_back(e.message);
    return out;
}

std::string xmlOf(const mox::Object& o) {
    return moxx::MOXUtils::objectToXML(&o);
}

// A host's own map: readable, but not one of the library's.
class ForeignMap final : public mox::AttributeMap {
public:
    // Writes the count without a null check, so callers of this map must pass one. The status may
    // be null.
    const wchar_t* const* getKeys(std::size_t* count, mox::Status* status) const override {
        *count = 1;
        if (status)
            *status = mox::STATUS_OK;
        return keys;
    }
    bool hasKey(const wchar_t*, mox::Status*) const override { return true; }
    // Each key is reported as an int and getInt answers 5, so a reader that goes through the
    // public getters can use this map fully.
    PrimitiveType getType(const wchar_t*, mox::Status*) const override { return PT_INT; }
    bool getBool(const wchar_t*, mox::Status*) const override { return false; }
    std::int32_t getInt(const wchar_t*, mox::Status*) const override { return 5; }
    double getFloat(const wchar_t*, mox::Status*) const override { return 0; }
    const wchar_t* getString(const wchar_t*, mox::Status*) const override { return nullptr; }
    const bool* getBoolArray(const wchar_t*, std::size_t*, mox::Status*) const override { return nullptr; }
    const std::int32_t* getIntArray(const wchar_t*, std::size_t*, mox::Status*) const override { return nullptr; }
    const double* getFloatArray(const wchar_t*, std::size_t*, mox::Status*) const override { return nullptr; }
    const wchar_t* const* getStringArray(const wchar_t*, std::size_t*, mox::Status*) const override { return nullptr; }
    char* toXML(char* buffer, std::size_t*, mox::Status*) const override { return buffer; }

    ForeignMap() = default;
    ~ForeignMap() override = default;

private:
    // The returned pointer refers to this member, so the key list lives as long as the map object.
    const wchar_t* keys[1] = {L"foreign"};
};

// Two maps made from the same builder state are separate objects, and each keeps the value 1 after
// the builder moves on to 2 and gains another key.
TEST(AttributeMap, MapsAreIndependentOfTheirBuilder) {
    BuilderPtr b = newBuilder();
    ASSERT_EQ(b->setInt(L"a", 1), mox::STATUS_OK);
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    MapPtr first(b->createAttributeMap(&status));
    EXPECT_EQ(status, mox::STATUS_OK);
    MapPtr second(b->createAttributeMap(nullptr));
    ASSERT_EQ(b->setInt(L"a", 2), mox::STATUS_OK);
    ASSERT_EQ(b->setString(L"new", L"x"), mox::STATUS_OK);
    for (const MapPtr& m : {first, second}) {
        EXPECT_EQ(m->getInt(L"a"), 1);
        EXPECT_EQ(keysOf(*m), std::set<std::wstring>{L"a"});
    }
    EXPECT_NE(first.get(), second.get());

    // A map outlives its builder.
    b = BuilderPtr();
    // The assignment above dropped the builder's holder, so this read must not reach into builder
    // storage.
    EXPECT_EQ(first->getInt(L"a"), 1);
}

// The reset variant hands the values to the map and leaves the builder empty but usable. The key f
// can then become a string although it was a float, because its old type is forgotten too.
TEST(AttributeMap, CreateAndResetEmptiesTheBuilder) {
    BuilderPtr b = newBuilder();
    ASSERT_EQ(b->setFloat(L"f", 0.5), mox::STATUS_OK);
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    MapPtr taken(b->createAttributeMapAndReset(&status));
    EXPECT_EQ(status, mox::STATUS_OK);
    EXPECT_EQ(taken->getFloat(L"f"), 0.5);

    MapPtr empty(b->createAttributeMap(nullptr));
    // The count starts at 3 so that the zero below proves it was written. An empty key list is a
    // null pointer with STATUS_OK, not an error.
    std::size_t count = 3;
    status = mox::STATUS_UNSPECIFIED_ERROR;
    EXPECT_EQ(empty->getKeys(&count, &status), nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(status, mox::STATUS_OK);
    // The builder is usable again, also for a type the key had before.
    EXPECT_EQ(b->setString(L"f", L"now a string"), mox::STATUS_OK);
    EXPECT_EQ(taken->getFloat(L"f"), 0.5);
}

// Copying a map of the library yields a builder with the same values. A null or foreign map is
// logged as fatal, yet the call still reports STATUS_OK and returns an empty, working builder, so
// the status alone does not reveal the refusal.
TEST(AttributeMap, BuilderFromMapCopiesOwnMapsAndRefusesOthers) {
    BuilderPtr b = newBuilder();
    ASSERT_EQ(b->setInt(L"a", 7), mox::STATUS_OK);
    MapPtr own(b->createAttributeMap(nullptr));

    CapturingLogHandler capture;
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    BuilderPtr copy(mox::AttributeMapBuilder::createFromAttributeMap(own.get(), &status));
    EXPECT_EQ(status, mox::STATUS_OK);
    MapPtr copied(copy->createAttributeMap(nullptr));
    EXPECT_EQ(copied->getInt(L"a"), 7);
    EXPECT_TRUE(messagesAt(capture, mox::LOG_FATAL).empty());

    ForeignMap foreign;
    const mox::AttributeMap* refused[] = {nullptr, &foreign};
    for (const mox::AttributeMap* map : refused) {
        // One handler serves both passes, so the messages of the previous pass must go before the
        // exact comparison.
        capture.clear();
        status = mox::STATUS_UNSPECIFIED_ERROR;
        BuilderPtr fresh(mox::AttributeMapBuilder::createFromAttributeMap(map, &status));
        ASSERT_TRUE(fresh);
        EXPECT_EQ(status, mox::STATUS_OK);
        EXPECT_EQ(messagesAt(capture, mox::LOG_FATAL),
                  std::vector<std::wstring>{L"foreign AttributeMap implementations not supported!!!"});
        EXPECT_EQ(fresh->setBool(L"usable", true), mox::STATUS_OK);
        MapPtr m(fresh->createAttributeMap(nullptr));
        EXPECT_EQ(keysOf(*m), std::set<std::wstring>{L"usable"});
    }
}

// Resetting replaces the whole content: after a reset from a library map the key old is gone and
// from remains. Unlike createFromAttributeMap, a refused map is reported as STATUS_ILLEGAL_VALUE
// here.
TEST(AttributeMap, ResetFromMap) {
    BuilderPtr source = newBuilder();
    ASSERT_EQ(source->setInt(L"from", 1), mox::STATUS_OK);
    MapPtr own(source->createAttributeMap(nullptr));

    BuilderPtr b = newBuilder();
    ASSERT_EQ(b->setInt(L"old", 1), mox::STATUS_OK);
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    b->resetFromAttributeMap(own.get(), &status);
    EXPECT_EQ(status, mox::STATUS_OK);
    EXPECT_EQ(keysOf(*MapPtr(b->createAttributeMap(nullptr))), std::set<std::wstring>{L"from"});

    ForeignMap foreign;
    const mox::AttributeMap* refused[] = {nullptr, &foreign};
    for (const mox::AttributeMap* map : refused) {
        // Gives the builder content again in each pass; without it the emptiness check at the end
        // of the loop would prove nothing.
        ASSERT_EQ(b->setInt(L"old", 1), mox::STATUS_OK);
        CapturingLogHandler capture;
        status = mox::STATUS_OK;
        b->resetFromAttributeMap(map, &status);
        EXPECT_EQ(status, mox::STATUS_ILLEGAL_VALUE);
        EXPECT_EQ(messagesAt(capture, mox::LOG_FATAL),
                  std::vector<std::wstring>{L"Foreign AttributeMap implementations are not supported."});
        // A refused reset still empties the builder, so the old values are lost even though the
        // call fails.
        EXPECT_TRUE(keysOf(*MapPtr(b->createAttributeMap(nullptr))).empty());
    }
}

// Both sides hold k, as an int here and as a float in the source, so the overwrite flag decides
// the outcome: without it k stays 1, with it k becomes the float 2.5.
TEST(AttributeMap, MergeFromMap) {
    BuilderPtr source = newBuilder();
    ASSERT_EQ(source->setFloat(L"k", 2.5), mox::STATUS_OK);
    ASSERT_EQ(source->setString(L"other", L"o"), mox::STATUS_OK);
    MapPtr own(source->createAttributeMap(nullptr));

    BuilderPtr b = newBuilder();
    ASSERT_EQ(b->setInt(L"k", 1), mox::STATUS_OK);
    mox::Status status = mox::STATUS_OK;
    {
        // The inner scope ends the capture before the second merge, so the single error counted
        // belongs to the merge without overwriting.
        CapturingLogHandler capture;
        b->mergeFromAttributeMap(own.get(), false, &status);
        EXPECT_EQ(status, mox::STATUS_KEY_ALREADY_TAKEN);
        EXPECT_EQ(messagesAt(capture, mox::LOG_ERROR).size(), 1u);
    }
    MapPtr kept(b->createAttributeMap(nullptr));
    EXPECT_EQ(kept->getType(L"k"), mox::Attributable::PT_INT);
    EXPECT_EQ(kept->getInt(L"k"), 1);

    b->mergeFromAttributeMap(own.get(), true, &status);
    EXPECT_EQ(status, mox::STATUS_OK);
    MapPtr merged(b->createAttributeMap(nullptr));
    // Overwriting changes the type along with the value, which a plain setter does not do for a
    // key that is already taken.
    EXPECT_EQ(merged->getType(L"k"), mox::Attributable::PT_FLOAT);
    EXPECT_EQ(merged->getFloat(L"k"), 2.5);
    EXPECT_STREQ(merged->getString(L"other"), L"o");

    ForeignMap foreign;
    const mox::AttributeMap* refused[] = {nullptr, &foreign};
    for (const mox::AttributeMap* map : refused) {
        CapturingLogHandler capture;
        status = mox::STATUS_OK;
        b->mergeFromAttributeMap(map, true, &status);
        EXPECT_EQ(status, mox::STATUS_ILLEGAL_VALUE);
        EXPECT_EQ(messagesAt(capture, mox::LOG_FATAL),
                  std::vector<std::wstring>{L"Foreign AttributeMap implementations are not supported."});
        // A refused merge leaves the content in place, in contrast to a refused reset.
        EXPECT_EQ(keysOf(*MapPtr(b->createAttributeMap(nullptr))), (std::set<std::wstring>{L"k", L"other"}));
    }
}

// The builder writes the same body as its map, wrapped in its own element with no whitespace
// added. A map without keys still writes the outer element, with a line break inside.
TEST(AttributeMap, XMLOfMapAndBuilder) {
    BuilderPtr b = newBuilder();
    ASSERT_EQ(b->setInt(L"a", 1), mox::STATUS_OK);
    MapPtr map(b->createAttributeMap(nullptr));
    const std::string body = "<attributable>\n\t<attribute key=\"a\" value=\"1\" type=\"int\"/>\n</attributable>";
    EXPECT_EQ(xmlOf(*map), body);
    EXPECT_EQ(xmlOf(*b), "<AttributeMapBuilder>" + body + "</AttributeMapBuilder>");

    BuilderPtr empty = newBuilder();
    EXPECT_EQ(xmlOf(*MapPtr(empty->createAttributeMap(nullptr))), "<attributable>\n</attributable>");
}

// Every kind writes its element; the order of the keys is the key list's.
TEST(AttributeMap, XMLHasOneElementPerKey) {
    BuilderPtr b = newBuilder();
    const bool bools[] = {true, false};
    const std::int32_t ints[] = {3};
    // This value is written in exponent form, as 1.0e05, while 0.5 below stays a plain decimal.
    const double doubles[] = {100000.0};
    const wchar_t* strings[] = {L"<x>"};
    ASSERT_EQ(b->setString(L"s", L"a&b"), mox::STATUS_OK);
    ASSERT_EQ(b->setFloat(L"f", 0.5), mox::STATUS_OK);
    ASSERT_EQ(b->setBool(L"b", true), mox::STATUS_OK);
    // The smallest 32-bit int is built by subtraction because 2147483648 on its own does not fit
    // the type.
    ASSERT_EQ(b->setInt(L"i", -2147483647 - 1), mox::STATUS_OK);
    ASSERT_EQ(b->setStringArray(L"sa", strings, 1), mox::STATUS_OK);
    ASSERT_EQ(b->setFloatArray(L"fa", doubles, 1), mox::STATUS_OK);
    ASSERT_EQ(b->setBoolArray(L"ba", bools, 2), mox::STATUS_OK);
    ASSERT_EQ(b->setIntArray(L"ia", ints, 1), mox::STATUS_OK);
    MapPtr map(b->createAttributeMap(nullptr));

    std::string expected = "<attributable>";
    std::size_t count = 0;
    const wchar_t* const* keys = map->getKeys(&count);
    // Scalars carry a value attribute, arrays one item child per entry. Each fragment brings its
    // own leading line break and tab, so the fragments can be joined in whatever order the key
    // list gives.
    const std::map<std::wstring, std::string> elements = {
        {L"s", "\n\t<attribute key=\"s\" value=\"a&amp;b\" type=\"str\"/>"},
        {L"f", "\n\t<attribute key=\"f\" value=\"0.5\" type=\"float\"/>"},
        {L"b", "\n\t<attribute key=\"b\" value=\"true\" type=\"bool\"/>"},
        {L"i", "\n\t<attribute key=\"i\" value=\"-2147483648\" type=\"int\"/>"},
        {L"sa", "\n\t<attribute key=\"sa\" type=\"str_array\"><item>&lt;x&gt;</item></attribute>"},
        {L"fa", "\n\t<attribute key=\"fa\" type=\"float_array\"><item>1.0e05</item></attribute>"},
        {L"ba", "\n\t<attribute key=\"ba\" type=\"bool_array\"><item>true</item><item>false</item></attribute>"},
        {L"ia", "\n\t<attribute key=\"ia\" type=\"int_array\"><item>3</item></attribute>"},
    };
    // With equal counts, and at() throwing on a key that is not in the table, a missing or extra
    // key cannot go unnoticed.
    ASSERT_EQ(count, elements.size());
    for (std::size_t i = 0; i < count; ++i)
        expected += elements.at(keys[i]);
    expected += "\n</attributable>";
    EXPECT_EQ(xmlOf(*map), expected);
}

// The body is written through the public getters of any attributable; a key whose value does
// not answer (left by a setter that failed after registering it) is skipped.
TEST(AttributeMap, XMLBodySkipsUnreadableValues) {
    // The writer accepts the map that the builders refuse: it asks for the keys, then the type,
    // then the value, and gets 5 for foreign.
    ForeignMap foreign;
    std::ostringstream out;
    writeAttributableXML(out, foreign);
    EXPECT_EQ(out.str(), "<attributable>\n\t<attribute key=\"foreign\" value=\"5\" type=\"int\"/>\n</attributable>");

    class Unreadable final : public mox::Attributable {
    public:
        const wchar_t* const* getKeys(std::size_t* count, mox::Status*) const override {
            *count = 1;
            return keys;
        }
        bool hasKey(const wchar_t*, mox::Status*) const override { return true; }
        // The type is reported as a string and hasKey says true, so the failure shows up only when
        // the text itself is fetched.
        PrimitiveType getType(const wchar_t*, mox::Status*) const override { return PT_STRING; }
        bool getBool(const wchar_t*, mox::Status*) const override { return false; }
        std::int32_t getInt(const wchar_t*, mox::Status*) const override { return 0; }
        double getFloat(const wchar_t*, mox::Status*) const override { return 0; }
        // Writes the status without a null check, so this class works only with a caller that
        // passes one, as the XML writer must in order to notice the failure.
        const wchar_t* getString(const wchar_t*, mox::Status* status) const override {
            *status = mox::STATUS_KEY_NOT_FOUND;
            return nullptr;
        }
        const bool* getBoolArray(const wchar_t*, std::size_t*, mox::Status*) const override { return nullptr; }
        const std::int32_t* getIntArray(const wchar_t*, std::size_t*, mox::Status*) const override { return nullptr; }
        const double* getFloatArray(const wchar_t*, std::size_t*, mox::Status*) const override { return nullptr; }
        const wchar_t* const* getStringArray(const wchar_t*, std::size_t*, mox::Status*) const override {
            return nullptr;
        }

    private:
        const wchar_t* keys[1] = {L"broken"};
    } unreadable;
    std::ostringstream skipped;
    writeAttributableXML(skipped, unreadable);
    EXPECT_EQ(skipped.str(), "<attributable>\n</attributable>");
}

// Checks the buffer contract of toXML for a map and a builder. The size comes back as the bytes
// needed including the terminator, whatever was copied. The map's text has 73 characters, so a
// 73-byte buffer receives 72 of them plus the terminator, and the size becomes 74.
TEST(AttributeMap, XMLTruncation) {
    BuilderPtr b = newBuilder();
    ASSERT_EQ(b->setInt(L"a", 1), mox::STATUS_OK);
    MapPtr map(b->createAttributeMap(nullptr));
    const std::string mapText = xmlOf(*map);
    const std::string builderText = xmlOf(*b);

    struct Case {
        // A borrowed pointer; the map and the builder above outlive the loop.
        const mox::Object* object;
        std::string text;
        // A cut text is reported as truncated by the map but as STATUS_OK by the builder. For a
        // builder, compare the returned size with the buffer size to detect the cut.
        mox::Status statusWhenCut;
    };
    for (const Case& c :
         {Case{map.get(), mapText, mox::STATUS_STRING_TRUNCATED}, Case{b.get(), builderText, mox::STATUS_OK}}) {
        // One byte short: the text without its last character.
        std::vector<char> buffer(c.text.size(), '#');
        std::size_t size = buffer.size();
        mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
        EXPECT_EQ(c.object->toXML(buffer.data(), &size, &status), buffer.data());
        EXPECT_EQ(std::string(buffer.data()), c.text.substr(0, c.text.size() - 1));
        EXPECT_EQ(size, c.text.size() + 1);
        EXPECT_EQ(status, c.statusWhenCut);

        // Size 0: nothing copied.
        char untouched[4] = "###";
        // With no room even for a terminator the buffer must stay untouched, while the needed size
        // is still reported, so a size of 0 serves as a query.
        size = 0;
        status = mox::STATUS_UNSPECIFIED_ERROR;
        c.object->toXML(untouched, &size, &status);
        EXPECT_STREQ(untouched, "###");
        EXPECT_EQ(size, c.text.size() + 1);
        EXPECT_EQ(status, c.statusWhenCut);

        // Exactly enough.
        std::vector<char> whole(c.text.size() + 1, '#');
        // The size was overwritten by the previous call and has to be set again before each use.
        size = whole.size();
        c.object->toXML(whole.data(), &size, &status);
        EXPECT_EQ(std::string(whole.data()), c.text);
        EXPECT_EQ(status, mox::STATUS_OK);
    }
}

// The XML document of a map whose texts hold every markup character is well-formed.
TEST(AttributeMap, XmllintAcceptsTheDocument) {
    BuilderPtr b = newBuilder();
    // The second text adds a character outside ASCII and one outside the Basic Multilingual Plane,
    // so the encoding is tested as well as the escaping.
    const wchar_t* strings[] = {L"& \" < > '", L"\u00e9\U0001F600"};
    ASSERT_EQ(b->setString(L"markup", L"& \" < > '"), mox::STATUS_OK);
    ASSERT_EQ(b->setStringArray(L"markupArray", strings, 2), mox::STATUS_OK);
    ASSERT_EQ(b->setFloat(L"nan", std::numeric_limits<double>::quiet_NaN()), mox::STATUS_OK);
    ASSERT_EQ(b->setInt(L"int", 1), mox::STATUS_OK);
    MapPtr map(b->createAttributeMap(nullptr));

    std::size_t size = 0;
    // The first call only asks for the size, with a null buffer and size 0. The second fills a
    // buffer of exactly that many bytes, terminator included.
    map->toXMLDocument(nullptr, &size, nullptr);
    std::vector<char> text(size);
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    map->toXMLDocument(text.data(), &size, &status);
    ASSERT_EQ(status, mox::STATUS_OK);

    testsupport::TempDir dir;
    const auto file = dir.path() / "map.xml";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before xmllint opens it.
    std::ofstream(file) << text.data();
    // The test needs xmllint on the path; without it the shell returns a nonzero code and the
    // check fails. The quotes keep a path with spaces in one argument.
    const std::string command = "xmllint --noout '" + file.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << text.data();
}

// An object that counts its destructions.
class Counted final : public mox::Object {
public:
    // Keeps a reference to the caller's counter, which must therefore outlive the object.
    explicit Counted(int& destroyed) : destroyed(destroyed) {}
    char* toXML(char* buffer, std::size_t*, mox::Status*) const override { return buffer; }

private:
    // Being private, the destructor rules out instances on the stack and a direct delete in the
    // test, so destruction has to go through the base type.
    ~Counted() override { ++destroyed; }
    int& destroyed;
};

TEST(ObjectPtr, DestroysExactlyOnceWhenTheLastHolderGoes) {
    int destroyed = 0;
    {
        ObjectPtr<const Counted> first(new Counted(destroyed));
        {
            ObjectPtr<const Counted> copy = first;
            // Moving takes over the hold of copy and leaves it empty, so two holders remain, first
            // and moved. When the inner scope ends, first alone keeps the object alive.
            ObjectPtr<const Counted> moved = std::move(copy);
            EXPECT_EQ(moved.get(), first.get());
            EXPECT_FALSE(copy);
        }
        EXPECT_EQ(destroyed, 0);
        ObjectPtr<const Counted> assigned;
        assigned = first;
        // Now assigned is the last holder. Dropping first must not destroy the object, and the end
        // of the outer scope then destroys it once.
        first = ObjectPtr<const Counted>();
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);

    // Null is allowed and destroys nothing.
    { ObjectPtr<const Counted> none(nullptr); }
    // The deleter itself also accepts null, so it can be called without a check beforehand.
    moxx::MOXUtils::ObjectDestroyer()(nullptr);
    EXPECT_EQ(destroyed, 1);
}

} // namespace

/*
 * Checks how texts reach a caller's buffer: the capacity goes in as the room available and comes
 * back as the room needed, terminator included. A small object with a fixed text stands behind
 * most tests and counts its calls, which shows when the library helpers have to ask a second time
 * with a larger buffer. The same delivery is tried with narrow and wide characters, with an XML
 * declaration in front, and with a null buffer that only asks for the size. A last test covers the
 * escaping of characters in XML.
 */
#include "mox/Object.h"
#include "moxx/MOXUtils.h"
#include "util/OutString.h"
#include "util/XMLUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <stdexcept>

namespace {

// A public object with a fixed XML text, counting how often it was asked.
class TextObject final : public mox::Object {
public:
    explicit TextObject(std::string text) : text(std::move(text)) {}
    char* toXML(char* buffer, std::size_t* capacity, mox::Status* status) const override {
        ++calls;
        return util::deliverString(text, buffer, capacity, status);
    }
    // Mutable because toXML is const; the count is how the tests tell one request from a retry.
    mutable int calls = 0;

private:
    std::string text;
};

TEST(StringProtocol, CapacitiesAndTruncation) {
    TextObject handle("<LibraryHandle />");
    struct Case {
        std::size_t capacity;
        const char* expected;
        mox::Status status;
    };
    // The text has 17 characters and so needs 18. A capacity of 10 leaves room for 9 characters
    // and the terminator, and a capacity of 0 must leave the buffer untouched, which the '#' fill
    // makes visible.
    for (const Case& c :
         {Case{18, "<LibraryHandle />", mox::STATUS_OK}, Case{10, "<LibraryH", mox::STATUS_STRING_TRUNCATED},
          Case{0, "#########", mox::STATUS_STRING_TRUNCATED}}) {
        char buffer[32];
        std::memset(buffer, '#', sizeof buffer);
        buffer[31] = '\0';
        std::size_t capacity = c.capacity;
        mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
        EXPECT_EQ(handle.toXML(buffer, &capacity, &status), buffer);
        EXPECT_EQ(capacity, 18u);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(std::string(buffer, std::strlen(c.expected)), c.expected) << "capacity " << c.capacity;
        if (c.capacity != 0) {
            EXPECT_EQ(buffer[c.capacity - 1], '\0');
        }
    }
}

TEST(StringProtocol, AlwaysOkReportsZeroWhenCut) {
    char buffer[4];
    std::size_t capacity = sizeof buffer;
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    // With AlwaysOk the status no longer reveals the cut, so a caller has to compare the returned
    // capacity, 6 + 1 = 7, with the 4 it passed in.
    util::deliverString(std::string_view("abcdef"), buffer, &capacity, &status, util::TruncationStatus::AlwaysOk);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(capacity, 7u);
    EXPECT_EQ(status, mox::STATUS_OK);
}

TEST(StringProtocol, WideBuffers) {
    wchar_t buffer[3];
    std::size_t capacity = 3;
    mox::Status status = mox::STATUS_OK;
    // Wide capacities count characters, not bytes: 3 holds two characters and the terminator, and
    // the whole text needs 4 + 1 = 5.
    util::deliverString(std::wstring_view(L"a;b;"), buffer, &capacity, &status);
    EXPECT_STREQ(buffer, L"a;");
    EXPECT_EQ(capacity, 5u);
    EXPECT_EQ(status, mox::STATUS_STRING_TRUNCATED);
}

TEST(XMLDocument, DeclarationInFrontOfTheFragment) {
    TextObject handle("<LibraryHandle />");
    // Size query: the declaration with its newline takes 40 characters, the fragment 17 and the
    // terminator 1, which gives 58. The second call below passes that same value back in.
    std::size_t capacity = 0;
    mox::Status status = mox::STATUS_OK;
    handle.toXMLDocument(nullptr, &capacity, &status);
    EXPECT_EQ(capacity, 58u);
    EXPECT_EQ(status, mox::STATUS_STRING_TRUNCATED);

    std::string buffer(capacity, 'x');
    handle.toXMLDocument(buffer.data(), &capacity, &status);
    EXPECT_EQ(status, mox::STATUS_OK);
    EXPECT_STREQ(buffer.c_str(), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<LibraryHandle />");
}

TEST(ObjectToXML, AsksAgainOnlyWhenTheTextDoesNotFit) {
    // 4095 characters and the terminator make 4096 and must arrive in one call; the 4099
    // characters below need a second one.
    TextObject fits(std::string(4095, 'a'));
    EXPECT_EQ(moxx::MOXUtils::objectToXML(&fits).size(), 4095u);
    EXPECT_EQ(fits.calls, 1);

    TextObject longer(std::string(4096, 'b') + "end");
    EXPECT_EQ(moxx::MOXUtils::objectToXML(&longer), std::string(4096, 'b') + "end");
    EXPECT_EQ(longer.calls, 2);

    EXPECT_THROW(moxx::MOXUtils::objectToXML(nullptr), std::invalid_argument);
}

TEST(ObjectToXML, EmbeddedObjectsUseALargerFirstBuffer) {
    // Here 8191 characters plus the terminator, 8192 in all, still arrive in one call, while 9000
    // take two.
    TextObject fits(std::string(8191, 'c'));
    std::ostringstream out;
    util::XMLUtils::writeObjectXML(out, &fits);
    EXPECT_EQ(out.str().size(), 8191u);
    EXPECT_EQ(fits.calls, 1);

    TextObject longer(std::string(9000, 'd'));
    std::ostringstream out2;
    util::XMLUtils::writeObjectXML(out2, &longer);
    EXPECT_EQ(out2.str(), std::string(9000, 'd'));
    EXPECT_EQ(longer.calls, 2);
}

TEST(XMLEscape, AttributeValueCharacters) {
    // The backslash passes through unchanged; the quotes, the ampersand and the angle brackets
    // become entities.
    EXPECT_EQ(util::XMLUtils::escape(L"a\"b'c\\d&e<f>"), L"a&quot;b&apos;c\\d&amp;e&lt;f&gt;");
}

} // namespace

/*
 * Checks reading a block of memory through a stream, where the URI names the block and its
 * fragment may narrow it to a window given by off and len. The tests build a URI over a local
 * array, open a stream with createStream, compare what it yields with the same slice of the array,
 * and hand the stream back to destroyStream. Refusals are checked by exception type, status and
 * logged message, and the factory by its description and the URIs it accepts.
 */
#include "resources/MemoryAdaptor.h"
#include "moxx/StatusException.h"
#include "moxx/URI.h"
#include "moxx/URIUtils.h"
#include "testsupport/CapturingLogHandler.h"

#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace {

using moxx::URI;
using resources::MemoryAdaptor;
using resources::MemoryAdaptorFactory;

// Sixteen bytes valued 100 to 115, all different, so a window that starts at the wrong offset
// shows up in the comparison.
struct Block {
    Block() { std::iota(bytes.begin(), bytes.end(), std::uint8_t(100)); }
    // The URI refers to the array itself, so the Block must stay in place and outlive any stream
    // opened on it.
    std::shared_ptr<URI> uri(const std::wstring& fragment = L"") const {
        const auto base = moxx::URIUtils::createMemoryURI(bytes.data(), bytes.size(), L".bin");
        return fragment.empty() ? base : URI::create(base->getWideString() + L"#" + fragment);
    }
    std::array<std::uint8_t, 16> bytes;
};

std::vector<std::uint8_t> readAll(std::istream& in) {
    std::vector<std::uint8_t> out;
    char c;
    // The loop ends on a failed get, which leaves both eofbit and failbit set; a caller that wants
    // to read on has to clear them.
    while (in.get(c))
        out.push_back(static_cast<std::uint8_t>(c));
    return out;
}

std::vector<std::uint8_t> slice(const Block& block, std::size_t from, std::size_t count) {
    return std::vector<std::uint8_t>(block.bytes.begin() + from, block.bytes.begin() + from + count);
}

TEST(MemoryAdaptor, WholeBlockWithoutFragment) {
    Block block;
    MemoryAdaptor adaptor;
    std::istream* in = adaptor.createStream(block.uri());
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(readAll(*in), slice(block, 0, 16));
    EXPECT_TRUE(in->eof());
    adaptor.destroyStream(in);
    adaptor.destroyStream(nullptr);
}

TEST(MemoryAdaptor, WindowsOfTheFragment) {
    struct Case {
        const wchar_t* fragment;
        std::size_t offset;
        std::size_t length;
    };
    // A len past the end is cut to what remains, 16 - 4 = 12, and -1 also means the rest. Text
    // after the digits is ignored, so 4x reads as 4. An off of 16, right at the end, is still
    // allowed and gives an empty stream.
    const Case cases[] = {
        {L"off=4&len=8", 4, 8},   {L"len=8&off=4", 4, 8},     {L"off=4&len=100", 4, 12}, {L"off=4x&len=8", 4, 8},
        {L"off=4&len=-1", 4, 12}, {L"off=%20+3&len=2", 3, 2}, // white space and sign, decoded from the fragment
        {L"off=0&len=0", 0, 0},   {L"off=16&len=4", 16, 0},
    };
    Block block;
    MemoryAdaptor adaptor;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.fragment));
        std::istream* in = adaptor.createStream(block.uri(c.fragment));
        EXPECT_EQ(readAll(*in), slice(block, c.offset, c.length));
        adaptor.destroyStream(in);
    }
}

TEST(MemoryAdaptor, BadWindowsFailWithStatus16) {
    const std::wstring offMessage = L"Invalid URI fragments, expected 'off' with integer value.";
    const std::wstring lenMessage = L"Invalid URI fragments, expected 'len' with integer value.";
    struct Case {
        const wchar_t* fragment;
        const std::wstring& message;
    };
    // off is judged before len, so x=1, which has neither, reports off. 2147483648 is one more
    // than a signed 32-bit integer can hold. An off of 17 is refused where 16 was accepted.
    const Case cases[] = {
        {L"len=8", offMessage},
        {L"off=4", lenMessage},
        {L"off=x&len=8", offMessage},
        {L"off=4&len=x", lenMessage},
        {L"x=1", offMessage},
        {L"off=2147483648&len=1", offMessage},
        {L"off=4&len=99999999999", lenMessage},
        // Offsets that leave no window inside the block.
        {L"off=-1&len=4", offMessage},
        {L"off=17&len=1", offMessage},
    };
    Block block;
    MemoryAdaptor adaptor;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.fragment));
        // Made anew for each case, so the single entry expected below belongs to this call alone.
        testsupport::CapturingLogHandler capture;
        try {
            adaptor.createStream(block.uri(c.fragment));
            ADD_FAILURE() << "no throw";
        } catch (const moxx::StatusException& e) {
            EXPECT_EQ(e.getStatus(), mox::STATUS_INVALID_URI);
        }
        const auto entries = capture.entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].message, c.message);
        EXPECT_EQ(entries[0].level, mox::LOG_ERROR);
    }
}

TEST(MemoryAdaptor, RefusesWhatIsNoMemoryBlock) {
    MemoryAdaptor adaptor;
    // The scheme is matched with its case, so upper-case MEMORY is refused like file. Both give
    // invalid_argument, unlike a memory URI with a bad block, which gives a status.
    EXPECT_THROW(adaptor.createStream(URI::create(L"MEMORY://2a0/10.bin")), std::invalid_argument);
    EXPECT_THROW(adaptor.createStream(URI::create(L"file:/a.bin")), std::invalid_argument);
    // A block whose end wraps around the address space, and one at address 0.
    for (const wchar_t* text : {L"memory://ffffffffffffff00/100.bin", L"memory://0/4.bin"}) {
        // Read as hexadecimal, ffffffffffffff00 + 100 is 2^64, which is 0 in 64 bits.
        SCOPED_TRACE(testing::Message() << std::wstring(text));
        try {
            adaptor.createStream(URI::create(text));
            ADD_FAILURE() << "no throw";
        } catch (const moxx::StatusException& e) {
            EXPECT_EQ(e.getStatus(), mox::STATUS_INVALID_URI);
        }
    }
}

// A "!" in an added query must not turn the memory URI into a composite naming another block.
TEST(MemoryAdaptor, QueryWithBangKeepsTheBlock) {
    Block block;
    // Taken as a composite, this text would name a block of 4 at address 0 instead of the array.
    const auto uri = moxx::URIUtils::addQuery(block.uri(), std::wstring(L"!//0/4"));
    ASSERT_TRUE(uri->isValid());
    EXPECT_FALSE(uri->isComposite());
    EXPECT_EQ(URI::create(uri->getWideString())->getWideString(), uri->getWideString());
    MemoryAdaptor adaptor;
    std::istream* in = adaptor.createStream(URI::create(uri->getWideString()));
    EXPECT_EQ(readAll(*in), slice(block, 0, 16));
    adaptor.destroyStream(in);
}

TEST(MemoryAdaptor, StreamReadsTheBlockInPlaceAndSeeks) {
    Block block;
    MemoryAdaptor adaptor;
    std::istream* in = adaptor.createStream(block.uri(L"off=2&len=6"));
    const auto first = readAll(*in);
    EXPECT_EQ(first, slice(block, 2, 6));
    // Without clear(), the failbit left by readAll would make seekg fail.
    in->clear();
    in->seekg(0);
    EXPECT_EQ(readAll(*in), first);

    // No copy: a change to the block shows through the open stream.
    block.bytes[3] = 7;
    in->clear();
    in->seekg(1);
    char c = 0;
    in->get(c);
    EXPECT_EQ(static_cast<std::uint8_t>(c), 7);
    in->seekg(0, std::ios::end);
    EXPECT_EQ(static_cast<std::streamoff>(in->tellg()), 6);
    adaptor.destroyStream(in);
}

TEST(MemoryAdaptorFactory, Describes) {
    MemoryAdaptorFactory factory;
    EXPECT_EQ(factory.getID(), L"com.vorn.mox.core.MemoryAdaptor");
    EXPECT_EQ(factory.getName(), L"Memory Block Adaptor");
    EXPECT_EQ(factory.getDescription(), L"Reads data in memory into a stream for decoding.");
    EXPECT_EQ(factory.getContentType(), mox::CT_UNDEFINED);
    EXPECT_EQ(factory.getExtensionType(), moxx::Extension::ET_STREAMADAPTOR);
    EXPECT_FLOAT_EQ(factory.getMerit(), 1.0f);

    Block block;
    EXPECT_TRUE(factory.canHandleURI(block.uri()));
    EXPECT_TRUE(factory.canHandleURI(URI::create(L"memory://zz/1.bin"))); // validity of the parts is not asked
    // Acceptance follows the scheme, with its case, but the text must still parse as a URI: the
    // one with a space is turned down, and so is null.
    EXPECT_FALSE(factory.canHandleURI(URI::create(L"MEMORY://2a0/10.bin")));
    EXPECT_FALSE(factory.canHandleURI(URI::create(L"memory://a b")));
    EXPECT_FALSE(factory.canHandleURI(nullptr));

    // create() returns a raw pointer that the caller owns.
    std::unique_ptr<moxx::Extension> made(factory.create());
    ASSERT_NE(dynamic_cast<MemoryAdaptor*>(made.get()), nullptr);
    EXPECT_EQ(made->getExtensionType(), moxx::Extension::ET_STREAMADAPTOR);
    EXPECT_EQ(made->getContentType(), mox::CT_UNDEFINED);
}

} // namespace

/*
 * Writes and reads glTF documents in memory, as text and as binary GLB containers, and compares
 * sizes, offsets and exact failure texts. Containers for the reading tests are put together by
 * hand from glb, binChunk and bufferJSON, whose length fields can be made to disagree with the
 * bytes that follow. readGLB then reads the document first and its BIN chunk second from the same
 * stream, the order the format requires, and returns an empty string on success. The remaining
 * tests cover URI checks, length arithmetic and the nesting limit of the JSON parser.
 */
#include "common/DecodeLimits.h"
#include "unit/GLTFSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <streambuf>

namespace {

using namespace fx::gltf;
using codecstest::ByteSink;
using codecstest::nestedFailure;

// A document of one buffer without uri, whose compact JSON text has the given length modulo 4.
Document bufferDocument(std::vector<std::uint8_t> data, std::size_t textLengthModulo4) {
    Document document;
    document.buffers.resize(1);
    // The size is taken before the vector is moved away in the next line. Length and data
    // therefore agree, as the save functions demand.
    document.buffers[0].byteLength = static_cast<std::uint32_t>(data.size());
    document.buffers[0].data = std::move(data);
    // Lengthens the generator text until the JSON has the wanted remainder. Once the field is
    // there, each letter adds one byte, so a few rounds suffice.
    while (nlohmann::json(document).dump().size() % 4 != textLengthModulo4)
        document.asset.generator += "g";
    return document;
}

// Lowest byte first, as GLB requires and whatever the byte order of the machine: 0x12345678
// becomes 78 56 34 12.
std::string le32(std::uint32_t value) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>(value >> (8 * i));
    return out;
}

std::uint32_t le32At(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    // Copied with memcpy because the position need not be aligned for a 32-bit read.
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// A GLB by hand: header fields, JSON chunk bytes, then whatever follows.
std::string glb(const std::string& json, const std::string& rest = "", std::uint32_t version = 2,
                std::int64_t length = -1) {
    // The 20 bytes are the 12-byte file header and the 8-byte header of the JSON chunk. JSON of 60
    // bytes followed by 16 more gives 96. A length of 0 or more replaces the computed one, so a
    // row can announce a wrong size.
    const std::uint32_t total =
        length >= 0 ? static_cast<std::uint32_t>(length) : static_cast<std::uint32_t>(20 + json.size() + rest.size());
    return "glTF" + le32(version) + le32(total) + le32(static_cast<std::uint32_t>(json.size())) + "JSON" + json + rest;
}

std::string binChunk(std::uint32_t declared, const std::string& bytes) {
    // The chunk type is four bytes including its zero, hence the explicit count; a plain literal
    // would end before it. The declared length is written as given, even if it does not match the
    // bytes.
    return le32(declared) + std::string("BIN\0", 4) + bytes;
}

std::string bufferJSON(std::uint64_t byteLength) {
    return R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":)" + std::to_string(byteLength) + "}]}";
}

// A stream that cannot tell its size or position.
class OneWayBuffer : public std::streambuf {
public:
    // Sets up a read area and nothing else. The position functions of std::streambuf fail unless
    // overridden, so tellg and seekg give no answer. The bytes are not copied and must outlive the
    // buffer.
    explicit OneWayBuffer(std::string& bytes) { setg(bytes.data(), bytes.data(), bytes.data() + bytes.size()); }
};

// Reads as the decoder does: the document, then its BIN chunk.
std::string readGLB(std::string bytes, bool seekable = true, Document* out = nullptr,
                    std::uint32_t* offset = nullptr) {
    // Points into the parameter, which is why readGLB takes the bytes by value: the copy lives
    // until the function returns.
    OneWayBuffer oneWay(bytes);
    std::istringstream seekableStream(bytes);
    std::istream oneWayStream(&oneWay);
    std::istream& in = seekable ? static_cast<std::istream&>(seekableStream) : oneWayStream;
    Document document;
    std::uint32_t binaryChunkOffset = 0;
    std::string failure = nestedFailure([&] { document = readBinaryDocument(in, binaryChunkOffset); });
    // The chunk is read only after the document succeeded, since it continues where that left the
    // stream; otherwise the first failure is the one returned.
    if (failure.empty())
        failure = nestedFailure([&] { readBinaryChunk(document, in); });
    // Handed over after a failure too; if the header or JSON was refused, the caller then gets an
    // empty document.
    if (out)
        *out = std::move(document);
    if (offset)
        *offset = binaryChunkOffset;
    return failure;
}

TEST(GLTFContainerTest, SavesRefuseDocumentsWithoutUsableBuffers) {
    ByteSink sink;
    Document none;
    EXPECT_EQ(nestedFailure([&] { writeDocumentText(none, sink, 1); }),
              "Invalid glTF document. A document must have at least 1 buffer.");
    EXPECT_EQ(nestedFailure([&] { writeDocumentBinary(none, sink, 1); }),
              "Invalid glTF document. A document must have at least 1 buffer.");
    Document withUri = bufferDocument({1, 2}, 0);
    withUri.buffers[0].uri = "a.bin";
    EXPECT_EQ(nestedFailure([&] { writeDocumentBinary(withUri, sink, 1); }),
              "Invalid glTF document. No buffer found which can meet the criteria for saving to a .glb file.");
    // The refusals come before any output, so a failed save leaves the sink untouched.
    EXPECT_TRUE(sink.writes.empty());

    struct Row {
        std::function<void(Document&)> change;
        const char* failure;
    };
    const Row rows[] = {
        {[](Document& d) { d.buffers[0].byteLength = 0, d.buffers[0].data.clear(); },
         "Invalid buffer.byteLength value : 0"},
        {[](Document& d) { d.buffers[0].byteLength = 3; },
         "Invalid buffer.byteLength value : does not match buffer.data size"},
        {[](Document& d) { d.buffers.push_back(d.buffers[0]); },
         "Invalid glTF document. Only 1 buffer, the very first, is allowed to have an empty buffer.uri field."},
    };
    for (const Row& row : rows) {
        // Each row starts from a fresh valid document, so that its change is the only thing wrong.
        Document document = bufferDocument({1, 2}, 0);
        row.change(document);
        EXPECT_THROW(
            {
                try {
                    // The inner handler compares the message and throws again, so that
                    // EXPECT_THROW can check the type as well.
                    checkBuffers(document, false);
                } catch (const invalid_gltf_document& e) {
                    EXPECT_STREQ(e.what(), row.failure);
                    throw;
                }
            },
            invalid_gltf_document);
    }
}

TEST(GLTFContainerTest, TextSaveIsIndentedUTF8WithoutTrailingNewline) {
    Document document = bufferDocument({1, 2, 3}, 0);
    document.asset.generator = "Grüße";
    ByteSink sink;
    writeDocumentText(document, sink, 7);
    ASSERT_EQ(sink.writes.size(), 1u);
    const std::string text = sink.bytes();
    // The umlauts appear as UTF-8 bytes and not as escapes, and the indentation is two spaces per
    // level.
    EXPECT_EQ(text.rfind("{\n  \"asset\": {\n    \"generator\": \"Grüße\",", 0), 0u) << text;
    EXPECT_EQ(text.back(), '}');
    const nlohmann::json written = nlohmann::json::parse(text);
    // The data itself is not part of the text; the buffer object holds its length and nothing
    // else.
    EXPECT_EQ(written["buffers"], nlohmann::json::parse(R"([{"byteLength":3}])"));
}

TEST(GLTFContainerTest, BinarySaveMakesSixWritesAndReadsBack) {
    // A remainder of 1 needs three bytes of padding and a remainder of 0 none. The padding is
    // written in both cases, as an empty write in the second, so the count stays at six.
    for (const std::size_t modulo : {1u, 0u}) {
        Document document = bufferDocument({9, 8, 7, 6, 5}, modulo);
        const std::size_t textLength = nlohmann::json(document).dump().size();
        ByteSink sink;
        writeDocumentBinary(document, sink, 3);
        ASSERT_EQ(sink.writes.size(), 6u);
        const std::size_t padding = modulo == 1 ? 3 : 0;
        // In order: both headers, the JSON, its padding, the BIN chunk header, the five data
        // bytes, and three bytes that fill them up to 8.
        const std::size_t sizes[] = {20, textLength, padding, 8, 5, 3};
        for (std::size_t i = 0; i < 6; ++i)
            EXPECT_EQ(sink.writes[i].size(), sizes[i]) << "write " << i;
        const std::string bytes = sink.bytes();
        const std::uint32_t J = static_cast<std::uint32_t>(textLength + padding);
        // 12 bytes of file header, 8 of JSON chunk header, J of padded JSON, 8 of BIN chunk header
        // and 8 of padded data.
        EXPECT_EQ(le32At(bytes, 8), 28 + J + 8);
        EXPECT_EQ(le32At(bytes, 12), J);
        EXPECT_EQ(le32At(bytes, 20 + J), 8u);
        EXPECT_EQ(bytes.size(), 28 + J + 8);
        // JSON is filled up with spaces, which a parser skips; the binary data is filled up with
        // zeros.
        EXPECT_EQ(bytes.substr(20 + textLength, padding), std::string(padding, ' '));
        EXPECT_EQ(bytes.substr(bytes.size() - 3), std::string(3, '\0'));

        Document read;
        std::uint32_t offset = 0;
        EXPECT_EQ(readGLB(bytes, true, &read, &offset), "");
        // The offset points at the first data byte, behind the BIN chunk header: 12 + 8 + J + 8.
        EXPECT_EQ(offset, J + 28);
        // The chunk holds 8 bytes but byteLength says 5, so the padding must not show up in the
        // data.
        EXPECT_EQ(read.buffers.at(0).data, document.buffers[0].data);
        EXPECT_EQ(read.asset.generator, document.asset.generator);
    }
}

TEST(GLTFContainerTest, GLBReadingTable) {
    const std::string eight(8, 'x');
    const std::string json5 = bufferJSON(5);
    struct Row {
        const char* what;
        std::string bytes;
        const char* failure; // "" for success; "parse error" compares the start only
    };
    // A BIN chunk may exceed byteLength by its padding alone: 5 rounds up to 8, so 8 passes and 12
    // does not. In 32 bits 0xFFFFFFFD would round up to 0 and match an empty chunk. A JSON length
    // of 0xFFFFFFE0 plus 28 is 0xFFFFFFFC and still fits, so the missing bytes are reported;
    // 0xFFFFFFE8 plus 28 passes 32 bits and fails on the header.
    const Row rows[] = {
        {"version 1", glb(json5, binChunk(8, eight), 1), ""},
        {"BIN 8 for 5 bytes", glb(json5, binChunk(8, eight)), ""},
        {"BIN 12 for 5 bytes", glb(json5, binChunk(12, eight + "1234")), "Invalid GLB buffer data"},
        {"BIN type wrong", glb(json5, le32(8) + "BIX" + std::string(1, '\0') + eight), "Invalid GLB buffer data"},
        {"zero-padded JSON", glb(json5 + std::string(3, '\0'), binChunk(8, eight)), "parse error"},
        {"empty JSON chunk", glb("", binChunk(8, eight)), "parse error"},
        {"19 bytes", glb(json5).substr(0, 19), "Invalid GLB file"},
        {"length below J + 20", glb(json5, binChunk(8, eight), 2, 20 + json5.size() - 1), "Invalid GLB header"},
        {"magic", "glTX" + glb(json5).substr(4), "Invalid GLB header"},
        {"chunk type", glb(json5).replace(16, 4, "JSOX"), "Invalid GLB header"},
        {"document without buffers", glb(R"({"asset":{"version":"2.0"}})", binChunk(0, "")),
         "Invalid GLB buffer data"},
        // Sizes from the file are checked before anything is allocated.
        {"JSON chunk of 4 GiB in a short file", "glTF" + le32(2) + le32(0xFFFFFFFF) + le32(0xFFFFFFE0) + "JSON{}",
         "Invalid GLB file"},
        {"JSON chunk whose BIN offset passes 32 bits", "glTF" + le32(2) + le32(0xFFFFFFFF) + le32(0xFFFFFFE8) + "JSON",
         "Invalid GLB header"},
        {"byteLength of 4 GiB in a short file", glb(bufferJSON(4000000000u), binChunk(4000000000u, eight)),
         "Invalid GLB buffer data"},
        {"padded byteLength wrapping to 0", glb(bufferJSON(0xFFFFFFFDu), binChunk(0, "")), "Invalid GLB buffer data"},
        {"short BIN read", glb(bufferJSON(8), binChunk(8, "abcd")), "Invalid GLB buffer data"},
        {"floating byteLength beyond 32 bits", glb(R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":5e9}]})"),
         "Number out of range : byteLength"},
    };
    for (const Row& row : rows)
        for (const bool seekable : {true, false}) {
            // Each row runs on both kinds of stream. The result must not depend on whether the
            // reader can ask for the size. Parser messages carry positions and details, so only
            // their start is compared.
            const std::string failure = readGLB(row.bytes, seekable);
            if (std::string(row.failure) == "parse error")
                EXPECT_EQ(failure.rfind("parse error", 0), 0u) << row.what << ": [" << failure << "]";
            else
                EXPECT_EQ(failure, row.failure) << row.what << (seekable ? "" : " (one-way stream)");
        }
}

TEST(GLTFContainerTest, BinaryChunkOffsetFollowsTheJSONChunk) {
    std::string json = bufferJSON(4);
    // Trailing spaces are valid JSON and bring the chunk to 1000 bytes, so the data begins at 12 +
    // 8 + 1000 + 8 = 1028.
    json.resize(1000, ' ');
    Document read;
    std::uint32_t offset = 0;
    EXPECT_EQ(readGLB(glb(json, binChunk(4, "wxyz")), true, &read, &offset), "");
    EXPECT_EQ(offset, 1028u);
    EXPECT_EQ(std::string(read.buffers[0].data.begin(), read.buffers[0].data.end()), "wxyz");
}

TEST(GLTFContainerTest, FailedChunkReadLeavesBufferDataAlone) {
    std::string bytes = glb(bufferJSON(8), binChunk(8, "abcd"));
    std::istringstream in(bytes);
    std::uint32_t offset = 0;
    Document document = readBinaryDocument(in, offset);
    // Puts known content into the buffer between the two reading steps. The chunk announces eight
    // bytes and delivers four, and the earlier content must survive that failure.
    document.buffers[0].data = {1, 2, 3};
    EXPECT_EQ(nestedFailure([&] { readBinaryChunk(document, in); }), "Invalid GLB buffer data");
    EXPECT_EQ(document.buffers[0].data, (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(GLTFContainerTest, EveryCutOfAValidGLBFailsNested) {
    ByteSink sink;
    // Eight data bytes need no padding, so the file ends with data and even the shortest cut
    // removes some of it.
    writeDocumentBinary(bufferDocument({1, 2, 3, 4, 5, 6, 7, 8}, 1), sink, 1);
    const std::string bytes = sink.bytes();
    // The whole file has to read without failure, or the failures below would prove nothing about
    // the cuts.
    ASSERT_EQ(readGLB(bytes), "");
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        const std::string failure = readGLB(bytes.substr(0, cut));
        EXPECT_FALSE(failure.empty()) << "cut at " << cut;
        EXPECT_NE(failure, "<not nested>");
    }
}

TEST(GLTFContainerTest, TextReadIgnoresBytesAfterTheValue) {
    Document document = codecstest::readText(R"({"asset":{"version":"2.0"},"scene":2} trailing {)");
    EXPECT_EQ(document.scene, 2);
    // Bytes behind a complete value are left alone, but a value that breaks off is still an error.
    EXPECT_EQ(nestedFailure([] { codecstest::readText(R"({"asset":)"); }).rfind("parse error", 0), 0u);
}

TEST(GLTFContainerTest, GLBLengthMustFitItsField) {
    // Both parts are rounded up to a multiple of 4 and 28 bytes of headers added: 16 + 8 + 28 =
    // 52. The next line is the largest multiple of 4 that a 32-bit field holds.
    EXPECT_EQ(glbLength(13, 5), 52u);
    EXPECT_EQ(glbLength(0xFFFFFFE0u, 0), 0xFFFFFFFCu);
    // Each pair reaches at least 0x100000000. The text of 0xFFFFFFE1 rounds up to 0xFFFFFFE4, and
    // 28 more is exactly one past the field; in the last pair the single byte, rounded to 4, tips
    // the sum over.
    for (const auto& [text, binary] : {std::pair<std::uint64_t, std::uint64_t>{0xFFFFFFE1ull, 0},
                                       {0x100000000ull, 0},
                                       {0, 0xFFFFFFFDull},
                                       {1, 0xFFFFFFE0ull}}) {
        try {
            glbLength(text, binary);
            ADD_FAILURE() << text << " + " << binary;
        } catch (const invalid_gltf_document& e) {
            EXPECT_STREQ(e.what(), "Invalid glTF document. Too large for a .glb file.");
        }
    }
}

TEST(GLTFContainerTest, SafeRelativeUris) {
    const std::pair<const char*, bool> rows[] = {
        {"textures/a.png", true}, {"", true},          {"a.b", true},          {"a/b:c.png", true},
        {"a%2eb", true},          {"../a.png", false}, {"a/../b", false},      {"a..", false},
        {"/a.png", false},        {"\\a.png", false},  {"%2e%2e/x", false},    {".%2e", false},
        {"%2E.", false},          {"a/%2E%2e", false}, {"file:///etc/x", false}, {"C:/x", false},
        {"C:\\x", false},         {"data:application/gltf-buffer;base64,AAAA", false},
    };
    // The rows fix the rules: two dots in a row are refused anywhere, also when written as %2e in
    // either case, and so are a leading slash or backslash. A colon counts as a scheme or drive
    // unless a slash comes before it, as in a/b:c.png. An empty uri passes.
    for (const auto& [uri, safe] : rows)
        EXPECT_EQ(isSafeRelativeUri(uri), safe) << uri;
    EXPECT_EQ(embeddedImageName(7), L"img7");
    EXPECT_EQ(embeddedImageName(12), L"img12");
    EXPECT_EQ(embeddedImageName(-3), L"img-3");
}

} // namespace

namespace {

// open copies of the opening text, then the value, then close copies of the closing text.
std::string nested(std::size_t levels, const std::string& open, const std::string& close, const std::string& value) {
    // With two levels, square brackets and the value 7 the result is [[7]]. The memory is reserved
    // at once because callers ask for up to a million levels.
    std::string text;
    text.reserve(levels * (open.size() + close.size()) + value.size());
    for (std::size_t i = 0; i < levels; ++i)
        text += open;
    text += value;
    for (std::size_t i = 0; i < levels; ++i)
        text += close;
    return text;
}

} // namespace

// Nesting is refused as the parse reaches the limit, so the library never copies or frees a value
// deeper than it (a million levels overflow the native stack when the member is copied).
TEST(GLTFContainerTest, NestingPastTheLimitFailsTheTextAndTheGLB) {
    const std::size_t limit = common::MAX_JSON_DEPTH;
    const std::string tooDeep = "JSON nested deeper than " + std::to_string(limit) + " levels";
    // The document's own object and "asset" take two levels.
    const auto withExtras = [](const std::string& extras) {
        return R"({"asset":{"version":"2.0","extras":)" + extras + R"(},"buffers":[{"byteLength":4}]})";
    };
    // The two outer objects and limit - 2 arrays add up to exactly the limit, which must still be
    // accepted.
    const std::string deepestAllowed = withExtras(nested(limit - 2, "[", "]", "7"));
    const Document read = codecstest::readText(deepestAllowed);
    const nlohmann::json* extras = &read.asset.extensionsAndExtras["extras"];
    // Steps down through the limit - 2 arrays to the number inside, which shows that the deepest
    // level was really stored. Adding 2 on the left avoids a subtraction on an unsigned value.
    for (std::size_t level = 0; level + 2 < limit; ++level)
        extras = &extras->at(0);
    EXPECT_EQ(*extras, 7);
    EXPECT_EQ(readGLB(glb(deepestAllowed, binChunk(4, "wxyz"))), "");

    const std::string oneTooDeep = withExtras(nested(limit - 1, "[", "]", "7"));
    const std::string nodeExtensions =
        R"({"asset":{"version":"2.0"},"nodes":[{"extensions":)" + nested(1000000, R"({"a":)", "}", "0") + "}]}";
    // The second text has an empty value in its middle, so its innermost array is []. It and the
    // last text are far beyond the limit, yet must fail with the same message as the one that
    // exceeds it by a single level.
    for (const std::string& text : {oneTooDeep, withExtras(nested(100000, "[", "]", "")), nodeExtensions}) {
        EXPECT_EQ(nestedFailure([&] { codecstest::readText(text); }), tooDeep);
        EXPECT_EQ(readGLB(glb(text, binChunk(4, "wxyz"))), tooDeep);
    }
}

// A stream that can tell its size must hold the length of the header.
TEST(GLTFContainerTest, GLBLengthPastTheFileIsRefused) {
    const std::string json = bufferJSON(4);
    const std::string bytes = glb(json, binChunk(4, "wxyz"));
    // The true size passes when stated explicitly, and one byte more is refused with both numbers
    // in the message. readGLB uses the seekable stream here, as the size of the other cannot be
    // asked for.
    EXPECT_EQ(readGLB(glb(json, binChunk(4, "wxyz"), 2, bytes.size())), "");
    EXPECT_EQ(readGLB(glb(json, binChunk(4, "wxyz"), 2, bytes.size() + 1)),
              "Invalid GLB header : length " + std::to_string(bytes.size() + 1) + " exceeds the file's " +
                  std::to_string(bytes.size()) + " bytes");
}

// writeString of the memory and the file output on long mixed text: every character's bytes
// whichever piece of the text it falls in, against what python3 makes of the same text.
#include "OutputTestSupport.h"

#include "mox/StringBytesOutput.h"
#include "util/common/OutputStringEncoding.h"

#include <gtest/gtest.h>

namespace {

using namespace callbacks_test;
using mox::SimpleOutputCallbacks;

// ASCII, line feeds (one after a CR), two- and four-byte characters and a lone surrogate, repeated
// past several pieces of either output, so that pieces end at every kind of character.
const wchar_t UNIT[] = L"ab\n\u00e9\U0001F600x\r\n\xD800z";
constexpr std::size_t REPEATS = 30011;

std::wstring mixedText() {
    std::wstring text;
    for (std::size_t i = 0; i < REPEATS; ++i)
        text += UNIT;
    return text;
}

TEST(WriteString, LongMixedTextGivesPythonsBytesInEveryEncoding) {
    const std::string program = "import sys\nout = sys.stdout.buffer\n"
                                "text = ('ab\\n\\u00e9\\U0001F600x\\r\\n\\ud800z' * " +
                                std::to_string(REPEATS) +
                                ").replace('\\n', '\\r\\n')\n"
                                "for codec, errors in (('utf-8', 'replace'), ('utf-8', 'ignore'), "
                                "('utf-16-le', 'ignore')):\n"
                                "    data = text.encode(codec, errors)\n"
                                "    out.write(b'%d\\n' % len(data) + data)\n";
    const auto expected = pythonPieces(program);
    ASSERT_EQ(expected.size(), 3u);
    const std::wstring text = mixedText();
    const SimpleOutputCallbacks::StringEncoding encodings[] = {
        SimpleOutputCallbacks::SE_NATIVE, SimpleOutputCallbacks::SE_UTF8, SimpleOutputCallbacks::SE_UTF16};
    testsupport::TempDir dir;
    for (std::size_t e = 0; e < 3; ++e) {
        SCOPED_TRACE(e);
        mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
        auto memory = memoryOutput(encodings[e]);
        const std::uint64_t block = memory->open(L"test.encoder", mox::CT_UNDEFINED, L"block", encodings[e],
                                                 SimpleOutputCallbacks::OPENMODE_ALWAYS, &status);
        ASSERT_EQ(status, mox::STATUS_OK);
        // Twice: the second append starts where the first ended.
        ASSERT_EQ(memory->writeString(block, text.c_str()), mox::STATUS_OK);
        ASSERT_EQ(memory->writeString(block, text.c_str()), mox::STATUS_OK);
        EXPECT_EQ(blockBytes(*memory, 0), expected[e] + expected[e]);

        auto files = fileOutput(dir.path(), encodings[e]);
        const std::wstring name = L"text" + std::to_wstring(e) + L".txt";
        const std::uint64_t file = files->open(L"test.encoder", mox::CT_UNDEFINED, name.c_str(), encodings[e],
                                               SimpleOutputCallbacks::OPENMODE_ALWAYS, &status);
        ASSERT_EQ(status, mox::STATUS_OK);
        ASSERT_EQ(files->writeString(file, text.c_str()), mox::STATUS_OK);
        ASSERT_EQ(files->close(file, nullptr, 0), mox::STATUS_OK);
        // A UTF-16 file starts with its byte-order mark.
        const std::string mark = encodings[e] == SimpleOutputCallbacks::SE_UTF16 ? "\xFF\xFE" : "";
        EXPECT_EQ(fileBytes(dir.path() / name), mark + expected[e]);
    }
}

// Encoders that make the bytes themselves (the shared encoding) and hand them over with write get
// what writeString makes of the text, on both outputs and in every encoding that gives bytes.
TEST(WriteString, TheOutputsSayTheirStringsAreWritesOfTheSharedEncoding) {
    const std::wstring text = mixedText();
    testsupport::TempDir dir;
    for (const auto encoding :
         {SimpleOutputCallbacks::SE_NATIVE, SimpleOutputCallbacks::SE_UTF8, SimpleOutputCallbacks::SE_UTF16}) {
        SCOPED_TRACE(encoding);
        std::string bytes(MAX_OUTPUT_BYTES_PER_CHARACTER * text.size(), '\0');
        const wchar_t* from = text.c_str();
        bytes.resize(encodeOutputCharacters(from, text.size(), encoding, bytes.data()));
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());

        auto memory = memoryOutput(encoding);
        auto files = fileOutput(dir.path(), encoding);
        std::vector<SimpleOutputCallbacks*> outputs = {memory.get(), files.get()};
        for (std::size_t o = 0; o < outputs.size(); ++o) {
            SCOPED_TRACE(o);
            SimpleOutputCallbacks& out = *outputs[o];
            const auto* asBytes = dynamic_cast<const mox::StringBytesOutput*>(&out);
            ASSERT_NE(asBytes, nullptr);
            mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
            const std::wstring written = L"written" + std::to_wstring(encoding);
            const std::wstring encoded = L"encoded" + std::to_wstring(encoding);
            const std::uint64_t a = out.open(L"test.encoder", mox::CT_UNDEFINED, written.c_str(), encoding,
                                             SimpleOutputCallbacks::OPENMODE_ALWAYS, &status);
            const std::uint64_t b = out.open(L"test.encoder", mox::CT_UNDEFINED, encoded.c_str(), encoding,
                                             SimpleOutputCallbacks::OPENMODE_ALWAYS, &status);
            auto answered = static_cast<SimpleOutputCallbacks::StringEncoding>(-1);
            ASSERT_TRUE(asBytes->stringBytesEncoding(b, answered));
            EXPECT_EQ(answered, encoding);
            EXPECT_FALSE(asBytes->stringBytesEncoding(a + b + 1, answered));
            ASSERT_EQ(out.writeString(a, text.c_str()), mox::STATUS_OK);
            ASSERT_EQ(out.write(b, data, bytes.size()), mox::STATUS_OK);
            ASSERT_EQ(out.close(a, nullptr, 0), mox::STATUS_OK);
            ASSERT_EQ(out.close(b, nullptr, 0), mox::STATUS_OK);
        }
        const std::size_t blocks = memory->getNumBlocks();
        ASSERT_EQ(blocks, 2u);
        EXPECT_EQ(blockBytes(*memory, 1), blockBytes(*memory, 0));
        EXPECT_EQ(blockBytes(*memory, 0).size(), bytes.size());
        EXPECT_EQ(fileBytes(dir.path() / (L"encoded" + std::to_wstring(encoding))),
                  fileBytes(dir.path() / (L"written" + std::to_wstring(encoding))));
    }
    // An encoding that gives no bytes writes no strings as bytes.
    auto none = memoryOutput(SimpleOutputCallbacks::SE_UTF8);
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    const std::uint64_t h =
        none->open(L"test.encoder", mox::CT_UNDEFINED, L"none", static_cast<SimpleOutputCallbacks::StringEncoding>(7),
                   SimpleOutputCallbacks::OPENMODE_ALWAYS, &status);
    auto answered = SimpleOutputCallbacks::SE_UTF8;
    EXPECT_FALSE(dynamic_cast<const mox::StringBytesOutput&>(*none).stringBytesEncoding(h, answered));
}

// Over written bytes after a seek back, the text's bytes replace what is there and run on past
// the end, as write's do.
TEST(WriteString, OverwriteAfterASeekBackEncodesTheWholeText) {
    auto out = memoryOutput(SimpleOutputCallbacks::SE_UTF16);
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    const std::uint64_t h = out->open(L"test.encoder", mox::CT_UNDEFINED, L"block", SimpleOutputCallbacks::SE_UTF16,
                                      SimpleOutputCallbacks::OPENMODE_ALWAYS, &status);
    ASSERT_EQ(out->writeString(h, L"abcd"), mox::STATUS_OK);
    ASSERT_EQ(out->seek(h, 2, SimpleOutputCallbacks::SO_BEGIN), mox::STATUS_OK);
    ASSERT_EQ(out->writeString(h, L"\n\U0001F600"), mox::STATUS_OK);
    EXPECT_EQ(blockBytes(*out, 0), std::string("a\0\r\0\n\0\x3D\xD8\x00\xDE", 10));
    EXPECT_EQ(out->tell(h, &status), 10u);
}

} // namespace

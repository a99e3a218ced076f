// writeString of the memory and the file output on long mixed text: every character's bytes
// whichever piece of the text it falls in, against what python3 makes of the same text.
#include "OutputTestSupport.h"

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

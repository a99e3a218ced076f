/*
 * Runs the file output against real temporary folders and reads the results back from disk. The
 * tests cover the bytes written per encoding, the open modes, seeking beyond 32-bit positions,
 * names that would leave the base folder, logged failures, unknown handles and the XML
 * description. Most go through openFile, which returns a handle, or 0 with a failure status.
 * Contents are read only after the handle is closed or the output destroyed.
 */
#include "OutputTestSupport.h"

#include "moxx/MOXUtils.h"
#include "testsupport/CapturingLogHandler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using namespace callbacks_test;
using mox::SimpleOutputCallbacks;
namespace fs = std::filesystem;

// Fixes the encoder id and content type, which these tests do not examine. The default mode
// replaces an existing file, and a failed open returns handle 0.
std::uint64_t openFile(mox::SimpleOutputCallbacks& out, const wchar_t* name,
                       SimpleOutputCallbacks::StringEncoding encoding, mox::Status* status,
                       SimpleOutputCallbacks::OpenMode mode = SimpleOutputCallbacks::OPENMODE_ALWAYS) {
    return out.open(L"test.encoder", mox::CT_UNDEFINED, name, encoding, mode, status);
}

// Writes one text to "text.txt" and returns the file's bytes. The name is the same for each call,
// which works because the default mode empties the file first. It uses EXPECT, since ASSERT cannot
// be used in a function that returns a value.
std::string writtenFile(const fs::path& dir, SimpleOutputCallbacks::StringEncoding encoding, const wchar_t* text) {
    auto out = fileOutput(dir, encoding);
    // Starts as an error, so the check below passes only if open sets the status.
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    const std::uint64_t h = openFile(*out, L"text.txt", encoding, &status);
    EXPECT_EQ(status, mox::STATUS_OK);
    EXPECT_EQ(out->writeString(h, text), mox::STATUS_OK);
    EXPECT_EQ(out->close(h, nullptr, 0), mox::STATUS_OK);
    return fileBytes(dir / "text.txt");
}

TEST(FileOutput, WriteStringBytesPerEncoding) {
    testsupport::TempDir dir;
    struct Case {
        SimpleOutputCallbacks::StringEncoding encoding;
        const wchar_t* text;
        // A std::string, so that zero bytes of UTF-16 text take part in the comparison.
        std::string bytes;
    };
    // In UTF-16 "a\nb" gives 2 bytes of mark and 4 units of 2 bytes, 10 in all; the length is
    // passed because the literal contains zeros. That literal is split after \xFE, or the
    // following 'a' would be read as another hex digit.
    const Case cases[] = {
        {SimpleOutputCallbacks::SE_UTF8, L"a\nb", "a\r\nb"},
        {SimpleOutputCallbacks::SE_NATIVE, L"a\nb", "a\r\nb"},
        {SimpleOutputCallbacks::SE_UTF16, L"a\nb",
         std::string("\xFF\xFE"
                     "a\0\r\0\n\0b\0",
                     10)},
        // CR LF keeps its CR: CR CR LF.
        {SimpleOutputCallbacks::SE_UTF8, L"x\r\ny", "x\r\r\ny"},
        {SimpleOutputCallbacks::SE_UTF8, L"\u00e9", "\xC3\xA9"},
        // No bytes for an encoding outside 0 to 2, and no byte-order mark either.
        {static_cast<SimpleOutputCallbacks::StringEncoding>(7), L"abc", ""},
    };
    // The cases share one file, so the last one, which expects no bytes, also shows that the
    // earlier text is gone.
    for (const Case& c : cases)
        EXPECT_EQ(writtenFile(dir.path(), c.encoding, c.text), c.bytes) << "encoding " << c.encoding;
}

// Above U+FFFF the UTF-16 stream holds a real surrogate pair, which iconv decodes.
TEST(FileOutput, Utf16SurrogatePairDecodesWithIconv) {
    ASSERT_TRUE(testsupport::haveProgram("iconv"));
    testsupport::TempDir dir;
    const std::string bytes = writtenFile(dir.path(), SimpleOutputCallbacks::SE_UTF16, L"x\U0001F600y");
    ASSERT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    // Offset 4 skips the mark and 'x'. U+1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D,
    // give 0xD83D and its lower ten, 0x200, give 0xDE00, stored low byte first.
    EXPECT_EQ(bytes.substr(4, 4), std::string("\x3D\xD8\x00\xDE", 4));
    // "UTF-16LE" names the byte order, so the mark is cut off first; it would otherwise be decoded
    // as a character.
    EXPECT_EQ(iconvToUTF8(bytes.substr(2), "UTF-16LE"), "x\xF0\x9F\x98\x80y");
    EXPECT_EQ(iconvToUTF8(bytes, "UTF-16"), "x\xF0\x9F\x98\x80y");
}

// In create-new mode a file, a folder or a link with that name blocks the open.
TEST(FileOutput, CreateNewRefusesAnyExistingEntry) {
    testsupport::TempDir dir;
    { std::ofstream(dir.path() / "taken.txt") << "keep me"; }
    fs::create_directory(dir.path() / "folder");
    // The link's target does not exist, so a check that follows links would take the name for
    // free. The entry itself has to count.
    fs::create_symlink(dir.path() / "nowhere", dir.path() / "dangling");

    testsupport::CapturingLogHandler log;
    // In UTF-16 an open that wrongly succeeded would leave a byte-order mark in the file, which
    // the "keep me" check would notice.
    auto out = fileOutput(dir.path(), SimpleOutputCallbacks::SE_UTF16);
    for (const wchar_t* name : {L"taken.txt", L"folder", L"dangling"}) {
        mox::Status status = mox::STATUS_OK;
        EXPECT_EQ(
            openFile(*out, name, SimpleOutputCallbacks::SE_UTF16, &status, SimpleOutputCallbacks::OPENMODE_CREATE_NEW),
            0u);
        EXPECT_EQ(status, mox::STATUS_FILE_ALREADY_EXISTS) << fs::path(name);
    }
    // A refused create-new is reported by status only; other failed opens also write a log
    // message.
    EXPECT_TRUE(log.messages().empty());
    EXPECT_EQ(fileBytes(dir.path() / "taken.txt"), "keep me");
    // Opening through the dangling link would have created its target.
    EXPECT_FALSE(fs::exists(dir.path() / "nowhere"));

    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    const auto fresh = openFile(*out, L"fresh.txt", SimpleOutputCallbacks::SE_UTF8, &status,
                                SimpleOutputCallbacks::OPENMODE_CREATE_NEW);
    EXPECT_EQ(status, mox::STATUS_OK);
    EXPECT_EQ(out->close(fresh, nullptr, 0), mox::STATUS_OK);

    // Mode 0 truncates.
    const auto again = openFile(*out, L"taken.txt", SimpleOutputCallbacks::SE_UTF8, &status);
    EXPECT_EQ(status, mox::STATUS_OK);
    EXPECT_EQ(out->close(again, nullptr, 0), mox::STATUS_OK);
    // The 7 bytes of "keep me" are gone although nothing was written after the open.
    EXPECT_EQ(fs::file_size(dir.path() / "taken.txt"), 0u);
}

TEST(FileOutput, SeekAndTellPastThreeGiBInASparseFile) {
    testsupport::TempDir dir;
    auto out = fileOutput(dir.path(), SimpleOutputCallbacks::SE_UTF8);
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    const std::uint64_t h = openFile(*out, L"sparse.bin", SimpleOutputCallbacks::SE_UTF8, &status);
    ASSERT_EQ(status, mox::STATUS_OK);

    // This is 3758096391, above the largest signed 32-bit value, so a 32-bit offset would go wrong
    // here. The gap takes little disk space where the file system supports sparse files.
    const std::int64_t far = 3LL * 1024 * 1024 * 1024 + 512LL * 1024 * 1024 + 7; // 3.5 GiB and 7 bytes
    ASSERT_EQ(out->seek(h, far, SimpleOutputCallbacks::SO_BEGIN), mox::STATUS_OK);
    EXPECT_EQ(out->tell(h, &status), static_cast<std::uint64_t>(far));
    EXPECT_EQ(status, mox::STATUS_OK);
    const std::uint8_t z = 'z';
    ASSERT_EQ(out->write(h, &z, 1), mox::STATUS_OK);
    EXPECT_EQ(out->tell(h, &status), static_cast<std::uint64_t>(far + 1));

    // The file is far + 1 bytes long after the write, so 2 back from its end is far - 1.
    ASSERT_EQ(out->seek(h, -2, SimpleOutputCallbacks::SO_END), mox::STATUS_OK);
    EXPECT_EQ(out->tell(h, &status), static_cast<std::uint64_t>(far - 1));
    // Moves 2 GiB past that, to 5905580038, which exceeds unsigned 32 bits too. Seeking past the
    // end is allowed.
    ASSERT_EQ(out->seek(h, 1LL << 31, SimpleOutputCallbacks::SO_CURRENT), mox::STATUS_OK);
    EXPECT_EQ(out->tell(h, &status), static_cast<std::uint64_t>(far - 1 + (1LL << 31)));
    // The target would lie before the start of the file.
    EXPECT_EQ(out->seek(h, -(far * 4), SimpleOutputCallbacks::SO_CURRENT), mox::STATUS_FILE_SEEK_FAILED);
    ASSERT_EQ(out->close(h, nullptr, 0), mox::STATUS_OK);

    // The seek past the end was followed by no write, so it did not lengthen the file.
    EXPECT_EQ(fs::file_size(dir.path() / "sparse.bin"), static_cast<std::uintmax_t>(far + 1));
    std::ifstream in(dir.path() / "sparse.bin", std::ios::binary);
    // Reads the last byte of the gap, which must be zero, and the 'z' behind it.
    in.seekg(far - 1);
    char tail[2] = {};
    in.read(tail, 2);
    EXPECT_EQ(std::string(tail, 2), std::string("\0z", 2));
}

// Names are resolved as text against the base folder, and one that ends up outside is refused
// before a file is made.
TEST(FileOutput, NamesStayInsideTheOutputFolder) {
    testsupport::TempDir outer;
    // The base is a subfolder of the temporary one, so a name such as "../x" would land where the
    // test can look for it.
    const fs::path base = outer.path() / "out";
    fs::create_directories(base / "sub");
    fs::create_directories(outer.path() / "elsewhere" / "deep");
    // A link inside the folder that points elsewhere: "link/../b" must not follow it.
    fs::create_directory_symlink(outer.path() / "elsewhere" / "deep", base / "link");

    testsupport::CapturingLogHandler log;
    auto out = fileOutput(base, SimpleOutputCallbacks::SE_UTF8);
    // In "a/../../x" the first ".." cancels "a" and the second leaves the base. ".." names the
    // parent itself, and "/x/y" is absolute.
    for (const wchar_t* name : {L"../x", L"/x/y", L"a/../../x", L"sub/../../x", L".."}) {
        // Cleared per name, as the comparison below expects exactly one message.
        log.clear();
        mox::Status status = mox::STATUS_OK;
        EXPECT_EQ(openFile(*out, name, SimpleOutputCallbacks::SE_UTF8, &status), 0u);
        EXPECT_EQ(status, mox::STATUS_COULD_NOT_OPEN_FILE) << fs::path(name);
        // The message joins base and name with a slash, except where the name already starts with
        // one.
        const std::wstring expected = L"Could not open file '" + base.wstring() + (name[0] == L'/' ? L"" : L"/") +
                                      name + L"': outside the output folder";
        EXPECT_EQ(log.messages(), std::vector<std::wstring>{expected});
    }
    EXPECT_FALSE(fs::exists(outer.path() / "x"));
    EXPECT_FALSE(fs::exists("/x/y"));

    // These contain dots but stay inside. "a/../b" opens although no folder "a" exists, because
    // the ".." is cancelled in the text.
    for (const wchar_t* name : {L"a/../b", L"sub/c", L"link/../d", L"./e"}) {
        mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
        const auto h = openFile(*out, name, SimpleOutputCallbacks::SE_UTF8, &status);
        EXPECT_EQ(status, mox::STATUS_OK) << fs::path(name);
        EXPECT_EQ(out->close(h, nullptr, 0), mox::STATUS_OK);
    }
    EXPECT_TRUE(fs::is_regular_file(base / "b"));
    EXPECT_TRUE(fs::is_regular_file(base / "sub" / "c"));
    EXPECT_TRUE(fs::is_regular_file(base / "d"));
    EXPECT_TRUE(fs::is_regular_file(base / "e"));
    // Had the system followed the link first, "link/../d" would have created this file.
    EXPECT_FALSE(fs::exists(outer.path() / "elsewhere" / "d"));
}

TEST(FileOutput, EmptyBaseIsTheCurrentFolder) {
    testsupport::TempDir dir;
    // The current folder belongs to the whole process, so it is remembered here and set back for
    // the tests that follow.
    const fs::path previous = fs::current_path();
    fs::create_directory(dir.path() / "cwd");
    fs::current_path(dir.path() / "cwd");
    {
        mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
        Owned<mox::FileOutputCallbacks> out(
            mox::FileOutputCallbacks::create(L"", SimpleOutputCallbacks::SE_UTF8, nullptr, &status));
        ASSERT_EQ(status, mox::STATUS_OK);
        const auto h = openFile(*out, L"here.txt", SimpleOutputCallbacks::SE_UTF8, &status);
        EXPECT_EQ(status, mox::STATUS_OK);
        out->close(h, nullptr, 0);
        // The base is empty, but the limit still applies: a name may not climb out of the current
        // folder.
        openFile(*out, L"../up.txt", SimpleOutputCallbacks::SE_UTF8, &status);
        EXPECT_EQ(status, mox::STATUS_COULD_NOT_OPEN_FILE);
    }
    fs::current_path(previous);
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "cwd" / "here.txt"));
    EXPECT_FALSE(fs::exists(dir.path() / "up.txt"));
}

TEST(FileOutput, OpenFailuresAreLogged) {
    testsupport::TempDir dir;
    testsupport::CapturingLogHandler log;
    auto out = fileOutput(dir.path(), SimpleOutputCallbacks::SE_UTF8);
    mox::Status status = mox::STATUS_OK;
    // A null name is a failure with its own message, not a crash.
    EXPECT_EQ(openFile(*out, nullptr, SimpleOutputCallbacks::SE_UTF8, &status), 0u);
    EXPECT_EQ(status, mox::STATUS_COULD_NOT_OPEN_FILE);
    EXPECT_EQ(openFile(*out, L"missing/x.txt", SimpleOutputCallbacks::SE_UTF8, &status), 0u);
    EXPECT_EQ(status, mox::STATUS_COULD_NOT_OPEN_FILE);
    // Comparing the whole list also checks the order and that a failure is logged once.
    EXPECT_EQ(log.messages(),
              (std::vector<std::wstring>{L"Could not open file (nullptr ptr)",
                                         L"Could not open file '" + dir.path().wstring() +
                                             L"/missing/x.txt', error = 2 ('No such file or directory')"}));
}

// create needs its error log: when that file cannot be opened it returns null and sets the status.
// The exception its message mentions does not reach the caller.
TEST(FileOutput, ErrorLogInAMissingFolderFailsCreate) {
    testsupport::TempDir dir;
    const fs::path base = dir.path() / "out";
    fs::create_directory(base);
    testsupport::CapturingLogHandler log;
    // The first name fails because its folder does not exist, the second because it leads out of
    // the base.
    for (const wchar_t* name : {L"missing/errors.txt", L"../errors.txt"}) {
        log.clear();
        mox::Status status = mox::STATUS_OK;
        EXPECT_EQ(
            mox::FileOutputCallbacks::create(base.wstring().c_str(), SimpleOutputCallbacks::SE_UTF8, name, &status),
            nullptr);
        EXPECT_EQ(status, mox::STATUS_COULD_NOT_OPEN_FILE);
        const std::wstring path = base.wstring() + L"/" + name;
        const std::wstring openLine =
            std::wstring(name) == L"../errors.txt"
                ? L"Could not open file '" + path + L"': outside the output folder"
                : L"Could not open file '" + path + L"', error = 2 ('No such file or directory')";
        const auto messages = log.messages();
        // Must hold before messages[0] and messages[1] are read; further messages are allowed.
        ASSERT_GE(messages.size(), 2u);
        EXPECT_EQ(messages[0], openLine);
        // The reason for the failed open is logged first, then the failure of create, which quotes
        // the name as the caller passed it.
        EXPECT_EQ(messages[1], L"mox::FileOutputCallbacks::create failed, exception caught: 'Could not open file. "
                               L"Failed to open a generate error log file/block at " +
                                   std::wstring(name) + L"'");
    }
    EXPECT_FALSE(fs::exists(dir.path() / "errors.txt"));
}

// A handle that is not open yields the error of the operation tried, and open files stay as they
// were.
TEST(FileOutput, UnknownHandlesTouchNothing) {
    testsupport::TempDir dir;
    auto out = fileOutput(dir.path(), SimpleOutputCallbacks::SE_UTF8);
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    const std::uint64_t live = openFile(*out, L"live.txt", SimpleOutputCallbacks::SE_UTF8, &status);
    const std::uint64_t closed = openFile(*out, L"c.txt", SimpleOutputCallbacks::SE_UTF8, &status);
    ASSERT_EQ(out->close(closed, nullptr, 0), mox::STATUS_OK);

    const std::uint8_t byte = 1;
    // Covers the value of a failed open, a handle already closed, a number close to a live handle
    // and an arbitrary one.
    for (std::uint64_t h : {std::uint64_t(0), closed, live + 8, std::uint64_t(12345)}) {
        EXPECT_EQ(out->write(h, &byte, 1), mox::STATUS_FILE_WRITE_FAILED);
        EXPECT_EQ(out->writeString(h, L"x"), mox::STATUS_FILE_WRITE_FAILED);
        EXPECT_EQ(out->seek(h, 0, SimpleOutputCallbacks::SO_BEGIN), mox::STATUS_FILE_SEEK_FAILED);
        // Reset to success, so tell has to set the error itself on each round.
        status = mox::STATUS_OK;
        EXPECT_EQ(out->tell(h, &status), 0u);
        EXPECT_EQ(status, mox::STATUS_FILE_TELL_FAILED);
        EXPECT_EQ(out->close(h, nullptr, 0), mox::STATUS_COULD_NOT_CLOSE_FILE);
    }
    // The live handle still works after the failed calls, and its file receives only its own text.
    EXPECT_EQ(out->writeString(live, L"ok"), mox::STATUS_OK);
    EXPECT_EQ(out->close(live, nullptr, 0), mox::STATUS_OK);
    EXPECT_EQ(fileBytes(dir.path() / "live.txt"), "ok");
    EXPECT_EQ(fs::file_size(dir.path() / "c.txt"), 0u);
}

TEST(FileOutput, DestroyClosesOpenFiles) {
    testsupport::TempDir dir;
    {
        auto out = fileOutput(dir.path(), SimpleOutputCallbacks::SE_UTF8, L"errors.txt");
        mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
        // Left open on purpose: the end of the scope has to write out and close both this file and
        // the error log.
        const auto h = openFile(*out, L"open.bin", SimpleOutputCallbacks::SE_UTF8, &status);
        const std::uint8_t bytes[3] = {1, 2, 3};
        EXPECT_EQ(out->write(h, bytes, 3), mox::STATUS_OK);
        EXPECT_EQ(out->generateError(0, mox::STATUS_OK, L"late"), mox::STATUS_OK);
        EXPECT_TRUE(out->supportsSeeking());
    }
    EXPECT_EQ(fileBytes(dir.path() / "open.bin"), "\x01\x02\x03");
    EXPECT_EQ(fileBytes(dir.path() / "errors.txt"), "error at shape 0 (status 0): late\r\n");
}

TEST(FileOutput, XmlNamesTheBaseFolder) {
    ASSERT_TRUE(testsupport::haveProgram("xmllint"));
    testsupport::TempDir dir;
    // The name contains the five characters that XML escapes, all of them legal in a POSIX file
    // name.
    const fs::path base = dir.path() / "a&b<'\">";
    fs::create_directory(base);
    auto out = fileOutput(base, SimpleOutputCallbacks::SE_UTF8);
    const std::string escapedBase = dir.path().string() + "/a&amp;b&lt;&apos;&quot;&gt;";
    EXPECT_EQ(moxx::MOXUtils::objectToXML(out.get()), "<FileOutputCallbacks>\n\t<attribute key=\"baseDir\" value=\"" +
                                                          escapedBase + "\" type=\"str\"/>\n</FileOutputCallbacks>");

    // Two calls: the first passes no buffer and learns the size needed, the second fills a buffer
    // of that size.
    std::size_t capacity = 0;
    mox::Status status = mox::STATUS_OK;
    out->toXMLDocument(nullptr, &capacity, &status);
    std::string document(capacity, '\0');
    out->toXMLDocument(document.data(), &capacity, &status);
    EXPECT_EQ(status, mox::STATUS_OK);
    // The reported size counts the terminating zero, which is not part of the document.
    document.resize(capacity - 1);
    const auto file = dir.path() / "out.xml";
    testsupport::writeFileBytes(file, document.data(), document.size());
    // With --noout xmllint only parses, and exit code 0 means the document is well-formed.
    EXPECT_EQ(testsupport::runCommand("xmllint --noout " + testsupport::shellQuote(file.string())).exitCode, 0);
}

} // namespace

/*
 * Tests the archive adaptors as a host uses them: archives are built in a temporary folder, and
 * entries are opened through URIs made of a scheme, the archive's own URI, "!/" and the entry
 * name. Most checks go through open(), which tells apart a raised status, a stream that fails and
 * a complete read. Each test starts the library before it opens anything, and the tests that check
 * messages create the log handler before the opens that cause them.
 */
#include "AdaptorsTestSupport.h"

#include "moxx/CTString.h"
#include "moxx/DataBackend.h"
#include "moxx/ExtensionManager.h"
#include "moxx/StatusException.h"
#include "moxx/StreamAdaptor.h"

#include "testsupport/OutsideChecker.h"
#include "testsupport/TempDir.h"
#include "testsupport/ZipWriter.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace adaptorstest;
namespace DB = moxx::DataBackend;
using testsupport::ZipEntry;

// Gives the archive as bytes, for use inside another archive or in memory. The writer works on
// files, so it goes through a scratch file that is removed again and whose name can be reused.
std::string zipBytes(const testsupport::TempDir& dir, const std::vector<ZipEntry>& entries) {
    const auto file = dir.path() / "scratch.zip";
    testsupport::writeZip(file, entries);
    const auto bytes = testsupport::readFileBytes(file);
    std::filesystem::remove(file);
    return std::string(bytes.begin(), bytes.end());
}

// The outcome of one open(). A raised status leaves `good` false and `bytes` empty; `good` false
// with STATUS_OK means that a stream was given but failed.
struct Opened {
    // Opened and read to its end without going bad.
    bool good = false;
    // Also keeps what was read before a failure.
    std::string bytes;
    // The status the adaptor raised instead of giving a stream.
    mox::Status raised = mox::STATUS_OK;
};

// Reads what is left of the stream as a decoder would; false when it goes bad on the way.
bool readRest(std::istream& stream, std::string& out) {
    char chunk[4096];
    while (stream.good()) {
        stream.read(chunk, sizeof chunk);
        // The last read is usually short and sets failbit, but its bytes still count: 5000 bytes
        // arrive as 4096 and then 904.
        out.append(chunk, static_cast<std::size_t>(stream.gcount()));
    }
    // failbit is no sign of damage here, since a short last read sets it too. Damage has to show
    // as badbit.
    return !stream.bad() && stream.eof();
}

Opened open(const std::wstring& text) {
    const auto uri = moxx::URI::create(text);
    const auto adaptor = moxx::ExtensionManager::instance()->createStreamAdaptor(uri);
    Opened opened;
    std::istream* stream = nullptr;
    try {
        stream = adaptor->createStream(uri);
    } catch (const moxx::StatusException& e) {
        // Only a StatusException is turned into a result; any other exception fails the test.
        opened.raised = e.getStatus();
        return opened;
    }
    EXPECT_NE(stream, nullptr);
    // A stream that arrives already failed is not read, so its bytes stay empty.
    opened.good = stream != nullptr && !stream->fail() && !stream->bad() && readRest(*stream, opened.bytes);
    // The stream goes back to the adaptor that made it, after the last read.
    adaptor->destroyStream(stream);
    return opened;
}

TEST(ArchiveAdaptors, ArchivesNest) {
    Library library;
    testsupport::TempDir dir;
    const std::string inner = zipBytes(dir, {{"a.txt", "inner text"}, {"deep/b.txt", "deeper", 0}});
    const auto package = dir.path() / "p.lmp";
    testsupport::writeZip(package, {{"inner.zip", inner, 0}, {"plain.txt", "outer text"}});
    const std::wstring lmp = L"lmp:" + fileURI(package) + L"!/";
    EXPECT_EQ(open(lmp + L"plain.txt").bytes, "outer text");
    // The URI is resolved from the inside: the lmp part up to inner.zip gives a stream, and the
    // outer zip: looks for a.txt in it, after the last "!/".
    EXPECT_EQ(*DB::resolveText(nullptr, L"zip:" + lmp + L"inner.zip!/a.txt", nullptr, nullptr)->getString(),
              L"inner text");
    EXPECT_EQ(open(L"zip:" + lmp + L"inner.zip!/deep/b.txt").bytes, "deeper");
    // The archive may come from any adaptor: here from the host's memory.
    const std::wstring memory =
        moxx::URIUtils::createMemoryURI(reinterpret_cast<const std::uint8_t*>(inner.data()), inner.size(), L".zip")
            ->getWideString();
    EXPECT_EQ(open(L"zip:" + memory + L"!/a.txt").bytes, "inner text");
    // The entry name matches exactly; a name the archive does not hold is a file not found.
    EXPECT_EQ(open(L"zip:" + memory + L"!/A.txt").raised, mox::STATUS_FILE_NOT_FOUND);
    // "deep" is only the start of the stored name "deep/b.txt"; the archive has no entry of that
    // name.
    EXPECT_EQ(open(L"zip:" + memory + L"!/deep").raised, mox::STATUS_FILE_NOT_FOUND);
    EXPECT_EQ(open(lmp + L"missing.txt").raised, mox::STATUS_FILE_NOT_FOUND);
}

// minizip's writer refuses unknown methods: the method fields of the entry's local and central
// headers are patched afterwards.
void patchMethod(std::vector<unsigned char>& bytes, const std::string& name, std::uint16_t method) {
    // Reads a 16-bit field, low byte first, as zip headers store it.
    auto u16 = [&](std::size_t at) { return static_cast<std::size_t>(bytes[at] | bytes[at + 1] << 8); };
    int patched = 0;
    // Looks at every byte position instead of following the headers. The bound of 46, the length
    // of a central header, covers the fixed fields of both kinds.
    for (std::size_t i = 0; i + 46 <= bytes.size(); ++i) {
        if (bytes[i] != 'P' || bytes[i + 1] != 'K')
            continue;
        std::size_t nameAt = 0, methodAt = 0, nameLength = 0;
        // Local header: method at 8, name length at 26, name at 30. The central header below holds
        // the same fields at 10, 28 and 46.
        if (bytes[i + 2] == 3 && bytes[i + 3] == 4) {
            nameLength = u16(i + 26), nameAt = i + 30, methodAt = i + 8;
        } else if (bytes[i + 2] == 1 && bytes[i + 3] == 2) {
            nameLength = u16(i + 28), nameAt = i + 46, methodAt = i + 10;
        } else {
            continue;
        }
        // Comparing the name picks the wanted entry and also passes over signature bytes that
        // occur by chance in the data.
        if (nameAt + nameLength <= bytes.size() && nameLength == name.size() &&
            std::equal(name.begin(), name.end(), bytes.begin() + static_cast<std::ptrdiff_t>(nameAt))) {
            // Method 12 is written as the bytes 12 and 0.
            bytes[methodAt] = static_cast<unsigned char>(method & 0xFF);
            bytes[methodAt + 1] = static_cast<unsigned char>(method >> 8);
            ++patched;
        }
    }
    // One local and one central header must have been changed. ASSERT_EQ returns from this
    // function only, which is why it has to be void.
    ASSERT_EQ(patched, 2);
}

TEST(ArchiveAdaptors, DamagedArchivesGiveErrorStreams) {
    Library library;
    testsupport::TempDir dir;
    testsupport::CapturingLogHandler log;
    const std::string text(5000, 'q');
    const std::string deflated = testsupport::deflateRaw(text);
    // A few compressed bytes that claim 2000000000: refused on opening, before anything is
    // inflated.
    const ZipEntry forgedDeflate = ZipEntry::raw("forged-deflate.txt", deflated, 8, 2000000000);
    const ZipEntry forgedStored = ZipEntry::raw("forged-stored.txt", "abc", 0, 100);
    // The data inflates to 5000 bytes but 6000 are declared. That is plausible enough to open, so
    // the missing 1000 show only at the end of the data.
    const ZipEntry shortDeflate = ZipEntry::raw("short-deflate.txt", deflated, 8, 6000);
    // The sizes agree and only the checksum is wrong, so the fault cannot show before all 3 bytes
    // were read.
    const ZipEntry badCRC = ZipEntry::raw("bad-crc.txt", "abc", 0, 3, 0x12345678u);
    const ZipEntry unknownMethod("bzip.txt", "abc", 0);
    ZipEntry encrypted("secret.txt", "hidden");
    encrypted.password = "pw";
    const ZipEntry directory("folder/", "", 0);
    const ZipEntry fine("fine.txt", text);
    const auto archive = dir.path() / "damaged.zip";
    testsupport::writeZip(
        archive, {forgedDeflate, forgedStored, shortDeflate, badCRC, unknownMethod, encrypted, directory, fine});
    auto written = testsupport::readFileBytes(archive);
    // Must follow writing and come before the first open, as the adaptor reads the patched file.
    patchMethod(written, "bzip.txt", 12);
    testsupport::writeFileBytes(archive, written.data(), written.size());
    const std::wstring base = L"zip:" + fileURI(archive) + L"!/";
    // An intact entry still opens although its neighbours are damaged.
    EXPECT_EQ(open(base + L"fine.txt").bytes, text);
    // These names all exist in the archive, so the adaptor raises no status: the failure has to
    // come from the stream.
    for (const wchar_t* name : {L"forged-deflate.txt", L"forged-stored.txt", L"short-deflate.txt", L"bad-crc.txt",
                                L"bzip.txt", L"secret.txt", L"folder/"}) {
        const Opened opened = open(base + name);
        EXPECT_FALSE(opened.good) << std::string(name, name + std::wcslen(name));
        EXPECT_EQ(opened.raised, mox::STATUS_OK) << std::string(name, name + std::wcslen(name));
    }
    // Without its slash, "folder" does not match the stored "folder/" and counts as missing,
    // whereas the full name above is found and refused as a directory.
    for (const wchar_t* name : {L"folder", L"missing.txt"})
        EXPECT_EQ(open(base + name).raised, mox::STATUS_FILE_NOT_FOUND) << std::string(name, name + std::wcslen(name));
    // Damage in the data shows only as the entry is read.
    EXPECT_TRUE(
        logged(log, L"Cannot read archive entry '" + base + L"bad-crc.txt': 'bad-crc.txt' fails its CRC check"));
    EXPECT_TRUE(logged(log, L"Cannot read archive entry '" + base +
                                L"short-deflate.txt': 'short-deflate.txt' is "
                                L"truncated"));
    // Only the start is compared, which leaves the cause after the colon open.
    EXPECT_TRUE(loggedStart(log, L"Cannot open archive entry '" + base + L"forged-deflate.txt': "));

    // Truncated archives and files that are no archive.
    const auto bytes = testsupport::readFileBytes(archive);
    // Losing 10 bytes leaves the end record incomplete. 30 bytes are enough to be searched but
    // hold no end record, and 0 bytes are too few for a search.
    for (std::size_t keep : {bytes.size() - 10, bytes.size() / 2, std::size_t(30), std::size_t(0)}) {
        const auto cut = dir.path() / ("cut" + std::to_string(keep) + ".zip");
        testsupport::writeFileBytes(cut, bytes.data(), keep);
        EXPECT_FALSE(open(L"zip:" + fileURI(cut) + L"!/fine.txt").good) << keep;
    }
    writeText(dir.path() / "text.zip", "not an archive at all");
    EXPECT_FALSE(open(L"zip:" + fileURI(dir.path() / "text.zip") + L"!/fine.txt").good);
    // The archive file itself is missing: the file adaptor's status comes through.
    EXPECT_EQ(open(L"zip:" + fileURI(dir.path() / "absent.zip") + L"!/fine.txt").raised, mox::STATUS_FILE_NOT_FOUND);
    // Passes for a raised status as well as for a failed stream.
    EXPECT_FALSE(open(L"zip:http://host/a.zip!/fine.txt").good);
}

} // namespace

namespace {

// A small package whose one entry claims 300 MiB: refused before anything is allocated, with the
// entry and the cap in the message (entries within the cap still open).
TEST(ArchiveAdaptors, EntriesBeyondTheCapAreRefusedUpFront) {
    Library library;
    testsupport::TempDir dir;
    testsupport::CapturingLogHandler log;
    // 300 MiB are 314572800 bytes, above the default cap of 256 MiB (268435456).
    const std::uint64_t claimed = std::uint64_t(300) << 20;
    // Enough compressed bytes that deflate's ratio could give the claimed size.
    const std::string compressed(claimed / 1032 + 64, 'x');
    const auto package = dir.path() / "bomb.lmp";
    // The filler need not be valid deflate data, since the declared size alone leads to the
    // refusal. At 304882 bytes it is long enough that the ratio check is not what refuses the
    // entry.
    testsupport::writeZip(package, {ZipEntry::raw("bin/bomb.lbc", compressed, 8, claimed), {"small.txt", "fine"}});
    const std::wstring base = L"lmp:" + fileURI(package) + L"!/";
    EXPECT_FALSE(open(base + L"bin/bomb.lbc").good);
    // Comparing the whole message proves that the cap was the cause, and not some other refusal.
    EXPECT_TRUE(logged(log, L"Cannot open archive entry '" + base + L"bin/bomb.lbc': 'bin/bomb.lbc' inflates to " +
                                std::to_wstring(claimed) +
                                L" bytes, more than the cap of 268435456 bytes per entry"));
    EXPECT_EQ(open(base + L"small.txt").bytes, "fine");
}

// Python writes zip64 records even for small entries when asked to; their 32-bit sizes read
// 0xFFFFFFFF.
TEST(ArchiveAdaptors, Zip64PackagesMadeByPython) {
    if (!testsupport::haveProgram("python3"))
        MOX_SKIP_WITHOUT_CHECKER("python3 not installed");
    Library library;
    testsupport::TempDir dir;
    const auto package = dir.path() / "zip64.lmp";
    // The script gets the package path as its argument; both are quoted for the shell.
    const auto result = testsupport::runCommand(
        "python3 -c " + testsupport::shellQuote("import sys, zipfile\n"
                                                "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                                                "    for name, text in (('bin/r.txt', 'rule ' * 100), ('s.txt', 'x')):\n"
                                                "        with z.open(name, 'w', force_zip64=True) as f:\n"
                                                "            f.write(text.encode())\n") +
        " " + testsupport::shellQuote(package.string()));
    // Stops here if the script failed, with its output as the explanation, because the checks
    // below need the package.
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::wstring base = L"lmp:" + fileURI(package) + L"!/";
    std::string expected;
    for (int i = 0; i < 100; ++i)
        expected += "rule ";
    // 500 bytes that must come out whole, with no placeholder size taken for the real one.
    EXPECT_EQ(open(base + L"bin/r.txt").bytes, expected);
    EXPECT_EQ(open(base + L"s.txt").bytes, "x");
}

} // namespace

namespace {

// One seek, then a read of `length` bytes. The seek may be invalid on purpose, and a length of 0
// tests the position alone.
struct Step {
    std::streamoff offset;
    std::ios_base::seekdir from;
    std::streamsize length;
};

// Entries are inflated as they are read, several windows long here: every seek and read gives
// what a string stream over the same bytes gives, stored or deflated, backwards and forwards.
TEST(ArchiveAdaptors, EntriesStreamAndSeekLikeAStringStream) {
    Library library;
    testsupport::TempDir dir;
    // The numbers do not repeat within the text, so data from a wrong position is noticed. The
    // product stays within int: each number takes at least 2 bytes, so i stays below about 150000.
    std::string content;
    for (int i = 0; content.size() < 300000; ++i)
        content += std::to_string(i * 7919 % 100003) + (i % 13 == 0 ? "\n" : " ");
    const auto archive = dir.path() / "big.zip";
    testsupport::writeZip(archive, {{"deflated.txt", content}, {"stored.txt", content, 0}});
    // Each step starts where the one before ended: after 70000 bytes from 200000, the step of -50
    // lands at 269950. Seeks to -1 and to one past the end must fail, and the read of 400000 must
    // stop at the end.
    const std::vector<Step> steps = {
        {0, std::ios::end, 0},          {-10, std::ios::end, 10},  {5, std::ios::beg, 100},
        {200000, std::ios::beg, 70000}, {-50, std::ios::cur, 120}, {70000, std::ios::beg, 1},
        {60000, std::ios::beg, 200000}, {-1, std::ios::beg, 10},   {1, std::ios::end, 10},
        {0, std::ios::beg, 400000},     {1000, std::ios::cur, 10}, {0, std::ios::cur, 0},
    };
    for (const wchar_t* name : {L"deflated.txt", L"stored.txt"}) {
        SCOPED_TRACE(std::string(name, name + std::wcslen(name)));
        const auto uri = moxx::URI::create(L"zip:" + fileURI(archive) + L"!/" + name);
        const auto adaptor = moxx::ExtensionManager::instance()->createStreamAdaptor(uri);
        std::istream* stream = adaptor->createStream(uri);
        ASSERT_TRUE(stream != nullptr && stream->good());
        std::istringstream expected(content);
        for (std::size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(i);
            const Step& step = steps[i];
            // A failed seek or a read past the end leaves error bits that would make all later
            // steps fail, so both streams start each step cleared.
            stream->clear();
            expected.clear();
            stream->seekg(step.offset, step.from);
            expected.seekg(step.offset, step.from);
            ASSERT_EQ(stream->fail(), expected.fail());
            // After a failed seek both give -1; the reads that follow then deliver nothing, and
            // the buffers stay equal.
            ASSERT_EQ(stream->tellg(), expected.tellg());
            std::string got(static_cast<std::size_t>(step.length), '\0'), want = got;
            stream->read(got.data(), step.length);
            expected.read(want.data(), step.length);
            ASSERT_EQ(stream->gcount(), expected.gcount());
            EXPECT_EQ(got, want);
            // Also compares eofbit, which must be set only when a read tried to go past the end.
            EXPECT_EQ(stream->rdstate(), expected.rdstate());
        }
        stream->clear();
        // After all the jumps, a plain read from the start must still give the whole content and
        // end without damage.
        stream->seekg(0);
        std::string all;
        EXPECT_TRUE(readRest(*stream, all));
        EXPECT_EQ(all, content);
        adaptor->destroyStream(stream);
    }
}

} // namespace

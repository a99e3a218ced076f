#include "AdaptorsTestSupport.h"

#include "mox/Resources.h"
#include "moxx/ExtensionManager.h"
#include "moxx/StreamAdaptor.h"

#include "testsupport/OutsideChecker.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace {

using namespace adaptorstest;

std::uint64_t le(const unsigned char* at, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | at[i];
    return value;
}

// The end of an archive file, where its directory and end records lie (the file may be large).
struct Tail {
    std::uint64_t start = 0;
    std::vector<unsigned char> bytes;

    explicit Tail(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        const auto size = static_cast<std::uint64_t>(std::filesystem::file_size(path));
        start = size - std::min<std::uint64_t>(size, 1 << 16);
        bytes.resize(static_cast<std::size_t>(size - start));
        in.seekg(static_cast<std::streamoff>(start));
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::uint64_t size() const { return start + bytes.size(); }
    // Archives without a comment: the locator right before the 22-byte end record.
    std::uint64_t locator() const { return size() - 22 - 20; }
    std::uint64_t zip64End() const { return at(locator() + 8, 8); }
    std::uint64_t at(std::uint64_t position, int width) const {
        return le(&bytes[static_cast<std::size_t>(position - start)], width);
    }
    // Where the data of the zip64 extra field of the central record named `name` starts.
    std::uint64_t zip64Extra(const std::string& name) const {
        for (std::size_t i = 0; i + 46 + name.size() <= bytes.size(); ++i) {
            if (le(&bytes[i], 4) != 0x02014b50 || le(&bytes[i + 28], 2) != name.size() ||
                std::string(bytes.begin() + static_cast<std::ptrdiff_t>(i + 46),
                            bytes.begin() + static_cast<std::ptrdiff_t>(i + 46 + name.size())) != name)
                continue;
            for (std::size_t e = i + 46 + name.size(), end = e + le(&bytes[i + 30], 2); e + 4 <= end;
                 e += 4 + le(&bytes[e + 2], 2))
                if (le(&bytes[e], 2) == 1)
                    return start + e + 4;
        }
        ADD_FAILURE() << "no zip64 field for " << name;
        return 0;
    }
};

// Writes `width` little-endian bytes of `value` at `position`, in place, and gives back what was there.
std::uint64_t patch(const std::filesystem::path& path, std::uint64_t position, std::uint64_t value, int width) {
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekg(static_cast<std::streamoff>(position));
    unsigned char old[8] = {};
    file.read(reinterpret_cast<char*>(old), width);
    unsigned char bytes[8];
    for (int i = 0; i < width; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    file.seekp(static_cast<std::streamoff>(position));
    file.write(reinterpret_cast<const char*>(bytes), width);
    return le(old, width);
}

// The entry read to its end, or empty with `good` false when the stream fails on the way.
struct Read {
    bool good = false;
    std::string bytes;
};

Read read(const std::wstring& text) {
    const auto uri = moxx::URI::create(text);
    const auto adaptor = moxx::ExtensionManager::instance()->createStreamAdaptor(uri);
    std::istream* stream = adaptor->createStream(uri);
    Read result;
    char chunk[4096];
    while (stream->good()) {
        stream->read(chunk, sizeof chunk);
        result.bytes.append(chunk, static_cast<std::size_t>(stream->gcount()));
    }
    result.good = !stream->bad() && stream->eof();
    adaptor->destroyStream(stream);
    return result;
}

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// Info-ZIP's -fz writes the central directory in zip64 form: every record's uncompressed size is
// the 0xFFFFFFFF placeholder with the size in the zip64 extra field, and zip64 end records.
TEST(Zip64, InfoZipPackagesWithZip64DirectoriesLoad) {
    if (!testsupport::haveProgram("zip"))
        MOX_SKIP_WITHOUT_CHECKER("zip not installed");
    Library library;
    testsupport::TempDir dir;
    testsupport::CapturingLogHandler log;
    const std::string rule = repeated("attr height = 10\n", 400), image(3000, '\x7f');
    writeText(dir.path() / "in/rules/r.txt", rule);
    writeText(dir.path() / "in/assets/a.bin", image);
    writeText(dir.path() / "in/tiny.txt", "t");
    const auto package = dir.path() / "fz.lmp";
    // -n stores the .bin file: one deflated and two stored entries.
    const auto zipped = testsupport::runCommand("cd " + testsupport::shellQuote((dir.path() / "in").string()) +
                                                " && zip -q -r -fz -n .bin " +
                                                testsupport::shellQuote(package.string()) + " rules assets tiny.txt");
    ASSERT_EQ(zipped.exitCode, 0) << zipped.output;
    const Tail tail(package);
    ASSERT_EQ(tail.at(tail.locator(), 4), 0x07064b50u);
    ASSERT_EQ(tail.at(tail.zip64Extra("rules/r.txt"), 8), rule.size());

    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    const MapPtr map(mox::createResolveMap(fileURI(package).c_str(), nullptr, &status));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(status, mox::STATUS_OK);
    EXPECT_EQ(keysOf(*map), (std::vector<std::wstring>{L"assets/a.bin", L"rules/r.txt", L"tiny.txt"}));
    const std::wstring base = L"lmp:" + fileURI(package) + L"!/";
    for (const auto& [name, bytes] : std::vector<std::pair<std::wstring, std::string>>{
             {L"rules/r.txt", rule}, {L"assets/a.bin", image}, {L"tiny.txt", "t"}}) {
        const Read got = read(base + name);
        EXPECT_TRUE(got.good && got.bytes == bytes) << std::string(name.begin(), name.end());
    }

    // The placeholder's size checked as any size; a field too short for it refused.
    const std::uint64_t sizeAt = tail.zip64Extra("assets/a.bin");
    patch(package, sizeAt, std::uint64_t(1) << 33, 8);
    EXPECT_FALSE(read(base + L"assets/a.bin").good);
    EXPECT_TRUE(logged(log, L"Cannot open archive entry '" + base +
                                L"assets/a.bin': 'assets/a.bin' declares a size its compressed data cannot give"));
    patch(package, sizeAt, image.size(), 8);
    EXPECT_TRUE(read(base + L"assets/a.bin").bytes == image);
    patch(package, sizeAt - 2, 4, 2);
    EXPECT_FALSE(read(base + L"tiny.txt").good);
    EXPECT_TRUE(logged(log, L"Cannot open archive entry '" + base +
                                L"tiny.txt': 'assets/a.bin' has a zip64 extra field too short for its sizes"));
}

// A package of more than 4 GiB, written by Python with its 4 GiB first entry of zeros left as a
// hole in the file (a few KiB on disk): the entries after it lie past 4 GiB, so their offsets,
// the big entry's sizes and the directory's place are in zip64 records only.
TEST(Zip64, PackagesPast4GiBLoadAndHostileZip64RecordsFail) {
    if (!testsupport::haveProgram("python3"))
        MOX_SKIP_WITHOUT_CHECKER("python3 not installed");
    Library library;
    testsupport::TempDir dir;
    testsupport::CapturingLogHandler log;
    const auto package = dir.path() / "big.lmp";
    const std::string text = repeated("past four gibibytes ", 50);
    const std::uint64_t padBytes = (std::uint64_t(1) << 32) + (std::uint64_t(1) << 24);
    const auto written = testsupport::runCommand(
        "python3 -c " +
        testsupport::shellQuote("import sys, zipfile\n"
                                "zeros = bytes(1 << 24)\n"
                                "class Sparse:\n"
                                "    def __init__(self, f): self.f = f\n"
                                "    def write(self, data):\n"
                                "        if data is zeros: self.f.seek(len(data), 1)\n"
                                "        else: self.f.write(data)\n"
                                "        return len(data)\n"
                                "    def __getattr__(self, name): return getattr(self.f, name)\n"
                                "with open(sys.argv[1], 'wb') as f, zipfile.ZipFile(Sparse(f), 'w') as z:\n"
                                "    with z.open('pad.bin', 'w', force_zip64=True) as w:\n"
                                "        for _ in range(257): w.write(zeros)\n"
                                "    z.writestr('small.txt', sys.argv[2], zipfile.ZIP_DEFLATED)\n"
                                "    z.writestr('stored.txt', sys.argv[2])\n") +
        " " + testsupport::shellQuote(package.string()) + " " + testsupport::shellQuote(text));
    ASSERT_EQ(written.exitCode, 0) << written.output;
    const Tail tail(package);
    ASSERT_GT(tail.size(), padBytes);
    const std::uint64_t smallOffset = tail.at(tail.zip64Extra("small.txt"), 8);
    ASSERT_GT(smallOffset, padBytes);

    const std::wstring base = L"lmp:" + fileURI(package) + L"!/";
    {
        mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
        const MapPtr map(mox::createResolveMap(fileURI(package).c_str(), nullptr, &status));
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(keysOf(*map), (std::vector<std::wstring>{L"pad.bin", L"small.txt", L"stored.txt"}));
    }
    for (const wchar_t* name : {L"small.txt", L"stored.txt"}) {
        const Read got = read(base + name);
        EXPECT_TRUE(got.good && got.bytes == text) << std::string(name, name + std::wcslen(name));
    }
    // The big entry's 64-bit size is read: the cap refuses it by that size.
    EXPECT_FALSE(read(base + L"pad.bin").good);
    EXPECT_TRUE(logged(log, L"Cannot open archive entry '" + base + L"pad.bin': 'pad.bin' inflates to " +
                                std::to_wstring(padBytes) + L" bytes, more than the cap of 268435456 bytes per entry"));

    // Hostile zip64 values, each patched in place and put back: offsets past the end, into the
    // hole, a directory beyond its end record, more entries than the directory can hold.
    const std::uint64_t end = tail.size(), zip64End = tail.zip64End();
    const std::uint64_t directorySize = tail.at(zip64End + 40, 8);
    struct Case {
        std::uint64_t position;
        std::uint64_t value;
        std::wstring cause;
    };
    const std::vector<Case> cases = {
        {tail.locator() + 8, end + 100,
         L"the zip64 end record at " + std::to_wstring(end + 100) + L" lies outside the archive"},
        {tail.locator() + 8, 4096, L"the zip64 locator does not point at a zip64 end record"},
        {zip64End + 48, std::uint64_t(1) << 40,
         L"the central directory (" + std::to_wstring(directorySize) +
             L" bytes at 1099511627776) does not fit before its end record at " + std::to_wstring(zip64End)},
        {zip64End + 24, 1000000000, L"the archive spans several disks"},
        {tail.zip64Extra("small.txt"), end + 100,
         L"'small.txt' has its local header at " + std::to_wstring(end + 100) + L", past the end of the archive"},
        {tail.zip64Extra("small.txt"), 4096, L"'small.txt' has no local header where its record points"},
    };
    for (const Case& c : cases) {
        const std::uint64_t old = patch(package, c.position, c.value, 8);
        EXPECT_FALSE(read(base + L"small.txt").good);
        EXPECT_TRUE(logged(log, L"Cannot open archive entry '" + base + L"small.txt': " + c.cause))
            << std::string(c.cause.begin(), c.cause.end());
        patch(package, c.position, old, 8);
    }
    // Both entry counts: one count, more than the directory holds.
    const std::uint64_t old = patch(package, zip64End + 24, 1000000000, 8);
    patch(package, zip64End + 32, 1000000000, 8);
    EXPECT_FALSE(read(base + L"small.txt").good);
    EXPECT_TRUE(logged(log, L"Cannot open archive entry '" + base + L"small.txt': the archive declares 1000000000 " +
                                L"entries, more than its central directory of " + std::to_wstring(directorySize) +
                                L" bytes can hold"));
    patch(package, zip64End + 24, old, 8);
    patch(package, zip64End + 32, old, 8);
    EXPECT_TRUE(read(base + L"small.txt").bytes == text);
}

} // namespace

/*
 * Turns rule packages into resolve maps and reads text, tables and textures through the keys of
 * those maps. The assets are resolved from a plain folder, from a package and from its unpacked
 * copy, and the same helper checks that the content does not depend on where it lies. A public map
 * is first cast to the extension interface that the data backend takes. Where one cache serves
 * several maps with the same keys, it is flushed before the next map is used.
 */
#include "AdaptorsTestSupport.h"

#include "mox/Cache.h"
#include "mox/Resources.h"
#include "moxx/CTString.h"
#include "moxx/DataBackend.h"
#include "moxx/ResolveMap.h"
#include "moxx/Table.h"
#include "moxx/Texture.h"

#include "testsupport/TempDir.h"
#include "testsupport/ZipWriter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace adaptorstest;
namespace DB = moxx::DataBackend;

// The cast gives null for a map that does not implement the extension interface, and for a null
// map.
const moxx::ResolveMap* extensionView(const mox::ResolveMap* map) {
    return dynamic_cast<const moxx::ResolveMap*>(map);
}

// Of the eight entries three are mapped, four are skipped with a warning, and the folder entry
// "dir/" is left out without one. The upper-case ".LMP" is accepted as well.
TEST(PackageProvider, MapsEveryFileEntryUnderItsStoredName) {
    Library library;
    testsupport::TempDir dir;
    testsupport::CapturingLogHandler log;
    const auto package = dir.path() / "names.LMP";
    testsupport::writeZip(package, {{"a b!#%.txt", "odd name"},
                                    {"dir/x.txt", "in a folder", 0},
                                    {"dir/", ""},
                                    {"../evil.txt", "out"},
                                    {"/abs.txt", "abs"},
                                    {"back\\slash.txt", "back"},
                                    {"a/../b.txt", "climb"},
                                    {"caf\xc3\xa9.txt", "utf-8"}});
    // Starts as an error, so the later check proves that the call wrote STATUS_OK.
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    const MapPtr map(mox::createResolveMap(fileURI(package).c_str(), nullptr, &status));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(status, mox::STATUS_OK);
    // The keys are expected in sorted order, not in the order of the archive, and unescaped; only
    // the values are URIs.
    EXPECT_EQ(keysOf(*map), (std::vector<std::wstring>{L"a b!#%.txt", L"caf\u00e9.txt", L"dir/x.txt"}));
    // Since "!/" separates the package from the entry, a "!" inside the name is written as %21.
    // The blank, "#" and "%" become %20, %23 and %25.
    EXPECT_EQ(std::wstring(map->getString(L"a b!#%.txt")), L"lmp:" + fileURI(package) + L"!/a%20b%21%23%25.txt");
    // The character is escaped as its two UTF-8 bytes, C3 and A9.
    EXPECT_EQ(std::wstring(map->getString(L"caf\u00e9.txt")), L"lmp:" + fileURI(package) + L"!/caf%C3%A9.txt");
    for (const auto& [key, text] : std::vector<std::pair<std::wstring, std::wstring>>{
             {L"a b!#%.txt", L"odd name"}, {L"dir/x.txt", L"in a folder"}, {L"caf\u00e9.txt", L"utf-8"}})
        EXPECT_EQ(*DB::resolveText(nullptr, key, extensionView(map.get()), nullptr)->getString(), text);
    std::size_t skipped = 0;
    for (const auto& entry : log.entries())
        skipped += entry.level == mox::LOG_WARNING && entry.message.rfind(L"Skipping the entry '", 0) == 0;
    // The four are "../evil.txt", "/abs.txt", the name with a backslash and "a/../b.txt". The last
    // is refused for its ".." although it would end up inside the package.
    EXPECT_EQ(skipped, 4u);
}

TEST(PackageProvider, UnreadablePackagesGiveNoMap) {
    Library library;
    testsupport::TempDir dir;
    testsupport::CapturingLogHandler log;
    writeText(dir.path() / "text.lmp", "no archive");
    const std::wstring missing = fileURI(dir.path() / "missing.lmp");
    struct Case {
        std::wstring uri;
        mox::Status status;
        std::wstring cause;
    };
    // A missing package keeps its own status, while a file that is no archive gives the
    // unspecified error; the log names the cause in both cases.
    for (const Case& c :
         std::vector<Case>{{fileURI(dir.path() / "text.lmp"), mox::STATUS_UNSPECIFIED_ERROR, L"not a zip archive"},
                           {missing, mox::STATUS_FILE_NOT_FOUND,
                            L"File not found. '" + (dir.path() / "missing.lmp").wstring() + L"'"}}) {
        mox::Status status = mox::STATUS_OK;
        EXPECT_EQ(mox::createResolveMap(c.uri.c_str(), nullptr, &status), nullptr);
        EXPECT_EQ(status, c.status);
        EXPECT_TRUE(logged(log, L"Cannot read the rule package '" + c.uri + L"': " + c.cause));
    }
    // Only ".lmp" (in any case) is a rule package.
    mox::Status status = mox::STATUS_OK;
    // There is no "text.zip" on disk, so getting the unspecified error instead of
    // STATUS_FILE_NOT_FOUND shows that the name is turned down before the file is looked for.
    EXPECT_EQ(mox::createResolveMap(fileURI(dir.path() / "text.zip").c_str(), nullptr, &status), nullptr);
    EXPECT_EQ(status, mox::STATUS_UNSPECIFIED_ERROR);
}

// Three assets as a host would have them: a text, a table and a raw 2 x 1 RGB8 texture.
const std::string TEXT = "hello\r\nworld\n";
const std::string TABLE = "a;1\nb;2\n";
// 2 x 1 pixels of 3 bytes. None of the bytes is zero, because a string built from a literal would
// end there.
const std::string PIXELS = "\x01\x02\x03\x04\x05\x06";
const std::wstring RAW_QUERY = L"?width=2&height=1&format=3";

// Expects the keys "notes.txt", "data/values.csv" and "tex" in whatever map it is given, so each
// caller must provide "tex" with the size query.
void expectAssets(mox::Cache* cache, const moxx::ResolveMap* map) {
    // The "\r\n" of the stored text comes back as "\n".
    EXPECT_EQ(*DB::resolveText(cache, L"notes.txt", map, nullptr)->getString(), L"hello\nworld\n");
    const auto table = DB::resolveTable(cache, L"data/values.csv", map, nullptr);
    EXPECT_EQ(table->getNumRows(), 2u);
    EXPECT_EQ(table->getNumCols(), 2u);
    // Index 3 is the last of the 2 x 2 cells, the 2 from the line "b;2".
    EXPECT_EQ((*table->getNumbers())[3], 2.0);
    const auto texture = DB::resolveTexture(cache, L"tex", map, nullptr);
    // The size is asserted first, so that memcmp does not read past a shorter buffer.
    ASSERT_EQ(texture->getBufferSize(), 6u);
    EXPECT_EQ(std::memcmp(texture->getBuffer(), PIXELS.data(), 6), 0);
}

// Lets a unique_ptr release the cache through destroy() instead of delete.
struct DestroyCache {
    void operator()(mox::CacheObject* c) const { c->destroy(); }
};

TEST(NewUser, AssetsResolveFromAFolderAPackageAndItsUnpackedCopy) {
    Library library;
    ASSERT_NE(library.handle, nullptr);
    testsupport::TempDir dir;
    const std::unique_ptr<mox::CacheObject, DestroyCache> cache(
        mox::CacheObject::create(mox::CacheObject::CACHE_TYPE_DEFAULT));
    writeText(dir.path() / "assets/notes.txt", TEXT);
    writeText(dir.path() / "assets/data/values.csv", TABLE);
    writeText(dir.path() / "assets/tex.raw", PIXELS);

    // A map over the folder.
    mox::ResolveMapBuilder* builder = mox::ResolveMapBuilder::create();
    builder->addEntry(L"notes.txt", fileURI(dir.path() / "assets/notes.txt").c_str(), 0);
    builder->addEntry(L"data/values.csv", fileURI(dir.path() / "assets/data/values.csv").c_str(), 0);
    builder->addEntry(L"tex", (fileURI(dir.path() / "assets/tex.raw") + RAW_QUERY).c_str(), 0);
    // The reset empties the builder, so the next map starts without the folder's entries.
    const MapPtr folderMap(builder->createResolveMapAndReset());
    expectAssets(cache.get(), extensionView(folderMap.get()));

    // The same files in a rule package; the raw texture's size rides on a host entry over it.
    const auto package = dir.path() / "city.lmp";
    testsupport::writeZip(package, {{"notes.txt", TEXT}, {"data/values.csv", TABLE, 0}, {"tex.raw", PIXELS}});
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    const MapPtr packageMap(mox::createResolveMap(fileURI(package).c_str(), nullptr, &status));
    ASSERT_NE(packageMap, nullptr);
    // Keys without an entry of their own are looked up in the downstream map: "notes.txt" and
    // "data/values.csv" come from the package, while "tex" is the entry added here, the package's
    // URI for tex.raw plus the size.
    builder->setDownstreamResolveMap(packageMap.get());
    builder->addEntry(L"tex", (std::wstring(packageMap->getString(L"tex.raw")) + RAW_QUERY).c_str(), 0);
    const MapPtr overPackage(builder->createResolveMapAndReset());
    // The keys are the same as before, so a cached asset of the folder map could otherwise answer
    // and hide a failure to read the package.
    cache->flushAll();
    expectAssets(cache.get(), extensionView(overPackage.get()));

    // Unpacked: every value is a "file" URI below "<folder>/city.lmp/", every file is what
    // unzip extracts for its entry.
    const auto unpackDir = dir.path() / "unpacked";
    // The second argument is the folder to unpack into; with null, as above, the values point into
    // the package instead.
    const MapPtr unpacked(mox::createResolveMap(fileURI(package).c_str(), unpackDir.wstring().c_str(), &status));
    ASSERT_NE(unpacked, nullptr);
    EXPECT_EQ(status, mox::STATUS_OK);
    // The closing slash makes sure that the values lie inside the folder and do not merely share
    // the start of its name.
    const std::wstring prefix = fileURI(unpackDir / "city.lmp") + L"/";
    for (const std::wstring& key : keysOf(*unpacked)) {
        const std::wstring uri = unpacked->getString(key.c_str());
        ASSERT_EQ(uri.rfind(prefix, 0), 0u) << std::string(uri.begin(), uri.end());
        // The rest of the URI is used as a path without unescaping, which works because these
        // three entry names need no escapes.
        const auto file = unpackDir / "city.lmp" / std::filesystem::path(uri.substr(prefix.size()));
        const auto bytes = testsupport::readFileBytes(file);
        // The comparison is left out on machines without unzip; the check of the URI prefix above
        // runs regardless.
        if (testsupport::haveProgram("unzip")) {
            const auto extracted =
                testsupport::runCommand("unzip -p " + testsupport::shellQuote(package.string()) + " " +
                                        testsupport::shellQuote(std::string(key.begin(), key.end())));
            EXPECT_EQ(extracted.exitCode, 0);
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), extracted.output) << file;
        }
    }
    builder->setDownstreamResolveMap(unpacked.get());
    builder->addEntry(L"tex", (std::wstring(unpacked->getString(L"tex.raw")) + RAW_QUERY).c_str(), 0);
    const MapPtr overUnpacked(builder->createResolveMapAndReset());
    cache->flushAll();
    expectAssets(cache.get(), extensionView(overUnpacked.get()));
    builder->destroy();
}

// Replacing the blank, "!", "#" and "%" of the first name by underscores would give exactly the
// second name. Reading "one" and "two" back shows that neither unpacked file has overwritten the
// other.
TEST(NewUser, UnpackedNamesWithOddCharactersResolve) {
    Library library;
    testsupport::TempDir dir;
    const auto package = dir.path() / "odd.lmp";
    testsupport::writeZip(package, {{"sp ace!#%.txt", "one"}, {"sp_ace___.txt", "two"}});
    const MapPtr unpacked(mox::createResolveMap(fileURI(package).c_str(), (dir.path() / "out").wstring().c_str()));
    ASSERT_NE(unpacked, nullptr);
    EXPECT_EQ(*DB::resolveText(nullptr, L"sp ace!#%.txt", extensionView(unpacked.get()), nullptr)->getString(), L"one");
    EXPECT_EQ(*DB::resolveText(nullptr, L"sp_ace___.txt", extensionView(unpacked.get()), nullptr)->getString(), L"two");
    EXPECT_NE(std::wstring(unpacked->getString(L"sp ace!#%.txt")), std::wstring(unpacked->getString(L"sp_ace___.txt")));
}

} // namespace

/*
 * Resolves packages through the public createResolveMap call with an unpack folder, then checks
 * the names, bytes and status codes that result. Each test fills the shared tables with entries;
 * the table provider turns them into a map, the table adaptor streams the bytes of each entry, and
 * the unpacked copies are reached through file URIs in the returned map. Started has to exist
 * first, because it registers both extensions. The tables are static and keep their content
 * between tests in one process, so each test sets the packages it relies on. The last test leaves
 * unpacking aside and checks how the map builder expands containers.
 */
#include "PackageTestSupport.h"

#include "api/StartupFactories.h"
#include "core/moxx/extensions/ExtensionManagerImpl.h"
#include "mox/Resources.h"
#include "moxx/Decoder.h"
#include "moxx/FileExtensions.h"
#include "moxx/MOXUtils.h"
#include "moxx/StatusException.h"
#include "resources/ResolveMapUnpacker.h"

#include "testsupport/CapturingLogHandler.h"
#include "testsupport/Command.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

using namespace packagetest;
using MapPtr = moxx::MOXUtils::ObjectPtr<const mox::ResolveMap>;

// Just a key into the tables, with no such file on disk. The extension makes the table provider
// accept it, and its last segment, city.tpk, becomes the top folder of the unpacked names.
const std::wstring PACKAGE = L"file:/d/city.tpk";

// Makes a composite URI: entry(L"/a.png") is "tpk:file:/d/city.tpk!/a.png". The leading scheme
// routes it to the table adaptor. Putting another "tpk:" in front and "!/..." behind gives an
// entry of a nested container.
std::wstring entry(const std::wstring& path) {
    return L"tpk:" + PACKAGE + L"!" + path;
}

// Registers the package's entries; each entry's bytes are its key.
void addPackage(const std::vector<std::pair<std::wstring, std::wstring>>& entries,
                const std::wstring& package = PACKAGE) {
    // Replaces the package's whole entry list, while the bytes of earlier calls stay in their
    // table.
    tables().maps[package] = entries;
    // If two keys share a URI, the later key's text replaces the earlier bytes. Keys are narrowed
    // character by character, so they should be plain ASCII.
    for (const auto& [key, uri] : entries)
        tables().bytes[uri] = std::string(key.begin(), key.end());
}

// Key -> path of its file relative to the unpack folder.
std::map<std::wstring, std::string> unpacked(const mox::ResolveMap& map, const fs::path& folder) {
    std::map<std::wstring, std::string> out;
    std::size_t count = 0;
    const wchar_t* const* keys = map.getKeys(&count);
    // Values in the map are full file URIs. Cutting off the unpack folder makes them comparable
    // with fixed names although the temporary folder differs from run to run.
    const std::wstring prefix = L"file:" + folder.wstring() + L"/";
    for (std::size_t i = 0; i < count; ++i) {
        const std::wstring uri = map.getString(keys[i]);
        EXPECT_EQ(uri.rfind(prefix, 0), 0u) << std::string(uri.begin(), uri.end());
        const std::wstring relative = uri.substr(prefix.size());
        out[keys[i]] = std::string(relative.begin(), relative.end());
    }
    return out;
}

std::string contentOf(const fs::path& file) {
    const auto bytes = testsupport::readFileBytes(file);
    return std::string(bytes.begin(), bytes.end());
}

TEST(Unpack, EntriesGetCleanUniqueNamesBelowTheirContainer) {
    Started library;
    testsupport::TempDir dir;
    // The entries come in groups: a repeated URI, names that collide once cleaned, a leading dot,
    // names that differ only in extension, a query, a fragment, and nested containers with and
    // without an extension.
    addPackage({
        {L"roof", entry(L"/assets/roof.png")},
        {L"roofAgain", entry(L"/assets/roof.png")},
        {L"spaced", entry(L"/a%20b.png")},
        {L"underscored", entry(L"/a_b.png")},
        {L"hidden", entry(L"/.hidden/x")},
        {L"png", entry(L"/a.png")},
        {L"jpg", entry(L"/a.jpg")},
        {L"query", entry(L"/q.png?x=1")},
        {L"typed", entry(L"/tex#mimetype=image/png")},
        {L"nested", L"tpk:" + entry(L"/data/more.zip") + L"!/inner/z.txt"},
        {L"nestedPlain", L"tpk:" + entry(L"/data/raw") + L"!/z.txt"},
    });
    // Starts as an error so that the OK below proves the call wrote it.
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    const MapPtr map(mox::createResolveMap(PACKAGE.c_str(), dir.path().wstring().c_str(), &status));
    ASSERT_NE(map.get(), nullptr);
    EXPECT_EQ(status, mox::STATUS_OK);
    const auto files = unpacked(*map, dir.path());
    // The escaped space and the underscore both clean to a_b, so one gets _1. Uniqueness ignores
    // the extension, hence a.png beside a_1.jpg. Query text goes before the extension, q.png?x=1
    // giving q_x_1.png, while the fragment case ends in .png although its path has no extension. A
    // nested container turns into a folder, more_zip or raw_.
    const std::map<std::wstring, std::string> expected = {
        {L"roof", "city.tpk/assets/roof.png"},
        {L"roofAgain", "city.tpk/assets/roof.png"},
        {L"spaced", "city.tpk/a_b.png"},
        {L"underscored", "city.tpk/a_b_1.png"},
        {L"hidden", "city.tpk/_hidden/x"},
        {L"png", "city.tpk/a.png"},
        {L"jpg", "city.tpk/a_1.jpg"},
        {L"query", "city.tpk/q_x_1.png"},
        {L"typed", "city.tpk/tex_mimetype_image_png.png"},
        {L"nested", "city.tpk/data/more_zip/inner/z.txt"},
        {L"nestedPlain", "city.tpk/data/raw_/z.txt"},
    };
    // Order of the keys in the map decides which of two colliding names gets the number.
    EXPECT_EQ(files.at(L"roof"), expected.at(L"roof"));
    // The same URI text maps to the same file, without a numbered second copy.
    EXPECT_EQ(files.at(L"roofAgain"), expected.at(L"roof"));
    EXPECT_EQ(files.at(L"hidden"), expected.at(L"hidden"));
    EXPECT_EQ(files.at(L"query"), expected.at(L"query"));
    EXPECT_EQ(files.at(L"typed"), expected.at(L"typed"));
    EXPECT_EQ(files.at(L"nested"), expected.at(L"nested"));
    EXPECT_EQ(files.at(L"nestedPlain"), expected.at(L"nestedPlain"));
    // Compared as a set, since either key may receive the plain name.
    EXPECT_EQ((std::set<std::string>{files.at(L"spaced"), files.at(L"underscored")}),
              (std::set<std::string>{"city.tpk/a_b.png", "city.tpk/a_b_1.png"}));
    EXPECT_EQ((std::set<std::string>{files.at(L"png"), files.at(L"jpg")}),
              (std::set<std::string>{"city.tpk/a.png", "city.tpk/a_1.jpg"}));
    // One file per URI text, holding the entry's bytes.
    std::size_t fileCount = 0;
    // Adds a bool, so folders count as 0 and only regular files as 1.
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
        fileCount += e.is_regular_file();
    // Eleven entries but ten distinct URIs, because roof and roofAgain share one.
    EXPECT_EQ(fileCount, 10u);
    // The bytes are the key, so this shows that a file whose name collided still received its own
    // entry's content.
    EXPECT_EQ(contentOf(dir.path() / files.at(L"spaced")), "spaced");
    EXPECT_EQ(contentOf(dir.path() / "city.tpk/data/more_zip/inner/z.txt"), "nested");
}

TEST(Unpack, NamesThatWouldLeaveTheFolderStayInside) {
    Started library;
    testsupport::TempDir dir;
    // Here the container itself has ".." as its last segment, so the danger lies in the top folder
    // name and not in the entry path.
    const std::wstring climbing = L"file:/d/..";
    addPackage({
        {L"relative", entry(L"../x")},
        {L"climbing", entry(L"/../../y")},
        {L"absolute", entry(L"/abs")},
        {L"dotted", entry(L"/a/..b/.c")},
    });
    addPackage({{L"fromDots", L"tpk:" + climbing + L"!/z"}}, L"file:/d/dots.tpk");
    const MapPtr map(mox::createResolveMap(PACKAGE.c_str(), dir.path().wstring().c_str()));
    ASSERT_NE(map.get(), nullptr);
    const auto files = unpacked(*map, dir.path());
    // The first dot of a segment becomes an underscore, so ".." turns into "_." and no longer
    // means the parent folder. The same step makes "..b" into "_.b" and ".c" into "_c".
    EXPECT_EQ(files.at(L"relative"), "city.tpk/_./x");
    EXPECT_EQ(files.at(L"climbing"), "city.tpk/_./_./y");
    EXPECT_EQ(files.at(L"absolute"), "city.tpk/abs");
    EXPECT_EQ(files.at(L"dotted"), "city.tpk/a/_.b/_c");
    const MapPtr dots(mox::createResolveMap(L"file:/d/dots.tpk", dir.path().wstring().c_str()));
    ASSERT_NE(dots.get(), nullptr);
    EXPECT_EQ(unpacked(*dots, dir.path()).at(L"fromDots"), "_./z");
    for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
        const fs::path relative = e.path().lexically_relative(dir.path());
        EXPECT_NE(*relative.begin(), "..") << e.path();
    }
    // The cleaning step itself, for the lexical check behind it.
    resources::ResolveMapUnpacker unpacker(dir.path().wstring().c_str(), mox::ResolveMapBuilder::create());
    // A path consisting of ".." alone, asked of the name computation directly, so no stream is
    // read and no file is written.
    EXPECT_EQ(unpacker.relativePath(moxx::URI::create(entry(L"/..")), 0), L"city.tpk/_.");
}

TEST(Unpack, FailuresEndTheUnpackingWithAStatus) {
    Started library;
    testsupport::TempDir dir;
    // Created before the failing calls so that it can collect their messages for the check at the
    // end.
    testsupport::CapturingLogHandler log;
    struct Case {
        std::wstring value;
        mox::Status status;
    };
    // A stream in an error state, a value that is not composite, no adaptor.
    const std::vector<Case> cases = {
        {entry(L"/missing.png"), mox::STATUS_FILE_READ_FAILED},
        {L"file:/C:/a.png", mox::STATUS_INVALID_URI},
        {L"nothing:" + PACKAGE + L"!/x", mox::STATUS_UNSPECIFIED_ERROR},
        {L"not a uri", mox::STATUS_INVALID_URI},
    };
    // The map is set directly and not through addPackage, so no bytes are registered. That is what
    // puts the stream for missing.png into its error state. The scheme "nothing" is refused by the
    // table adaptor's factory.
    for (const Case& c : cases) {
        tables().maps[PACKAGE] = {{L"k", c.value}};
        // Reset to OK for each case, so a status left unwritten would show up as a mismatch.
        mox::Status status = mox::STATUS_OK;
        EXPECT_EQ(mox::createResolveMap(PACKAGE.c_str(), dir.path().wstring().c_str(), &status), nullptr);
        EXPECT_EQ(status, c.status) << std::string(c.value.begin(), c.value.end());
    }
    // The entry that failed to read must not leave an empty file behind.
    EXPECT_FALSE(fs::exists(dir.path() / "city.tpk" / "missing.png"));
    // The provider gives no map: 1.
    mox::Status status = mox::STATUS_OK;
    EXPECT_EQ(mox::createResolveMap(L"file:/d/unknown.tpk", dir.path().wstring().c_str(), &status), nullptr);
    EXPECT_EQ(status, mox::STATUS_UNSPECIFIED_ERROR);

    // The target cannot be opened (a folder is in the way), or cannot be written.
    addPackage({{L"k", entry(L"/blocked.png")}});
    // The bytes are registered, so reading works and the failure comes from opening a path that is
    // already a folder. This also creates city.tpk, which the symlink below needs as its parent.
    fs::create_directories(dir.path() / "city.tpk" / "blocked.png");
    EXPECT_EQ(mox::createResolveMap(PACKAGE.c_str(), dir.path().wstring().c_str(), &status), nullptr);
    EXPECT_EQ(status, mox::STATUS_COULD_NOT_OPEN_FILE);
    // On Linux this device opens normally but fails writes as if the disk were full, which
    // separates a write failure from an open failure. Systems without it skip the step.
    if (fs::exists("/dev/full")) {
        addPackage({{L"k", entry(L"/full.png")}});
        fs::create_symlink("/dev/full", dir.path() / "city.tpk" / "full.png");
        EXPECT_EQ(mox::createResolveMap(PACKAGE.c_str(), dir.path().wstring().c_str(), &status), nullptr);
        EXPECT_EQ(status, mox::STATUS_FILE_WRITE_FAILED);
    }
    // A relative unpack folder gives no file URI (its copy, written first, lands in the working
    // folder, here the temporary one).
    addPackage({{L"k", entry(L"/a.png")}});
    // The working folder belongs to the whole process. It is put back right after the call, before
    // the temporary folder is removed and before other tests run; the EXPECT between does not
    // leave the function on a mismatch.
    const fs::path workingFolder = fs::current_path();
    fs::current_path(dir.path());
    EXPECT_EQ(mox::createResolveMap(PACKAGE.c_str(), L"relative/folder", &status), nullptr);
    fs::current_path(workingFolder);
    EXPECT_EQ(status, mox::STATUS_INVALID_URI);
    // Only the start of the message is compared, up to the relative folder, so the file name after
    // it stays open.
    bool logged = false;
    for (const auto& m : log.messages())
        logged = logged || m.rfind(L"Failed to create a valid file URI for temporary file 'relative/folder/", 0) == 0;
    EXPECT_TRUE(logged);
}

TEST(Unpack, HelpersOfNames) {
    using resources::ResolveMapUnpacker;
    // The extension dot becomes an underscore, and a name without one gets a trailing underscore.
    // Either way the folder's name differs from the container's own, so a file and a folder of
    // that container cannot claim one path. Only a dot in the last segment counts, as a.b/inner
    // shows.
    EXPECT_EQ(resources::nestedContainerName(L"data/inner.zip"), L"data/inner_zip");
    EXPECT_EQ(resources::nestedContainerName(L"data/inner"), L"data/inner_");
    EXPECT_EQ(resources::nestedContainerName(L"a.b/inner"), L"a.b/inner_");
    EXPECT_EQ(resources::nestedContainerName(L"x.lmp"), L"x_lmp");
    // The suffix goes before the extension, or at the end if the last segment has none; the dot in
    // the folder a.d is ignored.
    EXPECT_EQ(resources::insertSuffix(L"a/b.png", L"_x"), L"a/b_x.png");
    EXPECT_EQ(resources::insertSuffix(L"a.d/b", L"_x"), L"a.d/b_x");
    // One set of names runs through all calls, so their order matters. After a and a_1, the name
    // a_2 is taken directly, and the next request for a must skip it and return a_3. An empty name
    // becomes "unnamed" and is then numbered like the others.
    ResolveMapUnpacker::UsedNames used;
    EXPECT_EQ(ResolveMapUnpacker::uniqueName(used, L"a"), L"a");
    EXPECT_EQ(ResolveMapUnpacker::uniqueName(used, L"a"), L"a_1");
    EXPECT_EQ(ResolveMapUnpacker::uniqueName(used, L"a_2"), L"a_2");
    EXPECT_EQ(ResolveMapUnpacker::uniqueName(used, L"a"), L"a_3");
    EXPECT_EQ(ResolveMapUnpacker::uniqueName(used, L""), L"unnamed");
    EXPECT_EQ(ResolveMapUnpacker::uniqueName(used, L""), L"unnamed_1");
}

// A decoder declaring embedded resources for ".tcon" containers.
class ContainerDecoderFactory final : public moxx::DecoderFactory {
public:
    // Declares the extension in mixed case while the test asks for ".tcon", so the lookup has to
    // ignore case. The embedded-resources flag is what marks the extension as a container.
    ContainerDecoderFactory()
        : moxx::DecoderFactory(mox::CT_GEOMETRY, ID, ID, ID, moxx::FileExtensions(std::wstring(L".TCon")), nullptr,
                               HAS_EMBEDDED_RESOURCES) {}
    // The test relies on the declared extension and flag alone, so there is no decoder to hand
    // out.
    moxx::Extension* create() override { return nullptr; }
    const std::wstring& getID() const override { return ID; }
    const std::wstring& getName() const override { return ID; }
    const std::wstring& getDescription() const override { return ID; }
    mox::ContentType getContentType() const override { return mox::CT_GEOMETRY; }

private:
    // Static because the base class constructor receives it, at a point where a member of this
    // object would not have been constructed yet.
    inline static const std::wstring ID = L"com.vorn.mox.test.ContainerDecoder";
};

TEST(Unpack, TheBuilderExpandsContainersThroughTheirProvider) {
    Started library;
    // A manager of this test's own, started with the container decoder, so that its set of
    // container extensions knows ".tcon".
    ExtensionManagerImpl manager(&CoreFactories::createCompiledRuleDecoderFactory);
    // Both factories are added before init, as the set of container extensions is expected to be
    // ready once the manager has started.
    manager.addFactory(new ContainerDecoderFactory());
    manager.addFactory(new TableProviderFactory({L".tcon"}));
    manager.init(nullptr, 0);
    // Keeps the instance that Started set up, to be restored at the end. The assertion that
    // follows runs before the switch, so its early exit leaves the global instance unchanged.
    moxx::ExtensionManager* started = moxx::ExtensionManager::instance();
    ASSERT_TRUE(manager.hasEmbeddedResourceExtension(L".tcon"));
    moxx::ExtensionManager::setInstance(&manager);

    // Keys are relative to the container. The builder puts the container's own key in front, so
    // tex/wall.png is listed as models/house.tcon/tex/wall.png.
    tables().maps[L"file:/d/house.TCON"] = {{L"tex/wall.png", L"tpk:file:/d/house.TCON!/tex/wall.png"},
                                            {L"tex/roof.png", L"tpk:file:/d/house.TCON!/tex/roof.png"}};
    moxx::MOXUtils::ObjectPtr<mox::ResolveMapBuilder> builder(mox::ResolveMapBuilder::create());
    // With 0 as the last argument the container is expanded. The shed passes 1 and is stored as a
    // plain entry: its URI is absent from the table, yet the call returns OK, where the gone
    // container with 0 reports an error.
    EXPECT_EQ(builder->addEntry(L"models/house.tcon", L"file:/d/house.TCON", 0), mox::STATUS_OK);
    EXPECT_EQ(builder->addEntry(L"models/shed.tcon", L"file:/d/shed.tcon", 1), mox::STATUS_OK);
    // A container its provider cannot read: the entry stays, the call reports 1.
    EXPECT_EQ(builder->addEntry(L"models/gone.tcon", L"file:/d/gone.tcon", 0), mox::STATUS_UNSPECIFIED_ERROR);
    const MapPtr map(builder->createResolveMap());
    std::size_t count = 0;
    const wchar_t* const* keys = map->getKeys(&count);
    std::map<std::wstring, std::wstring> entries;
    for (std::size_t i = 0; i < count; ++i)
        entries[keys[i]] = map->getString(keys[i]);
    EXPECT_EQ(entries, (std::map<std::wstring, std::wstring>{
                           {L"models/house.tcon", L"file:/d/house.TCON"},
                           {L"models/house.tcon/tex/wall.png", L"tpk:file:/d/house.TCON!/tex/wall.png"},
                           {L"models/house.tcon/tex/roof.png", L"tpk:file:/d/house.TCON!/tex/roof.png"},
                           {L"models/shed.tcon", L"file:/d/shed.tcon"},
                           {L"models/gone.tcon", L"file:/d/gone.tcon"},
                       }));
    // Has to happen before the function ends, because the manager is a local object and the global
    // pointer would otherwise outlive it.
    moxx::ExtensionManager::setInstance(started);
}

} // namespace

// A start-up that fails after the plug-in registered its factories leaves the library never
// started, so the host may start it again in the same process. The failed start's manager (with
// the plug-in's factories) is deleted and the plug-in unloaded at the next start, which loads and
// registers the plug-in anew: everything must be there and work exactly as after a clean start.

#include "OBJExportSupport.h"

#include "moxx/ExtensionManager.h"

#include <gtest/gtest.h>

namespace {

using namespace objexport;

struct Listing {
    std::vector<std::wstring> encoders;
    std::vector<std::wstring> decoders;
    bool operator==(const Listing&) const = default;
};

Listing listFactories() {
    Listing listing;
    const moxx::ExtensionManager* manager = moxx::ExtensionManager::instance();
    if (manager == nullptr) {
        ADD_FAILURE() << "no extension manager installed";
        return listing;
    }
    manager->listEncoderIds(listing.encoders);
    manager->listDecoderIds(listing.decoders);
    return listing;
}

bool lists(const std::vector<std::wstring>& ids, const std::wstring& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// A symbolic link to itself: its status cannot be read, which ends the start-up with a failure
// after the entries before it in the plug-in list were loaded.
fs::path linkLoop(const testsupport::TempDir& dir) {
    const fs::path loop = dir.path() / "loop";
    fs::create_symlink(loop, loop);
    return loop;
}

// One box through the OBJ encoder of the started library, read back by the outside readers.
void expectBoxExport() {
    OBJExport e(BOX_RULES);
    ASSERT_EQ(e.run({quadLot(L"a")}), mox::STATUS_OK);
    for (const auto& error : e.output.errors)
        ADD_FAILURE() << error.status << " " << narrow(error.message);
    EXPECT_EQ(e.files(), (std::vector<std::string>{"base_name.mtl", "base_name_0.obj"}));
    // The extruded box: its six faces.
    EXPECT_NE(e.text("base_name_0.obj").find("\n# 6 faces\n"), std::string::npos);
    e.expectOutsideReadersAgree("base_name_0.obj");
}

TEST(CodecsRestart, AStartAfterAFailedOneRegistersThePluginAgainAndExports) {
    testsupport::TempDir dir;
    const std::wstring loop = linkLoop(dir).wstring();
    {
        Library failed({L"" MOX_CODECS_DIR, loop});
        ASSERT_EQ(failed.handle, nullptr);
        ASSERT_NE(failed.status, mox::STATUS_OK);
    }
    // The failed start's manager stays installed until the next start replaces it.
    const Listing first = listFactories();
    for (const wchar_t* id : {L"com.vorn.mox.codecs.OBJEncoder", L"com.vorn.mox.codecs.MTLEncoder"})
        EXPECT_TRUE(lists(first.encoders, id)) << narrow(id);
    for (const wchar_t* id : {L"com.vorn.mox.codecs.OBJDecoder", L"com.vorn.mox.codecs.MTLDecoder"})
        EXPECT_TRUE(lists(first.decoders, id)) << narrow(id);

    PluginLibrary library;
    ASSERT_NE(library.handle, nullptr);
    ASSERT_EQ(library.status, mox::STATUS_OK);
    EXPECT_EQ(listFactories(), first);

    expectBoxExport();
}

// Listed as its folder and as its file, the plug-in is recorded once but registers twice, handing
// the same factory objects again: each is registered and, at shutdown, deleted once.
TEST(CodecsRestart, ThePluginListedTwiceRegistersItsFactoriesOnce) {
    {
        Library library({L"" MOX_CODECS_DIR, L"" MOX_CODECS_FILE});
        ASSERT_NE(library.handle, nullptr);
        const Listing listing = listFactories();
        EXPECT_EQ(std::count(listing.encoders.begin(), listing.encoders.end(), OBJ_ENCODER), 1);
        expectBoxExport();
    }
    EXPECT_EQ(moxx::ExtensionManager::instance(), nullptr);
}

} // namespace

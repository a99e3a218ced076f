// Hosts learn why a file could not be read: the public entry points answer with the status the
// adaptors raise, not "Unspecified error.".

#include "AdaptorsTestSupport.h"

#include "mox/Cache.h"
#include "mox/InitialShape.h"
#include "mox/Resources.h"
#include "mox/RuleFileInfo.h"

#include "testsupport/TempDir.h"
#include "testsupport/ZipWriter.h"

#include <gtest/gtest.h>

namespace {

using namespace adaptorstest;

// Three entry points are asked in turn: rule file info, resolve map and geometry of an initial
// shape.
TEST(MissingFiles, EntryPointsAnswerFileNotFoundOrCouldNotOpen) {
    Library library;
    testsupport::TempDir dir;
    const auto package = dir.path() / "rules.lmp";
    testsupport::writeZip(package, {{"rules/other.txt", "text"}});
    struct Case {
        std::wstring uri;
        mox::Status status;
    };
    // The folder exists but cannot be read as a file, hence the different status. In the last two
    // cases the entry is missing from a package that exists, and then the archive itself is
    // absent; both count as file not found.
    const std::vector<Case> cases = {
        {fileURI(dir.path() / "missing.lbc"), mox::STATUS_FILE_NOT_FOUND},
        {fileURI(dir.path()), mox::STATUS_COULD_NOT_OPEN_FILE},
        {L"lmp:" + fileURI(package) + L"!/rules/missing.lbc", mox::STATUS_FILE_NOT_FOUND},
        {L"zip:" + fileURI(dir.path() / "absent.zip") + L"!/a.lbc", mox::STATUS_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        // Starts as OK, so a call that fails without writing its status is noticed.
        mox::Status status = mox::STATUS_OK;
        const mox::RuleFileInfo* info = mox::createRuleFileInfo(c.uri.c_str(), nullptr, &status);
        EXPECT_EQ(info, nullptr);
        EXPECT_EQ(status, c.status) << std::string(c.uri.begin(), c.uri.end());
        // EXPECT_EQ does not stop the loop, so an info returned against expectation is still
        // released.
        if (info != nullptr)
            info->destroy();
    }

    mox::Status status = mox::STATUS_OK;
    EXPECT_EQ(mox::createResolveMap(fileURI(dir.path() / "missing.lmp").c_str(), nullptr, &status), nullptr);
    EXPECT_EQ(status, mox::STATUS_FILE_NOT_FOUND);

    std::unique_ptr<mox::ResolveMapBuilder, void (*)(mox::ResolveMapBuilder*)> mapBuilder(
        mox::ResolveMapBuilder::create(), [](mox::ResolveMapBuilder* b) { b->destroy(); });
    // Adding the entry succeeds although lot.obj was never written; the missing file shows only
    // when resolveGeometry reads it.
    ASSERT_EQ(mapBuilder->addEntry(L"lot.obj", fileURI(dir.path() / "lot.obj").c_str(), 0), mox::STATUS_OK);
    const MapPtr map(mapBuilder->createResolveMap());
    std::unique_ptr<mox::InitialShapeBuilder, void (*)(mox::InitialShapeBuilder*)> shape(
        mox::InitialShapeBuilder::create(), [](mox::InitialShapeBuilder* b) { b->destroy(); });
    EXPECT_EQ(shape->resolveGeometry(L"lot.obj", map.get(), nullptr), mox::STATUS_FILE_NOT_FOUND);
}

} // namespace

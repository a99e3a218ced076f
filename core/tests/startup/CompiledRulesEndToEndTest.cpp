// Compiled rules through the shipped library: the registered compiled-rule decoder reads an
// assembled rule file that a host hands over by memory URI.

#include "StartupSupport.h"
#include "mox/Cache.h"
#include "mox/Extensions.h"
#include "mox/Resources.h"
#include "mox/RuleFileInfo.h"
#include "moxx/URI.h"
#include "moxx/URIUtils.h"
#include "testsupport/LBCAssembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A small rule file with one attribute, whose value is 10 and which carries a range annotation,
// and one start rule. The tests below count on exactly these members.
const char* const RULE_FILE = R"(
class Lot
compiler-version 1.16
field public static height D
end
method height ()D
  is-attribute
  annotation @Range min=f:0 max=f:10
  code
    ldc2_w 10.0
    dreturn
  end
end
method Lot ()V
  is-rule
  startrule
  code
    return
  end
end
)";

// The URI is made from the address and size of the bytes, so the vector must stay alive and
// unchanged for as long as the URI is in use; the tests keep both in the same scope.
std::wstring memoryURI(const std::vector<std::uint8_t>& bytes, const wchar_t* extension) {
    return moxx::URIUtils::createMemoryURI(bytes.data(), bytes.size(), extension)->getWideString();
}

TEST(CompiledRules, TheCoreDecoderIsListed) {
    startup::Library library({});
    ASSERT_EQ(library.status, mox::STATUS_OK);
    wchar_t ids[1024];
    std::size_t capacity = 1024;
    mox::listDecoderIds(ids, &capacity);
    // The listed identifiers each end in a semicolon; searching with it keeps a longer identifier
    // with the same beginning from passing.
    EXPECT_NE(std::wstring(ids).find(L"com.vorn.mox.core.LBCDecoder;"), std::wstring::npos) << ids;
}

// The decoder must accept the same bytes under both extensions and report the members of the file
// by name.
TEST(CompiledRules, RuleFileInfoOfAnAssembledFile) {
    startup::Library library({});
    const std::vector<std::uint8_t> bytes = testsupport::lbc::assemble(RULE_FILE);
    mox::CacheObject* cache = mox::CacheObject::create(mox::CacheObject::CACHE_TYPE_DEFAULT);
    for (const wchar_t* extension : {L".lbc", L".class"}) {
        // Starts as an error, so that STATUS_OK afterwards proves that the call wrote it.
        mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
        const std::wstring uri = memoryURI(bytes, extension);
        const mox::RuleFileInfo* info = mox::createRuleFileInfo(uri.c_str(), cache, &status);
        ASSERT_NE(info, nullptr) << "extension " << std::string(extension, extension + 6);
        EXPECT_EQ(status, mox::STATUS_OK);
        ASSERT_EQ(info->getAttributeCount(), 1u);
        EXPECT_STREQ(info->getAttribute(0)->getName(), L"height");
        bool hasRange = false;
        // Looks for the annotation by name among all of them, so further annotations on the
        // attribute would do no harm.
        for (std::size_t i = 0; i < info->getAttribute(0)->getAnnotationCount(); ++i)
            hasRange = hasRange || std::wstring(info->getAttribute(0)->getAnnotation(i)->getName()) == L"@Range";
        EXPECT_TRUE(hasRange);
        ASSERT_EQ(info->getRuleCount(), 1u);
        EXPECT_STREQ(info->getRule(0)->getName(), L"Lot");
        // Each round's information is destroyed before the next one is made, and the cache that
        // both rounds share goes last.
        info->destroy();
    }
    cache->destroy();
}

TEST(CompiledRules, ACorruptFileGivesAStatusAndNoInformation) {
    startup::Library library({});
    std::vector<std::uint8_t> bytes = testsupport::lbc::assemble(RULE_FILE);
    // Keeps the first third of the file, so the data breaks off in the middle. The cut comes
    // before the URI is made, which thus carries the shortened size.
    bytes.resize(bytes.size() / 3);
    mox::Status status = mox::STATUS_OK;
    const std::wstring uri = memoryURI(bytes, L".lbc");
    // No cache is passed here. The failure must show both as a null result and as a status other
    // than the OK it started with.
    EXPECT_EQ(mox::createRuleFileInfo(uri.c_str(), nullptr, &status), nullptr);
    EXPECT_NE(status, mox::STATUS_OK);
}

} // namespace

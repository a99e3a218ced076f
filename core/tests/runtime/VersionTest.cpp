/*
 * Checks the library's version record: its numbers, its narrow and wide texts, the build details
 * and what happens when it is copied. The texts of a release are compared exactly, while
 * toolchain, configuration and date vary with the build and are matched by pattern.
 */
#include "mox/Version.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>

namespace {

TEST(Version, OneRecordWithTheLibrarysTexts) {
    const mox::Version* v = mox::getVersion();
    ASSERT_NE(v, nullptr);
    // Repeated calls return the same address, so callers share one record.
    EXPECT_EQ(mox::getVersion(), v);
    EXPECT_EQ(v->versionMajor, 2);
    EXPECT_EQ(v->versionMinor, 4);
    EXPECT_EQ(v->versionBuild, 7411);
    EXPECT_STREQ(v->fullName, (std::string(v->name) + " " + v->versionText).c_str());
    EXPECT_STREQ(v->fullName, "Terranix Mox Runtime 2.4.7411");
    EXPECT_STREQ(v->lumoVersion, "2021.0");
    EXPECT_STREQ(v->lumoVersionWide, L"2021.0");
    EXPECT_STREQ(v->lumocVersion, "1.16.14.qualifier");
    EXPECT_STREQ(v->lumocVersionWide, L"1.16.14.qualifier");
    EXPECT_EQ(v->lumoVersionMajor, 2021);
    EXPECT_EQ(v->lumocVersionMinor, 16);

    EXPECT_STREQ(v->buildOS, "linux");
    EXPECT_STREQ(v->buildArch, "x86_64");
    EXPECT_TRUE(std::regex_match(v->buildToolchain, std::regex("MOX_TC_GCC[0-9]+")));
    EXPECT_TRUE(std::regex_match(v->buildConfig, std::regex("MOX_BC_(REL|DBG)")));
    EXPECT_TRUE(std::regex_match(v->buildDate, std::regex("(Mon|Tue|Wed|Thu|Fri|Sat|Sun) [01][0-9]/[0-3][0-9]/[0-9]{4} "
                                                          "[01][0-9]:[0-5][0-9] (AM|PM)")))
        << v->buildDate;
    // Widening character by character is enough because the pattern above admits only ASCII in the
    // date.
    EXPECT_EQ(std::wstring(v->buildDateWide), std::wstring(v->buildDate, v->buildDate + std::strlen(v->buildDate)));
    EXPECT_STREQ(v->nameWide, L"Terranix Mox Runtime");
}

TEST(Version, CopyAssignmentOwnsItsTexts) {
    // Made on the heap so that it can be destroyed before the shared record is read again. If the
    // copy shared its pointers, the delete could free texts the library still uses.
    auto* copy = new mox::Version;
    *copy = *mox::getVersion();
    EXPECT_STREQ(copy->lumoVersion, "2021.0");
    EXPECT_NE(copy->lumoVersion, mox::getVersion()->lumoVersion);
    delete copy;
    EXPECT_STREQ(mox::getVersion()->lumoVersion, "2021.0");
}

} // namespace

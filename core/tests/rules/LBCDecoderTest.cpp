/*
 * Feeds assembled rule bytes through the decoder and checks what reaches the caller's result list
 * and warning text. Fixture text is assembled to bytes and decoded from a string stream, once
 * whole and once cut in half. The factory is checked separately, by its texts, its content type
 * and the kind of object it creates.
 */
#include "resources/LBCDecoder.h"
#include "RulesTestSupport.h"
#include "moxx/LBC.h"
#include "resources/LBCImpl.h"

#include <fstream>

namespace {

std::string fixtureText(const char* name) {
    std::ifstream in(testsupport::lbc::fixtureFolder() / name);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(LBCDecoder, AppendsOneLinkedContent) {
    const std::string bytes = rulestest::asString(testsupport::lbc::assemble(fixtureText("small_rule.lbca")));
    std::istringstream in(bytes);
    std::vector<std::shared_ptr<moxx::Content>> results;
    // Starts non-empty, so the last check shows that a clean decode neither clears the caller's
    // text nor appends to it.
    std::wstring warnings = L"kept";
    rules::LBCDecoder().decode(results, in, nullptr, L"rules/R.lbc", nullptr, warnings);
    ASSERT_EQ(results.size(), 1u);
    auto* content = dynamic_cast<LBCImpl*>(results[0].get());
    ASSERT_NE(content, nullptr);
    ASSERT_NE(content->getLBC(), nullptr);
    EXPECT_FALSE(content->getLBC()->entries.empty());
    EXPECT_EQ(warnings, L"kept");
}

TEST(LBCDecoder, AFailedLinkAddsNothing) {
    std::string bytes = rulestest::asString(testsupport::lbc::assemble(fixtureText("small_rule.lbca")));
    // Half the file ends in the middle of its data, so decoding throws before a content is added.
    bytes.resize(bytes.size() / 2);
    std::istringstream in(bytes);
    std::vector<std::shared_ptr<moxx::Content>> results;
    std::wstring warnings;
    EXPECT_THROW(rules::LBCDecoder().decode(results, in, nullptr, L"broken.lbc", nullptr, warnings), std::exception);
    EXPECT_TRUE(results.empty());
}

TEST(LBCDecoderFactory, DescribesTheCompiledRuleDecoder) {
    rules::LBCDecoderFactory factory;
    EXPECT_EQ(factory.getID(), L"com.vorn.mox.core.LBCDecoder");
    EXPECT_EQ(factory.getName(), L"LBC Decoder");
    EXPECT_EQ(factory.getDescription(), L"LBC Byte Stream Reader");
    EXPECT_EQ(factory.getContentType(), mox::CT_LBC);
    std::unique_ptr<moxx::Extension> decoder(factory.create());
    EXPECT_NE(dynamic_cast<moxx::LBCDecoder*>(decoder.get()), nullptr);
}

} // namespace

// Compiler versions, their messages, the attribute type table and the legacy key translators.
#include "RulesTestSupport.h"

#include "rules/AttributeKeyTranslator.h"

using namespace rulestest;

namespace {

std::shared_ptr<LBC> linkWithVersion(const std::string& version) {
    return link(std::string("class T\n") + (version.empty() ? "" : "compiler-version " + version + " 1.3\n"));
}

} // namespace

TEST(CompilerVersion, MessagesByVersion) {
    const std::wstring smaller =
        L"Potentially unsupported LumoC version 0.0 : major number smaller than current (1.16)";
    const std::wstring problematic0 =
        L"Potentially problematic LumoC version 0.0 : recompiling with current Lumo Compiler (1.16) is recommended.";
    struct Case {
        std::string version;
        util::Version parsed;
        std::vector<std::wstring> errors, warnings;
    } cases[] = {
        {"", {0, 0}, {}, {smaller, problematic0}},
        {"0.0", {0, 0}, {}, {smaller, problematic0}},
        {"1.13",
         {1, 13},
         {},
         {L"Potentially problematic LumoC version 1.13 : recompiling with current Lumo Compiler (1.16) is "
          L"recommended."}},
        {"1.14.2", {1, 14}, {}, {}},
        {"1.15", {1, 15}, {}, {}},
        {"1.16", {1, 16}, {}, {}},
        {"1.17", {1, 17}, {}, {L"Potentially unsupported LumoC version 1.17 : newer than current (1.16)"}},
        {"2.0", {2, 0}, {L"Unsupported LumoC version 2.0 : major number larger than current (1.16)"}, {}},
        {"1",
         {1, 0},
         {},
         {L"Potentially problematic LumoC version 1.0 : recompiling with current Lumo Compiler (1.16) is "
          L"recommended."}},
        {"-1.5",
         {4294967295u, 5},
         {L"Unsupported LumoC version 4294967295.5 : major number larger than current (1.16)"},
         {}},
    };
    for (const Case& c : cases) {
        auto lbc = linkWithVersion(c.version);
        EXPECT_EQ(lbc->compilerVersion, c.parsed) << c.version;
        EXPECT_EQ(lbc->errors, c.errors) << c.version;
        EXPECT_EQ(lbc->warnings, c.warnings) << c.version;
        EXPECT_EQ(lbc->languageVersion, (c.version.empty() ? util::Version{} : util::Version{1, 3}));
    }
}

TEST(CompilerVersion, AttributesAreTypedUnderTheirNamesAndTranslations) {
    auto attribute = [](const std::string& name, const std::string& descriptor) {
        return "method " + name + " " + descriptor + "\n  is-attribute\n  code\n    return\n  end\nend\n";
    };
    const std::string attributes = attribute("style$height", "()D") + attribute("a$b$c", "()Z") +
                                   attribute("height", "()Ljava/lang/String;") + attribute("count", "()I") +
                                   attribute("withParameter", "(D)D") + attribute("flags", "()Lcom/vorn/rx/BoolArray;");
    auto current = link("class T\ncompiler-version 1.16\n" + attributes);
    EXPECT_EQ(current->attributeTypes,
              (std::unordered_map<std::wstring, std::int32_t>{
                  {L"style$height", 2}, {L"height", 2}, {L"a$b.c", 1}, {L"b.c", 1}, {L"flags", 4}}));
    EXPECT_EQ(current->errors, (std::vector<std::wstring>{L"Attribute count has unknown type 4"}));

    auto legacy = link("class T\ncompiler-version 1.1\n" + attributes);
    EXPECT_EQ(legacy->attributeTypes.at(L"c"), 1);
    EXPECT_EQ(legacy->attributeTypes.at(L"b.c"), 1);
    // The string attribute height sorts before style$height, whose translation then replaces it.
    EXPECT_EQ(legacy->attributeTypes.at(L"height"), 2);
    EXPECT_EQ(legacy->attributeTypes.count(L"style$height"), 1u);
    EXPECT_EQ(legacy->attributeTypes.size(), 6u);
}

TEST(AttributeKeyTranslator, RewritesKeysAfterTheFirstDollarAndTheLastDot) {
    std::wstring out = L"unchanged";
    EXPECT_TRUE(keyAfterFirstDollar(L"a$b$c", out));
    EXPECT_EQ(out, L"b$c");
    for (const wchar_t* key : {L"abc", L"abc$", L""}) {
        out = L"unchanged";
        EXPECT_FALSE(keyAfterFirstDollar(key, out));
        EXPECT_EQ(out, L"unchanged");
    }
    EXPECT_TRUE(keyAfterLastDot(L"a.b.c", out));
    EXPECT_EQ(out, L"c");
    EXPECT_TRUE(keyAfterLastDot(L".x", out));
    EXPECT_EQ(out, L"x");
    for (const wchar_t* key : {L"abc", L"abc.", L""})
        EXPECT_FALSE(keyAfterLastDot(key, out));

    const auto& translators = attributeKeyTranslators();
    EXPECT_TRUE(translators[0](L"a$b.c", out, util::Version{5, 0}));
    EXPECT_EQ(out, L"b.c");
    EXPECT_TRUE(translators[1](L"a$b.c", out, util::Version{1, 1}));
    EXPECT_EQ(out, L"c");
    EXPECT_TRUE(translators[1](L"x.y", out, util::Version{0, 9}));
    EXPECT_FALSE(translators[1](L"a$b.c", out, util::Version{1, 2}));
    EXPECT_FALSE(translators[1](L"a$b.c", out, util::Version{2, 0}));
}

/*
 * Checks the random generators a derivation context hands out per rule method. The seed fold is
 * compared with what a Python script computes, the generator is shown to keep its first seed and
 * its stream across requests, and draws from several threads are compared with sequential ones.
 * Every test passes methods built by hand, so no rule file is loaded.
 */
#include "testsupport/Command.h"
#include "util/common/StringUtils.h"
#include "vm/DerivationContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <thread>

namespace {

std::shared_ptr<DerivationContext> bareContext() {
    return std::make_shared<DerivationContext>(std::make_shared<LBC>(), EnvironmentSettings());
}

LBC::RuleMethod method(const std::wstring& name, const std::wstring& descriptor) {
    LBC::RuleMethod m;
    m.name = name;
    m.descriptor = descriptor;
    return m;
}

std::string hexOf(const std::wstring& text) {
    std::string out;
    for (const unsigned char c : util::StringUtils::toUTF8(text))
        out += util::StringUtils::toHexByte(c);
    return out;
}

TEST(FunctionRandomGenerators, SeedsMatchAnIndependentFoldOfTheSteps) {
    ASSERT_TRUE(testsupport::haveProgram("python3"));
    const std::vector<LBC::RuleMethod> methods = {
        method(L"Lot$height", L"(D)D"), method(L"noPrefix", L"()D"),
        method(L"Fa\u00e7ade$r\u00e4nd", L"(Ljava/lang/String;)D"),
        method(L"Emoji$\U0001F600x", L"()D"), // above U+FFFF: two code units
    };
    // The first and last seeds are the two ends of the 32-bit range.
    for (const std::uint32_t shapeSeed : {0u, 1234u, 4294967295u}) {
        std::string command =
            "python3 " +
            testsupport::shellQuote((std::filesystem::path(MOX_TEST_SOURCE_DIR) / "function_seed.py").string()) +
            " " + std::to_string(shapeSeed);
        // Names go over as hex because `$`, `;` and parentheses would mean something to the shell.
        for (const auto& m : methods)
            command += " " + hexOf(m.name) + " " + hexOf(m.descriptor);
        const testsupport::CommandResult result = testsupport::runCommand(command);
        ASSERT_EQ(result.exitCode, 0);
        std::istringstream lines(result.output);
        for (const auto& m : methods) {
            // Stays 0 if the script prints too few lines, so a short output is compared as 0.
            std::uint32_t expected = 0;
            lines >> expected;
            EXPECT_EQ(functionRandomSeed(m, shapeSeed), expected) << shapeSeed;
        }
    }
}

TEST(FunctionRandomGenerators, OneGeneratorPerFunctionWhateverTheSeed) {
    const auto context = bareContext();
    const LBC::RuleMethod a = method(L"Lot$a", L"()D");
    const LBC::RuleMethod b = method(L"Lot$b", L"()D");
    RandomGenerator* first = nullptr;
    {
        // The block ends this handle's life before the same thread asks for the generator again.
        auto g = context->getRandomGenerator(&a, 7);
        first = &*g;
        EXPECT_EQ(g->seed, static_cast<std::int32_t>(functionRandomSeed(a, 7)));
        EXPECT_EQ(g->state, g->seed);
        g->next();
    }
    auto again = context->getRandomGenerator(&a, 99);
    EXPECT_EQ(&*again, first);
    EXPECT_EQ(again->seed, static_cast<std::int32_t>(functionRandomSeed(a, 7)));
    // One next() was drawn above, so a state equal to the seed would mean the second request had
    // restarted the stream.
    EXPECT_NE(again->state, again->seed); // the stream goes on
    EXPECT_EQ(again->modulus, 714025u);
    EXPECT_EQ(again->multiplier, 4096u);
    EXPECT_EQ(again->increment, 150889u);
}

// Draws of many workers through one function's generator are serialised: together they visit
// exactly the states one thread visits.
TEST(FunctionRandomGenerators, ConcurrentDrawsVisitTheSameStates) {
    const LBC::RuleMethod f = method(L"Lot$f", L"()D");
    constexpr int THREADS = 8, DRAWS = 10000;
    std::vector<std::int32_t> sequential;
    {
        const auto context = bareContext();
        for (int i = 0; i < THREADS * DRAWS; ++i)
            sequential.push_back(context->getRandomGenerator(&f, 5)->next());
    }
    // A new context starts the stream at the seed again; the first one has already advanced by
    // 80000 draws.
    const auto context = bareContext();
    std::vector<std::vector<std::int32_t>> drawn(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([&, t] {
            // Each thread appends to its own vector in the presized outer one, so the test needs
            // no lock of its own.
            for (int i = 0; i < DRAWS; ++i)
                drawn[static_cast<std::size_t>(t)].push_back(context->getRandomGenerator(&f, 5)->next());
        });
    for (auto& t : threads)
        t.join();
    std::vector<std::int32_t> all;
    for (const auto& d : drawn)
        all.insert(all.end(), d.begin(), d.end());
    // Which thread gets which draw varies from run to run, so both sides are sorted; repeated
    // values still have to match in number.
    std::sort(all.begin(), all.end());
    std::sort(sequential.begin(), sequential.end());
    EXPECT_EQ(all, sequential);
}

} // namespace

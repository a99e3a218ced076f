#include "ValueTestUtils.h"

#include "builtins/values/ArrayOps.h"
#include "builtins/values/ElementOps.h"
#include "builtins/values/MathOps.h"
#include "builtins/values/StringOps.h"
#include "util/common/StringUtils.h"

#include "testsupport/Command.h"
#include "testsupport/OutsideChecker.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>

using namespace valuetest;

namespace {

const std::filesystem::path here = std::filesystem::path(MOX_TEST_SOURCE_DIR);

bool havePythonWith(const char* module) {
    return std::filesystem::exists("/usr/bin/python3") &&
           testsupport::runCommand(std::string("/usr/bin/python3 -c 'import ") + module + "' 2>/dev/null").exitCode ==
               0;
}

std::string runChecker(const std::string& program, const std::filesystem::path& script,
                       const std::filesystem::path& data) {
    const auto result = testsupport::runCommand(program + " " + testsupport::shellQuote(script.string()) + " " +
                                                testsupport::shellQuote(data.string()) + " 2>&1");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output;
}

// fmod of the remainder operator, rint, the sine in degrees, the single-precision draw quotient
// and sequence elements, recomputed by numpy.
TEST(OutsideOracle, NumpyRecomputesTheNumbers) {
    if (!havePythonWith("numpy"))
        MOX_SKIP_WITHOUT_CHECKER("python3-numpy not installed");
    testsupport::TempDir dir;
    const auto data = dir.path() / "numbers.txt";
    std::ofstream out(data);
    out.precision(17);
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> wide(-1000.0, 1000.0);
    int lines = 0;
    std::vector<double> dividends, divisors;
    for (int i = 0; i < 200; ++i) {
        dividends.push_back(i % 10 == 0 ? std::trunc(wide(rng)) : wide(rng));
        divisors.push_back(i % 7 == 0 ? std::trunc(wide(rng) / 100) : wide(rng) / 50);
    }
    dividends.push_back(-7), divisors.push_back(3);
    dividends.push_back(7), divisors.push_back(-3);
    dividends.push_back(-0.0), divisors.push_back(2);
    const auto remainders = values::arith(values::Arith::Rem, *floats(dividends), *floats(divisors));
    for (std::size_t i = 0; i < dividends.size(); ++i, ++lines)
        out << "fmod " << dividends[i] << ' ' << divisors[i] << ' ' << remainders->getData()[i] << '\n';

    std::vector<double> halves;
    for (int i = -20; i <= 20; ++i)
        halves.push_back(i + 0.5);
    for (int i = 0; i < 50; ++i)
        halves.push_back(wide(rng));
    halves.push_back(-0.4);
    const auto rounded = values::rintArray(*floats(halves));
    for (std::size_t i = 0; i < halves.size(); ++i, ++lines)
        out << "rint " << halves[i] << ' ' << rounded->getData()[i] << '\n';

    for (double degrees : {30.0, 45.0, 90.0, 180.0, -270.0, 1e6, 0.1}) {
        out << "sin " << degrees << ' ' << values::sinDeg(degrees) << '\n';
        ++lines;
    }

    RandomGenerator g;
    g.state = 0;
    for (int i = 0; i < 300; ++i, ++lines) {
        const std::int32_t before = g.state;
        const double u = values::drawUnit(g);
        out << "draw " << before << ' ' << g.state << ' ' << u << '\n';
    }
    for (std::int64_t state : {238785LL, 714024LL, 714025LL, 1048576LL, 2147483647LL}) {
        g.state = static_cast<std::int32_t>(state);
        const double u = values::drawUnit(g);
        out << "draw " << state << ' ' << g.state << ' ' << u << '\n';
        ++lines;
    }

    const double sequences[][3] = {{0, 0.3, 1},    {0, 0.1, 1},     {5, -2, 0},      {1, 1, 1}, {-1, 0.7, 3.2},
                                   {0, 1e-3, 0.5}, {10, -0.25, -3}, {0.1, 0.1, 0.9}, {3, 3, 3}, {5, 1, 0}};
    for (const auto& s : sequences) {
        const auto a = values::createSequence(s[0], s[1], s[2], 100000);
        out << "sequence " << s[0] << ' ' << s[1] << ' ' << s[2];
        for (double x : a->getData())
            out << ' ' << x;
        out << '\n';
        ++lines;
    }
    out.close();
    const std::string output = runChecker("/usr/bin/python3", here / "check_values.py", data);
    EXPECT_NE(output.find("checked " + std::to_string(lines) + ", failed 0"), std::string::npos) << output;
}

struct NoErrors : values::Errors {
    void error(const std::wstring& message) override { ADD_FAILURE() << util::StringUtils::toOSNarrow(message); }
};

// Perl's split agrees with ours for separators that cannot match empty text.
TEST(OutsideOracle, PerlSplitsLikeThePatternSplit) {
    if (!testsupport::haveProgram("perl"))
        MOX_SKIP_WITHOUT_CHECKER("perl not installed");
    testsupport::TempDir dir;
    const auto data = dir.path() / "splits.txt";
    std::ofstream out(data);
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"a1b22c", L"[0-9]+"},  {L"1a1", L"[0-9]"},           {L"a, b,c ,d", L"\\s*,\\s*"},
        {L"x--y---z", L"-{2,}"}, {L"abcabc", L"b|c"},          {L"a.b.c", L"\\."},
        {L"AbaBab", L"(?i)b"},   {L"one  two three", L"\\s+"}, {L"\u00e4x\u00e4", L"\u00e4"},
        {L"tail;;", L";"},       {L"no match", L"[0-9]"},      {L"word1word22", L"(?<=d)[0-9]+"},
    };
    NoErrors errors;
    int lines = 0;
    for (const auto& [text, pattern] : cases) {
        const auto pieces = values::splitString(str(text), L"$" + pattern, 100000, errors);
        std::wstring line = text + L"\t" + pattern;
        for (const auto& p : texts(*pieces))
            line += L"\t" + p;
        out << util::StringUtils::toUTF8(line) << '\n';
        ++lines;
    }
    out.close();
    const std::string output = runChecker("perl", here / "check_split.pl", data);
    EXPECT_NE(output.find("checked " + std::to_string(lines) + ", failed 0"), std::string::npos) << output;
}

} // namespace

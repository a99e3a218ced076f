// The rule language's text of a number: plain decimals between 1e-5 and 1e16, scientific
// outside, 16 significant (or fraction) digits, trailing zeros dropped.

#include "util/common/StaticInitGuard.h"
#include "util/common/StringUtils.h"

#include <boost/spirit/include/karma.hpp>

#include <cmath>
#include <iterator>

namespace util::StringUtils {

namespace {

namespace karma = boost::spirit::karma;

struct RuleNumberPolicy : karma::real_policies<double> {
    static int floatfield(double n) {
        const double a = std::fabs(n);
        return (a > 1e-5 && a < 1e16) ? fmtflags::fixed : fmtflags::scientific;
    }

    static unsigned precision(double n) {
        const double a = std::fabs(n);
        if (a < 1.0)
            return 16;
        const double q = 15.0 - std::floor(std::log10(a));
        return (q >= 0.0 && q <= 16.0) ? static_cast<unsigned>(q) : 16u;
    }

    // Always a decimal point, also when no fraction digit follows.
    template <typename OutputIterator> static bool dot(OutputIterator& sink, double, unsigned) {
        *sink = '.';
        ++sink;
        return true;
    }
};

using RuleNumberGenerator = karma::real_generator<double, RuleNumberPolicy>;

const RuleNumberGenerator& generator() {
    static std::atomic<std::int32_t> word{0};
    StaticInitGuard guard(&word);
    static const RuleNumberGenerator gen;
    return gen;
}

} // namespace

void formatNumber(std::wstring& out, double value) {
    switch (std::fpclassify(value)) {
    case FP_NAN: out += L"nan"; return;
    case FP_INFINITE: out += std::signbit(value) ? L"-inf" : L"inf"; return;
    case FP_ZERO: out += std::signbit(value) ? L"-0" : L"0"; return;
    default: break;
    }
    std::back_insert_iterator<std::wstring> sink(out);
    karma::generate(sink, generator(), value);
    if (out.size() >= 2 && out.compare(out.size() - 2, 2, L".0") == 0)
        out.resize(out.size() - 2);
}

} // namespace util::StringUtils

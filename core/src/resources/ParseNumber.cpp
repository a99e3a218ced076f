/*
 * Reads a number in two tries: the whole text has to be a real number, or else its leading digits
 * are taken alone.
 */
#include "resources/ParseNumber.h"

#include <boost/spirit/include/qi_parse.hpp>
#include <boost/spirit/include/qi_real.hpp>

#include <limits>

namespace resources {

namespace {

bool isCSpace(wchar_t c) {
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}

// The whole text as one real number with white space around it.
bool parseWhole(const std::wstring& text, double& value) {
    auto first = text.begin();
    const auto last = text.end();
    while (first != last && isCSpace(*first))
        ++first;
    // The parser moves first past what it has read, so the last check can tell whether anything
    // but white space is left.
    if (!boost::spirit::qi::parse(first, last, boost::spirit::qi::double_, value))
        return false;
    while (first != last && isCSpace(*first))
        ++first;
    return first == last;
}

} // namespace

std::wstring keepLeadingDigits(const std::wstring& text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == L' ')
        ++i;
    while (i < text.size() && text[i] >= L'0' && text[i] <= L'9')
        ++i;
    return text.substr(0, i);
}

double parseNumber(const std::wstring& text) {
    double value = 0;
    if (parseWhole(text, value))
        return value;
    // "1.5px" fails as a whole, is cut to "1" and gives 1; "-5px" is cut to nothing and gives NaN.
    if (parseWhole(keepLeadingDigits(text), value))
        return value;
    return std::numeric_limits<double>::quiet_NaN();
}

} // namespace resources

/*
 * Counts, finds, slices and splits wide strings, and converts between strings, numbers and bools,
 * singly or over whole arrays. splitString picks one of three splitters by looking at the
 * separator; the splitter appends to a vector of pieces, which is then wrapped as an immutable
 * array. The piece limit is enforced inside the splitters, where a breach ends the run, while
 * expression errors go to Errors and keep the pieces gathered so far.
 */
#include "builtins/values/StringOps.h"

#include "builtins/values/ArrayOps.h"
#include "resources/ParseNumber.h"
#include "util/common/StringUtils.h"
#include "values/SharedValues.h"
#include "vm/DerivationContext.h"

#include <boost/regex.hpp>

#include <algorithm>
#include <cmath>

namespace values {

namespace {

// Takes over the vector's storage, so the caller must not read data afterwards and has to work out
// rows beforehand.
template <typename T> std::shared_ptr<const RX::Array<T>> makeArray(std::vector<T>&& data, std::uint64_t rows) {
    return std::make_shared<const RX::Array<T>>(std::make_shared<const std::vector<T>>(std::move(data)), rows);
}

vm::StringRef piece(const std::wstring& s, std::size_t from, std::size_t to) {
    // The constructor takes a start and a count, hence to - from. It needs from <= to, and from
    // may equal the size, which gives an empty piece.
    return std::make_shared<const std::wstring>(s, from, to - from);
}

// A separator of one unit from these is still a pattern after '$'.
bool isPatternUnit(wchar_t c) {
    return std::wstring_view(L".$|()[^?*+\\").find(c) != std::wstring_view::npos;
}

void checkPieceCount(std::size_t pieces, std::uint64_t limit) {
    checkMaxArraySize(pieces, limit);
}

} // namespace

double countOccurrences(const std::wstring& s, const std::wstring& sub) {
    // An empty sub would be found at every position without moving pos, and the loop below would
    // not end.
    if (s.empty() || sub.empty())
        return 0.0;
    double count = 0.0;
    // The search resumes behind the whole match, so "aa" in "aaaa" counts 2, at positions 0 and 2.
    for (std::size_t pos = s.find(sub); pos != std::wstring::npos; pos = s.find(sub, pos + sub.size()))
        count += 1.0;
    return count;
}

vm::StringRef substring(const vm::StringRef& s, double start, double end) {
    const std::wstring& text = textOf(s);
    // NaN would survive the clamping below, and converting it to an integer is undefined.
    if (std::isnan(start) || std::isnan(end))
        return emptyString();
    // Clamped in double, so bounds beyond the int range need no conversion of their own.
    const double lo = std::max(std::rint(start), 0.0);
    // With "hello", start 2 and end 9, lo is 2 and hi is cut to 5, giving "llo".
    const double hi = std::min(std::rint(end), static_cast<double>(text.size()));
    // Catches swapped bounds, a negative end and a start behind the text. Past this test 0 <= lo
    // <= hi <= size holds, which the casts and piece() rely on.
    if (hi < lo)
        return emptyString();
    return piece(text, static_cast<std::size_t>(lo), static_cast<std::size_t>(hi));
}

double findOccurrence(const std::wstring& s, const std::wstring& sub, double n) {
    if (n < 0 || sub.empty())
        return -1.0;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t found = s.find(sub, pos);
        if (found == std::wstring::npos)
            return -1.0;
        // Written as a negation so that NaN ends the loop at the first occurrence, as 0 does. With
        // n = 1.5 the count runs 1.5, 0.5, -0.5, so two occurrences are skipped and the third is
        // returned.
        if (!(n > 0))
            return static_cast<double>(found);
        n -= 1;
        pos = found + sub.size();
    }
}

double length(const std::wstring& s) {
    return static_cast<double>(s.size());
}

vm::StringArrayRef splitString(const vm::StringRef& s, const std::wstring& separatorIn, std::uint64_t limit,
                               Errors& errors) {
    const std::wstring& text = textOf(s);
    // Empty text gives one empty piece whatever the separator is, even an invalid expression,
    // which is not compiled here.
    if (text.empty())
        return singleEmptyStringArray();
    std::wstring separator = separatorIn;
    bool pattern = false;
    if (!separator.empty() && separator[0] == L'$') {
        separator.erase(0, 1);
        pattern = true;
    }
    std::vector<vm::StringRef> pieces;
    // A lone "$" is empty by now and splits into characters. "$," continues as the literal ",",
    // while "$." stays an expression that matches any unit.
    if (separator.empty())
        splitIntoCharacters(text, limit, pieces);
    else if (pattern && (separator.size() > 1 || isPatternUnit(separator[0])))
        splitAtPattern(text, separator, limit, pieces, errors);
    else
        splitAtSeparator(text, separator, limit, pieces);
    // Has to be read before the vector is moved away. Only a failing expression leaves no pieces,
    // and the result then has zero rows.
    const std::uint64_t rows = pieces.empty() ? 0 : 1;
    return makeArray<vm::StringRef>(std::move(pieces), rows);
}

void splitIntoCharacters(const std::wstring& s, std::uint64_t limit, std::vector<vm::StringRef>& pieces) {
    // "ab" becomes "", "a", "b", "", hence size + 2. The limit is tested before memory is
    // reserved.
    checkMaxArraySize(static_cast<std::uint64_t>(s.size()) + 2, limit);
    pieces.reserve(pieces.size() + s.size() + 2);
    pieces.push_back(emptyString());
    for (std::size_t i = 0; i < s.size(); ++i)
        pieces.push_back(piece(s, i, i + 1));
    pieces.push_back(emptyString());
}

void splitAtSeparator(const std::wstring& s, const std::wstring& separator, std::uint64_t limit,
                      std::vector<vm::StringRef>& pieces) {
    // For a single unit the number of matches is known up front, so the limit is tested once
    // before any piece is built. Longer separators can overlap themselves, so their pieces are
    // counted as they are added.
    const bool single = separator.size() == 1;
    if (single) {
        const auto occurrences = static_cast<std::uint64_t>(std::count(s.begin(), s.end(), separator[0]));
        checkMaxArraySize(occurrences + 1, limit);
        pieces.reserve(pieces.size() + occurrences + 1);
    }
    std::size_t pos = 0;
    for (std::size_t found = s.find(separator); found != std::wstring::npos; found = s.find(separator, pos)) {
        pieces.push_back(piece(s, pos, found));
        if (!single)
            checkPieceCount(pieces.size(), limit);
        pos = found + separator.size();
    }
    // The rest is added even when empty: ",a," split at "," gives "", "a", "".
    pieces.push_back(piece(s, pos, s.size()));
    if (!single)
        checkPieceCount(pieces.size(), limit);
}

void splitAtPattern(const std::wstring& s, const std::wstring& pattern, std::uint64_t limit,
                    std::vector<vm::StringRef>& pieces, Errors& errors) {
    // Only the library's own calls are guarded: the size failure must end the run.
    boost::wregex expression;
    try {
        expression.assign(pattern);
    } catch (const std::exception& e) {
        errors.error(util::StringUtils::toOSWide(e.what()));
        return;
    }
    const auto begin = s.begin();
    auto pos = begin;
    bool afterEmptyMatch = false;
    for (;;) {
        boost::wsmatch match;
        boost::match_flag_type flags = boost::match_default;
        // Tells the library that a unit precedes pos, so anchors and word boundaries look at it
        // instead of taking pos for the start of the text.
        if (pos != begin)
            flags |= boost::match_prev_avail;
        // An empty match leaves pos where it was. Without this flag the next search would find the
        // same empty match again and the loop would only stop at the piece limit.
        if (afterEmptyMatch)
            flags |= boost::regex_constants::match_not_initial_null;
        bool found = false;
        try {
            found = boost::regex_search(pos, s.end(), match, expression, flags, begin);
        } catch (const std::exception& e) {
            errors.error(util::StringUtils::toOSWide(e.what()));
            return;
        }
        if (!found)
            break;
        pieces.push_back(
            piece(s, static_cast<std::size_t>(pos - begin), static_cast<std::size_t>(match[0].first - begin)));
        checkPieceCount(pieces.size(), limit);
        afterEmptyMatch = match[0].first == match[0].second;
        pos = match[0].second;
    }
    pieces.push_back(piece(s, static_cast<std::size_t>(pos - begin), s.size()));
    checkPieceCount(pieces.size(), limit);
}

bool textToBool(const std::wstring& s) {
    static const wchar_t* const falseTexts[] = {L"f",     L"false",  L"0",       L"0.0",     L"0.00",
                                                L"0.000", L"0.0000", L"0.00000", L"0.000000"};
    // The comparison is exact, so the empty string, "False" and "0.0000000" with seven zeros all
    // count as true.
    return std::none_of(std::begin(falseTexts), std::end(falseTexts), [&s](const wchar_t* t) { return s == t; });
}

vm::StringRef numberText(double x) {
    auto s = std::make_shared<std::wstring>();
    util::StringUtils::formatNumber(*s, x);
    return s;
}

namespace {
template <typename R, typename A, typename F>
std::shared_ptr<const RX::Array<R>> convertArray(const RX::Array<A>& a, F f) {
    const auto& in = a.getData();
    std::vector<R> out(in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        out[i] = f(in[i]);
    return makeArray<R>(std::move(out), a.getRows());
}
} // namespace

vm::FloatArrayRef floatArrayOf(const RX::BoolArray& a) {
    return convertArray<double>(a, [](std::uint8_t b) { return b != 0 ? 1.0 : 0.0; });
}
vm::FloatArrayRef floatArrayOf(const RX::StringArray& a) {
    return convertArray<double>(a, [](const vm::StringRef& s) { return resources::parseNumber(textOf(s)); });
}
vm::BoolArrayRef boolArrayOf(const RX::FloatArray& a) {
    // NaN differs from 0 and becomes true; -0 equals 0 and becomes false.
    return convertArray<std::uint8_t>(a, [](double x) { return static_cast<std::uint8_t>(x != 0); });
}
vm::BoolArrayRef boolArrayOf(const RX::StringArray& a) {
    return convertArray<std::uint8_t>(
        a, [](const vm::StringRef& s) { return static_cast<std::uint8_t>(textToBool(textOf(s))); });
}

void appendPrint(std::wstring& buffer, double x) {
    util::StringUtils::formatNumber(buffer, x);
    buffer += L'\n';
}
void appendPrint(std::wstring& buffer, bool x) {
    buffer += x ? L"true\n" : L"false\n";
}
void appendPrint(std::wstring& buffer, const std::wstring& x) {
    buffer += x;
    buffer += L'\n';
}

} // namespace values

/*
 * Converts text to numbers through std::from_chars, which ignores locales, and adds what that
 * lacks: a leading plus, skipping of blanks and reading from a stream. Both double parsers share
 * readDouble, and extractDouble collects a token from the stream buffer and hands it to
 * parseDouble, so they agree on what a number is.
 */
#include "common/CNumbers.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>
#include <system_error>

namespace common::cnumbers {

namespace {

// The character tests compare directly, because the standard library's isdigit family follows the
// global locale and is undefined for negative char values.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// from_chars over the text after an optional "+": it takes a "-" itself but no "+".
std::from_chars_result readDouble(const char* first, const char* last, double& value) {
    const char* start = first;
    if (start != last && *start == '+') {
        ++start;
        // Without this check "+-5" would pass: once the plus is skipped, from_chars takes the
        // minus and yields -5.
        if (start != last && (*start == '-' || *start == '+'))
            return {first, std::errc::invalid_argument};
    }
    const std::from_chars_result result = std::from_chars(start, last, value, std::chars_format::general);
    // A pointer that did not move means no number was found, and returning first leaves a lone
    // plus unread too. An out-of-range number does move the pointer, so its own error reaches the
    // caller.
    if (result.ptr == start)
        return {first, std::errc::invalid_argument};
    return result;
}

} // namespace

bool parseDouble(std::string_view token, double& value) {
    if (token.empty())
        return false;
    // The local keeps value untouched for a text such as "12x", where 12 converts but the pointer
    // stops short of the end.
    double parsed = 0.0;
    const std::from_chars_result result = readDouble(token.data(), token.data() + token.size(), parsed);
    // Out-of-range values are refused like any other text that is not a double.
    if (result.ec != std::errc() || result.ptr != token.data() + token.size())
        return false;
    value = parsed;
    return true;
}

double parseDoublePrefix(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && isSpace(text[at]))
        ++at;
    double value = 0.0;
    const std::from_chars_result result = readDouble(text.data() + at, text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range)
        throw std::out_of_range("stod argument out of range");
    if (result.ec != std::errc())
        throw std::invalid_argument("invalid stod argument");
    return value;
}

bool parseInt32Prefix(std::string_view text, std::int32_t& value) {
    std::int32_t parsed = 0;
    // Skips no blanks and takes no plus, so " 5" and "+5" are refused, while "12abc" gives 12.
    const std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), parsed, 10);
    if (result.ec != std::errc() || result.ptr == text.data())
        return false;
    value = parsed;
    return true;
}

std::istream& extractDouble(std::istream& stream, double& value) {
    std::istream::sentry sentry(stream); // skips white space
    // When only blanks are left, the sentry has already set the fail state, so just the value
    // remains to be zeroed.
    if (!sentry) {
        value = 0.0;
        return stream;
    }
    std::streambuf* buffer = stream.rdbuf();
    std::string token;
    auto peek = [&]() -> int { return buffer->sgetc(); };
    auto take = [&]() { token.push_back(static_cast<char>(buffer->sbumpc())); };
    const int eof = std::char_traits<char>::eof();
    if (peek() == '+' || peek() == '-')
        take();
    if (peek() != eof && (lower(static_cast<char>(peek())) == 'i' || lower(static_cast<char>(peek())) == 'n')) {
        // "inf", "infinity", "nan": letters only.
        while (peek() != eof && isLetter(static_cast<char>(peek())))
            take();
    } else {
        while (peek() != eof && isDigit(static_cast<char>(peek())))
            take();
        if (peek() == '.') {
            take();
            while (peek() != eof && isDigit(static_cast<char>(peek())))
                take();
        }
        // Characters once taken are not put back: "2em" consumes "2e", the conversion stops after
        // the 2, and the read fails with the "m" still in the stream.
        if (peek() == 'e' || peek() == 'E') {
            take();
            if (peek() == '+' || peek() == '-')
                take();
            while (peek() != eof && isDigit(static_cast<char>(peek())))
                take();
        }
    }
    std::ios_base::iostate state = std::ios_base::goodbit;
    // A good number that ends the input still sets eofbit, without failbit. The state is set last,
    // after value is stored, because setstate throws if the stream has exceptions enabled.
    if (peek() == eof)
        state |= std::ios_base::eofbit;
    if (!parseDouble(token, value)) {
        value = 0.0;
        state |= std::ios_base::failbit;
    }
    stream.setstate(state);
    return stream;
}

} // namespace common::cnumbers

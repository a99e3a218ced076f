#pragma once

#include "values/ValueTypes.h"

#include <cstdint>
#include <string>
#include <vector>

// The string builtins, the conversions between values and the text that "print" appends.
// Lengths and positions count wide units (code points).
namespace values {

// Where "splitString" reports a regular-expression error before it returns what it has.
class Errors {
public:
    virtual ~Errors() = default;
    virtual void error(const std::wstring& message) = 0;
};

// Non-overlapping occurrences of sub in s; 0 when either is empty.
double countOccurrences(const std::wstring& s, const std::wstring& sub);
// The units from rint(start) to rint(end), clamped to the string; NaN bounds give "".
vm::StringRef substring(const vm::StringRef& s, double start, double end);
// The position of the occurrence after skipping n (rounded up) non-overlapping ones, or -1.
double findOccurrence(const std::wstring& s, const std::wstring& sub, double n);
double length(const std::wstring& s);

// "splitString": a separator beginning with '$' is a regular expression (unless it is a single
// unit other than . $ | ( ) [ ^ ? * + \), an empty one splits into units between two empty
// pieces, anything else splits literally. More pieces than the limit are a runtime error; a bad
// expression is reported to `errors` and gives what was split so far.
vm::StringArrayRef splitString(const vm::StringRef& s, const std::wstring& separator, std::uint64_t limit,
                               Errors& errors);
// The three ways, each appending pieces.
void splitIntoCharacters(const std::wstring& s, std::uint64_t limit, std::vector<vm::StringRef>& pieces);
void splitAtSeparator(const std::wstring& s, const std::wstring& separator, std::uint64_t limit,
                      std::vector<vm::StringRef>& pieces);
void splitAtPattern(const std::wstring& s, const std::wstring& pattern, std::uint64_t limit,
                    std::vector<vm::StringRef>& pieces, Errors& errors);

// "bool" of a string: false exactly for "f", "false", "0" and "0." followed by one to six zeros.
bool textToBool(const std::wstring& s);
// "str" of a float: a new string of its text form.
vm::StringRef numberText(double x);

// Conversions of arrays: new arrays of the operand's shape.
vm::FloatArrayRef floatArrayOf(const RX::BoolArray& a);
vm::FloatArrayRef floatArrayOf(const RX::StringArray& a);
vm::BoolArrayRef boolArrayOf(const RX::FloatArray& a);
vm::BoolArrayRef boolArrayOf(const RX::StringArray& a);

// What "print" appends: the value's text and a line feed.
void appendPrint(std::wstring& buffer, double x);
void appendPrint(std::wstring& buffer, bool x);
void appendPrint(std::wstring& buffer, const std::wstring& x);
template <typename T> void appendPrint(std::wstring& buffer, const RX::Array<T>& x) {
    buffer += *x.toText();
    buffer += L'\n';
}

} // namespace values

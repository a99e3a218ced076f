#pragma once

#include <cstdint>
#include <istream>
#include <string_view>

// Number texts in the C locale's form, whatever locale the process or a stream carries: decimal
// digits, an optional sign ("+" or "-"), "." as the decimal point, an optional exponent, and
// "inf", "infinity" and "nan" in any letter case.
namespace common::cnumbers {

// The whole token is one number: true and value set; false otherwise (value unchanged).
bool parseDouble(std::string_view token, double& value);

// The longest number at the start of the text after leading blanks, as std::stod reads it;
// std::invalid_argument "invalid stod argument" when there is none, std::out_of_range "stod
// argument out of range" when it does not fit.
double parseDoublePrefix(std::string_view text);

// The 32-bit integer at the start of the text (an optional "-" and digits); false when there is
// none or it overflows.
bool parseInt32Prefix(std::string_view text, std::int32_t& value);

// Formatted extraction in the C locale's form: skips white space (line ends included), reads the
// characters that can form a number and converts them. A text that is no number sets the
// stream's fail state and stores 0, as standard extraction does.
std::istream& extractDouble(std::istream& stream, double& value);

} // namespace common::cnumbers

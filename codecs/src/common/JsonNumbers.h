#pragma once

#include <rapidjson/rapidjson.h>

#include <cstddef>
#include <cstdint>
#include <string>

// Numbers for the encoders that stream JSON through a RapidJSON writer: one fixed rule instead of
// the writer's shortest round trip, so files do not change with the library version.
namespace common::json {

// Rounding to a power-of-ten step; a step of exactly 1e-16 leaves values unrounded.
struct Precision {
    double step;
    double inverse;
    std::uint64_t digits;
};

// digits = ceil(|log10(step)| - 1e-8), inverse = 10^digits, step = 1 / inverse.
Precision makePrecision(double requestedStep);

// The number token of value into out (at most MAX_NUMBER_CHARS characters), its length returned.
// NaN and the infinities give the JSON strings "nan", "+inf" and "-inf" with their quotes.
constexpr std::size_t MAX_NUMBER_CHARS = 40;
std::size_t formatDouble(double value, const Precision* precision, char* out);

// Appends the token to the writer; the writer places the separator before it and counts it as
// a value of its current level.
template <typename Writer> void writeDouble(Writer& writer, double value, const Precision* precision = nullptr) {
    char text[MAX_NUMBER_CHARS];
    const std::size_t length = formatDouble(value, precision, text);
    const bool quoted = text[0] == '"';
    writer.RawValue(text, length, quoted ? rapidjson::kStringType : rapidjson::kNumberType);
}

// [key:] [v0,v1,...] with every value through writeDouble; an empty key writes no key.
template <typename Writer, typename Values>
void writeDoubleArray(Writer& writer, const std::string& key, const Values& values,
                      const Precision* precision = nullptr) {
    if (!key.empty())
        writer.Key(key.c_str(), static_cast<rapidjson::SizeType>(key.size()));
    writer.StartArray();
    for (const double v : values)
        writeDouble(writer, v, precision);
    writer.EndArray();
}

} // namespace common::json

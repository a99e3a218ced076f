/*
 * Turns the values of one attribute over a node's features into a binary buffer, and writes the
 * JSON that describes the buffer, the field and its statistics. Every value type has its own
 * serializer, whose serialize and writeStorageInfo must change together, since one describes the
 * bytes the other lays down. The report-value buffers start with the feature count and keep one
 * entry per feature in input order, so a feature without a value gets a placeholder instead of
 * being skipped. The serializers hold no state of their own; for doubles, FloatAnalyzer computes
 * all statistics in its constructor and writeStatistics only prints them.
 */
#include "i3s/AttributeSerializers.h"

#include "i3s/AttributeManager.h"
#include "i3s/ByteBuffer.h"

#include "common/JsonNumbers.h"
#include "util/common/StringUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace i3s {

namespace {

// Caps the mostFrequentValues lists of doubles and strings; the bool list has just three entries
// and needs no cap.
constexpr std::size_t MOST_FREQUENT_LIMIT = 500;
// A range narrower than this is treated as a single point, which keeps FixedHistogram from
// dividing by zero or by a nearly vanishing width.
constexpr double FLAT_RANGE = static_cast<double>(1e-25f);

// Linear search that returns the first entry with this name and skips entries whose key is null.
// The result points into the list itself, so it is valid only while the reports that own the list
// are alive and unchanged; nullptr means the name is absent.
template <typename List> auto findValue(const List& list, const std::wstring& name) -> decltype(&list.front().second) {
    for (const auto& [key, value] : list)
        if (key && *key == name)
            return &value;
    return nullptr;
}

// Emits a member of an object the caller has already opened. The properties are listed in the
// order of the leading words in the buffer; the second one is needed only for strings, whose total
// size does not follow from the count.
void writeCountHeader(JsonWriter& json, bool withByteCount) {
    json.Key("header");
    json.StartArray();
    json.StartObject();
    writeString(json, "property", "count");
    writeString(json, "valueType", "UInt32");
    json.EndObject();
    if (withByteCount) {
        json.StartObject();
        writeString(json, "property", "attributeValuesByteCount");
        writeString(json, "valueType", "UInt32");
        json.EndObject();
    }
    json.EndArray();
}

void writeValueDescription(JsonWriter& json, const char* key, const char* valueType, const char* encoding = nullptr) {
    json.Key(key);
    json.StartObject();
    writeString(json, "valueType", valueType);
    if (encoding != nullptr)
        writeString(json, "encoding", encoding);
    json.Key("valuesPerElement");
    json.Int(1);
    json.EndObject();
}

// The names give the order in which the arrays follow the header in the buffer.
void writeOrdering(JsonWriter& json, std::initializer_list<const char*> names) {
    json.Key("ordering");
    json.StartArray();
    for (const char* n : names)
        json.String(n);
    json.EndArray();
}

// A count header and one value per feature.
void writeSingleValueStorageInfo(JsonWriter& json, const char* valueType) {
    writeCountHeader(json, false);
    writeOrdering(json, {"attributeValues"});
    writeValueDescription(json, "attributeValues", valueType);
}

} // namespace

// By default a field has no extra members; BoolToDomainSerializer overrides this to add its
// domain.
void AttributeSerializer::writeFieldExtras(JsonWriter&, const std::wstring&) const {}

std::vector<std::uint8_t> BoolToDomainSerializer::serialize(const std::wstring& name,
                                                            const AttributeFeatures& features) const {
    std::vector<std::uint8_t> out;
    out.reserve(4 + 4 * features.size());
    // For the features true, absent, false the buffer is 3, 1, 0, -1 as four 32-bit words, 16
    // bytes in all.
    appendValue(out, static_cast<std::uint32_t>(features.size()));
    for (const auto& reports : features) {
        // Null reports and a missing name both end up as code 0, so neither shifts the entries of
        // later features.
        const bool* value = reports ? findValue(reports->bools, name) : nullptr;
        appendValue(out, static_cast<std::int32_t>(value == nullptr ? 0 : (*value ? 1 : -1)));
    }
    return out;
}

bool BoolToDomainSerializer::canSerialize(mox::Attributable::PrimitiveType type) const {
    return type == mox::Attributable::PT_BOOL;
}

void BoolToDomainSerializer::writeStorageInfo(JsonWriter& json) const {
    writeSingleValueStorageInfo(json, "Int32");
}

void BoolToDomainSerializer::writeStatistics(JsonWriter& json, const AttributeStatistics& s) const {
    json.StartObject();
    json.Key("stats");
    json.StartObject();
    json.Key("totalValuesCount");
    json.Int(static_cast<std::int32_t>(s.total));
    // The subtraction is unsigned, so total must be at least trueCount + falseCount. With 10
    // features, 4 true and 4 false, 2 are absent.
    const std::uint32_t absent = s.total - s.trueCount - s.falseCount;
    std::vector<std::pair<std::uint32_t, std::int32_t>> values = {{s.trueCount, 1}, {s.falseCount, -1}, {absent, 0}};
    // Highest count first; on a tie the larger code wins. Counts of 4 true, 4 false and 2 absent
    // give the order 1, -1, 0. A code with count zero is still listed.
    std::stable_sort(values.begin(), values.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second > b.second;
    });
    json.Key("mostFrequentValues");
    json.StartArray();
    for (const auto& [count, code] : values) {
        json.StartObject();
        json.Key("value");
        json.Int(code);
        json.Key("count");
        json.Uint(count);
        json.EndObject();
    }
    json.EndArray();
    json.Key("histogram");
    json.StartObject();
    json.Key("minimum");
    json.Int(-1);
    json.Key("maximum");
    json.Int(1);
    json.Key("counts");
    json.StartArray();
    // The three bins run from minimum to maximum, that is codes -1, 0, 1, so this order is fixed
    // and independent of the sorting above.
    json.Uint(s.falseCount);
    json.Uint(absent);
    json.Uint(s.trueCount);
    json.EndArray();
    json.EndObject();
    json.EndObject();
    json.EndObject();
}

void BoolToDomainSerializer::writeFieldExtras(JsonWriter& json, const std::wstring& name) const {
    json.Key("domain");
    json.StartObject();
    writeString(json, "type", "codedValue");
    writeString(json, "name", util::StringUtils::toUTF8(name));
    writeString(json, "fieldType", "vornFieldTypeInteger");
    json.Key("codedValues");
    json.StartArray();
    // These codes must stay equal to the ones serialize writes, or the stored values would show
    // under the wrong names.
    for (const auto& [text, code] : {std::pair<const char*, int>{"Disabled", -1}, {"Unknown", 0}, {"Enabled", 1}}) {
        json.StartObject();
        writeString(json, "name", text);
        json.Key("code");
        json.Int(code);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
}

std::vector<std::uint8_t> DoubleSerializer::serialize(const std::wstring& name,
                                                      const AttributeFeatures& features) const {
    std::vector<std::uint8_t> out;
    out.reserve(8 + 8 * features.size());
    appendValue(out, static_cast<std::uint32_t>(features.size()));
    // The padding word moves the first double to offset 8, a multiple of its own size. Two
    // features therefore take 4 + 4 + 16 = 24 bytes.
    appendValue(out, std::uint32_t{0});
    for (const auto& reports : features) {
        const double* value = reports ? findValue(reports->floats, name) : nullptr;
        // The placeholder is appended as integer bits, which fixes its exact byte pattern; zero
        // could not serve, as it is a legitimate value.
        if (value != nullptr)
            appendValue(out, *value);
        else
            appendValue(out, std::uint64_t{0x7FF8000000000000ull});
    }
    return out;
}

bool DoubleSerializer::canSerialize(mox::Attributable::PrimitiveType type) const {
    return type == mox::Attributable::PT_FLOAT;
}

void DoubleSerializer::writeStorageInfo(JsonWriter& json) const {
    writeSingleValueStorageInfo(json, "Float64");
}

void DoubleSerializer::writeStatistics(JsonWriter& json, const AttributeStatistics& s) const {
    const FloatAnalyzer a(s.doubleValueCounts);
    // The downcast holds because the FloatAnalyzer constructor always creates a FixedHistogram;
    // another histogram kind there would require a change here.
    const auto& histogram = static_cast<const FloatAnalyzer::FixedHistogram&>(*a.histogram);
    json.StartObject();
    json.Key("stats");
    json.StartObject();
    const std::pair<const char*, double> members[] = {{"min", a.minimum}, {"max", a.maximum},       {"sum", a.sum},
                                                      {"avg", a.average}, {"variance", a.variance}, {"stddev", a.deviation}};
    for (const auto& [key, value] : members) {
        json.Key(key);
        common::json::writeDouble(json, value);
    }
    json.Key("histogram");
    json.StartObject();
    json.Key("minimum");
    common::json::writeDouble(json, histogram.minimum);
    json.Key("maximum");
    common::json::writeDouble(json, histogram.maximum);
    json.Key("counts");
    json.StartArray();
    for (const std::int32_t c : histogram.counts)
        json.Int(c);
    json.EndArray();
    json.EndObject();
    json.Key("mostFrequentValues");
    json.StartArray();
    std::size_t written = 0;
    // The counts are sorted ascending, so walking backwards yields the most frequent first and, on
    // equal counts, the larger value first. Counts of 3 for 1.0, 3 for 2.0 and 1 for 5.0 come out
    // as 2.0, 1.0, 5.0.
    for (auto it = a.sortedCounts.rbegin(); it != a.sortedCounts.rend() && written < MOST_FREQUENT_LIMIT; ++it, ++written) {
        json.StartObject();
        json.Key("value");
        common::json::writeDouble(json, it->second);
        json.Key("count");
        json.Uint(it->first);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    json.EndObject();
}

std::vector<std::uint8_t> StringSerializer::serialize(const std::wstring& name,
                                                      const AttributeFeatures& features) const {
    // All strings are converted before anything is appended, because the total byte count and the
    // single lengths precede the characters in the buffer.
    std::vector<std::string> values;
    values.reserve(features.size());
    std::uint64_t total = 0;
    for (const auto& reports : features) {
        const auto* value = reports ? findValue(reports->strings, name) : nullptr;
        // An entry can exist and still hold no string, hence the second test. Absent and empty
        // strings both become a lone zero byte and cannot be told apart afterwards.
        values.push_back(value != nullptr && *value ? util::StringUtils::toUTF8(**value) : std::string());
        total += values.back().size() + 1;
    }
    std::vector<std::uint8_t> out;
    out.reserve(8 + 4 * values.size() + total);
    // For "ab" and an absent value this gives count 2, total 4, lengths 3 and 1, then the bytes a,
    // b, 0, 0: 20 bytes altogether. The lengths include the zero byte, so their sum equals the
    // total.
    appendValue(out, static_cast<std::uint32_t>(values.size()));
    appendValue(out, static_cast<std::uint32_t>(total));
    for (const std::string& v : values)
        appendValue(out, static_cast<std::uint32_t>(v.size() + 1));
    for (const std::string& v : values) {
        out.insert(out.end(), v.begin(), v.end());
        out.push_back(0);
    }
    return out;
}

bool StringSerializer::canSerialize(mox::Attributable::PrimitiveType type) const {
    return type == mox::Attributable::PT_STRING;
}

void StringSerializer::writeStorageInfo(JsonWriter& json) const {
    writeCountHeader(json, true);
    writeOrdering(json, {"attributeByteCounts", "attributeValues"});
    writeValueDescription(json, "attributeByteCounts", "UInt32");
    writeValueDescription(json, "attributeValues", "String", "UTF-8");
}

void StringSerializer::writeStatistics(JsonWriter& json, const AttributeStatistics& s) const {
    // Holds pointers to the map's keys to avoid copying the strings; they stay valid because the
    // statistics are not modified here.
    std::vector<std::pair<std::uint32_t, const std::wstring*>> sorted;
    std::uint64_t total = 0;
    for (const auto& [value, count] : s.stringValueCounts) {
        sorted.emplace_back(count, &value);
        total += count;
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : *a.second < *b.second;
    });
    json.StartObject();
    json.Key("stats");
    json.StartObject();
    json.Key("totalValuesCount");
    // Summed from the value counts, whereas the bool statistics print the stored total.
    json.Uint64(total);
    json.Key("mostFrequentValues");
    json.StartArray();
    std::size_t written = 0;
    for (auto it = sorted.rbegin(); it != sorted.rend() && written < MOST_FREQUENT_LIMIT; ++it, ++written) {
        json.StartObject();
        writeString(json, "value", util::StringUtils::toUTF8(*it->second));
        json.Key("count");
        json.Uint(it->first);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    json.EndObject();
}

// Object ids are not report values, so there is nothing to look up by name. As canSerialize
// rejects every type, a choice made through it never ends here; a direct call throws.
std::vector<std::uint8_t> UInt32Serializer::serialize(const std::wstring&, const AttributeFeatures&) const {
    throw std::runtime_error(
        "UInt32Serializer is not intended for regular serialization use but only for OID serialization.");
}

void UInt32Serializer::writeStorageInfo(JsonWriter& json) const {
    writeCountHeader(json, false);
    writeOrdering(json, {"ObjectIds"});
    writeValueDescription(json, "objectIds", "UInt32");
}

// Spreads the counts over 256 equal bins. With a range of 0 to 10, the value 5 has ratio 0.5 and
// falls in bin 128, while 10 has ratio 1, giving 256, which is capped to 255.
FloatAnalyzer::FixedHistogram::FixedHistogram(double minimum, double maximum,
                                              const std::map<double, std::uint32_t>& values)
    : minimum(minimum), maximum(maximum), counts(256, 0) {
    const bool flat = std::fabs(maximum - minimum) < FLAT_RANGE;
    for (const auto& [value, count] : values) {
        // A flat range keeps this default, so all counts gather in the first bin.
        std::size_t bin = 0;
        if (!flat) {
            const double v = std::clamp(value, minimum, maximum);
            const double r = (v - minimum) / (maximum - minimum);
            // Infinite bounds make the ratio NaN: a value at the maximum still lands in the top bin.
            if (std::isnan(r))
                bin = v == maximum ? 255 : 0;
            else
                bin = std::min<std::size_t>(static_cast<std::size_t>(256.0 * r), 255);
        }
        counts[bin] += static_cast<std::int32_t>(count);
    }
}

// Makes one pass for count, sum and order, then a second for the variance, which needs the
// finished average. Three times 1 and once 5 give sum 8, average 2 and variance (3 * 1 + 1 * 9) /
// 4 = 3.
FloatAnalyzer::FloatAnalyzer(const std::map<double, std::uint32_t>& values) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Without values these stay NaN, and the divisions of 0.0 by a zero count below yield NaN as
    // well, while the sum is 0.
    minimum = maximum = nan;
    sum = 0.0;
    for (const auto& [value, count] : values) {
        valueCount += count;
        sum += count * value;
        sortedCounts.emplace_back(count, value);
    }
    if (!values.empty()) {
        // The map is ordered by value, so its two ends are the extremes.
        minimum = values.begin()->first;
        maximum = values.rbegin()->first;
    }
    average = sum / static_cast<double>(valueCount);
    variance = 0.0;
    for (const auto& [value, count] : values) {
        const double d = value - average;
        variance += count * (d * d);
    }
    // Divides by the full count, not by the count less one: this is the variance of the whole
    // population.
    variance /= static_cast<double>(valueCount);
    deviation = std::sqrt(variance);
    std::stable_sort(sortedCounts.begin(), sortedCounts.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second < b.second;
    });
    // Comes last because the bins depend on the extremes found above. For an empty map all bins
    // remain zero.
    histogram = std::make_unique<FixedHistogram>(minimum, maximum, values);
}

} // namespace i3s

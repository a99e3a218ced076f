#pragma once

#include "i3s/JsonElement.h"

#include "mox/Attributable.h"
#include "moxx/Reports.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace i3s {

struct AttributeStatistics;
struct AttributeInfo;

using AttributeFeatures = std::vector<std::shared_ptr<moxx::Reports>>;

// The writer of one value type: the node buffer, the storage description, the field type and
// extras, and the statistics document.
class AttributeSerializer {
public:
    virtual ~AttributeSerializer() = default;
    virtual std::vector<std::uint8_t> serialize(const std::wstring& name, const AttributeFeatures& features) const = 0;
    virtual bool canSerialize(mox::Attributable::PrimitiveType type) const = 0;
    virtual const char* getFieldType() const = 0;
    virtual void writeStorageInfo(JsonWriter& json) const = 0;
    virtual void writeStatistics(JsonWriter& json, const AttributeStatistics& statistics) const = 0;
    virtual void writeFieldExtras(JsonWriter& json, const std::wstring& name) const;
};

// Bools as Int32 codes 1, -1 and 0 (absent) with a coded-value domain.
class BoolToDomainSerializer final : public AttributeSerializer {
public:
    std::vector<std::uint8_t> serialize(const std::wstring& name, const AttributeFeatures& features) const override;
    bool canSerialize(mox::Attributable::PrimitiveType type) const override;
    const char* getFieldType() const override { return "vornFieldTypeInteger"; }
    void writeStorageInfo(JsonWriter& json) const override;
    void writeStatistics(JsonWriter& json, const AttributeStatistics& statistics) const override;
    void writeFieldExtras(JsonWriter& json, const std::wstring& name) const override;
};

// Float64 values after 4 bytes of padding; absent values are the quiet NaN 0x7FF8000000000000.
class DoubleSerializer final : public AttributeSerializer {
public:
    std::vector<std::uint8_t> serialize(const std::wstring& name, const AttributeFeatures& features) const override;
    bool canSerialize(mox::Attributable::PrimitiveType type) const override;
    const char* getFieldType() const override { return "vornFieldTypeDouble"; }
    void writeStorageInfo(JsonWriter& json) const override;
    void writeStatistics(JsonWriter& json, const AttributeStatistics& statistics) const override;
};

// UTF-8 strings, each with its zero byte, after their byte counts.
class StringSerializer final : public AttributeSerializer {
public:
    std::vector<std::uint8_t> serialize(const std::wstring& name, const AttributeFeatures& features) const override;
    bool canSerialize(mox::Attributable::PrimitiveType type) const override;
    const char* getFieldType() const override { return "vornFieldTypeString"; }
    void writeStorageInfo(JsonWriter& json) const override;
    void writeStatistics(JsonWriter& json, const AttributeStatistics& statistics) const override;
};

// Describes the object-id field; its buffer is assembled by the attribute manager.
class UInt32Serializer final : public AttributeSerializer {
public:
    std::vector<std::uint8_t> serialize(const std::wstring& name, const AttributeFeatures& features) const override;
    bool canSerialize(mox::Attributable::PrimitiveType) const override { return false; }
    const char* getFieldType() const override { return "vornFieldTypeOID"; }
    void writeStorageInfo(JsonWriter& json) const override;
    void writeStatistics(JsonWriter&, const AttributeStatistics&) const override {}
};

// The numeric statistics of a double attribute.
class FloatAnalyzer {
public:
    class Histogram {
    public:
        virtual ~Histogram() = default;
    };
    // 256 bins between minimum and maximum; a value at the maximum lands in bin 255.
    class FixedHistogram final : public Histogram {
    public:
        FixedHistogram(double minimum, double maximum, const std::map<double, std::uint32_t>& values);
        double minimum, maximum;
        std::uint32_t binCount = 256;
        std::vector<std::int32_t> counts;
    };

    explicit FloatAnalyzer(const std::map<double, std::uint32_t>& values);

    std::uint64_t valueCount = 0;
    double minimum, maximum, sum, average, variance, deviation;
    // (count, value), ascending by count, then by value.
    std::vector<std::pair<std::uint32_t, double>> sortedCounts;
    std::unique_ptr<Histogram> histogram;
};

} // namespace i3s

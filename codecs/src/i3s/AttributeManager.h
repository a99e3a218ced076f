#pragma once

#include "i3s/AttributeSerializers.h"
#include "i3s/JsonElement.h"

#include "mox/Attributable.h"
#include "moxx/Reports.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace i3s {

class TreeNode;

// Counts of one attribute over the features of a layer.
struct AttributeStatistics {
    mox::Attributable::PrimitiveType type = mox::Attributable::PT_UNDEFINED;
    std::uint32_t trueCount = 0;
    std::uint32_t falseCount = 0;
    std::map<double, std::uint32_t> doubleValueCounts;
    std::map<std::wstring, std::uint32_t> stringValueCounts;
    std::uint32_t total = 0;
};

struct AttributeInfo {
    std::int32_t index = 0;
    mox::Attributable::PrimitiveType type = mox::Attributable::PT_UNDEFINED;
    AttributeStatistics statistics;
};

// The attribute schema of one layer, ordered by name, with field keys "f_" + index (0 is the
// object id), the per-node storages of report values and the layer-wide statistics.
class AttributeManager {
public:
    // The report values of the features of one node, in node order.
    class AttributeStorage {
    public:
        virtual ~AttributeStorage() = default;
        virtual void unite(const AttributeStorage& other) = 0;
        virtual void remove(std::uint64_t featureId) = 0;
        virtual std::shared_ptr<AttributeStorage> clone() const = 0;
    };
    using ReportTypes = std::map<std::wstring, mox::Attributable::PrimitiveType>;

    AttributeManager();

    void registerAttributes(const ReportTypes& types);
    std::shared_ptr<AttributeStorage> createStorage(const std::vector<std::shared_ptr<moxx::Reports>>& features,
                                                    const std::vector<std::uint64_t>& ids);
    std::set<std::uint64_t> collectFeatureIds(const AttributeStorage& storage) const;

    void writeFeatureAttributes(const AttributeStorage& storage, std::uint64_t featureId, JsonWriter& json) const;
    void writeNodeAttributes(const AttributeStorage& storage, JsonWriter& json, Writer& writer,
                             const std::wstring& nodeFolder) const;
    void writeFields(JsonWriter& json) const;
    void writeStorageInfos(JsonWriter& json) const;
    void writeFieldInfos(JsonWriter& json) const;
    std::string makePopupTitle() const;
    void writeStatisticsInfos(JsonWriter& json, Writer& writer, const std::wstring& layerFolder) const;

    bool hasAttributes() const { return !attributes.empty(); }
    const std::map<std::wstring, AttributeInfo>& getAttributes() const { return attributes; }

private:
    const AttributeSerializer* serializerFor(mox::Attributable::PrimitiveType type) const;

    std::set<std::uint64_t> seenFeatureIds;
    std::map<std::wstring, AttributeInfo> attributes;
    std::vector<std::unique_ptr<AttributeSerializer>> serializers;
    UInt32Serializer objectIdSerializer;
};

// The storage of one node: (feature id, reports) pairs in node order.
class AttributeStorageImpl final : public AttributeManager::AttributeStorage {
public:
    struct Entry {
        std::uint64_t featureId;
        std::shared_ptr<moxx::Reports> reports;
    };
    void unite(const AttributeStorage& other) override;
    void remove(std::uint64_t featureId) override;
    std::shared_ptr<AttributeStorage> clone() const override;

    std::vector<Entry> entries;
};

} // namespace i3s

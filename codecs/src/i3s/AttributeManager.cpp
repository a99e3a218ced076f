/*
 * Gathers the named attributes of features, counts their values and writes them as the JSON
 * entries and binary buffers of an I3S layer. Attributes must be registered before createStorage
 * runs, because it counts values for known names alone. The storage it returns keeps ids with
 * their reports for the feature and node writers, while the field, storage and statistics writers
 * work from the shared attribute map. An attribute's index ties these outputs together, as it
 * names its key, its buffer folder and its statistics folder.
 */
#include "i3s/AttributeManager.h"

#include "i3s/ByteBuffer.h"

#include "common/JsonNumbers.h"
#include "util/common/StringUtils.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_set>

namespace i3s {

namespace {

// Index 0 gives f_0, the key of the object ids; registered attributes start at f_1.
std::string fieldKey(std::int32_t index) {
    return "f_" + std::to_string(index);
}

// The cast is unchecked, so a storage must be an AttributeStorageImpl, as createStorage and clone
// produce.
const AttributeStorageImpl& impl(const AttributeManager::AttributeStorage& storage) {
    return static_cast<const AttributeStorageImpl&>(storage);
}

void writeHref(JsonWriter& json, const std::string& href) {
    json.StartObject();
    writeString(json, "href", href);
    json.EndObject();
}

} // namespace

// The order counts: serializerFor takes the first one that accepts a type.
AttributeManager::AttributeManager() {
    serializers.push_back(std::make_unique<BoolToDomainSerializer>());
    serializers.push_back(std::make_unique<DoubleSerializer>());
    serializers.push_back(std::make_unique<StringSerializer>());
}

// Returns null when no serializer accepts the type; callers then skip the attribute. The pointer
// stays owned by the manager.
const AttributeSerializer* AttributeManager::serializerFor(mox::Attributable::PrimitiveType type) const {
    for (const auto& s : serializers)
        if (s->canSerialize(type))
            return s.get();
    return nullptr;
}

// Registering a name again with the same type changes nothing. On a type conflict, names handled
// earlier in the same call stay registered.
void AttributeManager::registerAttributes(const ReportTypes& types) {
    for (const auto& [name, type] : types) {
        const auto it = attributes.find(name);
        if (it == attributes.end()) {
            AttributeInfo info;
            // Taken before the insertion, so the first attribute gets 1 and the third gets 3,
            // which leaves 0 for the object ids.
            info.index = static_cast<std::int32_t>(attributes.size()) + 1;
            info.type = type;
            info.statistics.type = type;
            attributes.emplace(name, std::move(info));
        } else if (it->second.type != type) {
            throw std::runtime_error("Cannot have two attributes of same name and different type.");
        }
    }
}

// Adds the features to the statistics and returns a storage that holds them. ids runs parallel to
// features and must be at least as long, since it is indexed without a check.
std::shared_ptr<AttributeManager::AttributeStorage>
AttributeManager::createStorage(const std::vector<std::shared_ptr<moxx::Reports>>& features,
                                const std::vector<std::uint64_t>& ids) {
    const std::size_t n = features.size();
    for (std::size_t i = 0; i < n; ++i) {
        // The set outlives the call, so a feature that turns up again in a later storage does not
        // have its values counted twice. The insertion comes first, so an id without reports is
        // marked as seen too.
        if (!seenFeatureIds.insert(ids[i]).second || !features[i])
            continue;
        const moxx::Reports& r = *features[i];
        for (const auto& [key, value] : r.bools) {
            // A null key or a name that was never registered is passed over.
            const auto it = key ? attributes.find(*key) : attributes.end();
            if (it != attributes.end())
                ++(value ? it->second.statistics.trueCount : it->second.statistics.falseCount);
        }
        for (const auto& [key, value] : r.floats) {
            const auto it = key ? attributes.find(*key) : attributes.end();
            // A NaN has no place in the ordered value map.
            if (it != attributes.end() && !std::isnan(value))
                ++it->second.statistics.doubleValueCounts[value];
        }
        for (const auto& [key, value] : r.strings) {
            const auto it = key ? attributes.find(*key) : attributes.end();
            // A null string is counted as an empty one.
            if (it != attributes.end())
                ++it->second.statistics.stringValueCounts[value ? *value : std::wstring()];
        }
    }
    for (auto& [name, info] : attributes)
        info.statistics.total += static_cast<std::uint32_t>(n);
    auto storage = std::make_shared<AttributeStorageImpl>();
    storage->entries.reserve(n);
    // Takes every feature, including those skipped above, so that the storage has one entry for
    // each input position.
    for (std::size_t i = 0; i < n; ++i)
        storage->entries.push_back({ids[i], features[i]});
    return storage;
}

// The set drops repeated ids and returns them in ascending order.
std::set<std::uint64_t> AttributeManager::collectFeatureIds(const AttributeStorage& storage) const {
    std::set<std::uint64_t> ids;
    for (const auto& e : impl(storage).entries)
        ids.insert(e.featureId);
    return ids;
}

// Must be called inside an open JSON object, as it adds a key. An unknown id, or one without
// reports, gets an empty array.
void AttributeManager::writeFeatureAttributes(const AttributeStorage& storage, std::uint64_t featureId,
                                              JsonWriter& json) const {
    if (attributes.empty())
        return;
    json.Key("attributes");
    json.StartArray();
    const auto& entries = impl(storage).entries;
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [featureId](const auto& e) { return e.featureId == featureId; });
    if (it != entries.end() && it->reports) {
        // A null key is written as an empty name, so the entry still has its name member.
        auto item = [&json](const moxx::Reports::Key& key, auto&& writeValue) {
            json.StartObject();
            writeString(json, "name", key ? util::StringUtils::toUTF8(*key) : std::string());
            json.Key("value");
            writeValue();
            json.EndObject();
        };
        for (const auto& pair : it->reports->bools)
            item(pair.first, [&] { json.Bool(pair.second); });
        for (const auto& pair : it->reports->floats)
            item(pair.first, [&] { common::json::writeDouble(json, pair.second); });
        for (const auto& pair : it->reports->strings)
            item(pair.first, [&] {
                const std::string text = pair.second ? util::StringUtils::toUTF8(*pair.second) : std::string();
                json.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
            });
    }
    json.EndArray();
}

void AttributeManager::writeNodeAttributes(const AttributeStorage& storage, JsonWriter& json, Writer& writer,
                                           const std::wstring& nodeFolder) const {
    if (attributes.empty())
        return;
    const auto& entries = impl(storage).entries;
    std::vector<std::uint8_t> ids;
    // A 32-bit count followed by one 32-bit number per entry: 3 entries take 4 + 12 = 16 bytes.
    ids.reserve(4 + 4 * entries.size());
    appendValue(ids, static_cast<std::uint32_t>(entries.size()));
    for (const auto& e : entries)
        appendValue(ids, static_cast<std::uint32_t>(e.featureId));
    // Stores one buffer and adds its link to json, which must be inside an open array. Index 2
    // goes to attributes/f_2/0.bin, while the link ends in f_2/0 without the extension.
    auto writeBuffer = [&](std::int32_t index, const std::vector<std::uint8_t>& bytes) {
        const std::string key = fieldKey(index);
        writer.writeBinary(nodeFolder + L"attributes/" + util::StringUtils::toOSWide(key) + L"/0.bin", bytes.data(),
                           bytes.size(), true);
        writeHref(json, "./attributes/" + key + "/0");
    };
    writeBuffer(0, ids);
    // Built in the order of the ids, null reports included, so that serializers see the features
    // in the same order as the id buffer.
    AttributeFeatures features;
    features.reserve(entries.size());
    for (const auto& e : entries)
        features.push_back(e.reports);
    for (const auto& [name, info] : attributes)
        if (const AttributeSerializer* s = serializerFor(info.type))
            writeBuffer(info.index, s->serialize(name, features));
}

// Writes bare objects, so the caller must have an array open. The object id comes first because it
// is no registered attribute and has its own serializer.
void AttributeManager::writeFields(JsonWriter& json) const {
    if (attributes.empty())
        return;
    json.StartObject();
    writeString(json, "name", "OID");
    writeString(json, "type", objectIdSerializer.getFieldType());
    writeString(json, "alias", "OBJECTID");
    json.EndObject();
    for (const auto& [name, info] : attributes) {
        const AttributeSerializer* s = serializerFor(info.type);
        // The same test guards the buffers and storage entries, so no field is described without a
        // buffer to go with it.
        if (s == nullptr)
            continue;
        const std::string text = util::StringUtils::toUTF8(name);
        json.StartObject();
        writeString(json, "name", text);
        writeString(json, "type", s->getFieldType());
        writeString(json, "alias", text);
        s->writeFieldExtras(json, name);
        json.EndObject();
    }
}

void AttributeManager::writeStorageInfos(JsonWriter& json) const {
    if (attributes.empty())
        return;
    json.StartObject();
    writeString(json, "name", "OID");
    writeString(json, "key", fieldKey(0));
    objectIdSerializer.writeStorageInfo(json);
    json.EndObject();
    for (const auto& [name, info] : attributes) {
        const AttributeSerializer* s = serializerFor(info.type);
        if (s == nullptr)
            continue;
        json.StartObject();
        writeString(json, "name", util::StringUtils::toUTF8(name));
        // The same key names the buffer folder in writeNodeAttributes, which is how a reader finds
        // the data.
        writeString(json, "key", fieldKey(info.index));
        s->writeStorageInfo(json);
        json.EndObject();
    }
}

void AttributeManager::writeFieldInfos(JsonWriter& json) const {
    if (attributes.empty())
        return;
    auto entry = [&json](const std::string& field, const std::string& label, bool visible) {
        json.StartObject();
        writeString(json, "fieldName", field);
        writeString(json, "label", label);
        json.Key("visible");
        json.Bool(visible);
        json.EndObject();
    };
    entry("OID", "OBJECTID", false);
    for (const auto& [name, info] : attributes) {
        const std::string text = util::StringUtils::toUTF8(name);
        // Registered indexes start at 1, so these fields are visible, unlike the object id above.
        entry(text, text, info.index != 0);
    }
}

// Finds a title that no float or bool attribute uses. With name and name_1 taken it returns
// name_2. Attributes of other types do not block a name, and the loop ends because the set is
// finite.
std::string AttributeManager::makePopupTitle() const {
    std::unordered_set<std::wstring> taken;
    for (const auto& [name, info] : attributes)
        if (info.type == mox::Attributable::PT_FLOAT || info.type == mox::Attributable::PT_BOOL)
            taken.insert(name);
    if (taken.count(L"name") == 0)
        return "name";
    for (std::uint64_t k = 1;; ++k) {
        const std::wstring candidate = L"name_" + std::to_wstring(k);
        if (taken.count(candidate) == 0)
            return util::StringUtils::toUTF8(candidate);
    }
}

void AttributeManager::writeStatisticsInfos(JsonWriter& json, Writer& writer, const std::wstring& layerFolder) const {
    for (const auto& [name, info] : attributes) {
        const AttributeSerializer* s = serializerFor(info.type);
        if (s == nullptr)
            continue;
        const std::string key = fieldKey(info.index);
        json.StartObject();
        writeString(json, "key", key);
        writeString(json, "name", util::StringUtils::toUTF8(name));
        writeString(json, "href", "./statistics/" + key + "/0");
        json.EndObject();
        // Created anew for each attribute, so each statistics file holds one document, apart from
        // the links collected in json.
        rapidjson::StringBuffer buffer;
        JsonWriter document(buffer);
        s->writeStatistics(document, info.statistics);
        writer.writeText(layerFolder + L"statistics/" + util::StringUtils::toOSWide(key) + L"/0.json",
                         std::string(buffer.GetString(), buffer.GetSize()));
    }
}

// Entries already here win over those with the same id in other. Each push is seen by the next
// search, so an id repeated in other is added once.
void AttributeStorageImpl::unite(const AttributeStorage& other) {
    for (const auto& e : impl(other).entries)
        if (std::none_of(entries.begin(), entries.end(), [&e](const Entry& own) { return own.featureId == e.featureId; }))
            entries.push_back(e);
}

// Removes the first entry with this id; an unknown id changes nothing. The manager's statistics
// are not touched.
void AttributeStorageImpl::remove(std::uint64_t featureId) {
    const auto it =
        std::find_if(entries.begin(), entries.end(), [featureId](const Entry& e) { return e.featureId == featureId; });
    if (it != entries.end())
        entries.erase(it);
}

// The copy has its own entry list, so unite and remove on it leave this storage alone, but the
// reports themselves are shared.
std::shared_ptr<AttributeManager::AttributeStorage> AttributeStorageImpl::clone() const {
    auto copy = std::make_shared<AttributeStorageImpl>();
    copy->entries = entries;
    return copy;
}

} // namespace i3s

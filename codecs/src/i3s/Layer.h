#pragma once

#include "i3s/JsonElement.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace moxx {
class EncodeTasks;
}

namespace i3s {

class CoordinateSystem;
class Store;

// One scene layer of the output: its name, version, store and the feature and element id
// counters its content draws from.
class Layer final : public JsonElement {
public:
    Layer(std::string name, std::uint64_t index, std::uint32_t maxDepth, CoordinateSystem* coordinateSystem);
    ~Layer() override;

    void serialize(Writer& writer) override;
    void writeJson(JsonWriter& json, Writer& writer, ReportList& reports) override;
    std::wstring getFolder() const override { return {}; }
    std::wstring getFileName() const override { return L"3dSceneLayer.json"; }

    const std::string& getName() const { return name; }
    const std::string& getVersion() const { return version; }
    std::uint64_t getIndex() const { return index; }
    Store& getStore() { return *store; }
    // Where serialising puts the tree's independent work (the contents' conversion, the box fits);
    // none: the calling thread.
    void setEncodeTasks(moxx::EncodeTasks* tasks);

    std::uint64_t nextFeatureId = 1;
    std::uint64_t nextElementId = 0;

private:
    std::string version;
    std::string name;
    std::uint64_t index;
    std::vector<std::string> capabilities;
    std::shared_ptr<Store> store;
    moxx::EncodeTasks* encodeTasks = nullptr;
};

} // namespace i3s

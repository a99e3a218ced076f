#pragma once

#include "i3s/AttributeManager.h"
#include "i3s/JsonElement.h"
#include "i3s/MaterialDefinition.h"
#include "i3s/StoreTree.h"

#include "common/atlas/MaterialComparator.h"

#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace moxx {
class EncodeTasks;
}

namespace i3s {

class CoordinateSystem;
class GeometryArena;
class Layer;
struct NodePage;

// The node store of one scene layer: its index tree, attribute manager, layer material
// definitions and counters; it writes the layer document's "store" and the node tree.
class Store {
public:
    Store(CoordinateSystem* coordinateSystem, Layer* layer, std::uint32_t maxDepth, std::int32_t treeKind);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    StoreTree& getTree() { return *tree; }
    // Drops the tree with its contents and geometry for an empty one of the same kind, on the
    // encode tasks' workers where there are any; the spill files are handed back, the caller's to
    // let go.
    std::vector<std::shared_ptr<void>> releaseTree();
    AttributeManager& getAttributeManager() { return attributeManager; }
    CoordinateSystem* getCoordinateSystem() const { return coordinateSystem; }
    Layer* getLayer() const { return layer; }
    const common::TextureAtlas::MaterialComparator& getMaterialComparator() const { return materialComparator; }
    LayerMaterialRegistry& getMaterialRegistry() { return materialRegistry; }
    std::uint32_t getMaxDepth() const { return maxDepth; }
    // Where the contents' blocks go once their initial shape is complete.
    const std::shared_ptr<GeometryArena>& getGeometryArena() const { return geometryArena; }

    // The value of "store", then every node document; the root also as nodes/root/.
    void writeStoreJson(JsonWriter& json, Writer& writer);
    const boost::uuids::uuid& getId() const { return id; }

    std::uint64_t nextGeometryId = 1;
    std::uint64_t nextResourceId = 0;
    // Where the tree's build puts its independent work; none: the calling thread.
    moxx::EncodeTasks* encodeTasks = nullptr;

private:
    std::uint32_t maxDepth;
    std::int32_t treeKind;
    boost::uuids::uuid id;
    Layer* layer;
    CoordinateSystem* coordinateSystem;
    std::shared_ptr<GeometryArena> geometryArena;
    std::unique_ptr<StoreTree> tree;
    AttributeManager attributeManager;
    LayerMaterialRegistry materialRegistry;
    common::TextureAtlas::MaterialComparator materialComparator;
};

} // namespace i3s

namespace i3s {

// One node page document, "nodepages/<number>.json".
class NodePageSerializer final : public JsonElement {
public:
    NodePageSerializer(const NodePage& page, Layer& layer) : page(page), layer(layer) {}
    void writeJson(JsonWriter& json, Writer& writer, ReportList& reports) override;
    std::wstring getFolder() const override;
    std::wstring getFileName() const override;

private:
    const NodePage& page;
    Layer& layer;
};

// http://www.opengis.net/def/crs/<authority>/0/<code>
std::string crsUri(const CoordinateSystem& coordinateSystem);
// The code as an unsigned decimal: trailing characters give 0, a leading non-digit throws
// std::invalid_argument, too large a value std::out_of_range.
std::uint64_t parseWkid(const std::wstring& code);

} // namespace i3s

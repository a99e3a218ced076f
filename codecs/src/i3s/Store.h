#pragma once

#include "i3s/AttributeManager.h"
#include "i3s/StoreTree.h"

#include "common/atlas/MaterialComparator.h"

#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <memory>

namespace i3s {

class CoordinateSystem;
class Layer;

// The node store of one scene layer: its index tree, attribute manager and counters.
class Store {
public:
    Store(CoordinateSystem* coordinateSystem, Layer* layer, std::uint32_t maxDepth, std::int32_t treeKind);
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    StoreTree& getTree() { return *tree; }
    AttributeManager& getAttributeManager() { return attributeManager; }
    CoordinateSystem* getCoordinateSystem() const { return coordinateSystem; }
    Layer* getLayer() const { return layer; }
    const common::TextureAtlas::MaterialComparator& getMaterialComparator() const { return materialComparator; }
    std::uint32_t getMaxDepth() const { return maxDepth; }
    const boost::uuids::uuid& getId() const { return id; }

    std::uint64_t nextGeometryId = 1;
    std::uint64_t nextResourceId = 0;

private:
    std::uint32_t maxDepth;
    boost::uuids::uuid id;
    Layer* layer;
    CoordinateSystem* coordinateSystem;
    std::unique_ptr<StoreTree> tree;
    AttributeManager attributeManager;
    common::TextureAtlas::MaterialComparator materialComparator;
};

} // namespace i3s

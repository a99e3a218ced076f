#pragma once

#include "i3s/MaterialDefinition.h"

#include "moxx/BoundingBox.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace i3s {

class Store;
class TreeNode;

// The store's counters a tree finalisation draws from, in the order one walk over the whole tree
// would draw them: resource ids, layer material indices, the index a copied definition takes from
// its source and the boxes grown above a subtree. Immediate ones draw at once; deferred ones, of a
// subtree finalised beside others, are recorded and drawn at the subtree's turn by settle.
class OrderedDraws {
public:
    OrderedDraws(Store& store, bool deferred) : store(store), deferred(deferred) {}

    void resourceId(std::uint64_t& target);
    void layerMaterial(const LayerMaterialKey& key, std::uint64_t& index);
    void copyIndex(const std::uint64_t& from, std::uint64_t& to);
    // Adds box to every node from `from` up to the root.
    void growFrom(TreeNode* from, const moxx::BoundingBox& box);
    // Holds what a recorded draw writes into until it is settled.
    void keep(std::shared_ptr<const void> owner) {
        if (deferred)
            kept.push_back(std::move(owner));
    }
    // Draws the recorded ones in their order; the draws are immediate from then on.
    void settle();
    // Grows one node on the chain of every recorded box by those boxes, in their order, ahead of
    // settle; once every node on the chains has grown, forgetBoxes keeps settle from growing
    // them again.
    void growOne(TreeNode& node) const;
    void forgetBoxes();

private:
    enum class Kind : std::uint8_t { ResourceId, LayerMaterial, CopyIndex, Grow };
    struct Draw {
        explicit Draw(Kind kind) : kind(kind) {}
        Kind kind;
        std::uint64_t* target = nullptr;
        const std::uint64_t* from = nullptr;
        TreeNode* node = nullptr;
        LayerMaterialKey key;
        moxx::BoundingBox box;
    };
    void run(const Draw& draw);

    Store& store;
    bool deferred;
    std::vector<Draw> draws;
    std::vector<std::shared_ptr<const void>> kept;
};

} // namespace i3s

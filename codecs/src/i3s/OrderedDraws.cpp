/*
 * Applies writes to store counters, material indices and node boxes, either at once or, when
 * deferred, from a recorded list that settle replays in call order. Both paths end in run, so only
 * the moment of the write differs. Recorded draws hold raw pointers, so what they point to must
 * stay alive until settle.
 */
#include "i3s/OrderedDraws.h"

#include "i3s/Store.h"
#include "i3s/TreeNode.h"

namespace i3s {

void OrderedDraws::resourceId(std::uint64_t& target) {
    Draw d(Kind::ResourceId);
    d.target = &target;
    deferred ? draws.push_back(std::move(d)) : run(d);
}

void OrderedDraws::layerMaterial(const LayerMaterialKey& key, std::uint64_t& index) {
    Draw d(Kind::LayerMaterial);
    d.target = &index;
    d.key = key;
    deferred ? draws.push_back(std::move(d)) : run(d);
}

// The source is read when the draw runs, not when it is recorded, so the draw that fills it must
// come earlier in the list.
void OrderedDraws::copyIndex(const std::uint64_t& from, std::uint64_t& to) {
    Draw d(Kind::CopyIndex);
    d.target = &to;
    d.from = &from;
    deferred ? draws.push_back(std::move(d)) : run(d);
}

void OrderedDraws::growFrom(TreeNode* from, const moxx::BoundingBox& box) {
    Draw d(Kind::Grow);
    d.node = from;
    d.box = box;
    deferred ? draws.push_back(std::move(d)) : run(d);
}

void OrderedDraws::settle() {
    for (const Draw& d : draws)
        run(d);
    // Swapping with temporaries also frees the capacity. The kept owners are released only now,
    // after the draws have written through their pointers.
    std::vector<Draw>().swap(draws);
    std::vector<std::shared_ptr<const void>>().swap(kept);
    deferred = false;
}

// Grows just the given node and does not climb to its parents, unlike the Grow case of run.
void OrderedDraws::growOne(TreeNode& node) const {
    for (const Draw& d : draws)
        if (d.kind == Kind::Grow && d.node != nullptr)
            node.box.add(d.box);
}

void OrderedDraws::forgetBoxes() {
    std::erase_if(draws, [](const Draw& d) { return d.kind == Kind::Grow; });
}

void OrderedDraws::run(const Draw& d) {
    switch (d.kind) {
    case Kind::ResourceId:
        *d.target = ++store.nextResourceId;
        break;
    case Kind::LayerMaterial:
        *d.target = store.getMaterialRegistry().registerKey(d.key);
        break;
    case Kind::CopyIndex:
        *d.target = *d.from;
        break;
    case Kind::Grow:
        for (TreeNode* n = d.node; n != nullptr; n = n->parent)
            n->box.add(d.box);
        break;
    }
}

} // namespace i3s

#include "i3s/NodeBoxFitting.h"

#include "i3s/GeometryArena.h"
#include "i3s/Store.h"
#include "i3s/TreeNode.h"

#include "moxx/EncodeTasks.h"

#include <algorithm>
#include <vector>

namespace i3s {

namespace {

// Nodes per run: between runs the request thread drops the spilled geometry the pieces read back,
// so that no more than a few nodes' geometry is resident beyond what the arena allows.
constexpr std::size_t NODES_PER_RUN = 16;

} // namespace

void fitNodeBoxes(TreeNode& root, moxx::EncodeTasks* tasks) {
    std::vector<std::vector<TreeNode*>> levels;
    std::vector<std::pair<TreeNode*, std::size_t>> open{{&root, 0}};
    while (!open.empty()) {
        const auto [node, depth] = open.back();
        open.pop_back();
        if (node->orientedBoxValid)
            continue;
        if (levels.size() <= depth)
            levels.resize(depth + 1);
        levels[depth].push_back(node);
        for (const auto& child : node->children)
            open.emplace_back(child.get(), depth + 1);
    }
    moxx::EncodeTasks& runner = tasks != nullptr ? *tasks : moxx::EncodeTasks::onCallingThread();
    GeometryArena* arena = root.store->getGeometryArena().get();
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
        const std::vector<TreeNode*>& nodes = *level;
        for (std::size_t first = 0; first < nodes.size(); first += NODES_PER_RUN) {
            const std::size_t count = std::min(NODES_PER_RUN, nodes.size() - first);
            runner.run(count, [&nodes, first](std::size_t i) { nodes[first + i]->fitOwnOrientedBox(); });
            if (arena != nullptr)
                arena->dropResident();
        }
    }
}

} // namespace i3s

#pragma once

#include <cstdint>
#include <deque>
#include <vector>

namespace i3s {

class TreeNode;

struct NodePage {
    std::vector<TreeNode*> nodes;
    std::uint64_t index = 0;
};

// Places the nodes of a tree into pages of 64, breadth-first, keeping the children of a node on
// one page whenever they fit.
class NodePager {
public:
    static constexpr std::size_t PAGE_CAPACITY = 64;

    explicit NodePager(TreeNode* root) : root(root) {}

    void assignNodePages();
    const std::vector<NodePage>& getPages() const { return pages; }

private:
    using Queue = std::deque<TreeNode*>;

    void appendToPages(TreeNode* node);
    Queue placeSubtree(TreeNode* node, NodePage& page);
    Queue fillPage(Queue& queue, NodePage& page);
    void placeWideNode(Queue& queue);
    void processQueueFront(Queue& queue);
    void newPage();

    TreeNode* root;
    std::vector<NodePage> pages;
};

} // namespace i3s

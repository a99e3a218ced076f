/*
 * Lays out the nodes of a tree in pages of fixed capacity. The root and its children are placed
 * first; after that a queue holds nodes that are already on a page but whose children are not.
 * Each round fills the last page from the front of the queue and opens another page while nodes
 * remain queued. Pages store plain pointers, so the tree has to outlive them.
 */
#include "i3s/NodePager.h"

#include "i3s/TreeNode.h"

namespace i3s {

namespace {

std::size_t freeRoom(const NodePage& page) {
    return NodePager::PAGE_CAPACITY - page.nodes.size();
}

} // namespace

void NodePager::newPage() {
    NodePage page;
    page.index = pages.size();
    pages.push_back(std::move(page));
}

void NodePager::appendToPages(TreeNode* node) {
    if (pages.empty() || pages.back().nodes.size() == PAGE_CAPACITY)
        newPage();
    pages.back().nodes.push_back(node);
}

void NodePager::assignNodePages() {
    pages.clear();
    // The root and its children are appended in sequence, so this family can be split: with 64
    // children, 63 share page 0 with the root and the last one opens page 1.
    appendToPages(root);
    Queue queue;
    for (const auto& child : root->children) {
        appendToPages(child.get());
        if (!child->children.empty())
            queue.push_back(child.get());
    }
    while (!queue.empty()) {
        processQueueFront(queue);
        if (queue.empty())
            break;
        newPage();
    }
}

void NodePager::processQueueFront(Queue& queue) {
    TreeNode* front = queue.front();
    if (front->children.size() > PAGE_CAPACITY && pages.back().nodes.empty())
        placeWideNode(queue);
    // pages.back() has to be looked up after placeWideNode, which can remove and add pages.
    Queue rest = fillPage(queue, pages.back());
    for (TreeNode* node : rest)
        queue.push_back(node);
}

void NodePager::placeWideNode(Queue& queue) {
    TreeNode* front = queue.front();
    const std::size_t n = front->children.size();
    // Drops the empty last page when the page before it can take the remainder: 70 children leave
    // 70 % 64 = 6, so 6 free slots there plus one full page hold them all.
    if (pages.size() > 1 && freeRoom(pages[pages.size() - 2]) >= n % PAGE_CAPACITY)
        pages.pop_back();
    for (const auto& child : front->children) {
        if (pages.back().nodes.size() == PAGE_CAPACITY)
            newPage();
        pages.back().nodes.push_back(child.get());
        if (!child->children.empty())
            queue.push_back(child.get());
    }
    queue.pop_front();
}

NodePager::Queue NodePager::fillPage(Queue& queue, NodePage& page) {
    while (!queue.empty()) {
        TreeNode* front = queue.front();
        // Stops at the first family that does not fit, without trying smaller ones behind it,
        // which keeps the queue order.
        if (freeRoom(page) < front->children.size())
            return {};
        Queue rest = placeSubtree(front, page);
        queue.pop_front();
        if (!rest.empty())
            return rest;
    }
    return {};
}

// Expects room for the children of node itself, which fillPage checks. The returned nodes are on
// the page already, but their children still need a place.
NodePager::Queue NodePager::placeSubtree(TreeNode* node, NodePage& page) {
    Queue local{node};
    while (!local.empty()) {
        TreeNode* g = local.front();
        if (freeRoom(page) < g->children.size())
            break;
        for (const auto& child : g->children) {
            page.nodes.push_back(child.get());
            if (!child->children.empty())
                local.push_back(child.get());
        }
        local.pop_front();
    }
    return local;
}

} // namespace i3s

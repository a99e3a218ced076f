#pragma once

// Header-only so that the codecs library can instantiate it too: it depends on nothing but the
// octree base and the box and vector templates.
#include "util/math/AABB.h"
#include "util/math/Vector.h"
#include "util/mesh/Octree.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace util {

// An entry of a box octree: its box and its key.
template <typename T, typename S> struct BBoxOctreeEntry {
    AABB<S> box;
    T key;
};

template <typename T, typename S> struct BBoxOctreeNode {
    // Entries stored in this node, in insertion order.
    std::vector<BBoxOctreeEntry<T, S>> entries;
    // Entries in this node and below it.
    std::uint64_t count = 0;

    // Centre of the child in octant o (bits: 1 upper x, 2 upper y, 4 upper z) of a node with the
    // given centre and half size.
    static Vector3<S> getChildCenter(const Vector3<S>& center, S halfSize, unsigned octant) {
        const S d = halfSize / 2;
        return {center.x + ((octant & 1) ? d : -d), center.y + ((octant & 2) ? d : -d),
                center.z + ((octant & 4) ? d : -d)};
    }
};

// Axis-aligned boxes with keys in a fixed-depth octree with implicit node indices. A box lives in
// the deepest node whose centre planes it does not cross; boxes crossing the root's centre planes
// live in the root. Every node counts the entries of its subtree, so queries and extraction skip
// empty branches.
template <typename T, typename S> class BBoxOctree : public Octree<BBoxOctreeNode<T, S>> {
public:
    using Node = BBoxOctreeNode<T, S>;
    using Entry = BBoxOctreeEntry<T, S>;
    using Box = AABB<S>;

    class IOctreeVisitor {
    public:
        virtual ~IOctreeVisitor() = default;
        // A node passed on the way down.
        virtual void visitPassing(std::uint32_t index, Node& node) = 0;
        // The node the walk ends in.
        virtual void visitFinal(std::uint32_t index, Node& node) = 0;
    };
    class CNull : public IOctreeVisitor {
    public:
        void visitPassing(std::uint32_t, Node&) override {}
        void visitFinal(std::uint32_t, Node&) override {}
    };
    class CAdder : public IOctreeVisitor {
    public:
        void visitPassing(std::uint32_t, Node& node) override { ++node.count; }
        void visitFinal(std::uint32_t, Node& node) override { ++node.count; }
    };
    class CRemover : public IOctreeVisitor {
    public:
        void visitPassing(std::uint32_t, Node& node) override { --node.count; }
        void visitFinal(std::uint32_t, Node& node) override { --node.count; }
    };

    // The root cube is center +- halfSize.
    BBoxOctree(int depth, const Vector3<S>& center, S halfSize)
        : Octree<Node>(depth), center(center), halfSize(halfSize) {}

    const Vector3<S>& getCenter() const { return center; }
    S getHalfSize() const { return halfSize; }
    CNull& nullVisitor() { return nullV; }
    CAdder& adder() { return adderV; }
    CRemover& remover() { return removerV; }

    // The node the box belongs to, visiting the nodes on the way (created as needed). The box is
    // not required to lie inside the root cube.
    std::uint32_t locate(const Box& box, IOctreeVisitor& visitor) {
        const std::vector<std::uint32_t> path = pathTo(box);
        for (std::size_t i = 0; i + 1 < path.size(); ++i)
            visitor.visitPassing(path[i], this->getNode(path[i]));
        visitor.visitFinal(path.back(), this->getNode(path.back()));
        return path.back();
    }

    void insert(const Box& box, const T& key) {
        const std::uint32_t index = locate(box, adderV);
        this->getNode(index).entries.push_back(Entry{box, key});
    }

    // Recentres and doubles the root cube until the box and every entry fit; the box itself is
    // not inserted.
    void growToContain(const Box& box) {
        bool fits = true;
        for (int a = 0; a < 3; ++a)
            if (!(box.max[a] <= center[a] + halfSize && center[a] - halfSize <= box.min[a]))
                fits = false;
        if (fits)
            return;
        std::vector<Entry> entries = extractEntries();
        Box all = box;
        for (const Entry& e : entries)
            all.add(e.box);
        S need = 0;
        for (int a = 0; a < 3; ++a) {
            center[a] = (all.min[a] + all.max[a]) / 2;
            need = std::max(need, all.max[a] - all.min[a]);
        }
        need = need / 2;
        // A cube without size could never double.
        if (!(halfSize > 0))
            halfSize = need;
        while (halfSize < need)
            halfSize *= 2;
        for (const Entry& e : entries)
            insert(e.box, e.key);
    }

    // Grows the cube to hold the box (growToContain), then inserts it.
    void insertGrowing(const Box& box, const T& key) {
        growToContain(box);
        insert(box, key);
    }

    // Removes the first entry of the key in the node the box belongs to, keeping the order of the
    // others; nodes whose count drops to 0 go. False (nothing changed) when it is not there.
    bool remove(const Box& box, const T& key) {
        std::vector<std::uint32_t> path = pathTo(box);
        Node* last = this->nodes[path.back()].get();
        if (last == nullptr)
            return false;
        auto found =
            std::find_if(last->entries.begin(), last->entries.end(), [&](const Entry& e) { return e.key == key; });
        if (found == last->entries.end())
            return false;
        last->entries.erase(found);
        for (std::uint32_t index : path) {
            std::unique_ptr<Node>& node = this->nodes[index];
            if (--node->count == 0)
                node.reset();
        }
        return true;
    }

    // The keys of the entries whose boxes meet the query box (closed), in node order, then in
    // entry order.
    void query(const Box& q, std::vector<T>& out) const {
        for (std::uint32_t index : queryBox(0, 0, center, halfSize, q))
            for (const Entry& e : this->nodes[index]->entries)
                if (overlaps(e.box, q))
                    out.push_back(e.key);
    }

    // Every entry, nodes in pre-order (collectOccupiedNodes), each node's entries in order.
    void collectAll(std::vector<Entry>& out) const {
        for (std::uint32_t index : collectOccupiedNodes(0, 0))
            out.insert(out.end(), this->nodes[index]->entries.begin(), this->nodes[index]->entries.end());
    }

    // Drops every node and places the cube anew.
    void reset(const Vector3<S>& newCenter, S newHalfSize) {
        for (auto& node : this->nodes)
            node.reset();
        center = newCenter;
        halfSize = newHalfSize;
    }

    static bool overlaps(const Box& a, const Box& b) {
        for (int k = 0; k < 3; ++k)
            if (!(std::max(a.min[k], b.min[k]) <= std::min(a.max[k], b.max[k])))
                return false;
        return true;
    }

    // Takes every entry out of the octree, emptying it.
    std::vector<Entry> extractEntries() {
        std::vector<Entry> result;
        for (std::uint32_t index : collectOccupiedNodes(0, 0)) {
            std::vector<Entry>& entries = this->nodes[index]->entries;
            result.insert(result.end(), entries.begin(), entries.end());
            this->nodes[index].reset();
        }
        return result;
    }

    // The nodes with a non-zero count from the start node down, depth first in octant order.
    std::vector<std::uint32_t> collectOccupiedNodes(std::uint32_t start, int level) const {
        std::vector<std::uint32_t> result;
        collect(start, level, result);
        return result;
    }

    // The nodes holding entries whose cube meets the query box (closed intervals), from the start
    // node (at `level`, with the given centre and half size) down. The caller tests the entries of
    // these nodes against its box.
    std::vector<std::uint32_t> queryBox(std::uint32_t start, int level, const Vector3<S>& ctr, S h,
                                        const Box& query) const {
        std::vector<std::uint32_t> result;
        query_(start, level, ctr, h, query, result);
        return result;
    }

private:
    // The nodes a box passes on the way down, the one it belongs to last; creates nothing.
    // Touching a centre plane with the maximum is still the lower side.
    std::vector<std::uint32_t> pathTo(const Box& box) const {
        std::vector<std::uint32_t> path;
        std::uint32_t index = 0;
        Vector3<S> ctr = center;
        S h = halfSize;
        for (int level = 0; level + 1 < this->depth; ++level) {
            unsigned octant = 0;
            bool straddles = false;
            for (int a = 0; a < 3 && !straddles; ++a) {
                if (ctr[a] >= box.max[a])
                    continue;
                if (ctr[a] <= box.min[a])
                    octant |= 1u << a;
                else
                    straddles = true;
            }
            if (straddles)
                break;
            path.push_back(index);
            ctr = Node::getChildCenter(ctr, h, octant);
            h /= 2;
            index = 8 * index + octant + 1;
        }
        path.push_back(index);
        return path;
    }

    void collect(std::uint32_t index, int level, std::vector<std::uint32_t>& out) const {
        const Node* node = this->findNode(index);
        if (node == nullptr || node->count == 0)
            return;
        out.push_back(index);
        if (level + 1 >= this->depth)
            return;
        for (std::uint32_t o = 0; o < 8; ++o)
            collect(8 * index + o + 1, level + 1, out);
    }

    void query_(std::uint32_t index, int level, const Vector3<S>& ctr, S h, const Box& q,
                std::vector<std::uint32_t>& out) const {
        for (int a = 0; a < 3; ++a)
            if (ctr[a] + h < q.min[a] || q.max[a] < ctr[a] - h)
                return;
        const Node* node = this->findNode(index);
        if (node == nullptr)
            return;
        if (!node->entries.empty())
            out.push_back(index);
        if (level + 1 >= this->depth)
            return;
        for (std::uint32_t o = 0; o < 8; ++o) {
            const std::uint32_t child = 8 * index + o + 1;
            const Node* c = this->findNode(child);
            if (c != nullptr && c->count != 0)
                query_(child, level + 1, Node::getChildCenter(ctr, h, o), h / 2, q, out);
        }
    }

    CNull nullV;
    CAdder adderV;
    CRemover removerV;
    Vector3<S> center;
    S halfSize;
};

} // namespace util

#pragma once

// Header-only so that the codecs library can instantiate it too: a weight-balanced R-tree over
// boxes in the ground plane (x-z; y is up). Nodes are bounded by the summed weight of their
// children instead of a child count.

#include <cfloat>
#include <cstdint>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace util {

class IBBox {
public:
    virtual ~IBBox() = default;
};

template <typename S> struct BasicBoundingBox {
    S minX = FLT_MAX, minY = FLT_MAX, minZ = FLT_MAX;
    S maxX = -FLT_MAX, maxY = -FLT_MAX, maxZ = -FLT_MAX;
};

// Single-precision box; areas and enlargements count x and z only. They are computed in double
// so that wide boxes do not overflow to infinity.
class AABBox : public IBBox, public BasicBoundingBox<float> {
public:
    AABBox() = default;
    AABBox(float x0, float y0, float z0, float x1, float y1, float z1) {
        minX = x0, minY = y0, minZ = z0;
        maxX = x1, maxY = y1, maxZ = z1;
    }

    virtual bool equals(const AABBox& o) const {
        return minX == o.minX && minY == o.minY && minZ == o.minZ && maxX == o.maxX && maxY == o.maxY && maxZ == o.maxZ;
    }
    virtual void unite(const AABBox& o) {
        minX = min(minX, o.minX), minY = min(minY, o.minY), minZ = min(minZ, o.minZ);
        maxX = max(maxX, o.maxX), maxY = max(maxY, o.maxY), maxZ = max(maxZ, o.maxZ);
    }
    virtual double getArea() const { return (static_cast<double>(maxZ) - minZ) * (static_cast<double>(maxX) - minX); }
    virtual bool contains(const AABBox& o) const {
        return minX <= o.minX && o.maxX <= maxX && minY <= o.minY && o.maxY <= maxY && minZ <= o.minZ && o.maxZ <= maxZ;
    }
    virtual double getEnlargement(const AABBox& o) const {
        AABBox u = *this;
        u.unite(o);
        return u.getArea() - getArea();
    }

private:
    static float min(float a, float b) { return b < a ? b : a; }
    static float max(float a, float b) { return a < b ? b : a; }
};

template <typename Box> class INode;

// What a node holds: another node or a leaf entry.
template <typename Box> class IEntry {
public:
    virtual ~IEntry() = default;
    virtual bool is(const IEntry* other) const { return other == this; }
    virtual void setParent(INode<Box>* parent) = 0;
    virtual std::int32_t getHeight() const = 0;
    virtual std::int64_t getWeight() const = 0;
    virtual const Box& getBox() const = 0;
};

template <typename Box> class INode : public IEntry<Box> {
public:
    using Child = std::unique_ptr<IEntry<Box>>;
    virtual void addChild(Child child) = 0;
    // Destroys the first child that is x; nothing when none is.
    virtual void removeChild(const IEntry<Box>* x) = 0;
    virtual std::vector<Child>& childList() = 0;
    virtual std::vector<IEntry<Box>*> getChildren() const = 0;
    virtual std::int64_t getLoad() const = 0;
    virtual INode* getParent() const = 0;
    // Invalidates the cached box and load of this node and its ancestors.
    virtual void markDirty() = 0;

protected:
    virtual void parentChanged() {}
};

template <typename Box> class SimpleEntry : public IEntry<Box> {
public:
    explicit SimpleEntry(const Box& box) : box(box) {}
    void setParent(INode<Box>*) override {}
    std::int32_t getHeight() const override { return 0; }
    const Box& getBox() const override { return box; }

private:
    Box box;
};

// A node caches its box and its load until it or a descendant changes.
template <typename Box> class SimpleNode : public INode<Box> {
public:
    using Child = typename INode<Box>::Child;

    void setParent(INode<Box>* p) override {
        parent = p;
        this->parentChanged();
    }
    INode<Box>* getParent() const override { return parent; }
    // Leaves (whose children are entries) have height 1.
    std::int32_t getHeight() const override { return children.empty() ? 1 : children.front()->getHeight() + 1; }
    std::int64_t getLoad() const override {
        if (loadDirty) {
            load = 0;
            for (const Child& c : children)
                load += c->getWeight();
            loadDirty = false;
        }
        return load;
    }
    // Its weight as a child of its parent.
    std::int64_t getWeight() const override { return getLoad() >> 2; }
    const Box& getBox() const override {
        if (boxDirty) {
            box = Box();
            for (const Child& c : children)
                box.unite(c->getBox());
            boxDirty = false;
        }
        return box;
    }
    void addChild(Child child) override {
        child->setParent(this);
        children.push_back(std::move(child));
        markDirty();
    }
    void removeChild(const IEntry<Box>* x) override {
        for (auto it = children.begin(); it != children.end(); ++it)
            if ((*it)->is(x)) {
                children.erase(it);
                markDirty();
                return;
            }
    }
    std::vector<Child>& childList() override { return children; }
    std::vector<IEntry<Box>*> getChildren() const override {
        std::vector<IEntry<Box>*> out;
        out.reserve(children.size());
        for (const Child& c : children)
            out.push_back(c.get());
        return out;
    }
    void markDirty() override {
        for (SimpleNode* n = this; n != nullptr; n = static_cast<SimpleNode*>(n->parent)) {
            n->boxDirty = true;
            n->loadDirty = true;
        }
    }

private:
    INode<Box>* parent = nullptr;
    std::vector<Child> children;
    mutable bool boxDirty = true;
    mutable bool loadDirty = true;
    mutable Box box;
    mutable std::int64_t load = 0;
};

// Insertion descends by least ground-plane enlargement; an overflowing node (load above the
// maximum weight) is split quadratically by weight and the split climbs towards the root.
template <typename Node, typename Entry, typename Box> class RTree {
public:
    using Child = typename INode<Box>::Child;

    RTree(std::int64_t minWeight, std::int64_t maxWeight)
        : root(std::make_unique<Node>()), minWeight(minWeight), maxWeight(maxWeight) {}
    virtual ~RTree() = default;

    virtual std::unique_ptr<Node> createNode() { return std::make_unique<Node>(); }

    // The node of the given height (or the lowest one above it) that takes the item. Among
    // equal enlargements the first child wins; when no enlargement is finite the first child
    // is taken, so the descent always ends.
    virtual INode<Box>* chooseSubtree(const IEntry<Box>& item, std::int32_t level) {
        INode<Box>* node = root.get();
        while (node->getHeight() > level) {
            const auto& children = node->childList();
            INode<Box>* chosen = nullptr;
            double best = FLT_MAX;
            for (const Child& c : children) {
                const double e = c->getBox().getEnlargement(item.getBox());
                if (e < best) {
                    best = e;
                    chosen = static_cast<INode<Box>*>(c.get());
                }
            }
            node = chosen != nullptr ? chosen : static_cast<INode<Box>*>(children.front().get());
        }
        return node;
    }

    INode<Box>* findLeafOf(const IEntry<Box>& entry) { return findLeaf(entry); }
    virtual INode<Box>* findLeaf(const IEntry<Box>& entry) { return findLeafBelow(root.get(), entry); }

    // level 0 for entries, a node's height for nodes.
    virtual void insert(Child item, std::int32_t level) {
        INode<Box>* n = chooseSubtree(*item, level + 1);
        if (n->getLoad() + item->getWeight() > getMaxWeight())
            split(n, std::move(item));
        else
            n->addChild(std::move(item));
        splitOverloadedAncestors(n);
    }

    virtual std::int64_t getMinWeight() const { return minWeight; }
    virtual std::int64_t getMaxWeight() const { return maxWeight; }

    Node& getRoot() { return *root; }

protected:
    std::unique_ptr<Node> root;

private:
    static double waste(const Box& a, const Box& b) {
        Box u = a;
        u.unite(b);
        const double w = u.getArea() - a.getArea() - b.getArea();
        return w > 0 ? w : 0;
    }

    INode<Box>* findLeafBelow(INode<Box>* node, const IEntry<Box>& entry) {
        if (node->getHeight() == 1) {
            for (const Child& c : node->childList())
                if (c->is(&entry))
                    return node;
            return nullptr;
        }
        for (const Child& c : node->childList())
            if (c->getBox().contains(entry.getBox()))
                if (INode<Box>* found = findLeafBelow(static_cast<INode<Box>*>(c.get()), entry))
                    return found;
        return nullptr;
    }

    // The remaining child (index) with the strongest preference and whether it goes to a.
    static std::pair<std::size_t, bool> pickNext(const std::vector<Child>& list, const INode<Box>& a,
                                                 const INode<Box>& b) {
        std::size_t picked = list.size();
        bool toA = false;
        double best = -1;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (!list[i])
                continue;
            const double ea = a.getBox().getEnlargement(list[i]->getBox());
            const double eb = b.getBox().getEnlargement(list[i]->getBox());
            const double d = ea > eb ? ea - eb : eb - ea;
            if (d > best) {
                best = d;
                picked = i;
                toA = ea < eb;
            }
        }
        return {picked, toA};
    }

    void split(INode<Box>* n, Child item) {
        std::vector<Child> list = std::move(n->childList());
        n->childList().clear();
        n->markDirty();
        list.push_back(std::move(item));
        std::size_t si = 0, sj = 1;
        double worst = -1;
        for (std::size_t i = 0; i < list.size(); ++i)
            for (std::size_t j = i + 1; j < list.size(); ++j) {
                const double w = waste(list[i]->getBox(), list[j]->getBox());
                if (w > worst) {
                    worst = w;
                    si = i, sj = j;
                }
            }
        std::unique_ptr<Node> second = createNode();
        INode<Box>* n2 = second.get();
        n->addChild(std::move(list[si]));
        n2->addChild(std::move(list[sj]));
        std::int64_t remaining = 0;
        for (const Child& c : list)
            if (c)
                remaining += c->getWeight();
        if (remaining != 0) {
            auto [picked, toA] = pickNext(list, *n, *n2);
            std::int64_t d = list[picked]->getWeight();
            for (;;) {
                remaining -= d;
                if (n->getLoad() + remaining < getMinWeight() || n2->getLoad() + remaining < getMinWeight())
                    break;
                (toA ? n : n2)->addChild(std::move(list[picked]));
                if (remaining == 0)
                    break;
                std::tie(picked, toA) = pickNext(list, *n, *n2);
                d = list[picked]->getWeight();
            }
        }
        INode<Box>* smaller = n->getLoad() < n2->getLoad() ? n : n2;
        for (Child& c : list)
            if (c)
                smaller->addChild(std::move(c));
        adjustTree(n, std::move(second));
    }

    // A child's weight grows with its subtree, so an insertion raises the loads of all nodes
    // above it without their acceptance test: an ancestor pushed over the maximum weight is
    // split with one of its own children, so that no load stays above it.
    void splitOverloadedAncestors(INode<Box>* start) {
        for (INode<Box>* a = start; a != nullptr;) {
            if (a->getLoad() > getMaxWeight() && a->childList().size() >= 2) {
                Child last = std::move(a->childList().back());
                a->childList().pop_back();
                a->markDirty();
                split(a, std::move(last));
            }
            a = a->getParent();
        }
    }

    void adjustTree(INode<Box>* n, std::unique_ptr<Node> n2) {
        if (n != root.get()) {
            INode<Box>* p = n->getParent();
            if (p->getLoad() + n2->getWeight() > getMaxWeight())
                split(p, std::move(n2));
            else
                p->addChild(std::move(n2));
            return;
        }
        std::unique_ptr<Node> newRoot = createNode();
        newRoot->addChild(std::move(root));
        newRoot->addChild(std::move(n2));
        root = std::move(newRoot);
    }

    std::int64_t minWeight;
    std::int64_t maxWeight;
};

} // namespace util

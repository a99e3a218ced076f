#include "generate/ShapeTree.h"
#include "ChunkRunnerOnThreads.h"
#include "generate/ShapeTreeDerivation.h"
#include "generate/TreeNumbering.h"
#include "shape/ShapeSlabs.h"
#include "generate/ThreadedExecutor.h"
#include "util/RuntimeErrorST.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <limits>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace {

std::unique_ptr<ShapeTree> makeTree() {
    Shape initial;
    initial.random.seed = 77;
    initial.ruleIndex = 3;
    return std::make_unique<ShapeTree>(nullptr, initial);
}

Shape* addChild(ShapeTree& tree, Shape* parent, std::int32_t ruleIndex = 1) {
    auto* child = new Shape(*parent, true);
    child->ruleIndex = ruleIndex;
    tree.addShape(parent, child);
    return child;
}

std::vector<Shape*> walk(const ShapeTree& tree, bool breadthFirst) {
    std::vector<Shape*> out;
    CollectBFShapesVisitor bf(&out);
    CollectDFShapesVisitor df(&out);
    if (breadthFirst)
        tree.visitBreadthFirst(bf);
    else
        tree.visitDepthFirst(df);
    return out;
}

std::shared_ptr<moxx::LumoError> error(const wchar_t* text) {
    return std::make_shared<moxx::LumoError>(0, -1, -1, text);
}

} // namespace

TEST(ShapeTree, FreshTreeHoldsTheQueuedRoot) {
    auto tree = makeTree();
    EXPECT_EQ(tree->nextId, 2);
    ASSERT_NE(tree->root, nullptr);
    EXPECT_EQ(tree->root->id, 1);
    EXPECT_EQ(tree->root->depth, 0);
    EXPECT_EQ(tree->root->derivationState, Shape::DERIVATION_PENDING);
    // A plain copy: seed kept, state reset to it, rule index copied.
    EXPECT_EQ(tree->root->random.seed, 77);
    EXPECT_EQ(tree->root->random.state, 77);
    EXPECT_EQ(tree->widthPerDepth, std::vector<std::int32_t>({1}));
    EXPECT_EQ(tree->maxWidth, 1);
    ASSERT_EQ(tree->queued.size(), 1u);
    EXPECT_EQ(tree->queued.front(), tree->root);
    EXPECT_EQ(tree->getShape(1), tree->root);
}

TEST(ShapeTree, ChildrenGetIdsAndWidthCounts) {
    auto tree = makeTree();
    Shape* a = addChild(*tree, tree->root);
    Shape* b = addChild(*tree, tree->root);
    Shape* c = addChild(*tree, tree->root);
    EXPECT_EQ(std::vector<std::int32_t>({a->id, b->id, c->id}), std::vector<std::int32_t>({2, 3, 4}));
    EXPECT_EQ(tree->widthPerDepth, std::vector<std::int32_t>({1, 3}));
    EXPECT_EQ(tree->maxWidth, 3);
    EXPECT_EQ(a->parent, tree->root);
    EXPECT_EQ(a->depth, 1);
    EXPECT_EQ(tree->root->children, std::vector<Shape*>({a, b, c}));
}

TEST(ShapeTree, RemovedShapeLeavesItsIdAndWidthBehind) {
    auto tree = makeTree();
    Shape* a = addChild(*tree, tree->root);
    Shape* b = addChild(*tree, tree->root);
    const std::int32_t removedId = a->id;
    tree->removeShape(a);
    EXPECT_EQ(tree->getShape(removedId), nullptr);
    EXPECT_EQ(tree->root->children, std::vector<Shape*>({b}));
    EXPECT_EQ(tree->widthPerDepth, std::vector<std::int32_t>({1, 2}));
    Shape* c = addChild(*tree, tree->root);
    EXPECT_EQ(c->id, 4);
}

TEST(ShapeTree, IdsRunOut) {
    auto tree = makeTree();
    tree->nextId = std::numeric_limits<std::int32_t>::max();
    auto extra = std::make_unique<Shape>(*tree->root, true);
    try {
        tree->setIdAndAddToMap(extra.get());
        FAIL() << "no failure";
    } catch (const util::RuntimeErrorST& e) {
        EXPECT_STREQ(e.what(), "ShapeTree::setIdAndAddToMap() : ran out of ids!");
    }
    EXPECT_EQ(extra->id, 0);
    EXPECT_EQ(tree->shapesById.size(), 2u);
}

// Threads take the chunks whose shapes they made first: with the subtrees made on the threads
// that number them (chains of uneven length, each ending in two children), the ids are still the
// serial ones.
TEST(ShapeTree, ChunkedNumberingGivesTheSerialIdsWhereverTheShapesWereMade) {
    util::ThreadedExecutor executor(3);
    const auto build = [&](ShapeTree& tree, bool onThreads) {
        std::vector<Shape*> tops;
        for (int i = 0; i < 600; ++i)
            tops.push_back(addChild(tree, tree.root));
        std::vector<std::vector<Shape*>> made(tops.size());
        const auto make = [&](std::size_t i) {
            for (std::size_t k = 0; k < i % 7 + 2; ++k)
                made[i].push_back(new Shape(*tops[i], true));
        };
        if (onThreads)
            util::forEachIndex(executor, tops.size(), make);
        else
            for (std::size_t i = 0; i < tops.size(); ++i)
                make(i);
        std::vector<Shape*> all = tops;
        for (std::size_t i = 0; i < tops.size(); ++i) {
            Shape* parent = tops[i];
            for (std::size_t k = 0; k < made[i].size(); ++k) {
                tree.addShape(parent, made[i][k]);
                all.push_back(made[i][k]);
                if (k + 2 < made[i].size())
                    parent = made[i][k];
            }
        }
        return all;
    };
    auto serial = makeTree();
    const std::vector<Shape*> serialShapes = build(*serial, false);
    serial->finalizeIds();
    auto chunked = makeTree();
    const std::vector<Shape*> chunkedShapes = build(*chunked, true);
    chunked->finalizeIds([&](std::size_t count, const std::function<void(std::size_t)>& work) {
        util::forEachIndex(executor, count, work);
    });
    ASSERT_EQ(chunked->shapesById.size(), serial->shapesById.size());
    for (std::size_t i = 0; i < serialShapes.size(); ++i) {
        ASSERT_EQ(chunkedShapes[i]->id, serialShapes[i]->id) << i;
        ASSERT_EQ(chunked->getShape(chunkedShapes[i]->id), chunkedShapes[i]) << i;
    }
}

TEST(ShapeTree, ChunkedNumberingGivesTheSerialIds) {
    // A level wide enough to be cut into chunks, under it subtrees of uneven size and depth
    // (none, a few children, chains down to twelve levels), and an occluder shape.
    const auto build = [](ShapeTree& tree) {
        std::vector<Shape*> made;
        Shape* wide = addChild(tree, tree.root);
        for (int i = 0; i < 700; ++i) {
            Shape* top = addChild(tree, i % 2 == 0 ? wide : tree.root);
            made.push_back(top);
            for (int k = 0; k < (i * 7) % 5; ++k) {
                Shape* below = addChild(tree, top);
                made.push_back(below);
                for (int d = 0; d < (i + k) % 13; ++d)
                    made.push_back(below = addChild(tree, below));
            }
        }
        auto* occluder = new Shape(*made[5], true);
        tree.addOccluderShape(made[5], occluder, nullptr);
        made.push_back(occluder);
        return made;
    };
    auto serial = makeTree();
    const std::vector<Shape*> serialShapes = build(*serial);
    serial->finalizeIds();
    auto chunked = makeTree();
    const std::vector<Shape*> chunkedShapes = build(*chunked);
    std::size_t calls = 0;
    chunked->finalizeIds(shapetreetest::chunksOnThreads(4, calls));

    EXPECT_GE(calls, 2u);
    ASSERT_EQ(chunked->shapesById.size(), serial->shapesById.size());
    for (std::size_t i = 0; i < serialShapes.size(); ++i) {
        ASSERT_EQ(chunkedShapes[i]->id, serialShapes[i]->id) << i;
        ASSERT_EQ(chunked->getShape(chunkedShapes[i]->id), chunkedShapes[i]) << i;
    }
    const std::vector<Shape*> order = walk(*chunked, true);
    for (std::size_t i = 0; i < order.size(); ++i)
        ASSERT_EQ(order[i]->id, static_cast<std::int32_t>(i + 1)) << i;
}

TEST(ShapeTree, FinalizeNumbersBreadthFirstThenOccluders) {
    auto tree = makeTree();
    // Ids in derivation order: A 2, C 3 (child of A), B 4, an occluder of C 5.
    Shape* a = addChild(*tree, tree->root);
    Shape* c = addChild(*tree, a);
    Shape* b = addChild(*tree, tree->root);
    auto* occluder = new Shape(*c, true);
    auto labels = std::make_shared<ShapeTree::OccluderLabelSet>(
        ShapeTree::OccluderLabelSet{std::make_shared<const std::wstring>(L"wall")});
    tree->addOccluderShape(c, occluder, labels);
    tree->addErrors(c->id, {error(L"on C")});
    tree->setPrint(b->id, L"print of B");
    tree->intraOcclusionShapeIds.insert(c->id);
    ASSERT_EQ(occluder->id, 5);
    ASSERT_EQ(b->id, 4);

    tree->finalizeIds();
    EXPECT_EQ(tree->root->id, 1);
    EXPECT_EQ(a->id, 2);
    EXPECT_EQ(b->id, 3);
    EXPECT_EQ(c->id, 4);
    EXPECT_EQ(occluder->id, 5);
    for (Shape* s : {tree->root, a, b, c, occluder})
        EXPECT_EQ(tree->getShape(s->id), s);
    EXPECT_EQ(tree->errors.ids, std::set<std::int32_t>({4}));
    EXPECT_EQ(tree->errors.find(c)->at(0)->getMessage(), L"on C");
    EXPECT_EQ(tree->prints.ids, std::set<std::int32_t>({3}));
    EXPECT_EQ(tree->intraOcclusionShapeIds, std::set<std::int32_t>({4}));
    ASSERT_EQ(tree->occluderLabels.count(5), 1u);
    EXPECT_EQ(tree->occluderLabels.at(5), labels);
    // Occluder shapes are not in the walks.
    EXPECT_EQ(walk(*tree, true), std::vector<Shape*>({tree->root, a, b, c}));
}

TEST(ShapeTree, WalksInBreadthAndDepthOrder) {
    auto tree = makeTree();
    Shape* a = addChild(*tree, tree->root);
    Shape* b = addChild(*tree, tree->root);
    Shape* a1 = addChild(*tree, a);
    Shape* a2 = addChild(*tree, a);
    Shape* b1 = addChild(*tree, b);
    EXPECT_EQ(walk(*tree, true), std::vector<Shape*>({tree->root, a, b, a1, a2, b1}));
    EXPECT_EQ(walk(*tree, false), std::vector<Shape*>({tree->root, a, a1, a2, b, b1}));
}

TEST(ShapeTree, SelectedShapesWalk) {
    auto tree = makeTree();
    Shape* a = addChild(*tree, tree->root);
    Shape* b = addChild(*tree, tree->root);
    Shape* gone = addChild(*tree, tree->root);
    const std::int32_t goneId = gone->id;
    tree->removeShape(gone);
    const std::int32_t size = static_cast<std::int32_t>(tree->shapesById.size());

    CollectSelectedShapesVisitor visitor;
    std::vector<Shape*> out;
    tree->visitSelectedShapes(visitor, {0, a->id}, out);
    EXPECT_EQ(out, std::vector<Shape*>({a}));
    EXPECT_EQ(visitor.output, nullptr);

    for (std::int32_t bad : {size, -1, goneId}) {
        out.clear();
        try {
            tree->visitSelectedShapes(visitor, {b->id, bad, a->id}, out);
            FAIL() << bad;
        } catch (const util::RuntimeErrorST& e) {
            EXPECT_EQ(std::string(e.what()), "ShapeTree::visitSelectedShapes : illegal id " + std::to_string(bad));
        }
        // What was visited before the bad id stays.
        EXPECT_EQ(out, std::vector<Shape*>({b}));
        EXPECT_EQ(visitor.output, nullptr);
    }
}

TEST(ShapeTree, KeepTopmostIntraOcclusionShapes) {
    auto tree = makeTree();
    Shape* a = addChild(*tree, tree->root);     // 2
    Shape* other = addChild(*tree, tree->root); // 3
    Shape* a1 = addChild(*tree, a);             // 4
    Shape* a11 = addChild(*tree, a1);           // 5
    tree->intraOcclusionShapeIds = {a->id, other->id, a11->id};
    tree->keepTopmostIntraOcclusionShapes();
    EXPECT_EQ(tree->intraOcclusionShapeIds, std::set<std::int32_t>({2, 3}));
}

TEST(ShapeTree, RemovedShapesTakeDataAndOccludersAndLeavesKeepTheirOrder) {
    auto tree = makeTree();
    Shape* a = addChild(*tree, tree->root);
    Shape* b = addChild(*tree, tree->root);
    std::vector<Shape*> made;
    for (int i = 0; i < 6; ++i)
        made.push_back(addChild(*tree, i % 2 == 0 ? a : b));
    // Leaves in an order unrelated to their addresses.
    std::vector<Shape*> order = {made[5], made[0], made[3], made[2], made[4], made[1]};
    for (Shape* leaf : order) {
        leaf->derivationState = Shape::DERIVATION_LEAF;
        tree->leaves.push_back(leaf);
    }
    tree->addErrors(made[0]->id, {error(L"e")});
    tree->setFloatReports(made[0]->id, {{std::make_shared<const std::wstring>(L"k"), 1.0}});
    auto* occluderOfRemoved = new Shape(*made[0], true);
    auto* occluderKept = new Shape(*made[1], true);
    tree->addOccluderShape(made[0], occluderOfRemoved, nullptr);
    tree->addOccluderShape(made[1], occluderKept, nullptr);
    const std::int32_t occluderId = occluderOfRemoved->id;
    const std::int32_t removedId = made[0]->id;
    const std::int32_t widthBefore = tree->maxWidth;

    // The caller unlinks first.
    for (Shape* s : {made[0], made[2], made[4]})
        a->children.erase(std::find(a->children.begin(), a->children.end(), s));
    tree->removeShapes({made[0], made[2], made[4]});

    EXPECT_EQ(tree->leaves, std::vector<Shape*>({made[5], made[3], made[1]}));
    EXPECT_TRUE(tree->errors.ids.empty());
    EXPECT_TRUE(tree->errors.entries.empty());
    EXPECT_TRUE(tree->floatReports.ids.empty());
    EXPECT_EQ(tree->getShape(removedId), nullptr);
    EXPECT_EQ(tree->getShape(occluderId), nullptr);
    EXPECT_EQ(tree->occluderShapes, std::vector<Shape*>({occluderKept}));
    EXPECT_EQ(tree->widthPerDepth, std::vector<std::int32_t>({1, 2, 3}));
    EXPECT_EQ(tree->maxWidth, widthBefore);
}

TEST(ShapeTree, SubtreesGoAndTheirRootsWaitAgain) {
    auto tree = makeTree();
    Shape* a = addChild(*tree, tree->root);
    Shape* keep = addChild(*tree, tree->root);
    Shape* a1 = addChild(*tree, a);
    Shape* a11 = addChild(*tree, a1);
    a11->derivationState = Shape::DERIVATION_LEAF;
    keep->derivationState = Shape::DERIVATION_LEAF;
    tree->leaves = {a11, keep};
    a->derivationState = Shape::DERIVATION_DERIVED;
    tree->setPrint(a->id, L"first pass");
    auto* occluder = new Shape(*a, true);
    tree->addOccluderShape(a, occluder, nullptr);
    tree->intraOcclusionShapeIds.insert(a->id);
    const std::int32_t ids[] = {a1->id, a11->id, occluder->id};
    tree->queued.clear();

    tree->removeSubtrees({a});
    tree->requeueForRederive(a);

    for (std::int32_t id : ids)
        EXPECT_EQ(tree->getShape(id), nullptr) << id;
    EXPECT_TRUE(a->children.empty());
    EXPECT_EQ(tree->leaves, std::vector<Shape*>({keep}));
    EXPECT_TRUE(tree->prints.ids.empty());
    EXPECT_TRUE(tree->occluderShapes.empty());
    EXPECT_TRUE(tree->intraOcclusionShapeIds.empty());
    EXPECT_EQ(a->derivationState, Shape::DERIVATION_PENDING);
    EXPECT_EQ(std::vector<Shape*>(tree->queued.begin(), tree->queued.end()), std::vector<Shape*>({a}));
    EXPECT_EQ(walk(*tree, true), std::vector<Shape*>({tree->root, a, keep}));
}

TEST(ShapeTree, ShapePathCountsChildIndicesFromTheRoot) {
    auto tree = makeTree();
    Shape* a = addChild(*tree, tree->root);
    Shape* b = addChild(*tree, tree->root);
    Shape* b0 = addChild(*tree, b);
    Shape* b1 = addChild(*tree, b);
    std::vector<std::int32_t> path{9, 9};
    computeShapePath(b1, path);
    EXPECT_EQ(path, std::vector<std::int32_t>({0, 1, 1}));
    computeShapePath(a, path);
    EXPECT_EQ(path, std::vector<std::int32_t>({0, 0}));
    computeShapePath(tree->root, path);
    EXPECT_EQ(path, std::vector<std::int32_t>({0}));
    computeShapePath(nullptr, path);
    EXPECT_TRUE(path.empty());
    // A shape its parent does not list gets the list's size.
    b->children.erase(b->children.begin());
    computeShapePath(b0, path);
    EXPECT_EQ(path, std::vector<std::int32_t>({0, 1, 1}));
}

// The workers free a large tree heap by heap, the heaps read off a sample of the shapes: shapes of
// a heap no sample falls on (made on another thread, between the sampled places) are freed too.
TEST(ShapeTree, FreeOnWorkersReachesHeapsTheSamplesMiss) {
    if (!shapeslabs::pooled())
        GTEST_SKIP() << "shapes take plain blocks";
    util::ThreadedExecutor executor(3);
    const std::size_t slabsBefore = shapeslabs::liveSlabs();
    auto tree = makeTree();
    Shape* first = addChild(*tree, tree->root);
    // Ids 3 to 5, made on a thread of their own, which then ends.
    std::vector<Shape*> foreign;
    std::thread([&] {
        for (int i = 0; i < 3; ++i)
            foreign.push_back(new Shape(*first, true));
    }).join();
    for (Shape* shape : foreign)
        tree->addShape(tree->root, shape);
    for (int i = 0; i < 5000; ++i)
        addChild(*tree, tree->root);
    constexpr unsigned HEAP_BITS = 26;
    if ((reinterpret_cast<std::uintptr_t>(foreign[0]) >> HEAP_BITS) == (reinterpret_cast<std::uintptr_t>(first) >> HEAP_BITS))
        GTEST_SKIP() << "the other thread's shapes came from this thread's heap";
    freeShapesOn(executor, *tree);
    EXPECT_TRUE(tree->shapesById.empty());
    // What stays is at most the slab this thread cuts from.
    EXPECT_LE(shapeslabs::liveSlabs(), slabsBefore + 1);
    EXPECT_TRUE(executor.isClear());
}

// One heap holds most of a large tree (it is freed in ranges, by several threads), another a
// little: every shape goes exactly once, whatever the number of threads that free: each shape
// holds a share of one set, which counts them.
TEST(ShapeTree, FreeOnWorkersDeletesEveryShapeOnce) {
    if (!shapeslabs::pooled())
        GTEST_SKIP() << "shapes take plain blocks";
    for (std::size_t workers : {1u, 3u, 8u}) {
        util::ThreadedExecutor executor(workers);
        const std::size_t slabsBefore = shapeslabs::liveSlabs();
        auto tree = makeTree();
        Shape* first = addChild(*tree, tree->root);
        const auto counted = std::make_shared<const AttributeStore::AttrIndexSet>();
        first->attrIndexSet = counted;
        for (int i = 0; i < 30000; ++i)
            addChild(*tree, i % 3 == 0 ? first : tree->root);
        std::vector<Shape*> foreign;
        std::thread([&] {
            for (int i = 0; i < 2000; ++i)
                foreign.push_back(new Shape(*first, true));
        }).join();
        for (Shape* shape : foreign)
            tree->addShape(first, shape);
        // first and every shape made after it share the set.
        ASSERT_EQ(counted.use_count(), 1 + 1 + 30000 / 3 + 2000) << workers;
        freeShapesOn(executor, *tree);
        EXPECT_EQ(counted.use_count(), 1) << workers;
        EXPECT_TRUE(tree->shapesById.empty()) << workers;
        EXPECT_LE(shapeslabs::liveSlabs(), slabsBefore + 1) << workers;
        EXPECT_TRUE(executor.isClear()) << workers;
    }
}

namespace {

// Runs a function on the executor's worker while the calling thread waits.
class OnWorker final : public util::ThreadedExecutor::Command {
public:
    explicit OnWorker(std::function<void()> work) : work(std::move(work)) {}
    bool execute() override {
        work();
        return true;
    }

private:
    std::function<void()> work;
};

class Nothing final : public util::ThreadedExecutor::Command {
public:
    bool execute() override { return true; }
};

void runOnWorker(util::ThreadedExecutor& executor, std::function<void()> work) {
    OnWorker there(std::move(work));
    Nothing here;
    executor.runAlongside(here, {&there}, {nullptr});
    if (there.failure)
        std::rethrow_exception(there.failure);
}

} // namespace

// Each thread of the free deletes the shapes in the slabs it took to cut from. A slab the worker
// emptied for the calling thread is the worker's to cut from next, and both still list it: the
// shapes the worker made in it go once, and so does every other shape.
TEST(ShapeTree, FreeOnWorkersDeletesShapesOfSlabsThatChangedHandsOnce) {
    if (!shapeslabs::pooled())
        GTEST_SKIP() << "shapes take plain blocks";
    util::ThreadedExecutor executor(1);
    const std::size_t slabsBefore = shapeslabs::liveSlabs();
    const auto counted = std::make_shared<const AttributeStore::AttrIndexSet>();
    auto tree = makeTree();
    tree->root->attrIndexSet = counted;
    // About thirty slabs on this thread, emptied on the worker, which keeps them.
    std::vector<std::unique_ptr<Shape>> batch;
    std::set<const void*> batchSlabs;
    for (int i = 0; i < 6000; ++i) {
        batch.push_back(std::make_unique<Shape>());
        batchSlabs.insert(shapeslabs::cuttingSlab());
    }
    std::make_unique<Shape>()->id = 0; // from here on, this thread cuts from a slab of its own
    std::set<const void*> madeThere;
    runOnWorker(executor, [&] {
        batch.clear();
        for (int i = 0; i < 6000; ++i) {
            addChild(*tree, tree->root);
            madeThere.insert(shapeslabs::cuttingSlab());
        }
    });
    for (int i = 0; i < 6000; ++i)
        addChild(*tree, tree->root);
    std::size_t reused = 0;
    for (const void* slab : madeThere)
        reused += batchSlabs.count(slab);
    ASSERT_GT(reused, 0u) << "the worker cut from none of the slabs it emptied";
    ASSERT_EQ(counted.use_count(), 1 + 1 + 12000);
    freeShapesOn(executor, *tree);
    EXPECT_EQ(counted.use_count(), 1);
    EXPECT_TRUE(tree->shapesById.empty());
    EXPECT_LE(shapeslabs::liveSlabs(), slabsBefore + 2);
    EXPECT_TRUE(executor.isClear());
}

// A large tree whose every sampled entry of the id table was removed: the free finds no heap in
// the samples and still deletes every shape once.
TEST(ShapeTree, FreeOnWorkersDeletesAllWhenNoSampleFallsOnAShape) {
    util::ThreadedExecutor executor(3);
    auto tree = makeTree();
    Shape* first = addChild(*tree, tree->root);
    const auto counted = std::make_shared<const AttributeStore::AttrIndexSet>();
    first->attrIndexSet = counted;
    for (int i = 0; i < 6000; ++i)
        addChild(*tree, first);
    for (std::size_t id = 0; id < tree->shapesById.size(); id += 64)
        if (Shape* shape = tree->shapesById[id])
            tree->removeShape(shape);
    const long held = counted.use_count();
    ASSERT_GT(held, 5000);
    freeShapesOn(executor, *tree);
    EXPECT_EQ(counted.use_count(), 1);
    EXPECT_TRUE(tree->shapesById.empty());
    EXPECT_TRUE(executor.isClear());
}

// The chunked numbering makes the table's entries ahead up to the size it is told to expect,
// within the table's room: told too little, too much, or with less room, it still gives the
// serial order.
TEST(ShapeTree, ChunkedNumberingTakesAnyExpectedSize) {
    auto tree = makeTree();
    for (int i = 0; i < 300; ++i) {
        Shape* top = addChild(*tree, tree->root);
        for (int k = 0; k < i % 4; ++k)
            addChild(*tree, top);
    }
    std::vector<Shape*> serial;
    numberBreadthFirst(tree->root, serial);
    const std::size_t size = serial.size();
    const std::vector<std::pair<std::size_t, std::size_t>> cases = {
        // room, expected size
        {size, 0}, {size, size / 2}, {size, size}, {2 * size, 2 * size}, {size / 2, size}};
    for (const auto& [room, expected] : cases) {
        std::vector<Shape*> order;
        order.reserve(room);
        std::size_t calls = 0;
        numberBreadthFirst(tree->root, order, shapetreetest::chunksOnThreads(3, calls), expected);
        EXPECT_EQ(calls, 2u) << room << " " << expected;
        EXPECT_EQ(order, serial) << room << " " << expected;
        for (std::size_t i = 0; i < order.size(); ++i)
            ASSERT_EQ(order[i]->id, static_cast<std::int32_t>(i)) << room << " " << expected;
    }
}

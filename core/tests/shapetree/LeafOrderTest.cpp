// Leaves come out in the order of the runs that made them, whatever the worker count.
#include "../derivation/DerivationTestSupport.h"
#include "ChunkRunnerOnThreads.h"

#include "generate/ShapeTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

Shape* successor(ShapeTree& tree, Shape* parent, std::int32_t ruleIndex) {
    auto* child = new Shape(*parent, true);
    child->ruleIndex = ruleIndex;
    tree.addShape(parent, child);
    return child;
}

std::vector<std::int32_t> leafIds(const ShapeTree& tree) {
    std::vector<std::int32_t> ids;
    for (const Shape* leaf : tree.leaves)
        ids.push_back(leaf->id);
    return ids;
}

// Two trees that build makes, one numbered on this thread and one in chunks on 4 threads; check
// sees both and how often the chunk runner was called.
void numberSerialAndChunked(const std::function<void(ShapeTree&)>& build,
                            const std::function<void(const ShapeTree&, const ShapeTree&, std::size_t)>& check) {
    Shape initial;
    initial.ruleIndex = 3;
    ShapeTree serial(nullptr, initial);
    build(serial);
    serial.finalizeIds();

    ShapeTree chunked(nullptr, initial);
    build(chunked);
    std::size_t chunkCalls = 0;
    chunked.finalizeIds(shapetreetest::chunksOnThreads(4, chunkCalls));
    check(serial, chunked, chunkCalls);
}

} // namespace

TEST(LeafOrder, FailedAndUnknownRuleLeavesCountAsTheirOwnRunCopiesAsTheirParents) {
    Shape initial;
    initial.ruleIndex = 3;
    ShapeTree tree(nullptr, initial);
    // root -> A (rule 1), B (rule 1); A -> A1 (rule 1, fails), A2 (rule 2, sound, no successors);
    // B -> B1 (rule 1, fails), B2 (rule 9, unknown); A2's working copy C is a leaf.
    Shape* a = successor(tree, tree.root, 1);
    Shape* b = successor(tree, tree.root, 1);
    Shape* a1 = successor(tree, a, 1);
    Shape* a2 = successor(tree, a, 2);
    Shape* b1 = successor(tree, b, 1);
    Shape* b2 = successor(tree, b, 9);
    auto* c = new Shape(*a2, false);
    tree.addShape(a2, c);
    tree.addErrors(a1->id, {std::make_shared<moxx::LumoError>(0, 1, -1, L"failed")});
    tree.addErrors(b1->id, {std::make_shared<moxx::LumoError>(0, 1, -1, L"failed")});
    tree.leaves = {b2, c, b1, a1};

    tree.finalizeIds();
    // Final ids: A1 4, A2 5, B1 6, B2 7, C 8. Runs: A1 (4), A2 (5, made C), B1 (6), B2 (7).
    ASSERT_EQ(c->id, 8);
    EXPECT_EQ(tree.leaves, (std::vector<Shape*>{a1, c, b1, b2}));
}

TEST(LeafOrder, SameLeafOrderWithoutAndWithWorkers) {
    testsupport::RuleRunner runner(derivtest::fanOutFile(4, 12));
    const std::string lot = "Lot()V";
    util::ThreadedExecutor serial(0);
    const auto reference = derivtest::derive(runner, serial, lot);
    const std::vector<std::int32_t> expected = leafIds(*reference);
    ASSERT_GT(expected.size(), 100u);
    // Fail (id 14, after Lot's twelve Part successors) fails and is its own leaf; every other
    // leaf is the working copy of a deeper Part run, so Fail's leaf comes first.
    EXPECT_EQ(expected.front(), 14);
    for (int attempt = 0; attempt < 3; ++attempt) {
        util::ThreadedExecutor workers(4);
        const auto tree = derivtest::derive(runner, workers, lot);
        EXPECT_EQ(leafIds(*tree), expected) << attempt;
    }
}

// 3,000 runs that each left four working copies: 12,000 leaves, enough for the chunked sort,
// handed in out of order: scrambled (sorted in pieces) or as blocks in order, each block taken
// in turn from the front or the back (merged as they lie, in parts of key ranges). Equal makers
// test the stability: block bounds split them.
TEST(LeafOrder, LargeLeavesOutOfOrderSortTheSameOnSeveralThreads) {
    using Arrange = std::function<void(std::vector<Shape*>&)>;
    const auto inBlocks = [](std::size_t count) {
        return [count](std::vector<Shape*>& leaves) {
            std::vector<Shape*> blocks;
            const std::size_t block = leaves.size() / count + 1;
            for (std::size_t b = 0; b * block < leaves.size(); ++b) {
                // Alternate blocks from the back: every block boundary is a descent.
                const std::size_t first = b % 2 == 0 ? b / 2 * block : leaves.size() - (b / 2 + 1) * block;
                const std::size_t last = std::min(first + block, leaves.size());
                blocks.insert(blocks.end(), leaves.begin() + static_cast<std::ptrdiff_t>(first),
                              leaves.begin() + static_cast<std::ptrdiff_t>(last));
            }
            blocks.resize(leaves.size());
            leaves = blocks;
        };
    };
    const std::vector<std::pair<const char*, Arrange>> arrangements = {
        {"scrambled",
         [](std::vector<Shape*>& leaves) {
             std::mt19937 random(7);
             std::shuffle(leaves.begin(), leaves.end(), random);
         }},
        {"seven blocks", inBlocks(7)},
        {"a hundred blocks", inBlocks(100)},
    };
    for (const auto& [name, arrange] : arrangements) {
        const auto build = [&](ShapeTree& tree) {
            std::vector<Shape*> leaves;
            for (int p = 0; p < 3000; ++p) {
                Shape* parent = successor(tree, tree.root, 1);
                for (int k = 0; k < 4; ++k) {
                    auto* copy = new Shape(*parent, false);
                    tree.addShape(parent, copy);
                    leaves.push_back(copy);
                }
            }
            arrange(leaves);
            tree.leaves = leaves;
        };
        numberSerialAndChunked(build, [&](const ShapeTree& serial, const ShapeTree& chunked, std::size_t chunkCalls) {
            ASSERT_EQ(serial.leaves.size(), 12000u) << name;
            EXPECT_EQ(leafIds(chunked), leafIds(serial)) << name;
            // Numbering, keys, merge passes and the write-back each went through the runner.
            EXPECT_GE(chunkCalls, 4u) << name;
            for (std::size_t i = 1; i < chunked.leaves.size(); ++i)
                ASSERT_LE(chunked.leaves[i - 1]->parent->id, chunked.leaves[i]->parent->id) << name << " " << i;
        });
    }
}

// 9,000 runs that each left one working copy, a stretch of them reversed: every key in the stretch
// falls below the one before it, whichever piece of the keys a thread takes starts there, and
// there are few enough falls for the runs in order to be merged as they lie.
TEST(LeafOrder, LargeLeavesWithAReversedStretchSortTheSameOnSeveralThreads) {
    const auto build = [](ShapeTree& tree) {
        std::vector<Shape*> leaves;
        for (int p = 0; p < 9000; ++p) {
            Shape* parent = successor(tree, tree.root, 1);
            auto* copy = new Shape(*parent, false);
            tree.addShape(parent, copy);
            leaves.push_back(copy);
        }
        std::reverse(leaves.begin() + 450, leaves.begin() + 650);
        tree.leaves = leaves;
    };
    numberSerialAndChunked(build, [](const ShapeTree& serial, const ShapeTree& chunked, std::size_t) {
        EXPECT_EQ(leafIds(chunked), leafIds(serial));
        for (std::size_t i = 1; i < chunked.leaves.size(); ++i)
            ASSERT_LT(chunked.leaves[i - 1]->parent->id, chunked.leaves[i]->parent->id) << i;
    });
}

// Leaves in the leaf state, as a derivation leaves them, found by the chunked numbering: failed
// and unknown-rule leaves (their own makers) and working copies, above the wide level, on it (one
// of a maker above it) and on several levels below, the leaf list scrambled. Where a maker has two
// leaves, the order among them is the list's: those leaves keep the sort of the list, on the
// threads (more than 8,192 leaves).
TEST(LeafOrder, LeavesFoundWhileNumberingInChunksComeInTheOrderOfTheSort) {
    const auto leaf = [](ShapeTree& tree, Shape* shape, std::vector<Shape*>& leaves, bool fails) {
        shape->derivationState = Shape::DERIVATION_LEAF;
        if (fails)
            tree.addErrors(shape->id, {std::make_shared<moxx::LumoError>(0, shape->ruleIndex, -1, L"failed")});
        leaves.push_back(shape);
    };
    const auto copyOf = [&](ShapeTree& tree, Shape* maker, std::vector<Shape*>& leaves) {
        auto* copy = new Shape(*maker, false);
        tree.addShape(maker, copy);
        leaf(tree, copy, leaves, false);
    };
    for (const bool twoCopies : {false, true}) {
        const auto build = [&](ShapeTree& tree) {
            std::vector<Shape*> leaves;
            leaf(tree, successor(tree, tree.root, 1), leaves, true);
            copyOf(tree, successor(tree, tree.root, 2), leaves); // a copy on the wide level
            Shape* wide = successor(tree, tree.root, 1);
            for (int i = 0; i < 6000; ++i) {
                Shape* part = successor(tree, wide, i % 7 == 0 ? 9 : 1);
                if (i % 7 == 0) {
                    leaf(tree, part, leaves, false); // unknown rule
                } else if (i % 7 == 1) {
                    leaf(tree, part, leaves, true);
                } else if (i % 7 == 2) {
                    copyOf(tree, part, leaves);
                    if (twoCopies && i == 100)
                        copyOf(tree, part, leaves);
                } else {
                    for (int k = 0; k < 1 + i % 4; ++k) {
                        Shape* below = successor(tree, part, 1);
                        if (k == 1)
                            leaf(tree, below, leaves, true);
                        else
                            copyOf(tree, below, leaves);
                    }
                }
            }
            std::mt19937 random(11);
            std::shuffle(leaves.begin(), leaves.end(), random);
            tree.leaves = leaves;
        };
        numberSerialAndChunked(build, [&](const ShapeTree& serial, const ShapeTree& chunked, std::size_t chunkCalls) {
            ASSERT_GT(serial.leaves.size(), 8192u) << twoCopies;
            // The numbering's two passes, then the sort's own unless the numbering found the order.
            EXPECT_EQ(chunkCalls > 2, twoCopies);
            EXPECT_EQ(leafIds(chunked), leafIds(serial)) << twoCopies;
            // The root is 1: the failed leaf below it first, then the copy of the root's second child.
            EXPECT_EQ(chunked.leaves[0]->id, 2) << twoCopies;
            EXPECT_EQ(chunked.leaves[1]->parent->id, 3) << twoCopies;
        });
    }
}

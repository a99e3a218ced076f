// Wide trees derived as whole subtrees on the workers: the tree must be the one that single runs
// without workers give, whatever the cut into pieces.
#include "DerivationTestSupport.h"

#include "vm/EnvironmentSettings.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace derivtest;
using testsupport::RuleRunner;

namespace {

const std::string LOT = "Lot()V", PART = "Part(D)V", LEAF = "Leaf()V", FAIL = "Fail()V";

const std::string PRINT_SEED = "    invokestatic builtin:seedian()D\n    invokestatic builtin:print(D)D\n    pop2\n";
const std::string LABEL_PART = "    ldc \"part\"\n    invokestatic builtin:label(Ljava/lang/String;)V\n";

// Lot makes 70 leaves beside one Part(0), a "NIL" shape and a failing run: the first wave is
// wide. Part(d) makes a labelled occluder copy and, below 9, three Part(d + 1) and a "NIL" shape,
// so the one Part subtree (29,524 runs) lies in one piece of the cut and the other threads take
// halves of its queue, siblings with their "NIL" shape apart, where pieces reach a level before
// others have finished the one above.
std::string lopsidedFile() {
    std::string lot;
    for (int i = 0; i < 70; ++i)
        lot += successor(LEAF);
    lot += successor(PART, "    dconst_0\n", 1) + nilSuccessor() + successor(FAIL);
    std::string part = LABEL_PART + "    dload_0\n    ldc2_w 9.0\n    dcmpl\n    ifge leaf\n";
    for (int k = 0; k < 3; ++k)
        part += successor(PART, "    dload_0\n    dconst_1\n    dadd\n", 1);
    part += nilSuccessor() + "  leaf:\n" + PRINT_SEED;
    const std::string fail = "    iconst_1\n    invokestatic builtin:_$createShape()V\n";
    return ruleFile({LOT, PART, LEAF, FAIL}, method("Lot", "()V", lot) + method("Part", "(D)V", part) +
                                                 method("Leaf", "()V", PRINT_SEED) + method("Fail", "()V", fail));
}

std::vector<std::int32_t> leafOrder(const ShapeTree& tree) {
    std::vector<std::int32_t> ids;
    for (const Shape* leaf : tree.leaves)
        ids.push_back(leaf->id);
    return ids;
}

// Occluder shapes in id order with the ids of their makers.
std::vector<std::pair<std::int32_t, std::int32_t>> occluders(const ShapeTree& tree) {
    std::vector<std::pair<std::int32_t, std::int32_t>> out;
    for (const Shape* occluder : tree.occluderShapes)
        out.emplace_back(occluder->id, occluder->parent->id);
    return out;
}

std::unique_ptr<ShapeTree> deriveOn(RuleRunner& runner, std::size_t workers) {
    util::ThreadedExecutor executor(workers);
    auto tree = derive(runner, executor, LOT);
    EXPECT_TRUE(executor.isClear()) << workers;
    return tree;
}

TEST(SubtreeRound, LopsidedTreeComesOutAsWithoutWorkers) {
    RuleRunner runner(lopsidedFile());
    const auto reference = deriveOn(runner, 0);
    const Snapshot expected = snapshot(*reference);
    ASSERT_EQ(expected.errors.size(), 1u); // the failing run
    ASSERT_EQ(reference->occluderShapes.size(), 29524u);
    for (std::size_t workers : {1u, 4u, 15u}) {
        const auto tree = deriveOn(runner, workers);
        EXPECT_TRUE(snapshot(*tree) == expected) << workers;
        EXPECT_EQ(leafOrder(*tree), leafOrder(*reference)) << workers;
        EXPECT_EQ(occluders(*tree), occluders(*reference)) << workers;
        EXPECT_EQ(tree->occluderLabels.size(), reference->occluderLabels.size()) << workers;
        EXPECT_EQ(tree->maxWidth, reference->maxWidth) << workers;
        EXPECT_EQ(tree->nextId, reference->nextId) << workers;
    }
}

// Tree keys read a run's path through its parents' child lists, from which "NIL" shapes leave: with
// one Part subtree spread over every thread by halves of its queue, siblings and their "NIL"
// shape in different pieces, each run still sees the key of a run in queue order.
TEST(SubtreeRound, TreeKeysOfASubtreeSplitBetweenThreadsAreThoseWithoutWorkers) {
    const std::string KEY = "    invokestatic builtin:getTreeKey()Ljava/lang/String;\n"
                            "    invokestatic builtin:print(Ljava/lang/String;)Ljava/lang/String;\n    pop\n";
    std::string lot;
    for (int i = 0; i < 70; ++i)
        lot += successor(LEAF);
    lot += successor(PART, "    dconst_0\n", 1) + nilSuccessor();
    std::string part = KEY + "    dload_0\n    ldc2_w 7.0\n    dcmpl\n    ifge leaf\n";
    for (int k = 0; k < 3; ++k)
        part += nilSuccessor() + successor(PART, "    dload_0\n    dconst_1\n    dadd\n", 1);
    part += "  leaf:\n";
    RuleRunner runner(ruleFile({LOT, PART, LEAF}, method("Lot", "()V", lot) + method("Part", "(D)V", part) +
                                                      method("Leaf", "()V", KEY)));
    const Snapshot expected = snapshot(*deriveOn(runner, 0));
    ASSERT_EQ(expected.prints.size(), 70u + 3280u);
    for (std::size_t workers : {4u, 15u})
        EXPECT_TRUE(snapshot(*deriveOn(runner, workers)) == expected) << workers;
}

// Limits passed inside a round end the derivation with their record and a sound tree: every
// queued shape derived without children, ids dense and breadth-first.
TEST(SubtreeRound, LimitsPassedInARoundAbortWithTheirRecord) {
    struct Case {
        std::int32_t depth, width;
        std::wstring text;
    };
    for (const Case& c : {Case{5, 100000, L"Maximum derivation depth reached (5), aborting generate()!"},
                          Case{1024, 2000, L"Maximum derivation width reached (2000), aborting derivation!"}}) {
        EnvironmentSettings settings;
        settings.maxDerivationDepth = c.depth;
        settings.maxDerivationWidth = c.width;
        RuleRunner runner(lopsidedFile(), settings);
        util::ThreadedExecutor executor(4);
        const auto tree = derive(runner, executor, LOT);
        std::size_t records = 0;
        for (const auto& [shape, list] : tree->errors.entries)
            for (const auto& e : list)
                records += e->getMessage() == c.text;
        EXPECT_GE(records, 1u) << c.depth;
        EXPECT_LE(tree->widthPerDepth.size(), static_cast<std::size_t>(c.depth) + 1);
        const std::size_t firstOccluder = tree->shapesById.size() - tree->occluderShapes.size();
        for (std::size_t id = 1; id < tree->shapesById.size(); ++id) {
            const Shape* s = tree->shapesById[id];
            ASSERT_NE(s, nullptr) << id;
            EXPECT_EQ(s->id, static_cast<std::int32_t>(id));
            if (id < firstOccluder) {
                EXPECT_NE(s->derivationState, Shape::DERIVATION_PENDING) << id;
            }
        }
        EXPECT_TRUE(executor.isClear());
    }
}

// The thread that drove a round cut short by a limit (shapes left in its pieces, records in them)
// drives the next one as if none had run before.
TEST(SubtreeRound, RoundAfterOneCutShortComesOutAsWithoutWorkers) {
    RuleRunner runner(lopsidedFile());
    const auto reference = deriveOn(runner, 0);
    EnvironmentSettings narrow;
    narrow.maxDerivationWidth = 2000;
    RuleRunner cutShort(lopsidedFile(), narrow);
    util::ThreadedExecutor executor(4);
    ASSERT_FALSE(derive(cutShort, executor, LOT)->errors.entries.empty());
    const auto tree = derive(runner, executor, LOT);
    EXPECT_TRUE(snapshot(*tree) == snapshot(*reference));
    EXPECT_EQ(leafOrder(*tree), leafOrder(*reference));
    EXPECT_EQ(occluders(*tree), occluders(*reference));
    EXPECT_TRUE(executor.isClear());
}

// A lot of 200 strips, each strip of 50 leaves: no run passes the width limit alone, the strips
// together do. Every thread sees the width after each run, as the single runs without workers
// do, so past the limit each thread finishes at most the run it is in: with a limit the threads'
// held-back counts cannot reach (1000), and with one they reach only once the counts near it.
TEST(SubtreeRound, EveryThreadStopsWithinOneRunOfThePassedWidth) {
    constexpr int STRIPS = 200, PIECES = 50;
    const std::string STRIP = "Strip()V";
    std::string lot, strip;
    for (int i = 0; i < STRIPS; ++i)
        lot += successor(STRIP);
    for (int i = 0; i < PIECES; ++i)
        strip += successor(LEAF);
    for (const std::int32_t width : {1000, 6000}) {
        EnvironmentSettings settings;
        settings.maxDerivationWidth = width;
        RuleRunner runner(ruleFile({LOT, STRIP, LEAF}, method("Lot", "()V", lot) + method("Strip", "()V", strip) +
                                                           method("Leaf", "()V", "")),
                          settings);
        const std::wstring text =
            L"Maximum derivation width reached (" + std::to_wstring(width) + L"), aborting derivation!";
        for (std::size_t workers : {0u, 1u, 4u}) {
            const auto tree = deriveOn(runner, workers);
            std::size_t records = 0, others = 0;
            for (const auto& [shape, list] : tree->errors.entries)
                for (const auto& e : list)
                    (e->getMessage() == text ? records : others) += 1;
            EXPECT_GE(records, 1u) << width << " " << workers;
            EXPECT_EQ(others, 0u) << width << " " << workers;
            ASSERT_GE(tree->widthPerDepth.size(), 3u) << width << " " << workers;
            EXPECT_GT(tree->widthPerDepth[2], width) << width << " " << workers;
            EXPECT_LE(tree->widthPerDepth[2], width + static_cast<std::int32_t>(workers + 1) * PIECES)
                << width << " " << workers;
        }
    }
}

// Rules that read shape ids see the ids of single runs: their trees keep away from rounds, where
// shapes made get their ids only with the final numbering.
TEST(SubtreeRound, RulesReadingIdsGetTheIdsOfSingleRuns) {
    const std::string MID = "Mid()V";
    std::string lot;
    for (int i = 0; i < 80; ++i)
        lot += successor(MID);
    const std::string leaf = "    invokestatic builtin:uid()D\n    invokestatic builtin:print(D)D\n    pop2\n";
    RuleRunner runner(ruleFile({LOT, MID, LEAF}, method("Lot", "()V", lot) + method("Mid", "()V", successor(LEAF)) +
                                                     method("Leaf", "()V", leaf)));
    const Snapshot expected = snapshot(*deriveOn(runner, 0));
    std::set<std::wstring> distinct;
    for (const auto& [id, text] : expected.prints)
        distinct.insert(text);
    ASSERT_EQ(distinct.size(), 80u);
    EXPECT_TRUE(snapshot(*deriveOn(runner, 1)) == expected);
}

} // namespace

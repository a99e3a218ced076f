#include "DerivationTestSupport.h"

#include "generate/MergeRun.h"
#include "generate/ProcRunCmd.h"
#include "shape/ShapeSlabs.h"
#include "testsupport/CapturingLogHandler.h"
#include "util/RuntimeErrorST.h"
#include "vm/DerivationContext.h"
#include "vm/EnvironmentSettings.h"
#include "vm/Processor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

using namespace derivtest;
using testsupport::RuleRunner;

namespace {

const std::string LOT = "Lot()V", PART = "Part(D)V", FAIL = "Fail()V", LEAF = "Leaf()V";

std::vector<std::int32_t> idsOf(const std::vector<Shape*>& shapes) {
    std::vector<std::int32_t> ids;
    for (const Shape* s : shapes)
        ids.push_back(s->id);
    return ids;
}

const ShapeTree::LumoErrors* errorsOf(const ShapeTree& tree, std::int32_t id) {
    return tree.errors.find(tree.getShape(id));
}

EnvironmentSettings withLimits(std::int32_t depth, std::int32_t width) {
    EnvironmentSettings settings;
    settings.maxDerivationDepth = depth;
    settings.maxDerivationWidth = width;
    return settings;
}

} // namespace

TEST(Derivation, RuleWithoutSuccessorsLeavesItsWorkingCopy) {
    RuleRunner runner(ruleFile({"Lot()V"}, method("Lot", "()V", "")));
    util::ThreadedExecutor executor(0);
    auto tree = derive(runner, executor, LOT);
    ASSERT_EQ(tree->shapesById.size(), 3u);
    EXPECT_EQ(tree->root->id, 1);
    EXPECT_EQ(tree->root->derivationState, Shape::DERIVATION_DERIVED);
    ASSERT_EQ(tree->root->children.size(), 1u);
    const Shape* leaf = tree->root->children[0];
    EXPECT_EQ(leaf->id, 2);
    EXPECT_EQ(leaf->derivationState, Shape::DERIVATION_LEAF);
    EXPECT_EQ(idsOf(tree->leaves), std::vector<std::int32_t>({2}));
    EXPECT_TRUE(executor.isClear());
}

TEST(Derivation, NilSuccessorIsCountedThenDropped) {
    const std::string lot = nilSuccessor() + successor(LEAF);
    RuleRunner runner(ruleFile({"Lot()V", "Leaf()V"}, method("Lot", "()V", lot) + method("Leaf", "()V", "")));
    util::ThreadedExecutor executor(0);
    auto tree = derive(runner, executor, LOT);
    // Root, the Leaf successor and its working copy; the dropped one still counts at depth 1.
    EXPECT_EQ(tree->shapesById.size(), 4u);
    EXPECT_EQ(tree->widthPerDepth, std::vector<std::int32_t>({1, 2, 1}));
    ASSERT_EQ(tree->root->children.size(), 1u);
    EXPECT_EQ(tree->root->children[0]->ruleIndex, ruleIndexOf(runner, LEAF));
    EXPECT_EQ(idsOf(tree->leaves), std::vector<std::int32_t>({3}));
}

TEST(Derivation, LeavesComeFirstInFirstOutWithoutWorkers) {
    RuleRunner runner(fanOutFile(3, 4));
    util::ThreadedExecutor executor(0);
    auto tree = derive(runner, executor, LOT);
    // Runs in queue order make leaves in breadth-first order: ascending final ids.
    const auto ids = idsOf(tree->leaves);
    ASSERT_FALSE(ids.empty());
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    std::vector<std::int32_t> byState;
    for (const Shape* s : tree->shapesById)
        if (s != nullptr && s->derivationState == Shape::DERIVATION_LEAF)
            byState.push_back(s->id);
    EXPECT_EQ(ids, byState);
}

TEST(Derivation, FailedRunBecomesALeafWithItsRecord) {
    testsupport::CapturingLogHandler log;
    RuleRunner runner(fanOutFile(1, 2));
    util::ThreadedExecutor executor(0);
    auto tree = derive(runner, executor, LOT);
    const Shape* failed = nullptr;
    for (const Shape* s : tree->root->children)
        if (s->ruleIndex == ruleIndexOf(runner, FAIL))
            failed = s;
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->derivationState, Shape::DERIVATION_LEAF);
    EXPECT_TRUE(failed->children.empty());
    EXPECT_NE(std::find(tree->leaves.begin(), tree->leaves.end(), failed), tree->leaves.end());
    const auto* errors = errorsOf(*tree, failed->id);
    ASSERT_NE(errors, nullptr);
    const moxx::LumoError& record = *errors->back();
    EXPECT_EQ(record.getLevel(), 0);
    EXPECT_EQ(record.getMethodId(), ruleIndexOf(runner, FAIL));
    EXPECT_EQ(record.getPC(), -1);
    const std::wstring& text = record.getMessage();
    EXPECT_EQ(text.rfind(L"Generation failed: '", 0), 0u) << text;
    const std::wstring tail = L"'. Adding shape to leaves. Error code: -1.";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    // The rest is derived: the two Part subtrees have their leaves.
    EXPECT_EQ(tree->leaves.size(), 1u + 3u + 1u);
    bool runFailed = false, dumped = false;
    for (const auto& entry : log.entries()) {
        runFailed |=
            entry.level == mox::LOG_ERROR && entry.message == L"ShapeTree::generate() : Processor.run() failed.";
        dumped |= entry.level == mox::LOG_ERROR && entry.message.rfind(L"SPU Dump:\nProcessor:", 0) == 0;
    }
    EXPECT_TRUE(runFailed);
    EXPECT_TRUE(dumped);
}

TEST(Derivation, DepthLimitStopsOnTheShapeThatWentTooDeep) {
    const std::string rec = successor("Rec()V");
    RuleRunner runner(ruleFile({"Rec()V"}, method("Rec", "()V", rec)), withLimits(2, 100000));
    util::ThreadedExecutor executor(0);
    testsupport::CapturingLogHandler log;
    auto tree = derive(runner, executor, "Rec()V");
    const auto logged = log.entries();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].level, mox::LOG_WARNING);
    EXPECT_NE(logged[0].message.find(L"): Maximum derivation depth reached (2), aborting generate()!"),
              std::wstring::npos);
    // Root (depth 0) and its successor (1) ran; the successor's successor made depth 2.
    ASSERT_EQ(tree->shapesById.size(), 4u);
    const Shape* deepest = tree->getShape(3);
    EXPECT_EQ(deepest->depth, 2);
    EXPECT_EQ(deepest->derivationState, Shape::DERIVATION_DERIVED);
    EXPECT_TRUE(deepest->children.empty());
    const auto* errors = errorsOf(*tree, 2);
    ASSERT_NE(errors, nullptr);
    EXPECT_EQ(errors->back()->getMessage(), L"Maximum derivation depth reached (2), aborting generate()!");
    EXPECT_EQ(errorsOf(*tree, 1), nullptr);
    EXPECT_TRUE(tree->leaves.empty());
}

TEST(Derivation, WidthLimitStopsBeforeTheSuccessorsRun) {
    std::string lot;
    for (int i = 0; i < 4; ++i)
        lot += successor(LEAF);
    RuleRunner runner(ruleFile({"Lot()V", "Leaf()V"}, method("Lot", "()V", lot) + method("Leaf", "()V", "")),
                      withLimits(1024, 3));
    util::ThreadedExecutor executor(0);
    testsupport::CapturingLogHandler log;
    auto tree = derive(runner, executor, LOT);
    const auto* errors = errorsOf(*tree, 1);
    ASSERT_NE(errors, nullptr);
    EXPECT_EQ(errors->back()->getMessage(), L"Maximum derivation width reached (3), aborting derivation!");
    // A host without the error encoder still hears of the cut-short model.
    const auto logged = log.entries();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].level, mox::LOG_WARNING);
    EXPECT_NE(logged[0].message.find(L"): Maximum derivation width reached (3), aborting derivation!"),
              std::wstring::npos);
    ASSERT_EQ(tree->root->children.size(), 4u);
    for (const Shape* s : tree->root->children) {
        EXPECT_EQ(s->derivationState, Shape::DERIVATION_DERIVED);
        EXPECT_TRUE(s->children.empty());
    }
    EXPECT_TRUE(tree->leaves.empty());
}

TEST(Derivation, AbortedQueueDropsNilShapesAndKeepsTheOthers) {
    const std::string lot = successor(LEAF) + nilSuccessor() + successor(LEAF) + successor(LEAF);
    RuleRunner runner(ruleFile({"Lot()V", "Leaf()V"}, method("Lot", "()V", lot) + method("Leaf", "()V", "")),
                      withLimits(1024, 3));
    util::ThreadedExecutor executor(0);
    auto tree = derive(runner, executor, LOT);
    EXPECT_EQ(tree->root->children.size(), 3u);
    for (const Shape* s : tree->root->children)
        EXPECT_EQ(s->ruleIndex, ruleIndexOf(runner, LEAF));
}

TEST(Derivation, FinishedRunSeam) {
    RuleRunner runner(fanOutFile(1, 1));
    ShapeTree tree(runner.context, runner.shape);
    Shape* f = tree.popQueued();
    f->ruleIndex = ruleIndexOf(runner, LOT);
    const RuleMethodTable methods(*runner.lbc);

    // Unknown rule: the shape is a leaf, nothing else is taken.
    Processor unknown(runner.context);
    unknown.unknownRule = true;
    unknown.printOutput = L"ignored";
    mergeFinishedRun(tree, unknown, f, methods);
    EXPECT_EQ(f->derivationState, Shape::DERIVATION_LEAF);
    EXPECT_EQ(tree.leaves, std::vector<Shape*>({f}));
    EXPECT_TRUE(tree.prints.ids.empty());

    // A failed run keeps the run's own errors in front of the failure record.
    tree.leaves.clear();
    Processor failed(runner.context);
    failed.error = -1;
    failed.errorText = L"broken";
    failed.lumoErrors.push_back(std::make_shared<moxx::LumoError>(1, f->ruleIndex, 7, L"a warning"));
    mergeFinishedRun(tree, failed, f, methods);
    const auto* errors = tree.errors.find(f);
    ASSERT_NE(errors, nullptr);
    ASSERT_EQ(errors->size(), 2u);
    EXPECT_EQ((*errors)[0]->getMessage(), L"a warning");
    EXPECT_EQ((*errors)[1]->getMessage(), L"Generation failed: 'broken'. Adding shape to leaves. Error code: -1.");

    // Successors with two shapes left on the stack.
    Processor stacked(runner.context);
    stacked.successors.push_back(std::make_unique<Shape>(*f, true));
    stacked.shapeStack.push_back(std::make_unique<Shape>(*f, false));
    stacked.shapeStack.push_back(std::make_unique<Shape>(*f, false));
    try {
        mergeFinishedRun(tree, stacked, f, methods);
        FAIL() << "no failure";
    } catch (const util::RuntimeErrorST& e) {
        EXPECT_STREQ(e.what(), "Shape stack not empty after execution of rule 'Lot', still contains 2 elements!");
    }
    // The successor went into the tree before the check.
    EXPECT_EQ(f->children.size(), 1u);
}

TEST(Derivation, RederivedSubtreeComesOutAgain) {
    RuleRunner runner(fanOutFile(2, 3));
    util::ThreadedExecutor executor(2);
    auto tree = derive(runner, executor, LOT);
    const Snapshot first = snapshot(*tree);
    // Derive one Part subtree again, its own generator moved on meanwhile: every run starts from
    // its seed, so the same subtree comes out.
    Shape* part = tree->root->children[0];
    ASSERT_EQ(part->ruleIndex, ruleIndexOf(runner, PART));
    part->random.state = (part->random.seed + 4711) % 714025;
    DerivationRun run(executor, runner.context, false, false);
    std::vector<std::pair<std::int32_t, bool>> switches;
    ASSERT_TRUE(rederiveWithIntraOcclusion(run, *tree, {part}, [&](std::int32_t id, bool on) {
        switches.push_back({id, on});
    }));
    EXPECT_EQ(switches, (std::vector<std::pair<std::int32_t, bool>>{{part->id, false}, {part->id, true}}));
    tree->finalizeIds();
    const Snapshot again = snapshot(*tree);
    EXPECT_EQ(again.shapes, first.shapes);
    EXPECT_EQ(again.leaves, first.leaves);
}

TEST(Derivation, SameTreeForEveryWorkerCount) {
    RuleRunner runner(fanOutFile());
    std::unique_ptr<Snapshot> reference;
    for (std::size_t workers : {0u, 1u, 4u, 15u}) {
        util::ThreadedExecutor executor(workers);
        auto tree = derive(runner, executor, LOT);
        ASSERT_EQ(tree->shapesById.size(), 3238u) << workers;
        const Snapshot s = snapshot(*tree);
        if (!reference) {
            reference = std::make_unique<Snapshot>(s);
            EXPECT_EQ(s.errors.size(), 1u);
            continue;
        }
        EXPECT_TRUE(s.shapes == reference->shapes) << workers;
        EXPECT_TRUE(s.errors == reference->errors) << workers;
        EXPECT_EQ(s.leaves, reference->leaves) << workers;
        EXPECT_EQ(s.widthPerDepth, reference->widthPerDepth) << workers;
        EXPECT_TRUE(executor.isClear());
    }
}

// A tree large enough to be freed in ranges on the workers (with holes where "NIL" shapes left):
// every range must be back before the next derivation, which must see a clear executor and come
// out as before, its leaves (the failed run's one made before the wide waves) in the same order.
TEST(Derivation, FreedTreeLeavesTheExecutorReadyForTheNext) {
    RuleRunner runner(fanOutFile(6));
    const auto leafIds = [](const ShapeTree& tree) {
        std::vector<std::int32_t> ids;
        for (const Shape* leaf : tree.leaves)
            ids.push_back(leaf->id);
        return ids;
    };
    for (std::size_t workers : {0u, 3u, 15u}) {
        util::ThreadedExecutor executor(workers);
        const std::size_t slabsBefore = shapeslabs::liveSlabs();
        auto tree = derive(runner, executor, LOT);
        ASSERT_GT(tree->shapesById.size(), 9000u);
        const Snapshot first = snapshot(*tree);
        const std::vector<std::int32_t> firstLeaves = leafIds(*tree);
        freeShapesOn(executor, *tree);
        // Every shape went back: what stays is at most the slab each thread still cuts from.
        if (shapeslabs::pooled()) {
            EXPECT_LE(shapeslabs::liveSlabs(), slabsBefore + workers + 1) << workers;
        }
        EXPECT_TRUE(tree->shapesById.empty());
        EXPECT_EQ(tree->root, nullptr);
        EXPECT_TRUE(executor.isClear()) << workers;
        auto again = derive(runner, executor, LOT);
        EXPECT_TRUE(snapshot(*again).shapes == first.shapes) << workers;
        EXPECT_EQ(leafIds(*again), firstLeaves) << workers;
    }
}

TEST(Derivation, MergeFailureWaitsForCommandsInFlight) {
    RuleRunner runner(fanOutFile());
    for (std::size_t workers : {4u, 15u}) {
        util::ThreadedExecutor executor(workers);
        int merged = 0;
        auto failAt50 = [&](Shape&) {
            if (++merged == 50)
                throw std::runtime_error("merge failed");
        };
        EXPECT_THROW(derive(runner, executor, LOT, failAt50), std::runtime_error) << workers;
        EXPECT_TRUE(executor.isClear()) << workers;
        // The executor serves the next derivation.
        EXPECT_EQ(derive(runner, executor, LOT)->shapesById.size(), 3238u) << workers;
    }
}

TEST(Derivation, LimitIsCheckedAfterEveryMergedRun) {
    // The root makes three Pair shapes (width 3 at depth 1); each Pair makes two successors at
    // depth 2, so the second and the third merged Pair run find the width limit of 3 passed.
    // Without workers the third never runs after the abort; with workers all three are out
    // together, and each of the two late merges records the limit, however the runs come back.
    const std::string lot = successor("Pair()V") + successor("Pair()V") + successor("Pair()V");
    const std::string pair = successor(LEAF) + successor(LEAF);
    RuleRunner runner(ruleFile({"Lot()V", "Pair()V", "Leaf()V"},
                               method("Lot", "()V", lot) + method("Pair", "()V", pair) + method("Leaf", "()V", "")),
                      withLimits(1024, 3));
    for (std::size_t workers : {0u, 2u}) {
        util::ThreadedExecutor executor(workers);
        auto tree = derive(runner, executor, LOT);
        std::size_t marked = 0;
        for (const Shape* s : tree->root->children)
            if (const auto* errors = tree->errors.find(s))
                marked += static_cast<std::size_t>(std::count_if(errors->begin(), errors->end(), [](const auto& e) {
                    return e->getMessage() == L"Maximum derivation width reached (3), aborting derivation!";
                }));
        EXPECT_EQ(marked, workers == 0 ? 1u : 2u) << workers;
        // Without workers nothing ran after the abort; with workers the first Pair's successors
        // may have been out already.
        if (workers == 0) {
            EXPECT_TRUE(tree->leaves.empty());
        }
    }
}

TEST(Derivation, ReadAttributeNamesFollowDependencies) {
    RuleRunner runner(ruleFile({"Lot()V"}, method("Lot", "()V", "")));
    DerivationContext& context = *runner.context;
    AttributeStore::AttrIndexSetPtr set = runner.shape.attrIndexSet;
    for (const wchar_t* name : {L"height", L"floors", L"base", L"/host/only"})
        set = context.attributeStore.setFloat(set, name, 1.0);
    auto indexOf = [&](const wchar_t* name) {
        auto lock = context.attributeStore.lockShared();
        return context.attributeStore.getAttributeTable().findIndex(name);
    };
    // height was read; its initialiser read floors, whose initialiser read base and a key the
    // rule file does not declare.
    for (const wchar_t* declared : {L"height", L"floors", L"base"})
        runner.lbc->attributeTypes[declared] = 2;
    context.initReadAttributes[indexOf(L"height")] = {indexOf(L"floors")};
    context.initReadAttributes[indexOf(L"floors")] = {indexOf(L"base"), indexOf(L"/host/only")};
    ShapeTree tree(runner.context, runner.shape);
    tree.readAttributes = {indexOf(L"height")};
    std::vector<std::wstring> names{L"stale"};
    tree.getReadAttributeNames(names);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"base", L"floors", L"height"}));

    tree.readAttributes.insert(999);
    try {
        tree.getReadAttributeNames(names);
        FAIL() << "no failure";
    } catch (const util::RuntimeErrorST& e) {
        EXPECT_STREQ(e.what(), "id not found");
    }
}

namespace {

// A rule function whose component pattern names the function itself: every level is a natively
// nested interpretation, far below the level counts' limits when the thread's stack is small.
std::string selfCompFile() {
    const std::string comp =
        "    getstatic enum:CompSelector.f\n"
        "    iconst_0\n"
        "    invokestatic builtin:_$createSplitRoot(I)Lcom/vorn/rx/SplitNode;\n"
        "    dup\n"
        "    getstatic enum:Comp.all\n"
        "    dconst_0\n"
        "    iconst_1\n"
        "    iconst_0\n"
        "    invokestatic builtin:_$createSplitNode(Lcom/vorn/rx/Comp;DZI)Lcom/vorn/rx/SplitNode;\n"
        "    dup\n"
        "    sipush rule:Rec()D\n"
        "    invokestatic builtin:_$addOpSeq(Lcom/vorn/rx/SplitNode;I)V\n"
        "    invokestatic builtin:_$addSplitNode(Lcom/vorn/rx/SplitNode;Lcom/vorn/rx/SplitNode;)V\n"
        "    invokestatic builtin:_$compFloat(Lcom/vorn/rx/CompSelector;Lcom/vorn/rx/SplitNode;)"
        "Lcom/vorn/rx/FloatArray;\n"
        "    pop\n";
    return ruleFile({LOT, "Rec()D"}, method("Lot", "()V", comp) + "method Rec ()D\n  is-rule\n  code\n" + comp +
                                         "    dconst_0\n    dreturn\n  end\nend\n");
}

// The static store stays filled while runs ask for the rule it was filled for, and empties for
// another rule, also for a new rule made after the one it was filled for is gone.
TEST(Derivation, StaticStoreIsKeptOnlyForItsOwnRule) {
    ProcRunCacheContent scratch;
    auto rule = std::make_shared<LBC>();
    bindStaticStore(scratch, rule);
    scratch.staticStore[3] = vm::TypedRef();
    bindStaticStore(scratch, rule);
    EXPECT_EQ(scratch.staticStore.size(), 1u);

    auto other = std::make_shared<LBC>();
    bindStaticStore(scratch, other);
    EXPECT_TRUE(scratch.staticStore.empty());

    scratch.staticStore[3] = vm::TypedRef();
    other.reset();
    auto successor = std::make_shared<LBC>();
    bindStaticStore(scratch, successor);
    EXPECT_TRUE(scratch.staticStore.empty());
}

} // namespace

TEST(Derivation, SelfRecursiveCompOnASmallThreadFailsTheRunNotTheProcess) {
    std::unique_ptr<ShapeTree> tree;
    util::SizedThread small(std::size_t(512) << 10, [&tree] {
        RuleRunner runner(selfCompFile());
        util::ThreadedExecutor executor(0);
        tree = derive(runner, executor, LOT);
    });
    small.join();
    ASSERT_TRUE(tree);
    // The footprint stays as the failed run's leaf, with the rule error on it.
    ASSERT_EQ(tree->leaves.size(), 1u);
    EXPECT_EQ(tree->leaves[0], tree->root);
    const auto* errors = errorsOf(*tree, tree->root->id);
    ASSERT_NE(errors, nullptr);
    EXPECT_NE(errors->back()->getMessage().find(L"Generation failed: 'SPU: native stack exhausted at nested rule "
                                                L"application depth "),
              std::wstring::npos)
        << std::string(errors->back()->getMessage().begin(), errors->back()->getMessage().end());
}

// A thread keeps a finished derivation's machines and scratch for its next derivation: they come
// back bound to the new context, and nothing of the old run (statics, texture edits, output)
// passes over; machines of other tracking flags are not handed out for them.
TEST(Derivation, KeptMachinesAndScratchStartTheNextDerivationEmpty) {
    RuleRunner first(fanOutFile(1, 1)), second(fanOutFile(1, 2));
    const RuleMethodTable firstMethods(*first.lbc), secondMethods(*second.lbc);

    std::vector<std::unique_ptr<ProcRunThreadCache>> caches;
    caches.push_back(takeSpareThreadCache());
    ProcRunCacheContent& content = caches.back()->cache.content;
    bindStaticStore(content, first.lbc);
    content.staticStore[3] = vm::TypedRef();
    content.materialEdits.text.assign(first.shape.material, L"material.colormap", L"a.png");
    content.materialEdits.text.insert(first.shape.material);
    const ProcRunThreadCache* kept = caches.back().get();
    keepSpareThreadCaches(caches);
    EXPECT_TRUE(caches.empty());
    const std::unique_ptr<ProcRunThreadCache> again = takeSpareThreadCache();
    ASSERT_EQ(again.get(), kept);
    EXPECT_TRUE(again->cache.content.staticStore.empty());
    EXPECT_TRUE(again->cache.content.staticStoreRule.expired());
    EXPECT_EQ(again->cache.content.materialEdits.text.size(), 0u);

    std::vector<std::unique_ptr<ProcRunCmd>> commands;
    commands.push_back(takeSpareCommand(first.context, false, false, firstMethods));
    commands.back()->processor->printOutput = L"first";
    commands.back()->processor->error = -1;
    const ProcRunCmd* machine = commands.back().get();
    keepSpareCommands(commands, false, false);
    EXPECT_FALSE(machine->processor->derivationContext); // the old context is let go at once
    const std::unique_ptr<ProcRunCmd> tracking = takeSpareCommand(second.context, true, false, secondMethods);
    EXPECT_NE(tracking.get(), machine);
    const std::unique_ptr<ProcRunCmd> reused = takeSpareCommand(second.context, false, false, secondMethods);
    ASSERT_EQ(reused.get(), machine);
    EXPECT_EQ(reused->processor->derivationContext, second.context);
    EXPECT_EQ(reused->processor->lbc, second.lbc.get());
    EXPECT_TRUE(reused->processor->printOutput.empty());
    EXPECT_EQ(reused->processor->error, 0);
}

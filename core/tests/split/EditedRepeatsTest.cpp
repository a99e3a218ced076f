// Repeat splits with local edits: edited repetitions are unrolled into clones in front of the
// repeat, once each, and the shape stack, the tracker and the random state come back as they were.
#include "SplitTestSupport.h"

#include "builtins/split/ResolveSplitPattern.h"
#include "builtins/split/SSplitNodeLE2.h"
#include "shape/Shape.h"
#include "vm/LocalEdits.h"
#include "vm/SRTracker.h"

#include <gtest/gtest.h>

namespace {

using namespace RX;

// Tests resolveSplitPattern on a processor that stands inside the rule Start with a set of local
// edits. Each test builds an Edited fixture and a pattern, resolves the pattern over a length,
// then compares the resulting tree or its leaf sizes. A null result means that the pattern passed
// in holds the layout, otherwise the returned tree does. Tracker position, stack depth, edit
// suppression and random state are read before the call where a test checks that they come back.
// NoVal returns nothing and serves as a value method that fails.
const char* const RULES = "class R\ncompiler-version 1.16\npool rule:Start()V\npool rule:NoVal()V\n"
                          "method Start ()V\n  is-rule\n  code\n    return\n  end\nend\n"
                          "method NoVal ()V\n  code\n    return\n  end\nend\n";

// A processor inside Start with the local edits (tracker paths below shape 0) of attribute h.
struct Edited {
    // The edits go into the context before the processor is created, because srTracker is already
    // decided at construction: with an empty path list it stays null, hence the test before
    // startRun. The shape goes on the stack before Start is called.
    explicit Edited(const std::vector<std::wstring>& paths) : r(RULES) {
        for (const std::wstring& path : paths) {
            std::wstring attribute;
            LocalEditNode* node = decodeLocalEditKey(r.context->localEdits, LOCAL_EDIT_PREFIX + path, attribute);
            EXPECT_NE(node, nullptr) << std::string(path.begin(), path.end());
            if (node != nullptr)
                node->edits->floats.emplace_back(attribute, 2.0);
        }
        p = std::make_unique<Processor>(r.context);
        p->runShapePath = {0};
        if (p->srTracker)
            p->srTracker->startRun();
        p->shapeStack.push_back(std::make_unique<Shape>(r.shape, false));
        p->call(r.method("Start", "()V"));
    }
    // The runner is declared before the processor, so it is destroyed after it and the context
    // outlives the processor that was built on it.
    testsupport::RuleRunner r;
    std::unique_ptr<Processor> p;
};

// Two parts of 1 repeated (5 times over 10) inside a plain top.
std::shared_ptr<SSplitNode> twoByFive() {
    return splittest::group(false, {splittest::group(true, {splittest::leaf(ABS, 1), splittest::leaf(ABS, 1)})});
}

std::vector<double> sizes(SSplitNode& laidOut) {
    std::vector<SplitLeafRecord> records;
    laidOut.collectLeaves(records, nullptr);
    std::vector<double> out;
    for (const auto& record : records)
        out.push_back(record.size);
    return out;
}

TEST(EditedRepeats, WithoutEditsBelowTheSplitThePlainLayoutStands) {
    Edited none({});
    EXPECT_FALSE(none.p->srTracker);
    auto top = twoByFive();
    EXPECT_EQ(resolveSplitPattern(*none.p, *top, 10), nullptr);
    EXPECT_EQ(sizes(*top), std::vector<double>(10, 1.0));

    Edited elsewhere({L"1;(0;0;0;5);h"}); // another shape's split
    ASSERT_TRUE(elsewhere.p->srTracker);
    const std::size_t depth = elsewhere.p->shapeStack.size();
    auto other = twoByFive();
    // The edit makes the tracker exist, but its path begins at shape 1 while this run is at shape
    // 0. Null therefore comes from finding no edit below this split, not from a missing tracker.
    EXPECT_EQ(resolveSplitPattern(*elsewhere.p, *other, 10), nullptr);
    EXPECT_EQ(sizes(*other), std::vector<double>(10, 1.0));
    EXPECT_EQ(elsewhere.p->shapeStack.size(), depth);
}

// Child indices run on through the repetitions: with two parts, index 5 is 2 * 2 + 1. Repetitions
// 0 to 2 leave the repeat as 3 * 2 = 6 nodes, which together with the repeat make 7 children, and
// 5 - 3 = 2 repetitions stay in it.
TEST(EditedRepeats, AnEditedRepetitionIsUnrolledOnceInFrontOfTheRepeat) {
    Edited e({L"0;(0;0;0;5);h"}); // repetition 2, child 1
    SRTracker& tracker = *e.p->srTracker;
    SRTrackerNode* const start = tracker.current;
    const std::size_t depth = e.p->shapeStack.size();
    auto top = twoByFive();
    const std::shared_ptr<SSplitNode> laidOut = resolveSplitPattern(*e.p, *top, 10);
    ASSERT_NE(laidOut, nullptr);
    auto& root = static_cast<SSplitNodeLE2&>(*laidOut);
    ASSERT_EQ(root.splitChildren().size(), 7u); // 2 x 2 plain clones, the 2 of repetition 2, the repeat
    auto& repeat = static_cast<SSplitNodeLE2&>(*root.splitChildren()[6]);
    EXPECT_TRUE(repeat.repeat);
    EXPECT_TRUE(repeat.rewritten);
    EXPECT_EQ(repeat.repetitions, 2);
    // Each of the six unrolled nodes is mapped to the repeat it was taken from, while the repeat
    // itself has no entry.
    EXPECT_EQ(root.groupMap.size(), 6u);
    for (const auto& [position, node] : root.groupMap)
        EXPECT_EQ(node, &repeat) << position;
    EXPECT_EQ(sizes(root), std::vector<double>(10, 1.0));
    EXPECT_EQ(tracker.current, start);
    EXPECT_EQ(e.p->shapeStack.size(), depth);
    EXPECT_EQ(tracker.suppressEdits, 0);
}

// Five repetitions of two parts use the indices 0 to 9, so index 10 is the first one past the end.
// The result is still a new tree, not null, but the repeat remains its single child.
TEST(EditedRepeats, AnEditBeyondTheLaidOutRepetitionsChangesNothing) {
    Edited e({L"0;(0;0;0;10);h"}); // repetition 5 of 5
    auto top = twoByFive();
    const std::shared_ptr<SSplitNode> laidOut = resolveSplitPattern(*e.p, *top, 10);
    ASSERT_NE(laidOut, nullptr);
    EXPECT_EQ(laidOut->splitChildren().size(), 1u);
    EXPECT_EQ(sizes(*laidOut), std::vector<double>(10, 1.0));
}

// Index 3 is 1 * 2 + 1. Repetition 0 gives two plain clones and repetition 1 two more, so the
// repeat stands fifth and keeps 3 repetitions: 4 + 3 * 2 = 10 leaves.
TEST(EditedRepeats, ARepeatedTopIsWrappedAndUnrolledLikeAnInnerRepeat) {
    Edited e({L"0;(0;0;3);h"}); // the wrapper opens no node: repetition 1, child 1
    auto top = splittest::group(true, {splittest::leaf(ABS, 1), splittest::leaf(ABS, 1)});
    const std::shared_ptr<SSplitNode> laidOut = resolveSplitPattern(*e.p, *top, 10);
    ASSERT_NE(laidOut, nullptr);
    auto& wrapper = static_cast<SSplitNodeLE2&>(*laidOut);
    EXPECT_TRUE(wrapper.isWrapper);
    ASSERT_EQ(wrapper.splitChildren().size(), 5u); // 2 plain clones, the 2 of repetition 1, the repeat
    EXPECT_EQ(sizes(wrapper), std::vector<double>(10, 1.0));
}

TEST(EditedRepeats, EndlessUnrollingStopsAndEveryPathRestoresTheStacks) {
    // The wildcard matches the child of each repetition, so every unrolling step uncovers another
    // edited one.
    Edited e({L"0;(0;0;0;*);h"});
    SRTracker& tracker = *e.p->srTracker;
    SRTrackerNode* const start = tracker.current;
    Shape& current = *e.p->shapeStack.back();
    const std::int32_t state = current.random.state;
    const std::size_t depth = e.p->shapeStack.size();
    auto top = splittest::group(false, {splittest::group(true, {splittest::leaf(ABS, 1)})});
    try {
        resolveSplitPattern(*e.p, *top, 1001); // 1001 repetitions: the 1000th rewrite throws
        ADD_FAILURE() << "the unrolling did not stop";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "resolving locally edited repeat split failed, too many iterations!");
    }
    EXPECT_EQ(e.p->shapeStack.size(), depth);
    EXPECT_EQ(tracker.current, start);
    EXPECT_EQ(tracker.suppressEdits, 0);
    EXPECT_EQ(current.random.state, state);

    // A value method that fails inside a repeat.
    auto failing = std::make_shared<SNLeaf>(ABS, e.r.method("NoVal", "()V").cpIndex, 0.0, false);
    // The first part has a valid value, so the failure comes with the repeat already under way and
    // the tracker and stack have to be unwound from there.
    auto broken = splittest::group(false, {splittest::group(true, {splittest::leaf(ABS, 1), failing})});
    EXPECT_THROW(resolveSplitPattern(*e.p, *broken, 10), std::runtime_error);
    EXPECT_EQ(e.p->shapeStack.size(), depth);
    EXPECT_EQ(tracker.current, start);
    EXPECT_EQ(tracker.suppressEdits, 0);
}

} // namespace

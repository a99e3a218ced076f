// Splits with a split tracker: every laid-out leaf gets the tracker node its successor runs under,
// later repetitions their own unrolled copies, and the tracker ends where it started.
#include "SplitTestSupport.h"

#include "shape/Shape.h"
#include "vm/SRTracker.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Lays out a repeated ABS part of 3 over 10 and looks at the tracker nodes behind the four
// resulting leaves.
TEST(SplitTracking, LaterRepetitionsAndRemaindersGetUnrolledTrackerNodes) {
    using namespace RX;
    testsupport::RuleRunner r("class R\ncompiler-version 1.16\npool rule:Start()V\n"
                              "method Start ()V\n  is-rule\n  code\n    return\n  end\nend\n");
    // The third constructor argument is what gives this processor a tracker; the runner's own
    // processor serves as the untracked side in the next test.
    Processor p(r.context, false, true);
    ASSERT_TRUE(p.srTracker);
    // The test uses call rather than run, so it starts the tracker and pushes the shape itself.
    // The node current after the call is the one that layout and collecting must come back to.
    p.srTracker->startRun();
    p.shapeStack.push_back(std::make_unique<Shape>(r.shape, false));
    p.call(r.method("Start", "()V"));
    SRTracker& tracker = *p.srTracker;
    SRTrackerNode* const start = tracker.current;

    auto part = splittest::leaf(ABS, 3);
    auto top = splittest::group(true, {part});
    top->layOut(p, 10);
    // Laying out descends into nodes for the group and its part, then restores the position.
    EXPECT_EQ(tracker.current, start);
    ASSERT_NE(top->trackerNode, nullptr);
    EXPECT_EQ(top->trackerNode->kind, SRTrackerNode::REPEAT);
    EXPECT_EQ(part->trackerNode->parent, top->trackerNode);

    LeafTrackingContext ctx;
    ctx.processor = &p;
    ctx.tracker = &tracker;
    ctx.shape = p.shapeStack.back().get();
    std::vector<SplitLeafRecord> records;
    top->collectLeaves(records, &ctx);
    ASSERT_EQ(records.size(), 4u); // 3, 3, 3 and the remainder 1
    ASSERT_EQ(ctx.nodes.size(), 4u);
    // The context collects one node and one shape per record, in step with the records; here every
    // leaf belongs to the same current shape.
    EXPECT_EQ(ctx.shapes, std::vector<Shape*>(4, ctx.shape));
    // The first repetition uses the node that the layout gave the part. The other three get nodes
    // of their own, so the set holds four different pointers, all children of the repeat node.
    EXPECT_EQ(ctx.nodes[0], part->trackerNode);
    EXPECT_EQ(std::set<SRTrackerNode*>(ctx.nodes.begin(), ctx.nodes.end()).size(), 4u);
    for (SRTrackerNode* node : ctx.nodes)
        EXPECT_EQ(node->parent, top->trackerNode);
    EXPECT_EQ(top->trackerNode->children.size(), 4u);
    EXPECT_EQ(tracker.current, start);
}

// Runs the same rules without and with a tracker and compares what Show prints, so tracking must
// not change the sizes, translations, indices or totals.
TEST(SplitTracking, ASplitRunWithATrackerMakesTheSameSlices) {
    const std::string rules = splittest::splitXRules(true, {{"ABS", 3}});
    testsupport::RuleRunner plain(rules);
    splittest::putMesh(plain.shape, splittest::cube());
    // The cube is only 1 wide, but the split goes by the scope, so 10 along x gives slices of 3,
    // 3, 3 and 1. The size is set after putMesh and before the run.
    plain.shape.scopeSize = {10.f, 1.f, 1.f};
    Processor& untracked = plain.run("Start");
    ASSERT_EQ(untracked.error, 0);

    testsupport::RuleRunner r(rules);
    Processor p(r.context, false, true);
    splittest::putMesh(r.shape, splittest::cube());
    r.shape.scopeSize = {10.f, 1.f, 1.f};
    p.run(r.shape, r.method("Start", "()V"), nullptr, 1);
    ASSERT_EQ(p.error, 0) << std::string(p.errorText.begin(), p.errorText.end());
    EXPECT_EQ(splittest::printedLines(p), splittest::printedLines(untracked));
    // Four slices print four lines each, which also rules out that two empty outputs compared
    // equal.
    EXPECT_EQ(splittest::printedLines(p).size(), 16u);
}

} // namespace

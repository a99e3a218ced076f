/*
 * Drives an SRTracker by hand to pin the node tree it keeps for one rule run, the data made from
 * that tree, and the local edits it hands over as nodes are entered. The edit tests turn textual
 * edit keys into a context's edit tree, point a Processor at a shape path and let a recording
 * subclass list what would have been applied. The matching function is also called without a
 * tracker, once for the order of its results and once for its recursion depth. The last tests
 * check when a Processor gets a tracker and how it judges an edit's type against the attribute
 * table.
 */
#include "rules/LBC.h"
#include "util/NativeStack.h"
#include "vm/DerivationContext.h"
#include "vm/LocalEdits.h"
#include "vm/Processor.h"
#include "vm/SRTracker.h"

#include "moxx/LumoError.h"

#include <gtest/gtest.h>

namespace {

std::wstring text(const std::shared_ptr<const std::wstring>& s) {
    return *s;
}

std::shared_ptr<const std::wstring> name(const wchar_t* s) {
    return std::make_shared<const std::wstring>(s);
}

// A tracker that records the edit sets it hands over, by the first float edit's value.
class RecordingTracker : public SRTracker {
public:
    using SRTracker::SRTracker;
    // Values in the order of the hand-overs. It grows across steps, so a test clears it before
    // looking at the next one.
    std::vector<double> handed;

protected:
    // The at(0) throws on a set without a float edit, so this tracker fits only contexts whose
    // edits are all floats, as contextWithEdits makes them.
    void handEditSet(const LocalEditSet& edits) override { handed.push_back(edits.floats.at(0).second); }
};

// A context whose local edits are the given (path, value) float edits of attribute h.
std::shared_ptr<DerivationContext> contextWithEdits(const std::vector<std::pair<std::wstring, double>>& edits) {
    auto context = std::make_shared<DerivationContext>(std::make_shared<LBC>(), EnvironmentSettings());
    for (const auto& [path, value] : edits) {
        std::wstring attribute;
        // The key holds prefix, path and attribute in one string. Decoding gives back the node for
        // the path inside the context's own tree and writes the last token to attribute:
        // "0;(0;*);h" yields "h". The value is then attached to that node.
        LocalEditNode* node = decodeLocalEditKey(context->localEdits, LOCAL_EDIT_PREFIX + path, attribute);
        EXPECT_NE(node, nullptr);
        node->edits->floats.emplace_back(attribute, value);
    }
    return context;
}

TEST(SRTracker, NodesAccessesAndSuccessorsOfOneRun) {
    SRTracker t(true, nullptr);
    // A write opens a kind-5 node; after it a general node.
    t.pushNode(SRTrackerNode::WRITE);
    t.addEntry(name(L"a"), true);
    t.pushNode(SRTrackerNode::GENERAL);
    // With the general node marked closed, the read of "b" below does not go into it but opens a
    // LATE_ACCESS child, which becomes the current node.
    t.current->closed = 1; // e.g. a successor was created here
    t.addEntry(name(L"b"), false);
    ASSERT_EQ(t.current->kind, SRTrackerNode::LATE_ACCESS);
    // The first argument is the record's position. Starting at 1 leaves a gap at 0, so two records
    // exist afterwards although one successor was added.
    t.addSuccessor(1, 4);
    const SRTrackerNode& write = *t.root->children.at(0);
    EXPECT_EQ(write.kind, SRTrackerNode::WRITE);
    ASSERT_EQ(write.accesses.size(), 1u);
    EXPECT_EQ(text(write.accesses[0].first), L"a");
    EXPECT_TRUE(write.accesses[0].second);
    const SRTrackerNode& general = *write.children.at(0);
    EXPECT_EQ(general.kind, SRTrackerNode::GENERAL);
    // A path starts with 0 for the root itself, then gives a child index per level: root, write,
    // general, late access.
    EXPECT_EQ(t.nodePath(t.current), (std::vector<std::int32_t>{0, 0, 0, 0}));
    // Position 0 was filled with a zero record, which compaction drops.
    ASSERT_EQ(t.successorRecords.size(), 2u);
    EXPECT_EQ(t.successorRecords[0].ruleIndex, 0);

    const std::shared_ptr<SRData> data = makeSRData(t);
    ASSERT_TRUE(data);
    // The four nodes form a chain and come parent first, so index 1 is the write node and index 3
    // the late access that read "b".
    ASSERT_EQ(data->nodes.size(), 4u);
    EXPECT_EQ(data->nodes[1].path, (std::vector<std::int32_t>{0, 0}));
    EXPECT_EQ(data->nodes[1].written.size(), 1u);
    EXPECT_EQ(text(data->nodes[3].read.at(0)), L"b");
    EXPECT_EQ(data->successorPaths, (std::vector<std::vector<std::int32_t>>{{0, 0, 0, 0}}));
}

TEST(SRTracker, RecordsWithoutAccessRecordingAndSRDataNames) {
    SRTracker off(false, nullptr);
    off.addEntry(name(L"x"), true);
    EXPECT_TRUE(off.root->accesses.empty());
    // Successors are recorded even with access recording off, and against the current node, which
    // is still the root here.
    off.addSuccessor(0, 2);
    ASSERT_EQ(off.successorRecords.size(), 1u);
    EXPECT_EQ(off.successorRecords[0].node, off.root.get());
    EXPECT_EQ(makeSRData(off), nullptr); // nothing is built without recording

    SRTracker on(true, nullptr);
    // "z" is read twice and "a" is both read and written below. The data lists each name once per
    // list, sorted, and keeps reads and writes apart, so "a" appears in both.
    for (const wchar_t* n : {L"z", L"a", L"z", L"m"})
        on.addEntry(name(n), false);
    on.addEntry(name(L"w"), true);
    on.addEntry(name(L"a"), true);
    const auto data = makeSRData(on);
    ASSERT_TRUE(data);
    std::vector<std::wstring> read, written;
    for (const auto& s : data->nodes.at(0).read)
        read.push_back(*s);
    for (const auto& s : data->nodes.at(0).written)
        written.push_back(*s);
    EXPECT_EQ(read, (std::vector<std::wstring>{L"a", L"m", L"z"}));
    EXPECT_EQ(written, (std::vector<std::wstring>{L"a", L"w"}));
    // Without successor records the run's shape gets successor 0 at the current node.
    EXPECT_EQ(data->successorPaths, (std::vector<std::vector<std::int32_t>>{{0}}));
}

TEST(SRTracker, RepeatUnrollingAndBrokenStructures) {
    SRTracker t(true, nullptr);
    // The tree becomes root, repeat, part, inner. Unrolling from inner has to climb to the child
    // directly under the REPEAT node and copy that whole branch.
    t.pushNode(SRTrackerNode::REPEAT);
    SRTrackerNode* repeat = t.current;
    t.pushNode(SRTrackerNode::GENERAL);
    SRTrackerNode* part = t.current;
    t.addEntry(name(L"h"), false);
    t.pushNode(SRTrackerNode::GENERAL);
    SRTrackerNode* inner = t.current;
    // Set by hand so that the copies can be seen to start without successor numbers, while the
    // recorded access to "h" is carried over.
    part->successorNumbers = {3};
    t.unrollRepeat(inner, false);
    t.unrollRepeat(inner, false);
    ASSERT_EQ(repeat->children.size(), 3u);
    for (std::size_t i = 1; i < 3; ++i) {
        const SRTrackerNode& copy = *repeat->children[i];
        EXPECT_TRUE(copy.successorNumbers.empty());
        EXPECT_EQ(copy.parent, repeat);
        ASSERT_EQ(copy.accesses.size(), 1u);
        ASSERT_EQ(copy.children.size(), 1u);
        EXPECT_EQ(copy.children[0]->parent, &copy);
    }
    // After unrolling, the current node is the counterpart of inner in the newest copy, so
    // recording goes on at the same place of the next repetition.
    EXPECT_EQ(t.current, repeat->children[2]->children[0].get());
    EXPECT_EQ(t.nodePath(t.current), (std::vector<std::int32_t>{0, 0, 2, 0}));
    // With a second argument the path starts below that node: {0, 0, 2, 0} shortens to {2, 0}, and
    // a node relative to itself gives an empty path.
    EXPECT_EQ(t.nodePath(t.current, repeat), (std::vector<std::int32_t>{2, 0}));
    EXPECT_TRUE(t.nodePath(repeat, repeat).empty());

    try {
        t.unrollRepeat(repeat, false); // not inside a repetition
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "SRTracker: illegal node structure for repeat unrolling!");
    }
    // The orphan names part as its parent, but part does not list it as a child, so no index can
    // be found for it.
    SRTrackerNode orphan;
    orphan.parent = part;
    try {
        t.nodePath(&orphan);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "illegal child!");
    }
    // Detached nodes stay alive until the reset.
    t.current = part;
    // Removes inner from part's children but parks it in detachedNodes, because raw pointers to it
    // may still be in use. The reset then ends the whole tree, and repeat, part and inner must not
    // be used after it.
    t.dropLastChild();
    EXPECT_TRUE(part->children.empty());
    EXPECT_EQ(t.detachedNodes.size(), 1u);
    t.reset();
    EXPECT_EQ(t.root, nullptr);
    EXPECT_TRUE(t.detachedNodes.empty());
}

TEST(SRTracker, MatchingEditsAreHandedWildcardsFirst) {
    // Both reach the first child of the run's root; the index edit must be applied last.
    const auto context = contextWithEdits({{L"0;(0;*);h", 1.0}, {L"0;(0;0);h", 2.0}, {L"0;(0;1);h", 3.0}});
    Processor processor(context);
    processor.runMode = 1;
    // In an edit key the tokens before the parentheses are the shape's path and those inside are
    // the node's path in the run. With shape path {0}, "0;(0;1);h" means child 1 of the root.
    processor.runShapePath = {0};
    RecordingTracker t(false, &processor);
    t.startRun();
    // The root's own path is {0}, and the three edits all lie one level deeper, so starting the
    // run hands over nothing.
    EXPECT_TRUE(t.handed.empty());
    t.pushNode(SRTrackerNode::GENERAL);
    EXPECT_EQ(t.handed, (std::vector<double>{1.0, 2.0}));
    // Entering the node counts as one application although two edit sets were handed over.
    EXPECT_EQ(t.editApplications, 1);
    EXPECT_FALSE(t.applyingEdits);
    // Suppressed edits are not applied when nodes are entered.
    t.handed.clear();
    // Moving current back to the root makes the next push a sibling. Position 1 matches both "*"
    // and index 1, so without the suppression 1.0 and 3.0 would be handed.
    t.current = t.root.get();
    t.suppressEdits = 1;
    t.pushNode(SRTrackerNode::GENERAL); // position 1
    EXPECT_TRUE(t.handed.empty());
    t.suppressEdits = 0;
    t.current = t.root.get();
    t.pushNode(SRTrackerNode::GENERAL); // position 2: only "*"
    EXPECT_EQ(t.handed, (std::vector<double>{1.0}));

    // The attribute initialiser's run applies nothing.
    processor.runMode = 0;
    RecordingTracker init(false, &processor);
    init.startRun();
    init.pushNode(SRTrackerNode::GENERAL);
    EXPECT_TRUE(init.handed.empty());
}

TEST(SRTracker, EditedChildIndicesOfSplits) {
    struct Case {
        std::vector<std::pair<std::wstring, double>> edits;
        std::set<std::int32_t> expected;
    };
    const Case cases[] = {
        {{{L"0;(0;*);h", 1.0}}, {0, 1, 2, 3, 4}},
        {{{L"0;(0;[1:3]);h", 1.0}, {L"0;(0;7);h", 2.0}}, {1, 7}}, // a range gives its lower bound
        {{{L"1;(0;2);h", 1.0}}, {}},                              // another shape
    };
    for (const Case& c : cases) {
        const auto context = contextWithEdits(c.edits);
        Processor processor(context);
        processor.runShapePath = {0};
        RecordingTracker t(false, &processor);
        t.startRun();
        // The 5 is the number of children a wildcard spreads over, giving 0 to 4. It does not cap
        // explicit indices: 7 is still reported.
        EXPECT_EQ(t.getEditedChildIndices(5), c.expected);
        EXPECT_EQ(t.hasEditsBelow(), !c.expected.empty());
    }
}

TEST(SRTracker, MatchOrderAtEveryLevel) {
    // Siblings by index: the later one's results first; "*" results last.
    LocalEditNode root;
    std::wstring attribute;
    // Decoding order fixes the sibling order in the tree: "*" becomes child 0, the range child 1
    // and index 2 child 2, which the checks below rely on.
    for (const wchar_t* path : {L"*;(0);h", L"[0:3];(0);h", L"2;(0);h"})
        decodeLocalEditKey(root, LOCAL_EDIT_PREFIX + std::wstring(path), attribute);
    std::vector<const LocalEditNode*> out;
    matchLocalEdits(root, {2}, {0}, root, 0, out, nullptr);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], root.children[2]->subLevel->children[0].get()); // index 2
    EXPECT_EQ(out[1], root.children[1]->subLevel->children[0].get()); // range 0:3
    EXPECT_EQ(out[2], root.children[0]->subLevel->children[0].get()); // any
    out.clear();
    // Shape index 5 lies outside the range 0:3 and differs from 2.
    matchLocalEdits(root, {5}, {0}, root, 0, out, nullptr);
    ASSERT_EQ(out.size(), 1u); // only "*" reaches 5
}

TEST(SRTracker, MatchingAPathDeeperThanTheNativeStackFailsInsteadOfOverflowing) {
    // A shape 20,000 levels deep (a host's depth limit) under an edit path of as many tokens.
    const std::size_t depth = 20000;
    std::wstring key = LOCAL_EDIT_PREFIX;
    for (std::size_t i = 0; i < depth; ++i)
        key += L"0;";
    key += L"h";
    LocalEditNode root;
    std::wstring attribute;
    ASSERT_NE(decodeLocalEditKey(root, key, attribute), nullptr);
    const std::vector<std::int32_t> shapePath(depth, 0);
    std::string failure;
    // 256 KiB of stack is too little for this recursion. The exception is caught on the small
    // thread itself and its text is read after the join.
    util::SizedThread small(std::size_t(256) << 10, [&] {
        std::vector<const LocalEditNode*> out;
        try {
            matchLocalEdits(root, shapePath, {0}, root, 0, out, nullptr);
        } catch (const std::runtime_error& e) {
            failure = e.what();
        }
    });
    small.join();
    // Only the start of the message is compared, as the depth reached depends on the size of the
    // stack frames.
    EXPECT_EQ(failure.rfind("SPU: native stack exhausted while matching local edits at depth ", 0), 0u) << failure;

    // A path the stack holds still matches to its end.
    std::vector<const LocalEditNode*> out;
    util::SizedThread roomy(std::size_t(64) << 20,
                            [&] { matchLocalEdits(root, shapePath, {0}, root, 0, out, nullptr); });
    roomy.join();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NE(out[0], nullptr);
}

TEST(ProcessorLocalEdits, TrackerOnlyWithEditsOrLocationTracking) {
    const auto plain = std::make_shared<DerivationContext>(std::make_shared<LBC>(), EnvironmentSettings());
    EXPECT_EQ(Processor(plain).srTracker, nullptr);
    // The third constructor argument turns on access recording. Without edits the tracker gets no
    // processor, so it records but has nothing to apply.
    const Processor located(plain, false, true);
    ASSERT_TRUE(located.srTracker);
    EXPECT_EQ(located.srTracker->processor, nullptr);
    EXPECT_EQ(located.srTracker->recordAccesses, 1);

    const auto edited = contextWithEdits({{L"0;h", 1.0}});
    const Processor withEdits(edited);
    ASSERT_TRUE(withEdits.srTracker);
    EXPECT_EQ(withEdits.srTracker->processor, &withEdits);
    EXPECT_EQ(withEdits.srTracker->recordAccesses, 0);
    const Processor both(edited, false, true);
    EXPECT_EQ(both.srTracker->recordAccesses, 1);
}

TEST(ProcessorLocalEdits, TypeCheckWithLegacyTranslations) {
    auto context = std::make_shared<DerivationContext>(std::make_shared<LBC>(), EnvironmentSettings());
    context->lbc->compilerVersion = {1, 1};
    AttributeStore& store = context->attributeStore;
    // Each setter takes the previous index set and returns an extended one, so the final set holds
    // a float "height" and a string "Style$wall".
    auto set = store.setFloat(std::make_shared<const AttributeStore::AttrIndexSet>(), L"height", 1.0);
    set = store.setString(set, L"Style$wall", std::make_shared<const std::wstring>(L"w"));
    Processor processor(context);
    const RuleAttributeTable& table = store.getAttributeTable();
    const util::Version v11{1, 1}, v12{1, 2};
    EXPECT_TRUE(processor.checkLocalEditType(table, L"height", ATTR_FLOAT, v12));
    // A name not in the table is tried again without its part up to "$". With version 1.1 an
    // import prefix such as "imp." after the "$" is dropped too; with 1.2 it is not.
    EXPECT_TRUE(processor.checkLocalEditType(table, L"Lot$height", ATTR_FLOAT, v12));
    EXPECT_TRUE(processor.checkLocalEditType(table, L"Lot$imp.height", ATTR_FLOAT, v11));
    EXPECT_TRUE(processor.lumoErrors.empty());
    EXPECT_FALSE(processor.checkLocalEditType(table, L"Lot$imp.height", ATTR_FLOAT, v12));
    EXPECT_FALSE(processor.checkLocalEditType(table, L"Style$wall", ATTR_FLOAT, v12));
    EXPECT_FALSE(processor.checkLocalEditType(table, L"imp.height", ATTR_FLOAT, v11)); // no "$": direct only
    ASSERT_EQ(processor.lumoErrors.size(), 3u);
    // Errors stand in call order: index 0 is "Lot$imp.height" under 1.2, index 1 the mistyped
    // "Style$wall", index 2 "imp.height".
    EXPECT_EQ(processor.lumoErrors[1]->getLevel(), 1);
    const std::wstring& message = processor.lumoErrors[1]->getMessage();
    const std::wstring expected = L"local edits attribute 'Style$wall' has wrong type, ignoring local edit.";
    EXPECT_EQ(message.substr(message.size() - expected.size()), expected);

    // A mistyped edit writes nothing (no current shape is needed for it).
    LocalEditSet mistyped;
    // "height" holds a float, so this bool edit fails the type check and adds the fourth error.
    mistyped.bools.emplace_back(L"height", true);
    EXPECT_NO_THROW(processor.applyLocalEdits(mistyped));
    EXPECT_EQ(processor.lumoErrors.size(), 4u);
}

} // namespace

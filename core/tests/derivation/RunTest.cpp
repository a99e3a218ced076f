/*
 * Runs small rule files, assembled as text, through Processor and DerivationContext. Covered are
 * the static values kept between runs, the branch nodes of the tracker, the attribute initialiser
 * `_$init`, local edits applied at the start of a derivation run, and the cached initial shape
 * selectors. Most tests build the text with ruleFile, wrap it in a RuleRunner that supplies the
 * context, shape and methods, and then run `f` or call the context directly.
 */
#include "testsupport/CapturingLogHandler.h"
#include "testsupport/RuleRunner.h"
#include "vm/DerivationContext.h"
#include "vm/InitialShapeSelectors.h"
#include "vm/LocalEdits.h"
#include "vm/Processor.h"
#include "vm/SRTracker.h"

#include "moxx/LumoError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

using testsupport::RuleRunner;

// A file with rule f running body, plus more text.
std::string ruleFile(const std::string& body, const std::string& more = "") {
    // The body is placed before the final return, so an empty body gives a rule that does nothing.
    // Extra pool lines and methods follow f, which leaves f as the first pool entry.
    return "class T\npool rule:f()V\nmethod f ()V\n  is-rule\n  code\n" + body + "\n    return\n  end\nend\n" + more;
}

// A successor (rule index 1) carrying the int the code pushed.
std::string emitInt(const std::string& push) {
    // The operands are pushed in the order rule index, value, constant 3, and the call comes last.
    // `push` must leave one int on the stack and carry no trailing newline, as one is added here.
    return "    iconst_1\n" + push + "\n    bipush 3\n    invokestatic builtin:_$createShape()V\n";
}

std::string narrow(const std::wstring& w) {
    // Cuts each wide character to a char, which is enough for the ASCII text shown when an
    // expectation fails.
    return std::string(w.begin(), w.end());
}

TEST(StaticStore, ScratchStateOfOneRuleIsEmptiedForAnother) {
    // 0 when the run builds the static, 1 when it finds it built.
    const std::string body = "    getstatic attr:cache:Ljava/lang/String;\n    ifnonnull have\n    ldc \"built\"\n"
                             "    putstatic attr:cache:Ljava/lang/String;\n" +
                             emitInt("    iconst_0") + "    return\nhave:\n" + emitInt("    iconst_1");
    RuleRunner a(ruleFile(body)), b(ruleFile(body)); // two rule files, same pool indices
    ProcRunCache scratch;
    // Returns the int argument of the first successor, or -1 if the run made none, so an empty
    // result cannot be mistaken for 0 or 1.
    auto result = [&](RuleRunner& r) {
        const Processor& p = r.run("f", "()V", &scratch.content);
        EXPECT_EQ(p.error, 0) << narrow(p.errorText);
        return p.successors.empty() ? -1 : p.successors[0]->ruleArguments.toStack().ints.at(0);
    };
    EXPECT_EQ(result(a), 0);
    EXPECT_EQ(result(a), 1);
    EXPECT_EQ(result(b), 0); // rule A's value under the same index is not rule B's
    EXPECT_EQ(result(b), 1);
    // Going back to the first rule file builds the static again: b's runs displaced a's value, so
    // the scratch holds the state of one rule file at a time.
    EXPECT_EQ(result(a), 0);
}

TEST(TrackerOnRules, ConditionalBranchesOpenBranchNodes) {
    // Not taken, then taken, then a successor.
    RuleRunner r(ruleFile("    iconst_0\n    ifne skip\n    iconst_1\n    ifne skip\n    iconst_2\n    pop\nskip:\n" +
                          emitInt("    iconst_5")));
    // The third argument turns tracking on; the processor built without it further down has no
    // tracker.
    Processor p(r.context, false, true);
    p.run(r.shape, r.method("f"), nullptr, 1);
    // The dump is taken right after the run so that a failing assertion can show the processor's
    // state.
    std::wostringstream d;
    p.dump(d);
    ASSERT_EQ(p.error, 0) << narrow(d.str());
    ASSERT_TRUE(p.srTracker);
    const SRTrackerNode& root = *p.srTracker->root;
    ASSERT_EQ(root.children.size(), 1u);
    const SRTrackerNode& notTaken = *root.children[0];
    EXPECT_EQ(notTaken.kind, SRTrackerNode::BRANCH);
    // The first ifne sees 0 and falls through, opening the node `notTaken`. The second sees 1 and
    // jumps to skip, which yields the two children here.
    ASSERT_EQ(notTaken.children.size(), 2u);
    EXPECT_EQ(notTaken.children[0]->kind, SRTrackerNode::BRANCH);
    EXPECT_EQ(notTaken.children[0]->closed, 1);                   // the taken branch closed its node ...
    EXPECT_EQ(notTaken.children[1]->kind, SRTrackerNode::BRANCH); // ... and opened one beside it
    const auto data = makeSRData(*p.srTracker);
    ASSERT_TRUE(data);
    // The successor is made after the jump, so its path runs from the root (0) to the root's only
    // child (0) and on to that child's second child (1).
    EXPECT_EQ(data->successorPaths, (std::vector<std::vector<std::int32_t>>{{0, 0, 1}}));
    // The root, `notTaken` and its two children make four; creating the successor adds no node.
    EXPECT_EQ(data->nodes.size(), 4u);

    // Without tracking nothing is recorded.
    Processor plain(r.context);
    plain.run(r.shape, r.method("f"), nullptr, 1);
    EXPECT_EQ(plain.srTracker, nullptr);
    EXPECT_EQ(plain.successors.size(), 1u);
}

TEST(AttributeInitialiser, MissingOrFailingInitialiser) {
    testsupport::CapturingLogHandler log;
    // This rule file has no `_$init` method. The exception carries only the general message, and
    // the missing method is named in the log.
    RuleRunner none(ruleFile(""));
    try {
        none.context->initializeFromLBC(false);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "DerivationContext::initializeFromLBC() : initializing DC failed.");
    }
    bool missingLogged = false;
    for (const auto& e : log.entries())
        missingLogged |= e.level == mox::LOG_ERROR &&
                         e.message == L"DerivationContext::initializeFromLBC() : initializing DC failed.\nno method "
                                      L"'_$init()V' in lbc";
    EXPECT_TRUE(missingLogged);

    // Drops the entries of the first case, so the search below sees only what the failing
    // initialiser logs.
    log.clear();
    // Here `_$init` exists but its run fails, and the log entry then holds the processor's dump.
    // Only its beginning is compared, because the rest depends on the processor's state.
    RuleRunner failing(ruleFile("", "pool rule:_$init()V\nmethod _$init ()V\n  code\n    .bytes BA0000\n"
                                    "    return\n  end\nend\n"));
    try {
        failing.context->initializeFromLBC(false);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "DerivationContext::initializeFromLBC() : initializing DC failed.");
    }
    bool dumpLogged = false;
    for (const auto& e : log.entries())
        dumpLogged |=
            e.level == mox::LOG_ERROR &&
            e.message.rfind(L"DerivationContext::initializeFromLBC() : initializing DC failed.\nProcessor:\n", 0) == 0;
    EXPECT_TRUE(dumpLogged);

    RuleRunner sound(ruleFile("", "pool rule:_$init()V\nmethod _$init ()V\n  code\n    return\n  end\nend\n"));
    // The host's values are in place before the initialiser runs and stay after it.
    DerivationContext& context = *sound.context;
    // setFloat returns the index set that contains the new value, so it has to be stored back into
    // the root shape.
    context.rootShape->attrIndexSet = context.attributeStore.setFloat(context.rootShape->attrIndexSet, L"height", 4.0);
    EXPECT_NO_THROW(context.initializeFromLBC(false));
    EXPECT_TRUE(context.initErrors.empty());
    EXPECT_TRUE(context.initPrintOutput.empty());
    double height = 0;
    EXPECT_TRUE(context.attributeStore.getFloat(context.rootShape->attrIndexSet, L"height", {}, height));
    EXPECT_EQ(height, 4.0);
}

TEST(AttributeInitialiser, PrintOutputAndRuleErrorsAreKept) {
    // print returns its string, which is popped as one slot; sqrt returns a double, which takes
    // two slots and needs pop2.
    RuleRunner r(ruleFile("",
                          "pool rule:_$init()V\nmethod _$init ()V\n  code\n    ldc \"hello\"\n"
                          "    invokestatic builtin:print(Ljava/lang/String;)Ljava/lang/String;\n    pop\n"
                          "    ldc2_w -1.0\n    invokestatic builtin:sqrt(D)D\n    pop2\n    return\n  end\nend\n"));
    // An error inside a built-in function does not make the initialiser fail: the call returns
    // normally and the error is kept in initErrors.
    r.context->initializeFromLBC(false);
    EXPECT_EQ(r.context->initPrintOutput, L"hello\n");
    ASSERT_EQ(r.context->initErrors.size(), 1u);
    EXPECT_EQ(r.context->initErrors[0]->getLevel(), 1);
    const std::wstring& message = r.context->initErrors[0]->getMessage();
    EXPECT_NE(message.find(L"sqrt(): "), std::wstring::npos) << narrow(message);
    EXPECT_NE(message.find(L"Argument must not be negative."), std::wstring::npos) << narrow(message);
}

TEST(LocalEditsOnRules, MatchingEditsWriteInOrderOnDerivationRunsOnly) {
    // The rule body is empty, so a changed attribute after the run can only come from the local
    // edits.
    RuleRunner r(ruleFile(""));
    DerivationContext& context = *r.context;
    AttributeStore& store = context.attributeStore;
    // 'height' and 'wall' exist with a type before the run. 'unknown' is never set, which is why
    // its edit is reported instead of written.
    r.shape.attrIndexSet = store.setFloat(r.shape.attrIndexSet, L"height", 2.0);
    r.shape.attrIndexSet = store.setString(r.shape.attrIndexSet, L"wall", std::make_shared<const std::wstring>(L"w"));
    // Decoding splits the key into a node and an attribute name: '0;(0);height' gives the node for
    // 0;(0) and 'height'. The node belongs to context.localEdits, so values added to it are seen
    // by later runs.
    const auto edit = [&](const std::wstring& path) {
        std::wstring attribute;
        LocalEditNode* node = decodeLocalEditKey(context.localEdits, LOCAL_EDIT_PREFIX + path, attribute);
        EXPECT_NE(node, nullptr);
        return std::make_pair(node, attribute);
    };
    // At the run's root node: "*" first, then the index edit, which wins.
    auto [any, h1] = edit(L"0;(*);height");
    any->edits->floats.emplace_back(h1, 1.0);
    auto [exact, h2] = edit(L"0;(0);height");
    exact->edits->floats.emplace_back(h2, 3.0);
    exact->edits->strings.emplace_back(L"wall", L"brick");
    exact->edits->floats.emplace_back(L"unknown", 5.0);
    auto [other, h3] = edit(L"1;(0);height"); // another shape
    other->edits->floats.emplace_back(h3, 9.0);

    Processor p(r.context);
    // The edits must be in the context before the processor is built. The same constructor call
    // gives no tracker in the branch test, where the context has no edits.
    ASSERT_TRUE(p.srTracker);
    p.run(r.shape, r.method("f"), nullptr, 1);
    ASSERT_EQ(p.error, 0) << narrow(p.errorText);
    const auto& set = p.shapeStack.back()->attrIndexSet;
    double height = 0;
    ASSERT_TRUE(store.getFloat(set, L"height", {}, height));
    EXPECT_EQ(height, 3.0);
    AttributeStore::StringPtr wall;
    ASSERT_TRUE(store.getString(set, L"wall", {}, wall));
    EXPECT_EQ(*wall, L"brick");
    // Counts one application for the run, although two nodes match and several values are written.
    EXPECT_EQ(p.srTracker->editApplications, 1);
    ASSERT_EQ(p.lumoErrors.size(), 1u);
    const std::wstring expected = L"local edits attribute 'unknown' has wrong type, ignoring local edit.";
    const std::wstring& message = p.lumoErrors[0]->getMessage();
    // Only the end of the message is compared. The min keeps the start position from wrapping
    // around when the message is shorter than the expected text.
    EXPECT_EQ(message.substr(message.size() - std::min(message.size(), expected.size())), expected);
    // The writes made no nodes of their own.
    EXPECT_TRUE(p.srTracker->root->children.empty());

    // The attribute initialiser's run applies nothing.
    p.run(r.shape, r.method("f"), nullptr, 0);
    ASSERT_EQ(p.error, 0) << narrow(p.errorText);
    ASSERT_TRUE(store.getFloat(p.shapeStack.back()->attrIndexSet, L"height", {}, height));
    // The value is 2.0 again, so the first run wrote to its own shape's attributes and left those
    // of r.shape alone.
    EXPECT_EQ(height, 2.0);
}

TEST(InitialShapeSelectors, MadeOncePerPrefix) {
    const std::string more =
        "pool rule:Lot$streetWidth(D)D\npool rule:Pub$streetWidth(D)D\n"
        "method private static Lot$streetWidth (D)D\n  code\n    dload_0\n    dreturn\n  end\nend\n"
        "method public static Pub$streetWidth (D)D\n  code\n    dload_0\n    dreturn\n  end\nend\n";
    RuleRunner r(ruleFile("", more));
    DerivationContext& context = *r.context;
    EXPECT_EQ(context.getInitialShapeSelectors(r.processor, L"Lot"), nullptr);
    EXPECT_EQ(context.getInitialShapeSelectors(r.processor, L"Lot"), nullptr);
    // The null result is remembered too: the prefix has an entry even though its private function
    // gave no selectors.
    EXPECT_EQ(context.initialShapeSelectors.count(L"Lot"), 1u);
    InitialShapeSelectors* pub = context.getInitialShapeSelectors(r.processor, L"Pub");
    ASSERT_NE(pub, nullptr);
    EXPECT_EQ(context.getInitialShapeSelectors(r.processor, L"Pub"), pub);
    try {
        // A prefix with no streetWidth method at all throws, unlike a private one, which gives
        // null.
        context.getInitialShapeSelectors(r.processor, L"X");
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "No method 'X$streetWidth' found in lbc!");
    }
    // With street widths a private streetWidth function serves as well.
    RuleRunner withWidths(ruleFile("", more));
    // Set before the first request, and on a new runner, because the other context has already
    // stored null for 'Lot'.
    withWidths.context->hasStreetWidths = true;
    EXPECT_NE(withWidths.context->getInitialShapeSelectors(withWidths.processor, L"Lot"), nullptr);
}

} // namespace

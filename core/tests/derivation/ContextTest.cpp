/*
 * Checks what a derivation context does while it is constructed: it loads the rule file, takes
 * over the host's attributes and sets up the root shape. The tests change the fixture's shape or
 * attribute map first and then build a context, because the constructor does the work and also
 * reports failures by throwing. Lesser problems end up in the context's asset errors, which the
 * tests compare as text. Later tests cover the memo for rule files, edge attributes after geometry
 * clean-up, street widths and local edits.
 */
#include "ContextTestSupport.h"

#include "rules/LBCLinker.h"
#include "shape/Shape.h"
#include "testsupport/CapturingLogHandler.h"
#include "util/RuntimeErrorST.h"
#include "util/common/StringUtils.h"
#include "vm/DerivationContext.h"
#include "vm/RuleFileMemo.h"

#include "moxx/AssetError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

using namespace derivationtest;
using backendtest::sources;
using backendtest::Started;

// Attributes of every type, two rules, and an initialiser that does nothing.
const char* const RULE = R"(
class Rules
compiler-version 1.16
pool rule:_$init()V
pool rule:Style$Lot()V
method height ()D
  is-attribute
  code
    ldc2_w 2.0
    dreturn
  end
end
method wall ()Ljava/lang/String;
  is-attribute
  code
    ldc "brick"
    areturn
  end
end
method open ()Z
  is-attribute
  code
    iconst_0
    ireturn
  end
end
method widths ()Lcom/vorn/rx/FloatArray;
  is-attribute
  code
    aconst_null
    areturn
  end
end
method flags ()Lcom/vorn/rx/BoolArray;
  is-attribute
  code
    aconst_null
    areturn
  end
end
method names ()Lcom/vorn/rx/StringArray;
  is-attribute
  code
    aconst_null
    areturn
  end
end
method _$init ()V
  code
    return
  end
end
method Style$Lot ()V
  is-rule
  code
    return
  end
end
)";

// The library is declared first, so it is started before the constructor body stores the rule and
// is destroyed after the shape and the attributes. The shape holds the plain address of the
// attribute map beside it, so a copied fixture would still point at the map of the original.
struct Fixture {
    Started library;
    TestInitialShape shape;
    FakeAttributeMap attributes;

    Fixture() {
        putRule(L"test:/rule.lbc", RULE);
        shape.geometry = lot();
        shape.attributes = &attributes;
    }

    // Builds a new context from the shape as it is now, so changes to the shape must come before
    // the call.
    std::unique_ptr<DerivationContext> context() {
        return std::make_unique<DerivationContext>(shape, nullptr, nullptr, std::vector<const mox::OcclusionSet*>{}, 0,
                                                   0);
    }
};

// Joins key and message into one string, so one comparison covers number, order and content of the
// problems.
std::vector<std::wstring> messagesOf(const std::vector<std::shared_ptr<moxx::AssetError>>& errors) {
    std::vector<std::wstring> out;
    for (const auto& e : errors)
        out.push_back(e->getKey() + L": " + e->getMessage());
    return out;
}

TEST(DerivationContext, MissingRuleFileFailsBeforeAnyResolve) {
    Fixture f;
    testsupport::CapturingLogHandler log;
    f.shape.ruleFile.clear();
    // Remembers the counter before the attempt. An unchanged value afterwards shows that no source
    // was opened.
    const int opened = sources().opened;
    try {
        f.context();
        // Reached when the constructor does not throw, which would otherwise let the test pass
        // unnoticed.
        ADD_FAILURE();
    } catch (const moxx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), mox::STATUS_NO_RULEFILE);
    }
    EXPECT_EQ(sources().opened, opened);
    bool logged = false;
    for (const auto& e : log.entries())
        logged |=
            e.level == mox::LOG_ERROR && e.message == L"InitialShape attribute 'ruleFile' not specified, aborting.";
    EXPECT_TRUE(logged);
}

TEST(DerivationContext, RuleFileErrorsFailAndWarningsBecomeAssetErrors) {
    Fixture f;
    // A compiler too new and an attribute of a type rules cannot have: two error texts.
    const std::string broken = R"(
class Rules
compiler-version 2.0
method count ()I
  is-attribute
  code
    iconst_0
    ireturn
  end
end
)";
    putRule(L"test:/broken.lbc", broken);
    // Assembles and decodes the text a second time, apart from the context, to obtain the expected
    // messages. The test then checks how they are passed on without fixing their wording.
    const auto linked = [](const std::string& text) {
        const auto bytes = testsupport::lbc::assemble(text);
        std::istringstream in(std::string(bytes.begin(), bytes.end()));
        return decodeLBC(in);
    };
    const auto expected = linked(broken);
    // Must stop here on a mismatch, since both elements are read below.
    ASSERT_EQ(expected->errors.size(), 2u);
    f.shape.ruleFile = L"test:/broken.lbc";
    try {
        f.context();
        ADD_FAILURE();
    } catch (const moxx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), mox::STATUS_LBC_ERROR);
        const std::string message = e.what();
        EXPECT_NE(message.find(util::StringUtils::toOSNarrow(expected->errors[0]) + "\n" +
                               util::StringUtils::toOSNarrow(expected->errors[1])),
                  std::string::npos)
            << message;
        // Two texts joined by one line feed: exactly one in the whole message means none is added
        // at the end.
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1);
    }

    // Swaps the first "1.16", the compiler version, for "1.10". The position comes from a second
    // string with the same content, so it is valid in this one.
    const std::string old = std::string(RULE).replace(std::string(RULE).find("1.16"), 4, "1.10");
    putRule(L"test:/old.lbc", old);
    const auto oldLinked = linked(old);
    ASSERT_FALSE(oldLinked->warnings.empty());
    f.shape.ruleFile = L"test:/old.lbc";
    const auto context = f.context();
    // Each warning becomes one asset error, filed under the address of the rule file and not under
    // an attribute name.
    ASSERT_EQ(context->assetErrors.size(), oldLinked->warnings.size());
    EXPECT_EQ(context->assetErrors[0]->getKey(), L"test:/old.lbc");
    EXPECT_EQ(context->assetErrors[0]->getLevel(), 1);
    EXPECT_EQ(context->assetErrors[0]->getMessage(), oldLinked->warnings[0]);
}

TEST(DerivationContext, RuleAttributeValuesAreTypeCheckedAndStored) {
    Fixture f;
    f.attributes.number(L"height", 7.5)
        .number(L"wall", 3.0)           // declared as a string
        .string(L"undeclared", L"x")    // the rule does not know it
        .string(L"/cache/key", L"k")    // never stored
        .string(L"/tf/style", L"Night") // stored without a check
        .boolean(L"open", true)
        .numbers(L"widths", std::vector<double>(12, 1.0))
        .integer(L"/arrayDimRows/widths", 3)
        .bools(L"flags", {1, 0})
        .integer(L"/arrayDimRows/flags", 3)
        .strings(L"names", {L"a", L"b"})
        .integer(L"plain", 4);
    const auto context = f.context();
    const auto& set = context->rootShape->attrIndexSet;
    const AttributeStore& store = context->attributeStore;
    double d = 0;
    EXPECT_TRUE(store.getFloat(set, L"height", {}, d));
    EXPECT_EQ(d, 7.5);
    // The number given for "wall" is dropped and not converted, so a float read finds nothing.
    EXPECT_FALSE(store.getFloat(set, L"wall", {}, d));
    AttributeStore::StringPtr s;
    EXPECT_TRUE(store.getString(set, L"/tf/style", {}, s));
    EXPECT_EQ(*s, L"Night");
    bool b = false;
    EXPECT_TRUE(store.getBool(set, L"open", {}, b));
    EXPECT_TRUE(b);
    AttributeStore::FloatArrayPtr fa;
    ASSERT_TRUE(store.getFloatArray(set, L"widths", {}, fa));
    // Twelve values with a row key of 3 keep their length, and the row count comes from the
    // separate "/arrayDimRows/" entry.
    EXPECT_EQ(fa->size(), 12u);
    EXPECT_EQ(fa->getRows(), 3u);
    AttributeStore::BoolArrayPtr ba;
    ASSERT_TRUE(store.getBoolArray(set, L"flags", {}, ba));
    EXPECT_EQ(ba->getRows(), 2u); // the row value is larger than the element count
    AttributeStore::StringArrayPtr sa;
    ASSERT_TRUE(store.getStringArray(set, L"names", {}, sa));
    EXPECT_EQ(sa->getRows(), 1u); // no row key
    EXPECT_EQ(*sa->getData()[1], L"b");

    // Nothing else reached the store: no trace of the undeclared, ignored or mistyped keys.
    std::vector<std::wstring> names;
    // The table learns a name on its first write, so a missing name proves that no write was
    // tried. The row keys are absent too: they shape the arrays but are not attributes themselves.
    store.getAttributeTable().collectNames(names);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"/tf/style", L"flags", L"height", L"names", L"open", L"widths"}));
    // One problem in total: "wall" is declared with another type, while "undeclared" and "plain"
    // are unknown to the rule and disappear silently.
    EXPECT_EQ(messagesOf(context->assetErrors),
              (std::vector<std::wstring>{L"<initial shape attributes>: Lumo Attribute wall has wrong type (expected "
                                         L"STRING, got FLOAT) - ignoring."}));
}

TEST(DerivationContext, UnsupportedTypeAndArrayLimitFailConstruction) {
    Fixture f;
    f.attributes.ofType(L"blob", mox::Attributable::PT_BLIND_DATA);
    try {
        f.context();
        ADD_FAILURE();
    } catch (const util::RuntimeErrorST& e) {
        // The message names both the attribute and the numeric type code. Unlike a wrong type, an
        // unsupported one ends the construction.
        EXPECT_STREQ(e.what(), "attribute 'blob' has type 9 - not supported");
    }

    // A negative maxArraySize is kept and counts as 0: a one-element array is too long.
    FakeAttributeMap limited;
    limited.integer(L"/lumoenv/maxArraySize", -5).numbers(L"widths", {1.0});
    f.shape.attributes = &limited;
    try {
        f.context();
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Array size 1 exceeds maximum size 0");
    }
    // The same limit without any array is accepted, so the negative number itself is no error.
    FakeAttributeMap settingOnly;
    settingOnly.integer(L"/lumoenv/maxArraySize", -5);
    f.shape.attributes = &settingOnly;
    const auto context = f.context();
    // The setting keeps the raw -5 and the getter raises it to 0. Code that compares sizes has to
    // use the getter.
    EXPECT_EQ(context->settings->maxArraySize, -5);
    EXPECT_EQ(context->getMaxArraySize(), 0);
}

TEST(DerivationContext, RootShapePlacementSeedAndStartRule) {
    Fixture f;
    f.shape.geometry = lot(100, 0, 50);
    f.shape.seed = -1;
    f.shape.startRule = L"Style.Lot";
    f.shape.name = L"Lot 7";
    const auto context = f.context();
    const Shape& root = *context->rootShape;
    // The pivot stays at zero because the lot's place in the world is kept apart, in the initial
    // shape origin checked next.
    EXPECT_EQ(root.pivotPosition, (util::Vector3<float>{0.f, 0.f, 0.f}));
    EXPECT_EQ(root.pivotOrientation, (util::Vector3<float>{0.f, 0.f, 0.f}));
    EXPECT_NEAR(context->initialShapeOrigin[0], 100.0, 1e-4);
    EXPECT_NEAR(context->initialShapeOrigin[1], 0.0, 1e-4);
    EXPECT_NEAR(context->initialShapeOrigin[2], 50.0, 1e-4);
    // A seed of -1 is not kept as it is: the root gets 106920, and the random state starts at that
    // same number.
    EXPECT_EQ(root.random.seed, 106920);
    EXPECT_EQ(root.random.state, 106920);
    // The host writes the start rule with a dot, the rule file stores it with "$". The root must
    // carry the constant pool index of that method.
    const LBC::RuleMethod* lotRule = context->lbc->findMethod(L"Style$Lot", L"()V");
    ASSERT_NE(lotRule, nullptr);
    EXPECT_EQ(root.ruleIndex, lotRule->cpIndex);
    EXPECT_EQ(context->initialShapeName, L"Lot 7");
    EXPECT_TRUE(context->assetErrors.empty());
    ASSERT_TRUE(context->edgeAttributes);
    EXPECT_EQ(context->edgeAttributes->rootShape, &root);

    f.shape.startRule = L"Style.Missing";
    f.shape.warnings = L"builder said so";
    const auto other = f.context();
    // An unknown start rule does not stop the construction. The index is -1 and no asset error
    // tells of it, so the one entry below comes from the builder's warning.
    EXPECT_EQ(other->rootShape->ruleIndex, -1);
    EXPECT_EQ(messagesOf(other->assetErrors),
              (std::vector<std::wstring>{L"<initial shape geometry>: builder said so"}));
}

// A thread's memo hands its contexts the rule file it holds, pinned on a count of its own: when
// the shapes change rule files the pin must follow, and what a context took must outlive the memo.
TEST(DerivationContext, MemoizedRuleFileFollowsTheShapesAndOutlivesTheMemo) {
    Fixture f;
    std::string other = RULE;
    // Replaces every occurrence, in the pool entry and in the method. Both names have nine
    // characters, and the loop ends because the new name does not contain the old one.
    for (std::size_t at; (at = other.find("Style$Lot")) != std::string::npos;)
        other.replace(at, 9, "Other$Lot");
    putRule(L"test:/other.lbc", other);
    auto memo = std::make_unique<RuleFileMemo>();
    const auto contextOf = [&](const wchar_t* ruleFile) {
        f.shape.ruleFile = ruleFile;
        return std::make_unique<DerivationContext>(f.shape, nullptr, nullptr, std::vector<const mox::OcclusionSet*>{},
                                                   0, 0, memo.get());
    };
    std::vector<std::unique_ptr<DerivationContext>> contexts;
    // The order matters: a repeat first, then a change, then a return to the first file, so the
    // memo has to replace what it holds twice.
    for (const wchar_t* ruleFile : {L"test:/rule.lbc", L"test:/rule.lbc", L"test:/other.lbc", L"test:/rule.lbc"})
        contexts.push_back(contextOf(ruleFile));
    // The memo goes first while the contexts live on. The lookups below would read freed rules if
    // a context relied on the memo to keep them.
    memo.reset();
    for (std::size_t i = 0; i < contexts.size(); ++i) {
        const LBC& rule = *contexts[i]->lbc;
        const bool otherFile = i == 2;
        EXPECT_EQ(rule.findMethod(L"Other$Lot", L"()V") != nullptr, otherFile) << i;
        EXPECT_EQ(rule.findMethod(L"Style$Lot", L"()V") != nullptr, !otherFile) << i;
    }
    // The first two contexts asked for the same file in a row and must share one rule object.
    EXPECT_EQ(contexts[0]->lbc.get(), contexts[1]->lbc.get());
}

TEST(DerivationContext, EdgeAttributesFollowTheCleanUp) {
    Fixture f;
    // A pentagon whose third corner repeats the second: the clean-up drops the zero-length edge.
    std::wstring builderWarnings;
    // The corners are (0,0,0), (0,0,10), (0,0,10), (10,0,10) and (10,0,0). The builder writes its
    // warnings to the string, which the next line hands to the shape so that they reach the asset
    // errors.
    f.shape.geometry = geometryOf({0, 0, 0, 0, 0, 10, 0, 0, 10, 10, 0, 10, 10, 0, 0}, {5}, &builderWarnings);
    f.shape.warnings = builderWarnings;
    // One width for each of the five original edges, but labels for the first two alone.
    f.attributes.numbers(L"/edgeattr/width", {0.5, 1.5, 2.5, 3.5, 4.5}).strings(L"/edgeattr/label", {L"a", L"b"});
    const auto context = f.context();
    ASSERT_EQ(context->assetErrors.size(), 1u);
    EXPECT_EQ(context->assetErrors[0]->getKey(), L"<initial shape geometry>");
    const EdgeAttributes& edges = *context->edgeAttributes;
    ASSERT_TRUE(edges.floats);
    // No bool list was given, so that map is not created and the pointer stays null. Readers have
    // to check it before use.
    EXPECT_FALSE(edges.bools);
    const std::vector<double>& widths = edges.floats->at(L"width");
    ASSERT_EQ(widths.size(), 4u);
    EXPECT_EQ(widths[0], 0.5);
    // The dropped edge's value is gone and the others kept their order.
    EXPECT_EQ(std::count(widths.begin(), widths.end(), 1.5) + std::count(widths.begin(), widths.end(), 2.5), 1);
    EXPECT_EQ(widths[2], 3.5);
    EXPECT_EQ(widths[3], 4.5);
    // A shorter list is cut after the last edge that took a value.
    const auto& labels = edges.strings->at(L"label");
    ASSERT_FALSE(labels.empty());
    // One or two labels may remain, depending on which of the two edges at the doubled corner was
    // dropped.
    EXPECT_LE(labels.size(), 2u);
    EXPECT_EQ(*labels[0], L"a");
}

TEST(DerivationContext, StreetWidthsAndLocalEdits) {
    Fixture f;
    // The second width is NaN and stands for no value, so edge 1 gets no key while edges 2 and 3
    // keep their own numbers.
    f.attributes.numbers(L"streetWidth", {4.0, std::nan(""), 6.0, 8.0})
        .number(L"/shapeTree/localEdits/0;(0);height", 9.0);
    const auto context = f.context();
    EXPECT_TRUE(context->hasStreetWidths);
    EXPECT_TRUE(context->hasLocalEdits());
    const std::int32_t id = context->streetWidthStore.getMapId(L"streetWidth");
    EXPECT_FALSE(context->streetWidthStore.findFloatKey(id, 1.0));
    // The lookup returns an optional index into the value list and not the width itself. It must
    // be present before it is dereferenced below.
    ASSERT_TRUE(context->streetWidthStore.findFloatKey(id, 2.0));
    EXPECT_EQ(context->streetWidthStore
                  .getFloatValues()[static_cast<std::size_t>(*context->streetWidthStore.findFloatKey(id, 2.0))],
              6.0);
}

} // namespace

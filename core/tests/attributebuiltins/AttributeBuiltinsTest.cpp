/*
 * Runs small rules, written as assembler text, to test the builtins that read and write
 * attributes, maps and material values. Helpers build the text: one wraps the code in a rule,
 * others emit a handle lookup or a float assignment. A rule passes the values left on its operand
 * stack to a successor shape, and the tests read them back from that successor's arguments. Values
 * that a rule needs must be put in the stores before it is run. Failures are seen in the
 * processor's error code and text, milder problems in its list of reported errors.
 */
#include "testsupport/RuleRunner.h"
#include "values/ValueTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

// The type descriptor for strings, spliced into the builtin signatures below.
const std::string S = "Ljava/lang/String;";

// The rule Start()V with one double local: code, then a successor call carrying the top `out`
// operands out (the code pushes the successor's rule index 0 first).
std::string startRule(const std::string& code, int out) {
    // The code must leave the rule index and then exactly the promised operands on the stack. The
    // number pushed before the call is out + 2, so five results push 7.
    return "class R\ncompiler-version 1.16\npool rule:Start()V\nmethod Start ()V\n  is-rule\n  local key D\n  code\n" +
           code + "    bipush " + std::to_string(out + 2) +
           "\n    invokestatic builtin:_$createShape(I)V\n    return\n  end\nend\n";
}

// Leaves the handle on the stack as a double, ready for a peek or as a result of its own.
std::string handle(const std::string& name) {
    return "    ldc \"" + name + "\"\n    invokestatic builtin:_$getHandle(" + S + ")D\n";
}

// The value is pasted into the text as it is, so it needs a form the assembler reads as a double,
// such as 5.7. Nothing stays on the stack.
std::string setFloat(const std::string& key, const std::string& value) {
    return "    ldc \"" + key + "\"\n    ldc2_w " + value + "\n    invokestatic builtin:set(" + S + "D)V\n";
}

// Reports a failed run together with its text. Without a successor it returns an empty stack, so
// the at() calls of the tests throw instead of reading past the end.
OperandStack out(const Processor& p) {
    EXPECT_EQ(p.error, 0) << std::string(p.errorText.begin(), p.errorText.end());
    EXPECT_FALSE(p.successors.empty());
    return p.successors.empty() ? OperandStack() : p.successors.back()->ruleArguments.toStack();
}

std::wstring text(const vm::TypedRef& ref) {
    return *vm::refAs<const std::wstring>(ref);
}

void storeFloat(testsupport::RuleRunner& r, const std::wstring& key, double value) {
    // The store hands back the index set that includes the new value. It has to be assigned to the
    // shape, or the rule would run without the attribute.
    r.shape.attrIndexSet = r.context->attributeStore.setFloat(r.shape.attrIndexSet, key, value);
}

TEST(AttributeBuiltins, FirstValueOfEachColumnIsReadThroughItsHandle) {
    // The first height handle is passed on as it is, while the second is used up by the peek.
    testsupport::RuleRunner r(startRule("    iconst_0\n" + handle("height") + handle("height") +
                                            "    invokestatic builtin:_$peekFloat(D)D\n" + handle("width") +
                                            "    invokestatic builtin:_$peekFloat(D)D\n" + handle("name") +
                                            "    invokestatic builtin:_$peekStr(D)" + S + "\n" + handle("missing"),
                                        5));
    storeFloat(r, L"height", 10.0);
    storeFloat(r, L"width", 4.0);
    r.shape.attrIndexSet = r.context->attributeStore.setString(r.shape.attrIndexSet, L"name",
                                                               std::make_shared<const std::wstring>(L"tower"));
    const OperandStack& values = out(r.run("Start"));
    // Doubles, ints and references are numbered separately, so the string does not take up a place
    // among the doubles. Value 0 has handle 1, which leaves 0 free for names that are not there.
    EXPECT_EQ(values.doubles.at(0), 1.0); // value 0 of the float column
    EXPECT_EQ(values.doubles.at(1), 10.0);
    EXPECT_EQ(values.doubles.at(2), 4.0);
    EXPECT_EQ(text(values.refs.at(0)), L"tower");
    EXPECT_EQ(values.doubles.at(3), 0.0); // an absent name has no handle
}

TEST(AttributeBuiltins, PeeksOfHandleZeroAndOutOfRangeHandles) {
    testsupport::RuleRunner zero(startRule("    iconst_0\n    dconst_0\n    invokestatic builtin:_$peekFloat(D)D\n"
                                           "    dconst_0\n    invokestatic builtin:_$peekBool(D)Z\n"
                                           "    dconst_0\n    invokestatic builtin:_$peekStr(D)" +
                                               S + "\n",
                                           3));
    const OperandStack& values = out(zero.run("Start"));
    // Handle 0 is no error: a float peek gives NaN, a bool peek 0 and a string peek the empty
    // string.
    EXPECT_TRUE(std::isnan(values.doubles.at(0)));
    EXPECT_EQ(values.ints.at(0), 0);
    EXPECT_EQ(text(values.refs.at(0)), L"");

    // One handle beyond the single stored float and one negative handle without a map behind it.
    // Unlike handle 0, both stop the rule with an error.
    for (const char* h : {"99.0", "-5.0"}) {
        testsupport::RuleRunner past(startRule(
            "    iconst_0\n    ldc2_w " + std::string(h) + "\n    invokestatic builtin:_$peekFloat(D)D\n", 1));
        storeFloat(past, L"height", 10.0);
        EXPECT_EQ(past.run("Start").error, -1) << h;
    }
    // Negative handles stand for maps, and the array peek refuses them with a message of its own.
    testsupport::RuleRunner mapArray(startRule(
        "    iconst_0\n    ldc2_w -1.0\n    invokestatic builtin:_$peekFloatArray(D)Lcom/vorn/rx/FloatArray;\n", 1));
    const Processor& failed = mapArray.run("Start");
    EXPECT_EQ(failed.error, -1);
    EXPECT_NE(failed.errorText.find(L"map handles not supported for peeking float arrays!"), std::wstring::npos);
}

TEST(AttributeBuiltins, MapHandlesComeFromTheCodeThatFollows) {
    // The name's handle feeds a float-key map lookup through a local: the name is a map.
    testsupport::RuleRunner r(
        startRule("    ldc2_w 2.0\n    dstore_0\n    iconst_0\n" + handle("streetWidth") +
                      "    dload_0\n    invokestatic builtin:_$getHandle(DD)D\n"
                      "    invokestatic builtin:_$peekFloat(D)D\n"
                      "    ldc2_w -1.0\n    ldc2_w 9.0\n    invokestatic builtin:_$getHandle(DD)D\n",
                  2));
    // The first map of a fresh store, which the literal handle -1.0 in the rule refers to.
    const std::int32_t id = r.context->streetWidthStore.addMap(L"streetWidth");
    r.context->streetWidthStore.putFloat(id, 0.0, 1.5);
    // With a second entry in the map, 7.5 shows that the key 2.0 from the local was used and not
    // simply the first entry.
    r.context->streetWidthStore.putFloat(id, 2.0, 7.5);
    const OperandStack& values = out(r.run("Start"));
    EXPECT_EQ(values.doubles.at(0), 7.5);
    EXPECT_EQ(values.doubles.at(1), 0.0); // a key the map does not have
}

TEST(AttributeBuiltins, SpecialFloatKeysWriteShapeState) {
    // Each key is read back through its own builtin right after it is written. The write to uid
    // comes last and leaves no result.
    testsupport::RuleRunner r(startRule("    iconst_0\n" + setFloat("seedian", "5.7") +
                                            "    invokestatic builtin:seedian()D\n" + setFloat("seedian", "-1.0") +
                                            "    invokestatic builtin:seedian()D\n" + setFloat("scope.sx", "3.0") +
                                            "    invokestatic builtin:scope$sx()D\n" + setFloat("uid", "1.0"),
                                        3));
    const Processor& p = r.run("Start");
    // This also checks that the error code is 0: a write to a read-only key is reported but does
    // not stop the rule.
    const OperandStack& values = out(p);
    // The fraction of 5.7 is dropped.
    EXPECT_EQ(values.doubles.at(0), 5.0);
    // A negative value is not kept as it is: -1.0 reads back as this number.
    EXPECT_EQ(values.doubles.at(1), 106920.0);
    EXPECT_EQ(values.doubles.at(2), 3.0);
    // Neither key became an attribute.
    EXPECT_EQ(r.context->attributeStore.getAttributeTable().getTypeCodeShared(L"scope.sx"), 0);
    // Must hold before the first element is read below.
    ASSERT_EQ(p.lumoErrors.size(), 1u);
    const std::wstring& warning = p.lumoErrors[0]->getMessage();
    const std::wstring expected = L"Can not set float attribute uid to 1.000000 (read-only)";
    // Compares the end of the message, so text in front of it does not matter.
    EXPECT_EQ(warning.substr(warning.size() - expected.size()), expected);
    EXPECT_EQ(p.lumoErrors[0]->getLevel(), 1);
}

TEST(AttributeBuiltins, MaterialKeys) {
    // Sets the mode twice, differing just in the case of one letter. The first spelling is refused
    // and the second accepted.
    testsupport::RuleRunner r(startRule("    iconst_0\n" + setFloat("material.color.r", "0.25") +
                                            "    ldc \"material.opacitymap.mode\"\n    ldc \"Mask\"\n"
                                            "    invokestatic builtin:set(" +
                                            S + S +
                                            ")V\n"
                                            "    ldc \"material.opacitymap.mode\"\n    ldc \"mask\"\n"
                                            "    invokestatic builtin:set(" +
                                            S + S + ")V\n",
                                        0));
    const Processor& p = r.run("Start");
    ASSERT_EQ(p.error, 0) << std::string(p.errorText.begin(), p.errorText.end());
    // A single report for two assignments shows that the second one passed.
    ASSERT_EQ(p.lumoErrors.size(), 1u);
    const std::wstring& error = p.lumoErrors[0]->getMessage();
    const std::wstring expected =
        L"Can not set material string attribute material.opacitymap.mode to 'Mask' (illegal value)";
    EXPECT_EQ(error.substr(error.size() - expected.size()), expected);
    // Level 0 here, against 1 for the read-only key in the test above.
    EXPECT_EQ(p.lumoErrors[0]->getLevel(), 0);
    // The changes are read from the successor shape that the rule created.
    const Shape& changed = *p.successors.back();
    EXPECT_EQ(changed.material.color_r(), 0.25);
    EXPECT_EQ(changed.material.stringElement(util::coreShaderKeyIndexTable[22], 0), L"mask");

    // Setting a bool on a material key fails the whole rule, whereas an illegal string value above
    // was just reported.
    testsupport::RuleRunner boolKey(startRule("    iconst_0\n    ldc \"material.name\"\n    iconst_1\n"
                                              "    invokestatic builtin:set(" +
                                                  S + "Z)V\n",
                                              0));
    const Processor& failed = boolKey.run("Start");
    EXPECT_EQ(failed.error, -1);
    EXPECT_NE(failed.errorText.find(L"setting material attribute 'material.name' not implemented yet."),
              std::wstring::npos);
}

TEST(AttributeBuiltins, InitialisationRecordsWhatAnInitialiserRead) {
    // a's initialiser: a has no value yet (pending), it reads b, then a is set.
    testsupport::RuleRunner r(startRule("    iconst_0\n" + handle("a") + "    pop2\n    ldc \"a\"\n" + handle("b") +
                                            "    invokestatic builtin:_$peekFloat(D)D\n"
                                            "    invokestatic builtin:set(" +
                                            S + "D)V\n",
                                        0));
    // Just b gets a value; a has to be missing for its initialiser to count as pending.
    storeFloat(r, L"b", 2.0);
    // The second argument turns on the recording of reads.
    Processor tracking(r.context, true);
    tracking.run(r.shape, r.method("Start"), nullptr, 0);
    ASSERT_EQ(tracking.error, 0) << std::string(tracking.errorText.begin(), tracking.errorText.end());
    EXPECT_TRUE(tracking.lumoErrors.empty());
    const auto& table = r.context->attributeStore.getAttributeTable();
    std::int32_t a = 0, b = 0;
    {
        // Held while the indices are looked up and released at the end of the block.
        const auto shared = r.context->attributeStore.lockShared();
        a = table.findIndex(L"a");
        b = table.findIndex(L"b");
    }
    // Keyed by the index of the initialised attribute, with the indices of the attributes it read
    // as the value.
    const auto& dependencies = tracking.readAttributeTracker.initializerDependencies;
    ASSERT_EQ(dependencies.count(a), 1u);
    EXPECT_EQ(dependencies.at(a), std::vector<std::int32_t>{b});
    // Setting a ends its pending state.
    EXPECT_TRUE(tracking.readAttributeTracker.pendingInitializers.empty());
}

TEST(AttributeBuiltins, InitialisersRecordTheirReadsOnlyWhenTracking) {
    // One thread initialises untracked, tracked, then untracked again: the machine kept for the
    // initialisers between initial shapes must keep to the flag each one asks for.
    const std::string init = "class R\ncompiler-version 1.16\npool rule:_$init()V\nmethod _$init ()V\n  code\n" +
                             handle("a") + "    pop2\n    ldc \"a\"\n" + handle("b") +
                             "    invokestatic builtin:_$peekFloat(D)D\n    invokestatic builtin:set(" + S +
                             "D)V\n    return\n  end\nend\n";
    // The order matters: the first change of the flag would expose a machine stuck without
    // tracking, the second one stuck with it.
    for (const bool tracking : {false, true, false}) {
        testsupport::RuleRunner r(init);
        DerivationContext& context = *r.context;
        // The initialiser reads b, so the root shape needs it before initialisation starts.
        context.rootShape->attrIndexSet = context.attributeStore.setFloat(context.rootShape->attrIndexSet, L"b", 2.0);
        context.initializeFromLBC(tracking);
        EXPECT_TRUE(context.initErrors.empty());
        // The one recorded entry belongs to the tracked pass; the untracked passes must leave none
        // behind.
        EXPECT_EQ(context.initReadAttributes.size(), tracking ? 1u : 0u) << tracking;
    }
}

} // namespace

namespace {

TEST(AttributeBuiltins, TextureKeysKeepTheirTextAndTheOtherElement) {
    // Both keys write to the same material entry: the colour map is element 0 and the dirt map
    // element 1. The dirt map is set first, so the later assignment would show if it wiped the
    // other element.
    testsupport::RuleRunner r(startRule("    iconst_0\n    ldc \"material.dirtmap\"\n    ldc \"dirt.png\"\n"
                                        "    invokestatic builtin:set(" +
                                            S + S +
                                            ")V\n"
                                            "    ldc \"material.colormap\"\n    ldc \"wall.png\"\n"
                                            "    invokestatic builtin:set(" +
                                            S + S + ")V\n",
                                        0));
    const Processor& p = r.run("Start");
    ASSERT_EQ(p.error, 0) << std::string(p.errorText.begin(), p.errorText.end());
    const util::Material& material = p.successors.back()->material;
    const std::uint64_t diffuseMap = util::coreShaderKeyIndexTable[25];
    // The texts are kept as given even though the textures cannot be found.
    EXPECT_EQ(material.stringElement(diffuseMap, 0), L"wall.png");
    EXPECT_EQ(material.stringElement(diffuseMap, 1), L"dirt.png");
    // Neither key resolves here: the resolver reports each and hands back its placeholder.
    EXPECT_FALSE(p.lumoErrors.empty());
    EXPECT_NE(material.getMaterialTextureWithFallback(diffuseMap, 0), nullptr);
}

} // namespace

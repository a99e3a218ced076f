/*
 * Runs small rules written as assembler text and checks what the shape query builtins return. Each
 * test puts state on the runner's shape or context, runs Start, and reads the result from the
 * processor. Query results travel as arguments of the successor that the rule creates at its end,
 * while reports and errors are read from the processor directly. An operand stack keeps doubles,
 * ints and references in separate lists, so each kind is indexed from 0 on its own.
 */
#include "testsupport/RuleRunner.h"
#include "util/mesh/CoreGeometry.h"
#include "values/ValueTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

// The rule Start()V: code, then a successor call that carries the top `out` operands out (the
// code pushes the successor's rule index 0 first).
std::string startRule(const std::string& code, int out) {
    // The number handed to _$createShape is always two more than the count of carried values: one
    // value gives 3, none gives 2. Passing an `out` that differs from what the code leaves on the
    // stack would carry out the wrong operands.
    return "class R\ncompiler-version 1.16\npool rule:Start()V\nmethod Start ()V\n  is-rule\n  code\n" + code +
           "    bipush " + std::to_string(out + 2) +
           "\n    invokestatic builtin:_$createShape(I)V\n    return\n  end\nend\n";
}

// Type descriptor of a string, spliced into the signatures of builtins that take or return text.
const std::string S = "Ljava/lang/String;";

// Expects a run without error and returns the last successor's arguments. Without a successor the
// stack is empty, so a caller's at() throws instead of back() being called on an empty list. The
// result is a value, and the const references it is bound to in the tests keep it alive.
OperandStack out(const Processor& p) {
    EXPECT_EQ(p.error, 0) << std::string(p.errorText.begin(), p.errorText.end());
    EXPECT_FALSE(p.successors.empty());
    return p.successors.empty() ? OperandStack() : p.successors.back()->ruleArguments.toStack();
}

// The reference must hold a wide string, whose text is copied out.
std::wstring text(const vm::TypedRef& ref) {
    return *vm::refAs<const std::wstring>(ref);
}

TEST(ShapeQueryBuiltins, UidReadsThePredecessorEvenAfterPush) {
    testsupport::RuleRunner r(startRule("    iconst_0\n    invokestatic builtin:_$push()V\n"
                                        "    invokestatic builtin:uid()D\n",
                                        1));
    // Set before the run; uid gives it back as a double although the push has made another shape
    // current.
    r.shape.id = 7;
    const Processor& p = r.run("Start");
    EXPECT_EQ(out(p).doubles.at(0), 7.0);
}

TEST(ShapeQueryBuiltins, PushThenPopRestoresTheShape) {
    testsupport::RuleRunner r(startRule("    iconst_0\n    invokestatic builtin:_$push()V\n"
                                        "    invokestatic builtin:seedian()D\n"
                                        "    invokestatic builtin:_$pop()V\n"
                                        "    invokestatic builtin:seedian()D\n",
                                        2));
    const Processor& p = r.run("Start");
    // Operands lie in push order: index 0 is the seed read between push and pop, index 1 the one
    // read after the pop.
    const OperandStack& values = out(p);
    // The pushed successor copy is seeded afresh; after the pop the original is current again.
    EXPECT_EQ(values.doubles.at(1), static_cast<double>(r.shape.random.seed));
    EXPECT_NE(values.doubles.at(0), values.doubles.at(1));
}

TEST(ShapeQueryBuiltins, PopOfTheWorkingCopyFailsTheRun) {
    // Nothing was pushed before, so the pop meets the working copy that the run itself started
    // with. The run then ends with error -1, which is why this test reads the processor and not
    // out(), which expects 0.
    testsupport::RuleRunner r(startRule("    iconst_0\n    invokestatic builtin:_$pop()V\n", 0));
    const Processor& p = r.run("Start");
    EXPECT_EQ(p.error, -1);
}

TEST(ShapeQueryBuiltins, NilKeepsAShapeWithoutGeometry) {
    testsupport::RuleRunner r(startRule("    invokestatic builtin:NIL()V\n    iconst_0\n", 0));
    // A geometry with an empty mesh list, as opposed to no geometry object at all. NIL must let
    // the rule go on to create its successor.
    r.shape.setGeometry(CoreGeometryRef(new CoreGeometry("empty", CoreGeometry::MeshList{})));
    const Processor& p = r.run("Start");
    ASSERT_EQ(p.error, 0) << std::string(p.errorText.begin(), p.errorText.end());
    ASSERT_GE(p.successors.size(), 1u);
    EXPECT_EQ(p.successors[0]->ruleIndex, 0);
}

TEST(ShapeQueryBuiltins, TextQueries) {
    testsupport::RuleRunner r(startRule("    iconst_0\n    invokestatic builtin:initialShape$startRule()" + S +
                                            "\n"
                                            "    invokestatic builtin:initialShape$symbol()" +
                                            S +
                                            "\n"
                                            "    invokestatic builtin:comp$sel()" +
                                            S +
                                            "\n"
                                            "    invokestatic builtin:initialShape$name()" +
                                            S + "\n",
                                        4));
    r.context->initialShapeName = L"lot";
    // Rule index 0 yields no rule name, so the start rule and symbol queries return empty text
    // instead of failing. The shape's name comes from the context and does not depend on the rule.
    r.context->rootShape->ruleIndex = 0;
    const OperandStack& none = out(r.run("Start"));
    EXPECT_EQ(text(none.refs.at(0)), L"");
    EXPECT_EQ(text(none.refs.at(1)), L"");
    EXPECT_EQ(text(none.refs.at(2)), L"");
    EXPECT_EQ(text(none.refs.at(3)), L"lot");

    // The same runner is used again, so the second run must pick up the changed state. The root
    // shape now refers to Start by its cpIndex, and both name queries return the method's plain
    // name.
    r.context->rootShape->ruleIndex = r.method("Start").cpIndex;
    r.shape.compSel = 19; // object$front
    const OperandStack& named = out(r.run("Start"));
    EXPECT_EQ(text(named.refs.at(0)), L"Start");
    EXPECT_EQ(text(named.refs.at(1)), L"Start");
    EXPECT_EQ(text(named.refs.at(2)), L"object.front");
}

TEST(ShapeQueryBuiltins, NumberQueries) {
    testsupport::RuleRunner r(startRule("    iconst_0\n    invokestatic builtin:scope$sx()D\n"
                                        "    invokestatic builtin:pivot$oy()D\n"
                                        "    invokestatic builtin:initialShape$origin$ox()D\n"
                                        "    invokestatic builtin:comp$index()D\n"
                                        "    invokestatic builtin:trim$vertical()Z\n",
                                        5));
    r.shape.scopeSize.x = 2.5f;
    r.shape.pivotOrientation.y = 90.f;
    r.context->initialShapeRotation[0] = 0.1f;
    const OperandStack& values = out(r.run("Start"));
    EXPECT_EQ(values.doubles.at(0), 2.5);
    EXPECT_EQ(values.doubles.at(1), 90.0);
    // 0.1f widened to double is exactly this number. The exact comparison shows that the float is
    // passed on without rounding to 0.1.
    EXPECT_EQ(values.doubles.at(2), 0.10000000149011612);
    // No component index was set on this shape, and the query answers -1.
    EXPECT_EQ(values.doubles.at(3), -1.0);
    // A boolean result goes to the ints, so the fifth carried value is ints[0] and not doubles[4].
    EXPECT_EQ(values.ints.at(0), 1);
}

TEST(ShapeQueryBuiltins, ReportsKeepCallOrderAndUncheckedFloats) {
    // Every report call consumes its operands, so the rule index is pushed last here. The name "a"
    // is reported twice to show that a later report neither replaces nor merges with an earlier
    // one.
    testsupport::RuleRunner r(startRule("    ldc \"a\"\n    ldc2_w 1.0\n    invokestatic builtin:report(" + S +
                                            "D)V\n"
                                            "    ldc \"a\"\n    ldc2_w nan\n    invokestatic builtin:report(" +
                                            S +
                                            "D)V\n"
                                            "    ldc \"b\"\n    iconst_1\n    invokestatic builtin:report(" +
                                            S +
                                            "Z)V\n"
                                            "    ldc \"c\"\n    ldc \"x\"\n    invokestatic builtin:report(" +
                                            S + S +
                                            ")V\n"
                                            "    iconst_0\n",
                                        0),
                              [] {
                                  // The settings are passed to the runner's constructor, so they
                                  // are built in place with just this field changed.
                                  EnvironmentSettings settings;
                                  settings.floatCheck = 1; // aborting check: reports take no part
                                  return settings;
                              }());
    const Processor& p = r.run("Start");
    ASSERT_EQ(p.error, 0) << std::string(p.errorText.begin(), p.errorText.end());
    ASSERT_EQ(p.floatReports.size(), 2u);
    EXPECT_EQ(*p.floatReports[0].first, L"a");
    EXPECT_EQ(p.floatReports[0].second, 1.0);
    // NaN is unequal to itself, so an equality check could not confirm it. Its presence also shows
    // that the aborting float check did not stop the run.
    EXPECT_TRUE(std::isnan(p.floatReports[1].second));
    ASSERT_EQ(p.boolReports.size(), 1u);
    EXPECT_TRUE(p.boolReports[0].second);
    ASSERT_EQ(p.stringReports.size(), 1u);
    EXPECT_EQ(*p.stringReports[0].second, L"x");
}

} // namespace

// Rule file information built from the rule-language annotations of assembled files.
#include "RulesTestSupport.h"

#include "rules/RuleFileInfoBuilder.h"
#include "rules/RuleFileInfoImpl.h"

using namespace rulestest;
using testsupport::lbc::ClassFile;
using testsupport::lbc::LumoConstant;
using testsupport::lbc::LumoPair;
using testsupport::lbc::parse;

namespace {

RuleFileInfoPtr infoOf(const std::vector<std::uint8_t>& bytes) {
    return buildRuleFileInfo(*readClass(bytes));
}
RuleFileInfoPtr infoOf(const std::string& text) {
    return infoOf(testsupport::lbc::assemble(text));
}

std::vector<std::wstring> namesOf(const std::vector<EntryImpl>& entries) {
    std::vector<std::wstring> names;
    for (const EntryImpl& e : entries)
        names.push_back(e.name);
    return names;
}

// A rule method with the given parameters, annotation lines and one return.
std::string rule(const std::string& name, const std::string& descriptor, const std::string& annotations) {
    return "method " + name + " " + descriptor + "\n  is-rule\n" + annotations + "  code\n    return\n  end\nend\n";
}

} // namespace

TEST(RuleFileInformation, OnlyLumoAnnotationsMakeEntries) {
    auto info = infoOf(std::string("class T\n"
                                   "method plain ()V\n  code\n    return\n  end\nend\n"
                                   "method other ()V\n  attribute RuntimeVisibleAnnotations u2=1 u2=utf8:LOther; u2=0\n"
                                   "  code\n    return\n  end\nend\n"));
    EXPECT_TRUE(info->annotations.empty());
    EXPECT_TRUE(info->attributes.empty());
    EXPECT_TRUE(info->rules.empty());
}

TEST(RuleFileInformation, AnAttributeGetsItsTypeNameAndAnnotations) {
    auto info = infoOf(std::string(R"(class T
compiler-version 1.16 1.0
method a$b$c ()D
  is-attribute
  annotation @Range min=f:0 max=f:10 b:true s:"x y"
  code
    dconst_0
    dreturn
  end
end
)"));
    ASSERT_EQ(info->annotations.size(), 1u);
    EXPECT_EQ(info->annotations[0].name, L"@_VERSION");
    ASSERT_EQ(info->attributes.size(), 1u);
    const EntryImpl& a = info->attributes[0];
    EXPECT_EQ(a.name, L"a$b.c");
    EXPECT_EQ(a.returnType, mox::RVT_FLOAT);
    EXPECT_TRUE(a.parameters.empty());
    ASSERT_EQ(a.annotations.size(), 2u);
    EXPECT_EQ(a.annotations[0].name, L"_$ATTR");
    EXPECT_TRUE(a.annotations[0].arguments.empty());
    const auto& range = a.annotations[1];
    EXPECT_EQ(range.name, L"@Range");
    ASSERT_EQ(range.arguments.size(), 4u);
    EXPECT_EQ(range.arguments[1].key, L"max");
    EXPECT_EQ(range.arguments[1].type, mox::RVT_FLOAT);
    EXPECT_EQ(range.arguments[1].floatValue, 10.0);
    EXPECT_EQ(range.arguments[2].type, mox::RVT_BOOL);
    EXPECT_TRUE(range.arguments[2].boolValue);
    EXPECT_EQ(range.arguments[3].key, L"");
    EXPECT_EQ(range.arguments[3].type, mox::RVT_STRING);
    EXPECT_EQ(range.arguments[3].stringValue, L"x y");
}

TEST(RuleFileInformation, TheFirstArgumentArrayFixesTheCount) {
    auto constant = [](char tag, std::int64_t value) { return LumoConstant{tag, "", value, 0}; };
    auto text = [](const std::string& s) { return LumoConstant{'s', s, 0, 0}; };
    const LumoPair name{"name", false, {text("@X")}};
    const LumoPair types{"types", true, {constant('C', 'f'), constant('C', 's'), constant('C', 'q')}};
    const LumoPair names{"names", true, {text("a"), text("b")}};
    // bvals holds a Utf8 where an Integer belongs, dvals an Integer, svals an Integer.
    const LumoPair bvals{"bvals", true, {constant('Z', 1), text("no"), constant('Z', 0)}};
    const LumoPair dvals{"dvals", true, {LumoConstant{'D', "", 0, 2.5}, constant('I', 7)}};
    const LumoPair svals{"svals", true, {text("s0"), constant('I', 1), text("s2"), text("extra")}};

    ClassFile typesFirst = parse("class T\n");
    typesFirst.addMethod("m", "()V").annotate({"", {}, {name, types, names, bvals, dvals, svals}});
    typesFirst.assembleCode(typesFirst.methods.back(), "return");
    typesFirst.methods.back().annotate(testsupport::lbc::lumo::rule());
    auto info = infoOf(typesFirst.bytes());
    ASSERT_EQ(info->rules.size(), 1u);
    const auto& args = info->rules[0].annotations.at(0).arguments;
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(args[0].type, mox::RVT_FLOAT);
    EXPECT_EQ(args[1].type, mox::RVT_STRING);
    EXPECT_EQ(args[2].type, mox::RVT_UNKNOWN);
    EXPECT_EQ(args[1].key, L"b");
    EXPECT_EQ(args[2].key, L"");
    EXPECT_TRUE(args[0].boolValue);
    EXPECT_FALSE(args[1].boolValue);
    EXPECT_EQ(args[0].floatValue, 2.5);
    EXPECT_EQ(args[1].floatValue, 0.0);
    EXPECT_EQ(args[0].stringValue, L"s0");
    EXPECT_EQ(args[1].stringValue, L"");
    EXPECT_EQ(args[2].stringValue, L"s2");

    ClassFile namesFirst = parse("class T\n");
    namesFirst.addMethod("m", "()V").annotate({"", {}, {name, names, types}});
    namesFirst.methods.back().annotate(testsupport::lbc::lumo::rule());
    namesFirst.assembleCode(namesFirst.methods.back(), "return");
    EXPECT_EQ(infoOf(namesFirst.bytes())->rules.at(0).annotations.at(0).arguments.size(), 2u);
}

TEST(RuleFileInformation, OrderAndGroupComeFromTheirAnnotations) {
    auto info = infoOf(
        "class T\n" + rule("ordered", "()V", "  order 3\n") + rule("startAfter", "()V", "  order 3\n  startrule\n") +
        rule("startBefore", "()V", "  startrule\n  order 3\n") +
        rule("orderText", "(DD)V", "  annotation $Order s:3\n") + rule("grouped", "()V", "  group Geo metry 2\n") +
        rule("groupText", "()V", "  annotation $Group f:2 s:x\n"));
    std::map<std::wstring, const EntryImpl*> byName;
    for (const EntryImpl& e : info->rules)
        byName[e.name] = &e;
    EXPECT_EQ(byName.at(L"ordered")->order, 3);
    EXPECT_EQ(byName.at(L"startAfter")->order, 1000003);
    EXPECT_EQ(byName.at(L"startBefore")->order, 3);
    EXPECT_EQ(byName.at(L"orderText")->order, -2);
    EXPECT_EQ(byName.at(L"grouped")->groupOrder, 2);
    EXPECT_EQ(byName.at(L"grouped")->group, L"Geometry");
    EXPECT_EQ(byName.at(L"groupText")->groupOrder, EntryImpl::DEFAULT_ORDER);
    EXPECT_EQ(byName.at(L"groupText")->group, L"");
}

TEST(RuleFileInformation, EntriesSortByGroupOrderGroupOrderAndName) {
    auto info = infoOf("class T\n" + rule("b", "()V", "") + rule("a", "(DD)V", "") +
                       rule("y", "()V", "  group G 1\n  order 2\n") + rule("x", "()V", "  group G 1\n  order 1\n") +
                       rule("start", "()V", "  group G 1\n  startrule\n") + rule("h", "()V", "  group H 1\n") +
                       rule("first", "()V", "  group Z 0\n") + rule("c", "()V", ""));
    EXPECT_EQ(namesOf(info->rules),
              (std::vector<std::wstring>{L"first", L"x", L"y", L"start", L"h", L"a", L"b", L"c"}));
}

TEST(RuleFileInformation, ParametersAreNamedFromTheLocalVariableTable) {
    auto info = infoOf(std::string("class T\n"
                                   "method named (DLjava/lang/String;Z)V\n  is-rule\n  params depth label flag\n"
                                   "  code\n    return\n  end\nend\n"
                                   "method unnamed (DZ)V\n  is-rule\n  nolvt\n  code\n    return\n  end\nend\n"));
    ASSERT_EQ(info->rules.size(), 2u);
    const EntryImpl& named = info->rules[0];
    ASSERT_EQ(named.parameters.size(), 3u);
    EXPECT_EQ(named.parameters[1].name, L"label");
    EXPECT_EQ(named.parameters[1].type, mox::RVT_STRING);
    EXPECT_EQ(named.parameters[2].type, mox::RVT_BOOL);
    EXPECT_EQ(named.returnType, mox::RVT_VOID);
    const EntryImpl& unnamed = info->rules[1];
    ASSERT_EQ(unnamed.parameters.size(), 2u);
    EXPECT_EQ(unnamed.parameters[0].name, L"param0");
    EXPECT_EQ(unnamed.parameters[1].name, L"param1");
    EXPECT_EQ(unnamed.parameters[0].type, mox::RVT_FLOAT);
}

TEST(RuleFileInformation, AMethodMarkedTwiceFillsTheEntryTakenLast) {
    auto info = infoOf("class T\n" + rule("both", "()V", "  is-attribute\n"));
    ASSERT_EQ(info->attributes.size(), 1u);
    ASSERT_EQ(info->rules.size(), 1u);
    // "_$RULE" comes first and "_$ATTR" last: the attribute entry is the method's.
    EXPECT_EQ(info->attributes[0].name, L"both");
    EXPECT_EQ(info->attributes[0].returnType, mox::RVT_VOID);
    EXPECT_EQ(info->rules[0].name, L"");
    EXPECT_EQ(info->rules[0].returnType, mox::RVT_UNKNOWN);
}

/*
 * Builds rule file descriptions in memory and checks their XML text, their getters and their deep
 * copies. Small helpers make typed arguments and entries, and sample() assembles them into one
 * description that several tests share. The expected texts and indices in those tests depend on
 * its exact content, so a change to sample() has to be carried into them. Descriptions live on the
 * heap and are either held by an ObjectPtr or released with destroy().
 */
#include "moxx/MOXUtils.h"
#include "rules/RuleFileInfoImpl.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using moxx::MOXUtils::objectToXML;

// Sets only the type and the key and leaves the value fields at their defaults. The typed helpers
// below build on it, and the XML test uses it directly for types whose value is written as "?".
AnnotationArgumentImpl argument(mox::RuleValueType type, std::wstring key = L"") {
    AnnotationArgumentImpl a;
    a.type = type;
    a.key = std::move(key);
    return a;
}

AnnotationArgumentImpl boolArgument(bool value, std::wstring key = L"") {
    AnnotationArgumentImpl a = argument(mox::RVT_BOOL, std::move(key));
    a.boolValue = value;
    return a;
}

AnnotationArgumentImpl floatArgument(double value, std::wstring key = L"") {
    AnnotationArgumentImpl a = argument(mox::RVT_FLOAT, std::move(key));
    a.floatValue = value;
    return a;
}

AnnotationArgumentImpl stringArgument(std::wstring value, std::wstring key = L"") {
    AnnotationArgumentImpl a = argument(mox::RVT_STRING, std::move(key));
    a.stringValue = std::move(value);
    return a;
}

// The group order is derived as twice the order, so height gets -1 and -2, and Lot gets 1000000
// and 2000000. The clone test relies on such explicit sort keys in the source to show that a clone
// does not carry them over.
EntryImpl entry(mox::RuleValueType returnType, std::wstring name, double order, std::wstring group) {
    EntryImpl e;
    e.returnType = returnType;
    e.name = std::move(name);
    e.order = order;
    e.groupOrder = order * 2;
    e.group = std::move(group);
    return e;
}

// A description as the compiled-rule reader fills it: two attributes, one rule with two
// parameters, annotations at every level.
RuleFileInfoImpl* sample() {
    // The caller owns the result and must hand it to an ObjectPtr or call destroy() on it.
    auto* info = new RuleFileInfoImpl();
    EntryImpl height = entry(mox::RVT_FLOAT, L"height", -1, L"Size");
    height.annotations.emplace_back(L"@Range", std::vector{floatArgument(0.5, L"min"), floatArgument(10, L"max")});
    // push_back copies the entry, so its annotations must be complete by now; later changes to the
    // local would not reach the description.
    info->attributes.push_back(height);
    info->attributes.push_back(entry(mox::RVT_STRING, L"name", 3, L""));

    EntryImpl lot = entry(mox::RVT_VOID, L"Lot", 1000000, L"");
    ParameterImpl width;
    width.type = mox::RVT_FLOAT;
    width.name = L"width";
    width.annotations.emplace_back(L"@Hidden", std::vector<AnnotationArgumentImpl>{});
    ParameterImpl count;
    count.type = mox::RVT_INT;
    count.name = L"count";
    // The braces copy both parameters, so @Hidden has to be on width before this. count has the
    // type int, which the getters report as RVT_INT while the XML shows "?".
    lot.parameters = {width, count};
    lot.annotations.emplace_back(L"@StartRule", std::vector<AnnotationArgumentImpl>{});
    info->rules.push_back(lot);

    // The text holds four characters that XML escapes, so the same string checks the escaping in
    // the XML and the raw value in the getters.
    info->annotations.emplace_back(L"@Description", stringArgument(L"a <b> & 'c'"));
    return info;
}

TEST(RuleFileInfo, EmptyDescriptionText) {
    moxx::MOXUtils::ObjectPtr<const RuleFileInfoImpl> info(new RuleFileInfoImpl());
    // The annotations element has a line break inside and after it even when empty, while
    // attributes and rules have none. The comparison is exact, so these breaks count.
    EXPECT_EQ(objectToXML(info.get()),
              "<rulefileinfo><attributes></attributes><rules></rules><annotations>\n</annotations>\n</rulefileinfo>");
    EXPECT_EQ(info->getAttributeCount(), 0u);
    EXPECT_EQ(info->getRuleCount(), 0u);
    EXPECT_EQ(info->getAnnotationCount(), 0u);
}

TEST(RuleFileInfo, ArgumentXML) {
    AnnotationArgumentImpl intArgument = argument(mox::RVT_INT);
    struct Case {
        AnnotationArgumentImpl argument;
        const char* text;
    };
    const Case cases[] = {
        {boolArgument(true), "<argument type=\"bool\" value=\"true\"/>"},
        {boolArgument(false, L"k"), "<argument type=\"bool\" key=\"k\" value=\"false\"/>"},
        {floatArgument(0.5), "<argument type=\"float\" value=\"0.5\"/>"},
        {floatArgument(10), "<argument type=\"float\" value=\"10\"/>"},
        {floatArgument(123456789.0), "<argument type=\"float\" value=\"1.23457e+08\"/>"},
        {floatArgument(1e-7), "<argument type=\"float\" value=\"1e-07\"/>"},
        // String values are escaped, keys are not.
        {stringArgument(L"a&b \"q\" <x>", L"k&y"),
         "<argument type=\"str\" key=\"k&y\" value=\"a&amp;b &quot;q&quot; &lt;x&gt;\"/>"},
        {stringArgument(L"\u00e9"), "<argument type=\"str\" value=\"\xC3\xA9\"/>"},
        {argument(mox::RVT_BOOL_ARRAY), "<argument type=\"bool_array\" value=\"?\"/>"},
        {argument(mox::RVT_STRING_ARRAY), "<argument type=\"str_array\" value=\"?\"/>"},
        {intArgument, "<argument type=\"?\" value=\"?\"/>"},
        {argument(mox::RVT_UNKNOWN), "<argument type=\"?\" value=\"?\"/>"},
        {argument(static_cast<mox::RuleValueType>(42)), "<argument type=\"?\" value=\"?\"/>"},
        {argument(mox::RVT_VOID), "<argument type=\"void\" value=\"?\"/>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(objectToXML(&c.argument), c.text);
}

TEST(RuleFileInfo, AnnotationConstructorsAndXML) {
    const AnnotationImpl single(L"@Color", stringArgument(L"#FF0000"));
    EXPECT_EQ(single.getArgumentCount(), 1u);
    EXPECT_STREQ(single.getName(), L"@Color");
    EXPECT_STREQ(single.getArgument(0)->getString(), L"#FF0000");
    // An index equal to the count is already out of range and yields null.
    EXPECT_EQ(single.getArgument(1), nullptr);
    EXPECT_EQ(objectToXML(&single), "<annotation name=\"@Color\"><arguments><argument type=\"str\" "
                                    "value=\"#FF0000\"/></arguments></annotation>");

    const AnnotationImpl list(L"@Range", std::vector{floatArgument(1, L"min"), boolArgument(true, L"restricted")});
    ASSERT_EQ(list.getArgumentCount(), 2u);
    EXPECT_STREQ(list.getArgument(0)->getKey(), L"min");
    EXPECT_EQ(list.getArgument(0)->getFloat(), 1.0);
    EXPECT_EQ(list.getArgument(1)->getType(), mox::RVT_BOOL);
    EXPECT_TRUE(list.getArgument(1)->getBool());

    // A copy has arguments of its own.
    AnnotationImpl copy;
    // Assigning to an existing object runs the assignment operator; an initializer would run the
    // copy constructor instead.
    copy = list;
    EXPECT_NE(copy.getArgument(0), list.getArgument(0));
    EXPECT_STREQ(copy.getArgument(0)->getKey(), L"min");
    EXPECT_EQ(objectToXML(&copy), objectToXML(&list));
}

TEST(RuleFileInfo, DescriptionXML) {
    moxx::MOXUtils::ObjectPtr<const RuleFileInfoImpl> info(sample());
    // Sort keys and groups do not appear in the text: height has the order -1 and the group Size,
    // yet neither shows up here. Entries stand in the order in which sample() adds them.
    const std::string expected =
        "<rulefileinfo><attributes>"
        "<entry returntype=\"float\" name=\"height\"><parameters></parameters><annotations>\n"
        "<annotation name=\"@Range\"><arguments><argument type=\"float\" key=\"min\" value=\"0.5\"/>"
        "<argument type=\"float\" key=\"max\" value=\"10\"/></arguments></annotation></annotations>\n</entry>"
        "<entry returntype=\"str\" name=\"name\"><parameters></parameters><annotations>\n</annotations>\n</entry>"
        "</attributes><rules>"
        "<entry returntype=\"void\" name=\"Lot\"><parameters>"
        "<parameter type=\"float\" name=\"width\"><annotations>\n"
        "<annotation name=\"@Hidden\"><arguments></arguments></annotation></annotations>\n</parameter>"
        "<parameter type=\"?\" name=\"count\"><annotations>\n</annotations>\n</parameter>"
        "</parameters><annotations>\n"
        "<annotation name=\"@StartRule\"><arguments></arguments></annotation></annotations>\n</entry>"
        "</rules><annotations>\n"
        "<annotation name=\"@Description\"><arguments><argument type=\"str\" "
        "value=\"a &lt;b&gt; &amp; &apos;c&apos;\"/></arguments></annotation></annotations>\n"
        "</rulefileinfo>";
    EXPECT_EQ(objectToXML(info.get()), expected);

    // The document is well-formed XML.
    std::size_t size = 0;
    // The first call passes no buffer and only fetches the size needed; the second one fills a
    // buffer of that size.
    info->toXMLDocument(nullptr, &size);
    std::vector<char> text(size);
    // Starts as an error so that the check below passes only if the call itself writes STATUS_OK.
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    info->toXMLDocument(text.data(), &size, &status);
    ASSERT_EQ(status, mox::STATUS_OK);
    testsupport::TempDir dir;
    const auto file = dir.path() / "info.xml";
    // The stream is a temporary that is closed at the end of this statement, so the file is
    // complete before xmllint reads it. The buffer is written as a C string, up to its terminator.
    std::ofstream(file) << text.data();
    // Needs xmllint on the search path; without it the shell returns a nonzero code and the check
    // fails.
    EXPECT_EQ(std::system(("xmllint --noout '" + file.string() + "'").c_str()), 0);

    // Cut text reports 26.
    char small[8];
    // Eight chars hold seven characters and the terminator, hence "<rulefi". On return, size holds
    // what the whole text needs, terminator included, and not the amount written.
    size = sizeof small;
    status = mox::STATUS_OK;
    info->toXML(small, &size, &status);
    EXPECT_EQ(status, mox::STATUS_STRING_TRUNCATED);
    EXPECT_EQ(size, expected.size() + 1);
    EXPECT_STREQ(small, "<rulefi");
}

TEST(RuleFileInfo, GettersAndIndicesOutOfRange) {
    moxx::MOXUtils::ObjectPtr<const RuleFileInfoImpl> info(sample());
    // The getters are called through the public interface, as a client would use them.
    const mox::RuleFileInfo& i = *info;
    ASSERT_EQ(i.getAttributeCount(), 2u);
    ASSERT_EQ(i.getRuleCount(), 1u);
    ASSERT_EQ(i.getAnnotationCount(), 1u);
    const mox::RuleFileInfo::Entry* lot = i.getRule(0);
    EXPECT_STREQ(lot->getName(), L"Lot");
    EXPECT_EQ(lot->getReturnType(), mox::RVT_VOID);
    ASSERT_EQ(lot->getParameterCount(), 2u);
    EXPECT_EQ(lot->getParameter(1)->getType(), mox::RVT_INT);
    EXPECT_STREQ(lot->getParameter(0)->getAnnotation(0)->getName(), L"@Hidden");
    EXPECT_EQ(i.getAttribute(0)->getAnnotation(0)->getArgument(1)->getFloat(), 10.0);

    // Each index here equals the count of its list, the first value out of range. The lookups
    // return null at every level, from the description down to a parameter's annotations.
    EXPECT_EQ(i.getAttribute(2), nullptr);
    EXPECT_EQ(i.getRule(1), nullptr);
    EXPECT_EQ(i.getAnnotation(1), nullptr);
    EXPECT_EQ(lot->getParameter(2), nullptr);
    EXPECT_EQ(lot->getAnnotation(1), nullptr);
    EXPECT_EQ(lot->getParameter(0)->getAnnotation(1), nullptr);

    const EntryImpl defaults;
    EXPECT_EQ(defaults.getReturnType(), mox::RVT_UNKNOWN);
    EXPECT_EQ(ParameterImpl().getType(), mox::RVT_UNKNOWN);
}

// The clone keeps the entries in source order, carries default sort keys, shares nothing and
// outlives its source (read after the source is gone, checked under ASan).
TEST(RuleFileInfo, CloneIsDeepAndOutlivesItsSource) {
    // Held as a raw pointer because the test destroys the source halfway through, while the clone
    // lives on in its ObjectPtr.
    RuleFileInfoImpl* source = sample();
    // The text is taken while the source still exists, to be compared with the clone's afterwards.
    const std::string sourceXML = objectToXML(source);
    const mox::RuleFileInfo::Entry* sourceEntry = source->getAttribute(0);

    moxx::MOXUtils::ObjectPtr<const RuleFileInfoImpl> clone(source->clone());
    // Differing addresses at each level show that nothing is shared. These checks must come before
    // destroy(), since sourceEntry points into the source and dangles after it.
    EXPECT_NE(clone->getAttribute(0), sourceEntry);
    EXPECT_NE(clone->getAttribute(0)->getAnnotation(0), sourceEntry->getAnnotation(0));
    EXPECT_NE(clone->getAttribute(0)->getAnnotation(0)->getArgument(0), sourceEntry->getAnnotation(0)->getArgument(0));
    EXPECT_NE(clone->getAnnotation(0), source->getAnnotation(0));
    source->destroy();

    EXPECT_EQ(objectToXML(clone.get()), sourceXML);
    ASSERT_EQ(clone->getAttributeCount(), 2u);
    EXPECT_STREQ(clone->getAttribute(0)->getName(), L"height");
    EXPECT_STREQ(clone->getAttribute(1)->getName(), L"name");
    EXPECT_STREQ(clone->getRule(0)->getParameter(0)->getName(), L"width");
    // The XML leaves out sort keys and groups, so the equal texts above cannot show that they were
    // reset. In the source, height had -1, -2 and Size; in the clone it has the defaults and an
    // empty group.
    for (const EntryImpl* e : {&clone->attributes[0], &clone->attributes[1], &clone->rules[0]}) {
        EXPECT_EQ(e->order, EntryImpl::DEFAULT_ORDER);
        EXPECT_EQ(e->groupOrder, EntryImpl::DEFAULT_ORDER);
        EXPECT_TRUE(e->group.empty());
    }
    EXPECT_STREQ(clone->getAnnotation(0)->getArgument(0)->getString(), L"a <b> & 'c'");
}

} // namespace

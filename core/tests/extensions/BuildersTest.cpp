/*
 * Checks the helper types that extensions are built from, by giving each a small input and
 * comparing the finished object with a literal expectation. The annotation tests share two
 * helpers: prepare() gives a builder the keys that may be annotated, and describe() turns one
 * annotation into text, so that a whole case becomes a string comparison. Failure tests run a call
 * through failureText() and compare the exact message, so rewording an exception or a log line
 * means changing the test too. Tests create their own builders and use no common fixture, so they
 * do not depend on the order they run in.
 */
#include "ExtensionTestSupport.h"

#include "core/moxx/extensions/EncoderInfoImpl.h"
#include "mox/EncoderInfo.h"
#include "mox/RuleFileInfo.h"
#include "moxx/BoundingBox.h"
#include "moxx/EncodeOptionsAnnotator.h"
#include "moxx/StatusException.h"
#include "moxx/StringEnum.h"
#include "testsupport/CapturingLogHandler.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <cwchar>

namespace {

using namespace exttest;
using BuilderPtr = moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder>;

// One annotation as text: name(key=value,...), the value by its type.
std::wstring describe(const mox::Annotation& annotation) {
    std::wstring out = std::wstring(annotation.getName()) + L"(";
    for (std::size_t i = 0; i < annotation.getArgumentCount(); ++i) {
        const mox::AnnotationArgument* a = annotation.getArgument(i);
        if (i != 0)
            out += L",";
        // An argument without a name has an empty key, so its text starts at the equals sign, as
        // in "@Label(=str:Option)".
        out += std::wstring(a->getKey()) + L"=";
        // Only the three types named here are spelled out. An argument of another type prints as
        // "?", which makes the comparison fail instead of passing unnoticed.
        switch (a->getType()) {
        case mox::RVT_BOOL: out += a->getBool() ? L"bool:true" : L"bool:false"; break;
        // std::to_wstring writes six decimals, so 0.1 becomes "0.100000" and a difference beyond
        // the sixth decimal would not show.
        case mox::RVT_FLOAT: out += L"float:" + std::to_wstring(a->getFloat()); break;
        case mox::RVT_STRING: out += L"str:" + std::wstring(a->getString()); break;
        default: out += L"?"; break;
        }
    }
    return out + L")";
}

// The annotations of a key in a description, in order.
std::vector<std::wstring> annotationsOf(const mox::EncoderInfo& info, const wchar_t* key) {
    std::vector<std::wstring> out;
    mox::Status status = mox::STATUS_OK;
    // A count of 0 skips the loop and gives an empty vector, which is what the "empty label" and
    // "empty description" cases expect.
    const std::size_t count = info.getAnnotationCount(key, &status);
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(describe(*info.getAnnotation(key, i)));
    return out;
}

// A builder whose default options hold the int "opt" and whose initial-shape attributes hold
// "/enc/attr".
void prepare(moxx::EncoderInfoBuilder& builder) {
    BuilderPtr options(mox::AttributeMapBuilder::create());
    options->setInt(L"opt", 1);
    builder.setDefaultOptions(options->createAttributeMap());
    BuilderPtr attributes(mox::AttributeMapBuilder::create());
    // The key has to start with "/enc/", or setInitialShapeAttributes() throws, as
    // SettersCheckWhatTheyMust shows with "height".
    attributes->setBool(L"/enc/attr", true);
    builder.setInitialShapeAttributes(attributes->createAttributeMap());
}

// In the annotation made from these items the value becomes the key and the description becomes
// the text, so the first item reads "A=str:First item". The ids do not appear there.
moxx::StringEnum twoItems() {
    moxx::StringEnum e;
    e.addItem(0, L"A", L"First item");
    e.addItem(1, L"B", L"Second item");
    return e;
}

// One row of the table below: call is run on an annotator whose builder went through prepare(),
// then the annotations of key are read back and compared with expected, order included.
struct AnnotatorCase {
    const char* name;
    std::function<void(moxx::EncodeOptionsAnnotator&)> call;
    // Must be a key that prepare() sets, "opt" or "/enc/attr", because the builder refuses to
    // annotate a key it does not know.
    const wchar_t* key;
    std::vector<std::wstring> expected;
};

TEST(Annotator, EachHintBecomesItsAnnotation) {
    // An empty label or description is expected to add no annotation at all, not one with empty
    // text. Numbers arrive as floats even when given as int: flagAsPerLayer with 3 reads
    // "float:3.000000".
    const std::vector<AnnotatorCase> cases = {
        {"empty label", [](auto& a) { a.setLabel(L"opt", L""); }, L"opt", {}},
        {"label", [](auto& a) { a.setLabel(L"opt", L"Option"); }, L"opt", {L"@Label(=str:Option)"}},
        {"empty description", [](auto& a) { a.setDescription(L"opt", L""); }, L"opt", {}},
        {"order", [](auto& a) { a.setOrder(L"opt", 0.0); }, L"opt", {L"@Order(=float:0.000000)"}},
        {"group",
         [](auto& a) { a.setGroup(L"opt", L"Main", 2.0); },
         L"opt",
         {L"@Group(name=str:Main,order=float:2.000000)"}},
        {"range",
         [](auto& a) { a.setRange(L"opt", 0.1, 1.0); },
         L"opt",
         {L"@Range(0=float:0.100000,1=float:1.000000)"}},
        {"enumerants",
         [](auto& a) { a.setEnumerants(L"opt", twoItems()); },
         L"opt",
         {L"@Range(A=str:First item,B=str:Second item)"}},
        {"flags",
         [](auto& a) {
             // Four different flags on one key add up, and they come back in the order of the
             // calls.
             a.flagAsPoint2D(L"opt");
             a.flagAsPoint3D(L"opt");
             a.flagAsHidden(L"opt");
             a.flagAsMandatory(L"opt");
         },
         L"opt",
         {L"@Point2D()", L"@Point3D()", L"@Hidden()", L"@Mandatory()"}},
        {"per layer int",
         [](auto& a) { a.flagAsPerLayer(L"opt", 3); },
         L"opt",
         {L"@PerLayer(layerDefault=float:3.000000)"}},
        {"per layer text",
         [](auto& a) { a.flagAsPerLayer(L"opt", L"top"); },
         L"opt",
         {L"@PerLayer(layerDefault=str:top)"}},
        {"per layer bool",
         [](auto& a) { a.flagAsPerLayer(L"opt", false); },
         L"opt",
         {L"@PerLayer(layerDefault=bool:false)"}},
        {"initial-shape attribute", [](auto& a) { a.setLabel(L"/enc/attr", L"A"); }, L"/enc/attr", {L"@Label(=str:A)"}},
        {"same name twice, kept in order",
         [](auto& a) {
             // A second annotation with the same name is added after the first and does not
             // replace it, so both orders are expected.
             a.setOrder(L"opt", 1.0);
             a.setOrder(L"opt", 2.0);
         },
         L"opt",
         {L"@Order(=float:1.000000)", L"@Order(=float:2.000000)"}},
        {"fluent handle",
         [](auto& a) { a.option(L"opt").setLabel(L"L").setDescription(L"D").setOrder(4.0); },
         L"opt",
         {L"@Label(=str:L)", L"@Description(=str:D)", L"@Order(=float:4.000000)"}},
    };
    for (const AnnotatorCase& c : cases) {
        // Nearly all rows annotate "opt", so each gets a new builder; with a shared one, the
        // annotations of earlier rows would show up in later ones.
        moxx::EncoderInfoBuilder builder;
        prepare(builder);
        moxx::EncodeOptionsAnnotator annotator(builder);
        c.call(annotator);
        const moxx::MOXUtils::ObjectPtr<mox::EncoderInfo> info(builder.create());
        EXPECT_EQ(annotationsOf(*info, c.key), c.expected) << c.name;
    }
}

TEST(Annotator, TheFluentHandleRefersToItsKey) {
    moxx::EncoderInfoBuilder builder;
    BuilderPtr options(mox::AttributeMapBuilder::create());
    options->setInt(L"first", 1);
    options->setInt(L"second", 2);
    builder.setDefaultOptions(options->createAttributeMap());
    moxx::EncodeOptionsAnnotator annotator(builder);
    std::wstring key = L"first";
    // The handle follows the string variable and does not keep a copy of its text, so key has to
    // outlive the handle.
    moxx::EncodeOptionsAnnotator::OptionAnnotator handle = annotator.option(key);
    handle.setLabel(L"One");
    // Changing the variable redirects the existing handle: the next label lands on "second". A
    // handle with its own copy would put both labels on "first".
    key = L"second";
    handle.setLabel(L"Two");
    const moxx::MOXUtils::ObjectPtr<mox::EncoderInfo> info(builder.create());
    EXPECT_EQ(annotationsOf(*info, L"first"), std::vector<std::wstring>{L"@Label(=str:One)"});
    EXPECT_EQ(annotationsOf(*info, L"second"), std::vector<std::wstring>{L"@Label(=str:Two)"});
}

TEST(EncoderInfoBuilder, AnnotatingNeedsTheKeyFirst) {
    moxx::EncoderInfoBuilder builder;
    // The builder holds no keys yet, so the call throws. The same builder is used again below,
    // which shows that a refused annotation does not spoil it.
    const std::string text =
        failureText([&] { builder.addAnnotation(L"opt", moxx::AnnotationBuilder::createAnnotation(L"@Hidden")); });
    EXPECT_EQ(text, "cannot annotate key 'opt', it was not found in the options nor in the initial shape attributes.");
    prepare(builder);
    EXPECT_NO_THROW(builder.addAnnotation(L"opt", moxx::AnnotationBuilder::createAnnotation(L"@Hidden")));
}

TEST(EncoderInfoBuilder, CreateAndResetStartsOver) {
    moxx::EncoderInfoBuilder builder;
    builder.setID(L"com.test.Id");
    builder.setMerit(5.0);
    prepare(builder);
    builder.addAnnotation(L"opt", moxx::AnnotationBuilder::createAnnotation(L"@Hidden"));
    // The finished object keeps the id, merit and annotation although the builder is emptied by
    // the same call.
    const moxx::MOXUtils::ObjectPtr<mox::EncoderInfo> complete(builder.createAndReset());
    EXPECT_STREQ(complete->getID(), L"com.test.Id");
    EXPECT_EQ(complete->getMerit(), 5.0);
    EXPECT_EQ(complete->getAnnotationCount(L"opt"), 1u);

    // The second object shows the builder's starting values: an empty id, a merit of 1000 instead
    // of the 5 set above, and no options.
    const moxx::MOXUtils::ObjectPtr<mox::EncoderInfo> fresh(builder.create());
    EXPECT_STREQ(fresh->getID(), L"");
    EXPECT_EQ(fresh->getMerit(), 1000.0);
    // Starts at 9 so that the 0 checked below must have been written by the call.
    std::size_t count = 9;
    fresh->getDefaultOptionKeys(&count);
    EXPECT_EQ(count, 0u);
}

TEST(EncoderInfoBuilder, SettersCheckWhatTheyMust) {
    // Has to exist before the failing setter runs, since the message checked at the end is logged
    // during that call.
    testsupport::CapturingLogHandler log;
    moxx::EncoderInfoBuilder builder;
    for (const wchar_t* bad : {L"", L"obj"})
        EXPECT_EQ(failureText([&] { builder.setExtension(bad); }), "file extension must begin with a '.'");
    builder.setExtension(L".obj");
    builder.setIcon("a.png");
    // A null icon is accepted and leaves the earlier one in place: "a.png" is still the first icon
    // below.
    builder.setIcon(nullptr);
    const moxx::MOXUtils::ObjectPtr<mox::EncoderInfo> info(builder.create());
    // Each extension is followed by a semicolon, even a single one.
    EXPECT_STREQ(info->getExtensions(), L".obj;");
    std::size_t count = 0;
    EXPECT_STREQ(info->getIcons(&count)[0], "a.png");

    BuilderPtr attributes(mox::AttributeMapBuilder::create());
    attributes->setInt(L"height", 1);
    // Caught by hand because the status code matters here, and failureText() is compared only by
    // message elsewhere.
    try {
        builder.setInitialShapeAttributes(attributes->createAttributeMap());
        // FAIL() also returns from the test, so the log check below is not reached if nothing was
        // thrown.
        FAIL() << "no exception";
    } catch (const moxx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), mox::STATUS_KEY_NOT_SUPPORTED);
    }
    EXPECT_EQ(log.messages().back(), L"initial shape attribute key 'height' must start with /enc/");
}

TEST(AnnotationBuilder, BuildsCopiesAndStartsOver) {
    moxx::AnnotationBuilder builder;
    builder.setName(L"@Custom");
    builder.addString(L"s", L"text");
    builder.addFloat(L"f", 1.5);
    builder.addBool(L"b", true);
    // create() leaves the builder's content alone, which is why createAndReset() on the next line
    // must give an equal annotation.
    const moxx::MOXUtils::ObjectPtr<mox::Annotation> first(builder.create());
    const moxx::MOXUtils::ObjectPtr<mox::Annotation> second(builder.createAndReset());
    const std::wstring expected = L"@Custom(s=str:text,f=float:1.500000,b=bool:true)";
    EXPECT_EQ(describe(*first), expected);
    EXPECT_EQ(describe(*second), expected);
    // After the reset both the name and the arguments are gone, so only the brackets remain.
    const moxx::MOXUtils::ObjectPtr<mox::Annotation> empty(builder.create());
    EXPECT_EQ(describe(*empty), L"()");
    // The literal must arrive as text. In C++ a pointer converts to bool more readily than to
    // std::wstring, so with just those two overloads it would come out as "bool:true".
    const moxx::MOXUtils::ObjectPtr<mox::Annotation> literal(
        moxx::AnnotationBuilder::createAnnotation(L"@Label", L"", L"a wide literal"));
    EXPECT_EQ(describe(*literal), L"@Label(=str:a wide literal)");
}

TEST(StringEnum, LookupsFollowTheIdEqualsIndexRule) {
    moxx::StringEnum e;
    e.addItem(0, L"zero", L"Zero");
    e.addItem(1, L"one", L"One");
    e.addItem(2, L"two", L"Two");
    EXPECT_TRUE(e.removeItem(2)); // the last: positions still match
    EXPECT_EQ(e.getValueById(1), L"one");
    // Removing an id that is not there, negative ones included, returns false and does not throw.
    EXPECT_FALSE(e.removeItem(5));
    EXPECT_FALSE(e.removeItem(-1));

    moxx::StringEnum f;
    f.addItem(0, L"zero", L"Zero");
    f.addItem(1, L"one", L"One");
    f.addItem(2, L"two", L"Two");
    EXPECT_TRUE(f.removeItem(0)); // id 1 now sits at position 0
    // Position 1 now holds id 2, so a lookup that used the id as an index would return "two" here.
    EXPECT_EQ(f.getValueById(1), L"one");
    EXPECT_EQ(f.getValueById(2), L"two");
    // The two lookups differ on a missing id: getValueById() throws, while getCValueById() returns
    // null.
    EXPECT_EQ(failureText([&] { f.getValueById(0); }), "invalid enum id");
    EXPECT_EQ(f.getCValueById(0), nullptr);
    EXPECT_FALSE(f.removeItem(0));
    EXPECT_TRUE(f.removeItem(2));
    // The index operator takes an id, not a position: only id 1 is left, at position 0, so
    // position 1 would be past the end.
    EXPECT_EQ(f[1], L"one");

    EXPECT_EQ(f.getIdByValue(L"one"), 1);
    // Values are compared with case, and -1 stands for not found.
    EXPECT_EQ(f.getIdByValue(L"ONE"), -1);
    // The cast makes the argument a wide string pointer, so that the pointer overload is called;
    // null counts as not found.
    EXPECT_EQ(f.getIdByValue(static_cast<const wchar_t*>(nullptr)), -1);
    f.removeAllItems();
    // Once emptied, the enum can be filled from id 0 again, and the earlier removals must not
    // disturb lookups.
    f.addItem(0, L"again", L"Again");
    EXPECT_EQ(f.getValueById(0), L"again");
}

TEST(StringEnum, FilledFromTablesAndSubsets) {
    static const moxx::StringEnum::PodItem table[] = {{3, L"c", L"C"}, {4, L"d", L"D"}, {5, L"e", L"E"}};
    const moxx::StringEnum e(table);
    EXPECT_EQ(e.getValueById(4), L"d");
    EXPECT_EQ(e.getCValueById(1), nullptr); // ids differ from positions: found by search only
    // The subset keeps the order of its source, not of the id list: asking for {5, 3} still gives
    // "c" before "e".
    const moxx::StringEnum subset(e, {5, 3});
    std::vector<std::wstring> values;
    for (auto item = subset.beginItems(); item != subset.endItems(); ++item)
        values.push_back(item->value);
    EXPECT_EQ(values, (std::vector<std::wstring>{L"c", L"e"}));
}

TEST(BoolFromString, AcceptsOneYesAndTrueInAnyCase) {
    for (const char* yes : {"TRUE", "Yes", "1", "true", "yEs"}) {
        EXPECT_TRUE(moxx::boolFromString(std::string(yes))) << yes;
        // Widening char by char is enough here because the words are plain ASCII.
        EXPECT_TRUE(moxx::boolFromString(std::wstring(yes, yes + std::strlen(yes)))) << yes;
    }
    // The whole string has to match: "true " fails on its trailing space, and "on" is not among
    // the accepted words.
    for (const char* no : {"2", "on", "", "true ", "0", "no"}) {
        EXPECT_FALSE(moxx::boolFromString(std::string(no))) << no;
        EXPECT_FALSE(moxx::boolFromString(std::wstring(no, no + std::strlen(no)))) << no;
    }
}

TEST(FileExtensions, JoinsChecksAndIndexes) {
    const moxx::FileExtensions list(std::vector<std::wstring>{L".gltf", L".glb"});
    EXPECT_EQ(list.toString(), L".gltf;.glb;");
    EXPECT_TRUE(list.contains(L".glb"));
    // Unlike the decoder factory's URI check below, this lookup does not lower case first.
    EXPECT_FALSE(list.contains(L".GLB"));
    EXPECT_EQ(list.item(1), L".glb");
    // The list has two items, so 2 is the first index out of range.
    EXPECT_EQ(failureText([&] { list.item(2); }), "extension list index is out of range");
    EXPECT_EQ(moxx::FileExtensions().toString(), L"");
    EXPECT_EQ(failureText([] { moxx::FileExtensions(std::wstring(L"obj")); }), "file extension must begin with a '.'");

    moxx::FileExtensions assigned(std::wstring(L".obj"));
    EXPECT_EQ(assigned.toString(), L".obj;");
    // Assignment replaces the old list, so ".obj" must be gone from the text.
    assigned = list;
    EXPECT_EQ(assigned.toString(), L".gltf;.glb;");
}

TEST(DecoderFactory, MatchesExtensionsLoweringOnlyAsciiLetters) {
    TestDecoderFactory factory(L"com.test.Obj", mox::CT_GEOMETRY, 1.0f, true,
                               {L".obj", L".mtl", L".MAX", L".\u00e9obj"});
    struct Case {
        const wchar_t* extension;
        bool expected;
    };
    // The extension from the URI is lowered, the factory's own entries are not. So ".OBJ" matches
    // ".obj", but the entry ".MAX" is matched by neither spelling. The match covers the whole
    // extension, which rules out ".objx" and ".ob", while a URI without an extension is accepted.
    // "%C3%A9" is the UTF-8 form of the small e with acute and matches the last entry; "%C3%89" is
    // its capital, which stays as it is because only ASCII letters are lowered.
    const Case cases[] = {{L".OBJ", true}, {L".mtl", true},       {L".objx", false},
                          {L"", true},     {L".MAX", false},      {L".max", false},
                          {L".ob", false}, {L".%C3%A9OBJ", true}, {L".%C3%89OBJ", false}};
    // Naming the class in the call runs the base version even if TestDecoderFactory overrides it.
    for (const Case& c : cases)
        EXPECT_EQ(factory.moxx::DecoderFactory::canHandleURI(parse(std::wstring(L"file:/a") + c.extension)), c.expected)
            << std::string(c.extension, c.extension + std::wcslen(c.extension));
    EXPECT_EQ(factory.getExtensionType(), moxx::Extension::ET_DECODER);
}

TEST(DecoderFactory, RefusesExtensionsWithoutTheSeparator) {
    const std::string text = "known extensions must start with the extension separator '.'";
    // The same message covers three cases: an empty list, a bad entry after a good one, and an
    // empty entry.
    EXPECT_EQ(failureText([] { TestDecoderFactory f(L"x", mox::CT_GEOMETRY, 1.0f, true, {}); }), text);
    EXPECT_EQ(failureText([] { TestDecoderFactory f(L"x", mox::CT_GEOMETRY, 1.0f, true, {L".obj", L"mtl"}); }), text);
    EXPECT_EQ(failureText([] { TestDecoderFactory f(L"x", mox::CT_GEOMETRY, 1.0f, true, {L".obj", L""}); }), text);
}

TEST(EncoderFactory, AcceptsEveryURIAndRefusesThePlainCreate) {
    TestEncoderFactory factory(L"com.test.Enc");
    EXPECT_TRUE(factory.canHandleURI(parse(L"whatever:/a.x")));
    EXPECT_EQ(factory.getExtensionType(), moxx::Extension::ET_ENCODER);
    EXPECT_EQ(factory.getMerit(), 1.0f);
    EXPECT_EQ(factory.getID(), L"com.test.Enc");
    EXPECT_EQ(factory.getContentType(), mox::CT_GEOMETRY);
    // Through the base reference the create() without arguments is reached, which must throw for
    // an encoder factory instead of returning an object.
    moxx::ExtensionFactory& base = factory;
    EXPECT_EQ(failureText([&] { base.create(); }),
              "Illegal call to moxx::Extension::create() method. Use the public create(...) instead.");
}

TEST(ExtensionNames, LookupsAreExactAndOutOfRangeThrows) {
    using moxx::Extension;
    EXPECT_EQ(Extension::toExtensionType(L"decoder"), Extension::ET_DECODER);
    // Names are matched with case, and an unknown one gives ET_COUNT instead of an exception.
    EXPECT_EQ(Extension::toExtensionType(L"Decoder"), Extension::ET_COUNT);
    EXPECT_EQ(Extension::toExtensionType(L"streamadaptor"), Extension::ET_STREAMADAPTOR);
    EXPECT_EQ(Extension::toContentType(L"lbc"), mox::CT_LBC);
    EXPECT_EQ(Extension::toContentType(L"table"), mox::CT_TABLE);
    // An unknown content name gives 14, the same number that toString() refuses as out of range
    // further down.
    EXPECT_EQ(static_cast<int>(Extension::toContentType(L"")), 14);
    EXPECT_EQ(Extension::toString(Extension::ET_RESOLVEMAPPROVIDER), L"resolvemapprovider");
    EXPECT_EQ(Extension::toString(mox::CT_TABLE), L"table");
    EXPECT_EQ(Extension::toString(mox::CT_UNDEFINED), L"undefined");
    // Casting plain ints reaches values past both ends of the enum.
    for (int type : {5, -1})
        EXPECT_EQ(failureText([&] { Extension::toString(static_cast<Extension::ExtensionType>(type)); }),
                  "extension type is out of range");
    for (int type : {14, -1})
        EXPECT_EQ(failureText([&] { Extension::toString(static_cast<mox::ContentType>(type)); }),
                  "content type is out of range");
}

TEST(Encoder, GenericBodiesWarn) {
    testsupport::CapturingLogHandler log;
    TestEncoder encoder(L"com.test.Enc", nullptr, nullptr);
    struct Context : moxx::GenerateContext {};
    Context context;
    // Checked before the other calls because validate() must return true without logging, and the
    // log is still empty only at this point.
    EXPECT_TRUE(encoder.validate(context, 0));
    EXPECT_TRUE(log.messages().empty());
    encoder.init(context);
    encoder.encode(context, 0);
    encoder.encode(std::vector<std::shared_ptr<moxx::Content>>{});
    encoder.finish(context);
    // One warning per call, in call order, with the two encode() overloads worded differently. The
    // uneven spaces are part of the compared text.
    EXPECT_EQ(log.messages(), (std::vector<std::wstring>{L"detected call to generic moxx::Encoder::init()!",
                                                         L"detected call to generic moxx:: Encoder::encode()!",
                                                         L"detected call to generic  moxx::Encoder::encode()!",
                                                         L"detected call to generic  moxx::Encoder::finish()!"}));
    for (const auto& entry : log.entries())
        EXPECT_EQ(entry.level, mox::LOG_WARNING);
    EXPECT_EQ(encoder.getID(), L"com.test.Enc");
    EXPECT_EQ(encoder.getExtensionType(), moxx::Extension::ET_ENCODER);
}

TEST(BoundingBox, StartsEmptyAndCopiesAreIndependent) {
    moxx::BoundingBox box;
    // An empty box is inverted, with the minimum above the maximum on all three axes.
    EXPECT_EQ(box.getMin(), std::vector<double>(3, DBL_MAX));
    EXPECT_EQ(box.getMax(), std::vector<double>(3, -DBL_MAX));
    // getMin() gives access to the stored vector itself, so assigning to it changes the box.
    box.getMin() = {1, 2, 3};
    moxx::BoundingBox copy(box);
    moxx::BoundingBox assigned;
    assigned = box;
    // Written after both copies were made: if they shared storage with box, the 9 would show up in
    // them.
    box.getMin()[0] = 9;
    EXPECT_EQ(copy.getMin(), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(assigned.getMin(), (std::vector<double>{1, 2, 3}));
    box.reset();
    EXPECT_EQ(box.getMin(), std::vector<double>(3, DBL_MAX));
    // Resetting the original must not reach the copy either.
    EXPECT_EQ(copy.getMin()[0], 1);
}

} // namespace

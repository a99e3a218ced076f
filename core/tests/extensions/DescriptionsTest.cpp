/*
 * Pins down how encoder and decoder descriptions are built, validated, queried and written as XML.
 * Encoder tests fill a builder, create a description from it and then read it through getters,
 * validated option maps or the XML text. Order matters in the builder: a validator takes part in
 * setDefaultOptions only if it was set before. Decoder descriptions come from a factory instead.
 * Failures are observed as status values, captured log messages or, while building, as a thrown
 * StatusException.
 */
#include "ExtensionTestSupport.h"

#include "core/moxx/extensions/EncoderInfoImpl.h"
#include "mox/DecoderInfo.h"
#include "mox/EncoderInfo.h"
#include "mox/RuleFileInfo.h"
#include "moxx/EncodeOptionsAnnotator.h"
#include "moxx/OptionStates.h"
#include "moxx/StatusException.h"
#include "testsupport/CapturingLogHandler.h"
#include "testsupport/Command.h"
#include "testsupport/OutsideChecker.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace exttest;
using MapPtr = moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>;
using BuilderPtr = moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder>;

std::string xmlOf(const mox::Object& object) {
    return moxx::MOXUtils::objectToXML(&object);
}

// xmllint's verdict on the text as a document.
void expectWellFormed(const std::string& xml) {
    if (!testsupport::haveProgram("xmllint"))
        MOX_SKIP_WITHOUT_CHECKER("xmllint not available");
    testsupport::TempDir dir;
    const auto file = dir.path() / "description.xml";
    // The stream is a temporary, closed at the end of this statement, so xmllint finds the
    // complete text on disk.
    std::ofstream(file) << xml;
    // An exit code of 0 means the text parsed; on failure the XML is printed with the message.
    EXPECT_EQ(testsupport::runCommand("xmllint --noout " + testsupport::shellQuote(file.string())).exitCode, 0) << xml;
}

// Sets a state per key once, counting its runs; with failing set it throws.
class TestValidator final : public moxx::EncodeOptionsValidator {
public:
    // With an empty correctKey the validator sets states only and leaves the option values alone.
    TestValidator(std::vector<std::pair<std::wstring, std::int32_t>> states, std::wstring correctKey = L"")
        : states(std::move(states)), correctKey(std::move(correctKey)) {}
    void validate(MapPtr& options, moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder>& builder,
                  std::shared_ptr<moxx::OptionStates>& optionStates) override {
        // Counted before the failure check, so a run that throws is counted as well.
        ++runs;
        if (failing)
            throw std::runtime_error("validator fails");
        for (const auto& [key, state] : states)
            optionStates->setState(key, state);
        // The type check keeps getInt away from an option that was given as something else. An int
        // is replaced by ten times its value, so 5 becomes 50; the correction goes through the
        // builder, since the options map itself is read-only.
        if (!correctKey.empty() && options->getType(correctKey.c_str()) == mox::Attributable::PT_INT)
            builder->setInt(correctKey.c_str(), options->getInt(correctKey.c_str()) * 10);
    }
    int runs = 0;
    // Public so that a test holding the shared pointer can switch failures on after the
    // description has been created.
    bool failing = false;

private:
    std::vector<std::pair<std::wstring, std::int32_t>> states;
    std::wstring correctKey;
};

// Returns a raw map that outlives the local builder. The tests either pass it to an encoder
// builder or wrap it in a MapPtr at once.
const mox::AttributeMap* intMap(const std::vector<std::pair<std::wstring, int>>& entries) {
    BuilderPtr builder(mox::AttributeMapBuilder::create());
    for (const auto& [key, value] : entries)
        builder->setInt(key.c_str(), value);
    return builder->createAttributeMap();
}

// Sorted for the same reason as an ordered expectation: the map's own key order is not part of
// what is tested.
std::vector<std::wstring> keysOf(const mox::AttributeMap& map) {
    std::size_t count = 0;
    const wchar_t* const* keys = map.getKeys(&count);
    std::vector<std::wstring> out(keys, keys + count);
    std::sort(out.begin(), out.end());
    return out;
}

// Fills nearly every field of an encoder description and compares the whole XML text, whitespace
// included. Any change to element order, tabs or line breaks therefore shows up here.
TEST(EncoderDescription, WritesItsXML) {
    moxx::EncoderInfoBuilder builder;
    builder.setType(mox::CT_LUMOREPORT);
    builder.setID(L"com.test.Enc");
    builder.setName(L"Test Encoder");
    builder.setDescription(L"Writes tests.");
    builder.setExtension(L".obj");
    builder.setIcon("icon.png");
    // Must come before setDefaultOptions, which runs the validator. Set later, it would leave "a"
    // with the state ENABLED and the expected a_state below would not match.
    builder.setValidator(std::make_shared<TestValidator>(
        std::vector<std::pair<std::wstring, std::int32_t>>{{L"a", moxx::OptionStates::HIDDEN}}));
    builder.setDefaultOptions(intMap({{L"a", 1}}));
    BuilderPtr attributes(mox::AttributeMapBuilder::create());
    attributes->setString(L"/enc/x", L"v");
    builder.setInitialShapeAttributes(attributes->createAttributeMap());
    // The annotator works on the builder, so its calls have to come before create() to reach the
    // description.
    moxx::EncodeOptionsAnnotator annotator(builder);
    annotator.option(L"a").setLabel(L"Alpha").setRange(0.5, 2.0);
    // This key belongs to the initial shape attributes, so its annotation is written in that
    // section and not beside the default options.
    annotator.flagAsHidden(L"/enc/x");
    mox::EncoderInfo* description = builder.create();

    // Some of this text was not passed in literally: the extension gains a trailing semicolon, the
    // merit is 1000 without being set, the state appears as its own attribute a_state, and the
    // range limit 2.0 is written as 2 under the argument key 1.
    const std::string expected = "<EncoderInfo>"
                                 "\n\t<ID>com.test.Enc</ID>"
                                 "\n\t<Type>CT_LUMOREPORT</Type>"
                                 "\n\t<Name>Test Encoder</Name>"
                                 "\n\t<Description>Writes tests.</Description>"
                                 "\n\t<Extensions>.obj;</Extensions>"
                                 "\n\t<Merit>1000</Merit>"
                                 "\n\t<Icon>icon.png</Icon>"
                                 "\n<InitialShapeAttributes>\n"
                                 "<attributable>"
                                 "\n\t<attribute key=\"/enc/x\" value=\"v\" type=\"str\"/>"
                                 "\n</attributable>"
                                 "<annotations>\n"
                                 "\t<annotations key=\"/enc/x\">\n"
                                 "\t\t<annotation name=\"@Hidden\"><arguments></arguments></annotation>\n"
                                 "\t</annotations>\n"
                                 "</annotations>\n"
                                 "\n</InitialShapeAttributes>\n"
                                 "\n<DefaultOptions>\n"
                                 "<attributable>"
                                 "\n\t<attribute key=\"a_state\" value=\"HIDDEN\" type=\"str\"/>"
                                 "\n\t<attribute key=\"a\" value=\"1\" type=\"int\"/>"
                                 "\n</attributable>"
                                 "<annotations>\n"
                                 "\t<annotations key=\"a\">\n"
                                 "\t\t<annotation name=\"@Label\"><arguments><argument type=\"str\" "
                                 "value=\"Alpha\"/></arguments></annotation>\n"
                                 "\t\t<annotation name=\"@Range\"><arguments><argument type=\"float\" key=\"0\" "
                                 "value=\"0.5\"/><argument type=\"float\" key=\"1\" value=\"2\"/></arguments>"
                                 "</annotation>\n"
                                 "\t</annotations>\n"
                                 "</annotations>\n"
                                 "\n</DefaultOptions>\n"
                                 "</EncoderInfo>";
    EXPECT_EQ(xmlOf(*description), expected);
    expectWellFormed(xmlOf(*description));

    // Size 0: nothing copied, the needed size reported with 26.
    std::size_t size = 0;
    mox::Status status = mox::STATUS_OK;
    description->toXML(nullptr, &size, &status);
    // One more than the text length, for the terminating zero. A caller can ask with size 0,
    // allocate that many characters and call again.
    EXPECT_EQ(size, expected.size() + 1);
    EXPECT_EQ(status, mox::STATUS_STRING_TRUNCATED);
    // Held as a plain pointer here, so it has to be destroyed by hand. The checks above are
    // expectations, which do not leave the test early.
    description->destroy();
}

// Building accepts the odd type without complaint; the failure appears only when the type has to
// be named in the XML. The exception stays inside toXML and reaches the caller as a status, with
// its text in the log.
TEST(EncoderDescription, AContentTypeOutsideTheTableFailsTheXMLWithAStatus) {
    moxx::EncoderInfoBuilder builder;
    builder.setType(static_cast<mox::ContentType>(14));
    mox::EncoderInfo* description = builder.create();
    // Has to exist before the call, or the message would not be captured.
    testsupport::CapturingLogHandler log;
    char buffer[16] = "";
    std::size_t size = sizeof(buffer);
    mox::Status status = mox::STATUS_OK;
    description->toXML(buffer, &size, &status);
    EXPECT_EQ(status, mox::STATUS_UNSPECIFIED_ERROR);
    EXPECT_EQ(log.messages().front(),
              L"EncoderInfoImpl::toXML failed, exception caught: 'content type is out of range'");
    description->destroy();
}

// Follows three options through validation. "a" is given as 5 and corrected to 50, "b" is given as
// a string and disabled, and "c" is not given and keeps its default 3. The surplus key "unknown"
// disappears from the result without a log message.
TEST(EncoderDescription, ValidatedOptionsKeepExactlyTheDefaultKeys) {
    moxx::EncoderInfoBuilder builder;
    auto validator = std::make_shared<TestValidator>(
        std::vector<std::pair<std::wstring, std::int32_t>>{{L"b", moxx::OptionStates::DISABLED}, {L"c", 7}}, L"a");
    builder.setValidator(validator);
    builder.setDefaultOptions(intMap({{L"a", 1}, {L"b", 2}, {L"c", 3}}));
    // Setting the defaults already runs the validator once; the explicit validation further down
    // is the second run.
    EXPECT_EQ(validator->runs, 1);
    const moxx::MOXUtils::ObjectPtr<mox::EncoderInfo> description(builder.create());

    testsupport::CapturingLogHandler log;
    BuilderPtr given(mox::AttributeMapBuilder::create());
    given->setInt(L"a", 5);
    // The default for "b" is an int. The string is deliberately of another type, to show that the
    // given type wins over the default's.
    given->setString(L"b", L"typed otherwise");
    given->setInt(L"unknown", 9);
    const MapPtr options(given->createAttributeMap());
    const mox::AttributeMap* validated = nullptr;
    const mox::AttributeMap* states = nullptr;
    EXPECT_EQ(description->createValidatedOptionsAndStates(options.get(), &validated, &states), mox::STATUS_OK);
    // Both results belong to the caller. They are wrapped right away because the variable
    // "validated" is reused for the next call, and the first map would otherwise be lost.
    const MapPtr validatedOwner(validated);
    const MapPtr statesOwner(states);
    EXPECT_TRUE(log.messages().empty());
    EXPECT_EQ(validator->runs, 2);

    EXPECT_EQ(keysOf(*validated), (std::vector<std::wstring>{L"a", L"b", L"c"}));
    EXPECT_EQ(validated->getInt(L"a"), 50);                       // corrected by the validator
    EXPECT_STREQ(validated->getString(L"b"), L"typed otherwise"); // the given type is kept
    EXPECT_EQ(validated->getInt(L"c"), 3);                        // the default fills the gap
    // The validator set no state for "a", so it has the state ENABLED.
    EXPECT_STREQ(states->getString(L"a"), L"ENABLED");
    EXPECT_STREQ(states->getString(L"b"), L"DISABLED");
    EXPECT_STREQ(states->getString(L"c"), L"ENABLED"); // state 7 has no name of its own

    // Null options: the defaults after the validator.
    EXPECT_EQ(description->createValidatedOptionsAndStates(nullptr, &validated), mox::STATUS_OK);
    const MapPtr defaultsOwner(validated);
    // The default 1 is corrected exactly once to 10. A stored default that already contained the
    // correction would give 100 after another run.
    EXPECT_EQ(validated->getInt(L"a"), 10);
    EXPECT_EQ(validated->getInt(L"b"), 2);

    // The description shares this validator object, so the switch takes effect on the existing
    // description.
    validator->failing = true;
    EXPECT_EQ(description->createValidatedOptionsAndStates(nullptr, &validated), mox::STATUS_UNSPECIFIED_ERROR);
    // The last message is the one of interest. The exception's own text is kept in it, while the
    // caller sees just the unspecified error.
    EXPECT_EQ(log.messages().back(), L"EncoderInfoImpl::createValidatedOptionsAndStates failed, exception caught: "
                                     L"'validator fails'");
}

// Contrasts the two orders of setting a validator and default options, then looks inside two
// descriptions from one builder to see which parts they share.
TEST(EncoderDescription, CopiesShareStatesAndValidatorAndValidatorsSetLateDoNotRun) {
    auto validator = std::make_shared<TestValidator>(
        std::vector<std::pair<std::wstring, std::int32_t>>{{L"a", moxx::OptionStates::HIDDEN}});
    moxx::EncoderInfoBuilder late;
    late.setDefaultOptions(intMap({{L"a", 1}}));
    late.setValidator(validator);
    EXPECT_EQ(validator->runs, 0);
    const moxx::MOXUtils::ObjectPtr<mox::EncoderInfo> lateCopy(late.create());
    // The validator would have set HIDDEN. ENABLED shows that it had no part in this description,
    // although it was set before create().
    EXPECT_NE(xmlOf(*lateCopy).find("key=\"a_state\" value=\"ENABLED\""), std::string::npos);

    moxx::EncoderInfoBuilder early;
    early.setValidator(validator);
    early.setDefaultOptions(intMap({{L"a", 1}}));
    // Still one in total, so creating the late description did not run the validator either.
    EXPECT_EQ(validator->runs, 1);
    // create() leaves the builder filled, so a second call gives an equal description.
    const moxx::MOXUtils::ObjectPtr<mox::EncoderInfo> first(early.create());
    const moxx::MOXUtils::ObjectPtr<mox::EncoderInfo> second(early.create());
    EXPECT_NE(xmlOf(*first).find("key=\"a_state\" value=\"HIDDEN\""), std::string::npos);
    // The sharing is not visible through the public interface, so the test goes through the
    // implementation type and its members.
    const auto& a = static_cast<const EncoderInfoImpl&>(*first);
    const auto& b = static_cast<const EncoderInfoImpl&>(*second);
    // Both descriptions point to one states object, so a state changed through one of them would
    // be seen by the other.
    EXPECT_EQ(a.optionStates.get(), b.optionStates.get());
    EXPECT_EQ(a.validator.get(), validator.get());
    EXPECT_EQ(b.validator.get(), validator.get());
    // The maps are the copies' own.
    EXPECT_NE(a.defaultOptions.get(), b.defaultOptions.get());
}

// A map passes when it has the same set of keys as the defaults; order and values do not count. A
// null map is refused silently, whereas a real mismatch writes both key lists to the log.
TEST(EncoderDescription, KeyChecksLogBothListsOnAMismatch) {
    moxx::EncoderInfoBuilder builder;
    builder.setDefaultOptions(intMap({{L"b", 1}, {L"a", 2}}));
    const moxx::MOXUtils::ObjectPtr<mox::EncoderInfo> description(builder.create());
    const auto& info = static_cast<const EncoderInfoImpl&>(*description);
    testsupport::CapturingLogHandler log;
    // Set before the mismatches below, whose log messages are compared in full.
    mox::setLogLevel(mox::LOG_DEBUG);

    const MapPtr reordered(intMap({{L"a", 7}, {L"b", 8}}));
    EXPECT_TRUE(info.checkOptionKeys(reordered.get()));
    EXPECT_FALSE(info.checkOptionKeys(nullptr));
    EXPECT_TRUE(log.messages().empty());

    const MapPtr more(intMap({{L"a", 7}, {L"b", 8}, {L"c", 9}}));
    EXPECT_FALSE(info.checkOptionKeys(more.get()));
    // Both lists are logged in sorted order, although the defaults were given as b, a.
    EXPECT_EQ(log.messages(),
              (std::vector<std::wstring>{L"Encoder option keys do not match required key set!", L"Expected keys:", L"a",
                                         L"b", L"Current keys:", L"a", L"b", L"c"}));
    // Without this the eight messages of the previous mismatch would be counted again below.
    log.clear();
    const MapPtr fewer(intMap({{L"a", 7}}));
    EXPECT_FALSE(info.checkOptionKeys(fewer.get()));
    // One heading line, "Expected keys:" with a and b, and "Current keys:" with a: 1 + 3 + 2 = 6.
    EXPECT_EQ(log.messages().size(), 6u);
}

// Sets only options, attributes and one annotation, so that the getters can be asked for values
// that were left out. An unknown key gives STATUS_KEY_NOT_FOUND, while an unset text, a null count
// pointer or an index out of range gives STATUS_ILLEGAL_VALUE.
TEST(EncoderDescription, GettersAndTheirStatuses) {
    moxx::EncoderInfoBuilder builder;
    builder.setDefaultOptions(intMap({{L"a", 1}}));
    BuilderPtr attributes(mox::AttributeMapBuilder::create());
    attributes->setFloat(L"/enc/height", 2.0);
    builder.setInitialShapeAttributes(attributes->createAttributeMap());
    builder.addAnnotation(L"a", moxx::AnnotationBuilder::createAnnotation(L"@Order", L"", 1.0));
    const moxx::MOXUtils::ObjectPtr<mox::EncoderInfo> description(builder.create());

    mox::Status status = mox::STATUS_OK;
    EXPECT_STREQ(description->getID(&status), L"");
    EXPECT_EQ(status, mox::STATUS_ILLEGAL_VALUE);
    // Key types are found among the default options as well as the initial shape attributes; the
    // next call asks for one of the latter.
    EXPECT_EQ(description->getKeyType(L"a", &status), mox::Attributable::PT_INT);
    EXPECT_EQ(description->getKeyType(L"/enc/height", &status), mox::Attributable::PT_FLOAT);
    EXPECT_EQ(status, mox::STATUS_OK);
    // The option "a" is not found under an /enc/ prefix: the key has to match as a whole.
    EXPECT_EQ(description->getKeyType(L"/enc/a", &status), mox::Attributable::PT_UNDEFINED);
    EXPECT_EQ(status, mox::STATUS_KEY_NOT_FOUND);
    EXPECT_EQ(description->getIcons(nullptr, &status), nullptr);
    EXPECT_EQ(status, mox::STATUS_ILLEGAL_VALUE);
    // Starts at 5 so that the 0 below proves the getter wrote to it.
    std::size_t count = 5;
    EXPECT_EQ(description->getIcons(&count, &status), nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(xmlOf(*description).find("<Icon>"), std::string::npos);
    EXPECT_EQ(description->getAnnotationCount(L"b", &status), 0u);
    EXPECT_EQ(status, mox::STATUS_KEY_NOT_FOUND);
    EXPECT_EQ(description->getAnnotationCount(L"a", &status), 1u);
    // The key "a" has a single annotation, so 1 is the first index out of range. The status
    // differs from that of an unknown key, which is tried next.
    EXPECT_EQ(description->getAnnotation(L"a", 1, &status), nullptr);
    EXPECT_EQ(status, mox::STATUS_ILLEGAL_VALUE);
    EXPECT_EQ(description->getAnnotation(L"b", 0, &status), nullptr);
    EXPECT_EQ(status, mox::STATUS_KEY_NOT_FOUND);
    EXPECT_STREQ(description->getAnnotation(L"a", 0, &status)->getName(), L"@Order");
    EXPECT_EQ(description->getMerit(&status), 1000.0);
    const wchar_t* const* keys = description->getInitialShapeAttributeKeys(&count, &status);
    // Guards the access to keys[0].
    ASSERT_EQ(count, 1u);
    EXPECT_STREQ(keys[0], L"/enc/height");
}

// The /enc/ prefix is kept for attributes, so such an option key is refused as soon as the
// defaults are set, with an exception to the caller and a log message naming the key.
TEST(EncoderDescription, OptionKeysUnderEncIsRefused) {
    testsupport::CapturingLogHandler log;
    moxx::EncoderInfoBuilder builder;
    try {
        builder.setDefaultOptions(intMap({{L"/enc/name", 1}}));
        // Reached only if the key was accepted; the test then fails instead of passing without a
        // check.
        FAIL() << "no exception";
    } catch (const moxx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), mox::STATUS_KEY_NOT_SUPPORTED);
    }
    EXPECT_TRUE(hasEncoderAttributePrefix(L"/enc/name"));
    EXPECT_EQ(log.messages().front(), L"encoder option key '/enc/name' must not start with /enc/");
}

// Compares the full XML of a decoder with two extensions and no icon: each extension is followed
// by a semicolon, and the Icon element is left out entirely.
TEST(DecoderDescription, WritesItsXMLAndAnswersItsGetters) {
    TestDecoderFactory factory(L"com.test.Dec", mox::CT_GEOMETRY, 1.0f, true, {L".obj", L".mtl"},
                               moxx::DecoderFactory::HAS_EMBEDDED_RESOURCES);
    const moxx::MOXUtils::ObjectPtr<mox::DecoderInfo> info(factory.createDecoderInfo());
    const std::string expected = "<DecoderInfo>"
                                 "\n\t<ID>com.test.Dec</ID>"
                                 "\n\t<Type>CT_GEOMETRY</Type>"
                                 "\n\t<Name>Test decoder</Name>"
                                 "\n\t<Description>Decodes tests.</Description>"
                                 "\n\t<Extensions>.obj;.mtl;</Extensions>"
                                 "\n\t<Merit>1000</Merit>"
                                 "\n\t<CanHandleEmbeddedResources>true</CanHandleEmbeddedResources>"
                                 "\n</DecoderInfo>";
    EXPECT_EQ(xmlOf(*info), expected);
    expectWellFormed(expected);
    // The factory's merit and the merit in the description are separate values: 1 from the
    // factory, 1000 in the description.
    EXPECT_EQ(factory.getMerit(), 1.0f);
    EXPECT_EQ(info->getMerit(), 1000.0);
    std::size_t count = 3;
    mox::Status status = mox::STATUS_OK;
    // Having no icon is not an error: the result is null, the count is reset from 3 to 0 and the
    // status stays OK.
    EXPECT_EQ(info->getIcons(&count, &status), nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(status, mox::STATUS_OK);
    std::size_t size = 0;
    info->toXML(nullptr, &size, &status);
    EXPECT_EQ(size, expected.size() + 1);
    EXPECT_EQ(status, mox::STATUS_STRING_TRUNCATED);
}

// A decoder factory whose description text and icon can be chosen, which the shared test factory
// does not allow. Both go to the base class, from which the decoder description is made. There is
// no product, since only the description is read.
class NamedDecoderFactory final : public moxx::DecoderFactory {
public:
    NamedDecoderFactory(const std::wstring& description, const char* icon)
        : moxx::DecoderFactory(mox::CT_TEXTURE, L"com.test.Named", L"Named", description, moxx::FileExtensions(L".png"),
                               icon, NO_EMBEDDED_RESOURCES) {}
    moxx::Extension* create() override { return nullptr; }
    const std::wstring& getID() const override { return text; }
    const std::wstring& getName() const override { return text; }
    const std::wstring& getDescription() const override { return text; }
    mox::ContentType getContentType() const override { return mox::CT_TEXTURE; }

private:
    // One string serves all three text getters. It is a member because they return references,
    // which must stay valid after the call.
    std::wstring text;
};

TEST(DecoderDescription, EmptyDescriptionAndIcon) {
    NamedDecoderFactory factory(L"", "image.png");
    const moxx::MOXUtils::ObjectPtr<mox::DecoderInfo> info(factory.createDecoderInfo());
    mox::Status status = mox::STATUS_OK;
    // An empty description still gives a readable string, never null; only the status tells that
    // there is nothing in it.
    EXPECT_STREQ(info->getDescription(&status), L"");
    EXPECT_EQ(status, mox::STATUS_ILLEGAL_VALUE);
    std::size_t count = 0;
    const char* const* icons = info->getIcons(&count, &status);
    ASSERT_EQ(count, 1u);
    EXPECT_STREQ(icons[0], "image.png");
    const std::string xml = xmlOf(*info);
    // Checks the neighbouring elements together, so the icon has to come directly before the
    // embedded-resources flag, which is false for this factory.
    EXPECT_NE(xml.find("\n\t<Icon>image.png</Icon>\n\t<CanHandleEmbeddedResources>false"), std::string::npos) << xml;
}

} // namespace

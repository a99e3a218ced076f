/*
 * Registers stub factories with an ExtensionManagerImpl and checks which one it picks, what it
 * creates and lists, and how it reports failure. Most tests build a manager on the stack, pass it
 * factories made with new, and then query it by identifier or by URI and content type. Errors come
 * back as a StatusException, judged by its status or its text, while some details are only in the
 * log and are read from a CapturingLogHandler constructed before the calls. The last test covers
 * the shared instance pointer instead.
 */
#include "ExtensionTestSupport.h"

#include "api/StartupFactories.h"
#include "core/moxx/extensions/ExtensionManagerImpl.h"
#include "mox/DecoderInfo.h"
#include "mox/EncoderInfo.h"
#include "moxx/StatusException.h"
#include "testsupport/CapturingLogHandler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace exttest;
using moxx::Extension;

// Reduces a call to its status so that it fits into one EXPECT_EQ. Exceptions of other types pass
// through and fail the calling test.
mox::Status statusOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const moxx::StatusException& e) {
        return e.getStatus();
    }
    // A call that returns normally reads as STATUS_OK, so a test that expects a NOT_FOUND status
    // also fails when nothing is thrown.
    return mox::STATUS_OK;
}

// Compares whole messages, so a longer message that merely contains the text does not count. Other
// messages before or after it are ignored.
bool logged(const testsupport::CapturingLogHandler& log, const std::wstring& text) {
    for (const std::wstring& m : log.messages())
        if (m == text)
            return true;
    return false;
}

// One lookup scenario. The factories are added in the order given, and an empty expected
// identifier means that no factory may be found.
struct MeritCase {
    const char* name;
    std::vector<std::tuple<std::wstring, mox::ContentType, float, bool>> factories; // id, type, merit, accepts
    std::wstring expected;
};

TEST(Registry, ChoosesTheAcceptingFactoryOfHighestMeritAndKind) {
    // NaN compares false with every number, itself included, so it gets two rows: one beside a
    // valid factory and one alone.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<MeritCase> cases = {
        {"higher merit wins whatever the order of identifiers",
         {{L"com.a.Low", mox::CT_GEOMETRY, 1.0f, true}, {L"com.b.High", mox::CT_GEOMETRY, 2.0f, true}},
         L"com.b.High"},
        {"a tie goes to the first identifier",
         {{L"com.b.Second", mox::CT_GEOMETRY, 1.0f, true}, {L"com.a.First", mox::CT_GEOMETRY, 1.0f, true}},
         L"com.a.First"},
        {"a refusing factory never wins",
         {{L"com.a.Refuses", mox::CT_GEOMETRY, 5.0f, false}, {L"com.b.Accepts", mox::CT_GEOMETRY, 1.0f, true}},
         L"com.b.Accepts"},
        {"another content type never wins",
         {{L"com.a.Texture", mox::CT_TEXTURE, 9.0f, true}, {L"com.b.Geometry", mox::CT_GEOMETRY, 1.0f, true}},
         L"com.b.Geometry"},
        {"NaN never wins",
         {{L"com.a.NaN", mox::CT_GEOMETRY, nan, true}, {L"com.b.One", mox::CT_GEOMETRY, 1.0f, true}},
         L"com.b.One"},
        {"NaN alone gives nothing", {{L"com.a.NaN", mox::CT_GEOMETRY, nan, true}}, L""},
        {"minus infinity gives nothing", {{L"com.a.MinusInf", mox::CT_GEOMETRY, -inf, true}}, L""},
    };
    const auto uri = parse(L"file:/a.tst");
    for (const MeritCase& c : cases) {
        // A new manager for each row keeps the factories of earlier rows out of the choice.
        ExtensionManagerImpl manager;
        // Plain pointers for reading the counters afterwards. The manager owns the factories and
        // lives until the end of the loop body, so they stay valid for the checks.
        std::vector<TestDecoderFactory*> made;
        for (const auto& [id, type, merit, accepts] : c.factories) {
            made.push_back(new TestDecoderFactory(id, type, merit, accepts));
            manager.addFactory(made.back());
        }
        EXPECT_EQ(manager.findFactoryId(Extension::ET_DECODER, uri, mox::CT_GEOMETRY), c.expected) << c.name;
        for (const TestDecoderFactory* f : made) {
            // Only factories of the wanted kind and type are asked about the URI, and only those
            // that accept it about their merit.
            const bool wantedType = f->getContentType() == mox::CT_GEOMETRY;
            // In the texture row, com.a.Texture has merit 9 but must show 0 questions, while
            // com.b.Geometry shows exactly 1.
            EXPECT_EQ(f->uriQuestions, wantedType ? 1 : 0) << c.name;
            // An upper bound: a factory of another type, with 0 URI questions, must not have its
            // merit read at all, and one asked about the URI may have it read at most once.
            EXPECT_LE(f->meritQuestions, f->uriQuestions) << c.name;
        }
    }
}

TEST(Registry, StreamAdaptorsAndProvidersMustReportUndefinedContent) {
    ExtensionManagerImpl manager;
    manager.addFactory(new TestStreamAdaptorFactory(L"com.a.ClaimsGeometry", false, mox::CT_GEOMETRY));
    const auto uri = parse(L"tst:/thing");
    // The only adaptor claims geometry, so a lookup for undefined content finds nothing. The same
    // query succeeds once com.b.Adaptor, which keeps the default content type, is added.
    EXPECT_EQ(manager.findFactoryId(Extension::ET_STREAMADAPTOR, uri, mox::CT_UNDEFINED), L"");
    manager.addFactory(new TestStreamAdaptorFactory(L"com.b.Adaptor"));
    EXPECT_EQ(manager.findFactoryId(Extension::ET_STREAMADAPTOR, uri, mox::CT_UNDEFINED), L"com.b.Adaptor");
    EXPECT_NE(manager.createStreamAdaptor(uri), nullptr);
}

// A factory whose claimed kind does not match its base class counts as no factory at all.
class ClaimsToBeAnEncoder final : public moxx::StreamAdaptorFactory {
public:
    moxx::Extension* create() override { return nullptr; }
    const std::wstring& getID() const override { return id; }
    const std::wstring& getName() const override { return id; }
    const std::wstring& getDescription() const override { return id; }
    // Contradicts the base class, which is for stream adaptors. Code that relied on this value
    // alone and cast to an encoder factory would call through the wrong type.
    Extension::ExtensionType getExtensionType() const override { return Extension::ET_ENCODER; }
    bool canHandleURI(std::shared_ptr<moxx::URI>) const override { return true; }

private:
    // The getters return references to this string, so it has to be a member that lives as long as
    // the factory.
    std::wstring id = L"com.a.Liar";
};

// Listing, describing and creating by identifier must each treat the mismatched factory as absent.
TEST(Registry, KindIsClaimAndBaseTogether) {
    ExtensionManagerImpl manager;
    manager.addFactory(new ClaimsToBeAnEncoder());
    std::vector<std::wstring> ids;
    manager.listEncoderIds(ids);
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(statusOf([&] { manager.createEncoderInfo(L"com.a.Liar"); }), mox::STATUS_ENCODER_NOT_FOUND);
    EXPECT_EQ(statusOf([&] { manager.createEncoder(L"com.a.Liar", nullptr, nullptr); }), mox::STATUS_ENCODER_NOT_FOUND);
}

TEST(Registry, ReplacementTakesEffectAndTheReplacedFactoryLivesUntilShutdown) {
    // The counters are declared outside the block because the factories write to them while the
    // manager is being destroyed.
    int firstDeleted = 0;
    int secondDeleted = 0;
    {
        ExtensionManagerImpl manager;
        auto* first = new TestDecoderFactory(L"com.x.Decoder", mox::CT_GEOMETRY);
        first->deletions = &firstDeleted;
        // Makes a wrong lookup visible: if the identifier still led to this factory,
        // createDecoderById would throw instead of returning a decoder.
        first->createsNothing = true;
        manager.addFactory(first);
        auto* second = new TestDecoderFactory(L"com.x.Decoder", mox::CT_TEXTURE);
        second->deletions = &secondDeleted;
        manager.addFactory(second);
        manager.addFactory(second); // the same object again: still one entry

        std::vector<std::wstring> ids;
        manager.listDecoderIds(ids);
        EXPECT_EQ(ids, std::vector<std::wstring>{L"com.x.Decoder"});
        EXPECT_EQ(manager.createDecoderById(L"com.x.Decoder")->getContentType(), mox::CT_TEXTURE);
        // Only the replaced factory handled geometry. The one now registered handles textures, so
        // nothing matches.
        EXPECT_EQ(manager.findFactoryId(Extension::ET_DECODER, parse(L"file:/a.tst"), mox::CT_GEOMETRY), L"");
        // Replacing a factory does not delete it, so pointers to it remain valid while the manager
        // lives.
        EXPECT_EQ(firstDeleted, 0);
    }
    EXPECT_EQ(firstDeleted, 1);
    // Added twice but deleted once; a second delete of the same pointer would be undefined
    // behaviour.
    EXPECT_EQ(secondDeleted, 1);
}

TEST(Registry, ListingsAppendInIdentifierOrder) {
    ExtensionManagerImpl manager;
    // A vector that already holds an entry shows whether a listing appends or overwrites.
    std::vector<std::wstring> ids = {L"kept"};
    manager.listEncoderIds(ids);
    EXPECT_EQ(ids, std::vector<std::wstring>{L"kept"});

    manager.addFactory(new TestEncoderFactory(L"com.c.Enc"));
    manager.addFactory(new TestDecoderFactory(L"com.b.Dec", mox::CT_GEOMETRY));
    manager.addFactory(new TestEncoderFactory(L"com.a.Enc"));
    manager.addFactory(new TestEncoderFactory(L"com.B.Enc")); // upper case sorts before lower case
    manager.addFactory(new TestStreamAdaptorFactory(L"com.a.Adaptor"));
    manager.listEncoderIds(ids);
    // Only the appended part is ordered. Sorting the whole vector would move "kept" to the end,
    // since 'k' (107) comes after 'c' (99). Among the new entries 'B' (66) comes before 'a' (97).
    EXPECT_EQ(ids, (std::vector<std::wstring>{L"kept", L"com.B.Enc", L"com.a.Enc", L"com.c.Enc"}));
    std::vector<std::wstring> decoders;
    manager.listDecoderIds(decoders);
    EXPECT_EQ(decoders, std::vector<std::wstring>{L"com.b.Dec"});
}

TEST(Registry, EncoderCreationChecksIdentifierThenOptions) {
    testsupport::CapturingLogHandler log;
    mox::setLogLevel(mox::LOG_DEBUG);
    ExtensionManagerImpl manager;
    manager.addFactory(new TestEncoderFactory(L"com.x.Enc", {L"a", L"b"}));
    manager.addFactory(new TestEncoderFactory(L"com.x.Null", {L"a"}, true));
    manager.addFactory(new TestDecoderFactory(L"com.x.Dec", mox::CT_GEOMETRY));

    // The options are null here as well, yet the identifier decides the error, so it is checked
    // first.
    EXPECT_EQ(statusOf([&] { manager.createEncoder(L"com.x.Unknown", nullptr, nullptr); }),
              mox::STATUS_ENCODER_NOT_FOUND);
    EXPECT_TRUE(logged(log, L"Unknown encoder id 'com.x.Unknown'."));
    // The identifier is registered, but for a decoder, which gives the same status as an unknown
    // one.
    EXPECT_EQ(statusOf([&] { manager.createEncoder(L"com.x.Dec", nullptr, nullptr); }), mox::STATUS_ENCODER_NOT_FOUND);

    const std::string mismatch = "The specified default options for 'com.x.Enc' do not match the supported option "
                                 "key set.";
    // Null options do not stand for the defaults: for an encoder with the keys a and b they count
    // as a mismatch.
    EXPECT_EQ(failureText([&] { manager.createEncoder(L"com.x.Enc", nullptr, nullptr); }), mismatch);

    moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> builder(mox::AttributeMapBuilder::create());
    builder->setInt(L"b", 5);
    const moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> onlyB(builder->createAttributeMap());
    // The map holds {b} while the encoder supports {a, b}, so a subset of the keys is refused too.
    EXPECT_EQ(failureText([&] { manager.createEncoder(L"com.x.Enc", onlyB.get(), nullptr); }), mismatch);
    // The builder still holds b, so the next map has both keys. The string value shows that only
    // the keys are compared, not the types of the values.
    builder->setString(L"a", L"other type, same key");
    const moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> both(builder->createAttributeMap());
    const std::shared_ptr<moxx::Encoder> encoder = manager.createEncoder(L"com.x.Enc", both.get(), nullptr);
    ASSERT_NE(encoder, nullptr);
    EXPECT_EQ(encoder->getID(), L"com.x.Enc");
}

TEST(Registry, FactoriesThatCreateNothing) {
    testsupport::CapturingLogHandler log;
    ExtensionManagerImpl manager;
    manager.addFactory(new TestEncoderFactory(L"com.x.Null", {}, true));
    auto* decoders = new TestDecoderFactory(L"com.x.NullDecoder", mox::CT_GEOMETRY);
    decoders->createsNothing = true;
    manager.addFactory(decoders);
    manager.addFactory(new TestStreamAdaptorFactory(L"com.x.NullAdaptor", true));
    manager.addFactory(new TestResolveMapProviderFactory(L"com.x.NullProvider"));

    moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> builder(mox::AttributeMapBuilder::create());
    // An empty map, not null: it matches the factory's empty key set, so the call gets past the
    // options check and reaches the creation that yields nothing.
    const moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> none(builder->createAttributeMap());
    EXPECT_EQ(statusOf([&] { manager.createEncoder(L"com.x.Null", none.get(), nullptr); }),
              mox::STATUS_ENCODER_NOT_FOUND);
    // The status is the same as for an unknown identifier; only the log message tells the two
    // cases apart.
    EXPECT_TRUE(logged(log, L"Creating encoder 'com.x.Null' failed!"));
    EXPECT_EQ(statusOf([&] { manager.createDecoderById(L"com.x.NullDecoder"); }), mox::STATUS_DECODER_NOT_FOUND);
    EXPECT_TRUE(logged(log, L"Creating decoder 'com.x.NullDecoder' failed!"));

    const auto uri = parse(L"tst:/some/thing.tst");
    // For adaptors and providers the exception text itself names the URI and the factory that
    // produced nothing.
    EXPECT_EQ(failureText([&] { manager.createStreamAdaptor(uri); }),
              "Resolving URI 'tst:/some/thing.tst': could not create stream adaptor 'com.x.NullAdaptor'");
    EXPECT_EQ(failureText([&] { manager.createResolveMapProvider(uri); }),
              "Resolving URI 'tst:/some/thing.tst': could not create resolve map provider 'com.x.NullProvider'");
}

TEST(Registry, FailureTextsWhenNothingMatches) {
    testsupport::CapturingLogHandler log;
    ExtensionManagerImpl manager;
    manager.addFactory(new TestEncoderFactory(L"com.x.Enc"));
    manager.addFactory(new TestDecoderFactory(L"com.x.Dec", mox::CT_TABLE, 1.0f, true, {L".csv"}));
    manager.addFactory(new TestStreamAdaptorFactory(L"com.x.Adaptor"));
    const auto uri = parse(L"file:/data/t.csv");

    // The decoder accepts .csv but makes tables, so the content type alone rules it out. The next
    // call, with the same URI and CT_TABLE, succeeds.
    EXPECT_EQ(failureText([&] { manager.createDecoder(mox::CT_STRING, uri); }),
              "could not find a decoder which matches content type 'string' and can handle the uri "
              "'file:/data/t.csv'");
    EXPECT_EQ(manager.createDecoder(mox::CT_TABLE, uri)->getContentType(), mox::CT_TABLE);
    EXPECT_EQ(failureText([&] { manager.createDecoder(static_cast<mox::ContentType>(14), uri); }),
              "content type is out of range");
    // An adaptor is registered, but it does not accept this file URI, so the text is the one for
    // no match and not the one for a failed creation.
    EXPECT_EQ(failureText([&] { manager.createStreamAdaptor(uri); }),
              "could not find a stream adaptor which can handle the scheme or uri: 'file:/data/t.csv'");
    EXPECT_EQ(failureText([&] { manager.createResolveMapProvider(uri); }),
              "could not find a resolve map provider which can handle the scheme or uri: 'file:/data/t.csv'");

    // Descriptions are only made by factories of their own kind.
    EXPECT_EQ(statusOf([&] { manager.createEncoderInfo(L"com.x.Dec"); }), mox::STATUS_ENCODER_NOT_FOUND);
    EXPECT_EQ(statusOf([&] { manager.createDecoderInfo(L"com.x.Enc"); }), mox::STATUS_DECODER_NOT_FOUND);
    // An encoder, a stream adaptor and an unregistered identifier must all be reported alike.
    for (const wchar_t* id : {L"com.x.Enc", L"com.x.Adaptor", L"com.x.Nothing"}) {
        // Without clearing, messages from earlier calls would stay in the log and could satisfy
        // the check.
        log.clear();
        EXPECT_EQ(statusOf([&] { manager.createDecoderById(id); }), mox::STATUS_DECODER_NOT_FOUND);
        EXPECT_TRUE(logged(log, L"Unknown decoder id '" + std::wstring(id) + L"'."));
    }
    const moxx::MOXUtils::ObjectPtr<mox::DecoderInfo> info(manager.createDecoderInfo(L"com.x.Dec"));
    EXPECT_STREQ(info->getID(), L"com.x.Dec");
}

TEST(Registry, InitListsEveryFactoryAndCollectsEmbeddedResourceExtensions) {
    testsupport::CapturingLogHandler log;
    // The complete list of messages is compared below, so finer log output would break the test.
    // Another test in this program sets the level to LOG_DEBUG.
    mox::setLogLevel(mox::LOG_INFO);
    // The listing has four entries although only three factories are added below; the LBCDecoder
    // entry comes from the function passed here.
    ExtensionManagerImpl manager(&CoreFactories::createCompiledRuleDecoderFactory);
    manager.addFactory(new TestDecoderFactory(L"com.x.Gltf", mox::CT_GEOMETRY, 2.5f, true, {L".GLTF", L".glb"},
                                              moxx::DecoderFactory::HAS_EMBEDDED_RESOURCES));
    manager.addFactory(new TestDecoderFactory(L"com.x.Plain", mox::CT_GEOMETRY, 1.0f, true, {L".PLN"}));
    manager.addFactory(new TestEncoderFactory(L"com.x.Enc"));
    manager.init(nullptr, 0);

    const std::vector<std::wstring> messages = log.messages();
    const std::vector<std::wstring> expected = {
        L"Available Extensions:",
        L"    com.vorn.mox.core.LBCDecoder                  (1.0) LBC Byte Stream Reader",
        L"    com.x.Enc                                     (1.0) Encodes tests.",
        L"    com.x.Gltf                                    (2.5) Decodes tests.",
        L"    com.x.Plain                                   (1.0) Decodes tests.",
    };
    EXPECT_EQ(messages, expected);

    // The factory declared .GLTF, but only the lower case form is found: extensions are stored in
    // lower case and the query is compared as it stands, so callers must convert it first.
    EXPECT_TRUE(manager.hasEmbeddedResourceExtension(L".gltf"));
    EXPECT_TRUE(manager.hasEmbeddedResourceExtension(L".glb"));
    EXPECT_FALSE(manager.hasEmbeddedResourceExtension(L".GLTF"));
    EXPECT_FALSE(manager.hasEmbeddedResourceExtension(L""));
    // Asked in lower case, so the result is due to the missing HAS_EMBEDDED_RESOURCES flag and not
    // to the spelling.
    EXPECT_FALSE(manager.hasEmbeddedResourceExtension(L".pln"));
}

TEST(Registry, ADestroyedManagerClearsOnlyItsOwnInstance) {
    auto* first = new ExtensionManagerImpl();
    moxx::ExtensionManager::setInstance(first);
    auto* second = new ExtensionManagerImpl();
    moxx::ExtensionManager::setInstance(second);
    // The first manager is no longer the current instance, so its destruction must leave the
    // pointer to the second alone.
    delete first;
    EXPECT_EQ(moxx::ExtensionManager::instance(), second);
    delete second;
    // Destroying the current instance resets the pointer, which would otherwise dangle.
    EXPECT_EQ(moxx::ExtensionManager::instance(), nullptr);
}

} // namespace

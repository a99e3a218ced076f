/*
 * Checks the part of EncoderBase that tests an initial shape's attributes against those its
 * encoder declares. LayerEncoderFactory writes the declaration, the encoder made from it exposes a
 * mandatory and an optional list, and the tests wrap attribute maps in Shape and Context and hand
 * them to validate. Both the returned flag and the captured log messages are compared. The second
 * test runs the same call on the OBJ, MTL and FBX encoders. Shape keeps a bare pointer to its map,
 * so the map has to stay alive until validate has returned.
 */
#include "UnitSupport.h"

#include "common/EncoderBase.h"
#include "common/EncoderFactorySingleton.h"
#include "common/EncoderOptions.h"
#include "fbx/FBXFactories.h"
#include "moxx/EncodeOptionsAnnotator.h"
#include "moxx/EncoderInfoBuilder.h"
#include "moxx/FileExtensions.h"
#include "moxx/InitialShape.h"
#include "moxx/OptionStates.h"
#include "obj/OBJFactories.h"

#include <gtest/gtest.h>

namespace {

using namespace codecstest;

class LayerEncoder;
class NoValidator final : public moxx::EncodeOptionsValidator {
public:
    // Leaves options, builder and states untouched, so this validator neither refuses nor changes
    // what the test passes in.
    void validate(MapPtr&, BuilderPtr&, std::shared_ptr<moxx::OptionStates>&) override {}
};

// An encoder whose description declares a mandatory string "/enc/layerUID" and an optional int
// "/enc/layerName".
class LayerEncoder final : public common::EncoderBase<LayerEncoder> {
public:
    using EncoderBase::EncoderBase;
};

// Names itself as the first template argument so that the singleton base can work with this
// concrete type, and joins the encoder to the validator that does nothing.
class LayerEncoderFactory final
    : public common::EncoderFactorySingleton<LayerEncoderFactory, LayerEncoder, NoValidator> {
public:
    using EncoderFactorySingleton::EncoderFactorySingleton;
    // Passed to obtainInstance inside a callable rather than called by the test itself. The
    // description must be complete before the constructor runs, because the factory is built from
    // the finished info.
    static LayerEncoderFactory* buildEncoderInfo() {
        moxx::EncoderInfoBuilder info;
        info.setType(mox::CT_GEOMETRY);
        info.setID(L"test.LayerEncoder");
        info.setName(L"Layers");
        info.setExtensions(moxx::FileExtensions(L".lay"));
        BuilderPtr defaults(mox::AttributeMapBuilder::create());
        defaults->setBool(L"errorFallback", true);
        info.setDefaultOptions(defaults->createAttributeMap());
        BuilderPtr attributes(mox::AttributeMapBuilder::create());
        // The setter used here fixes the declared type, not just a default value. setString is why
        // the test finds PT_STRING in the mandatory list, and setInt below is why a float given
        // for the layer name counts as a type mismatch.
        attributes->setString(common::options::layerUIDKey().c_str(), common::options::emptyLayerUID().c_str());
        attributes->setInt(L"/enc/layerName", 0);
        info.setInitialShapeAttributes(attributes->createAttributeMap());
        // The annotator works on info itself, so it has to come after the attributes are set and
        // before info.create(); a flag set later would not be in the description the factory
        // receives.
        moxx::EncodeOptionsAnnotator annotator(info);
        annotator.setDescription(common::options::layerUIDKey(),
                                 L"The unique ID of the layer the initial shape (object) belongs to.");
        // This flag alone splits the two attributes: the UID goes to the mandatory list, while the
        // unflagged layer name ends up in the optional one.
        annotator.flagAsMandatory(common::options::layerUIDKey());
        return new LayerEncoderFactory(info.create());
    }
};

// An initial shape with a chosen attribute map.
class Shape final : public moxx::InitialShape {
public:
    // Stores the pointer without taking ownership. Null is a permitted value and stands for a
    // shape that has no attribute map at all, which is a different case from an empty map.
    explicit Shape(const mox::AttributeMap* attributes) : attributes(attributes) {}
    const wchar_t* getRuleFile() const override { return L""; }
    const wchar_t* getStartRule() const override { return L""; }
    const wchar_t* getName() const override { return L"shape"; }
    std::int32_t getRandomSeed() const override { return 0; }
    const mox::AttributeMap* getAttributeMap() const override { return attributes; }
    const mox::ResolveMap* getResolveMap() const override { return nullptr; }
    const wchar_t* getCacheKey() const override { return L""; }
    std::shared_ptr<moxx::Geometry> getGeometry() const override { return nullptr; }
    const std::wstring& getWarnings() const override { return warnings; }
    const moxx::ResolveMap* getExtensionResolveMap() const override { return nullptr; }
    // Writes nothing: the buffer comes back as it was, and the size and status arguments are not
    // touched.
    char* toXML(char* buffer, std::size_t*, mox::Status*) const override { return buffer; }

private:
    const mox::AttributeMap* attributes;
    // Has to be a member because getWarnings returns a reference to it; it stays empty.
    std::wstring warnings;
};

class Context final : public moxx::GenerateContext {
public:
    // The single shape lands at index 0, which is the index the tests pass to validate.
    explicit Context(const moxx::InitialShape* shape) { initialShapes.push_back(shape); }
};

// Goes through the outcomes of the attribute check one by one: too few attributes, wrong names, a
// wrong mandatory type, a wrong optional type, and a match with a surplus attribute.
TEST(EncoderBase, ChecksMandatoryAndOptionalInitialShapeAttributes) {
    // Declared first and so destroyed last, after the encoder and the attribute maps that depend
    // on it.
    Library library;
    auto* factory = LayerEncoderFactory::obtainInstance([] { return LayerEncoderFactory::buildEncoderInfo(); });
    moxx::ExtensionManager::instance()->addFactory(factory);
    BuilderPtr defaults(mox::AttributeMapBuilder::create());
    defaults->setBool(L"errorFallback", true);
    const MapPtr options(defaults->createAttributeMap());
    const std::unique_ptr<moxx::Encoder> encoder(factory->create(options.get(), nullptr));
    EXPECT_EQ(encoder->getID(), L"test.LayerEncoder");
    const auto& base = static_cast<LayerEncoder&>(*encoder);
    // A fatal assertion, because the next line reads element 0 and must not run on an empty list.
    ASSERT_EQ(base.getMandatoryAttributes().size(), 1u);
    EXPECT_EQ(base.getMandatoryAttributes()[0].type, mox::Attributable::PT_STRING);
    ASSERT_EQ(base.getOptionalAttributes().size(), 1u);

    struct Case {
        std::function<void(mox::AttributeMapBuilder&)> fill;
        bool accepted;
        // The complete messages in the order they are logged; a missing, additional or reordered
        // message fails the case.
        std::vector<std::wstring> log;
    };
    const std::wstring id = L"test.LayerEncoder";
    // The count is checked before the names. An empty map has 0 attributes against 1 declared,
    // which gives the two count messages and no message about a missing name. One attribute called
    // height passes the count, as 1 is not greater than 1, and then fails by name.
    const std::vector<Case> cases = {
        {[](auto&) {},
         false,
         {id + L": initial shape attributes: mandatory attribute count mismatch (mandatory 1 > available 0)!",
          id + L": initial shape attributes: optional attribute count mismatch (mandatory 1 > available 0)!"}},
        {[](mox::AttributeMapBuilder& b) { b.setInt(L"height", 3); },
         false,
         {id + L": mandatory initial shape attribute '/enc/layerUID' is missing.",
          id + L": optional initial shape attribute '/enc/layerName' is missing."}},
        {[](mox::AttributeMapBuilder& b) {
             // A mandatory attribute of the wrong type refuses the shape. The layer name is a
             // correct int here, so one message is expected.
             b.setFloat(L"/enc/layerUID", 1.0);
             b.setInt(L"/enc/layerName", 1);
         },
         false,
         {id + L": type mismatch for mandatory initial shape attribute '/enc/layerUID'"}},
        {[](mox::AttributeMapBuilder& b) {
             // The counterpart of the case above: with the wrong type on the optional attribute
             // the mismatch is still logged, but the shape is accepted.
             b.setString(L"/enc/layerUID", L"L1");
             b.setFloat(L"/enc/layerName", 1.0);
         },
         true,
         {id + L": type mismatch for optional initial shape attribute '/enc/layerName'"}},
        {[](mox::AttributeMapBuilder& b) {
             b.setString(L"/enc/layerUID", L"L1");
             b.setInt(L"/enc/layerName", 2);
             // An attribute that was never declared is neither logged nor a reason to refuse.
             b.setBool(L"extra", true);
         },
         true,
         {}},
    };
    for (const Case& c : cases) {
        BuilderPtr builder(mox::AttributeMapBuilder::create());
        c.fill(*builder);
        const MapPtr attributes(builder->createAttributeMap());
        Shape shape(attributes.get());
        Context context(&shape);
        // A fresh handler for each case, so that c.log is compared with the messages of this case
        // alone.
        testsupport::CapturingLogHandler log;
        EXPECT_EQ(encoder->validate(context, 0), c.accepted);
        EXPECT_EQ(log.messages(), c.log);
    }
    // No attribute map: refused without a word.
    Shape bare(nullptr);
    Context context(&bare);
    testsupport::CapturingLogHandler log;
    EXPECT_FALSE(encoder->validate(context, 0));
    EXPECT_TRUE(log.messages().empty());
}

// These encoders declare no initial shape attributes, so an empty map is enough: 0 declared is not
// greater than 0 available. A null map is still refused.
TEST(EncoderBase, WithoutDeclaredAttributesEveryShapeWithAttributesIsAccepted) {
    StartedCodecs started;
    for (moxx::EncoderFactory* factory : std::vector<moxx::EncoderFactory*>{
             OBJEncoderFactory::getInstance(), MTLEncoderFactory::getInstance(), FBXEncoderFactory::getInstance()}) {
        const mox::EncoderInfo* info = factory->createEncoderInfo();
        const mox::AttributeMap* defaults = nullptr;
        // With null passed as the options, the call fills defaults with a complete option map.
        // That map is used after the info is destroyed, and MapPtr takes charge of it below.
        info->createValidatedOptionsAndStates(nullptr, &defaults);
        info->destroy();
        const MapPtr options(defaults);
        const std::unique_ptr<moxx::Encoder> encoder(factory->create(options.get(), nullptr));
        EXPECT_EQ(encoder->getID(), factory->getID());
        BuilderPtr builder(mox::AttributeMapBuilder::create());
        const MapPtr empty(builder->createAttributeMap());
        Shape withMap(empty.get());
        Context accepted(&withMap);
        Shape bare(nullptr);
        Context refused(&bare);
        // One handler covers both calls, so the accepted and the refused shape must both leave the
        // log empty.
        testsupport::CapturingLogHandler log;
        EXPECT_TRUE(encoder->validate(accepted, 0));
        EXPECT_FALSE(encoder->validate(refused, 0));
        EXPECT_TRUE(log.messages().empty());
    }
}

} // namespace

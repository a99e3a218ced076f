/*
 * Reads back the tables behind the core encoders, decoders and startup registration through their
 * public descriptions and through an extension manager. The encoder test wraps one row at a time
 * in a small factory and compares the resulting description, default options and error-handling
 * annotation. The decoder test registers four rows in one manager and checks which factory a URI
 * and content type lead to. The last test runs the startup registration on two managers, which
 * must both be able to create from it.
 */
#include "ExtensionTestSupport.h"

#include "api/StartupFactories.h"
#include "core/moxx/encoders/CoreEncoderFactories.h"
#include "core/moxx/extensions/CoreFactories.h"
#include "core/moxx/extensions/ExtensionManagerImpl.h"
#include "mox/DecoderInfo.h"
#include "mox/EncoderInfo.h"
#include "mox/RuleFileInfo.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace exttest;
using namespace CoreFactories;

// Core factories over the rows, with products left out: only the descriptions are looked at.
class RowEncoderFactory final : public CoreEncoderFactory {
public:
    explicit RowEncoderFactory(const EncoderRow& row) : CoreEncoderFactory(row) {}
    // Null is enough because the encoder test stops at the description and getters; a test that
    // wants a product needs a real encoder here.
    moxx::Encoder* create(const mox::AttributeMap*, mox::Callbacks*) const override { return nullptr; }
};

class RowDecoderFactory final : public CoreDecoderFactory {
public:
    explicit RowDecoderFactory(const DecoderRow& row) : CoreDecoderFactory(row) {}
    // The product carries the row's content type, so a decoder obtained from the manager shows
    // which kind of row was chosen.
    moxx::Extension* create() override { return new TestDecoder(getContentType()); }
};

// Copies the key array and sorts the copy, so a comparison does not depend on the order in which
// the description keeps its keys. Expected lists must therefore be written in sorted order, as in
// errorHandling, name, shapeId.
std::vector<std::wstring> sortedKeys(const mox::EncoderInfo& info) {
    std::size_t count = 0;
    const wchar_t* const* keys = info.getDefaultOptionKeys(&count);
    std::vector<std::wstring> out(keys, keys + count);
    std::sort(out.begin(), out.end());
    return out;
}

TEST(CoreFactories, EncoderRowsBuildTheirDescriptions) {
    struct Case {
        const EncoderRow& row;
        std::vector<std::wstring> keys;
        // Null marks a row without a default "name" option, and the string check is skipped for
        // it.
        const wchar_t* name;
    };
    const Case cases[] = {
        {LUMO_PRINT_ENCODER, {L"errorHandling", L"name"}, L"LumoPrint.txt"},
        {LUMO_ERROR_ENCODER, {L"errorHandling", L"name"}, L"LumoError.txt"},
        {LUMO_REPORT_ENCODER, {L"errorHandling", L"name"}, L"LumoReport.txt"},
        {ATTRIBUTE_EVAL_ENCODER, {L"errorHandling", L"name", L"shapeId"}, L"LumoReport.txt"},
        {OCCLUSION_ENCODER, {L"errorHandling"}, nullptr},
    };
    for (const Case& c : cases) {
        const RowEncoderFactory factory(c.row);
        EXPECT_EQ(factory.getID(), c.row.id);
        EXPECT_EQ(factory.getDescription(), c.row.description);
        EXPECT_EQ(factory.getContentType(), c.row.type);
        const moxx::MOXUtils::ObjectPtr<mox::EncoderInfo> info(factory.createEncoderInfo());
        EXPECT_EQ(sortedKeys(*info), c.keys);
        const mox::AttributeMap* validated = nullptr;
        // Null options ask for the defaults. The assertion stops the test on failure, since the
        // map is read straight afterwards.
        ASSERT_EQ(info->createValidatedOptionsAndStates(nullptr, &validated), mox::STATUS_OK);
        const moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> defaults(validated);
        EXPECT_EQ(defaults->getInt(L"errorHandling"), 2);
        if (c.name != nullptr) {
            EXPECT_STREQ(defaults->getString(L"name"), c.name);
        }

        // These two counts are asserted, not just expected, because the annotation and its three
        // arguments are dereferenced next.
        ASSERT_EQ(info->getAnnotationCount(L"errorHandling"), 1u);
        const mox::Annotation* range = info->getAnnotation(L"errorHandling", 0);
        EXPECT_STREQ(range->getName(), L"@Range");
        ASSERT_EQ(range->getArgumentCount(), 3u);
        const wchar_t* values[] = {L"none", L"fallback", L"ignore"};
        const wchar_t* labels[] = {L"No error handling.", L"Fallback to initial shape geometry.",
                                   L"Silently ignore failed shapes."};
        // Each argument pairs an option value as its key with a label as its string, so both
        // arrays must stay in the same order as the annotation.
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_STREQ(range->getArgument(i)->getKey(), values[i]);
            EXPECT_STREQ(range->getArgument(i)->getString(), labels[i]);
        }
    }
    // The loop compares the type only with the row itself; this pins the actual value for one row.
    EXPECT_EQ(RowEncoderFactory(ATTRIBUTE_EVAL_ENCODER).getContentType(), mox::CT_LUMOREPORT);
}

TEST(CoreFactories, DecoderRowsChooseByExtensionAndContentType) {
    ExtensionManagerImpl manager;
    for (const DecoderRow* row : {&RAW_TEXTURE_DECODER, &TEXT_DECODER, &CSV_DECODER, &LBC_DECODER})
        manager.addFactory(new RowDecoderFactory(*row));
    // The .class ending leads to the LBC decoder, whose extension list holds both .lbc and .class.
    EXPECT_EQ(manager.findFactoryId(moxx::Extension::ET_DECODER, parse(L"file:/rules/r.class"), mox::CT_LBC),
              L"com.vorn.mox.core.LBCDecoder");
    EXPECT_EQ(manager.createDecoder(mox::CT_TABLE, parse(L"file:/t.csv"))->getContentType(), mox::CT_TABLE);
    // The extension alone is not enough: the same .csv file asked for as CT_STRING ends in an
    // exception, not in a null decoder.
    EXPECT_THROW(manager.createDecoder(mox::CT_STRING, parse(L"file:/t.csv")), std::invalid_argument);
    std::vector<std::wstring> ids;
    manager.listDecoderIds(ids);
    // The list comes back sorted by id, not in registration order, which was raw texture, text,
    // CSV, LBC.
    EXPECT_EQ(ids,
              (std::vector<std::wstring>{L"com.vorn.mox.core.CSVDecoder", L"com.vorn.mox.core.LBCDecoder",
                                         L"com.vorn.mox.core.RawTextureDecoder", L"com.vorn.mox.core.TextDecoder"}));
    const moxx::MOXUtils::ObjectPtr<mox::DecoderInfo> lbc(manager.createDecoderInfo(L"com.vorn.mox.core.LBCDecoder"));
    EXPECT_STREQ(lbc->getExtensions(), L".lbc;.class;");
    EXPECT_FALSE(lbc->canHandleEmbeddedResources());
    std::size_t icons = 1;
    EXPECT_EQ(lbc->getIcons(&icons), nullptr);
}

TEST(CoreFactories, StartupSlotsRegisterFreshFactoriesEachTime) {
    ExtensionManagerImpl first;
    registerStartupFactories(first);
    ExtensionManagerImpl second;
    registerStartupFactories(second);
    const auto memory = parse(L"memory://10/4");
    EXPECT_EQ(first.findFactoryId(moxx::Extension::ET_STREAMADAPTOR, memory, mox::CT_UNDEFINED),
              L"com.vorn.mox.core.MemoryAdaptor");
    // The scheme is matched as written: the upper-case spelling does not lead to the memory
    // adaptor.
    EXPECT_EQ(second.findFactoryId(moxx::Extension::ET_STREAMADAPTOR, parse(L"MEMORY://10/4"), mox::CT_UNDEFINED), L"");
    EXPECT_NE(first.createStreamAdaptor(memory), nullptr);
    EXPECT_NE(second.createStreamAdaptor(memory), nullptr);
}

} // namespace

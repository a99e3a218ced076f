// The host's facade sample as a web scene: buildings whose records are fetched on the workers
// that derived them get their names at each building's turn, as those fetched there do.
#include "mox/AttributeMap.h"
#include "mox/EncoderInfo.h"
#include "mox/Extensions.h"
#include "mox/Generate.h"
#include "mox/InitialShape.h"
#include "mox/OutputCallbacks.h"
#include "mox/ResolveMap.h"
#include "moxx/MOXUtils.h"
#include "moxx/URI.h"
#include "moxx/URIUtils.h"
#include "testsupport/StartedLibrary.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

template <typename T> using Ptr = moxx::MOXUtils::ObjectPtr<T>;

const wchar_t* const SCENE = L"com.vorn.mox.codecs.VistelEncoder";

// Ls and rectangles of several sizes on a grid; with modulated, shape 5 asks for an opacity
// modulation of 1, which changes no material but has every shape's materials made at its turn.
std::string facadeScene(const std::vector<std::uint8_t>& rule, std::int32_t workers, bool modulated) {
    const auto ruleURI = moxx::URIUtils::createMemoryURI(rule.data(), rule.size(), L".lbc");
    Ptr<mox::ResolveMapBuilder> mapBuilder(mox::ResolveMapBuilder::create());
    // The key must be the text that setAttributes names as the rule file for each shape. It leads
    // to the memory URI, so the rule comes from the given bytes and no file of that name is
    // needed.
    mapBuilder->addEntry(L"rules/facade.lbc", ruleURI->getWideString().c_str(), 0);
    Ptr<const mox::ResolveMap> map(mapBuilder->createResolveMap());
    // attributes and shapes own the objects while list only borrows raw pointers for generate, so
    // both vectors must live until that call returns. Growing shapes moves the holders, not the
    // objects they point to, so earlier pointers in list stay valid.
    std::vector<Ptr<const mox::AttributeMap>> attributes;
    std::vector<Ptr<const mox::InitialShape>> shapes;
    std::vector<const mox::InitialShape*> list;
    for (int i = 0; i < 24; ++i) {
        Ptr<mox::AttributeMapBuilder> a(mox::AttributeMapBuilder::create());
        a->setString(L"/enc/layerUID", L"facades");
        a->setString(L"/enc/layerName", L"");
        a->setString(L"/enc/com.vorn.mox.codecs.VistelEncoder/elevationMode", L"relativeToGround");
        if (modulated && i == 5)
            a->setFloat(L"/enc/materialModulation/opacity", 1.0);
        attributes.emplace_back(a->createAttributeMap());
        std::vector<double> c = {0, 0, 0, 0, 0, 20, 10, 0, 20, 10, 0, 10, 20, 0, 10, 20, 0, 0};
        std::vector<std::uint32_t> indices = {0, 1, 2, 3, 4, 5}, counts = {6};
        // Every third shape, from 2 on, is a four-cornered rectangle instead of the six-cornered
        // L. Points, indices and counts change together, since counts must add up to the number of
        // indices.
        if (i % 3 == 2) {
            c = {0, 0, 0, 0, 0, 8, 12, 0, 8, 12, 0, 0};
            indices = {0, 1, 2, 3};
            counts = {4};
        }
        // Only x is scaled; then the shape moves to its cell in a grid six wide and four deep, 25
        // apart. Shape 8 has the factor 0.8 + 0.1 * 3 = 1.1 and the cell (2, 1), so its corner
        // (12, 0, 8) goes to (63.2, 0, 33). The widest shape reaches 20 * 1.2 = 24, so neighbours
        // do not touch.
        for (std::size_t k = 0; k < c.size(); k += 3) {
            c[k] = c[k] * (0.8 + 0.1 * (i % 5)) + 25.0 * (i % 6);
            c[k + 2] += 25.0 * (i / 6);
        }
        Ptr<mox::InitialShapeBuilder> builder(mox::InitialShapeBuilder::create());
        EXPECT_EQ(builder->setGeometry(c.data(), c.size(), indices.data(), indices.size(), counts.data(),
                                       counts.size(), nullptr, 0),
                  mox::STATUS_OK);
        // Four names serve 24 shapes, so each comes up six times. The number 7 + i differs between
        // shapes but is the same in every call, which keeps the input equal for all worker counts.
        const std::wstring name = L"lot" + std::to_wstring(i % 4);
        EXPECT_EQ(builder->setAttributes(L"rules/facade.lbc", L"Lot", 7 + i, name.c_str(), attributes.back().get(),
                                         map.get()),
                  mox::STATUS_OK);
        shapes.emplace_back(builder->createInitialShapeAndReset());
        list.push_back(shapes.back().get());
    }
    Ptr<mox::AttributeMapBuilder> b(mox::AttributeMapBuilder::create());
    const wchar_t* uids[] = {L"facades"};
    b->setStringArray(L"layerUID", uids, 1);
    b->setStringArray(L"layerName", uids, 1);
    b->setBool(L"compression", false);
    Ptr<const mox::AttributeMap> requested(b->createAttributeMapAndReset());
    Ptr<const mox::EncoderInfo> info(mox::createEncoderInfo(SCENE));
    const mox::AttributeMap* validated = nullptr;
    EXPECT_EQ(info->createValidatedOptionsAndStates(requested.get(), &validated), mox::STATUS_OK);
    Ptr<const mox::AttributeMap> encoderOptions(validated);
    b->setInt(L"numberWorkerThreads", workers);
    Ptr<const mox::AttributeMap> generateOptions(b->createAttributeMapAndReset());
    Ptr<mox::MemoryOutputCallbacks> output(mox::MemoryOutputCallbacks::create(mox::SimpleOutputCallbacks::SE_UTF8, L""));
    const wchar_t* encoders[] = {SCENE};
    const mox::AttributeMap* optionList[] = {encoderOptions.get()};
    EXPECT_EQ(mox::generate(list.data(), list.size(), nullptr, encoders, 1, optionList, output.get(), nullptr, nullptr,
                            generateOptions.get()),
              mox::STATUS_OK);
    EXPECT_EQ(output->getNumBlocks(), 1u);
    std::size_t size = 0;
    // Without a block the result is an empty string, which the caller rejects for the reference
    // scene.
    const std::uint8_t* bytes = output->getNumBlocks() > 0 ? output->getBlock(0, &size) : nullptr;
    return bytes != nullptr ? std::string(bytes, bytes + size) : std::string();
}

TEST(VistelFacades, NamesOfRecordsFetchedAheadAreThoseGivenAtTheTurn) {
    testsupport::StartedLibrary library({L"" MOX_CODECS_DIR});
    ASSERT_NE(library.handle, nullptr);
    std::ifstream in(MOX_HOST_SAMPLES "/facade.lbc", std::ios::binary);
    const std::vector<std::uint8_t> rule((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(rule.empty());
    // The reference scene. The modulation on shape 5 is what sets its input apart from the runs
    // below; the run with 4 workers differs from it in nothing else.
    const std::string atTheTurn = facadeScene(rule, 4, true);
    ASSERT_FALSE(atTheTurn.empty());
    // Materials of one name but other values, met in several buildings, are made unique.
    EXPECT_NE(atTheTurn.find("Material_1\":"), std::string::npos);
    for (const std::int32_t workers : {0, 4, 15}) {
        SCOPED_TRACE(workers);
        // Comparing to a bool keeps a failure from printing both whole scenes.
        EXPECT_TRUE(facadeScene(rule, workers, false) == atTheTurn) << "the scene differs from that named at the turn";
    }
}

} // namespace

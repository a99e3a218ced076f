// Occlusion across models end to end: three extruded lots go into an occlusion set through
// mox::generateOccluders; mox::generate with the set and each lot's handle colours a lot red when
// it overlaps a neighbour and blue otherwise, and the OBJ and MTL files show it.
#include "IntegrationGenerate.h"

#include "mox/AttributeMap.h"
#include "mox/EncoderInfo.h"
#include "mox/Extensions.h"
#include "mox/Generate.h"
#include "mox/InitialShape.h"
#include "mox/OcclusionSet.h"
#include "mox/OutputCallbacks.h"
#include "mox/ResolveMap.h"
#include "moxx/MOXUtils.h"
#include "moxx/URI.h"
#include "moxx/URIUtils.h"
#include "testsupport/LBCAssembler.h"
#include "testsupport/StartedLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace integrationtest;
template <typename T> using Ptr = moxx::MOXUtils::ObjectPtr<T>;

// The empty wide literal joins with the MOX_CODECS_DIR literal and makes the whole path wide.
// Tests check handle before they use the library.
struct Library : testsupport::StartedLibrary {
    Library() : StartedLibrary({L"" MOX_CODECS_DIR}) {}
};

// Lot --> extrude(10) and red when it overlaps another model, else blue.
std::vector<std::uint8_t> overlapRule() {
    // extrude comes first, so overlaps is asked of the box rather than of the flat lot. Its result
    // is tested by ifeq, which jumps to "apart" on false: falling through pushes 1, 0, 0 for red,
    // while the jump pushes 0, 0, 1 for blue.
    return testsupport::lbc::assemble(
        "class Lots\ncompiler-version 1.16 2.1\npool rule:Lot()V\npool rule:_$init()V\n"
        "method public static Lot ()V\n  is-rule\n  startrule\n  code\n"
        "    ldc2_w 10.0\n    invokestatic builtin:extrude(D)V\n"
        "    getstatic enum:TargetSelector.inter\n"
        "    invokestatic builtin:overlaps(Lcom/vorn/rx/TargetSelector;)Z\n    ifeq apart\n"
        "    ldc2_w 1.0\n    dconst_0\n    dconst_0\n    invokestatic builtin:color(DDD)V\n    return\n"
        "  apart:\n    dconst_0\n    dconst_0\n    ldc2_w 1.0\n    invokestatic builtin:color(DDD)V\n"
        "    return\n  end\nend\n"
        "method public static _$init ()V\n  code\n    return\n  end\nend\n");
}

} // namespace

TEST(OcclusionIntegration, OverlappingLotsAreColouredInTheOBJExport) {
    // Declared first and so destroyed last, after the shapes, maps, set and callbacks below have
    // been released.
    Library library;
    ASSERT_NE(library.handle, nullptr);
    const std::vector<std::uint8_t> rule = overlapRule();
    const auto ruleURI = moxx::URIUtils::createMemoryURI(rule.data(), rule.size(), L".lbc");
    Ptr<mox::ResolveMapBuilder> mapBuilder(mox::ResolveMapBuilder::create());
    mapBuilder->addEntry(L"rules/building.lbc", ruleURI->getWideString().c_str(), 0);
    Ptr<const mox::ResolveMap> map(mapBuilder->createResolveMap());
    Ptr<mox::AttributeMapBuilder> attributes(mox::AttributeMapBuilder::create());
    // Taken without a reset, which makes no difference here because nothing has been set yet; the
    // builder is used again for the encoder options.
    Ptr<const mox::AttributeMap> noAttributes(attributes->createAttributeMap());

    // 10 x 10 lots at x = 0, 5 and 30.
    std::vector<Ptr<const mox::InitialShape>> owned;
    // Plain pointers for the two calls below; owned keeps the shapes alive through both.
    std::vector<const mox::InitialShape*> shapes;
    // Along x the lots cover 0 to 10, 5 to 15 and 30 to 40, all with z from 0 to 10. The first two
    // share a strip 5 wide, and the third stands 15 away from the second.
    for (double x : {0.0, 5.0, 30.0}) {
        // Four corners of three values make the 12 passed to setGeometry. The first edge runs
        // along z, as in the shared footprints.
        const double coords[] = {x, 0, 0, x, 0, 10, x + 10, 0, 10, x + 10, 0, 0};
        const std::uint32_t indices[] = {0, 1, 2, 3};
        const std::uint32_t counts[] = {4};
        Ptr<mox::InitialShapeBuilder> builder(mox::InitialShapeBuilder::create());
        ASSERT_EQ(builder->setGeometry(coords, 12, indices, 4, counts, 1, nullptr, 0), mox::STATUS_OK);
        ASSERT_EQ(builder->setAttributes(L"rules/building.lbc", L"Lot", 7, L"lot", noAttributes.get(), map.get()),
                  mox::STATUS_OK);
        owned.emplace_back(builder->createInitialShapeAndReset());
        shapes.push_back(owned.back().get());
    }

    Ptr<mox::OcclusionSet> set(mox::OcclusionSet::create());
    // One handle per shape, in the order of shapes. Both calls get the same two arrays, so
    // reordering one of them between the calls would pair a lot with another lot's handle.
    std::uint64_t handles[3] = {0, 0, 0};
    // The occluder pass has callbacks of its own, so the blocks read further down come from the
    // encoding pass alone.
    Ptr<mox::MemoryOutputCallbacks> adding(
        mox::MemoryOutputCallbacks::create(mox::SimpleOutputCallbacks::SE_UTF8, L""));
    // All three lots go into the set before any is encoded; the first lot could not be found
    // overlapping the second if that one were still to be added. No encoder is passed, hence the
    // null and 0.
    ASSERT_EQ(mox::generateOccluders(shapes.data(), 3, handles, nullptr, 0, nullptr, adding.get(), nullptr, set.get(),
                                     nullptr),
              mox::STATUS_OK);

    const wchar_t* encoder = L"com.vorn.mox.codecs.OBJEncoder";
    Ptr<const mox::EncoderInfo> info(mox::createEncoderInfo(encoder));
    ASSERT_TRUE(info);
    attributes->setString(L"baseName", L"lots");
    Ptr<const mox::AttributeMap> requested(attributes->createAttributeMapAndReset());
    const mox::AttributeMap* validated = nullptr;
    ASSERT_EQ(info->createValidatedOptionsAndStates(requested.get(), &validated), mox::STATUS_OK);
    Ptr<const mox::AttributeMap> encoderOptions(validated);
    Ptr<mox::MemoryOutputCallbacks> output(
        mox::MemoryOutputCallbacks::create(mox::SimpleOutputCallbacks::SE_UTF8, L""));
    const wchar_t* encoders[] = {encoder};
    const mox::AttributeMap* optionList[] = {encoderOptions.get()};
    // The same shapes again, now with the OBJ encoder and the filled set, so the rule runs with
    // its neighbours known and picks the colour that ends up in the material.
    ASSERT_EQ(
        mox::generate(shapes.data(), 3, handles, encoders, 1, optionList, output.get(), nullptr, set.get(), nullptr),
        mox::STATUS_OK);
    std::map<std::wstring, std::string> files;
    for (std::size_t i = 0; i < output->getNumBlocks(); ++i) {
        std::size_t size = 0;
        const std::uint8_t* bytes = output->getBlock(i, &size);
        // Copies the bytes into a string, as the helpers for finding a file and counting colours
        // work on strings; a null block becomes an empty one.
        files[output->getBlockName(i)] = bytes != nullptr ? std::string(bytes, bytes + size) : std::string();
    }
    // Two red boxes and one blue one, six faces each.
    const auto colours = facesByDiffuseColour(key(files, L".obj"), key(files, L".mtl"));
    // Both red boxes fall under one colour key, giving 2 · 6 = 12. Comparing the whole map also
    // fails the test on a third colour or on faces without a material colour.
    EXPECT_EQ(colours, (std::map<std::string, std::size_t>{{"0.000 0.000 1.000", 6}, {"1.000 0.000 0.000", 12}}));
}

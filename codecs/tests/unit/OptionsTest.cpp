/*
 * Tests the option readers, enumerations and helper functions that the encoders share. The reader
 * tests turn attribute maps into ids and texts and pin the fallback for absent or unsuitable
 * values. The helper tests cover unique names within a namespace, texture slots, status and
 * version texts, offsets taken from prepared geometry, and the forwarding of reports to a
 * recording callback object. Many expectations are bare numeric ids, so renumbering an enumeration
 * breaks them even when its texts stay the same.
 */
#include "UnitSupport.h"

#include "RecordingOutput.h"
#include "common/EncoderHelpers.h"
#include "common/EncoderOptions.h"
#include "mox/InitialShape.h"
#include "moxx/EncodePreparator.h"
#include "moxx/InitialShape.h"
#include "moxx/MaterialBuilder.h"
#include "moxx/NamePreparator.h"
#include "moxx/Reports.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace codecstest;
namespace o = common::options;

// Both the builder and the map go into owning pointers; the builder is gone once the function
// returns, while the map lives on with the caller.
MapPtr options(const std::function<void(mox::AttributeMapBuilder&)>& fill) {
    BuilderPtr builder(mox::AttributeMapBuilder::create());
    fill(*builder);
    return MapPtr(builder->createAttributeMap());
}

TEST(SharedOptions, ReadersMapExactValuesAndFallBackOtherwise) {
    Library library;
    const MapPtr none = options([](auto&) {});
    const MapPtr set = options([](mox::AttributeMapBuilder& b) {
        b.setString(L"meshGranularity", L"per_material");
        b.setString(L"fileGranularity", L"START_SHAPE");
        b.setString(L"facesWithHoles", L"DISCARD_HOLES");
        b.setInt(L"localOffset", 2);
        // A base name of the wrong type is treated as absent: getBaseName below yields
        // "base_name".
        b.setBool(L"baseName", true);
        b.setString(L"colladaVersion", L"COLLADA_1_5_0");
        b.setString(L"reportMode", L"PROPAGATE_TO_LEAF");
    });
    EXPECT_EQ(common::getMeshGranularity(set.get()), 2); // lower case is no enumerant
    EXPECT_EQ(common::getFileGranularity(set.get()), 1);
    EXPECT_EQ(common::getFacesWithHoles(set.get()), 2);
    EXPECT_EQ(common::getLocalOffset(set.get()), 0); // not a string
    EXPECT_EQ(common::getColladaVersion(set.get()), 1);
    EXPECT_EQ(common::getReportMode(set.get()), 1);
    EXPECT_EQ(common::getTextureCoordinates(none.get()), 2);
    EXPECT_EQ(common::getLocalOffset(none.get()), 0);
    EXPECT_EQ(common::getVertexIndexing(none.get()), 0);
    EXPECT_EQ(common::getColladaVersion(none.get()), 0);
    std::wstring base;
    common::getBaseName(set.get(), base);
    EXPECT_EQ(base, L"base_name");
    // The target is filled beforehand to show that a failed read returns false and leaves it
    // untouched, unlike getBaseName, which puts in a default.
    std::string utf8 = "kept";
    EXPECT_FALSE(common::readStringOptionUtf8(none.get(), L"baseName", utf8));
    EXPECT_EQ(utf8, "kept");
    const MapPtr named = options([](mox::AttributeMapBuilder& b) { b.setString(L"baseName", L"h\u00e4us"); });
    EXPECT_TRUE(common::readStringOptionUtf8(named.get(), L"baseName", utf8));
    EXPECT_EQ(utf8, "h\xc3\xa4us");
}

TEST(SharedOptions, EnumerationsAndTexts) {
    EXPECT_EQ(o::facesWithHolesWithoutPassEnumerants().getIdByValue(L"TRIANGULATE_FACES_WITH_HOLES"), 1);
    // An id of -1 is the lookup's answer to a value that the table does not contain.
    EXPECT_EQ(o::facesWithHolesWithoutPassEnumerants().getIdByValue(L"PASS"), -1);
    EXPECT_EQ(o::localOffsetEnumerants().getValueById(4), L"SHAPE_CENTROID_BOTTOM");
    EXPECT_EQ(o::colladaVersionEnumerants().getValueById(0), L"COLLADA_1_4_1");
    EXPECT_EQ(o::reportModeEnumerants().getValueById(1), L"PROPAGATE_TO_LEAF");
    EXPECT_EQ(o::memoryBudgetLabel(), L"Memory Budget (MBytes)");
    EXPECT_EQ(o::layerUIDKey(), L"/enc/layerUID");
    EXPECT_EQ(o::polygonOffsetKey(), L"/enc/polygonOffset");
    EXPECT_EQ(o::uvSetName(10), L"uvSet10");
}

TEST(SharedOptions, TheGroupTableIsBuiltOnceUnderEightThreads) {
    // Sized in advance, so every thread writes an element of its own and the vector never
    // reallocates while they run.
    std::vector<const moxx::StringEnum*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = &o::groups(); });
    // The joins have to come before the reads below: they make the threads' writes visible and
    // keep the captured vector alive until all threads are done.
    for (auto& t : threads)
        t.join();
    // Equal addresses show that the threads got one and the same table, not equal copies.
    for (const auto* table : seen)
        EXPECT_EQ(table, seen[0]);
    EXPECT_EQ(seen[0]->getValueById(4), L"Texture Settings");
    EXPECT_EQ(seen[0]->getValueById(6), L"Layer Settings");
}

// Records the names it is asked to legalise and then behaves like its base class, so a test can
// see in what form a helper passes a name on.
class CountingPreparator final : public moxx::DefaultNamePreparator {
public:
    void legalize(std::wstring& name, Entity entity) override {
        // Stored before the call, because legalize changes the name in place.
        asked.push_back(name);
        moxx::DefaultNamePreparator::legalize(name, entity);
    }
    std::vector<std::wstring> asked;
};

TEST(SharedHelpers, UniqueNamesAndSuffixes) {
    Library library;
    CountingPreparator names;
    // One namespace serves all four calls below; that is what makes the repeated "model.obj"
    // collide.
    const auto ns = names.newNamespace();
    const std::wstring suffix = L".obj";
    const std::wstring block = L"block 7";
    std::wstring out;
    // The argument after the suffix selects what is appended: 0 the number, 1 the block text, 2
    // nothing.
    common::makeUniqueName(out, L"model", &suffix, 0, 12, nullptr, names, ns);
    EXPECT_EQ(out, L"model_12.obj");
    common::makeUniqueName(out, L"model", &suffix, 1, 0, &block, names, ns);
    EXPECT_EQ(out, L"model_block 7.obj");
    common::makeUniqueName(out, L"model", &suffix, 2, 0, nullptr, names, ns);
    EXPECT_EQ(out, L"model.obj");
    // The same request again: the name is taken in this namespace, so a counter goes in front of
    // the suffix and not behind it.
    common::makeUniqueName(out, L"model", &suffix, 2, 0, nullptr, names, ns);
    EXPECT_EQ(out, L"model_1.obj");
    // The preparator is given the complete name with number and suffix, so its rules apply to the
    // name as it will be used.
    EXPECT_EQ(names.asked.front(), L"model_12.obj");

    std::wstring name = L"a:b";
    // The suffix takes part in the check but is not left in the name: "a:b" comes back as "a_b",
    // without ".mtl".
    EXPECT_TRUE(common::legalizeKeepingSuffix(name, L".mtl", names));
    EXPECT_EQ(name, L"a_b");
    // The suffix itself is legalised away: the name stays.
    name = L"x";
    EXPECT_FALSE(common::legalizeKeepingSuffix(name, L"?", names));
    EXPECT_EQ(name, L"x");
    name = L"";
    // An empty name is reported as a failure even though the suffix is valid.
    EXPECT_FALSE(common::legalizeKeepingSuffix(name, L".obj", names));
}

TEST(SharedHelpers, TextureSlotsStatusTextAndVersionText) {
    Library library;
    struct Slot {
        std::int32_t key;
        std::uint64_t position;
        std::int32_t usage;
    };
    // The position matters for key 1, where 1 gives usage 2 while 0 and 2 give 0. Key 9 has usage
    // 0 as well.
    for (const Slot& s : {Slot{0, 5, 1}, Slot{1, 0, 0}, Slot{1, 1, 2}, Slot{1, 2, 0}, Slot{2, 0, 5}, Slot{3, 0, 4},
                          Slot{4, 0, 3}, Slot{5, 0, 6}, Slot{6, 0, 7}, Slot{7, 0, 8}, Slot{8, 0, 9}, Slot{9, 0, 0}})
        EXPECT_EQ(common::textureUsageForSlot(s.key, s.position), s.usage) << s.key << "/" << s.position;
    std::wstring text;
    common::getStatusText(text, mox::STATUS_COULD_NOT_OPEN_FILE);
    EXPECT_EQ(text, L"Could not open file.");
    const std::wstring version = common::createVersionText(L"app 1");
    // Searching backwards from position 0 can match at the very start alone, so this is a prefix
    // test. The parts that vary with the build are not compared.
    EXPECT_EQ(version.rfind(L"app 1 (based on ", 0), 0u);
    EXPECT_NE(version.find(L", build date: "), std::wstring::npos);
    EXPECT_EQ(version.back(), L')');
}

// The model modes read the preparator's box; the shape modes need a generate context.
TEST(SharedHelpers, OffsetOfEachLocalOffsetMode) {
    Library library;
    // A unit cube standing on the origin.
    const double coords[] = {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 1, 0, 1, 1, 1, 0, 1, 1};
    const std::uint32_t indices[] = {0, 1, 2, 3, 7, 6, 5, 4, 0, 4, 5, 1, 1, 5, 6, 2, 2, 6, 7, 3, 3, 7, 4, 0};
    const std::uint32_t counts[] = {4, 4, 4, 4, 4, 4};
    mox::InitialShapeBuilder* builder = mox::InitialShapeBuilder::create();
    // The sizes count array elements, not vertices or faces: 24 coordinates are 8 corners, and 24
    // indices are split by the six counts of 4.
    ASSERT_EQ(builder->setGeometry(coords, 24, indices, 24, counts, 6, nullptr, 0), mox::STATUS_OK);
    const MapPtr attributes = options([](auto&) {});
    builder->setAttributes(L"r.lbc", L"Lot", 0, L"cube", attributes.get(), nullptr);
    // Starts as an error, so that a success has to be set by the call; it is printed if no shape
    // comes back.
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    const moxx::MOXUtils::ObjectPtr<const mox::InitialShape> cube(builder->createInitialShapeAndReset(&status));
    builder->destroy();
    ASSERT_TRUE(cube) << status;
    moxx::DefaultNamePreparator names;
    const auto preparator =
        moxx::EncodePreparator::create(true, names, names.newNamespace(), names.newNamespace(), nullptr);
    preparator->add(nullptr, dynamic_cast<const moxx::InitialShape*>(cube.get()), 0);

    struct Case {
        std::int32_t mode;
        bool withPreparator;
        std::array<double, 3> expected;
    };
    // Mode 1 gives the centre of the box and mode 2 the same point dropped to y = 0. Without a
    // preparator, or in modes 3 to 5 with the null context passed here, the offset is zero.
    for (const Case& c :
         {Case{0, true, {0, 0, 0}}, Case{1, true, {0.5, 0.5, 0.5}}, Case{2, true, {0.5, 0, 0.5}},
          Case{1, false, {0, 0, 0}}, Case{3, true, {0, 0, 0}}, Case{4, true, {0, 0, 0}}, Case{5, true, {0, 0, 0}}}) {
        // Filled with 7 so that an expected zero proves that the function wrote it.
        std::array<double, 3> offset{7, 7, 7};
        common::computeOffset(nullptr, 0, c.mode, c.withPreparator ? preparator.get() : nullptr, offset);
        for (int a = 0; a < 3; ++a) // the preparator keeps single-precision boxes
            EXPECT_NEAR(offset[a], c.expected[a], 1e-6) << c.mode << " " << c.withPreparator << " axis " << a;
    }
    // An empty preparator has no centre: no offset.
    preparator->clear();
    std::array<double, 3> offset{7, 7, 7};
    common::computeOffset(nullptr, 0, 1, preparator.get(), offset);
    EXPECT_EQ(offset, (std::array<double, 3>{0, 0, 0}));
}

TEST(SharedHelpers, TextureTransformsAndForwardedReports) {
    Library library;
    moxx::MaterialBuilder builder;
    builder.colormap_su(2.0);
    builder.dirtmap_tv(0.5);
    builder.metallicmap_rw(30.0);
    const auto material = builder.createShared();
    // The arguments after the material are a slot key and a position: key 1 with position 0
    // reaches the colormap, with position 1 the dirtmap. Position 2 was not set and has the
    // neutral scale 1.
    EXPECT_EQ(common::getTextureSlotSu(*material, 1, 0), 2.0);
    EXPECT_EQ(common::getTextureSlotTv(*material, 1, 1), 0.5);
    EXPECT_EQ(common::getTextureSlotSu(*material, 1, 2), 1.0);
    // Key 8 finds the metallicmap even at position 7.
    EXPECT_EQ(common::getTextureSlotRw(*material, 8, 7), 30.0);
    // For key 9 the results are neutral too, scale 1 and translation 0.
    EXPECT_EQ(common::getTextureSlotSv(*material, 9, 0), 1.0);
    EXPECT_EQ(common::getTextureSlotTu(*material, 9, 0), 0.0);

    auto key = [](const wchar_t* k) { return std::make_shared<const std::wstring>(k); };
    moxx::Reports reports({{key(L"b"), true}}, {{key(L"f2"), 2.5}, {key(L"f1"), 1.0}},
                          {{key(L"s"), std::make_shared<const std::wstring>(L"v")}});
    RecordingOutput callbacks;
    common::forwardReports(callbacks, reports, 3, 7);
    // The two numbers passed along appear in front of each report. Bools come first, then floats,
    // then strings, and floats keep the order they were given in, f2 before f1.
    EXPECT_EQ(callbacks.calls, (std::vector<std::wstring>{L"bool 3 7 b=1", L"float 3 7 f2=2.500000",
                                                          L"float 3 7 f1=1.000000", L"string 3 7 s=v"}));
    common::NotReportingStrategy none;
    // The strategy hands out one and the same object for the total and for shape 4, and that
    // object tests as false.
    EXPECT_EQ(&none.getReports(), &none.getShapeReports(4));
    EXPECT_FALSE(none.getReports());
}

} // namespace

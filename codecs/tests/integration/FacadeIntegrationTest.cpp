// The facade sample end to end: a 20 by 14 lot extruded by 24, its walls split into floors, tiles,
// walls and windows, generated with 0, 1 and 4 workers through the real codecs plug-in; assimp
// and tinyobjloader read the files, an encoder of the test counts the leaves. Splits of an
// L-shaped mass and of a gable take the cut path.
#include "IntegrationGenerate.h"

#include "mox/AttributeMap.h"
#include "moxx/Encoder.h"
#include "moxx/EncoderInfoBuilder.h"
#include "moxx/ExtensionManager.h"
#include "moxx/MOXUtils.h"
#include "moxx/ShapeIterator.h"
#include "testsupport/Command.h"
#include "testsupport/LBCAssembler.h"
#include "testsupport/OutsideChecker.h"
#include "testsupport/StartedLibrary.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>

namespace {

using namespace integrationtest;

const wchar_t* const LEAF_COUNT = L"test.LeafCountEncoder";
std::atomic<std::size_t> leavesCounted{0};

// Counts the leaves of each shape tree and writes nothing.
class LeafCountEncoder final : public moxx::GeometryEncoder {
public:
    LeafCountEncoder(const mox::AttributeMap* options, mox::Callbacks* callbacks)
        : moxx::GeometryEncoder(LEAF_COUNT, options, callbacks) {}
    void init(moxx::GenerateContext&) override {}
    void encode(moxx::GenerateContext& context, std::size_t initialShapeIndex) override {
        auto it = moxx::LeafIterator::create(context, initialShapeIndex);
        while (it->getNext())
            ++leavesCounted;
    }
    void finish(moxx::GenerateContext&) override {}
};

const mox::EncoderInfo* describeLeafCount() {
    moxx::EncoderInfoBuilder builder;
    builder.setType(mox::CT_GEOMETRY);
    builder.setID(LEAF_COUNT);
    builder.setName(L"Leaf count");
    builder.setDescription(L"Counts the leaves of every shape tree.");
    moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> options(mox::AttributeMapBuilder::create());
    options->setString(L"baseName", L"");
    builder.setDefaultOptions(options->createAttributeMap());
    return builder.createAndReset();
}

class LeafCountFactory final : public moxx::EncoderFactory {
public:
    LeafCountFactory() : moxx::EncoderFactory(describeLeafCount()) {}
    moxx::Encoder* create(const mox::AttributeMap* options, mox::Callbacks* callbacks) const override {
        return new LeafCountEncoder(options, callbacks);
    }
};

struct Library : testsupport::StartedLibrary {
    Library() : StartedLibrary({L"" MOX_CODECS_DIR}) {}
};

std::vector<std::uint8_t> facadeRule() {
    std::ifstream in(MOX_HOST_SAMPLES "/facade.lbc", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Diffuse colour -> summed face area, as tinyobjloader reads the OBJ file.
std::map<std::string, double> areasByColour(const std::filesystem::path& obj) {
    const auto result =
        testsupport::runCommand("/usr/bin/python3 " + testsupport::shellQuote(MOX_CODECS_TEST_DATA "/read_obj.py") +
                                " " + testsupport::shellQuote(obj.string()) + " --areas");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    std::map<std::string, double> areas;
    std::istringstream in(result.output);
    std::string r, g, b;
    double area = 0.0;
    while (in >> r >> g >> b >> area)
        areas[r + " " + g + " " + b] += area;
    return areas;
}

const char* const RED = "1.000 0.000 0.000";
const char* const GREY = "0.502 0.502 0.502";
const char* const BLUE = "0.000 0.000 1.000";

TEST(FacadeIntegration, FloorsTilesAndWindowsAreTheSameForEveryWorkerCount) {
    if (!testsupport::haveProgram("assimp"))
        MOX_SKIP_WITHOUT_CHECKER("assimp not available");
    Library library;
    ASSERT_NE(library.handle, nullptr);
    moxx::ExtensionManager::instance()->addFactory(new LeafCountFactory());
    const std::vector<std::uint8_t> rule = facadeRule();
    ASSERT_FALSE(rule.empty());

    // The roof, and per long wall 8 floors of 8 tiles, per short wall 8 floors of 6 tiles, each
    // tile a wall, a window and a wall.
    const std::size_t leaves = 1 + 2 * 8 * 8 * 3 + 2 * 8 * 6 * 3;
    std::map<std::wstring, std::string> reference;
    for (std::int32_t workers : {0, 1, 4}) {
        SCOPED_TRACE(workers);
        leavesCounted = 0;
        EXPECT_EQ(generateModel(rule, rectangleFootprint(), workers, LEAF_COUNT).status, mox::STATUS_OK);
        EXPECT_EQ(leavesCounted.load(), leaves);

        const Model model = generateModel(rule, rectangleFootprint(), workers);
        ASSERT_EQ(model.status, mox::STATUS_OK);
        expectSameFilesButTheDate(model, reference);

        testsupport::TempDir dir;
        const std::filesystem::path obj = writeModel(model, dir.path());
        const AssimpCounts counts = assimpInfo(obj);
        ASSERT_EQ(counts.exitCode, 0);
        EXPECT_EQ(counts.faces, leaves);
        EXPECT_EQ(counts.materials.size(), 3u);
        const std::map<std::string, std::size_t> faces = {{RED, 1}, {GREY, 2 * 8 * 14 * 2}, {BLUE, 2 * 8 * 14}};
        EXPECT_EQ(facesByDiffuseColour(key(model.files, L".obj"), key(model.files, L".mtl")), faces);
        const std::map<std::string, double> areas = areasByColour(obj);
        ASSERT_EQ(areas.size(), 3u);
        EXPECT_NEAR(areas.at(BLUE), 960.0, 1e-3);
        EXPECT_NEAR(areas.at(GREY), 672.0, 1e-3);
        EXPECT_NEAR(areas.at(RED), 280.0, 1e-3);
    }
}

// split(axis) { ~size : part }* in the assembler's text: the part runs the operation sequence
// `part`.
std::string repeatSplit(const std::string& axis, const std::string& size, const std::string& part) {
    return "    getstatic enum:SplitAxis." + axis + R"(
    getstatic enum:Scale.RATIO
    dconst_1
    iconst_1
    iconst_1
    invokestatic builtin:_$createSplitNode(Lcom/vorn/rx/Scale;DZI)Lcom/vorn/rx/SplitNode;
    dup
    getstatic enum:Scale.FLT
    ldc2_w )" +
           size + R"(
    iconst_0
    iconst_0
    invokestatic builtin:_$createSplitNode(Lcom/vorn/rx/Scale;DZI)Lcom/vorn/rx/SplitNode;
    dup
    sipush rule:)" +
           part + R"(()V
    invokestatic builtin:_$addOpSeq(Lcom/vorn/rx/SplitNode;I)V
    invokestatic builtin:_$addSplitNode(Lcom/vorn/rx/SplitNode;Lcom/vorn/rx/SplitNode;)V
    invokestatic builtin:split(Lcom/vorn/rx/SplitAxis;Lcom/vorn/rx/SplitNode;)V
)";
}

// An empty rule, and an operation sequence that starts rule `successor`.
std::string emptyRule(const std::string& name) {
    return "method public static " + name + " ()V\n  is-rule\n  code\n    return\n  end\nend\n";
}
std::string startingSequence(const std::string& name, const std::string& successor) {
    return "method public static " + name + " ()V\n  code\n    sipush rule:" + successor +
           "()V\n    iconst_2\n    invokestatic builtin:_$createShape(I)V\n    return\n  end\nend\n";
}

// The head of a rule file of one class up to the code of its start rule Lot: the pool entries of
// _$init, Lot and the further rules, and an empty _$init.
std::string startRuleHead(const std::string& className, const std::vector<std::string>& rules) {
    std::string text = "class " + className + "\ncompiler-version 1.16 2.1\npool rule:_$init()V\npool rule:Lot()V\n";
    for (const std::string& r : rules)
        text += "pool rule:" + r + "()V\n";
    return text + "method public static _$init ()V\n  code\n    return\n  end\nend\n"
                  "method public static Lot ()V\n  is-rule\n  startrule\n  code\n";
}

// Lot --> extrude(10) split(x) { ~5 : Slab }* on the host's L: the L is no prism along x.
const std::string SLABS = startRuleHead("Slabs", {"Slab", "Lot$0"}) + R"(    ldc2_w 10.0
    invokestatic builtin:extrude(D)V
)" + repeatSplit("x", "5.0", "Lot$0") +
                          "    return\n  end\nend\n" + emptyRule("Slab") + startingSequence("Lot$0", "Slab");

// The signed volume that the faces of an OBJ text enclose (divergence theorem over fans). The
// caps between slabs cancel, so this checks the mass's outside; each slab's caps are checked where
// the geometry split is tested (CGAL on the slabs of an extruded L).
double enclosedVolume(const std::string& obj) {
    const ObjPolygons polygons = readObjPolygons(obj);
    double volume = 0.0;
    for (const std::vector<std::size_t>& f : polygons.faces)
        for (std::size_t k = 1; k + 1 < f.size(); ++k) {
            const auto &a = polygons.positions[f[0]], &b = polygons.positions[f[k]], &c = polygons.positions[f[k + 1]];
            volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                       a[2] * (b[0] * c[1] - b[1] * c[0])) /
                      6.0;
        }
    return volume;
}

// The rule on the footprint at 0 and 4 workers through the codecs plug-in: `leaves` leaves, the
// same files but for the date, and an OBJ file that assimp reads, handed to check.
void generateSplit(const std::string& rule, const Footprint& footprint, std::size_t leaves,
                   const std::function<void(const Model&, const std::filesystem::path&)>& check) {
    if (!testsupport::haveProgram("assimp"))
        MOX_SKIP_WITHOUT_CHECKER("assimp not available");
    Library library;
    ASSERT_NE(library.handle, nullptr);
    moxx::ExtensionManager::instance()->addFactory(new LeafCountFactory());
    const std::vector<std::uint8_t> bytes = testsupport::lbc::assemble(rule);
    std::map<std::wstring, std::string> reference;
    for (std::int32_t workers : {0, 4}) {
        SCOPED_TRACE(workers);
        leavesCounted = 0;
        EXPECT_EQ(generateModel(bytes, footprint, workers, LEAF_COUNT).status, mox::STATUS_OK);
        EXPECT_EQ(leavesCounted.load(), leaves);
        testsupport::TempDir dir;
        Model model;
        const std::filesystem::path obj = generateAndRead(bytes, footprint, workers, reference, dir.path(), model);
        ASSERT_FALSE(obj.empty());
        check(model, obj);
    }
}

TEST(FacadeIntegration, SlabsOfAnLShapedMassFillItsVolume) {
    const Footprint l = lFootprint();
    generateSplit(SLABS, l, 4, [](const Model& model, const std::filesystem::path&) {
        EXPECT_NEAR(enclosedVolume(key(model.files, L".obj")), 3000.0, 1e-2);
    });
}

// Lot --> comp(f) { all : Facade }, Facade --> split(y) { ~2.2 : Piece }*: the gable's slabs above
// the eaves are no rectangles, so the split takes the cut path.
const std::string GABLE = startRuleHead("Gable", {"Facade", "Piece", "Lot$0", "Facade$0"}) +
                          R"(    getstatic enum:CompSelector.f
    iconst_0
    invokestatic builtin:_$createSplitRoot(I)Lcom/vorn/rx/SplitNode;
    dup
    getstatic enum:Comp.all
    dconst_0
    iconst_1
    iconst_0
    invokestatic builtin:_$createSplitNode(Lcom/vorn/rx/Comp;DZI)Lcom/vorn/rx/SplitNode;
    dup
    sipush rule:Lot$0()V
    invokestatic builtin:_$addOpSeq(Lcom/vorn/rx/SplitNode;I)V
    invokestatic builtin:_$addSplitNode(Lcom/vorn/rx/SplitNode;Lcom/vorn/rx/SplitNode;)V
    invokestatic builtin:comp(Lcom/vorn/rx/CompSelector;Lcom/vorn/rx/SplitNode;)V
    return
  end
end
method public static Facade ()V
  is-rule
  code
)" + repeatSplit("y", "2.2", "Facade$0") +
                          "    return\n  end\nend\n" + emptyRule("Piece") + startingSequence("Lot$0", "Facade") +
                          startingSequence("Facade$0", "Piece");

TEST(FacadeIntegration, AGableSplitInYKeepsTheGablesArea) {
    // A wall 10 wide with eaves at 6 and the ridge at 9, standing in the plane z = 0: area 75.
    // Slabs of 9 / 4 = 2.25: two below the eaves, one across them, the triangle at the top.
    const Footprint gable = {{0, 0, 0, 10, 0, 0, 10, 6, 0, 5, 9, 0, 0, 6, 0}, {0, 1, 2, 3, 4}, {5}};
    generateSplit(GABLE, gable, 4, [](const Model&, const std::filesystem::path& obj) {
        EXPECT_EQ(assimpInfo(obj).faces, 4u);
        double total = 0.0;
        for (const auto& [colour, area] : areasByColour(obj))
            total += area;
        EXPECT_NEAR(total, 75.0, 1e-3);
    });
}

} // namespace

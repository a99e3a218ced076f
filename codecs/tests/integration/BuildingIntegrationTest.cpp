// A building end to end: an L-shaped footprint extruded by the sample rule, split into its faces
// with the top coloured apart, generated with 0, 1 and 4 workers through the real codecs plug-in
// and its OBJ encoder; assimp and CGAL judge the files.
#include "BuildingModelCheck.h"

#include "mox/AttributeMap.h"
#include "mox/EncoderInfo.h"
#include "mox/Extensions.h"
#include "mox/Generate.h"
#include "mox/Init.h"
#include "mox/InitialShape.h"
#include "mox/OutputCallbacks.h"
#include "mox/ResolveMap.h"
#include "moxx/MOXUtils.h"
#include "moxx/URI.h"
#include "moxx/URIUtils.h"
#include "testsupport/Command.h"
#include "testsupport/LBCAssembler.h"
#include "testsupport/OutsideChecker.h"
#include "testsupport/StartedLibrary.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace {

using namespace integrationtest;
template <typename T> using Ptr = moxx::MOXUtils::ObjectPtr<T>;

// The L of the host's sample footprint: 20 by 20 without its 10 by 10 corner, area 300, facing
// up; the sample rule extrudes it by its height attribute, 10.
const double L_COORDS[] = {0, 0, 0, 0, 0, 20, 10, 0, 20, 10, 0, 10, 20, 0, 10, 20, 0, 0};
const std::uint32_t L_INDICES[] = {0, 1, 2, 3, 4, 5};
const std::uint32_t L_COUNTS[] = {6};
const double HEIGHT = 10.0;
const double AREA = 300.0;

// The sample rule's text, with the selector of its second comp child replaced when asked:
// "side" instead of "all" leaves the bottom without a successor.
std::vector<std::uint8_t> buildingRule(const std::string& secondSelector = "all") {
    std::string text = testsupport::lbc::readText(MOX_HOST_SAMPLES "/building.lbca");
    const std::string all = "getstatic enum:Comp.all";
    const std::size_t at = text.find(all);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos)
        text.replace(at, all.size(), "getstatic enum:Comp." + secondSelector);
    return testsupport::lbc::assemble(text);
}

struct Library : testsupport::StartedLibrary {
    Library() : StartedLibrary({L"" MOX_CODECS_DIR}) {}
};

struct Model {
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    std::map<std::wstring, std::string> files; // block name -> bytes
};

// One generate request: the rule served from memory, the L as initial shape, the OBJ encoder
// writing into memory blocks.
Model generateBuilding(const std::vector<std::uint8_t>& rule, std::int32_t workers) {
    Model model;
    const auto ruleURI = moxx::URIUtils::createMemoryURI(rule.data(), rule.size(), L".lbc");
    Ptr<mox::ResolveMapBuilder> mapBuilder(mox::ResolveMapBuilder::create());
    mapBuilder->addEntry(L"rules/building.lbc", ruleURI->getWideString().c_str(), 0);
    Ptr<const mox::ResolveMap> map(mapBuilder->createResolveMap());
    Ptr<mox::AttributeMapBuilder> attributes(mox::AttributeMapBuilder::create());
    Ptr<const mox::AttributeMap> noAttributes(attributes->createAttributeMap());

    Ptr<mox::InitialShapeBuilder> shapeBuilder(mox::InitialShapeBuilder::create());
    EXPECT_EQ(shapeBuilder->setGeometry(L_COORDS, 18, L_INDICES, 6, L_COUNTS, 1, nullptr, 0), mox::STATUS_OK);
    EXPECT_EQ(shapeBuilder->setAttributes(L"rules/building.lbc", L"Lot", 7, L"lot", noAttributes.get(), map.get()),
              mox::STATUS_OK);
    Ptr<const mox::InitialShape> shape(shapeBuilder->createInitialShapeAndReset());

    Ptr<const mox::EncoderInfo> info(mox::createEncoderInfo(L"com.vorn.mox.codecs.OBJEncoder"));
    EXPECT_TRUE(info);
    if (!info)
        return model;
    attributes->setString(L"baseName", L"building");
    Ptr<const mox::AttributeMap> requested(attributes->createAttributeMapAndReset());
    const mox::AttributeMap* validated = nullptr;
    EXPECT_EQ(info->createValidatedOptionsAndStates(requested.get(), &validated), mox::STATUS_OK);
    Ptr<const mox::AttributeMap> encoderOptions(validated);
    attributes->setInt(L"numberWorkerThreads", workers);
    Ptr<const mox::AttributeMap> generateOptions(attributes->createAttributeMapAndReset());

    Ptr<mox::MemoryOutputCallbacks> output(
        mox::MemoryOutputCallbacks::create(mox::SimpleOutputCallbacks::SE_UTF8, L""));
    const mox::InitialShape* shapes[] = {shape.get()};
    const wchar_t* encoders[] = {L"com.vorn.mox.codecs.OBJEncoder"};
    const mox::AttributeMap* optionList[] = {encoderOptions.get()};
    model.status = mox::generate(shapes, 1, nullptr, encoders, 1, optionList, output.get(), nullptr, nullptr,
                                 generateOptions.get());
    for (std::size_t i = 0; i < output->getNumBlocks(); ++i) {
        std::size_t size = 0;
        const std::uint8_t* bytes = output->getBlock(i, &size);
        model.files[output->getBlockName(i)] = bytes != nullptr ? std::string(bytes, bytes + size) : std::string();
    }
    return model;
}

std::string withoutCreationDate(const std::string& text) {
    return std::regex_replace(text, std::regex("# creation date: [^\r\n]*"), "# creation date:");
}

// Writes the model's files into the folder; returns the OBJ file.
std::filesystem::path writeModel(const Model& model, const std::filesystem::path& dir) {
    std::filesystem::path obj;
    for (const auto& [name, bytes] : model.files) {
        const std::filesystem::path file = dir / std::filesystem::path(name).filename();
        std::ofstream(file, std::ios::binary) << bytes;
        if (file.extension() == ".obj")
            obj = file;
    }
    return obj;
}

struct AssimpCounts {
    int exitCode = -1;
    std::size_t faces = 0;
    std::vector<std::string> materials; // named, besides assimp's own default material
};

AssimpCounts assimpInfo(const std::filesystem::path& obj) {
    const auto result = testsupport::runCommand("assimp info " + testsupport::shellQuote(obj.string()) + " -r");
    AssimpCounts counts;
    counts.exitCode = result.exitCode;
    std::istringstream in(result.output);
    std::string line;
    bool named = false;
    while (std::getline(in, line)) {
        if (line.rfind("Faces:", 0) == 0)
            counts.faces = std::stoul(line.substr(6));
        else if (line.rfind("Named Materials:", 0) == 0)
            named = true;
        else if (named && line.rfind("    '", 0) == 0) {
            const std::string name = line.substr(5, line.find('\'', 5) - 5);
            if (name != "DefaultMaterial")
                counts.materials.push_back(name);
        }
    }
    return counts;
}

// The six edges of the L's outline on the ground.
std::set<Edge> outlineEdges() {
    std::set<Edge> edges;
    for (std::size_t i = 0; i < 6; ++i) {
        const std::size_t j = (i + 1) % 6;
        const Point a{L_COORDS[3 * i], L_COORDS[3 * i + 1], L_COORDS[3 * i + 2]};
        const Point b{L_COORDS[3 * j], L_COORDS[3 * j + 1], L_COORDS[3 * j + 2]};
        edges.insert(a < b ? Edge{a, b} : Edge{b, a});
    }
    return edges;
}

std::string key(const std::map<std::wstring, std::string>& files, const std::wstring& extension) {
    for (const auto& [name, bytes] : files)
        if (name.size() >= extension.size() &&
            name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
            return bytes;
    return {};
}

// Faces per diffuse colour: "usemtl" groups of the OBJ text with the "Kd" of their material in
// the MTL text, each channel rounded to three decimals (lines end in CR LF or LF).
std::map<std::string, std::size_t> facesByDiffuseColour(const std::string& obj, const std::string& mtl) {
    std::map<std::string, std::string> colours;
    std::istringstream library(mtl);
    std::string line, material;
    auto next = [&line](std::istream& in) {
        if (!std::getline(in, line))
            return false;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return true;
    };
    while (next(library)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "newmtl")
            words >> material;
        else if (word == "Kd") {
            double r = 0, g = 0, b = 0;
            words >> r >> g >> b;
            char text[64];
            std::snprintf(text, sizeof text, "%.3f %.3f %.3f", r, g, b);
            colours[material] = text;
        }
    }
    std::map<std::string, std::size_t> faces;
    std::istringstream model(obj);
    while (next(model)) {
        if (line.rfind("usemtl ", 0) == 0)
            material = line.substr(7);
        else if (line.rfind("f ", 0) == 0)
            ++faces[colours.count(material) != 0 ? colours[material] : "no material " + material];
    }
    return faces;
}

TEST(BuildingIntegration, SameFilesForEveryWorkerCountClosedOutwardWithTheFootprintsVolume) {
    if (!testsupport::haveProgram("assimp"))
        MOX_SKIP_WITHOUT_CHECKER("assimp not available");
    Library library;
    ASSERT_NE(library.handle, nullptr);
    const std::vector<std::uint8_t> rule = buildingRule();

    std::map<std::wstring, std::string> reference;
    for (std::int32_t workers : {0, 1, 4}) {
        SCOPED_TRACE(workers);
        const Model model = generateBuilding(rule, workers);
        ASSERT_EQ(model.status, mox::STATUS_OK);
        ASSERT_FALSE(key(model.files, L".obj").empty());
        ASSERT_FALSE(key(model.files, L".mtl").empty());
        std::map<std::wstring, std::string> masked;
        for (const auto& [name, bytes] : model.files)
            masked[name] = withoutCreationDate(bytes);
        if (reference.empty())
            reference = masked;
        else
            EXPECT_TRUE(masked == reference) << "the files differ from those of 0 workers";

        testsupport::TempDir dir;
        const std::filesystem::path obj = writeModel(model, dir.path());
        const AssimpCounts counts = assimpInfo(obj);
        ASSERT_EQ(counts.exitCode, 0);
        EXPECT_EQ(counts.faces, 8u); // six walls, the top and the bottom
        EXPECT_EQ(counts.materials.size(), 2u);
        // The top red, the walls and the bottom grey (#808080).
        const std::map<std::string, std::size_t> expectedColours = {{"1.000 0.000 0.000", 1}, {"0.502 0.502 0.502", 7}};
        EXPECT_EQ(facesByDiffuseColour(key(model.files, L".obj"), key(model.files, L".mtl")), expectedColours);

        const MeshVerdict verdict = judgeWithCGAL(obj);
        ASSERT_TRUE(verdict.read);
        EXPECT_EQ(verdict.faces, 8u);
        EXPECT_TRUE(verdict.closed);
        EXPECT_TRUE(verdict.outward);
        EXPECT_NEAR(verdict.volume, AREA * HEIGHT, 1e-6 * AREA * HEIGHT);
    }
}

TEST(BuildingIntegration, WithoutTheBottomTheModelIsOpenAlongTheOutline) {
    Library library;
    ASSERT_NE(library.handle, nullptr);
    const Model model = generateBuilding(buildingRule("side"), 4);
    ASSERT_EQ(model.status, mox::STATUS_OK);
    testsupport::TempDir dir;
    const MeshVerdict verdict = judgeWithCGAL(writeModel(model, dir.path()));
    ASSERT_TRUE(verdict.read);
    EXPECT_EQ(verdict.faces, 7u);
    EXPECT_FALSE(verdict.closed);
    EXPECT_EQ(verdict.borderEdges, outlineEdges());
}

} // namespace

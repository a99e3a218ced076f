// A building end to end: an L-shaped footprint extruded by the sample rule, split into its faces
// with the top coloured apart, generated with 0, 1 and 4 workers through the real codecs plug-in
// and its OBJ encoder; assimp and CGAL judge the files.
#include "BuildingModelCheck.h"
#include "IntegrationGenerate.h"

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
#include <iterator>
#include <map>
#include <regex>
#include <sstream>

namespace {

using namespace integrationtest;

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

Footprint lFootprint() {
    return {{std::begin(L_COORDS), std::end(L_COORDS)},
            {std::begin(L_INDICES), std::end(L_INDICES)},
            {std::begin(L_COUNTS), std::end(L_COUNTS)}};
}

struct Library : testsupport::StartedLibrary {
    Library() : StartedLibrary({L"" MOX_CODECS_DIR}) {}
};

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

TEST(BuildingIntegration, SameFilesForEveryWorkerCountClosedOutwardWithTheFootprintsVolume) {
    if (!testsupport::haveProgram("assimp"))
        MOX_SKIP_WITHOUT_CHECKER("assimp not available");
    Library library;
    ASSERT_NE(library.handle, nullptr);
    const std::vector<std::uint8_t> rule = buildingRule();

    std::map<std::wstring, std::string> reference;
    for (std::int32_t workers : {0, 1, 4}) {
        SCOPED_TRACE(workers);
        const Model model = generateModel(rule, lFootprint(), workers);
        ASSERT_EQ(model.status, mox::STATUS_OK);
        ASSERT_FALSE(key(model.files, L".obj").empty());
        ASSERT_FALSE(key(model.files, L".mtl").empty());
        expectSameFilesButTheDate(model, reference);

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

// Many buildings in one request, so that workers derive shapes ahead of the encoder: the files
// must not depend on the worker count, and every building must be in them.
TEST(BuildingIntegration, ManyBuildingsGiveTheSameFilesForEveryWorkerCount) {
    if (!testsupport::haveProgram("assimp"))
        MOX_SKIP_WITHOUT_CHECKER("assimp not available");
    Library library;
    ASSERT_NE(library.handle, nullptr);
    const std::vector<std::uint8_t> rule = buildingRule();
    // Ls and rectangles of several sizes in a row along x.
    std::vector<Footprint> footprints;
    for (int i = 0; i < 24; ++i) {
        Footprint f = lFootprint();
        const double scale = 0.5 + 0.1 * (i % 7), dx = 30.0 * i;
        if (i % 3 == 2)
            f = {{0, 0, 0, 0, 0, 8, 12, 0, 8, 12, 0, 0}, {0, 1, 2, 3}, {4}};
        for (std::size_t c = 0; c < f.coords.size(); c += 3) {
            f.coords[c] = f.coords[c] * scale + dx;
            f.coords[c + 2] *= scale;
        }
        footprints.push_back(f);
    }
    std::map<std::wstring, std::string> reference;
    for (std::int32_t workers : {0, 1, 4, 15}) {
        SCOPED_TRACE(workers);
        const Model model = generateModel(rule, footprints, workers);
        ASSERT_EQ(model.status, mox::STATUS_OK);
        expectSameFilesButTheDate(model, reference);
        testsupport::TempDir dir;
        const AssimpCounts counts = assimpInfo(writeModel(model, dir.path()));
        ASSERT_EQ(counts.exitCode, 0);
        // An L has eight faces, a rectangle six.
        EXPECT_EQ(counts.faces, 16u * 8u + 8u * 6u);
    }
}

TEST(BuildingIntegration, WithoutTheBottomTheModelIsOpenAlongTheOutline) {
    Library library;
    ASSERT_NE(library.handle, nullptr);
    const Model model = generateModel(buildingRule("side"), lFootprint(), 4);
    ASSERT_EQ(model.status, mox::STATUS_OK);
    testsupport::TempDir dir;
    const MeshVerdict verdict = judgeWithCGAL(writeModel(model, dir.path()));
    ASSERT_TRUE(verdict.read);
    EXPECT_EQ(verdict.faces, 7u);
    EXPECT_FALSE(verdict.closed);
    EXPECT_EQ(verdict.borderEdges, outlineEdges());
}

// The host's facade sample on many buildings, whose leaves are prepared and whose files are
// merged, welded, triangulated and written in pieces on the request's workers: the files must not
// depend on the worker count (COLLADA's asset dates aside).
TEST(BuildingIntegration, FacadesGiveTheSameFilesForEveryWorkerCount) {
    Library library;
    ASSERT_NE(library.handle, nullptr);
    std::ifstream in(MOX_HOST_SAMPLES "/facade.lbc", std::ios::binary);
    const std::vector<std::uint8_t> rule((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(rule.empty());
    std::vector<Footprint> footprints;
    for (int i = 0; i < 30; ++i) {
        Footprint f = lFootprint();
        if (i % 3 == 2)
            f = {{0, 0, 0, 0, 0, 8, 12, 0, 8, 12, 0, 0}, {0, 1, 2, 3}, {4}};
        for (std::size_t c = 0; c < f.coords.size(); c += 3) {
            f.coords[c] = f.coords[c] * (0.8 + 0.1 * (i % 5)) + 25.0 * (i % 6);
            f.coords[c + 2] += 25.0 * (i / 6);
        }
        footprints.push_back(f);
    }
    for (const char* encoder :
         {"com.vorn.mox.codecs.OBJEncoder", "com.vorn.mox.codecs.GLTFEncoder", "com.vorn.mox.codecs.ColladaEncoder",
          "com.vorn.mox.codecs.FBXEncoder", "com.vorn.mox.codecs.VistelEncoder",
          "com.vorn.mox.codecs.ShapeBufferEncoder"}) {
        SCOPED_TRACE(encoder);
        const bool layered = std::string(encoder).find("Vistel") != std::string::npos ||
                             std::string(encoder).find("ShapeBuffer") != std::string::npos;
        std::map<std::wstring, std::string> reference;
        for (std::int32_t workers : {0, 1, 4, 15}) {
            SCOPED_TRACE(workers);
            const std::string id = encoder;
            const Model model = generateModel(rule, footprints, workers, std::wstring(id.begin(), id.end()).c_str(),
                                              layered ? L"facades" : nullptr);
            ASSERT_EQ(model.status, mox::STATUS_OK);
            ASSERT_FALSE(model.files.empty());
            Model undated = model;
            for (auto& [name, bytes] : undated.files) {
                bytes = std::regex_replace(bytes, std::regex("<(created|modified)>[^<]*</"), "<$1></");
                // A binary FBX file's header carries the time of its writing, one 32-bit field each.
                for (const std::string field : {"Year", "Month", "Day", "Hour", "Minute", "Second", "Millisecond"}) {
                    const std::size_t at = bytes.find(field + "I");
                    if (at != std::string::npos && at + field.size() + 5 <= bytes.size())
                        bytes.replace(at + field.size() + 1, 4, 4, '\0');
                }
            }
            expectSameFilesButTheDate(undated, reference);
        }
    }
}

} // namespace

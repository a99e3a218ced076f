// The array twins of the component split: one value per component, written by the child that
// took it, defaults elsewhere.
#include "CompRules.h"

#include "builtins/split/ComponentExtraction.h"
#include "testsupport/CapturingLogHandler.h"
#include "util/mesh/CoreGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace comptest;
using testsupport::RuleRunner;

std::vector<std::unique_ptr<util::Mesh>> meshesOf(std::unique_ptr<util::Mesh> a, std::unique_ptr<util::Mesh> b = {}) {
    std::vector<std::unique_ptr<util::Mesh>> meshes;
    meshes.push_back(std::move(a));
    if (b)
        meshes.push_back(std::move(b));
    return meshes;
}

// A cube with scope (2, 3, 4): its face successors differ in their x sizes.
struct CubeFixture {
    CubeFixture() : r(startRules("")) {
        putMeshes(r.shape, meshesOf(cube()));
        r.shape.scopeSize = {2.f, 3.f, 4.f};
    }
    RuleRunner r;
};

TEST(CompArrays, EachSuccessorsValueLandsAtTheSlotOfItsComponent) {
    CubeFixture f;
    Processor& p = insideStart(f.r);
    std::vector<double> out{7.0};
    p.compSplitFloat(split::COMP_FACES, *pattern({{"all", 0, true, SX}}), out);
    EXPECT_EQ(out, (std::vector<double>{2, 4, 2, 3, 4, 3}));

    // A merging child: the one value of its merged successor at every slot it took.
    p.compSplitFloat(split::COMP_FACES, *pattern({{"side", 0, false, SX}}), out);
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[0], 0.0);
    EXPECT_EQ(out[1], 0.0);
    EXPECT_GT(out[2], 0.0);
    for (std::size_t i = 3; i < 6; ++i)
        EXPECT_EQ(out[i], out[2]) << i;
    EXPECT_TRUE(p.successors.empty()); // functions derive nothing
}

// Index values: rounded half to even, then counted from the end when negative, then wrapped.
// Values without an int (NaN, infinities, past the int range) go through the machine's checked
// conversion as -2147483648, which selects slot 6 + (-2147483648 rem 6) = 4.
TEST(CompArrays, IndexValuesSelectTheirSlot) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        std::size_t slot;
    };
    const Case cases[] = {{-1, 5},  {7, 1},    {2.5, 2},          {3.5, 4}, {-6, 0},   {-7, 5},
                          {0.5, 0}, {-0.5, 0}, {std::nan(""), 4}, {inf, 4}, {-inf, 4}, {1e10, 4}};
    CubeFixture f;
    Processor& p = insideStart(f.r);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::vector<std::uint8_t> out;
        p.compSplitBool(split::COMP_FACES, *pattern({{"idx", c.value, true, TRUE}}), out);
        std::vector<std::uint8_t> expected(6, 0);
        expected[c.slot] = 1;
        EXPECT_EQ(out, expected);
    }
}

TEST(CompArrays, SlotsFollowTheComponentsOfEveryMesh) {
    RuleRunner r(startRules(""));
    putMeshes(r.shape, meshesOf(std::make_unique<util::Mesh>("empty"), square()));
    Processor& p = insideStart(r);
    std::vector<std::uint8_t> vertices;
    p.compSplitBool(split::COMP_VERTICES, *pattern({{"idx", 1, true, TRUE}}), vertices);
    EXPECT_EQ(vertices, (std::vector<std::uint8_t>{0, 1, 0, 0}));

    // No geometry elements: an empty array and no message.
    RuleRunner e(startRules(""));
    putMeshes(e.shape, meshesOf(std::make_unique<util::Mesh>("empty")));
    Processor& q = insideStart(e);
    std::vector<double> none{1.0, 2.0};
    q.compSplitFloat(split::COMP_FACES, *pattern({{"all", 0, true, SX}}), none);
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(ruleMessages(q).empty());
}

// A face without extent makes no successor: its slot keeps the empty string.
TEST(CompArrays, RefusedComponentKeepsTheDefault) {
    using util::Mesh;
    auto mesh = std::make_unique<Mesh>(
        "m", Mesh::VertexList{{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}},
        Mesh::PolygonList{Mesh::Polygon(Mesh::IndexList{0, 1, 2, 3}), Mesh::Polygon(Mesh::IndexList{3, 4, 5, 6}),
                          Mesh::Polygon(Mesh::IndexList{3, 2, 1, 0})});
    mesh->updateFaceNormals();
    RuleRunner r(startRules(""));
    putMeshes(r.shape, meshesOf(std::move(mesh)));
    Processor& p = insideStart(r);
    testsupport::CapturingLogHandler log;
    std::vector<vm::StringRef> out;
    p.compSplitStr(split::COMP_FACES, *pattern({{"all", 0, true, NAME}}), out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(*out[0], L"x");
    EXPECT_EQ(*out[1], L"");
    EXPECT_EQ(*out[2], L"x");
    const std::vector<std::wstring> logged = log.messages();
    EXPECT_EQ(std::count(logged.begin(), logged.end(),
                         L"Rule 'Start()V' InitialShape '<?>': illegal component geometry, no shape created."),
              1);
}

// By rule: the twins return one column per component; more components than the maxArraySize
// setting allows end the run with the size in the text, while comp itself has no limit.
TEST(CompArrays, ArrayBuiltinsReturnAColumnAndRespectTheArrayLimit) {
    const std::string floats = "    getstatic enum:CompSelector.f\n" + patternCode({{"all", 0, true, SX}}) +
                               "    invokestatic builtin:_$compFloat(Lcom/vorn/rx/CompSelector;Lcom/vorn/rx/SplitNode;)"
                               "Lcom/vorn/rx/FloatArray;\n"
                               "    dup\n    invokestatic builtin:size(Lcom/vorn/rx/FloatArray;)D\n"
                               "    invokestatic builtin:print(D)D\n    pop2\n"
                               "    invokestatic builtin:nColumns(Lcom/vorn/rx/FloatArray;)D\n"
                               "    invokestatic builtin:print(D)D\n    pop2\n";
    {
        RuleRunner r(startRules(floats));
        putMeshes(r.shape, meshesOf(cube()));
        Processor& p = r.run("Start");
        ASSERT_EQ(p.error, 0) << std::string(p.errorText.begin(), p.errorText.end());
        EXPECT_EQ(p.printOutput, L"6\n1\n");
    }
    EnvironmentSettings settings;
    settings.maxArraySize = 3;
    {
        RuleRunner r(startRules(floats), settings);
        putMeshes(r.shape, meshesOf(cube()));
        Processor& p = r.run("Start");
        EXPECT_EQ(p.error, -1);
        EXPECT_NE(p.errorText.find(L"Array size 6 exceeds maximum size 3"), std::wstring::npos);
    }
    {
        RuleRunner r(startRules(compCode("f", {{"all", 0, true, MARK}})), settings);
        putMeshes(r.shape, meshesOf(cube()));
        Processor& p = r.run("Start");
        ASSERT_EQ(p.error, 0);
        EXPECT_EQ(p.successors.size(), 6u);
    }
}

} // namespace

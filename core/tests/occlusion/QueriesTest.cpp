// The seven queries of both occluders on boxes placed around a unit query cube.
#include "OcclusionFixtures.h"

#include "occlusion/InterOccluder.h"
#include "occlusion/IntraOccluder.h"

#include <gtest/gtest.h>

#include <cfloat>

using namespace occltest;

namespace {

const double HERE[3] = {0, 0, 0};
constexpr double X = static_cast<double>(0.001f);

// One occluding box in both kinds of occluder: the intra one in model coordinates, the inter one
// in a model whose origin lies 10 further in x, its geometry moved back by 10.
struct Both {
    explicit Both(const util::Mesh& mesh, const OccluderLabel& label = nullptr) : intra({0, 0, 0}, 4) {
        intra.add(1, {&mesh}, util::Matrix<float>(), util::Matrix<float>(), 0, label);
        const double origin[3] = {10, 0, 0};
        handle = inter.add({InterOccluder::Group{{&mesh}, translation(-10, 0, 0), util::Matrix<float>(), 0, label}},
                           origin, "model");
    }
    IntraOccluder intra;
    InterOccluder inter;
    std::uint64_t handle = 0;
};

} // namespace

TEST(OccluderQueries, InsideOverlapsTouchesOnBothOccluders) {
    const auto unit = queryMesh(*box());
    const auto container = box({-5, -5, -5}, {5, 5, 5});
    struct Case {
        const char* what;
        std::unique_ptr<util::Mesh> occluder;
        const util::TriangleMesh* query;
        bool queryClosed, inside, overlaps, touches;
    };
    const auto big = queryMesh(*container);
    Case cases[] = {
        // Its first vertex lies inside the deflated box: containment is overlap as well.
        {"inside a larger box", box({-5, -5, -5}, {5, 5, 5}), unit.get(), true, true, true, false},
        // Deflated by the tolerance, a shared face is contact, not overlap.
        {"sharing a face", box({1, 0, 0}, {2, 1, 1}), unit.get(), true, false, false, true},
        {"0.01 apart", box({1.01f, 0, 0}, {2.01f, 1, 1}), unit.get(), true, false, false, false},
        // The occluder inside the closed query shape.
        {"containing the occluder", box(), big.get(), true, false, true, false},
        {"containing the occluder, open", box(), big.get(), false, false, false, false},
    };
    for (const Case& c : cases) {
        Both both(*c.occluder);
        for (const Occluder* o :
             {static_cast<const Occluder*>(&both.intra), static_cast<const Occluder*>(&both.inter)}) {
            const char* kind = o == &both.intra ? "intra" : "inter";
            EXPECT_EQ(o->isInside(*c.query, HERE, X, 0, L""), c.inside) << c.what << ", " << kind;
            EXPECT_EQ(o->overlaps(*c.query, c.queryClosed, HERE, X, 0, L""), c.overlaps) << c.what << ", " << kind;
            EXPECT_EQ(o->touches(*c.query, HERE, X, 0, L""), c.touches) << c.what << ", " << kind;
        }
        // The asking model never sees itself.
        EXPECT_FALSE(both.inter.overlaps(*c.query, true, HERE, X, both.handle, L"")) << c.what;
        EXPECT_FALSE(both.inter.touches(*c.query, HERE, X, both.handle, L"")) << c.what;
    }
}

TEST(OccluderQueries, RepeatedFirstIndexNeverTouches) {
    const auto neighbour = box({1, 0, 0}, {2, 1, 1});
    Both both(*neighbour);
    const auto unit = queryMesh(*box());
    std::vector<std::uint32_t> indices = *unit->indices;
    indices.insert(indices.begin(), {0, 0, 1});
    util::TriangleMesh repeated(std::make_unique<std::vector<V>>(*unit->vertices), nullptr, nullptr,
                                std::make_unique<std::vector<std::uint32_t>>(indices), nullptr);
    EXPECT_TRUE(both.intra.touches(*unit, HERE, X, 0, L""));
    EXPECT_FALSE(both.intra.touches(repeated, HERE, X, 0, L""));
    EXPECT_FALSE(both.inter.touches(repeated, HERE, X, 0, L""));
}

TEST(OccluderQueries, LabelsSwitchedOffEntriesAndOpenMeshes) {
    const auto cube = box({-5, -5, -5}, {5, 5, 5});
    const auto roof = quad();
    const auto unit = queryMesh(*box());
    const OccluderLabel building = std::make_shared<const std::wstring>(L"building");
    IntraOccluder intra({0, 0, 0}, 8);
    intra.add(1, {cube.get()}, util::Matrix<float>(), util::Matrix<float>(), 100, building);
    intra.add(2, {roof.get()}, scaling(20, 1, 20), util::Matrix<float>(), 1, building);
    intra.exclusions[9] = {1, 77};

    EXPECT_TRUE(intra.isInside(*unit, HERE, X, 0, L"building"));
    EXPECT_TRUE(intra.isInside(*unit, HERE, X, 0, L""));
    EXPECT_FALSE(intra.isInside(*unit, HERE, X, 0, L"build"));
    intra.switchEntries(9, false);
    // The open roof never occludes, and the switched-off box is invisible to the tests...
    EXPECT_FALSE(intra.isInside(*unit, HERE, X, 0, L""));
    EXPECT_FALSE(intra.overlaps(*unit, true, HERE, X, 0, L""));
    // ...but not to the context queries.
    EXPECT_EQ(intra.countShapes(0, L"building"), 2u);
    std::vector<double> areas;
    intra.collectAreas(areas, 0, L"building");
    EXPECT_EQ(areas, (std::vector<double>{100, 1}));
    intra.switchEntries(9, true);
    EXPECT_TRUE(intra.isInside(*unit, HERE, X, 0, L""));
    EXPECT_EQ(intra.minimumDistance(util::Matrix<float>(), HERE, 0, L"nothing"), DBL_MAX);
}

TEST(OccluderQueries, ContextQueriesOfOtherModelsRelativeToTheAskingOrigin) {
    const auto cube = box();
    const OccluderLabel label = std::make_shared<const std::wstring>(L"tower");
    InterOccluder inter;
    const double far[3] = {100, 0, 0};
    auto tower = InterOccluder::Group{{cube.get()}, util::Matrix<float>(), util::Matrix<float>(), 1.0, label};
    const std::uint64_t other = inter.add({tower, tower}, far, "other");
    const std::uint64_t own = inter.add({tower}, HERE, "own");

    std::vector<double> lows, highs;
    inter.collectExtremes(lows, 0, false, HERE, own, L"tower");
    inter.collectExtremes(highs, 0, true, HERE, own, L"tower");
    EXPECT_EQ(lows, (std::vector<double>{100, 100}));
    EXPECT_EQ(highs, (std::vector<double>{101, 101}));
    EXPECT_EQ(inter.countShapes(own, L"tower"), 2u);
    EXPECT_EQ(inter.countShapes(other, L"tower"), 1u);
    EXPECT_EQ(inter.countShapes(0, L"tower"), 3u);
    // The unit scope at the asking origin against the unit scopes at x = 100: 99 apart.
    EXPECT_NEAR(inter.minimumDistance(util::Matrix<float>(), HERE, own, L"tower"), 99.0, 1e-4);
    EXPECT_EQ(inter.minimumDistance(util::Matrix<float>(), HERE, own, L"roof"), DBL_MAX);
}

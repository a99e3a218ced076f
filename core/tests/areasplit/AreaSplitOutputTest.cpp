/*
 * Checks the polygons AreaSplit puts out: how the cut, holes and islands are joined into rings, in
 * which order polygons and corners come, and what data new vertices carry. The run overloads build
 * an input from ring lists, ask for the given areas along direction (1, 0), so that pieces come
 * off from left to right, and hand back the result in a Split. Ring areas are signed, positive for
 * outer rings and negative for holes; the tests rely on that both to add up areas and to tell the
 * two kinds apart.
 */
#include "PolygonFixtures.h"

#include "util/poly2d/areasplit/AreaSplit.h"
#include "util/poly2d/graph/InputSpaceVertices.h"

#include <gtest/gtest.h>

namespace {

using namespace util::poly2d;
using namespace areasplittest;
using util::Vector2;
using util::Vector3;

// indices has one entry per output polygon, across the pieces in order, and names the input
// polygon it came from. The first piece's entries are therefore the first pieces[0]->size() ones.
struct Split {
    bool ok;
    std::vector<OwnedMultiPolygonList> pieces;
    std::vector<std::uint32_t> indices;
};

// The input lives only until this returns, so the tests read the pieces after their source is
// gone. The message is dropped; callers see only ok.
Split run(std::vector<std::unique_ptr<MultiPolygon>> parts, const std::vector<double>& areas) {
    const OwnedMultiPolygonList input = listOf(std::move(parts));
    std::vector<CutRequest> cuts;
    for (double a : areas)
        cuts.push_back({a, false});
    Split s;
    std::wstring message;
    s.ok = AreaSplit(*input, {1, 0}, cuts, s.pieces, s.indices, &message);
    return s;
}

Split run(const std::vector<std::vector<Ring>>& polygons, const std::vector<double>& areas) {
    std::vector<std::unique_ptr<MultiPolygon>> parts;
    for (const auto& rings : polygons)
        parts.push_back(multiPolygon(rings));
    return run(std::move(parts), areas);
}

double areaOf(const MultiPolygon& m) {
    double total = 0;
    for (std::size_t r = 0; r < m.rings.size(); ++r)
        total += m.ringArea(r);
    return total;
}

TEST(AreaSplitOutput, JoinsAndOrder) {
    // The 6 x 6 square with its 4 x 4 hole has area 20. The cases built on it cut at x = 5.5,
    // right of the hole, so the first piece has 5.5 * 6 - 16 = 17 plus the island: the triangle of
    // 1.5 gives 18.5, the quad of 8 gives 25, the figure eight of 0.9 + 1.5 gives 19.4.
    const Ring outer6 = square(0, 0, 6, 6);
    const Ring hole = reversed(square(1, 1, 5, 5));
    struct Case {
        const char* name;
        std::vector<std::vector<Ring>> input;
        double area;
        std::vector<std::size_t> ringsPerPolygon; // of the first piece
        std::vector<std::uint32_t> indices;       // of the first piece
    } cases[] = {
        {"two squares ordered by input, not position",
         {{square(2, 0, 3, 1)}, {square(0, 0, 1, 1)}},
         1.5,
         {1, 1},
         {0, 1}},
        {"a cut through a hole's rightmost corner joins it into the outer ring",
         {{square(0, 0, 4, 4), {{2, 1}, {1, 2}, {2, 3}, {3, 2}}}},
         10,
         {1},
         {0}},
        {"a hole touching its outer ring at a corner is joined",
         {{square(0, 0, 4, 4), {{0, 0}, {1, 2}, {2, 1}}}},
         10.5,
         {1},
         {0}},
        {"an island touching its hole at one corner is joined into the hole",
         {{outer6, hole}, {{{1, 1}, {3, 2}, {2, 3}}}},
         18.5,
         {2},
         {0}},
        {"an island touching its hole at two corners splits it",
         {{outer6, hole}, {{{1, 1}, {4, 2}, {5, 5}, {2, 4}}}},
         25,
         {3},
         {0}},
        // A figure eight pinched at the hole's corner traces as two islands: the second touches
        // the hole where the first was joined, a vertex the hole then passes twice, and stays a
        // polygon of its own.
        {"two islands at one hole corner",
         {{outer6, hole}, {{{1, 1}, {4, 1.2}, {4, 1.8}, {1, 1}, {3, 2}, {2, 3}}}},
         19.4,
         {2, 1},
         {0, 1}},
        // A C whose tips meet at the hole's corner: its inner side becomes a hole of its own, its
        // outer side is joined into the hole.
        {"an island through the hole's corner twice",
         {{outer6, hole}, {{{1, 1}, {4, 1.5}, {4, 4}, {1.5, 4}, {1, 1}, {2, 3}, {3, 3}, {3, 2}}}},
         22.5,
         {3},
         {0}},
        {"an island apart from its hole is its own polygon",
         {{outer6, hole}, {square(2, 2, 3, 3)}},
         18,
         {2, 1},
         {0, 1}},
    };
    for (const Case& c : cases) {
        // 1000 is more than what is left after the first cut, so the second request takes the
        // rest; only the first piece is examined.
        const Split s = run(c.input, {c.area, 1000});
        ASSERT_TRUE(s.ok) << c.name;
        ASSERT_FALSE(s.pieces.empty()) << c.name;
        const MultiPolygonList& piece = *s.pieces[0];
        ASSERT_EQ(piece.size(), c.ringsPerPolygon.size()) << c.name;
        double total = 0;
        for (std::size_t i = 0; i < piece.size(); ++i) {
            EXPECT_EQ(piece[i]->rings.size(), c.ringsPerPolygon[i]) << c.name << " polygon " << i;
            EXPECT_GT(piece[i]->ringArea(0), 0) << c.name;
            for (std::size_t r = 1; r < piece[i]->rings.size(); ++r)
                EXPECT_LT(piece[i]->ringArea(r), 0) << c.name;
            total += areaOf(*piece[i]);
        }
        EXPECT_NEAR(total, c.area, 1e-12) << c.name;
        EXPECT_EQ(std::vector<std::uint32_t>(s.indices.begin(), s.indices.begin() + piece.size()), c.indices) << c.name;
    }
}

TEST(AreaSplitOutput, RingsStartAtTheirSmallestInputCorner) {
    // The outer ring listed from (1, 1): the first piece's ring starts at input corner 0 all the
    // same, the second piece's ring at its smallest surviving corner.
    const Split s = run({{{{1, 0}, {1, 1}, {0, 1}, {0, 0}}}}, {0.5, 10});
    ASSERT_TRUE(s.ok);
    // The input corners are 0 (1, 0), 1 (1, 1), 2 (0, 1) and 3 (0, 0). The cut at x = 0.5 leaves 2
    // and 3 on the left and 0 and 1 on the right, so the rings start at (0, 1) and (1, 0).
    ASSERT_EQ(s.pieces.size(), 2u);
    const MultiPolygon& left = *s.pieces[0]->front();
    const MultiPolygon& right = *s.pieces[1]->front();
    EXPECT_EQ(left.position->values()[0], (Point{0, 1})) << "input corner 2 is the left piece's smallest";
    EXPECT_EQ(right.position->values()[0], (Point{1, 0})) << "input corner 0";
}

TEST(AreaSplitOutput, CutVerticesCarryInterpolatedData) {
    // The unit square with 3D points (x, 0, y), normals (0, 0, 1) on the left and (1, 0, 0) on
    // the right, texture coordinates (2x, y).
    auto m = multiPolygon({square(0, 0, 1, 1)});
    auto points = std::make_unique<PropertyDataVector<Vector3<float>>>(Vector3<float>());
    auto normals = std::make_unique<PropertyDataVector<Vector3<float>>>(Vector3<float>());
    auto uvs = std::make_unique<PropertyDataVector<Vector2<float>>>(Vector2<float>());
    for (std::uint32_t v = 0; v < 4; ++v) {
        const Point p = (*m->position)[v];
        points->values().push_back({float(p.x), 0.f, float(p.y)});
        normals->values().push_back(p.x == 0 ? Vector3<float>{0, 0, 1} : Vector3<float>{1, 0, 0});
        uvs->values().push_back({float(2 * p.x), float(p.y)});
    }
    m->store.addProperty(std::move(points), 30000, "");
    m->store.addProperty(std::move(normals), 30001, "");
    m->store.addProperty(std::move(uvs), 30002, "");
    std::vector<std::unique_ptr<MultiPolygon>> parts;
    parts.push_back(std::move(m));
    const Split s = run(std::move(parts), {0.25, 10});
    ASSERT_TRUE(s.ok);
    const MultiPolygon& left = *s.pieces[0]->front();
    const auto* p3 = left.store.findProperty<Vector3<float>>(30000);
    const auto* n3 = left.store.findProperty<Vector3<float>>(30001);
    const auto* t2 = left.store.findProperty<Vector2<float>>(30002);
    ASSERT_TRUE(p3 != nullptr && n3 != nullptr && t2 != nullptr);
    // The input vertex ids must not turn up among the properties of the result.
    EXPECT_EQ(left.store.findEntry(InputSpaceVertices::INPUT_VERTEX_ID_KEY), nullptr);
    int cutCorners = 0;
    for (std::uint32_t v = 0; v < left.store.vertexCount(); ++v) {
        const Point p = (*left.position)[v];
        if (p.x != 0.25)
            continue;
        ++cutCorners;
        EXPECT_EQ((*p3)[v], (Vector3<float>{0.25f, 0.f, float(p.y)}));
        // At x = 0.25 the blend is 0.75 * (0, 0, 1) + 0.25 * (1, 0, 0) = (0.25, 0, 0.75): normals
        // are interpolated like the other data and not brought back to length 1. These values are
        // exact in binary, so they can be compared with ==.
        EXPECT_EQ((*n3)[v], (Vector3<float>{0.25f, 0.f, 0.75f}));
        EXPECT_EQ((*t2)[v], (Vector2<float>{0.5f, float(p.y)}));
    }
    // Without this count the loop would also pass if no vertex lay on the cut. The two are (0.25,
    // 0) and (0.25, 1).
    EXPECT_EQ(cutCorners, 2);
}

} // namespace

/*
 * Checks face normals, the editing operations of a polygon and the edge table built from a mesh's
 * faces. A polygon keeps parallel lists of vertex, normal and UV indices, and the editing tests
 * tag each entry with its vertex number so that a list that falls out of step shows up at once.
 * Normal entries may belong to edges instead of corners, in which case entry i goes with the edge
 * from corner i to the next one and has to follow that edge when corners are reversed, merged or
 * removed. The last tests check edge order, sharing, selection and lookup.
 */
#include "MeshTestSupport.h"

#include "util/mesh/IndexLists.h"
#include "util/mesh/MeshConnectivity.h"

#include <boost/dynamic_bitset.hpp>

#include <gtest/gtest.h>

namespace {

using namespace meshtest;
using List = Mesh::IndexList;

// A polygon whose lists all follow the vertex list: normals 10 + v, set 0 uv 20 + v, set 3
// uv 30 + v.
Mesh::Polygon tagged(const List& corners, bool edgeNormals = false) {
    // Vertex 2 gets normal 12, set 0 entry 22 and set 3 entry 32, so an entry shows which corner
    // it came from. Sets 0 and 3 leave a gap, which lets tests see that unused sets between them
    // stay empty.
    Mesh::Polygon p(corners);
    for (std::uint32_t v : corners) {
        p.normalIndices.push_back(10 + v);
        p.uvIndices.edit(0).push_back(20 + v);
        p.uvIndices.edit(3).push_back(30 + v);
    }
    p.edgeNormals = edgeNormals ? 1 : 0;
    p.normal = {0.f, 0.f, 1.f};
    return p;
}

// Works only on polygons whose UV entries came from tagged(). Normals are left out because edge
// normals may rightly part from the corner order. A polygon with no corners passes if set 0 is
// empty too.
void expectInStep(const Mesh::Polygon& p) {
    for (std::size_t i = 0; i < p.vertexIndices.size(); ++i) {
        EXPECT_EQ(p.uvIndices[0][i], 20 + p.vertexIndices[i]);
        EXPECT_EQ(p.uvIndices[3][i], 30 + p.vertexIndices[i]);
    }
    EXPECT_EQ(p.uvIndices[0].size(), p.vertexIndices.size());
    EXPECT_TRUE(p.uvIndices[1].empty());
}

TEST(MeshFaceNormal, NewellNormalsAndDegenerateFaces) {
    // Without a polygon the vertices are taken in list order as one face; with one, its indices
    // give the order, so the reversed quad yields the opposite normal.
    const Mesh::VertexList square{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    V3 n;
    EXPECT_TRUE(Mesh::computeFaceNormal(square, nullptr, n));
    EXPECT_EQ(n, V3(0.f, -1.f, 0.f));
    Mesh::Polygon reversed = face({3, 2, 1, 0});
    EXPECT_TRUE(Mesh::computeFaceNormal(square, &reversed, n));
    EXPECT_EQ(n, V3(0.f, 1.f, 0.f));

    struct Case {
        const char* what;
        Mesh::VertexList vertices;
    } cases[] = {{"two corners", {{0, 0, 0}, {1, 0, 0}}},
                 {"collinear", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}},
                 {"one point", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}}};
    for (const Case& c : cases) {
        // The odd starting value proves that a failing call still writes its fallback, (0, 1, 0),
        // instead of leaving the output untouched.
        n = {5.f, 5.f, 5.f};
        EXPECT_FALSE(Mesh::computeFaceNormal(c.vertices, nullptr, n)) << c.what;
        EXPECT_EQ(n, V3(0.f, 1.f, 0.f)) << c.what;
    }
}

TEST(MeshFaceNormal, AccumulatesInDoubleFarFromTheOrigin) {
    // A tilted quad 5000 units out: products summed in float are off by about 1e-4.
    const float o = 5000.f;
    const Mesh::VertexList v{
        {o, o, o}, {o + 1.3f, o + 0.2f, o + 0.7f}, {o + 1.1f, o + 1.7f, o + 1.9f}, {o - 0.2f, o + 1.4f, o + 1.1f}};
    // The reference sums over each edge from a to b, with the modulo supplying the closing edge
    // from the last corner to the first. Each operand is widened before the arithmetic, since sums
    // near 10000 multiplied by differences near 1 largely cancel out.
    double ref[3] = {0, 0, 0};
    for (std::size_t i = 0; i < 4; ++i) {
        const V3& a = v[i];
        const V3& b = v[(i + 1) % 4];
        ref[0] += (double(a.y) - b.y) * (double(a.z) + b.z);
        ref[1] += (double(a.z) - b.z) * (double(a.x) + b.x);
        ref[2] += (double(a.x) - b.x) * (double(a.y) + b.y);
    }
    const double len = std::sqrt(ref[0] * ref[0] + ref[1] * ref[1] + ref[2] * ref[2]);
    V3 n;
    EXPECT_TRUE(Mesh::computeFaceNormal(v, nullptr, n));
    // The tolerance of 1e-6 is tighter than the error of a float sum, so accumulating in float
    // would fail here.
    EXPECT_NEAR(n.x, ref[0] / len, 1e-6);
    EXPECT_NEAR(n.y, ref[1] / len, 1e-6);
    EXPECT_NEAR(n.z, ref[2] / len, 1e-6);
}

TEST(MeshPolygon, CopiesHoldEveryListAndAssignmentsDropListsTheSourceLacks) {
    util::Mesh::Polygon p({0, 1, 2});
    p.normalIndices = {3, 4, 5};
    p.uvIndices.edit(0) = {0, 1, 2};
    p.uvIndices.edit(9) = {7, 8, 9};
    p.normal = {0.f, 0.f, 1.f};
    p.edgeNormals = 1;
    // Compares every UV set, used or not, so a leftover list in a set that p lacks is caught as
    // well.
    auto expectSame = [&p](const util::Mesh::Polygon& q) {
        EXPECT_EQ(q.vertexIndices, p.vertexIndices);
        EXPECT_EQ(q.normalIndices, p.normalIndices);
        for (std::size_t k = 0; k < util::Mesh::UV_SET_COUNT; ++k)
            EXPECT_EQ(q.uvIndices[k], p.uvIndices[k]) << k;
        EXPECT_EQ(q.normal, p.normal);
        EXPECT_EQ(q.edgeNormals, p.edgeNormals);
    };
    const util::Mesh::Polygon copy(p);
    expectSame(copy);
    util::Mesh::Polygon assigned({4, 5, 6});
    // Set 4 is filled here but empty in p, so the assignment has to empty it and not merely copy
    // the lists that p uses.
    assigned.uvIndices.edit(4) = {1, 2, 3};
    assigned = p;
    expectSame(assigned);
    const std::vector<util::Mesh::Polygon> list(3, p);
    for (const util::Mesh::Polygon& q : std::vector<util::Mesh::Polygon>(list))
        expectSame(q);
}

TEST(MeshPolygon, ReverseKeepsListsInStepAndEdgeNormalsWithTheirEdges) {
    // Reversing gives 1, 0, 3, 2, not 3, 2, 1, 0: the direction is turned but the first edge still
    // joins vertices 0 and 1.
    Mesh::Polygon p = tagged({0, 1, 2, 3});
    p.reverse();
    EXPECT_EQ(p.vertexIndices, (List{1, 0, 3, 2}));
    EXPECT_EQ(p.normalIndices, (List{11, 10, 13, 12}));
    expectInStep(p);
    // Negating the whole normal turns its 0 into -0, which compares equal to 0; only the sign bit
    // shows it.
    EXPECT_TRUE(std::signbit(p.normal.x));
    EXPECT_EQ(p.normal.z, -1.f);

    // After the reversal the edges run 1-0, 0-3, 3-2, 2-1, which are the old edges e, h, g, f,
    // hence 10, 13, 12, 11. Reversing the entries like corner normals would hand them to the wrong
    // edges. A second reversal restores the start.
    Mesh::Polygon e = tagged({0, 1, 2, 3}, true); // edge normals e f g h = 10 11 12 13
    e.reverse();
    EXPECT_EQ(e.normalIndices, (List{10, 13, 12, 11}));
    e.reverse();
    EXPECT_EQ(e.vertexIndices, (List{0, 1, 2, 3}));
    EXPECT_EQ(e.normalIndices, (List{10, 11, 12, 13}));
    EXPECT_EQ(e.normal, V3(0.f, 0.f, 1.f));
}

TEST(MeshPolygon, RemoveCornerKeepsTheLongerEdgesNormal) {
    // A (0,0) B (2,0) C (2,1) D (0,1): edge 0 (A to B) is longer than edge 3 (D to A).
    const Mesh::VertexList v{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}};
    // Without corner A, edges D-A and A-B merge into D-B. A-B has length 2 against 1, so its
    // normal 10 replaces 13 in D's slot. The UV entries belong to corners and simply lose A's
    // entry.
    Mesh::Polygon p = tagged({0, 1, 2, 3}, true);
    p.removeCorner(0, v);
    EXPECT_EQ(p.vertexIndices, (List{1, 2, 3}));
    EXPECT_EQ(p.normalIndices, (List{11, 12, 10}));
    expectInStep(p);

    // Edge 3 at least as long as edge 0: corner 0's own entry goes.
    const Mesh::VertexList w{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    Mesh::Polygon q = tagged({0, 1, 2, 3}, true);
    q.removeCorner(0, w);
    EXPECT_EQ(q.normalIndices, (List{11, 12, 13}));

    // Without edge normals no lengths matter: the removed corner takes its own entry out of each
    // list.
    Mesh::Polygon corner = tagged({0, 1, 2, 3});
    corner.removeCorner(2, v);
    EXPECT_EQ(corner.vertexIndices, (List{0, 1, 3}));
    EXPECT_EQ(corner.normalIndices, (List{10, 11, 13}));
    expectInStep(corner);
}

TEST(MeshPolygon, RemoveConsecutiveDuplicates) {
    struct Case {
        List corners;
        bool edgeNormals;
        List vertices;
        List normals;
        bool changed;
    } cases[] = {
        {{0, 1, 1, 2}, false, {0, 1, 2}, {10, 11, 12}, true}, {{0, 1, 1, 2}, true, {0, 1, 2}, {10, 11, 12}, true},
        {{0, 1, 2, 0}, false, {0, 1, 2}, {10, 11, 12}, true}, {{0, 0, 1}, false, {}, {}, true},
        {{0, 1, 2}, false, {0, 1, 2}, {10, 11, 12}, false},
    };
    // The last corner counts as a neighbour of the first, so 0, 1, 2, 0 loses its final 0. When
    // fewer than three corners remain, as with 0, 0, 1, the polygon is emptied altogether. The
    // result is true only if something was removed.
    for (const Case& c : cases) {
        Mesh::Polygon p = tagged(c.corners, c.edgeNormals);
        EXPECT_EQ(p.removeConsecutiveDuplicates(), c.changed);
        EXPECT_EQ(p.vertexIndices, c.vertices);
        EXPECT_EQ(p.normalIndices, c.normals);
        expectInStep(p);
    }
    // With edge normals a run keeps its last corner's normal (the edge that leaves the run).
    Mesh::Polygon run = tagged({0, 1, 2, 3});
    // Replacing the vertices alone gives the two copies of vertex 1 different entries, 11 and 12,
    // which shows which one survives. The normal is taken from the second copy, the UV entry 21
    // from the first.
    run.vertexIndices = {0, 1, 1, 2};
    run.edgeNormals = 1;
    run.removeConsecutiveDuplicates();
    EXPECT_EQ(run.normalIndices, (List{10, 12, 13}));
    EXPECT_EQ(run.uvIndices[0], (List{20, 21, 23}));
}

TEST(MeshPolygon, AppendCornerFrom) {
    Mesh::Polygon source = tagged({7, 8, 9});
    Mesh::Polygon target(List{7, 8});
    // With true, a corner whose vertex the target already has is skipped; 7 is the target's first
    // vertex and 8 its last.
    target.appendCornerFrom(source, 0, true);
    target.appendCornerFrom(source, 1, true);
    EXPECT_EQ(target.vertexIndices, (List{7, 8}));

    Mesh::Polygon copy;
    // Appending to an empty polygon also brings over the face normal, so the copy is complete
    // without setting it separately.
    for (std::size_t i = 0; i < 3; ++i)
        copy.appendCornerFrom(source, i, false);
    EXPECT_EQ(copy.vertexIndices, (List{7, 8, 9}));
    EXPECT_EQ(copy.normalIndices, (List{17, 18, 19}));
    expectInStep(copy);
    EXPECT_EQ(copy.normal, source.normal);
}

TEST(MeshPolygon, SelfIntersection) {
    const Mesh::VertexList v{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // The test looks at the face along the given direction, so the same corners can pass from one
    // side and fail from another.
    const V3 up(0.f, 0.f, 1.f);
    EXPECT_FALSE(face({0, 1, 2, 3}).isSelfIntersecting(up, v));
    // Edges 1-3 and 2-0 cross at (0.5, 0.5).
    EXPECT_TRUE(face({0, 1, 3, 2}).isSelfIntersecting(up, v)); // bow tie
    EXPECT_FALSE(face({0, 1, 3}).isSelfIntersecting(up, v));
    // Seen along x the square collapses onto a line: its edges overlap.
    EXPECT_TRUE(face({0, 1, 2, 3}).isSelfIntersecting(V3(1.f, 0.f, 0.f), v));
}

TEST(MeshPolygon, CornerAnglesFromTheTable) {
    const Mesh::VertexList v{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    Mesh::Polygon square = face({0, 1, 2, 3});
    // The angles depend on the stored normal, so it is set by hand before the call.
    square.normal = {0.f, 0.f, 1.f};
    std::vector<float> angles;
    square.cornerAngles(v, angles);
    ASSERT_EQ(angles.size(), 4u);
    for (float a : angles)
        EXPECT_NEAR(a, 90.f, 1.f);

    // L-shaped hexagon: the inner corner (1, 1) is reflex.
    const Mesh::VertexList l{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
    Mesh::Polygon hexagon = face({0, 1, 2, 3, 4, 5});
    hexagon.normal = {0.f, 0.f, 1.f};
    hexagon.cornerAngles(l, angles);
    // At (1, 1) the two edges are 90 degrees apart; the normal tells which side is inside and
    // makes it 360 - 90 = 270.
    EXPECT_NEAR(angles[3], 270.f, 1.f);
    EXPECT_NEAR(angles[0], 90.f, 1.f);
}

TEST(MeshPolygon, RotateIndices) {
    struct Case {
        std::uint64_t n;
        List expected;
    } cases[] = {
        {1, {4, 1, 2, 3}}, {4, {1, 2, 3, 4}}, {0, {1, 2, 3, 4}}, {5, {4, 1, 2, 3}}, {~std::uint64_t(0), {2, 3, 4, 1}}};
    // The last n entries move to the front, with n taken modulo the length: 5 acts as 1, and the
    // largest 64-bit value, which leaves 3 when divided by 4, gives 2, 3, 4, 1.
    for (const Case& c : cases) {
        List list{1, 2, 3, 4};
        util::rotateIndices(list, c.n);
        EXPECT_EQ(list, c.expected) << c.n;
    }
    // An empty list has no length to take a remainder by, so it must be handled before the modulo.
    List empty;
    util::rotateIndices(empty, 3);
    EXPECT_TRUE(empty.empty());
}

TEST(MeshPolygon, RotateMovesEveryListInStep) {
    Mesh::Polygon p = tagged({0, 1, 2, 3});
    // Rotating by 4 - 2 = 2 brings corner 2 to the front.
    p.rotate(p.vertexIndices.size() - 2);
    EXPECT_EQ(p.vertexIndices, (List{2, 3, 0, 1}));
    EXPECT_EQ(p.normalIndices, (List{12, 13, 10, 11}));
    EXPECT_EQ(p.uvIndices[0], (List{22, 23, 20, 21}));
    EXPECT_EQ(p.uvIndices[3], (List{32, 33, 30, 31}));
    EXPECT_TRUE(p.uvIndices[1].empty());
    EXPECT_EQ(p.normal, (util::Vector3<float>{0.f, 0.f, 1.f}));

    // By the corner count nothing moves, not even a list of another length.
    Mesh::Polygon q = tagged({0, 1, 2, 3});
    // The shift is reduced by the corner count, not by each list's own length: 4 modulo 3 would be
    // 1 and turn this list into 3, 1, 2.
    q.uvIndices.edit(5) = {1, 2, 3};
    q.rotate(4);
    EXPECT_EQ(q.vertexIndices, (List{0, 1, 2, 3}));
    EXPECT_EQ(q.uvIndices[5], (List{1, 2, 3}));

    Mesh::Polygon bare(List{0, 1, 2, 3});
    bare.rotate(1);
    EXPECT_EQ(bare.vertexIndices, (List{3, 0, 1, 2}));
    EXPECT_TRUE(bare.normalIndices.empty());
}

TEST(MeshPolygon, ResizeAndMovesCarryEveryListInUse) {
    Mesh::Polygon p = tagged({0, 1, 2, 3});
    // Set 9 lies well beyond the other used sets, so a move or resize that covers only the first
    // few would lose it.
    p.uvIndices.edit(9) = {90, 91, 92, 93};
    Mesh::Polygon moved(std::move(p));
    // Growing pads each list in use with 0 but leaves empty lists empty, since an empty list means
    // the polygon has no such data.
    moved.resize(5);
    EXPECT_EQ(moved.vertexIndices, (List{0, 1, 2, 3, 0}));
    EXPECT_EQ(moved.normalIndices, (List{10, 11, 12, 13, 0}));
    EXPECT_EQ(moved.uvIndices[3], (List{30, 31, 32, 33, 0}));
    EXPECT_EQ(moved.uvIndices[9], (List{90, 91, 92, 93, 0}));
    EXPECT_TRUE(moved.uvIndices[1].empty());
    Mesh::Polygon assigned;
    assigned = std::move(moved);
    assigned.resize(3);
    EXPECT_EQ(assigned.uvIndices[9], (List{90, 91, 92}));
    expectInStep(assigned);
}

TEST(MeshPolygon, ConcaveFacesTrustTheStoredNormal) {
    const Mesh::VertexList l{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
    Mesh mesh = meshOf(l, {face({0, 1, 2, 3, 4, 5}), face({0, 1, 2}), face({0, 1, 2, 5})});
    EXPECT_TRUE(mesh.isFaceConcave(mesh.faces[0]));
    EXPECT_FALSE(mesh.isFaceConcave(mesh.faces[1]));
    EXPECT_FALSE(mesh.isFaceConcave(mesh.faces[2]));
    // The face itself is convex. With its normal flipped, its corners turn the wrong way round and
    // it is reported as concave, so a stale normal gives a wrong answer.
    mesh.faces[2].normal = -mesh.faces[2].normal;
    EXPECT_TRUE(mesh.isFaceConcave(mesh.faces[2]));
}

TEST(MeshConnectivity, SplitQuadHasFiveEdgesInOrder) {
    Mesh mesh = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {face({0, 1, 2}), face({0, 2, 3})});
    util::MeshConnectivity c(mesh);
    ASSERT_EQ(c.edges.size(), 5u);
    // Edges are listed as the faces first meet them, with the smaller vertex first: face 0 adds
    // 0-1, 1-2 and 2-0 (stored as 0-2), then face 1 reuses 0-2 and adds 2-3 and 0-3.
    const std::pair<std::uint32_t, std::uint32_t> order[] = {{0, 1}, {1, 2}, {0, 2}, {2, 3}, {0, 3}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(c.edges[i].first, order[i].first);
        EXPECT_EQ(c.edges[i].second, order[i].second);
    }
    EXPECT_EQ(std::vector<std::uint32_t>(c.edges[2].faces.begin(), c.edges[2].faces.end()),
              (std::vector<std::uint32_t>{0, 1}));
    // Face 0 runs along this edge from 2 to 0, against the stored order, and face 1 from 0 to 2.
    EXPECT_EQ(c.edges[2].reversed, 1);
    EXPECT_EQ(c.edges[0].reversed, 0);

    util::VertexSelection only3(4);
    only3.set(3);
    // With 0 an edge is kept if it touches the selected vertex, which leaves 2-3 and 0-3. With 1
    // nothing is left, as no edge has both ends selected.
    EXPECT_EQ(util::MeshConnectivity(mesh, &only3, 0).edges.size(), 2u);
    EXPECT_EQ(util::MeshConnectivity(mesh, &only3, 1).edges.size(), 0u);
}

// Three fins on one edge: the edge keeps every face in face order (more than fit in place), and
// the index finds each edge by either direction's key and nothing else.
TEST(MeshConnectivity, EdgeOfThreeFacesAndIndexLookups) {
    Mesh mesh = meshOf({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}},
                       {face({0, 1, 2}), face({1, 0, 3}), face({0, 1, 4})});
    util::MeshConnectivity c(mesh);
    // The three triangles share edge 0-1 and add two edges each: 1 + 3 * 2 = 7.
    ASSERT_EQ(c.edges.size(), 7u);
    EXPECT_EQ(std::vector<std::uint32_t>(c.edges[0].faces.begin(), c.edges[0].faces.end()),
              (std::vector<std::uint32_t>{0, 1, 2}));
    for (std::size_t e = 0; e < c.edges.size(); ++e) {
        // The key holds the second vertex in the upper 32 bits and the first in the lower. The
        // cast has to come before the shift, because a 32-bit value can't be shifted by 32.
        const std::uint64_t key = (static_cast<std::uint64_t>(c.edges[e].second) << 32) | c.edges[e].first;
        const auto* found = c.edgeIndex.find(key);
        ASSERT_NE(found, c.edgeIndex.end());
        EXPECT_EQ(found->second, e);
    }
    // Vertices 2 and 3 both exist but no face joins them; the next key names vertex 9, beyond the
    // mesh's five. Both lookups must report nothing found.
    EXPECT_EQ(c.edgeIndex.find((std::uint64_t{3} << 32) | 2), c.edgeIndex.end());
    EXPECT_EQ(c.edgeIndex.find(std::uint64_t{9} << 32), c.edgeIndex.end());
}

} // namespace

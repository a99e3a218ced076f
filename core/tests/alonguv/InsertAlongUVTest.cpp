// "insertAlongUV" on small faces: the cells a face receives, the problems of bad faces (each
// reported once), heights, alignments and the refusals that keep the geometry.
#include "AlongUVFixture.h"

#include "util/uv/AssetAlongUV.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace alonguv;

// Warnings carry the rule method in front.
const std::string P = "[Method: 'Lot$Building'] insertAlongUV operation: ";

// A 2 x 1 face in the x-z plane whose coordinates run over two cells.
std::unique_ptr<Mesh> twoCellQuad() {
    // Here u equals x and v equals z, so a cell border lies at x = 1 and expected positions can be
    // read straight off the coordinates.
    return texturedMesh({{{{0, 0, 0}, {2, 0, 0}, {2, 0, 1}, {0, 0, 1}}, {{0, 0}, {2, 0}, {2, 1}, {0, 1}}}});
}

std::vector<util::Vector2<double>> ring(std::initializer_list<util::Vector2<double>> points) {
    return points;
}

TEST(AlongUVCells, WholeCellsAndDiagonalClip) {
    // (u, -v) of the two-cell quad: both cells lie wholly inside.
    util::UVCellMap cells;
    // The second argument is twice the ring's signed area: the cross products of this ring add up
    // to -2 - 2 = -4, those of the triangle further down to -1. Negating v turns a
    // counter-clockwise (u, v) ring clockwise, which is why both are negative.
    collectUVCells(ring({{0, 0}, {2, 0}, {2, -1}, {0, -1}}), -4.0, cells);
    ASSERT_EQ(cells.size(), 2u);
    // A key holds the lower corner of its cell: {0, -1} spans u from 0 to 1 and -v from -1 to 0.
    // The map iterates by u here, so std::next reaches the cell to the right.
    EXPECT_EQ(cells.begin()->first, (util::UVCellKey{0, -1}));
    EXPECT_EQ(std::next(cells.begin())->first, (util::UVCellKey{1, -1}));
    EXPECT_TRUE(cells.begin()->second.empty());
    EXPECT_TRUE(std::next(cells.begin())->second.empty());

    // Half a cell: only the diagonal clips, its normal pointing at the kept corner (0, 0).
    cells.clear();
    collectUVCells(ring({{0, 0}, {1, 0}, {0, -1}}), -1.0, cells);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells.begin()->first, (util::UVCellKey{0, -1}));
    ASSERT_EQ(cells.begin()->second.size(), 1u);
    const util::Plane& plane = cells.begin()->second[0];
    // The plane's x and z stand for u and -v. The two probes lie on either side of the diagonal
    // from (1, 0) to (0, -1): u + v is 0.2 at the first and 1.8 at the second, against 1 on the
    // diagonal. Only signs are compared, so the length of the normal does not matter.
    EXPECT_GT(plane.normal.x * 0.1f + plane.normal.z * -0.1f + plane.d, 0.f);
    EXPECT_LT(plane.normal.x * 0.9f + plane.normal.z * -0.9f + plane.d, 0.f);
}

TEST(InsertAlongUV, TwoWholeCopiesWeldedOnAQuad) {
    AlongUVRun run(shapeWith(twoCellQuad()), flatTile());
    run.insert(0, 1);
    EXPECT_EQ(run.errors(), "");
    const CoreGeometry& g = *run.shape().geometry;
    EXPECT_EQ(g.name, "InsertAlongUVMesh");
    EXPECT_TRUE(g.hasDefaultFitBox());
    const Mesh& m = run.result();
    EXPECT_EQ(m.faces.size(), 2u);
    // The shared edge at x = 1 is welded.
    EXPECT_EQ(m.vertices.size(), 6u);
    const util::AABB<float> box = m.getBoundingBox();
    expectNear(box.min, {0, 0, 0}, 1e-5f);
    expectNear(box.max, {2, 0, 1}, 1e-5f);
    expectNear(run.shape().scopeSize, {2, 0, 1}, 1e-4f);
}

TEST(InsertAlongUV, QuadFacesBendBilinearly) {
    // The two-cell coordinates on a trapezoid: the middle of the far edge lands halfway between
    // the far corners (an affine map from three corners would put it at z = 1).
    AlongUVRun run(
        shapeWith(texturedMesh({{{{0, 0, 0}, {2, 0, 0}, {2, 0, 1}, {0, 0, 2}}, {{0, 0}, {2, 0}, {2, 1}, {0, 1}}}})),
        flatTile());
    run.insert(0, 1);
    EXPECT_EQ(run.errors(), "");
    const Mesh::VertexList& v = run.result().vertices;
    // The vertex order is not part of the expectation, so the point is searched for. It is the
    // mean of (2, 0, 1) and (0, 0, 2), where u and v are both 1.
    const bool found = std::any_of(v.begin(), v.end(), [](const V3& p) {
        return (p - V3{1, 0, 1.5f}).length() < 1e-5f;
    });
    EXPECT_TRUE(found);
    expectNear(run.result().getBoundingBox().max, {2, 0, 2}, 1e-5f);
}

TEST(InsertAlongUV, HolesDoNotRestrictAndMeshesAreMerged) {
    // The quad with a hole face inside, and a second textured mesh beside it.
    auto withHole = twoCellQuad();
    // Index of the first hole vertex, 4 here; it has to be taken before the insertion changes the
    // size. The coordinates are appended in the same order, so each vertex keeps its uv at its own
    // index.
    const std::uint32_t first = static_cast<std::uint32_t>(withHole->vertices.size());
    withHole->vertices.insert(withHole->vertices.end(),
                              {{0.5f, 0, 0.25f}, {0.5f, 0, 0.75f}, {1.5f, 0, 0.75f}, {1.5f, 0, 0.25f}});
    withHole->faces.push_back(texturedFace(first, 4));
    withHole->uvSets[0].insert(withHole->uvSets[0].end(), {{0.5f, 0.25f}, {0.5f, 0.75f}, {1.5f, 0.75f}, {1.5f, 0.25f}});
    // Face 0 is followed by its hole, face 1, and HOLE_END closes the list.
    withHole->holes = {0, 1, Mesh::HOLE_END};
    withHole->updateFaceNormals();
    CoreGeometry::MeshList meshes;
    meshes.push_back(std::move(withHole));
    meshes.push_back(texturedMesh({{{{2, 0, 0}, {3, 0, 0}, {3, 0, 1}, {2, 0, 1}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}}}));
    auto shape = std::make_unique<Shape>();
    shape->geometry = geometryOf(std::move(meshes));
    shape->scopeSize = {3, 0, 1};
    AlongUVRun run(std::move(shape), flatTile());
    run.insert(0, 1);
    EXPECT_EQ(run.errors(), "");
    ASSERT_EQ(run.shape().geometry->meshes.size(), 1u);
    // Two cells of the quad and one of the second mesh. The hole face yields no copy of its own
    // and cuts nothing out of the others.
    EXPECT_EQ(run.result().faces.size(), 3u);
    EXPECT_TRUE(run.result().holes.empty());
}

TEST(InsertAlongUV, QuadWithACollinearCornerIsATriangle) {
    // The corner at u = 1 lies on the line of its neighbours: three corners remain.
    AlongUVRun run(
        shapeWith(texturedMesh({{{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 1}}, {{0, 0}, {1, 0}, {2, 0}, {0, 1}}}})),
        flatTile());
    // Dropping (1, 0) leaves the coordinates (0, 0), (2, 0), (0, 1), a triangle over two cells.
    // The empty error text shows that the face is not taken for a degenerate one.
    run.insert(0, 1);
    EXPECT_EQ(run.errors(), "");
    EXPECT_FALSE(run.result().faces.empty());
}

TEST(InsertAlongUV, ProblemFacesRaiseTheirWarningOnce) {
    const Mesh::VertexList tri = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    const Mesh::VertexList quad = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    const FaceSpec good{tri, {{0, 0}, {1, 0}, {0, 1}}};
    const FaceSpec allEqual{tri, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}}};
    const FaceSpec allEqualElsewhere{tri, {{2, 3}, {2, 3}, {2, 3}}};
    // 200 x 200 is 40000 cells on a face with a proper area, so here the plain count is over the
    // limit.
    const FaceSpec huge{quad, {{0, 0}, {200, 0}, {200, 200}, {0, 200}}};
    // Tiny area but 10^12 cells; and a corner beyond the int32 cell range.
    const FaceSpec sliver{tri, {{0, 0}, {1e4f, 1e4f}, {5000, 5000.002f}}};
    // INT32_MAX is 2147483647, well below 3e9. Floats near 3e9 lie 256 apart, so adding 1024 gives
    // a distinct u and the triangle keeps a real extent; the cell range is what refuses it, not a
    // collapsed uv range.
    const FaceSpec far{tri, {{3e9f, 0}, {3e9f + 1024, 0}, {3e9f, 1}}};
    const FaceSpec notANumber{tri, {{0, 0}, {std::nanf(""), 0}, {0, 1}}};
    const FaceSpec pentagon{{{0, 0, 0}, {1, 0, 0}, {1.5f, 0, 0.5f}, {1, 0, 1}, {0, 0, 1}},
                            {{0, 0}, {1, 0}, {1.5f, 0.5f}, {1, 1}, {0, 1}}};
    // The warnings are compared as one string, so both their number and their order count. They
    // are joined without a separator, each with P in front.
    struct Case {
        const char* name;
        std::vector<FaceSpec> faces;
        std::string warnings;
    } cases[] = {
        {"no range, twice", {allEqual, good, allEqual}, P + "Found no uv range in some shape faces."},
        {"too large", {good, huge}, P + "Found too many uv ranges in some shape faces."},
        {"sliver", {sliver, good}, P + "Found too many uv ranges in some shape faces."},
        {"beyond int32", {far, good}, P + "Found too many uv ranges in some shape faces."},
        {"NaN corner", {notANumber, good}, P + "Found too many uv ranges in some shape faces."},
        {"pentagon, twice", {pentagon, good, pentagon}, P + "Some shape faces are neither triangles nor quads."},
        {"all of them, in flag order",
         {pentagon, huge, allEqual, good, sliver},
         P + "Found no uv range in some shape faces." + P + "Found too many uv ranges in some shape faces." + P +
             "Some shape faces are neither triangles nor quads."},
        {"nothing left",
         {allEqual, allEqualElsewhere},
         P + "Found no uv range in some shape faces." + P + "Resulted in empty geometry! Keeping original geometry."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AlongUVRun run(shapeWith(texturedMesh(c.faces)), flatTile());
        // Kept for its address alone: after a successful insert the shape holds another geometry,
        // so this pointer must not be dereferenced.
        const CoreGeometry* before = run.shape().geometry.get();
        run.insert(0, 1);
        EXPECT_EQ(run.errors(), c.warnings);
        if (c.warnings.find("Keeping") == std::string::npos) {
            ASSERT_NE(run.shape().geometry.get(), before);
            // Only the good triangle's half cell is covered.
            const util::AABB<float> box = run.result().getBoundingBox();
            // A pentagon copied by mistake would push the box out to x = 1.5.
            expectNear(box.max, {1, 0, 1}, 1e-5f);
        } else {
            EXPECT_EQ(run.shape().geometry.get(), before);
        }
    }
}

TEST(InsertAlongUV, NormalsCancellingInACellRaiseTheMappingError) {
    // Vertex 0 is shared with two downward faces, so its normal is the face's reversed: along the
    // edge to vertex 1 the blended normal vanishes at u = 1, a corner of the cell copies.
    auto mesh = texturedMesh({{{{0, 0, 0}, {2, 0, 0}, {0, 0, 3}}, {{0, 0}, {2, 0}, {0, 3}}}});
    mesh->faces[0].normal = {0, 1, 0};
    mesh->vertices.insert(mesh->vertices.end(), {{-1, 0, 0}, {-1, 0, -1}, {0, 0, -1}});
    // Vertex 0 gets one normal up and two down, which leaves it pointing down, while vertex 1
    // belongs to the first face alone and points up. The face normals are set by hand because the
    // result depends on their signs.
    for (const Mesh::IndexList& loop : {Mesh::IndexList{0, 4, 3}, Mesh::IndexList{0, 5, 4}}) {
        mesh->faces.emplace_back(loop);
        mesh->faces.back().normal = {0, -1, 0};
    }
    AlongUVRun run(shapeWith(std::move(mesh)), flatTile());
    run.insert(0, 0, VERTEX_NORMAL);
    // The first warning comes from the two added faces, which are built from vertex indices alone;
    // the triangle itself has a uv range. The mapping error appears although the height is 0, so
    // the direction is evaluated even then.
    EXPECT_EQ(run.errors(), P + "Found no uv range in some shape faces." + P + "Mapping error for some shape faces.");
    // The cells away from the failing corner still come out.
    EXPECT_FALSE(run.result().faces.empty());
}

TEST(InsertAlongUV, HeightDirectionAlignmentAndSign) {
    // A unit box asset from y = -1 to 1; the face is a vertical wall in the x-y plane.
    const auto wall = [] {
        return shapeWith(
            texturedMesh({{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}}}));
    };
    const auto floor = [] { return shapeWith(twoCellQuad()); };
    // The asset is 2 high, so height 2 keeps its size and 0.5 scales it by 0.25. Aligned, its
    // lowest point sits on the face, giving y from 0 to 2; kept, its own y = 0 does, giving -1 to
    // 1. The wall's corners turn from +x to +y, so its normal is +z and the height 0.5 shows up in
    // z.
    struct Case {
        const char* name;
        std::unique_ptr<Shape> shape;
        double height;
        std::int32_t direction, alignment;
        V3 min, max;
    } cases[] = {
        {"scope y, aligned", floor(), 2, SCOPE_Y, ALIGN_POSITION, {0, 0, 0}, {2, 2, 1}},
        {"scope y, kept: y = 0 on the face", floor(), 2, SCOPE_Y, KEEP_POSITION, {0, -1, 0}, {2, 1, 1}},
        {"negative height", floor(), -2, SCOPE_Y, ALIGN_POSITION, {0, -2, 0}, {2, 0, 1}},
        {"wall along y", wall(), 0.5, SCOPE_Y, ALIGN_POSITION, {0, 0, 0}, {1, 1.5f, 0}},
        {"wall along its normal", wall(), 0.5, VERTEX_NORMAL, ALIGN_POSITION, {0, 0, 0}, {1, 1, 0.5f}},
        {"height 0 on the surface", wall(), 0, VERTEX_NORMAL, ALIGN_POSITION, {0, 0, 0}, {1, 1, 0}},
    };
    // Not const: the shape is moved out of the table, so each entry can run once.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        AlongUVRun run(std::move(c.shape), box({0, -1, 0}, {1, 1, 1}));
        run.insert(0, c.height, c.direction, c.alignment);
        EXPECT_EQ(run.errors(), "");
        const util::AABB<float> b = run.result().getBoundingBox();
        expectNear(b.min, c.min, 1e-4f);
        expectNear(b.max, c.max, 1e-4f);
    }
    // The short form is "scope$y" with "alignPosition".
    AlongUVRun run(floor(), box({0, -1, 0}, {1, 1, 1}));
    // A kept position would give y from -1 to 1 here, so the box tells which alignment the short
    // form uses.
    run.p().insertAlongUV(0, str(L"tile.obj"), 2);
    const util::AABB<float> b = run.result().getBoundingBox();
    expectNear(b.min, {0, 0, 0}, 1e-4f);
    expectNear(b.max, {2, 2, 1}, 1e-4f);
}

TEST(InsertAlongUV, NegativeHeightTurnsTheFacesOver) {
    AlongUVRun up(shapeWith(twoCellQuad()), flatTile());
    up.insert(0, 1);
    AlongUVRun down(shapeWith(twoCellQuad()), flatTile());
    down.insert(0, -1);
    ASSERT_EQ(up.result().faces.size(), down.result().faces.size());
    // Faces are compared by index, which needs both runs to put them out in the same order. Which
    // way the tile faces is left open; the normals only have to be vertical and opposite.
    for (std::size_t f = 0; f < up.result().faces.size(); ++f) {
        EXPECT_NEAR(std::fabs(up.result().faces[f].normal.y), 1.f, 1e-5f);
        EXPECT_EQ(up.result().faces[f].normal.y, -down.result().faces[f].normal.y);
    }
}

TEST(InsertAlongUV, RefusalsKeepTheGeometry) {
    const auto withEdges = [] {
        auto m = twoCellQuad();
        m->edges.emplace_back(0, 1, V3{0, 1, 0});
        return m;
    };
    const auto withPoints = [] {
        auto m = twoCellQuad();
        m->points.emplace_back(0, V3{0, 1, 0});
        return m;
    };
    // Sets all u (axis 0) or all v to the same value, so that the range in that direction is zero
    // while the other one is still good.
    const auto flatIn = [](int axis) {
        auto m = twoCellQuad();
        for (UV& uv : m->uvSets[0])
            (axis == 0 ? uv.x : uv.y) = 3.f;
        return m;
    };
    // Set -3.2 is reported as -3, not as the -4 that rounding down would give. Set 1 is accepted
    // as a number and fails only because the mesh has no coordinates there.
    struct Case {
        double set;
        std::unique_ptr<Mesh> mesh;
        std::string warning;
    } cases[] = {
        {12, twoCellQuad(), "Illegal uvset 12!"},
        {-3.2, twoCellQuad(), "Illegal uvset -3!"},
        {1, twoCellQuad(), "Mesh 0 has no texture coordinates on uv set 1!"},
        {0, withEdges(), "Not supported on edges."},
        {0, withPoints(), "Not supported on vertices."},
        {0, flatIn(0), "No u coordinates found!"},
        {0, flatIn(1), "No v coordinates found!"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.warning);
        AlongUVRun run(shapeWith(std::move(c.mesh)), flatTile());
        const CoreGeometry* before = run.shape().geometry.get();
        run.insert(c.set, 1);
        EXPECT_EQ(run.errors(), P + c.warning + " Keeping original geometry.");
        EXPECT_EQ(run.shape().geometry.get(), before);
    }
    // Meshes are numbered in the warning.
    CoreGeometry::MeshList meshes;
    // The first mesh could be filled by itself; the second, without coordinates, stops the whole
    // operation.
    meshes.push_back(twoCellQuad());
    meshes.push_back(box({0, 0, 0}, {1, 1, 1}));
    auto two = std::make_unique<Shape>();
    two->geometry = geometryOf(std::move(meshes));
    AlongUVRun second(std::move(two), flatTile());
    second.insert(0, 1);
    EXPECT_EQ(second.errors(), P + "Mesh 1 has no texture coordinates on uv set 0! Keeping original geometry.");

    // No geometry elements: nothing said, nothing changed.
    AlongUVRun run(shapeWith(std::make_unique<Mesh>("empty")), flatTile());
    const CoreGeometry* before = run.shape().geometry.get();
    run.insert(0, 1);
    EXPECT_EQ(run.errors(), "");
    EXPECT_EQ(run.shape().geometry.get(), before);
}

TEST(InsertAlongUV, TheCachedAssetStaysAsItWas) {
    AlongUVRun run(shapeWith(twoCellQuad()), box({0, -1, 0}, {1, 1, 1}));
    const Mesh& cached = *run.asset->meshes.at(0);
    // Copied before the insert: cached refers to the asset itself, so without a copy a change made
    // in place would be compared with itself.
    const Mesh::VertexList vertices = cached.vertices;
    const std::size_t faces = cached.faces.size();
    run.insert(0, 3);
    ASSERT_NE(run.shape().geometry.get(), run.asset.get());
    EXPECT_EQ(cached.vertices, vertices);
    EXPECT_EQ(cached.faces.size(), faces);
}

} // namespace

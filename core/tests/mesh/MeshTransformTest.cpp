/*
 * Checks what a matrix does to a mesh along each way of applying it: the transforming copy
 * constructor, transform in place, createTransformed and the geometry-only copy. Vertices go
 * through the matrix itself and normals through its cofactors, so a mirror turns winding and
 * normals together. The later tests check which lists a copy keeps, drops or replaces, and that
 * corner lists reused from freed meshes bring nothing of their old content into a new copy.
 */
#include "MeshTestSupport.h"

#include "util/mesh/MeshMaterial.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace {

using namespace meshtest;

// A unit square in z = 0 facing +z with vertex normals equal to its face normal, an edge and a
// point with normals.
Mesh flatSquare() {
    Mesh m = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {face({0, 1, 2, 3})});
    m.normals = {{0, 0, 1}};
    m.faces[0].normalIndices = {0, 0, 0, 0};
    m.uvSets[0] = {{0.f, 0.f}};
    m.faces[0].uvIndices.edit(0) = {0, 0, 0, 0};
    return m;
}

void expectNear(const V3& a, const V3& b) {
    // The expected values come from sines, cosines and normalised lengths, so the last float
    // digits may differ; 1e-6 leaves room for a few rounding steps near 1.
    EXPECT_NEAR(a.x, b.x, 1e-6f);
    EXPECT_NEAR(a.y, b.y, 1e-6f);
    EXPECT_NEAR(a.z, b.z, 1e-6f);
}

TEST(MeshTransform, MirrorKeepsVertexAndFaceNormalsAgreeing) {
    const Mesh source = flatSquare();
    const Matrix<float> mirror = rotation(0.4f, 0.f, 0.f); // tilt first, so the normal is not on an axis
    Matrix<float> m;
    // The right factor acts first: the tilt takes the normal (0, 0, 1) to (0, -sin, cos), and only
    // then is x negated. That leaves this normal's components alone, so any turn seen below comes
    // from the reversed winding.
    Matrix<float>::multiply(m, scale(-1.f, 1.f, 1.f), mirror);

    Mesh copy(source, m);
    expectNear(copy.normals[0], copy.faces[0].normal);
    Mesh inPlace = source;
    inPlace.transform(m);
    expectNear(inPlace.normals[0], inPlace.faces[0].normal);
    expectNear(inPlace.normals[0], copy.normals[0]);
    // The mirror turned the winding: the normal is the mirrored (0, -sin, cos) turned around.
    expectNear(copy.faces[0].normal, V3(0.f, std::sin(0.4f), -std::cos(0.4f)));
}

TEST(MeshTransform, NormalsGoThroughTheCofactorMatrix) {
    // The result is the normal times the cofactors, brought to unit length. Scaling x by 2 has the
    // cofactors (1, 2, 2) on its diagonal, so (1, 1, 0) becomes (1, 2, 0) / sqrt(5). Mirroring x
    // has (1, -1, -1), which keeps x and negates y. Flattening z has (0, 0, 1): a normal on z
    // survives although the matrix has no inverse, while one on x becomes zero and is replaced by
    // (0, 1, 0).
    struct Case {
        const char* what;
        Matrix<float> m;
        V3 in, out;
    } cases[] = {
        {"translation", translation(1.f, 2.f, 3.f), {0.f, 0.f, 1.f}, {0.f, 0.f, 1.f}},
        {"scale", scale(2.f, 1.f, 1.f), {1.f, 1.f, 0.f}, {0.4472136f, 0.8944272f, 0.f}},
        {"mirror x on x", scale(-1.f, 1.f, 1.f), {1.f, 0.f, 0.f}, {1.f, 0.f, 0.f}},
        {"mirror x on y", scale(-1.f, 1.f, 1.f), {0.f, 1.f, 0.f}, {0.f, -1.f, 0.f}},
        {"flatten on x", scale(1.f, 1.f, 0.f), {1.f, 0.f, 0.f}, {0.f, 1.f, 0.f}},
        {"flatten on z", scale(1.f, 1.f, 0.f), {0.f, 0.f, 1.f}, {0.f, 0.f, 1.f}},
    };
    for (const Case& c : cases) {
        // There are no faces here, so nothing can be recomputed from corners: the vertex, edge and
        // point normals must each come out of the matrix alone, and all three alike.
        Mesh mesh("m", Mesh::VertexList{{1, 2, 3}}, Mesh::VertexList{c.in}, Mesh::PolygonList{});
        mesh.edges.emplace_back(0u, 0u, c.in);
        mesh.points.emplace_back(0u, c.in);
        // The copy has to be made first, since transform then changes the mesh it is made from.
        Mesh copy(mesh, c.m);
        mesh.transform(c.m);
        for (const Mesh* result : {&copy, &mesh}) {
            expectNear(result->normals[0], c.out);
            expectNear(result->edges[0].normal, c.out);
            expectNear(result->points[0].normal, c.out);
        }
        EXPECT_EQ(mesh.vertices[0], c.m.transformPoint(V3(1.f, 2.f, 3.f))) << c.what;
    }
}

TEST(MeshTransform, CopyWithMaterialDropsTheRanges) {
    Mesh mesh = flatSquare();
    mesh.faceRangeStarts = {0};
    mesh.faceRangeMaterials = {coloured(0.3)};
    mesh.holes = {0, Mesh::HOLE_END};
    const util::Material replacement = coloured(0.7);
    // A range's material wins over the mesh's own, so ranges left in place would hide the
    // replacement.
    Mesh replaced(mesh, translation(1.f, 0.f, 0.f), &replacement);
    EXPECT_TRUE(util::haveEqualOwnValues(replaced.material, replacement));
    EXPECT_TRUE(replaced.faceRangeStarts.empty() && replaced.faceRangeMaterials.empty());
    EXPECT_EQ(replaced.holes, mesh.holes);
    EXPECT_EQ(replaced.uvSets[0].size(), 1u);

    std::unique_ptr<Mesh> plain = mesh.createTransformed(translation(1.f, 0.f, 0.f));
    EXPECT_EQ(plain->faceRangeStarts, mesh.faceRangeStarts);
    EXPECT_EQ(plain->vertices[2], V3(2.f, 1.f, 0.f));

    // Assigned over a mesh with lists, ranges and a material of its own, with and without a
    // material in place of the source's.
    auto used = [] {
        // Its vertex count, corner count and materials all differ from those of the source, so
        // anything that survives the assignment shows up in the comparisons below.
        Mesh m = meshOf({{5, 5, 5}, {6, 5, 5}, {6, 6, 5}}, {face({0, 1, 2})});
        m.faceRangeStarts = {0};
        m.faceRangeMaterials = {coloured(0.1)};
        m.material = coloured(0.2);
        return m;
    };
    Mesh assigned = used();
    assigned.assignWithMaterial(mesh, replacement);
    EXPECT_TRUE(util::haveEqualOwnValues(assigned.material, replacement));
    EXPECT_TRUE(assigned.faceRangeStarts.empty() && assigned.faceRangeMaterials.empty());
    Mesh full = used();
    full = mesh;
    EXPECT_TRUE(util::haveEqualOwnValues(full.material, mesh.material));
    EXPECT_EQ(full.faceRangeStarts, mesh.faceRangeStarts);
    ASSERT_EQ(full.faceRangeMaterials.size(), 1u);
    EXPECT_TRUE(util::haveEqualOwnValues(full.faceRangeMaterials[0], coloured(0.3)));
    for (const Mesh* copy : {&assigned, &full}) {
        EXPECT_EQ(copy->vertices, mesh.vertices);
        EXPECT_EQ(copy->normals, mesh.normals);
        EXPECT_EQ(copy->uvSets, mesh.uvSets);
        EXPECT_EQ(copy->holes, mesh.holes);
        ASSERT_EQ(copy->faces.size(), 1u);
        EXPECT_EQ(copy->faces[0].vertexIndices, mesh.faces[0].vertexIndices);
        EXPECT_EQ(copy->faces[0].uvIndices[0], mesh.faces[0].uvIndices[0]);
    }
}

TEST(MeshTransform, GeometryOnlyCopyKeepsPointsOverEdgesOverFaces) {
    Mesh mesh = flatSquare();
    mesh.holes = {0, Mesh::HOLE_END};
    const Matrix<float> m = scale(-2.f, 1.f, 1.f);

    std::unique_ptr<Mesh> faces = mesh.createTransformedGeometryOnly(m);
    ASSERT_EQ(faces->faces.size(), 1u);
    EXPECT_TRUE(faces->normals.empty() && faces->faces[0].normalIndices.empty());
    EXPECT_TRUE(faces->uvSets[0].empty() && faces->faces[0].uvIndices[0].empty());
    EXPECT_EQ(faces->faces[0].normal, V3(0.f, 0.f, -1.f)); // recomputed from the mirrored corners
    EXPECT_EQ(faces->holes, mesh.holes);
    EXPECT_EQ(faces->vertices[1], V3(-2.f, 0.f, 0.f));

    mesh.edges.emplace_back(0u, 1u, V3(0.f, 1.f, 0.f));
    std::unique_ptr<Mesh> edges = mesh.createTransformedGeometryOnly(m);
    // Holes are face indices, so they go when the faces do.
    EXPECT_TRUE(edges->faces.empty() && edges->points.empty() && edges->holes.empty());
    ASSERT_EQ(edges->edges.size(), 1u);
    // The cofactors of scale(-2, 1, 1) are (1, -2, -2): the edge normal on y becomes (0, -2, 0)
    // and then unit length, and the point normal on x below stays as it is.
    EXPECT_EQ(edges->edges[0].normal, V3(0.f, -1.f, 0.f));

    mesh.points.emplace_back(2u, V3(1.f, 0.f, 0.f));
    std::unique_ptr<Mesh> points = mesh.createTransformedGeometryOnly(m);
    EXPECT_TRUE(points->faces.empty() && points->edges.empty());
    ASSERT_EQ(points->points.size(), 1u);
    EXPECT_EQ(points->points[0].normal, V3(1.f, 0.f, 0.f));

    // With no faces, edges or points to choose from, the vertices are still transformed and the
    // hole table is still copied.
    Mesh bare("b", Mesh::VertexList{{1, 1, 1}}, Mesh::PolygonList{});
    bare.holes = {0, Mesh::HOLE_END};
    std::unique_ptr<Mesh> nothing = bare.createTransformedGeometryOnly(m);
    EXPECT_TRUE(nothing->isEmpty());
    EXPECT_EQ(nothing->holes, bare.holes);
    EXPECT_EQ(nothing->vertices[0], V3(-2.f, 1.f, 1.f));
}

// The transformed copy's corner lists come from the ones this thread kept from freed meshes:
// whatever those held and however the freed faces were edited (normal and texture indices, sets past
// 0, edge flags), each copy holds exactly its source face's lists, and every list has a new copy's
// capacity.
TEST(MeshTransform, CopiesInKeptListsHoldOnlyTheirSourceFaces) {
    Mesh source = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, 2, 0}},
                         {face({0, 1, 2}), face({0, 2, 3}), face({3, 2, 4}), face({0, 1, 2, 4, 3})});
    // Each face uses a different mix of lists: face 0 has corners only, face 1 adds normals, face
    // 2 texture set 0, and face 3 set 2, normals and an edge flag. A leftover list therefore lands
    // on some face that should have none.
    source.normals = {{0, 0, 1}};
    source.faces[1].normalIndices = {0, 0, 0};
    source.uvSets[0] = {{0.f, 0.f}, {1.f, 1.f}};
    source.faces[2].uvIndices.edit(0) = {1, 0, 1};
    source.uvSets[2] = {{0.5f, 0.5f}};
    source.faces[3].uvIndices.edit(2) = {0, 0, 0, 0, 0};
    source.faces[3].edgeNormals = 1;
    source.faces[3].normalIndices = {0, 0, 0, 0, 0};
    // Each copy asks for lists that the edited mesh freed before it gives back, and the copy before
    // goes only after it.
    std::unique_ptr<Mesh> before;
    for (int round = 0; round < 4; ++round) {
        {
            // Corner lists of the source's counts and of another, as many vertices and faces.
            Mesh used = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 2, 0}}, {});
            used.faces.reserve(source.faces.size());
            for (const Mesh::IndexList& corners :
                 {Mesh::IndexList{4, 4, 4}, Mesh::IndexList{1, 2, 3, 4, 0}, Mesh::IndexList{2, 2, 2, 2}}) {
                Mesh::Polygon& p = used.faces.emplace_back(corners);
                p.normalIndices.assign(corners.size(), 0);
                p.uvIndices.edit(0).assign(corners.size(), 1);
                if (round % 2 == 0)
                    p.uvIndices.edit(4).assign(corners.size(), 2);
                p.edgeNormals = 1;
            }
        }
        // The block above has ended, so the used mesh is already destroyed and its lists are free
        // to be taken here.
        auto made = std::make_unique<Mesh>(source, translation(0.f, 0.f, 1.f));
        const Mesh& copy = *made;
        ASSERT_EQ(copy.faces.size(), source.faces.size());
        EXPECT_EQ(copy.faces.capacity(), source.faces.size());
        EXPECT_EQ(copy.vertices.capacity(), source.vertices.size());
        for (std::size_t f = 0; f < copy.faces.size(); ++f) {
            const Mesh::Polygon& got = copy.faces[f];
            const Mesh::Polygon& want = source.faces[f];
            EXPECT_EQ(got.vertexIndices, want.vertexIndices) << "round " << round << ", face " << f;
            // Equal content is not enough: a list of four corners reused for a triangle would hold
            // the right three indices but still have room for four.
            EXPECT_EQ(got.vertexIndices.capacity(), want.vertexIndices.size()) << "round " << round << ", face " << f;
            EXPECT_EQ(got.normalIndices, want.normalIndices) << "round " << round << ", face " << f;
            EXPECT_TRUE(got.uvIndices == want.uvIndices) << "round " << round << ", face " << f;
            // Counted as well as compared, so that a set left over from the freed faces, such as
            // set 4 in the even rounds, also shows in the number of sets in use.
            EXPECT_EQ(got.uvIndices.usedCount(), want.uvIndices.usedCount()) << "round " << round << ", face " << f;
            EXPECT_EQ(got.edgeNormals, want.edgeNormals) << "round " << round << ", face " << f;
            EXPECT_EQ(got.normal, want.normal) << "round " << round << ", face " << f;
        }
        before = std::move(made);
    }
}

} // namespace

// Packed meshes: unpacking gives back the mesh that was packed, into fresh and reused meshes.
#include "EncodePrepSupport.h"

#include "core/moxx/encodeprep/PackedMesh.h"

#include <gtest/gtest.h>

#include <memory>

#include <malloc.h>

using namespace encodeprep;

namespace {

void expectSamePolygons(const util::Mesh::PolygonList& a, const util::Mesh::PolygonList& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t p = 0; p < a.size(); ++p) {
        EXPECT_EQ(a[p].vertexIndices, b[p].vertexIndices) << p;
        EXPECT_EQ(a[p].normalIndices, b[p].normalIndices) << p;
        EXPECT_EQ(a[p].uvIndices, b[p].uvIndices) << p;
        EXPECT_EQ(a[p].normal, b[p].normal) << p;
        EXPECT_EQ(a[p].edgeNormals, b[p].edgeNormals) << p;
    }
}

void expectSameMesh(const util::Mesh& a, const util::Mesh& b) {
    EXPECT_EQ(a.name, b.name);
    EXPECT_TRUE(a.material.getOwnValues() == b.material.getOwnValues());
    EXPECT_EQ(a.vertices, b.vertices);
    EXPECT_EQ(a.normals, b.normals);
    EXPECT_EQ(a.uvSets, b.uvSets);
    expectSamePolygons(a.faces, b.faces);
    expectSamePolygons(a.edges, b.edges);
    expectSamePolygons(a.points, b.points);
    ASSERT_EQ(a.faceRangeMaterials.size(), b.faceRangeMaterials.size());
    for (std::size_t i = 0; i < a.faceRangeMaterials.size(); ++i)
        EXPECT_TRUE(a.faceRangeMaterials[i].getOwnValues() == b.faceRangeMaterials[i].getOwnValues());
    EXPECT_EQ(a.faceRangeStarts, b.faceRangeStarts);
    EXPECT_EQ(a.holes, b.holes);
}

// Every list in use: normals and texture indices on some faces only, a face whose normal list is
// shorter than its corners, an edge-normal face, texture sets with an empty one between, edges,
// points, a hole and face ranges.
std::unique_ptr<util::Mesh> everyList() {
    auto mesh = quadStrip(3, namedMaterial(L"wall"), "everything");
    mesh->normals = {{0.f, 1.f, 0.f}, {0.f, 0.f, 1.f}};
    mesh->uvSets = {{{0.f, 0.f}, {1.f, 0.f}, {1.f, 1.f}, {0.f, 1.f}}, {}, {{0.5f, 0.5f}}};
    mesh->faces[0].normalIndices = {0, 0, 1, 1};
    mesh->faces[0].uvIndices.edit(0) = {0, 1, 2, 3};
    mesh->faces[0].uvIndices.edit(2) = {0, 0, 0, 0};
    mesh->faces[1].normalIndices = {1};
    mesh->faces[2].edgeNormals = 1;
    mesh->faces[2].normalIndices = {0, 1, 0, 1};
    mesh->edges.emplace_back(0u, 1u, util::Vector3<float>{0.f, 0.f, 1.f});
    mesh->points.emplace_back(2u, util::Vector3<float>{1.f, 0.f, 0.f});
    mesh->holes = {0, 1, util::Mesh::HOLE_END};
    mesh->faceRangeStarts = {0, 2};
    mesh->faceRangeMaterials = {namedMaterial(L"a"), namedMaterial(L"b")};
    return mesh;
}

} // namespace

TEST(PackedMesh, UnpackingGivesBackEveryListIntoFreshAndReusedMeshes) {
    struct Case {
        const char* what;
        std::unique_ptr<util::Mesh> source;
    };
    // Ten texture sets, the second alone with coordinates: the empty ones after it come back too.
    auto secondSet = quadStrip(2, namedMaterial(L"plain"));
    secondSet->uvSets[1] = {{0.25f, 0.75f}};
    secondSet->faces[1].uvIndices.edit(1) = {0, 0, 0, 0};
    Case cases[] = {{"every list", everyList()},
                    {"faces only", quadStrip(2, namedMaterial(L"plain"))},
                    {"second of ten sets", std::move(secondSet)}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PackedMesh packed(*c.source);
        EXPECT_EQ(packed.getFaceCount(), c.source->faces.size());
        EXPECT_EQ(packed.hasEdges(), !c.source->edges.empty());
        EXPECT_EQ(packed.hasPoints(), !c.source->points.empty());
        EXPECT_FALSE(packed.isEmpty());
        expectSameMesh(*packed.unpack(), *c.source);
        // A reused mesh that held more of everything keeps none of it.
        auto reused = everyList();
        reused->faces.resize(7, reused->faces[0]);
        reused->faces[1].uvIndices.edit(5) = {1, 2, 3, 4};
        packed.unpackInto(*reused);
        expectSameMesh(*reused, *c.source);
        // Moved, the lists go along and what was moved from is left empty.
        PackedMesh first(*c.source);
        PackedMesh second(std::move(first));
        EXPECT_TRUE(first.isEmpty());
        expectSameMesh(*second.unpack(), *c.source);
        first = std::move(second);
        EXPECT_TRUE(second.isEmpty());
        EXPECT_EQ(second.getFaceCount(), 0u);
        expectSameMesh(*first.unpack(), *c.source);
    }
}

TEST(PackedMesh, TheTransformedBoxIsTheMeshes) {
    auto mesh = everyList();
    const PackedMesh packed(*mesh);
    util::Matrix<float> m;
    m.translate(3.f, -2.f, 0.5f);
    m.rotate(30.f, 45.f, 10.f);
    const util::AABB<float> expected = mesh->getTransformedBoundingBox(m);
    const util::AABB<float> box = packed.getTransformedBoundingBox(m);
    EXPECT_EQ(box.min, expected.min);
    EXPECT_EQ(box.max, expected.max);
}

// What the fetch frees after a held mesh's last copy, on the thread of that copy.
TEST(PackedMesh, ReleaseFreesItsLists) {
    const auto heapInUse = [] {
        const struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd;
    };
    {
        // Under a sanitizer's allocator glibc's statistics do not see the heap.
        const std::size_t before = heapInUse();
        const auto probe = std::make_unique<char[]>(16u << 20);
        if (heapInUse() - before < (16u << 20))
            GTEST_SKIP() << "the heap's statistics are not glibc's here";
    }
    auto mesh = quadStrip(100000, namedMaterial(L"wall"));
    mesh->normals.assign(mesh->vertices.size(), {0.f, 1.f, 0.f});
    mesh->uvSets = {util::Mesh::UVSet(mesh->vertices.size())};
    PackedMesh packed(*mesh);
    mesh.reset();
    const std::size_t held = heapInUse();
    packed.release();
    // Vertices, normals and UVs alone are about 6 MB; the faces' heads and indices 3.2 MB.
    EXPECT_GT(held - heapInUse(), std::size_t{9000000});
    EXPECT_EQ(packed.getFaceCount(), 0u);
    EXPECT_TRUE(packed.isEmpty());
}

namespace {

// Normals and the first texture set on every corner, the third set on face 0 only.
std::unique_ptr<util::Mesh> shadedStrip(std::size_t count, float height) {
    auto mesh = quadStrip(count, namedMaterial(L"wall"));
    for (util::Vector3<float>& v : mesh->vertices)
        v.y = height * v.x;
    mesh->normals.assign(mesh->vertices.size(), {0.3f, 0.9f, 0.1f});
    mesh->uvSets.assign(util::Mesh::UV_SET_COUNT, {});
    mesh->uvSets[0].assign(mesh->vertices.size(), {0.25f, 0.75f});
    mesh->uvSets[2] = {{0.5f, 0.5f}};
    for (util::Mesh::Polygon& f : mesh->faces) {
        f.normalIndices = f.vertexIndices;
        f.uvIndices.edit(0) = f.vertexIndices;
    }
    mesh->faces[0].uvIndices.edit(2) = {0, 0, 0, 0};
    return mesh;
}

} // namespace

// The fetch appends a held mesh straight from its packed lists: the same lists as the general
// append of the unpacked and moved mesh, or nothing at all where only that append will do.
TEST(PackedMesh, AppendingMovedEqualsTheGeneralAppend) {
    struct Case {
        const char* what;
        std::unique_ptr<util::Mesh> target;
        std::unique_ptr<util::Mesh> source;
        bool direct;
    };
    const auto bare = [](std::size_t count) {
        auto mesh = quadStrip(count, namedMaterial(L"bare"));
        mesh->uvSets.assign(util::Mesh::UV_SET_COUNT, {});
        return mesh;
    };
    const auto normalsOnly = [](std::size_t count) {
        auto mesh = shadedStrip(count, 1.f);
        mesh->uvSets.assign(util::Mesh::UV_SET_COUNT, {});
        for (util::Mesh::Polygon& f : mesh->faces)
            f.uvIndices = {};
        return mesh;
    };
    auto irregular = shadedStrip(3, 0.5f);
    irregular->faces[1].normalIndices = {4};
    irregular->faces[2].edgeNormals = 1;
    // Collinear corners: no normal comes out of them, the packed one stays.
    auto degenerate = shadedStrip(2, 0.f);
    degenerate->vertices[0] = {0.f, 0.f, 0.f};
    degenerate->vertices[1] = {0.5f, 0.f, 0.f};
    degenerate->faces[0].vertexIndices = {0, 1, 2, 2};
    degenerate->faces[0].normal = {0.f, 0.f, 7.f};
    auto withHoles = shadedStrip(2, 0.f);
    withHoles->holes = {0, 1, util::Mesh::HOLE_END};
    Case cases[] = {
        {"shaded onto shaded", shadedStrip(2, 1.f), shadedStrip(3, -0.5f), true},
        {"irregular lists", shadedStrip(1, 1.f), std::move(irregular), true},
        {"a degenerate face", shadedStrip(1, 1.f), std::move(degenerate), true},
        {"onto an empty mesh", std::make_unique<util::Mesh>(), normalsOnly(2), true},
        {"coordinates onto an empty mesh", std::make_unique<util::Mesh>(), shadedStrip(2, 1.f), true},
        {"sets the source lacks", shadedStrip(2, 1.f), [&] {
             auto mesh = shadedStrip(2, 1.f);
             mesh->uvSets[2].clear();
             mesh->faces[0].uvIndices.clear(2);
             return mesh;
         }(), true},
        {"bare onto bare", bare(2), bare(3), true},
        {"holes", shadedStrip(1, 1.f), std::move(withHoles), false},
        {"a set only the source has", bare(1), [&] {
             auto mesh = bare(2);
             mesh->uvSets[1] = {{1.f, 1.f}};
             mesh->faces[0].uvIndices.edit(1) = {0, 0, 0, 0};
             return mesh;
         }(), true},
        {"normals only the source has", bare(1), normalsOnly(1), false},
        {"normals only the target has", shadedStrip(1, 1.f), bare(2), false},
    };
    util::Matrix<float> m;
    m.translate(3.f, -2.f, 0.5f);
    m.rotate(30.f, 45.f, 10.f);
    // A mirror that stretches: normals turn round and are renormalised.
    util::Matrix<float> mirror;
    mirror.m[0] = -1.f;
    mirror.m[5] = 2.f;
    m *= mirror;
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PackedMesh packed(*c.source);
        util::Mesh expected(*c.target);
        util::Mesh moved;
        packed.unpackInto(moved);
        moved.transform(m);
        expected.append(moved, false);

        util::Mesh appended(*c.target);
        ASSERT_EQ(packed.appendTransformedTo(appended, m), c.direct);
        expectSameMesh(appended, c.direct ? expected : *c.target);

        // Without face normals everything else is the same, and recomputing gives them.
        util::Mesh unshaded(*c.target);
        ASSERT_EQ(packed.appendTransformedTo(unshaded, m, false), c.direct);
        unshaded.updateFaceNormals();
        util::Mesh reshaded(c.direct ? expected : *c.target);
        reshaded.updateFaceNormals();
        expectSameMesh(unshaded, reshaded);
    }
}

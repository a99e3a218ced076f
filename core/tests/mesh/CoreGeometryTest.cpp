/*
 * Exercises CoreGeometry, a reference-counted list of meshes with a fit box, and the copy-on-write
 * rule of its handles. Changes go through static functions that take the handle by reference,
 * because they may replace the geometry it points to: a sealed, shared or pinned geometry is
 * copied first, while an unsealed one with a single handle is changed in place. Tests of lifetime
 * count destroyed cubes in a global that each of them resets first. The later tests cover merging,
 * mirroring, transformations, closed surfaces, the side of a plane a geometry lies on, and
 * remembered slab answers.
 */
#include "MeshTestSupport.h"

#include "util/mesh/CoreGeometry.h"
#include "util/mesh/MeshMaterial.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <random>
#include <thread>

namespace {

using namespace meshtest;

// Atomic because the last handle to a geometry may be dropped on a worker thread.
std::atomic<int> meshesDestroyed{0};

// A cube that counts its destruction (copies made by the geometry are plain meshes).
struct CountedCube : Mesh {
    CountedCube() : Mesh(cube()) {}
    ~CountedCube() override { ++meshesDestroyed; }
};

std::unique_ptr<Mesh> counted() {
    return std::make_unique<CountedCube>();
}

// Stretches the cube along x to run from x0 to x1. Its corners lie at x = 0 or x = 1, so the exact
// comparison with 0 sorts them into the two sides; y and z stay as they are.
std::unique_ptr<Mesh> boxMesh(float x0, float x1) {
    auto mesh = std::make_unique<Mesh>(cube());
    for (V3& v : mesh->vertices)
        v.x = v.x == 0.f ? x0 : x1;
    mesh->updateFaceNormals();
    return mesh;
}

TEST(CoreGeometry, FirstChangeCopiesThenChangesInPlace) {
    meshesDestroyed = 0;
    // The raw pointer adds no reference. Once the handle moves to a copy, it may only be compared
    // as an address.
    CoreGeometry* built = new CoreGeometry("g", counted());
    EXPECT_EQ(built->getRefCount(), 0u);
    EXPECT_TRUE(built->sealed);
    CoreGeometryRef handle(built);
    EXPECT_EQ(built->getRefCount(), 1u);

    CoreGeometry::setFitBox(handle, V3(2.f, 2.f, 2.f), V3(0.f, 0.f, 0.f));
    EXPECT_NE(handle.get(), built); // sealed: copied although unshared, and the built one is gone
    EXPECT_EQ(meshesDestroyed, 1);
    CoreGeometry* copy = handle.get();
    EXPECT_FALSE(copy->sealed);
    EXPECT_EQ(copy->getRefCount(), 1u);
    EXPECT_EQ(copy->fitSize, V3(2.f, 2.f, 2.f));

    CoreGeometry::invertFaces(handle);
    EXPECT_EQ(handle.get(), copy); // private now: changed in place
    CoreGeometry::setFitBox(handle, V3(2.f, 2.f, 2.f), V3(0.f, 0.f, 0.f));
    EXPECT_EQ(handle.get(), copy);
}

TEST(CoreGeometry, NamesOutliveTheTextTheyWereMadeFrom) {
    std::string text = "an asset/path/longer than a short string.obj";
    auto named = std::make_unique<CoreGeometry>(text, std::make_unique<Mesh>(cube()));
    // Overwrites the characters in place, so a name that still pointed into this buffer would turn
    // into x's. Destroying the first geometry below checks the same for the copy's name.
    text.assign(text.size(), 'x');
    const CoreGeometry copy(*named);
    named.reset();
    EXPECT_EQ(copy.name, "an asset/path/longer than a short string.obj");
    EXPECT_EQ(CoreGeometry(std::string(), std::make_unique<Mesh>(cube())).name, "");
    EXPECT_EQ(CoreGeometry("from split", std::make_unique<Mesh>(cube())).name, "from split");
}

TEST(CoreGeometry, EqualFitBoxCopiesNothingAndSharedHandlesDiverge) {
    CoreGeometryRef a(new CoreGeometry("g", std::make_unique<Mesh>(cube())));
    CoreGeometry* built = a.get();
    // These are the values a new geometry already has. Nothing would change, so even a sealed
    // geometry is not copied.
    CoreGeometry::setFitBox(a, V3(1.f, 1.f, 1.f), V3(0.f, 0.f, 0.f));
    EXPECT_EQ(a.get(), built);

    CoreGeometry::makeUnique(a); // now private and unsealed
    CoreGeometryRef b(a);
    EXPECT_EQ(a->getRefCount(), 2u);
    // Two handles share the geometry, so b moves to a copy and each side ends with a count of 1.
    CoreGeometry::invertFaces(b);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->getRefCount(), 1u);
    EXPECT_EQ(b->getRefCount(), 1u);
    EXPECT_EQ(a->meshes[0]->faces[0].vertexIndices, (Mesh::IndexList{0, 1, 2, 3}));
    // Inverting swaps the corners in pairs: {0, 1, 2, 3} becomes {1, 0, 3, 2}, the same loop
    // walked the other way round.
    EXPECT_EQ(b->meshes[0]->faces[0].vertexIndices, (Mesh::IndexList{1, 0, 3, 2}));
}

TEST(CoreGeometry, ResettingAHandleToItsOwnGeometryKeepsIt) {
    // Releasing first would free the geometry this handle alone holds before adding to it.
    meshesDestroyed = 0;
    CoreGeometry* geometry = new CoreGeometry("g", counted());
    CoreGeometryRef handle(geometry);
    handle.reset(geometry);
    EXPECT_EQ(meshesDestroyed, 0);
    EXPECT_EQ(handle->getRefCount(), 1u);
    const CoreGeometryRef& same = handle; // through a reference, so compilers accept the self-assignment
    handle = same;
    EXPECT_EQ(handle->getRefCount(), 1u);
    CoreGeometryRef other(new CoreGeometry("h", counted()));
    // Here the old geometry does lose its last handle, so it is destroyed, while the new one is
    // counted for both handles.
    handle.reset(other.get());
    EXPECT_EQ(meshesDestroyed, 1);
    EXPECT_EQ(other->getRefCount(), 2u);
}

TEST(CoreGeometry, HandlesOnManyThreadsCountEveryReference) {
    meshesDestroyed = 0;
    {
        CoreGeometryRef root(new CoreGeometry("g", counted()));
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&root] {
                // Each thread pushes 2000 handles and drops one in every third round, so it holds
                // 1333 at its end and releases them as the vector goes. A lost update of the count
                // would destroy the geometry too early or keep the count from returning to 1.
                std::vector<CoreGeometryRef> copies;
                for (int i = 0; i < 2000; ++i) {
                    copies.push_back(root);
                    if (i % 3 == 0)
                        copies.pop_back();
                    CoreGeometryRef assigned;
                    assigned = root;
                }
            });
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(root->getRefCount(), 1u);
        EXPECT_EQ(meshesDestroyed, 0);
    }
    // The inner block ends the root handle first, which is the last reference.
    EXPECT_EQ(meshesDestroyed, 1);
}

TEST(CoreGeometry, PinnedGeometryOutlivesItsHandlesAndIsNeverChangedInPlace) {
    meshesDestroyed = 0;
    auto* pinned = new CoreGeometry("g", counted());
    // A copy is not sealed: only the pin keeps makeUnique from changing it in place.
    auto* unsealed = new CoreGeometry(*pinned);
    {
        CoreGeometryRef first(pinned);
        pinned->pinForProcess();
        unsealed->pinForProcess();
        // Recorded after pinning, so the test does not depend on how a pin is represented in the
        // count.
        const std::uint32_t pinnedCount = pinned->getRefCount();
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([pinned] {
                for (int i = 0; i < 1000; ++i) {
                    CoreGeometryRef held(pinned);
                    CoreGeometryRef copy(held);
                }
            });
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(pinned->getRefCount(), pinnedCount);

        CoreGeometryRef alone(unsealed);
        // This handle is the only one and the geometry is not sealed, so without the pin it would
        // be changed in place. The copy it gets is an ordinary geometry, counted from 1.
        CoreGeometry::makeUnique(alone);
        EXPECT_NE(alone.get(), unsealed);
        EXPECT_EQ(alone->getRefCount(), 1u);
    }
    // Every handle is gone and neither geometry was destroyed; their owner frees them.
    EXPECT_EQ(meshesDestroyed, 0);
    delete unsealed;
    delete pinned;
    // One, not two: the copy's meshes are plain ones and do not count.
    EXPECT_EQ(meshesDestroyed, 1);
}

TEST(CoreGeometry, MergeMeshesKeepsTheFirstMeshsMaterials) {
    CoreGeometryRef single(new CoreGeometry("g", std::make_unique<Mesh>(cube())));
    CoreGeometry* built = single.get();
    // With one mesh there is nothing to merge, so the sealed geometry is kept and not copied.
    CoreGeometry::mergeMeshes(single);
    EXPECT_EQ(single.get(), built);

    const util::Material red = coloured(0.9), green = coloured(0.5);
    CoreGeometry::MeshList meshes;
    for (const util::Material* m : {&red, &green, &green}) {
        auto mesh = std::make_unique<Mesh>(cube());
        mesh->material = *m;
        meshes.push_back(std::move(mesh));
    }
    meshes[0]->faceRangeStarts = {0};
    meshes[0]->faceRangeMaterials = {red};
    // Marks a corner of the third mesh, to find it again after merging.
    meshes[2]->vertices[0].x = -7.f;
    CoreGeometryRef three(new CoreGeometry("g", std::move(meshes)));
    CoreGeometry::mergeMeshes(three);
    ASSERT_EQ(three->getMeshCount(), 1u);
    const Mesh& merged = *three->meshes[0];
    // Three cubes of 8 vertices and 6 faces each. The third cube's vertices start at 16, so its
    // marked corner is vertex 16 and its last face {0, 3, 7, 4} becomes {16, 19, 23, 20}.
    EXPECT_EQ(merged.vertices.size(), 24u);
    EXPECT_EQ(merged.faces.size(), 18u);
    EXPECT_EQ(merged.vertices[16].x, -7.f);
    EXPECT_EQ(merged.faces[17].vertexIndices, (Mesh::IndexList{16, 19, 23, 20}));
    // The first mesh's material and face ranges hold for the whole result; the green of the other
    // two is dropped.
    EXPECT_TRUE(util::haveEqualOwnValues(merged.material, red));
    EXPECT_EQ(merged.faceRangeStarts, (Mesh::IndexList{0}));
}

TEST(CoreGeometry, MirrorKeepsTheExtent) {
    CoreGeometryRef handle(new CoreGeometry("g", boxMesh(2.f, 5.f)));
    // Along x the result starts at 0 and keeps its length of 3. A corner at x goes to 5 - x, so 2
    // becomes 3 and 5 becomes 0.
    CoreGeometry::mirror(handle, true, false, false);
    const util::AABB<float> box = handle->getBoundingBox();
    EXPECT_EQ(box.min.x, 0.f);
    EXPECT_EQ(box.max.x, 3.f);
    const Mesh& mesh = *handle->meshes[0];
    EXPECT_EQ(mesh.vertices[0].x, 3.f); // was at 2
    // The face that was on the right (outward +x) is now on the left and still faces +x: the
    // recomputed normals point inward.
    EXPECT_EQ(mesh.faces[3].normal, V3(1.f, 0.f, 0.f));
    EXPECT_EQ(mesh.faces[3].vertexIndices, (Mesh::IndexList{2, 1, 5, 6}));
}

TEST(CoreGeometry, FitBoxAndFaceCount) {
    CoreGeometryRef handle(new CoreGeometry("g", std::make_unique<Mesh>(cube())));
    EXPECT_TRUE(handle->hasDefaultFitBox());
    // The comparison is exact: 0.9999999f lies only two float steps below 1 and already counts as
    // another box.
    CoreGeometry::setFitBox(handle, V3(1.f, 1.f, 0.9999999f), V3(0.f, 0.f, 0.f));
    EXPECT_FALSE(handle->hasDefaultFitBox());

    // The list names a face, then the faces that are its holes, up to HOLE_END. Faces 3 and 4 are
    // holes of face 0 and are not counted, so five faces give 5 - 2 = 3. With no holes listed for
    // face 0, all five count.
    handle->meshes[0]->holes = {0, 3, 4, Mesh::HOLE_END};
    handle->meshes[0]->faces.pop_back(); // five faces
    EXPECT_EQ(handle->getFaceCount(), 3u);
    handle->meshes[0]->holes = {0, Mesh::HOLE_END};
    EXPECT_EQ(handle->getFaceCount(), 5u);
}

TEST(CoreGeometry, BoundingBoxAndScopeTransformation) {
    CoreGeometry none("n", CoreGeometry::MeshList{});
    // Without vertices the box stays inside out, with its minimum above its maximum.
    EXPECT_EQ(none.getBoundingBox().min.x, FLT_MAX);
    EXPECT_EQ(none.getBoundingBox().max.y, -FLT_MAX);
    EXPECT_FALSE(none.isClosedSurface());

    // A flat square from (2, 0, 1) to (4, 0, 3) into the fit box at (1, 1, 1) of size (2, 3, 4).
    auto flat = std::make_unique<Mesh>("f", Mesh::VertexList{{2, 0, 1}, {4, 0, 1}, {4, 0, 3}, {2, 0, 3}},
                                       Mesh::PolygonList{face({0, 1, 2, 3})});
    CoreGeometry geometry("g", std::move(flat));
    geometry.fitOffset = {1.f, 1.f, 1.f};
    geometry.fitSize = {2.f, 3.f, 4.f};
    // Each axis is scaled by fit size over extent and moved to the fit offset. In x that is 2 / 2
    // = 1, so 4 goes to (4 - 2) * 1 + 1 = 3; in z it is 4 / 2 = 2, so 3 goes to (3 - 1) * 2 + 1 =
    // 5. The flat y axis has no extent to divide by and takes the factor 3 as it is.
    const Matrix<float> m = geometry.getGeometryToScopeTrafo();
    EXPECT_EQ(m.transformPoint(V3(2.f, 0.f, 1.f)), V3(1.f, 1.f, 1.f));
    EXPECT_EQ(m.transformPoint(V3(4.f, 0.f, 3.f)), V3(3.f, 1.f, 5.f));
    EXPECT_EQ(m.transformPoint(V3(4.f, 1.f, 3.f)), V3(3.f, 4.f, 5.f)); // no extent: fit size alone

    // Sizes close to zero are raised to a magnitude of 1e-5, so that no axis collapses. A negative
    // size keeps its sign, while both zeros become positive.
    geometry.fitSize = {0.f, -0.f, -1e-6f};
    const Matrix<float> clamped = geometry.getGeometryToScopeTrafo();
    EXPECT_FLOAT_EQ(clamped(0, 0), 1e-5f / 2.f);
    EXPECT_FLOAT_EQ(clamped(1, 1), 1e-5f);
    EXPECT_FLOAT_EQ(clamped(2, 2), -1e-5f / 2.f);
}

TEST(CoreGeometry, ClosedSurfaces) {
    EXPECT_TRUE(CoreGeometry("g", std::make_unique<Mesh>(cube())).isClosedSurface());
    auto open = std::make_unique<Mesh>(cube());
    open->faces.pop_back();
    EXPECT_FALSE(CoreGeometry("g", std::move(open)).isClosedSurface());

    // A mesh with only points and an empty one have no faces, and their presence alone keeps the
    // geometry from counting as closed. Removing both leaves the closed cube.
    CoreGeometry::MeshList withPoints;
    withPoints.push_back(std::make_unique<Mesh>(cube()));
    auto points = std::make_unique<Mesh>("p", coloured(0.2));
    points->vertices = {{0, 0, 0}};
    points->points.emplace_back(0u, V3(0.f, 1.f, 0.f));
    withPoints.push_back(std::move(points));
    withPoints.push_back(std::make_unique<Mesh>("empty"));
    CoreGeometry mixed("g", std::move(withPoints));
    EXPECT_FALSE(mixed.isClosedSurface());
    EXPECT_EQ(mixed.removeFacelessMeshes(), 2u);
    EXPECT_TRUE(mixed.isClosedSurface());
}

TEST(CoreGeometry, TransformingCopy) {
    CoreGeometry source("g", std::make_unique<Mesh>(cube()));
    source.fitSize = {2.f, 2.f, 2.f};
    // Only the meshes are transformed; the fit box is carried over as it was. The copy lives on
    // the stack and must not be given to a handle, which would delete it when its count drops to
    // zero.
    CoreGeometry moved(source, translation(1.f, 0.f, 0.f));
    EXPECT_FALSE(moved.sealed);
    EXPECT_EQ(moved.getRefCount(), 0u);
    EXPECT_EQ(moved.fitSize, source.fitSize);
    EXPECT_EQ(moved.getBoundingBox().min.x, 1.f);
    EXPECT_EQ(moved.name, "g");
}

TEST(CoreGeometryPlanes, BoxAndVertexPaths) {
    const CoreGeometry geometry("g", std::make_unique<Mesh>(cube()));
    const Matrix<float> identity;
    std::unique_ptr<CoreGeometry> copy;
    // Side 0 means in front of the plane, 1 behind it and 2 across it; copied tells whether the
    // vertices had to be transformed into a copy to decide. For d = -0.0007 the cube spans
    // distances from -0.0007 to 0.9993: the box straddles the plane, but the near corners lie
    // within the tolerance, so the answer is 0.
    struct Case {
        float d;
        int side;
        bool copied;
    } cases[] = {{-2.f, 1, false}, {0.5f, 0, false}, {-0.5f, 2, true}, {-0.0007f, 0, true}, {-0.9993f, 1, true}};
    // The plane x + d = 0; the box decides when it lies on one side, else the vertices, where
    // those within 8e-4 of the plane count as on it.
    for (const Case& c : cases) {
        // Cleared each time, or a copy from the previous case would pass for one made by this
        // call.
        copy.reset();
        const util::Plane plane{V3(1.f, 0.f, 0.f), c.d};
        EXPECT_EQ(geometry.classifyAgainstPlane(identity, identity, plane, copy), c.side) << c.d;
        EXPECT_EQ(copy != nullptr, c.copied) << c.d;
    }
    // A flat geometry on the plane is on side 0.
    const CoreGeometry flat("f", std::make_unique<Mesh>("m", Mesh::VertexList{{0, 0, 0}, {0, 1, 0}, {0, 1, 1}},
                                                        Mesh::PolygonList{face({0, 1, 2})}));
    copy.reset();
    EXPECT_EQ(flat.classifyAgainstPlane(identity, identity, util::Plane{V3(1.f, 0.f, 0.f), 0.f}, copy), 0);
}

TEST(CoreGeometryPlanes, BoxAnswerFollowsTheDeterminantOfTheProduct) {
    // The box answer must match the transformed vertices for rotated and mirrored matrices; a sign
    // taken from A's diagonal alone gets rotations and negative fit sizes wrong.
    std::mt19937 random(3);
    // A fixed seed gives the same sequence on every run, so a round named in a failure can be
    // looked at again.
    std::uniform_real_distribution<float> angle(-3.f, 3.f), size(0.5f, 2.f), unit(-1.f, 1.f);
    const CoreGeometry geometry("g", std::make_unique<Mesh>(cube()));
    int checked = 0;
    for (int round = 0; round < 200; ++round) {
        Matrix<float> a = rotation(angle(random), angle(random), angle(random));
        // Even rounds mirror a in x and every third round mirrors b in y. Round 1 mirrors neither,
        // round 2 only a, round 3 only b and round 0 both, which covers each combination of signs.
        const float mirror = round % 2 == 0 ? -1.f : 1.f;
        Matrix<float>::multiply(a, a, scale(mirror * size(random), size(random), size(random)));
        Matrix<float> b = scale(size(random), round % 3 == 0 ? -size(random) : size(random), size(random));
        Matrix<float> ab;
        Matrix<float>::multiply(ab, a, b);

        V3 n(unit(random), unit(random), unit(random));
        if (!n.normalize())
            continue;
        // The range of distances of the transformed corners along n is the reference for the
        // planes below.
        float lo = FLT_MAX, hi = -FLT_MAX;
        for (const V3& v : geometry.meshes[0]->vertices) {
            const float d = V3::dot(n, ab.transformPoint(v));
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
        // Planes clear of the geometry on either side.
        for (auto [offset, side] : {std::pair{-lo + 0.5f, 0}, std::pair{-hi - 0.5f, 1}}) {
            // The offset -lo + 0.5 puts the nearest corner 0.5 in front of the plane, and -hi -
            // 0.5 puts the farthest one 0.5 behind it. The cube fills its bounding box, so the box
            // must settle both cases and no copy may appear.
            std::unique_ptr<CoreGeometry> copy;
            EXPECT_EQ(geometry.classifyAgainstPlane(a, b, util::Plane{n, offset}, copy), side) << round;
            EXPECT_EQ(copy, nullptr);
            ++checked;
        }
    }
    // 200 rounds give at most 400 checks; this fails if too many rounds were skipped for a normal
    // that could not be normalized.
    EXPECT_GT(checked, 300);
}

// A prism along y on a right triangle: a slab across y, not across x or z (its slanted side).
Mesh wedge() {
    // Corner i + 3 is corner i raised by 1 in y.
    Mesh::VertexList v{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 1, 0}, {0, 1, 1}};
    return meshOf(v, {face({0, 1, 2}), face({5, 4, 3}), face({0, 3, 4, 1}), face({1, 4, 5, 2}), face({2, 5, 3, 0})});
}

TEST(CoreGeometrySlabs, RememberedAnswersKeepTheirAxisAndTolerance) {
    const CoreGeometry sealed("g", std::make_unique<Mesh>(wedge()));
    const Mesh& mesh = *sealed.meshes.front();
    const util::AABB<float> box = sealed.getBoundingBox();
    // More keys than the geometry remembers, each asked twice and out of order.
    const float tolerances[] = {1e-4f, 2e-4f, 3e-4f, 0.f, 0.5f};
    int slabs = 0;
    for (int round = 0; round < 2; ++round)
        for (int axis : {1, 0, 2})
            for (float tolerance : tolerances) {
                // The mesh computes this directly from the bounds, so it serves as the reference
                // for an answer that may have been remembered under a different axis or tolerance.
                const bool expected = mesh.isSlabBetweenPlanes(axis, tolerance, box.min[axis], box.max[axis]);
                EXPECT_EQ(sealed.isUntexturedSlab(axis, tolerance), expected) << axis << " " << tolerance;
                slabs += expected ? 1 : 0;
            }
    // Five tolerances in two rounds, for one axis out of three.
    EXPECT_EQ(slabs, 10); // across y only

    auto textured = std::make_unique<Mesh>(wedge());
    // One texture coordinate is enough to rule the geometry out, although its shape still is a
    // slab across y.
    textured->uvSets[0] = {{0.f, 0.f}};
    EXPECT_FALSE(CoreGeometry("t", std::move(textured)).isUntexturedSlab(1, 1e-4f));
}

TEST(CoreGeometrySlabs, AnUnsealedCopyIsAskedAgainAfterAChange) {
    const CoreGeometry sealed("g", std::make_unique<Mesh>(wedge()));
    EXPECT_TRUE(sealed.isUntexturedSlab(1, 1e-4f));
    CoreGeometry copy(sealed);
    // Asked before the change, so that an answer for this axis and tolerance could already be
    // remembered when the corner moves.
    EXPECT_TRUE(copy.isUntexturedSlab(1, 1e-4f));
    Mesh& mesh = *copy.meshes.front();
    mesh.vertices[3].y = 0.5f; // one top corner sinks: no longer between the planes
    mesh.updateFaceNormals();
    // The vertices were written directly, so the normals and whatever the mesh has cached must be
    // brought up to date by hand before the next question.
    mesh.invalidateCaches();
    EXPECT_FALSE(copy.isUntexturedSlab(1, 1e-4f));
    // The copy has its own meshes, so the sealed geometry and its answers are unaffected.
    EXPECT_TRUE(sealed.isUntexturedSlab(1, 1e-4f));
}

} // namespace

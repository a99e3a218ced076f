/*
 * Checks how a Shape record starts out, how it is copied and which state its copies share. A copy
 * made with true is a successor: it draws from the source's random stream and takes a new seed
 * from it, while a copy made with false restarts at the source's seed and leaves the source alone.
 * Both kinds share geometry, matrices, trim planes and attributes by pointer, so the tests compare
 * addresses and reference counts as well as values. Later tests change one sharer and check that
 * the other keeps its data. The last test covers the box of a scope under translation and
 * rotation.
 */
#include "ShapeTestSupport.h"

#include "core/moxx/geometry/GeometryImpl.h"
#include "moxx/URIUtils.h"
#include "resources/BuiltinAssets.h"
#include "util/materials/Shader.h"
#include "util/mesh/BasicCubeMesh.h"
#include "util/mesh/MeshMaterial.h"
#include "util/mesh/TrimPlane.h"

#include <gtest/gtest.h>

namespace {

using namespace shapetest;

TEST(ShapeRecord, SuccessorsAdvanceTheSourceStreamPlainCopiesRestartAtTheSeed) {
    Shape source;
    ASSERT_EQ(source.random.seed, 1234);
    ASSERT_EQ(source.random.state, 1234);
    // Each successor advances the source by one step, and its seed is the new state plus 188179:
    // 207178 + 188179 = 395357 for the first. The expected values therefore depend on the order in
    // which successors are made.
    const std::int32_t states[3] = {207178, 490277, 487181};
    const std::int32_t seeds[3] = {395357, 678456, 675360};
    std::vector<std::unique_ptr<Shape>> successors;
    for (int i = 0; i < 3; ++i) {
        successors.push_back(std::make_unique<Shape>(source, true));
        EXPECT_EQ(source.random.state, states[i]);
        EXPECT_EQ(source.random.seed, 1234);
        EXPECT_EQ(successors.back()->random.seed, seeds[i]);
        EXPECT_EQ(successors.back()->random.state, seeds[i]);
    }
    // A plain copy starts from the seed, not from the advanced state, and leaves the source.
    Shape plain(source, false);
    EXPECT_EQ(plain.random.seed, 1234);
    EXPECT_EQ(plain.random.state, 1234);
    EXPECT_EQ(source.random.state, 487181);

    // A successor of a successor is seeded from its own parent's stream.
    Shape grandchild(*successors[0], true);
    // Making the grandchild moved this state from 395357 to 124461, and 124461 + 188179 gives the
    // seed 312640. The sibling below still stands at its own seed, so streams of different shapes
    // do not affect each other.
    EXPECT_EQ(successors[0]->random.state, 124461);
    EXPECT_EQ(grandchild.random.seed, 312640);
    EXPECT_EQ(successors[1]->random.state, 678456);
}

TEST(ShapeRecord, DrawsCoverZeroToOneInclusive) {
    RandomGenerator g;
    // The state is divided by 714024, so this state gives exactly 1.0. Code that scales a draw to
    // an index has to allow for the upper end being reached.
    g.state = 714024;
    EXPECT_EQ(g.value(), 1.0);
    g.state = 0;
    EXPECT_EQ(g.value(), 0.0);
    // Getting 150889 from state 0 also shows that reading value() just before did not advance the
    // stream.
    EXPECT_EQ(g.next(), 150889);
    // The division is done in float and then widened; dividing in double could give a slightly
    // different number and fail this exact comparison.
    EXPECT_EQ(g.value(), static_cast<double>(150889.f / 714024.f));
}

TEST(ShapeRecord, RootDefaults) {
    Shape root;
    EXPECT_EQ(root.scopeSize, V3(1.f, 1.f, 1.f));
    EXPECT_EQ(root.scopeTranslation, V3());
    EXPECT_EQ(root.scopeRotation, V3());
    EXPECT_EQ(root.pivotPosition, V3());
    EXPECT_EQ(root.pivotOrientation, V3());
    EXPECT_TRUE(root.projectionMatrices.empty());
    EXPECT_EQ(root.geometry.get(), Shape::getDefaultGeometry());
    // Comparing addresses shows that the root refers to the value set shared by materials of the
    // empty shader, not to an equal copy.
    EXPECT_EQ(&root.material.ownValues(), &util::Material(util::Shader::getEmptyShader()).ownValues());
    EXPECT_TRUE(root.trimPlanes.empty());
    EXPECT_FALSE(root.trimHorizontal);
    EXPECT_TRUE(root.trimVertical);
    for (std::int32_t index : {root.compSel, root.compIndex, root.compTotal, root.splitIndex, root.splitTotal})
        EXPECT_EQ(index, -1);
    ASSERT_TRUE(root.attrIndexSet);
    EXPECT_TRUE(root.attrIndexSet->floats.empty());
    EXPECT_EQ(root.getAttrIndexSet(), root.attrIndexSet);
    EXPECT_EQ(root.id, 0);
    EXPECT_EQ(root.ruleIndex, -1);
    EXPECT_EQ(root.derivationState, Shape::DERIVATION_PENDING);
    EXPECT_TRUE(root.ruleArguments.empty());
    EXPECT_EQ(root.parent, nullptr);
    EXPECT_TRUE(root.children.empty());
    EXPECT_EQ(root.depth, -1);
    // Every root holds the same process-wide geometry: the builtin cube's own object.
    Shape another;
    EXPECT_EQ(another.geometry.get(), root.geometry.get());
    const auto cube = std::dynamic_pointer_cast<GeometryImpl>(
        BuiltinAssets::getBuiltinGeometry(moxx::URIUtils::createBuiltinURI(L"cube")));
    ASSERT_TRUE(cube);
    CoreGeometryRef core;
    cube->getCoreGeometry(core, nullptr);
    EXPECT_EQ(core.get(), Shape::getDefaultGeometry());
    EXPECT_EQ(root.geometry->name, "builtin:cube");
    EXPECT_TRUE(root.hasGeometryElements());
    // Roots share one empty attribute set too, and copies and frees of shapes holding the
    // default geometry leave its count alone: no shared count is written per shape.
    EXPECT_EQ(another.attrIndexSet.get(), root.attrIndexSet.get());
    const std::uint32_t count = Shape::getDefaultGeometry()->getRefCount();
    {
        std::vector<std::unique_ptr<Shape>> copies;
        // Even i makes a successor and odd i a plain copy, so the count is checked for both ways
        // of copying.
        for (int i = 0; i < 10; ++i)
            copies.push_back(std::make_unique<Shape>(root, i % 2 == 0));
        EXPECT_EQ(Shape::getDefaultGeometry()->getRefCount(), count);
    }
    EXPECT_EQ(Shape::getDefaultGeometry()->getRefCount(), count);
}

TEST(ShapeRecord, CopiesShareWhatCanBeSharedAndStartOutsideTheTree) {
    Shape parent;
    Shape source(parent, true);
    source.setGeometry(geometryOf(box({0, 0, 0}, {1, 1, 1})));
    source.projectionMatrices.resize(2);
    util::Matrix<float> moved;
    moved.translate(1.f, 2.f, 3.f);
    source.projectionMatrices.set(1, moved);
    source.trimPlanes.push_back(std::make_shared<const util::TrimPlane>(
        V3(0, 0, 0), V3(1, 0, 0), Mesh::VertexList{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, face({0, 1, 2}),
        util::makeDefaultMeshMaterial()));
    source.trimHorizontal = true;
    // The five indices get different values so that a copy which swaps two of them or misses one
    // is caught.
    source.compSel = 3;
    source.compIndex = 4;
    source.compTotal = 5;
    source.splitIndex = 6;
    source.splitTotal = 7;
    // From here on the fields split into two groups: ruleIndex is carried over to a copy, while
    // id, depth, derivation state, parent, children and rule arguments go back to their defaults.
    // Each is given a non-default value so that the reset can be seen.
    source.ruleIndex = 9;
    source.id = 11;
    source.depth = 2;
    source.derivationState = Shape::DERIVATION_LEAF;
    source.parent = &parent;
    source.children.push_back(&parent);
    OperandStack arguments;
    arguments.pushInt(1);
    source.ruleArguments.assign(arguments);

    for (bool successor : {false, true}) {
        Shape copy(source, successor);
        EXPECT_EQ(copy.geometry.get(), source.geometry.get());
        // One reference belongs to the source and one to the copy. The copy dies at the end of
        // each pass, so the second pass sees 2 again and the count is back to 1 after the loop.
        EXPECT_EQ(copy.geometry->getRefCount(), 2u);
        EXPECT_EQ(&copy.material.ownValues(), &source.material.ownValues());
        EXPECT_EQ(&copy.material.fallbackValues(), &source.material.fallbackValues());
        ASSERT_EQ(copy.trimPlanes.size(), 1u);
        EXPECT_EQ(copy.trimPlanes[0].get(), source.trimPlanes[0].get());
        EXPECT_EQ(copy.attrIndexSet.get(), source.attrIndexSet.get());
        ASSERT_EQ(copy.projectionMatrices.size(), 2u);
        // Equal begin pointers mean that the copy uses the same matrix storage. Element 13 of
        // matrix 1 is the y part of the translation (1, 2, 3), hence 2.
        EXPECT_EQ(copy.projectionMatrices.begin(), source.projectionMatrices.begin());
        EXPECT_EQ(copy.projectionMatrices[1][13], 2.f);
        EXPECT_TRUE(copy.trimHorizontal);
        EXPECT_EQ(copy.compSel, 3);
        EXPECT_EQ(copy.compIndex, 4);
        EXPECT_EQ(copy.compTotal, 5);
        EXPECT_EQ(copy.splitIndex, 6);
        EXPECT_EQ(copy.splitTotal, 7);
        EXPECT_EQ(copy.ruleIndex, 9);
        EXPECT_EQ(copy.id, 0);
        EXPECT_EQ(copy.depth, -1);
        EXPECT_EQ(copy.derivationState, Shape::DERIVATION_PENDING);
        EXPECT_EQ(copy.parent, nullptr);
        EXPECT_TRUE(copy.children.empty());
        EXPECT_TRUE(copy.ruleArguments.empty());
    }
    EXPECT_EQ(source.geometry->getRefCount(), 1u);
}

// Two equal prototypes outside the tree: one copied as a successor, the other turned into its own.
TEST(ShapeRecord, BecomingItsOwnSuccessorGivesTheSuccessorCopy) {
    Shape root;
    root.setGeometry(geometryOf(box({0, 0, 0}, {1, 2, 3})));
    root.random.next();
    std::unique_ptr<Shape> prototypes[2];
    for (auto& prototype : prototypes) {
        prototype = std::make_unique<Shape>(root, false);
        // Moves the state away from the seed, so a conversion that drew from the seed instead of
        // the current state would end with another seed.
        prototype->random.next();
        prototype->scopeSize = V3(4.f, 5.f, 6.f);
        prototype->splitIndex = 2;
        prototype->ruleIndex = 7;
        prototype->id = 11;
        prototype->depth = 3;
        prototype->derivationState = Shape::DERIVATION_LEAF;
        prototype->hasSpareDeviate = 1;
        prototype->spareDeviate = 0.5;
        OperandStack arguments;
        arguments.pushDouble(1.5);
        prototype->ruleArguments.assign(arguments);
    }
    const Shape copied(*prototypes[0], true);
    Shape& turned = *prototypes[1];
    turned.becomeOwnSuccessor();

    EXPECT_EQ(turned.random.seed, copied.random.seed);
    EXPECT_EQ(turned.random.state, copied.random.state);
    EXPECT_EQ(turned.random.modulus, copied.random.modulus);
    // Guards against both sides agreeing merely because neither was reseeded.
    EXPECT_NE(turned.random.seed, prototypes[0]->random.seed);
    EXPECT_EQ(turned.geometry.get(), copied.geometry.get());
    EXPECT_EQ(turned.scopeSize, copied.scopeSize);
    EXPECT_EQ(turned.splitIndex, 2);
    EXPECT_EQ(turned.ruleIndex, 7);
    EXPECT_EQ(turned.id, 0);
    EXPECT_EQ(turned.depth, -1);
    EXPECT_EQ(turned.derivationState, Shape::DERIVATION_PENDING);
    // The stored deviate came from the old stream, so it must not survive the change to a new
    // seed.
    EXPECT_EQ(turned.hasSpareDeviate, 0);
    EXPECT_EQ(turned.spareDeviate, 0.0);
    EXPECT_TRUE(turned.ruleArguments.empty());
    // Drawing changes the generator and copied is const, so the draw is made on a plain copy. That
    // copy starts at the seed, which is also where a fresh successor's state stands.
    EXPECT_EQ(turned.random.nextValue(), Shape(copied, false).random.nextValue());
}

TEST(ShapeRecord, ChangingOneOfTwoSharingShapesLeavesTheOther) {
    Shape a;
    a.setGeometry(geometryOf(box({0, 0, 0}, {2, 1, 1})));
    Shape b(a, false);
    CoreGeometry* shared = a.geometry.get();
    // Taken by value, so an in-place change to the shared mesh would show up in the comparison
    // below.
    const Mesh::VertexList before = shared->meshes[0]->vertices;

    b.mirrorScope(true, false, false);
    EXPECT_NE(b.geometry.get(), shared);
    EXPECT_EQ(a.geometry.get(), shared);
    EXPECT_EQ(shared->meshes[0]->vertices, before);
    // The count drops to 1 because b let go of the shared geometry when it got its own.
    EXPECT_EQ(shared->getRefCount(), 1u);
    // The default geometry is never changed in place either.
    Shape root;
    const Mesh::VertexList cube = Shape::getDefaultGeometry()->meshes[0]->vertices;
    root.mirrorScope(false, true, false);
    EXPECT_NE(root.geometry.get(), Shape::getDefaultGeometry());
    EXPECT_EQ(Shape::getDefaultGeometry()->meshes[0]->vertices, cube);

    // Trim planes too: moving the copy's planes with its pivot or adding one leaves the source's.
    Shape withPlane;
    withPlane.trimPlanes.push_back(std::make_shared<const util::TrimPlane>(
        V3(0, 0, 0), V3(1, 0, 0), Mesh::VertexList{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, face({0, 1, 2}),
        util::makeDefaultMeshMaterial()));
    const Shape::TrimPlanePtr plane = withPlane.trimPlanes[0];
    Shape moved(withPlane, false);
    // Raising the pivot by 5 in y re-expresses the planes relative to it, so the edge end (1, 0,
    // 0) becomes (1, -5, 0). The planes are const, so the copy's entry is replaced by a new
    // object. The plane pushed afterwards is not transformed and keeps its address.
    moved.pivotPosition = {0, 5, 0};
    moved.transformTrimPlanes(util::Matrix<float>());
    moved.trimPlanes.push_back(plane);
    ASSERT_EQ(withPlane.trimPlanes.size(), 1u);
    EXPECT_EQ(withPlane.trimPlanes[0].get(), plane.get());
    expectNear(withPlane.trimPlanes[0]->edgeEnd, {1, 0, 0}, 1e-6f);
    ASSERT_EQ(moved.trimPlanes.size(), 2u);
    expectNear(moved.trimPlanes[0]->edgeEnd, {1, -5, 0}, 1e-6f);
    EXPECT_EQ(moved.trimPlanes[1].get(), plane.get());
}

TEST(ShapeRecord, ScopeBoundingBox) {
    Shape shape;
    shape.scopeTranslation = {1, 2, 3};
    shape.scopeSize = {2, 1, 4};
    util::BasicCubeMesh cube;
    util::AABB<float> box;
    shape.getScopeBoundingBox(box, cube);
    // The unit cube is scaled by the size and then translated: (1, 2, 3) + (2, 1, 4) = (3, 3, 7).
    expectNear(box.min, {1, 2, 3}, 1e-6f);
    expectNear(box.max, {3, 3, 7}, 1e-6f);
    shape.pivotOrientation = {0, 90, 0};
    shape.getScopeBoundingBox(box, cube);
    // The pivot's 90 degrees about y sends (x, y, z) to (z, y, -x) after the translation, so z
    // from 3 to 7 becomes x, and x from 1 to 3 becomes z from -3 to -1. The same box object is
    // passed again, and a minimum x of 3 instead of 1 shows that the earlier contents are
    // discarded.
    expectNear(box.min, {3, 2, -3}, 1e-5f);
    expectNear(box.max, {7, 3, -1}, 1e-5f);
}

} // namespace

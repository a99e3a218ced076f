// Which shapes of a tree occlude, and with what: closed meshes of at least 4 faces for final
// shapes, every mesh for labelled copies.
#include "OcclusionFixtures.h"

#include "generate/PrepareOcclusion.h"
#include "occlusion/InterOccluder.h"
#include "occlusion/IntraOccluder.h"
#include "testsupport/HandMadeTree.h"
#include "util/mesh/CoreGeometry.h"

#include <gtest/gtest.h>

using namespace occltest;

namespace {

// The new geometry takes the mesh over, which leaves the caller's pointer empty.
void give(Shape& shape, std::unique_ptr<util::Mesh> mesh) {
    shape.geometry = CoreGeometryRef(new CoreGeometry("g", std::move(mesh)));
}

} // namespace

TEST(OccluderBuilders, ClosedFinalShapesAndEveryLabelledCopyEnterTheModel) {
    struct Case {
        const char* what;
        std::unique_ptr<util::Mesh> mesh;
        bool occludes;
    };
    Case cases[] = {
        {"box of 6 quads", box(), true},
        {"tetrahedron", tetrahedron(), true},
        {"single quad", quad(), false},
    };
    for (Case& c : cases) {
        testsupport::HandMadeTree fixture;
        fixture.buildTree();
        // The mesh is moved out of the case; afterwards only its text and its flag may be used.
        give(*fixture.a1, std::move(c.mesh));
        // An open quad does not occlude as a final shape, so the handle depends on a1 alone. A
        // handle of 0 means that no model was made.
        give(*fixture.b, quad());
        InterOccluder occluder;
        const std::uint64_t handle = prepareInterOcclusion(*fixture.tree, occluder, L"lot");
        EXPECT_EQ(handle != 0, c.occludes) << c.what;
    }
}

TEST(OccluderBuilders, LabelledOpenRoofCountsButNeverContains) {
    testsupport::HandMadeTree fixture;
    fixture.buildTree();
    give(*fixture.a1, quad());
    give(*fixture.b, quad());
    // A copy of a registered under "roof", 4 x 4 in the scope.
    auto* roof = new Shape(*fixture.a, false);
    give(*roof, quad());
    // The scope size gives the area expected below: 4 times 4 is 16, and the height of 1 plays no
    // part.
    roof->scopeSize = {4, 1, 4};
    fixture.tree->addOccluderShape(fixture.a, roof,
                                   std::make_shared<const ShapeTree::OccluderLabelSet>(
                                       ShapeTree::OccluderLabelSet{std::make_shared<const std::wstring>(L"roof")}));
    InterOccluder occluder;
    const std::uint64_t handle = prepareInterOcclusion(*fixture.tree, occluder, L"lot");
    ASSERT_NE(handle, 0u);
    const InterOccluder::ShapeTreeEntry& model = *occluder.findEntry(handle);
    // The quads of a1 and b are open and carry no label, so the roof is the only shape that
    // enters.
    ASSERT_EQ(model.shapes.size(), 1u);
    EXPECT_EQ(*model.shapes[0]->label, L"roof");
    EXPECT_DOUBLE_EQ(model.shapes[0]->area, 16.0);
    // An open mesh has no inside to grow from and gets no inflation normals.
    EXPECT_EQ(model.shapes[0]->parts[0].normals, nullptr);
    EXPECT_EQ(occluder.countShapes(0, L"roof"), 1u);
    // A point-sized query on the roof: the open roof never contains it.
    const auto probe = queryMesh(*box(), scaling(0.01f, 0.01f, 0.01f));
    const double origin[3] = {fixture.context->initialShapeOrigin[0], fixture.context->initialShapeOrigin[1],
                              fixture.context->initialShapeOrigin[2]};
    EXPECT_FALSE(occluder.isInside(*probe, origin, 0.001, 0, L"roof"));
    std::vector<double> tops;
    // Although it contains nothing, the roof still supplies a top. There is exactly one value,
    // because the two unlabelled quads are not in the model.
    occluder.collectExtremes(tops, 0, true, origin, 0, L"roof");
    ASSERT_EQ(tops.size(), 1u);
}

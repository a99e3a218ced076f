// A host's footprint, made through the public builder and read through the extension view as
// generation reads it, becomes the root shape of a derivation.
#include "ShapeTestSupport.h"

#include "core/moxx/geometry/GeometryImpl.h"
#include "mox/AttributeMap.h"
#include "mox/InitialShape.h"
#include "moxx/Geometry.h"
#include "moxx/InitialShape.h"

#include <gtest/gtest.h>

namespace {

using namespace shapetest;

struct Released {
    void operator()(const mox::Object* o) const { o->destroy(); }
};

// The host's 10 x 20 footprint (first edge 10 long), optionally with a 2 x 2 courtyard, through
// mox::InitialShapeBuilder; the root's geometry is what the extension view hands generation.
CoreGeometryRef hostFootprint(bool courtyard) {
    std::unique_ptr<mox::InitialShapeBuilder, Released> builder(mox::InitialShapeBuilder::create());
    const std::vector<double> coords{0, 0, 0, 0, 0, 10, 20, 0, 10, 20, 0, 0, 4, 0, 4, 6, 0, 4, 6, 0, 6, 4, 0, 6};
    const std::vector<std::uint32_t> indices{0, 1, 2, 3, 4, 5, 6, 7};
    const std::uint32_t counts[] = {4, 4};
    const std::uint32_t holes[] = {0, 1, 0xFFFFFFFFu};
    EXPECT_EQ(builder->setGeometry(coords.data(), courtyard ? 24 : 12, indices.data(), courtyard ? 8 : 4, counts,
                                   courtyard ? 2 : 1, courtyard ? holes : nullptr, courtyard ? 3 : 0),
              mox::STATUS_OK);
    mox::AttributeMapBuilder* attributes = mox::AttributeMapBuilder::create();
    std::unique_ptr<const mox::AttributeMap, Released> map(attributes->createAttributeMapAndReset());
    attributes->destroy();
    EXPECT_EQ(builder->setAttributes(L"lot.lbc", L"Lot", 42, L"lot", map.get(), nullptr), mox::STATUS_OK);
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    std::unique_ptr<const mox::InitialShape, Released> shape(builder->createInitialShape(&status));
    EXPECT_EQ(status, mox::STATUS_OK);
    const auto& view = dynamic_cast<const moxx::InitialShape&>(*shape);
    auto geometry = std::dynamic_pointer_cast<GeometryImpl>(view.getGeometry());
    EXPECT_TRUE(geometry);
    CoreGeometryRef core;
    std::wstring warnings;
    geometry->getCoreGeometry(core, &warnings);
    EXPECT_EQ(warnings, L"");
    return core;
}

TEST(NewUser, HostFootprintBecomesTheRootShape) {
    Shape root;
    root.setGeometry(hostFootprint(false));
    ASSERT_EQ(root.geometry->meshes.size(), 1u);
    ASSERT_EQ(root.geometry->meshes[0]->faces.size(), 1u);
    root.initFromLot();
    expectNear(root.scopeSize, {10, 0, 20}, 1e-5f);
    expectNear(root.scopeTranslation, {0, 0, -20}, 1e-5f);
    EXPECT_EQ(root.pivotPosition, V3());
    expectNear(objectPositions(root)[2], {20, 0, 10}, 1e-4f);
}

TEST(NewUser, FootprintWithACourtyardIsAlignedAndStaysInPlace) {
    Shape root;
    root.setGeometry(hostFootprint(true));
    ASSERT_EQ(root.geometry->meshes[0]->faces.size(), 2u);
    const Mesh::VertexList original = root.geometry->meshes[0]->vertices;
    // Not a single face: the root is aligned to its geometry as the derivation set-up does it.
    ASSERT_TRUE(root.alignScopeToGeometry(1, 0, 0, 0, Matrix<float>(), false));
    const std::vector<V3> placed = objectPositions(root);
    ASSERT_EQ(placed.size(), original.size());
    for (std::size_t i = 0; i < placed.size(); ++i)
        expectNear(placed[i], original[i], 1e-4f);
    expectNear(root.scopeSize, {10, 0, 20}, 1e-5f);
    expectNear(axisOf(root.pivotOrientation, 1), {0, 1, 0}, 1e-6f);
}

TEST(NewUser, PiecesOfTheBuiltinCubeCarryTrimPlanes) {
    Shape root;
    root.scopeSize = {4, 3, 2};
    const Mesh& cube = *root.geometry->meshes[0];
    // The pieces are cut from the cube in the parent's scope placement, so pass the cube as it
    // sits in the scope.
    const auto inputs = trimPlaneInputsOf(std::make_unique<Mesh>(cube, root.getSizeMatrix()), 0.5);
    const Mesh& scaled = *inputs->meshes[0];
    double area = 0.0;
    for (std::size_t f = 0; f < scaled.faces.size(); ++f) {
        std::unique_ptr<Shape> piece = root.polyToShape(scaled, scaled.faces[f], f, inputs);
        ASSERT_TRUE(piece);
        EXPECT_EQ(piece->trimPlanes.size(), 4u);
        EXPECT_EQ(piece->geometry->name, "from component split");
        area += piece->scopeSize.x * piece->scopeSize.y;
    }
    EXPECT_NEAR(area, 2 * (4 * 3 + 3 * 2 + 4 * 2), 1e-4);
}

} // namespace

// An initial shape whose generation failed, added as itself.
#include "PreparatorFixture.h"

#include "mox/AttributeMap.h"
#include "mox/InitialShape.h"
#include "moxx/Geometry.h"
#include "moxx/InitialShape.h"
#include "moxx/MOXUtils.h"
#include "moxx/Mesh.h"

#include <gtest/gtest.h>

using namespace encodeprep;

// Adds a four-cornered footprint to the preparator directly, without a shape tree, and checks the
// one record that fetch returns. The footprint lies away from the origin, so the bounding boxes
// before and after the fetch show whether its position is kept.
TEST(EncodePreparatorInitialShape, IndexThreeGivesThePseudoIdNoneRuleAndTheFootprintInPlace) {
    moxx::MOXUtils::ObjectPtr<mox::InitialShapeBuilder> builder(mox::InitialShapeBuilder::create());
    moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> none(mox::AttributeMapBuilder::create());
    moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> empty(none->createAttributeMap());
    builder->setAttributes(L"r", L"", 0, L"parcel", empty.get(), nullptr);
    const double vertices[] = {10, 0, 20, 10, 0, 30, 20, 0, 30, 20, 0, 20};
    // The counts passed to setGeometry are array lengths: 12 coordinates for 4 corners, 4 indices
    // and 1 face, with no holes.
    const std::uint32_t indices[] = {0, 1, 2, 3};
    const std::uint32_t counts[] = {4};
    builder->setGeometry(vertices, 12, indices, 4, counts, 1, nullptr, 0);
    moxx::MOXUtils::ObjectPtr<const mox::InitialShape> shape(builder->createInitialShape());
    // The builder returns the public interface, while add needs the implementation type, so the
    // cast is checked before use.
    const auto* initial = dynamic_cast<const moxx::InitialShape*>(shape.get());
    ASSERT_NE(initial, nullptr);

    Preparator p;
    // The index 3 is the caller's own number and must come back unchanged in the record, although
    // only one shape is added.
    p.handle->add(nullptr, initial, 3);
    moxx::BoundingBox box;
    p.handle->computeBoundingBox(box);
    EXPECT_NEAR(box.getMin()[0], 10.0, 1e-5);
    EXPECT_NEAR(box.getMax()[2], 30.0, 1e-5);

    const auto out = p.fetch(moxx::EncodePreparator::PreparationFlags());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].getShapeId(), 4294967291u);
    EXPECT_EQ(out[0].getShapeName(), L"<none>");
    EXPECT_EQ(out[0].getInitialShapeName(), L"parcel");
    EXPECT_EQ(out[0].getInitialShapeIndex(), 3u);
    EXPECT_FALSE(out[0].getReports());
    // The footprint's own material: the default material's name.
    ASSERT_EQ(out[0].getMaterials().size(), 1u);
    EXPECT_EQ(out[0].getMaterials()[0]->getString(L"name"), materialName(MaterialImpl().getValues()));
    const moxx::BoundingBox& placed = out[0].getGeometry()->getBoundingBox();
    EXPECT_NEAR(placed.getMin()[0], 10.0, 1e-5);
    EXPECT_NEAR(placed.getMax()[0], 20.0, 1e-5);
    EXPECT_NEAR(placed.getMin()[2], 20.0, 1e-5);
}

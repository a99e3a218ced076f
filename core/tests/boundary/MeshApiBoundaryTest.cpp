// Decoders of extension libraries build meshes through the exported extension API alone; this
// program links the shipped core library.

#include "moxx/MaterialBuilder.h"
#include "moxx/Mesh.h"
#include "moxx/MeshBuilder.h"
#include "moxx/MeshUtils.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(MeshApiBoundary, BuildReadAndRebuildAMesh) {
    moxx::MeshBuilder builder;
    builder.setName(L"quad");
    std::vector<double> coords{0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    // A 4 x 4 matrix stored by columns: the ones at 0, 5, 10 and 15 form the identity and index 14
    // is the shift along z. The flat quad therefore moves from z = 0 to z = 2, which the bounding
    // box shows.
    std::vector<double> moveUp(16, 0.0);
    moveUp[0] = moveUp[5] = moveUp[10] = moveUp[15] = 1.0;
    moveUp[14] = 2.0;
    moxx::MeshUtils::transformCoords(coords, moveUp);
    builder.addVertexCoords(coords);
    builder.addFace({0, 1, 2, 3}, {}, 0, {}, {});
    std::wstring report;
    std::shared_ptr<moxx::Mesh> mesh = builder.createSharedAndReset(&report);
    EXPECT_EQ(report, L"MOXX mesh cleanup: mesh has no material, adding default material");
    EXPECT_EQ(mesh->getName(), L"quad");
    EXPECT_EQ(mesh->getBoundingBox().getMinMax(), (std::vector<double>{0, 0, 2, 1, 1, 2}));
    EXPECT_EQ(mesh->getFaceVertexCount(0), 4u);
    EXPECT_THROW(mesh->getUVCoords(0), std::range_error);

    moxx::MeshBuilder again(*mesh);
    // The rebuilt mesh already brings the default material added by the cleanup, so one more makes
    // two.
    again.addMaterial(moxx::MaterialBuilder().createSharedAndReset());
    EXPECT_EQ(again.createShared()->getMaterials().size(), 2u);
}

} // namespace

// "rectify": straightens the edges of each mesh of a scope-space copy and keeps the copy whether or
// not anything moved, so the scope is always refitted.
#include "vm/Processor.h"

#include "shape/Shape.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"
#include "util/mesh/MeshConnectivity.h"
#include "util/poly2d/rectify/Rectify.h"

#include <memory>
#include <stdexcept>

void Processor::rectify(double angle) {
    if (!(angle > 0.0))
        return;
    if (shapeStack.empty())
        throw std::runtime_error("SPU: rectify without a current shape");
    Shape& shape = *shapeStack.back();
    util::Matrix<float> toScope;
    util::Matrix<float>::multiply(toScope, shape.getSizeMatrix(), shape.geometry->getGeometryToScopeTrafo());
    auto copy = std::make_unique<CoreGeometry>(*shape.geometry, toScope);
    for (auto& mesh : copy->meshes) {
        if (mesh->faces.empty())
            continue;
        {
            const util::MeshConnectivity connectivity(*mesh);
            util::rectifyVertices(mesh->vertices, mesh->faces, connectivity, static_cast<float>(angle));
        }
        mesh->updateFaceNormals();
        mesh->invalidateCaches();
        std::uint64_t illegalEntries = 0, removedHoles = 0, invertedHoles = 0;
        mesh->repairHoles(illegalEntries, removedHoles, invertedHoles, true);
    }
    shape.setGeometry(CoreGeometryRef(copy.release()));
    shape.adaptScopeToGeometry();
}

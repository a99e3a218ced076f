/*
 * Converts the initial shape's meshes into one core geometry, gives it to a new Shape and chooses
 * the scope set-up from the resulting mesh and face counts.
 */
#include "vm/RootShape.h"

#include "core/moxx/geometry/MeshConversion.h"
#include "mox/Status.h"
#include "moxx/Geometry.h"
#include "moxx/InitialShape.h"
#include "moxx/StatusException.h"
#include "shape/Shape.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"

std::unique_ptr<Shape> createRootShape(const moxx::InitialShape& initialShape, double offset[3], std::wstring& warnings,
                                       std::vector<std::uint32_t>* edgeIndexMap) {
    const std::shared_ptr<moxx::Geometry> geometry = initialShape.getGeometry();
    // Thrown before the conversion, so offset, warnings and edgeIndexMap are still untouched.
    if (!geometry)
        throw moxx::StatusException(mox::STATUS_NO_INITIAL_SHAPE, "initial shape without geometry");
    CoreGeometryRef converted;
    convertMeshesToCoreGeometry(converted, L"", geometry->getMeshes(), offset, &warnings, edgeIndexMap);
    auto root = std::make_unique<Shape>();
    root->setGeometry(converted);
    // The root alone holds the geometry: a lot can become its footprint in place.
    converted.reset(nullptr);
    // The counts are those after conversion. Two meshes of one face each are no lot and take the
    // scope alignment.
    const CoreGeometry& core = *root->geometry.get();
    if (core.meshes.size() == 1 && core.meshes[0]->faces.size() == 1)
        root->initFromLot();
    else
        root->alignScopeToGeometry(1, 0, 0, 0, util::Matrix<float>(), false);
    return root;
}

#include "shape/Shape.h"

#include "util/BasicCubeMesh.h"
#include "util/CoreGeometry.h"

namespace {

// The unit cube, until the builtin asset table hands out its "cube" geometry object.
CoreGeometry* makeDefaultGeometry() {
    const util::UnitCubeTemplate& cube = util::unitCubeTemplate();
    return new CoreGeometry("builtin:cube", std::make_unique<util::Mesh>("builtin:cube", cube.vertices, cube.faces));
}

} // namespace

CoreGeometry* Shape::getDefaultGeometry() {
    // One reference held for the life of the process, so no shape ever releases the last one.
    static CoreGeometryRef* const holder = new CoreGeometryRef(makeDefaultGeometry());
    return holder->get();
}

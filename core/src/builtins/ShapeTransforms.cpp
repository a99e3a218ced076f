// Scope and pivot builtins of the current shape (the top of the shape stack).
#include "vm/Processor.h"

#include "shape/Shape.h"
#include "util/mesh/CoreGeometry.h"
#include "util/math/NumberConversions.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace {

// True when some mesh of the geometry has a face, an edge or a point.
bool hasPolygons(const CoreGeometry& geometry) {
    for (const auto& mesh : geometry.meshes)
        if (!mesh->faces.empty() || !mesh->edges.empty() || !mesh->points.empty())
            return true;
    return false;
}

} // namespace

void Processor::setPivot(std::int32_t axisMapSelector, double corner) {
    if (shapeStack.empty())
        throw std::runtime_error("SPU: setPivot without a current shape");
    Shape& shape = *shapeStack.back();
    if (!hasPolygons(*shape.geometry.get())) {
        addWarning(L"Processor::setPivot(): empty mesh encountered, aborting execution.");
        return;
    }
    // Selector values xyz, yzx, zxy are the axis maps 1, 2, 3 (anything else
    // counts as zxy).
    const int axisMap = axisMapSelector == 0 ? 1 : axisMapSelector == 1 ? 2 : 3;
    // The corner rounds to the nearest integer, halves to even.
    shape.setPivot(axisMap, vm::d2i(std::nearbyint(corner)));
}

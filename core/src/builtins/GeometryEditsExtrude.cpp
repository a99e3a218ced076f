// The extrude builtins: the current shape's faces become solids along a world axis, their
// normals or to a flat top.
#include "vm/Processor.h"

#include "shape/Shape.h"
#include "util/mesh/CoreGeometry.h"
#include "util/math/Matrix.h"
#include "vm/DerivationContext.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

// Mode of Shape::extrude for an AxisWorld value: the scope-named x, y and z extrude along the
// world axes like their world twins; values past the table extrude along the face normals.
unsigned int extrusionMode(std::int32_t axisWorld) {
    switch (axisWorld) {
    case 0: // world.x
    case 3: // x
        return 0;
    case 1: // world.y
    case 4: // y
    case 6: // world.up
        return 1;
    case 7: // world.up.flatTop
        return 2;
    case 2: // world.z
    case 5: // z
        return 3;
    case 9: // vertex.normal
        return 5;
    default: // face.normal
        return 4;
    }
}

void extrudeCurrent(Processor& processor, double distance, const util::Matrix<float>& world, unsigned int mode) {
    if (processor.shapeStack.empty())
        throw std::runtime_error("SPU: extrude without a current shape");
    Shape& shape = *processor.shapeStack.back();
    if (!shape.hasGeometryElements()) {
        processor.addWarning(L"Processor::extrude(): empty mesh encountered, aborting execution.");
        return;
    }
    std::wstring error;
    if (!shape.extrude(static_cast<float>(distance), world, &error, mode))
        processor.addError(L"Extrude failed : " + error);
}

} // namespace

void Processor::extrude(double distance) {
    extrudeCurrent(*this, distance, util::Matrix<float>(), 4);
}

void Processor::extrude(std::int32_t axisWorld, double distance) {
    extrudeCurrent(*this, distance, derivationContext->initialShapeRotationMatrix, extrusionMode(axisWorld));
}

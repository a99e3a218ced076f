// The builtins that set, soften or reverse the normals of the current shape's geometry.
#include "vm/Processor.h"

#include "shape/Shape.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"
#include "vm/DerivationContext.h"

#include <stdexcept>
#include <string>

namespace {

// Gives the builtins below one shared check, so that an empty stack ends in an exception rather
// than an invalid access.
Shape& currentShape(Processor& processor, const char* builtin) {
    if (processor.shapeStack.empty())
        throw std::runtime_error(std::string("SPU: ") + builtin + " without a current shape");
    return *processor.shapeStack.back();
}

} // namespace

void Processor::reverseNormals() {
    currentShape(*this, "reverseNormals").invertFaces();
}

void Processor::softenNormals(double angle) {
    currentShape(*this, "softenNormals").softenNormals(angle);
}

void Processor::setNormals(std::int32_t mode) {
    Shape& shape = currentShape(*this, "setNormals");
    switch (mode) {
    case 0: // hard: faces keep their face normals only
        // Other shapes may hold the same geometry, and the meshes are edited in place. Without
        // this step their normals would change too.
        CoreGeometry::makeUnique(shape.geometry);
        for (auto& mesh : shape.geometry->meshes)
            mesh->removeAllVertexNormals();
        break;
    case 1: // soft
        // The fixed modes use the same path as softenNormals: 180 degrees is the largest angle two
        // normals can enclose, and auto passes 30.
        shape.softenNormals(180.0);
        break;
    case 2: // auto
        shape.softenNormals(30.0);
        break;
    case 3: { // conform: outwards as seen in world orientation
        util::Matrix<float> placement, world;
        // Chains geometry to scope, then pivot, then world rotation. The two matrices take turns
        // as the target, so no product overwrites its own operand. The initial shape's origin is
        // left out, as a shift does not alter orientation.
        util::Matrix<float>::multiply(placement, shape.getScopeMatrix(), shape.geometry->getGeometryToScopeTrafo());
        util::Matrix<float>::multiply(world, shape.getPivotMatrix(), placement);
        util::Matrix<float>::multiply(placement, derivationContext->initialShapeRotationMatrix, world);
        CoreGeometry::makeUnique(shape.geometry);
        for (auto& mesh : shape.geometry->meshes)
            mesh->conformOrientation(placement);
        break;
    }
    // Other modes change nothing and make no copy.
    default:
        break;
    }
}

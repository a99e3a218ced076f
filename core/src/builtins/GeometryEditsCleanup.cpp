// The builtins that clean up, simplify, reset or free of holes the current shape's geometry.
// Clean-up and simplification work on a copy in scope space, so tolerances are scope units.
#include "vm/Processor.h"

#include "shape/Shape.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"
#include "vm/DerivationContext.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace {

// The builtin's name goes into the exception text. The returned reference is valid only as long as
// the shape stays on the stack.
Shape& currentShape(Processor& processor, const char* builtin) {
    if (processor.shapeStack.empty())
        throw std::runtime_error(std::string("SPU: ") + builtin + " without a current shape");
    return *processor.shapeStack.back();
}

// [0, 1] in single precision; NaN, which only an unchecked float reaches, counts as 0.
float unitFraction(double value) {
    // Needs its own test because std::clamp passes NaN through: both of its comparisons are false
    // for it.
    if (std::isnan(value))
        return 0.f;
    return static_cast<float>(std::clamp(value, 0.0, 1.0));
}

} // namespace

void Processor::cleanupGeometry(std::int32_t selector, double tolerance) {
    Shape& shape = currentShape(*this, "cleanupGeometry");
    // A result of -1 reports an error, and only 1 refits the scope. With any other result the
    // scope stays as it is.
    switch (CoreGeometry::cleanup(shape.geometry, shape.getSizeMatrix(), selector, unitFraction(tolerance))) {
    case -1:
        addError(L"Whole geometry deleted, ignoring operation (keeping original geometry).");
        break;
    case 1:
        shape.adaptScopeToGeometry();
        break;
    default:
        break;
    }
}

void Processor::reduceGeometry(double fraction) {
    Shape& shape = currentShape(*this, "reduceGeometry");
    util::Matrix<float> toScope;
    util::Matrix<float>::multiply(toScope, shape.getSizeMatrix(), shape.geometry->getGeometryToScopeTrafo());
    auto copy = std::make_unique<CoreGeometry>(*shape.geometry, toScope);
    // On a result of 0 the copy is discarded, and the shape keeps both its geometry and its scope.
    if (copy->reduce(unitFraction(fraction)) == 0)
        return;
    shape.setGeometry(CoreGeometryRef(copy.release()));
    // Must follow setGeometry, because the scope is fitted to the geometry the shape holds at this
    // point.
    shape.adaptScopeToGeometry();
}

// Scope and pivot are restored together with the geometry, since the root's geometry is placed
// through them. Whatever is not assigned here, the shape keeps.
void Processor::resetGeometry() {
    Shape& shape = currentShape(*this, "resetGeometry");
    const Shape& root = *derivationContext->rootShape;
    shape.geometry.assign(root.geometry);
    shape.scopeSize = root.scopeSize;
    shape.scopeTranslation = root.scopeTranslation;
    shape.scopeRotation = root.scopeRotation;
    shape.pivotPosition = root.pivotPosition;
    shape.pivotOrientation = root.pivotOrientation;
    shape.trimPlanes.clear();
}

void Processor::deleteHoles() {
    Shape& shape = currentShape(*this, "deleteHoles");
    const auto& meshes = shape.geometry->meshes;
    // Returns before copying when no mesh has a hole, so the shape goes on using its present
    // geometry object.
    if (std::none_of(meshes.begin(), meshes.end(), [](const auto& m) { return !m->holes.empty(); }))
        return;
    // The holes are removed from a copy, so other holders of the same geometry keep theirs. The
    // scope is not refitted afterwards.
    auto copy = std::make_unique<CoreGeometry>(*shape.geometry);
    for (auto& mesh : copy->meshes)
        mesh->removeHoles();
    shape.setGeometry(CoreGeometryRef(copy.release()));
}

// Scope and pivot builtins of the current shape (the top of the shape stack).
#include "vm/Processor.h"

#include "builtins/transforms/ProjectionTileSize.h"
#include "moxx/LogFormatter.h"
#include "shape/Shape.h"
#include "util/math/NumberConversions.h"
#include "util/mesh/CoreGeometry.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

using util::Matrix;
using util::Vector3;

namespace {

Shape& currentShape(std::deque<std::unique_ptr<Shape>>& stack, const char* builtin) {
    if (stack.empty())
        throw std::runtime_error(std::string("SPU: ") + builtin + " without a current shape");
    return *stack.back();
}

// True when some mesh of the geometry has a face, an edge or a point.
bool hasPolygons(const CoreGeometry& geometry) {
    for (const auto& mesh : geometry.meshes)
        if (!mesh->faces.empty() || !mesh->edges.empty() || !mesh->points.empty())
            return true;
    return false;
}

// The three sizes of a "t" or "s" call, all from the scope as it is, in single precision.
Vector3<float> tileSizes(const Shape& shape, std::int32_t kx, double x, std::int32_t ky, double y, std::int32_t kz,
                         double z) {
    return {static_cast<float>(projectionTileSize(0, shape, kx, x)),
            static_cast<float>(projectionTileSize(1, shape, ky, y)),
            static_cast<float>(projectionTileSize(2, shape, kz, z))};
}

Vector3<float> objectCentre(const Shape& shape) {
    return shape.getPivotScopeMatrix().transformPoint({0.5f, 0.5f, 0.5f});
}

// The axes an AxesSelector names (x 0, xy 1, xyz 2, xz 3, y 4, yz 5, z 6).
Vector3<float> selectorMask(std::int32_t selector) {
    switch (selector) {
    case 0: return {1.f, 0.f, 0.f};
    case 1: return {1.f, 1.f, 0.f};
    case 3: return {1.f, 0.f, 1.f};
    case 4: return {0.f, 1.f, 0.f};
    case 5: return {0.f, 1.f, 1.f};
    case 6: return {0.f, 0.f, 1.f};
    default: return {1.f, 1.f, 1.f};
    }
}

double eulerAngleDifference(const Vector3<float>& first, const Vector3<float>& second, std::int32_t coordinate) {
    const Vector3<float> a = Matrix<float>::makeRotation(first).toEulerAngles();
    const Vector3<float> b = Matrix<float>::makeRotation(second).toEulerAngles();
    // The same rotation written five ways; the nearest to a wins, the earlier on a tie.
    const Vector3<float> candidates[5] = {b,
                                          {b.x + 180.f, 180.f - b.y, b.z + 180.f},
                                          {b.x - 180.f, -180.f - b.y, b.z - 180.f},
                                          {b.x - 360.f, b.y, b.z},
                                          {b.x, b.y, b.z - 360.f}};
    float best = std::numeric_limits<float>::max();
    Vector3<float> difference(0.f, 0.f, 0.f);
    for (const Vector3<float>& c : candidates) {
        const Vector3<float> d = c - a;
        const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (distance < best) {
            best = distance;
            difference = d;
        }
    }
    return static_cast<double>(difference[coordinate == 1 ? 1 : coordinate == 2 ? 2 : 0]);
}

} // namespace

void Processor::t(std::int32_t kx, double x, std::int32_t ky, double y, std::int32_t kz, double z) {
    Shape& shape = currentShape(shapeStack, "t");
    shape.translateLocal(tileSizes(shape, kx, x, ky, y, kz, z));
}

void Processor::s(std::int32_t kx, double x, std::int32_t ky, double y, std::int32_t kz, double z) {
    Shape& shape = currentShape(shapeStack, "s");
    shape.scopeSize = tileSizes(shape, kx, x, ky, y, kz, z);
}

void Processor::r(double x, double y, double z) {
    Shape& shape = currentShape(shapeStack, "r");
    // Euler angles add up; the turn is not composed with the current one.
    shape.scopeRotation += Vector3<float>(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

void Processor::r(std::int32_t centerSelector, double x, double y, double z) {
    if (centerSelector != 1) {
        Shape& shape = currentShape(shapeStack, "r");
        const Vector3<float> c = shape.getScopeMatrix().transformPoint({0.5f, 0.5f, 0.5f});
        const Matrix<float> turn =
            Matrix<float>::makeRotation(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
        shape.scopeTranslation = c + turn.transformDirection(shape.scopeTranslation - c);
    }
    r(x, y, z);
}

void Processor::rotateScope(double x, double y, double z) {
    currentShape(shapeStack, "rotateScope")
        .rotateScope(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

void Processor::center(std::int32_t selector) {
    Shape& shape = currentShape(shapeStack, "center");
    const Shape* previous = shapeStack.size() >= 2 ? shapeStack[shapeStack.size() - 2].get() : predecessorShape;
    if (previous == nullptr)
        throw std::runtime_error("SPU: center without a previous shape");
    if (selector < 0 || selector > 6)
        moxx::LogWarning("Rule '%s' : Unknown center selector.") % getCurrentRuleName();
    const Vector3<float> w = objectCentre(*previous) - objectCentre(shape);
    Matrix<float> frame = shape.getPivotMatrix();
    frame *= shape.getScopePlacement();
    Matrix<float> inverse;
    frame.invert(inverse);
    const Vector3<float> local = inverse.transformDirection(w);
    const Vector3<float> mask = selectorMask(selector);
    shape.translateLocal({local.x * mask.x, local.y * mask.y, local.z * mask.z});
}

void Processor::mirror(bool x, bool y, bool z) {
    Shape& shape = currentShape(shapeStack, "mirror");
    CoreGeometry::mirror(shape.geometry, x, y, z);
    // An odd number of mirrored axes turns the faces inside out: reverse them back.
    if ((int(x) + int(y) + int(z)) % 2 == 1)
        CoreGeometry::invertFaces(shape.geometry);
}

void Processor::mirrorScope(bool x, bool y, bool z) {
    currentShape(shapeStack, "mirrorScope").mirrorScope(x, y, z);
}

double Processor::eulerAngleDiff(double x1, double y1, double z1, double x2, double y2, double z2,
                                 std::int32_t coordinate) {
    const auto f = [](double v) { return static_cast<float>(v); };
    return eulerAngleDifference({f(x1), f(y1), f(z1)}, {f(x2), f(y2), f(z2)}, coordinate);
}

void Processor::trim() {
    currentShape(shapeStack, "trim").trim();
}

void Processor::setPivot(std::int32_t axisMapSelector, double corner) {
    Shape& shape = currentShape(shapeStack, "setPivot");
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

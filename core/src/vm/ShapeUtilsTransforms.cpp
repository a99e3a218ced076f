/*
 * Composes the matrices that carry a shape's geometry, pivot or initial-shape coordinates to world
 * space, and measures the world box with the first of them. Each factor is multiplied on the
 * right, so the factor added last acts on a point first. Results leave as 16 doubles in column
 * order with the translation at 12 to 14, the layout transformPoint reads.
 */
#include "moxx/LogFormatter.h"
#include "moxx/ShapeUtils.h"
#include "util/math/RotationMatrix.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"
#include "vm/ShapePlacement.h"

#include <limits>

namespace {

using util::Matrix;
using util::Vector3;

template <typename T> bool isRotated(const Vector3<T>& angles) {
    return angles.x != 0 || angles.y != 0 || angles.z != 0;
}

Matrix<double> widened(const Matrix<float>& m) {
    Matrix<double> out;
    for (int i = 0; i < 16; ++i)
        out.m[i] = m.m[i];
    return out;
}

// T(position) * R(angles), the rotation only when some angle is not 0.
Matrix<double> placed(const Vector3<double>& position, const Vector3<double>& angles) {
    Matrix<double> m;
    m.translate(position);
    if (isRotated(angles)) {
        Matrix<double> r;
        util::createRotationMatrix(r, angles.x, angles.y, angles.z);
        Matrix<double>::multiply(m, m, r);
    }
    return m;
}

Vector3<double> widened(const Vector3<float>& v) {
    return {v.x, v.y, v.z};
}

// A flat scope still gives an invertible matrix.
double clampedSize(float s) {
    // The sign survives the clamp, so a mirrored scope stays mirrored: -3e-6 becomes -1e-5, while
    // 0 becomes +1e-5.
    if (s >= 0.f && s < 1e-5f)
        return 1e-5f;
    if (s < 0.f && s > -1e-5f)
        return -1e-5f;
    return s;
}

void store(const Matrix<double>& m, std::vector<double>& out) {
    out.assign(m.m, m.m + 16);
}

// Takes the rotation from the stored single-precision matrix, whereas geometryToWorld rebuilds it
// from the angles in double. Both fields must describe the same rotation, or the two transforms
// disagree.
Matrix<double> objectToWorld(const ShapePlacement& shape) {
    Matrix<double> m;
    m.translate(shape.originPosition);
    Matrix<double>::multiply(m, m, widened(shape.originRotation));
    return m;
}

Matrix<double> geometryToWorld(const ShapePlacement& shape) {
    Matrix<double> m = placed(shape.originPosition, widened(shape.originOrientation));
    Matrix<double>::multiply(m, m, placed(widened(shape.pivotPosition), widened(shape.pivotOrientation)));
    Matrix<double>::multiply(m, m, placed(widened(shape.scopeTranslation), widened(shape.scopeRotation)));
    Matrix<double> scale;
    for (int a = 0; a < 3; ++a)
        scale(a, a) = clampedSize(shape.scopeSize[a]);
    // The scale comes after the scope's rotation in the product, so it stretches along the scope's
    // own axes: with size 4 in x, a scope coordinate of 0.5 lands at 2 before it is rotated.
    Matrix<double>::multiply(m, m, scale);
    if (shape.geometry.get() != nullptr)
        Matrix<double>::multiply(m, m, widened(shape.geometry->getGeometryToScopeTrafo()));
    return m;
}

} // namespace

namespace ShapeUtilsValues {

void getObjectToWorldTrafo(const ShapePlacement& shape, std::vector<double>& out) {
    store(objectToWorld(shape), out);
}

void getPivotToWorldTrafo(const ShapePlacement& shape, std::vector<double>& out) {
    // Composed wholly in float and widened afterwards; building it with placed() would change the
    // low digits of the result.
    Matrix<float> pivot;
    pivot.translate(shape.pivotPosition);
    if (isRotated(shape.pivotOrientation)) {
        Matrix<float> r;
        util::createRotationMatrixF(r, shape.pivotOrientation.x, shape.pivotOrientation.y, shape.pivotOrientation.z);
        Matrix<float>::multiply(pivot, pivot, r);
    }
    Matrix<double> m = objectToWorld(shape);
    Matrix<double>::multiply(m, m, widened(pivot));
    store(m, out);
}

void getGeometryToWorldTrafo(const ShapePlacement& shape, std::vector<double>& out) {
    store(geometryToWorld(shape), out);
}

void getBoundingBoxWorld(const ShapePlacement& shape, std::vector<double>& out) {
    const double big = std::numeric_limits<double>::max();
    // The inverted start lets the first vertex replace all six values, and it is what the caller
    // gets when there is no geometry or no vertex.
    out.assign({big, big, big, -big, -big, -big});
    if (shape.geometry.get() == nullptr)
        return;
    const Matrix<double> m = geometryToWorld(shape);
    for (const auto& mesh : shape.geometry->meshes) {
        if (mesh->vertices.empty()) {
            moxx::LogWarning("ShapeUtils::getBoundingBoxWorld() : mesh with no vertices encountered, ignoring.");
            continue;
        }
        for (const auto& v : mesh->vertices) {
            // Each vertex is transformed by itself, because under a rotation the transformed
            // corners of a local box could enclose more than the mesh does.
            const Vector3<double> p = m.transformPoint(widened(v));
            for (int a = 0; a < 3; ++a) {
                // Two separate tests, not an else: a single vertex at (1, 2, 3) must set both ends
                // and give 1, 2, 3, 1, 2, 3.
                if (p[a] < out[a])
                    out[a] = p[a];
                if (p[a] > out[3 + a])
                    out[3 + a] = p[a];
            }
        }
    }
}

} // namespace ShapeUtilsValues

namespace moxx::ShapeUtils {

// The input is copied before anything is written, so in and out may be the same array. The matrix
// needs at least 15 values; its bottom row is ignored and there is no perspective divide.
void transformPoint(const std::vector<double>& m, const double* in, double* out) {
    const double x = in[0], y = in[1], z = in[2];
    for (int i = 0; i < 3; ++i)
        out[i] = m[i] * x + m[4 + i] * y + m[8 + i] * z + m[12 + i];
}

} // namespace moxx::ShapeUtils

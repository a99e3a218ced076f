// Edits of the scope that keep the geometry where it is in object space: fitting the scope to
// the geometry, rotating and mirroring it, re-expressing trim planes after a pivot change and
// re-seating pivot and scope in a new rotation.
#include "shape/Shape.h"

#include "util/math/AxisFrames.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"

using util::Matrix;
using util::Vector3;

void Shape::setGeometry(const CoreGeometryRef& newGeometry) {
    geometry = newGeometry;
}

bool Shape::hasGeometryElements() const {
    for (const auto& mesh : geometry->meshes)
        if (!mesh->isEmpty())
            return true;
    return false;
}

// Builds a new geometry instead of editing the current one, so other holders of the old reference
// do not see the change.
void Shape::replaceGeometryTransformed(const Matrix<float>& m) {
    setGeometry(CoreGeometryRef(new CoreGeometry(*geometry, m)));
}

// Expects geometry coordinates along the scope's axes, unscaled and relative to its origin. A box
// from 2 to 5 on x gives size 3 and moves the origin by 2 along the scope's x axis.
void Shape::adaptScopeToGeometry() {
    const util::AABB<float> box = geometry->getBoundingBox();
    scopeSize = box.max - box.min;
    translateLocal(box.min);
    CoreGeometry::setFitBox(geometry, {1.f, 1.f, 1.f}, {0.f, 0.f, 0.f});
}

void Shape::rotateScope(float dx, float dy, float dz) {
    // Taken before the angles change: x records where the geometry lies now.
    Matrix<float> x = getScopeMatrix();
    x *= geometry->getGeometryToScopeTrafo();
    scopeRotation += Vector3<float>(dx, dy, dz);
    // Without geometry only the angles change; translation and size stay.
    if (!hasGeometryElements())
        return;
    Matrix<float> r;
    r.rotate(scopeRotation);
    // r is a rotation: its transpose undoes it.
    Matrix<float> m;
    Matrix<float>::multiply(m, util::transposedRotation(r), x);
    replaceGeometryTransformed(m);
    // The old translation is already part of m; left in place, it would count twice once the box
    // minimum is added.
    scopeTranslation = {0.f, 0.f, 0.f};
    adaptScopeToGeometry();
}

void Shape::mirrorScope(bool mx, bool my, bool mz) {
    const bool defaultFit = geometry->hasDefaultFitBox();
    const Vector3<float> fitSize = geometry->fitSize;
    Vector3<float> fitOffset = geometry->fitOffset;
    const bool flagged[3] = {mx, my, mz};
    Vector3<float> delta(0.f, 0.f, 0.f);
    for (int a = 0; a < 3; ++a) {
        if (!flagged[a])
            continue;
        // Read before the sign flips: a size of 4 moves the origin by 4 and becomes -4, so the
        // scope covers the same span.
        delta[a] = scopeSize[a];
        scopeSize[a] = -scopeSize[a];
        // The margins at the two ends swap: offset 0.2 with size 0.5 becomes offset 0.3.
        if (!defaultFit)
            fitOffset[a] = 1.f - fitOffset[a] - fitSize[a];
    }
    // The origin moves to the far side of the box along each mirrored axis.
    translateLocal(delta);
    CoreGeometry::mirror(geometry, mx, my, mz);
    if (!defaultFit)
        CoreGeometry::setFitBox(geometry, fitSize, fitOffset);
}

// Call it after the pivot fields have changed, with the pivot matrix from before; planes go out
// through the old pivot and back in through the new one.
void Shape::transformTrimPlanes(const Matrix<float>& oldPivotMatrix) {
    if (trimPlanes.knownEmpty())
        return;
    Matrix<float> inverse;
    getPivotMatrix().invert(inverse);
    Matrix<float> t;
    Matrix<float>::multiply(t, inverse, oldPivotMatrix);
    trimPlanes = trimPlanes.movedBy(t);
}

// x takes the geometry through the old scope and pivot, and rnAngles must describe the same
// rotation as rn. The result has an unrotated scope at the pivot's origin.
void Shape::reseat(const Matrix<float>& rn, const Vector3<float>& rnAngles, const Matrix<float>& pOld,
                   const Matrix<float>& x, bool alwaysWithGeometry) {
    Matrix<float> rnInverse;
    rn.invert(rnInverse);
    if (alwaysWithGeometry || hasGeometryElements()) {
        Matrix<float> m;
        Matrix<float>::multiply(m, rnInverse, x);
        replaceGeometryTransformed(m);
        scopeTranslation = {0.f, 0.f, 0.f};
        scopeRotation = {0.f, 0.f, 0.f};
        adaptScopeToGeometry();
    } else {
        // With nothing to measure, only the scope's origin is carried over and its size becomes
        // zero.
        Matrix<float> m;
        Matrix<float>::multiply(m, rnInverse, pOld);
        m *= getScopePlacement();
        scopeTranslation = {m[12], m[13], m[14]};
        scopeRotation = {0.f, 0.f, 0.f};
        scopeSize = {0.f, 0.f, 0.f};
    }
    // The scope origin, so far in the new axes, is turned back by rn to become the pivot position,
    // which must happen before the translation is cleared.
    pivotPosition = rn.transformDirection(scopeTranslation);
    scopeTranslation = {0.f, 0.f, 0.f};
    pivotOrientation = rnAngles;
    transformTrimPlanes(pOld);
}

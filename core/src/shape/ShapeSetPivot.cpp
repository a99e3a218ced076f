// The pivot on a corner of the scope, oriented so that the scope lies in its positive octant,
// with the old scope axes assigned to the new pivot axes by an axis map.
#include "shape/Shape.h"

#include "util/mesh/CoreGeometry.h"
#include "util/math/EulerAngles.h"
#include "util/common/StaticInitGuard.h"

#include <array>
#include <atomic>
#include <cmath>

using util::Matrix;
using util::Mesh;
using util::Vector3;

namespace {

// New axis k is sign[k] times old scope axis oldAxis[k].
struct AxisAssignment {
    int oldAxis[3];
    float sign[3];
};

struct PivotTables {
    Mesh cube;
    Vector3<float> corners[8];
    // By axis map (xyz, yzx, zxy) and corner.
    AxisAssignment axes[3][8];
};

// The old y axis becomes new axis ySlot, pointing into the scope from the corner; old x and z
// fill the other two slots, each pointing inwards, in the one order that keeps the frame
// right-handed.
AxisAssignment assignAxes(int ySlot, const Vector3<float>& corner) {
    float inward[3];
    for (int a = 0; a < 3; ++a)
        inward[a] = corner[a] == 0.f ? 1.f : -1.f;
    const int first = (ySlot + 1) % 3, second = (ySlot + 2) % 3;
    for (int order = 0; order < 2; ++order) {
        AxisAssignment t{};
        t.oldAxis[ySlot] = 1;
        t.oldAxis[first] = order == 0 ? 0 : 2;
        t.oldAxis[second] = order == 0 ? 2 : 0;
        Vector3<float> axis[3];
        for (int k = 0; k < 3; ++k) {
            t.sign[k] = inward[t.oldAxis[k]];
            axis[k][t.oldAxis[k]] = t.sign[k];
        }
        if (Vector3<float>::dot(Vector3<float>::cross(axis[0], axis[1]), axis[2]) > 0.f)
            return t;
    }
    return {}; // unreachable: one of the two orders is right-handed
}

PivotTables buildTables() {
    const Mesh::VertexList vertices{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1},
                                    {0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}};
    const Mesh::PolygonList faces{Mesh::Polygon(Mesh::IndexList{0, 1, 2, 3}),
                                  Mesh::Polygon(Mesh::IndexList{7, 6, 5, 4})};
    PivotTables t{Mesh("tempcubeforsetpivot", vertices, faces), {}, {}};
    // Corners 0 to 3 run round the bottom face, 4 to 7 round the top face backwards.
    const Mesh::IndexList& bottom = t.cube.faces[0].vertexIndices;
    const Mesh::IndexList& top = t.cube.faces[1].vertexIndices;
    for (int c = 0; c < 4; ++c) {
        t.corners[c] = t.cube.vertices[bottom[c]];
        t.corners[4 + c] = t.cube.vertices[top[3 - c]];
    }
    const int ySlots[3] = {1, 2, 0};
    for (int map = 0; map < 3; ++map)
        for (int c = 0; c < 8; ++c)
            t.axes[map][c] = assignAxes(ySlots[map], t.corners[c]);
    return t;
}

} // namespace

void Shape::setPivot(int axisMap, int corner) {
    // The first call builds the tables; concurrent first callers wait until it is done.
    static std::atomic<std::int32_t> word{0};
    util::StaticInitGuard guard(&word);
    static const PivotTables tables = buildTables();

    const int c = ((corner % 8) + 8) % 8;
    const int map = axisMap == 1 ? 0 : (axisMap == 2 ? 1 : 2);
    const AxisAssignment& assignment = tables.axes[map][c];

    const util::AABB<float> box = geometry->getBoundingBox();
    for (int a = 0; a < 3; ++a)
        if (box.max[a] - box.min[a] < 1e-8f)
            scopeSize[a] = 0.f;

    const Matrix<float> pOld = getPivotMatrix();
    Matrix<float> f = pOld;
    f *= getScopePlacement();
    Matrix<float> k = pOld;
    k *= getScopeMatrix();
    pivotPosition = k.transformPoint(tables.corners[c]);
    scopeTranslation = {0.f, 0.f, 0.f};
    scopeRotation = {0.f, 0.f, 0.f};

    Vector3<float> axes[3], sizes;
    for (int n = 0; n < 3; ++n) {
        Vector3<float> unit;
        unit[assignment.oldAxis[n]] = 1.f;
        axes[n] = f.transformDirection(unit) * assignment.sign[n];
        sizes[n] = std::fabs(scopeSize[assignment.oldAxis[n]]);
    }
    scopeSize = sizes;

    if (!geometry->hasDefaultFitBox()) {
        const Vector3<float> fitSize = geometry->fitSize, fitOffset = geometry->fitOffset;
        Vector3<float> newSize, newOffset;
        for (int n = 0; n < 3; ++n) {
            const int old = assignment.oldAxis[n];
            newSize[n] = fitSize[old];
            newOffset[n] = assignment.sign[n] > 0.f ? fitOffset[old] : 1.f - fitOffset[old] - fitSize[old];
        }
        CoreGeometry::setFitBox(geometry, newSize, newOffset);
    }
    pivotOrientation = util::axesToEulerAngles(axes[0], axes[1], axes[2]);

    Matrix<float> inverse;
    getPivotMatrix().invert(inverse);
    Matrix<float> t;
    Matrix<float>::multiply(t, inverse, f);
    t *= geometry->getGeometryToScopeTrafo();
    replaceGeometryTransformed(t);
    transformTrimPlanes(pOld);
}

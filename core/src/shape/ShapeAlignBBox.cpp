// Pivot and scope on the minimum-area rectangle around the geometry in one plane of the scope.
#include "shape/Shape.h"

#include "util/poly2d/ConvexHull2D.h"
#include "util/mesh/CoreGeometry.h"
#include "util/math/EulerAngles.h"
#include "util/mesh/Mesh.h"

#include <cmath>

using util::Matrix;
using util::Vector3;

void Shape::alignScopeToGeometryBBox(int pair) {
    if (pair < 0 || pair > 5)
        return;
    // Normal axis and leading axis of "xy", "yx", "xz", "zx", "yz", "zy".
    static constexpr int NORMAL_AXIS[6] = {2, 2, 1, 1, 0, 0};
    static constexpr int LEADING_AXIS[6] = {0, 1, 0, 2, 1, 2};
    const int a = NORMAL_AXIS[pair], o = (a + 1) % 3, q = (a + 2) % 3, lead = LEADING_AXIS[pair];

    // Every vertex the primary polygons of a mesh use, once per mesh, in scope space without the
    // scope's placement.
    Matrix<float> t = getSizeMatrix();
    t *= geometry->getGeometryToScopeTrafo();
    std::vector<util::Vector2<double>> points;
    for (const auto& mesh : geometry->meshes) {
        std::vector<bool> taken(mesh->vertices.size(), false);
        for (const util::Mesh::Polygon& polygon : mesh->getPrimaryPolygons()) {
            for (std::uint32_t v : polygon.vertexIndices) {
                if (v >= taken.size() || taken[v])
                    continue;
                taken[v] = true;
                const Vector3<float> p = t.transformPoint(mesh->vertices[v]);
                points.emplace_back(p[o], p[q]);
            }
        }
    }
    // Without a vertex there is no rectangle: nothing changes.
    if (points.empty())
        return;

    std::vector<bool> marked;
    const util::Vector2<double> d = util::minAreaRectangleDirection(util::convexHull2D(points, marked));
    float c = static_cast<float>(o == lead ? d.x : -d.y);
    float s = static_cast<float>(o == lead ? d.y : d.x);
    const float k = std::fabs(c) >= 1e-6f ? c : s;
    if (k < 0.f) {
        c = -c;
        s = -s;
    }

    Vector3<float> rows[3];
    rows[o][o] = c;
    rows[o][q] = s;
    rows[q][o] = -s;
    rows[q][q] = c;
    rows[a] = Vector3<float>::cross(rows[o], rows[q]);
    Matrix<float> placement = getPivotMatrix();
    placement *= getScopePlacement();
    const Vector3<float> x = placement.transformDirection(rows[0]);
    const Vector3<float> y = placement.transformDirection(rows[1]);
    const Vector3<float> z = placement.transformDirection(rows[2]);

    // The pivot matrix and object transform from before the pivot moves: re-seating with the
    // pivot position already cleared would move the geometry by the old pivot position.
    const Matrix<float> pOld = getPivotMatrix();
    Matrix<float> objectTransform = getPivotScopeMatrix();
    objectTransform *= geometry->getGeometryToScopeTrafo();
    pivotPosition = {0.f, 0.f, 0.f};
    const Vector3<float> angles = util::axesToEulerAngles(x, y, z);
    Matrix<float> rn;
    rn.rotate(angles);
    reseat(rn, angles, pOld, objectTransform, true);
}

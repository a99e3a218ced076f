/*
 * Sums mesh areas after the geometry-to-scope transform and the size matrix, applied to copies so
 * the shape's own meshes stay unchanged.
 */
#include "shape/Shape.h"

#include "util/mesh/CoreGeometry.h"

double Shape::getArea() const {
    util::Matrix<float> sizing;
    util::Matrix<float>::multiply(sizing, getSizeMatrix(), geometry->getGeometryToScopeTrafo());
    double area = 0.0;
    for (const auto& mesh : geometry->meshes) {
        util::Mesh scaled(*mesh);
        scaled.transform(sizing);
        area += scaled.getArea();
    }
    return area;
}

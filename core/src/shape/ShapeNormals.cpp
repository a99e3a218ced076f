/*
 * Softens normals and inverts faces of the shape's geometry, made unique before softening edits
 * its meshes.
 */
#include "shape/Shape.h"

#include "util/mesh/CoreGeometry.h"

void Shape::softenNormals(double creaseAngleDegrees) {
    CoreGeometry::makeUnique(geometry);
    for (auto& mesh : geometry->meshes)
        mesh->softenNormals(creaseAngleDegrees);
}

void Shape::invertFaces() {
    CoreGeometry::invertFaces(geometry);
}

/*
 * Edits a shape's texture coordinates by passing each request to all meshes of its geometry. The
 * methods that change coordinates call makeUnique first and only then walk the mesh list; the
 * projection matrix is kept on the shape and leaves the meshes alone.
 */
#include "shape/Shape.h"

#include "util/mesh/CoreGeometry.h"

void Shape::setProjectionMatrix(std::size_t set, const util::Matrix<float>& matrix) {
    projectionMatrices.set(set, matrix);
}

void Shape::translateUVs(std::size_t set, double du, double dv) {
    CoreGeometry::makeUnique(geometry);
    for (auto& mesh : geometry->meshes)
        mesh->translateUVs(set, static_cast<float>(du), static_cast<float>(dv));
}

void Shape::scaleUVs(std::size_t set, double su, double sv) {
    CoreGeometry::makeUnique(geometry);
    for (auto& mesh : geometry->meshes)
        mesh->scaleUVs(set, static_cast<float>(su), static_cast<float>(sv));
}

bool Shape::normalizeUVs(std::size_t set, util::Mesh::UVNormalization mode, bool collective, std::wstring& error) {
    CoreGeometry::makeUnique(geometry);
    const int scope = collective ? util::Mesh::UV_NORMALIZE_WHOLE_SET : util::Mesh::UV_NORMALIZE_PER_FACE;
    bool allNormalized = true;
    for (auto& mesh : geometry->meshes) {
        std::wstring failure;
        // A failing mesh does not end the loop: later meshes are still normalized, and error holds
        // the last failure's message. When all succeed, error keeps what it had.
        if (!mesh->normalizeUVs(set, mode, scope, &failure)) {
            allNormalized = false;
            error = failure;
        }
    }
    return allNormalized;
}

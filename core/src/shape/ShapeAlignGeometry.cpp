// Pivot and scope on a face, an edge or a point of the geometry, chosen by index or by selector,
// with the whole geometry kept in place.
#include "shape/Shape.h"

#include "moxx/LogFormatter.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"

#include <cstdint>
#include <memory>

using util::Matrix;
using util::Mesh;
using util::Vector3;

namespace {

// -1 is the last of n; n > 0.
std::size_t wrapIndex(std::int64_t v, std::size_t n) {
    const std::int64_t count = static_cast<std::int64_t>(n);
    return static_cast<std::size_t>((count + v % count) % count);
}

// Face selectors of the modes that choose by selector, and edge selectors.
constexpr int FACE_ANY = -4;
constexpr int FACE_LARGEST = -3;
constexpr int FACE_WORLD_LOWEST = -2;
constexpr int EDGE_WORLD_LOWEST = -1;

// The first face whose area beats the best so far by more than 0.1 %, starting from 0, so a face
// without area is never chosen; false when no face has an area.
bool findLargestFace(const Mesh& mesh, std::uint32_t& face) {
    double best = 0.0;
    bool found = false;
    for (std::size_t i = 0; i < mesh.faces.size(); ++i) {
        const double area = Mesh::computeFaceArea(mesh.vertices, mesh.faces[i], mesh.faces[i].normal);
        if (area > best + 0.001 * best) {
            best = area;
            face = static_cast<std::uint32_t>(i);
            found = true;
        }
    }
    return found;
}

// The first edge (over one face, or over all faces) whose squared length beats the best so far by
// more than 0.1 %.
void findLongestEdge(const Mesh& mesh, bool allFaces, std::uint32_t& face, std::uint32_t& edge) {
    float best = 0.f;
    const std::size_t first = allFaces ? 0 : face, last = allFaces ? mesh.faces.size() : face + 1;
    for (std::size_t f = first; f < last; ++f) {
        const Mesh::IndexList& c = mesh.faces[f].vertexIndices;
        for (std::size_t i = 0; i < c.size(); ++i) {
            const float lengthSquared = (mesh.vertices[c[(i + 1) % c.size()]] - mesh.vertices[c[i]]).lengthSquared();
            if (lengthSquared > best + 0.001f * best) {
                best = lengthSquared;
                face = static_cast<std::uint32_t>(f);
                edge = static_cast<std::uint32_t>(i);
            }
        }
    }
}

struct ScopeFields {
    Vector3<float> size, translation, rotation, position, orientation;
};

} // namespace

bool Shape::alignScopeToGeometry(int up, int mode, int face, int edge, const Matrix<float>& world, bool useScopeFrame) {
    if (geometry->meshes.empty())
        return false;
    const Matrix<float> pOld = getPivotMatrix();
    Matrix<float> m;
    if (useScopeFrame) {
        m = getPivotScopeMatrix();
        m *= geometry->getGeometryToScopeTrafo();
    }

    // The choices work on a second reference, merged into one mesh; the shape's own geometry is
    // what gets re-based at the end.
    CoreGeometryRef merged(geometry);
    CoreGeometry::mergeMeshes(merged);
    const Mesh& mesh = *merged->meshes.front();
    const Mesh::PolygonList& elements = mesh.getPrimaryPolygons();
    if (elements.empty())
        return false;

    // A frame builder may have written the pivot position before failing.
    const ScopeFields saved{scopeSize, scopeTranslation, scopeRotation, pivotPosition, pivotOrientation};
    auto fail = [&](const char* warning) {
        scopeSize = saved.size;
        scopeTranslation = saved.translation;
        scopeRotation = saved.rotation;
        pivotPosition = saved.position;
        pivotOrientation = saved.orientation;
        if (warning != nullptr)
            moxx::LogWarning{warning};
        return false;
    };

    Vector3<float> origin;
    if (!mesh.points.empty() || !mesh.edges.empty()) {
        std::size_t index = 0;
        if (!mesh.edges.empty() && (mode == 0 || mode == 1))
            index = wrapIndex(face, elements.size());
        const Mesh::Polygon& element = elements[index];
        if (!mesh.points.empty()) {
            if (!setScopeFromPoint(mesh.vertices, m, element, true, up))
                return fail(nullptr);
        } else if (!setScopeFromEdge(mesh.vertices, m, element, up)) {
            return fail("alignScopeToGeometry failed (0-length edge?)");
        }
        origin = mesh.vertices[element.vertexIndices[0]];
    } else {
        Matrix<float> worldM;
        Matrix<float>::multiply(worldM, world, m);
        std::unique_ptr<Mesh> inWorld;
        auto worldMesh = [&]() -> const Mesh& {
            if (!inWorld)
                inWorld = mesh.createTransformed(worldM);
            return *inWorld;
        };
        std::unique_ptr<Mesh> inModel;
        auto modelMesh = [&]() -> const Mesh& {
            if (!inModel)
                inModel = mesh.createTransformed(m);
            return *inModel;
        };

        int convention = up;
        std::uint32_t chosenFace = 0, chosenEdge = 0;
        bool faceChosen = false, edgeChosen = false;
        if (mode == 0 || mode == 2) {
            int f = face, e = mode == 0 ? edge : 0;
            if (!mesh.resolveFaceEdgeIndices(convention, f, e))
                return fail(nullptr);
            chosenFace = static_cast<std::uint32_t>(f);
            faceChosen = true;
            if (mode == 0) {
                chosenEdge = static_cast<std::uint32_t>(e);
                edgeChosen = true;
            }
        } else if (face == FACE_LARGEST) {
            if (!findLargestFace(modelMesh(), chosenFace))
                return fail(nullptr);
            faceChosen = true;
        } else if (face == FACE_WORLD_LOWEST) {
            worldMesh().findLowestFace(chosenFace);
            faceChosen = true;
        } else if (face == FACE_ANY) {
            // The edge choice picks the face.
        } else if (face < 0) {
            worldMesh().findLowestEdge(chosenFace, chosenEdge);
            faceChosen = edgeChosen = true;
        } else {
            chosenFace = static_cast<std::uint32_t>(wrapIndex(face, mesh.faces.size()));
            faceChosen = true;
        }

        if (mode == 1) {
            const std::size_t n = mesh.faces[chosenFace].vertexIndices.size();
            if (n == 0)
                return fail(nullptr);
            chosenEdge = static_cast<std::uint32_t>(wrapIndex(edge, n));
            edgeChosen = true;
        } else if ((mode == 2 || mode == 3) && edge < 0) {
            if (edge == EDGE_WORLD_LOWEST) {
                if (!faceChosen)
                    worldMesh().findLowestEdge(chosenFace, chosenEdge);
                else
                    worldMesh().findLowestEdgeOfFace(static_cast<int>(chosenFace), chosenEdge);
            } else {
                findLongestEdge(modelMesh(), !faceChosen, chosenFace, chosenEdge);
            }
            edgeChosen = true;
        }
        if (!edgeChosen)
            chosenEdge = edge < 0 ? 0u : static_cast<std::uint32_t>(edge);

        const Mesh::Polygon& chosen = mesh.faces[chosenFace];
        const std::size_t n = chosen.vertexIndices.size();
        if (n == 0)
            return fail("alignScopeToGeometry failed (0-area face?)");
        const std::size_t start = chosenEdge % n;
        if (!setScopeFromFace(mesh, m, chosen, start, convention, 1.f))
            return fail("alignScopeToGeometry failed (0-area face?)");
        origin = mesh.vertices[chosen.vertexIndices[convention == -1 ? (start + 1) % n : start]];
    }

    // The whole geometry re-based in the new pivot frame, the pivot on the origin corner.
    Matrix<float> rn;
    rn.rotate(pivotOrientation);
    Matrix<float> rnInverse;
    rn.invert(rnInverse);
    Matrix<float> t;
    Matrix<float>::multiply(t, rnInverse, m);
    replaceGeometryTransformed(t);
    scopeTranslation = {0.f, 0.f, 0.f};
    adaptScopeToGeometry();
    scopeTranslation = scopeTranslation - t.transformPoint(origin);
    transformTrimPlanes(pOld);
    return true;
}

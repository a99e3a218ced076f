// footprint: the union of all faces projected onto the scope's ground plane, as one flat mesh with
// holes. Faces are merged with their neighbours first where the merge stays simple, so that the
// union sees few, large polygons.
#include "shape/Shape.h"
#include "util/materials/Material.h"
#include "util/materials/Shader.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/CoreGeometryRef.h"
#include "util/mesh/FaceIndexMap.h"
#include "util/mesh/IndexLists.h"
#include "util/mesh/MeshConnectivity.h"
#include "util/meshops/DuplicateVertices.h"
#include "util/meshops/FaceLoops.h"
#include "util/poly2d/PolygonBooleanOps.h"
#include "vm/Processor.h"

#include <vector>

namespace {

using util::Matrix;
using util::Mesh;
using util::PolygonBooleanOps;
using V3 = util::Vector3<float>;

constexpr float TOLERANCE = 8e-4f;

// The working frame puts the scope's up axis last: (x, y, z) -> (z, x, y).
V3 toWorking(const V3& p) {
    return {p.z, p.x, p.y};
}
// Back: (x', y', z') -> (y', z', x').
Matrix<float> fromWorkingFrame() {
    Matrix<float> m;
    m(0, 0) = m(1, 1) = m(2, 2) = 0.f;
    m(0, 1) = m(1, 2) = m(2, 0) = 1.f;
    return m;
}

bool isHole(const Mesh::HoleMap& holes, std::uint32_t face) {
    return holes.findOuterFace(face) != Mesh::HOLE_END;
}

void emptyFaceAndHoles(Mesh::PolygonList& faces, const Mesh::HoleMap& holes, std::uint32_t face) {
    faces[face].clearIndices();
    if (const Mesh::IndexList* list = holes.find(face))
        for (std::uint32_t h : *list)
            faces[h].clearIndices();
}

// Merges faces across shared edges until a scan merges nothing: never a face up with one down, a
// self-intersecting face, or a hole with a face that is none; a merge that would visit a vertex
// twice is undone. Records under each absorbed face the face that took it.
void mergeAcrossEdges(Mesh& w, const Mesh::HoleMap& holes, const std::vector<bool>& crossed,
                      util::FaceIndexMap& record) {
    for (bool merged = true; merged;) {
        merged = false;
        const util::MeshConnectivity connectivity(w);
        for (const util::MeshConnectivity::Edge& edge : connectivity.edges) {
            if (edge.faces.size() < 2)
                continue;
            const std::uint32_t u = edge.faces[0], v = edge.faces[1];
            Mesh::Polygon& a = w.faces[u];
            Mesh::Polygon& b = w.faces[v];
            // A face that uses the edge twice has no second face to merge with.
            if (u == v || a.vertexIndices.empty() || b.vertexIndices.empty() || a.normal.z * b.normal.z < 0.f ||
                crossed[u] || crossed[v] || isHole(holes, u) != isHole(holes, v))
                continue;
            const Mesh::Polygon savedA = a, savedB = b;
            util::mergeFacesWithSharedEdge(w.vertices, a, b, edge.first);
            if (!a.vertexIndices.empty() && !b.vertexIndices.empty())
                continue;
            if (!util::allDistinct(a.vertexIndices)) {
                a = savedA;
                b = savedB;
                continue;
            }
            merged = true;
            record.add(v, u);
        }
    }
}

PolygonBooleanOps::Ring planRing(const Mesh& w, const Mesh::Polygon& face) {
    PolygonBooleanOps::Ring ring;
    for (std::uint32_t i : face.vertexIndices)
        ring.emplace_back(static_cast<double>(w.vertices[i].x), static_cast<double>(w.vertices[i].y));
    return ring;
}

// Unites the plan of one mesh (in the working frame) into `plan`.
void uniteMeshPlan(const Mesh& source, const Matrix<float>& toScope, PolygonBooleanOps::PolygonSet& plan) {
    Mesh::VertexList vertices;
    vertices.reserve(source.vertices.size());
    for (const V3& p : source.vertices)
        vertices.push_back(toWorking(toScope.transformPoint(p)));
    Mesh::PolygonList faces;
    faces.reserve(source.faces.size());
    for (const Mesh::Polygon& f : source.faces)
        faces.emplace_back(f.vertexIndices);
    util::mergeDuplicateVertices(0, vertices, faces, false);
    for (V3& p : vertices)
        p.z = 0.f;
    Mesh w(source.name, vertices, faces, source.holes);
    const Mesh::HoleMap holes(w.holes);
    // Faces standing vertically or collapsed have no plan; their holes go with them.
    for (std::uint32_t i = 0; i < w.faces.size(); ++i) {
        Mesh::Polygon& f = w.faces[i];
        if (!f.vertexIndices.empty() && !Mesh::computeFaceNormal(w.vertices, &f, f.normal))
            emptyFaceAndHoles(w.faces, holes, i);
    }
    std::vector<bool> crossed(w.faces.size());
    for (std::uint32_t i = 0; i < w.faces.size(); ++i)
        crossed[i] = !w.faces[i].vertexIndices.empty() && w.faces[i].isSelfIntersecting(w.faces[i].normal, w.vertices);
    util::FaceIndexMap record;
    mergeAcrossEdges(w, holes, crossed, record);
    Mesh::IndexList remapped;
    record.remapHoleList(w.holes, w.vertices, w.faces, remapped);
    const Mesh::HoleMap merged(remapped);
    for (std::uint32_t i = 0; i < w.faces.size(); ++i) {
        if (w.faces[i].vertexIndices.empty() || isHole(merged, i))
            continue;
        std::vector<PolygonBooleanOps::Ring> holeRings;
        if (const Mesh::IndexList* list = merged.find(i))
            for (std::uint32_t h : *list)
                if (!w.faces[h].vertexIndices.empty())
                    holeRings.push_back(planRing(w, w.faces[h]));
        PolygonBooleanOps::unite(plan, *PolygonBooleanOps::toPolygonSet(planRing(w, w.faces[i]), &holeRings));
    }
}

} // namespace

void Processor::footprint() {
    Shape& shape = *shapeStack.back();
    Matrix<float> toScope;
    Matrix<float>::multiply(toScope, shape.getSizeMatrix(), shape.geometry->getGeometryToScopeTrafo());
    PolygonBooleanOps::PolygonSet plan;
    for (const std::unique_ptr<Mesh>& m : shape.geometry->meshes) {
        if (!m->edges.empty()) {
            addError(L"Not supported on edges. Keeping original geometry.");
            return;
        }
        if (!m->points.empty()) {
            addError(L"Not supported on vertices. Keeping original geometry.");
            return;
        }
        uniteMeshPlan(*m, toScope, plan);
    }
    const std::string name = shape.geometry->meshes.empty() ? std::string() : shape.geometry->meshes[0]->name;
    std::unique_ptr<Mesh> result =
        PolygonBooleanOps::toMesh(name, util::Material(util::Shader::getEmptyShader()), plan, 0.f);
    result->removeDegenerateCorners(TOLERANCE);
    result->mergeVertices(TOLERANCE, 0, 0, false, nullptr, false, true, nullptr);
    result->removeCollinearCorners(0.26f);
    result->removeCollinearVertices(0.2f, false, nullptr, false);
    if (result->isEmpty()) {
        addError(L"Geometry is empty. Keeping original geometry.");
        return;
    }
    result->transform(fromWorkingFrame());
    shape.setGeometry(CoreGeometryRef(new CoreGeometry("footprint", std::move(result))));
    shape.adaptScopeToGeometry();
}

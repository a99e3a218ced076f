// Vertex normals from face normals: creased softening, removal, face normals as vertex normals
// and the count of degenerate normals. Hole faces shade with their stored normal negated, so a
// face with a hole shades smoothly across the hole's rim.
#include "util/mesh/Mesh.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace util {

namespace {

// Faces per run of a shared addFaceNormalsAsVertexNormals.
constexpr std::size_t NORMAL_RUN_FACES = 16384;

// Sum of normals of the listed polygons (hole polygons negated); a single polygon gives its
// normal as stored, two or more the normalised sum; no polygon (0, 1, 0).
void vertexNormalsFromPolygons(const Mesh::PolygonList& polygons, const Mesh::HoleMap& holeMap,
                               const std::vector<Mesh::IndexList>& vertexPolygons, std::size_t vertexCount,
                               Mesh::VertexList& out) {
    out.resize(vertexCount);
    for (std::size_t v = 0; v < vertexCount; ++v) {
        const Mesh::IndexList* list = v < vertexPolygons.size() ? &vertexPolygons[v] : nullptr;
        if (list == nullptr || list->empty()) {
            out[v] = {0.f, 1.f, 0.f};
            continue;
        }
        Vector3<float> sum(0.f, 0.f, 0.f);
        for (std::uint32_t p : *list) {
            const Vector3<float>& n = polygons[p].normal;
            sum += holeMap.findOuterFace(p) != Mesh::HOLE_END ? -n : n;
        }
        if (list->size() > 1)
            sum.normalize();
        out[v] = sum;
    }
}

// For each vertex, the faces of the corners that use it, a face once per use.
std::vector<Mesh::IndexList> vertexFaceIncidence(const Mesh& mesh) {
    std::vector<Mesh::IndexList> incidence(mesh.vertices.size());
    for (std::size_t f = 0; f < mesh.faces.size(); ++f)
        for (std::uint32_t v : mesh.faces[f].vertexIndices)
            if (v < incidence.size())
                incidence[v].push_back(static_cast<std::uint32_t>(f));
    return incidence;
}

} // namespace

void Mesh::computeVertexNormalsFromFaces(const HoleMap& holeMap, const std::vector<IndexList>& vertexPolygons,
                                         VertexList& out) const {
    vertexNormalsFromPolygons(getPrimaryPolygons(), holeMap, vertexPolygons, vertices.size(), out);
}

void Mesh::removeAllVertexNormals() {
    for (Polygon& f : faces)
        f.normalIndices.clear();
    // Edge and point records keep their normals; only those stay in the list.
    bool othersUseNormals = false;
    for (const PolygonList* list : {&edges, &points})
        for (const Polygon& p : *list)
            if (!p.normalIndices.empty())
                othersUseNormals = true;
    if (othersUseNormals)
        removeUnusedNormals();
    else
        normals.clear();
    invalidateCaches();
}

void Mesh::softenNormals(double creaseAngleDegrees) {
    if (faces.empty())
        return;
    if (creaseAngleDegrees <= 0.0) {
        removeAllVertexNormals();
        return;
    }
    const HoleMap holeMap(holes);
    const std::vector<IndexList> incidence = vertexFaceIncidence(*this);
    auto shadingNormal = [&](std::uint32_t f) {
        const Vector3<float>& n = faces[f].normal;
        return holeMap.findOuterFace(f) != HOLE_END ? -n : n;
    };

    if (creaseAngleDegrees >= 180.0) {
        vertexNormalsFromPolygons(faces, holeMap, incidence, vertices.size(), normals);
        for (Polygon& f : faces) {
            f.normalIndices = f.vertexIndices;
            f.edgeNormals = 0;
        }
        invalidateCaches();
        return;
    }

    const double limit = std::cos(creaseAngleDegrees * 0.017453292519943295) + 1e-6;
    std::size_t corners = 0;
    for (const Polygon& f : faces)
        corners += f.vertexIndices.size();
    normals.resize(corners);
    std::uint32_t r = 0;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        Polygon& face = faces[i];
        const auto self = static_cast<std::uint32_t>(i);
        face.normalIndices.resize(face.vertexIndices.size());
        face.edgeNormals = 0;
        const Vector3<float> s = shadingNormal(self);
        for (std::size_t j = 0; j < face.vertexIndices.size(); ++j) {
            // Each neighbour within the crease angle of this face counts once per corner with
            // which it touches the vertex; neighbours of neighbours do not.
            Vector3<float> sum = s;
            for (std::uint32_t e : incidence[face.vertexIndices[j]]) {
                if (e == self)
                    continue;
                const Vector3<float> t = shadingNormal(e);
                if (static_cast<double>(Vector3<float>::dot(s, t)) > limit)
                    sum += t;
            }
            sum.normalize();
            normals[r] = sum;
            face.normalIndices[j] = r++;
        }
    }
    mergeNormals(1e-8f, 0);
    invalidateCaches();
}

void Mesh::addFaceNormalsAsVertexNormals(const RunPieces* runPieces) {
    const HoleMap holeMap(holes);
    // Gives face i without normals the normal at index `at`.
    const auto giveFaceNormal = [&](std::size_t i, std::size_t at) {
        Polygon& f = faces[i];
        const bool hole = holeMap.findOuterFace(static_cast<std::uint32_t>(i)) != HOLE_END;
        normals[at] = hole ? -f.normal : f.normal;
        f.normalIndices.assign(f.vertexIndices.size(), static_cast<std::uint32_t>(at));
    };
    const std::size_t runs = (faces.size() + NORMAL_RUN_FACES - 1) / NORMAL_RUN_FACES;
    if (runPieces != nullptr && runs > 1) {
        // Counted per run first, so that each run knows where its faces' normals start; their
        // lists are made in the runs, which is most of the cost.
        std::vector<std::size_t> firstOfRun(runs + 1, 0);
        const auto runEnd = [&](std::size_t r) { return std::min(faces.size(), (r + 1) * NORMAL_RUN_FACES); };
        (*runPieces)(runs, [&](std::size_t r) {
            std::size_t missing = 0;
            for (std::size_t i = r * NORMAL_RUN_FACES; i < runEnd(r); ++i)
                missing += faces[i].normalIndices.empty() ? 1 : 0;
            firstOfRun[r + 1] = missing;
        });
        firstOfRun[0] = normals.size();
        for (std::size_t r = 0; r < runs; ++r)
            firstOfRun[r + 1] += firstOfRun[r];
        normals.resize(firstOfRun[runs]);
        (*runPieces)(runs, [&](std::size_t r) {
            std::size_t at = firstOfRun[r];
            for (std::size_t i = r * NORMAL_RUN_FACES; i < runEnd(r); ++i)
                if (faces[i].normalIndices.empty())
                    giveFaceNormal(i, at++);
        });
    } else {
        for (std::size_t i = 0; i < faces.size(); ++i) {
            if (!faces[i].normalIndices.empty())
                continue;
            normals.emplace_back();
            giveFaceNormal(i, normals.size() - 1);
        }
    }
    for (PolygonList* list : {&points, &edges}) {
        for (Polygon& p : *list) {
            if (!p.normalIndices.empty())
                continue;
            normals.push_back(p.normal);
            p.normalIndices.assign(p.vertexIndices.size(), static_cast<std::uint32_t>(normals.size() - 1));
        }
    }
}

std::uint64_t Mesh::countShortNormals(float tolerance) const {
    std::uint64_t count = 0;
    for (const Vector3<float>& n : normals)
        if (n.length() < tolerance)
            ++count;
    return count;
}

} // namespace util

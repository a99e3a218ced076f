// Shed and ridge roofs: every vertex of each outer face is lifted onto one or two sloped planes
// in the face's frame, the faces are split along the ridge line first, walls close the gap to the
// face, and the reversed faces close the body from below.
#include "vm/Processor.h"

#include "shape/Shape.h"
#include "util/math/AxisFrames.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/CoreGeometryRef.h"
#include "util/mesh/FaceFrames.h"
#include "util/meshcuts/MeshCuts.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <stdexcept>

namespace {

using util::Matrix;
using util::Mesh;
using V = util::Vector3<float>;

// The roof planes of one face in its frame: plane A falls from the high-y side, plane B rises
// from the low-y side; vertices above the ridge coordinate u belong to A.
struct RoofPlanes {
    float yMin = FLT_MAX, yMax = -FLT_MAX;
    float tA = 0.f, tB = 0.f;
    float offA = -FLT_MAX, offB = -FLT_MAX;
    float u = 0.f;

    float heightAt(float y) const { return y > u ? (yMax - y) * tA + offA : (y - yMin) * tB + offB; }
};

struct RoofRequest {
    bool planeA, planeB;
    double angleA, angleB;
    const double* height;
};

RoofPlanes fitPlanes(const Mesh& fw, const RoofRequest& r) {
    RoofPlanes p;
    for (const V& v : fw.vertices) {
        p.yMin = std::min(p.yMin, v.y);
        p.yMax = std::max(p.yMax, v.y);
    }
    if (r.height == nullptr) {
        constexpr double degree = 0.017453292519943295;
        if (r.planeA)
            p.tA = static_cast<float>(std::tan(r.angleA * degree));
        if (r.planeB)
            p.tB = static_cast<float>(std::tan(r.angleB * degree));
        for (const V& v : fw.vertices) {
            if (r.planeA)
                p.offA = std::max(p.offA, v.z - (p.yMax - v.y) * p.tA);
            if (r.planeB)
                p.offB = std::max(p.offB, v.z - (v.y - p.yMin) * p.tB);
        }
        p.u = !r.planeA ? FLT_MAX
                        : (!r.planeB ? -FLT_MAX : (p.tA * p.yMax + p.tB * p.yMin + p.offA - p.offB) / (p.tA + p.tB));
        return p;
    }
    const auto h = static_cast<float>(*r.height);
    if (!r.planeA) {
        p.u = FLT_MAX;
        p.tB = h / (p.yMax - p.yMin);
    } else if (!r.planeB) {
        p.u = -FLT_MAX;
        p.tA = h / (p.yMax - p.yMin);
    } else {
        p.u = (p.yMin + p.yMax) / 2.f;
        p.tA = p.tB = h / (p.u - p.yMin);
    }
    for (const V& v : fw.vertices) {
        if (v.y > p.u)
            p.offA = std::max(p.offA, v.z - (p.yMax - v.y) * p.tA);
        else
            p.offB = std::max(p.offB, v.z - (v.y - p.yMin) * p.tB);
    }
    if (r.planeA && r.planeB)
        p.offA = p.offB = std::max(p.offA, p.offB);
    return p;
}

// Rotates the face so that it starts with its lowest edge: the one whose higher end lies lowest,
// then whose lower end does, the first in corner order.
void startAtLowestEdge(Mesh::Polygon& face, const Mesh::VertexList& lifted) {
    const std::size_t n = face.vertexIndices.size();
    std::size_t best = 0;
    float bestHigh = FLT_MAX, bestLow = FLT_MAX;
    for (std::size_t k = 0; k < n; ++k) {
        const float a = lifted[face.vertexIndices[k]].z;
        const float b = lifted[face.vertexIndices[(k + 1) % n]].z;
        const float high = std::max(a, b), low = std::min(a, b);
        if (high < bestHigh || (high == bestHigh && low < bestLow)) {
            best = k;
            bestHigh = high;
            bestLow = low;
        }
    }
    if (best != 0)
        face.rotate(n - best);
}

// The walls between the face (outline and holes) and its lifted copy. `ridge` lists the split
// distances of cp's first vertices (empty when there was no split).
std::unique_ptr<Mesh> buildWalls(const Mesh& fw, const Mesh::VertexList& lifted, const Mesh::VertexList& cpVertices,
                                 const std::vector<float>& ridge) {
    const auto k = static_cast<std::uint32_t>(fw.vertices.size());
    Mesh::VertexList vertices = fw.vertices;
    vertices.insert(vertices.end(), lifted.begin(), lifted.end());
    auto isLifted = [&](std::uint32_t i) { return lifted[i].z != cpVertices[i].z; };
    std::uint32_t nextRidgePoint = 2 * k;
    Mesh::PolygonList walls;
    for (const Mesh::Polygon& face : fw.faces) {
        const std::size_t n = face.vertexIndices.size();
        for (std::size_t c = 0; c < n; ++c) {
            const std::uint32_t i = face.vertexIndices[c];
            const std::uint32_t j = face.vertexIndices[(c + 1) % n];
            Mesh::IndexList corners{i, j};
            if (isLifted(j))
                corners.push_back(k + j);
            if (!ridge.empty() && ((ridge[i] < 0.f && ridge[j] > 0.f) || (ridge[i] > 0.f && ridge[j] < 0.f)) &&
                nextRidgePoint < vertices.size())
                corners.push_back(nextRidgePoint++);
            if (isLifted(i))
                corners.push_back(k + i);
            if (corners.size() >= 3)
                walls.emplace_back(corners);
        }
    }
    auto mesh = std::make_unique<Mesh>(fw.name, vertices, walls);
    mesh->updateFaceNormals();
    mesh->removeUnusedVertices();
    return mesh;
}

void appendTo(Mesh& accumulator, const Mesh& part) {
    accumulator.appendGeometry(part.vertices, part.normals, part.uvSets, part.faces, part.points, part.edges,
                               part.holes, part.material, part.faceRangeMaterials, part.faceRangeStarts, false);
}

// The roof surface and the walls of face j of m, added to the accumulators in m's coordinates.
void roofFace(const Mesh& m, const Mesh::HoleMap& holeMap, std::uint32_t j, const Matrix<float>& turn,
              const std::int32_t* edge, const RoofRequest& request, Mesh& surfaces, Mesh& walls) {
    std::unique_ptr<Mesh> fw = Mesh::extractFaceWithHoles(m, holeMap, j);
    if (!fw)
        return;
    Matrix<float> f;
    if (edge != nullptr)
        util::makeEdgeFrame(f, m, j, *edge);
    else
        util::makeFrameFromNormal(f, m.faces[j].normal, 0);
    Matrix<float> b;
    Matrix<float>::multiply(b, turn, f);
    fw->transform(b);

    const RoofPlanes planes = fitPlanes(*fw, request);
    if (planes.yMax - planes.yMin < 1e-10f)
        return;

    Mesh cp(*fw);
    std::vector<float> ridge;
    if (planes.yMin + 8e-4f <= planes.u && planes.u <= planes.yMax - 8e-4f) {
        cp.snapToPlane(ridge, {V(0.f, 1.f, 0.f), -planes.u}, 8e-4f);
        cp.splitFacesAlongPlane(ridge);
    }
    Mesh::VertexList lifted = cp.vertices;
    for (V& v : lifted) {
        const float h = planes.heightAt(v.y);
        if (h - v.z >= 8e-4f)
            v.z = h;
    }
    Mesh::PolygonList roofFaces = cp.faces;
    for (Mesh::Polygon& face : roofFaces)
        startAtLowestEdge(face, lifted);
    Mesh surface(fw->name, lifted, roofFaces, cp.holes);
    std::unique_ptr<Mesh> wall = buildWalls(*fw, lifted, cp.vertices, ridge);

    const Matrix<float> back = util::transposedRotation(b);
    surface.transform(back);
    wall->transform(back);
    appendTo(surfaces, surface);
    appendTo(walls, *wall);
}

bool hasElements(const Mesh& m) {
    return !m.faces.empty() || !m.edges.empty() || !m.points.empty();
}

} // namespace

void Processor::buildShedRoof(double angleA, double angleB, double turn, const std::int32_t* edge,
                              const double* height) {
    if (shapeStack.empty())
        throw std::runtime_error("SPU: roof without a current shape");
    Shape& shape = *shapeStack.back();
    if (angleA < 1e-10 || angleB < 1e-10) {
        addWarning(L"Failed (angle too small).");
        return;
    }
    if (angleA > 90.0 || angleB > 90.0 || (angleA == 90.0 && angleB == 90.0)) {
        addWarning(L"Failed (angle too large).");
        return;
    }
    if (height != nullptr && *height <= 0.0) {
        addWarning(L"Failed (height too small).");
        return;
    }
    CoreGeometry& geometry = *shape.geometry;
    if (std::none_of(geometry.meshes.begin(), geometry.meshes.end(),
                     [](const std::unique_ptr<Mesh>& m) { return !m->faces.empty(); })) {
        addWarning(L"Failed (no faces).");
        return;
    }

    const RoofRequest request{angleA < 90.0, angleB < 90.0, angleA, angleB, height};
    Matrix<float> s;
    Matrix<float>::multiply(s, shape.getSizeMatrix(), geometry.getGeometryToScopeTrafo());
    const Matrix<float> placement = shape.getScopePlacement();
    const Matrix<float> turnMatrix = Matrix<float>::makeRotation(0.f, 0.f, static_cast<float>(turn));

    // The frame of the result follows the first outer face over all meshes, so a leading mesh of
    // edges or points cannot leave it without a normal.
    V firstNormal{0.f, 0.f, 0.f};
    CoreGeometry::MeshList out;
    for (const std::unique_ptr<Mesh>& source : geometry.meshes) {
        if (!hasElements(*source))
            continue;
        std::unique_ptr<Mesh> m = source->createTransformedGeometryOnly(s);
        const Mesh::HoleMap holeMap(m->holes);
        Mesh surfaces("roof"), walls("walls");
        for (std::uint32_t j = 0; j < m->faces.size(); ++j) {
            if (holeMap.findOuterFace(j) != Mesh::HOLE_END)
                continue;
            if (firstNormal == V(0.f, 0.f, 0.f))
                firstNormal = m->faces[j].normal;
            roofFace(*m, holeMap, j, turnMatrix, edge, request, surfaces, walls);
        }
        if (m->faces.size() >= 2) {
            surfaces.mergeVertices(8e-4f);
            walls.mergeVertices(8e-4f);
            walls.joinFacesAcrossSharedEdges(0);
        }
        m->invertFaces();
        if (hasElements(surfaces))
            m->append(surfaces, false);
        if (hasElements(walls))
            m->append(walls, false);
        out.push_back(std::move(m));
    }

    V angles;
    Matrix<float> frame;
    shape.buildFrameFromNormal(placement.transformDirection(firstNormal), angles, &frame);
    Matrix<float> inverse;
    frame.invert(inverse);
    Matrix<float>::multiply(frame, inverse, placement);
    for (std::unique_ptr<Mesh>& m : out)
        m->transform(frame);

    shape.setGeometry(CoreGeometryRef(new CoreGeometry("Roof", std::move(out))));
    shape.scopeRotation = angles;
    shape.adaptScopeToGeometry();
}

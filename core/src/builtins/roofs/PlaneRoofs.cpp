// Plane roofs over the topmost face: every edge carries a large quad, inclined (or vertical for a
// gable wall), each quad is clipped by the planes of all others, and what is left are the roof
// faces. The pyramid is the taper over the face. All construction runs in single precision in
// the shape's pivot coordinates, where up is y.
#include "vm/Processor.h"

#include "builtins/roofs/RoofFaces.h"
#include "shape/Shape.h"
#include "util/cgal/SkeletonOps.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/CoreGeometryRef.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using util::Matrix;
using util::Mesh;
using V = util::Vector3<float>;

// Kinds of the plane roof; every other kind builds the pyramid.
constexpr int HIP = 1;
constexpr int GABLE = 2;

V normalized(V v) {
    v.normalize();
    return v;
}

// The face, its corners and normal in pivot coordinates, and the lengths of the quads.
struct RoofBase {
    // Borrowed from the shape's current geometry, so the builders read it before setGeometry
    // replaces that geometry.
    const Mesh* mesh = nullptr;
    std::size_t meshIndex = 0, faceIndex = 0;
    Matrix<float> w;
    std::vector<V> corners;
    V normal;
    // For 45 degrees and a scope diagonal of 10, cot is 1 (inward run per unit of rise), diagonal
    // is 10 and slopeLength is 10 / cos 45, about 14.14.
    float cot = 0.f, diagonal = 0.f, slopeLength = 0.f;

    std::size_t k() const { return corners.size(); }
};

// The ring of vertices first ... first + k - 1 reversed, starting at its corner 1.
Mesh::Polygon reversedRing(std::uint32_t first, std::size_t k) {
    // For first 0 and k 4 the ring is 1, 0, 3, 2. Reversing makes the base face away from the roof
    // above it.
    Mesh::IndexList c{first + 1, first};
    for (std::size_t j = k - 1; j >= 2; --j)
        c.push_back(first + static_cast<std::uint32_t>(j));
    return Mesh::Polygon(c);
}

// Moves eave vertex b down the slope from a, so that the eave reaches `overhang` further.
void extendAlongSlope(const V& a, V& b, double angle, double overhang) {
    // d is the drop from a to b, and b sinks by a further sin(angle) * overhang. With 30 degrees,
    // an overhang of 1 and a drop of 2, s is 0.25, so the edge grows by a quarter. A level or
    // rising edge is left alone, which also avoids dividing by zero.
    const float d = a.y - b.y;
    if (d < 8e-4f)
        return;
    const float s = static_cast<float>(std::sin(angle * 0.01745329238474369) * overhang) / d;
    b = b + (b - a) * s;
}

// Moves b along the edge from a until its projection on `direction` has grown by `length`.
void extendAlongEdge(const V& a, V& b, const V& direction, float length) {
    const V u = normalized(b - a);
    // w is the cosine between edge and direction: with w 0.5 and length 1, b moves by 2. Edges
    // nearly square to the direction, or pointing away from it, stay as they are, since the step
    // would explode or go backwards.
    const float w = V::dot(u, direction);
    if (w < 8e-4f)
        return;
    b = b + u * (length / w);
}

// The gable walls among faces 1 ... b, by the signed remainders of the gable index.
struct GableWalls {
    // Face 0 is the base, so edge j belongs to face j + 1. With four sides g = 1 gives walls 2 and
    // 4, and g = 3 gives 4 and 2. A negative remainder yields a number below 1 that matches no
    // face. b must not be 0.
    GableWalls(int g, int b) : first(g % b + 1), second((g + 2) % b + 1) {}
    bool isWall(int face) const { return face == first || face == second; }
    int first, second;
};

// Extends the sloped faces downwards; the walls and the base stay put because they have vertices
// of their own. In each ring c[0] and c[1] are taken as the ends of the eave, with c.back() and
// c[2] above them.
void applyEaveOverhang(Mesh::VertexList& v, const Mesh::PolygonList& faces, double angle, int g, double overhang) {
    const int b = static_cast<int>(faces.size()) - 1;
    const GableWalls walls(g, b);
    std::vector<bool> moved(v.size(), false);
    auto extend = [&](std::uint32_t top, std::uint32_t eave) {
        if (moved[eave])
            return;
        // Neighbouring slopes can share an eave vertex; the flag keeps it from being moved twice.
        moved[eave] = true;
        extendAlongSlope(v[top], v[eave], angle, overhang);
    };
    for (int i = 1; i <= b; ++i) {
        const Mesh::IndexList& c = faces[i].vertexIndices;
        if (walls.isWall(i) || c.size() < 3)
            continue;
        extend(c.back(), c.front());
        // Between two slopes, c[1] is left to the next face, which moves it as its c[0]. The loop
        // skips walls, so the slope before a wall moves that corner itself.
        if (walls.isWall(i % b + 1))
            extend(c[2], c[1]);
    }
}

// Horizontal and square to the wall's lower edge, pointing outwards: for an edge from (0, 0, 0) to
// (0, 0, 1) with the roof on the side of positive x, the result is (-1, 0, 0).
V wallDirection(const Mesh::VertexList& v, const Mesh::Polygon& wall) {
    const V d = v[wall.vertexIndices[0]] - v[wall.vertexIndices[1]];
    return normalized(V(d.z, 0.f, -d.x));
}

void applyGableOverhang(Mesh::VertexList& v, const Mesh::PolygonList& faces, int g, float overhang) {
    const int b = static_cast<int>(faces.size()) - 1;
    const GableWalls walls(g, b);
    for (int i = 1; i <= b; ++i) {
        const Mesh::IndexList& c = faces[i].vertexIndices;
        if (c.size() < 3)
            continue;
        const int previous = i == 1 ? b : i - 1, next = i == b ? 1 : i + 1;
        // Only the eave corner moves here. In a four-sided roof the ridge end at this wall is c[2]
        // of the opposite slope, which moves it in the branch below.
        if (walls.isWall(previous))
            extendAlongEdge(v[c[1]], v[c[0]], wallDirection(v, faces[previous]), overhang);
        if (walls.isWall(next)) {
            const V direction = wallDirection(v, faces[next]);
            extendAlongEdge(v[c[0]], v[c[1]], direction, overhang);
            // The modulo makes a triangle use c[0] as the start of this edge, since it has no
            // c[3].
            extendAlongEdge(v[c[3 % c.size()]], v[c[2]], direction, overhang);
        }
    }
}

// Clips every roof face (1 ... k) by the plane of every other; false when one is cut away.
bool clipPairwise(Mesh& mesh, std::size_t k) {
    // Each quad is cut in place by k - 1 planes, 12 cuts for four edges. The base, face 0, takes
    // no part. On false the mesh is left partly cut, and both callers drop it.
    for (std::size_t i = 1; i <= k; ++i)
        for (std::size_t m = 1; m <= k; ++m) {
            if (i == m)
                continue;
            mesh.cutByFacePlane(i, mesh, m, true);
            if (mesh.faces[i].vertexIndices.empty())
                return false;
        }
    return true;
}

// Edge j's direction e and its inward normal q in the face's plane.
void edgeAxes(const RoofBase& r, std::size_t j, V& e, V& q) {
    // Relies on corners running counterclockwise around the normal: with normal (0, 1, 0) and e
    // (0, 0, 1), q is (1, 0, 0), which points into the face.
    e = normalized(r.corners[(j + 1) % r.k()] - r.corners[j]);
    q = normalized(V::cross(r.normal, e));
}

bool buildGableRoof(Processor& p, const RoofBase& r, double value, double overhang, double gableOverhang, int g) {
    const std::size_t k = r.k();
    const int kk = static_cast<int>(k);
    const int j1 = g % kk, j2 = (g + 2) % kk;
    Mesh::VertexList v(r.corners.begin(), r.corners.end());
    Mesh::PolygonList faces{reversedRing(0, k)};
    const float d = r.diagonal, l = r.slopeLength;
    for (std::size_t j = 0; j < k; ++j) {
        const V& a = r.corners[j];
        const V& b = r.corners[(j + 1) % k];
        const auto first = static_cast<std::uint32_t>(v.size());
        if (static_cast<int>(j) == j1 || static_cast<int>(j) == j2) {
            v.push_back(b + r.normal * l);
            v.push_back(a + r.normal * l);
            faces.emplace_back(Mesh::IndexList{static_cast<std::uint32_t>(j), static_cast<std::uint32_t>((j + 1) % k),
                                               first, first + 1});
            continue;
        }
        V e, q;
        edgeAxes(r, j, e, q);
        // Not a unit vector: one step rises 1 along the normal and moves cot inward, about 1.73 at
        // 30 degrees.
        const V slope = r.normal + q * r.cot;
        // The quad reaches d beyond both corners, so its outline comes from the cuts by its
        // neighbours and not from its own ends.
        v.push_back(a - e * d);
        v.push_back(b + e * d);
        v.push_back(b + e * d + slope * l);
        v.push_back(a - e * d + slope * l);
        faces.emplace_back(Mesh::IndexList{first, first + 1, first + 2, first + 3});
    }
    Mesh mesh(r.mesh->name, v, faces);
    mesh.updateFaceNormals();
    if (!clipPairwise(mesh, k)) {
        p.addWarning(L"Gable roof: applying offset failed, retrying without offset.");
        // The shape hasn't been changed yet, so the retry starts from the same geometry.
        return p.roof2(GABLE, value, false, overhang, gableOverhang);
    }
    mesh.removeUnusedVertices();
    mesh.mergeVertices(0.01f);
    // Later steps address faces by edge number plus one, so the base and one face per edge must
    // have survived: five faces for four edges.
    if (mesh.faces.size() < k + 1) {
        p.addWarning(L"Gable roof failed (tiny face?).");
        return false;
    }

    // The base and the gable walls get vertices of their own.
    Mesh::VertexList vertices = mesh.vertices;
    Mesh::PolygonList roofFaces = mesh.faces;
    for (const int f : {0, j1 + 1, j2 + 1}) {
        if (f < 0 || f >= static_cast<int>(roofFaces.size()))
            continue;
        for (std::uint32_t& i : roofFaces[f].vertexIndices) {
            vertices.push_back(vertices[i]);
            i = static_cast<std::uint32_t>(vertices.size() - 1);
        }
    }
    bool repaired = false;
    if (overhang != 0.0 || gableOverhang != 0.0) {
        // The eaves go first, so the gable step carries the already lowered corners outwards.
        if (overhang != 0.0)
            applyEaveOverhang(vertices, roofFaces, value, g, overhang);
        if (gableOverhang != 0.0)
            applyGableOverhang(vertices, roofFaces, g, static_cast<float>(gableOverhang));
        repaired = cgal::resolveFaceSelfIntersections(vertices, roofFaces, 1);
    }
    auto roof = std::make_unique<Mesh>(r.mesh->name, vertices, roofFaces);
    roof->updateFaceNormals();
    if (repaired)
        roof->removeUnusedVertices();
    Shape& shape = *p.shapeStack.back();
    shape.setGeometry(CoreGeometryRef(new CoreGeometry("gable roof", std::move(roof))));
    shape.alignScopeToGeometry(-1, 0, 0, 0, Matrix<float>(), false);
    return true;
}

bool buildHipRoof(Processor& p, const RoofBase& r) {
    const std::size_t k = r.k();
    const auto ku = static_cast<std::uint32_t>(k);
    Mesh::VertexList v(r.corners.begin(), r.corners.end());
    // The second copy of the corners serves the slopes, from index ku on, so the base keeps its
    // own vertices.
    v.insert(v.end(), r.corners.begin(), r.corners.end());
    Mesh::PolygonList faces{reversedRing(0, k)};
    for (std::uint32_t j = 0; j < ku; ++j) {
        V e, q;
        edgeAxes(r, j, e, q);
        const V slope = (r.normal + q * r.cot) * r.slopeLength;
        const auto first = static_cast<std::uint32_t>(v.size());
        v.push_back(r.corners[(j + 1) % k] + slope + e * r.diagonal);
        v.push_back(r.corners[j] + slope - e * r.diagonal);
        faces.emplace_back(Mesh::IndexList{ku + j, ku + (j + 1) % ku, first, first + 1});
    }
    Mesh mesh(r.mesh->name, v, faces);
    mesh.updateFaceNormals();
    if (!clipPairwise(mesh, k)) {
        p.addWarning(L"Hip roof: empty mesh encountered, ignoring, no roof built...(concave face?)");
        return false;
    }
    mesh.removeUnusedVertices();

    // Merging in the unit box makes the tolerance 1% of each extent; the base keeps its corners.
    const util::AABB<float> box = mesh.getBoundingBox();
    Matrix<float> unit;
    V scale;
    for (int axis = 0; axis < 3; ++axis) {
        const float extent = box.max[axis] - box.min[axis];
        scale[axis] = extent > 1e-25f ? 1.f / extent : 1.f;
    }
    unit(0, 0) = scale.x;
    unit(1, 1) = scale.y;
    unit(2, 2) = scale.z;
    unit.translate(-box.min);
    mesh.transform(unit);
    // In a box of 20 by 5 by 10 the tolerance comes to 0.2, 0.05 and 0.1 along the axes.
    mesh.mergeVertices(0.01f, k, k);
    Matrix<float> back;
    unit.invert(back);
    mesh.transform(back);
    mesh.updateFaceNormals();

    float low = 0.f, high = 0.f;
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        // Height is measured along the face's normal, so a tilted face works too. The first vertex
        // sets both bounds, as all heights can be negative.
        const float h = V::dot(r.normal, mesh.vertices[i]);
        low = i == 0 ? h : std::min(low, h);
        high = i == 0 ? h : std::max(high, h);
    }
    Shape& shape = *p.shapeStack.back();
    Mesh::VertexList vertices = mesh.vertices;
    if (!shape.roofFrame(*r.mesh, r.faceIndex, r.w, vertices, high - low)) {
        p.addWarning(L"Hip roof failed (0-area face?).");
        return false;
    }
    auto roof = std::make_unique<Mesh>(r.mesh->name, vertices, mesh.faces);
    roof->updateFaceNormals();
    shape.setGeometry(CoreGeometryRef(new CoreGeometry("hip roof", std::move(roof))));
    return true;
}

bool buildPyramidRoof(Processor& p, std::size_t meshIndex, std::size_t faceIndex, double value, bool byHeight,
                      const Matrix<float>& w) {
    Shape& shape = *p.shapeStack.back();
    double height = value;
    if (!byHeight) {
        const Mesh& m = *shape.geometry->meshes[meshIndex];
        const Mesh::IndexList& c = m.faces[faceIndex].vertexIndices;
        V mean(0.f, 0.f, 0.f);
        for (const std::uint32_t i : c)
            mean += m.vertices[i];
        const V centre = w.transformPoint(mean * (1.f / static_cast<float>(c.size())));
        const V edgeMiddle = (w.transformPoint(m.vertices[c[0]]) + w.transformPoint(m.vertices[c[1]])) * 0.5f;
        // The angle holds at the first edge only. A 4 by 10 rectangle whose first edge is 4 long
        // has its centre 5 away, so 45 degrees gives a height of 5, while the long sides come out
        // steeper.
        height = std::tan(static_cast<float>(value) * 0.017453292f) * (centre - edgeMiddle).length();
    }
    p.taperFace(height, meshIndex, faceIndex);

    const Mesh& tapered = *shape.geometry->meshes.front();
    // The taper is expected to leave its apex as the last vertex: with four corners k is 4, and
    // the copies appended below become vertices 5 to 8.
    const std::size_t k = tapered.vertices.size() - 1;
    const auto ku = static_cast<std::uint32_t>(k);
    Mesh::VertexList vertices = tapered.vertices;
    vertices.insert(vertices.end(), tapered.vertices.begin(),
                    tapered.vertices.begin() + static_cast<std::ptrdiff_t>(k));
    // For k 4 the new base is 6, 5, 8, 7, made of the copies so that it shares no vertex with the
    // slopes. It takes the place of the taper's face 0.
    Mesh::PolygonList faces{reversedRing(ku + 1, k)};
    for (std::size_t f = 1; f < tapered.faces.size(); ++f)
        faces.emplace_back(tapered.faces[f].vertexIndices);
    auto roof = std::make_unique<Mesh>(tapered.name, vertices, faces);
    roof->updateFaceNormals();
    shape.setGeometry(CoreGeometryRef(new CoreGeometry("pyramid roof", std::move(roof))));
    return true;
}

} // namespace

bool Processor::buildRoof(int kind, double value, bool byHeight, double overhang, double gableOverhang, int gableIndex,
                          bool indexGiven) {
    if (shapeStack.empty())
        throw std::runtime_error("SPU: roof without a current shape");
    Shape& shape = *shapeStack.back();
    const CoreGeometry& geometry = *shape.geometry;
    RoofBase r;
    if (indexGiven) {
        // A given index is accepted only for a lone convex face without holes. The face found here
        // is looked up below only if the search succeeded.
        bool usable = geometry.getFaceCount() == 1 && roofs::findFirstFace(geometry, r.meshIndex, r.faceIndex);
        for (const std::unique_ptr<Mesh>& m : geometry.meshes)
            usable = usable && m->holes.empty();
        if (usable) {
            const Mesh& m = *geometry.meshes[r.meshIndex];
            usable = !m.isFaceConcave(m.faces[r.faceIndex]);
        }
        if (!usable) {
            addWarning(L"Gable roof: can not apply index!");
            return roof2(GABLE, value, false, overhang, gableOverhang);
        }
    }
    Matrix<float> s;
    Matrix<float>::multiply(s, shape.getSizeMatrix(), geometry.getGeometryToScopeTrafo());
    if (!roofs::findTopFace(geometry, s, r.meshIndex, r.faceIndex)) {
        addWarning(L"Roof failed (no faces).");
        return false;
    }
    r.mesh = geometry.meshes[r.meshIndex].get();
    const Mesh::Polygon& face = r.mesh->faces[r.faceIndex];
    Matrix<float>::multiply(r.w, shape.getPivotScopeMatrix(), geometry.getGeometryToScopeTrafo());
    for (const std::uint32_t i : face.vertexIndices)
        r.corners.push_back(r.w.transformPoint(r.mesh->vertices[i]));
    // The cofactor matrix keeps the normal square to the face under uneven scaling, where w itself
    // would tilt it.
    r.normal = normalized(r.w.cofactorMatrix().transformDirection(face.normal));

    // The pyramid leaves before the angle checks, because its value may be a height.
    if (kind != GABLE && kind != HIP)
        return buildPyramidRoof(*this, r.meshIndex, r.faceIndex, value, byHeight, r.w);

    const wchar_t* prefix = kind == GABLE ? L"Gable roof: " : L"Hip roof: ";
    const float a = static_cast<float>(value) * 0.017453292f;
    if (std::fabs(a) < 9.99999993922529e-09) {
        addWarning(prefix + (L"angle too small (" + std::to_wstring(value) + L" degrees), ignoring."));
        return false;
    }
    // Exactly 90 degrees is refused as well: the product rounds to the float 1.57079637, just
    // above the limit.
    if (a > 1.5707963167948966) {
        addWarning(prefix + (L"angle too big (" + std::to_wstring(value) + L" degrees), ignoring."));
        return false;
    }
    r.cot = 1.f / std::tan(a);
    r.diagonal = shape.scopeSize.length();
    r.slopeLength = r.diagonal / std::cos(a);
    if (kind == HIP)
        return buildHipRoof(*this, r);
    return buildGableRoof(*this, r, value, overhang, gableOverhang, gableIndex);
}

// Construction, copies and the small queries of the mesh data model.
#include "util/RecycledBlocks.h"
#include "util/mesh/Mesh.h"
#include "util/mesh/MeshMaterial.h"
#include "util/mesh/PieceLists.h"

#include <utility>

namespace util {

MeshBase::~MeshBase() = default;

Mesh::Mesh() : uvSets(UV_SET_COUNT), material(makeDefaultMeshMaterial()) {}

Mesh::Mesh(const std::string& name) : name(name), uvSets(UV_SET_COUNT), material(makeDefaultMeshMaterial()) {}

// Sized in the initialiser rather than by allocateUVSets: a piece per face makes this the hot one.
Mesh::Mesh(const std::string& name, const Material& material)
    : name(name), uvSets(UV_SET_COUNT), material(material) {}

Mesh::Mesh(const std::string& name, const VertexList& vertices, const PolygonList& faces)
    : name(name), vertices(vertices), faces(faces), material(makeDefaultMeshMaterial()) {
    allocateUVSets();
}

Mesh::Mesh(const VertexList& vertices, const VertexList& normals, const PolygonList& faces)
    : vertices(vertices), normals(normals), faces(faces), material(makeDefaultMeshMaterial()) {
    allocateUVSets();
}

Mesh::Mesh(const VertexList& vertices, const PolygonList& faces, const Material& material)
    : vertices(vertices), faces(faces), material(material) {
    allocateUVSets();
}

Mesh::Mesh(const std::string& name, const VertexList& vertices, const VertexList& normals, const PolygonList& faces)
    : name(name), vertices(vertices), normals(normals), faces(faces), material(makeDefaultMeshMaterial()) {
    allocateUVSets();
}

// Builds a mesh without faces: getPrimaryPolygons returns points if there are any, else edges if
// there are any.
Mesh::Mesh(const std::string& name, VertexList vertices, PolygonList edges, PolygonList points,
           const Material& material)
    : name(name), vertices(std::move(vertices)), edges(std::move(edges)), points(std::move(points)),
      material(material) {
    allocateUVSets();
}

Mesh::Mesh(const std::string& name, VertexList vertices, VertexList normals, UVSetList uvSets, PolygonList faces,
           const Material& material)
    : name(name), vertices(std::move(vertices)), normals(std::move(normals)), uvSets(std::move(uvSets)),
      faces(std::move(faces)), material(material) {
    // The caller may pass fewer or more sets than UV_SET_COUNT: missing ones are added empty,
    // surplus ones are cut off.
    allocateUVSets();
}

Mesh::Mesh(const std::string& name, VertexList vertices, VertexList normals, UVSetList uvSets, PolygonList faces,
           const Material& material, IndexList holes)
    : name(name), vertices(std::move(vertices)), normals(std::move(normals)), uvSets(std::move(uvSets)),
      faces(std::move(faces)), material(material), holes(std::move(holes)) {
    allocateUVSets();
}

Mesh::Mesh(const std::string& name, const VertexList& vertices, const PolygonList& faces, const IndexList& holes)
    : name(name), vertices(vertices), faces(faces), material(makeDefaultMeshMaterial()), holes(holes) {
    allocateUVSets();
}

Mesh::Mesh(VertexList vertices, const Polygon& face, const Material& material)
    : vertices(std::move(vertices)), faces{face}, material(material) {
    allocateUVSets();
}

// The cache is left out, so the copy computes its own derived data on demand.
Mesh::Mesh(const Mesh& other)
    : MeshBase(other), name(other.name), vertices(other.vertices), normals(other.normals), uvSets(other.uvSets),
      faces(other.faces), edges(other.edges), points(other.points), material(other.material),
      faceRangeMaterials(other.faceRangeMaterials), faceRangeStarts(other.faceRangeStarts), holes(other.holes) {}

// The cache's members free themselves; nobody else may read a mesh being destroyed, so its lock is
// not taken. A small mesh's lists stay with this thread for the next small meshes it makes.
Mesh::~Mesh() {
    piecelists::keep(*this);
}

void* Mesh::operator new(std::size_t size) {
    return recycledblocks::take(size);
}

// The sized form lets the block go back with the byte count it was taken with.
void Mesh::operator delete(void* block, std::size_t size) noexcept {
    recycledblocks::give(block, size);
}

Mesh& Mesh::operator=(const Mesh& other) {
    if (this == &other) {
        // Assigning a mesh to itself copies nothing but still drops the derived data.
        invalidateCaches();
        return *this;
    }
    assignWithMaterial(other, other.material);
    // These two follow assignWithMaterial because it clears both lists.
    faceRangeMaterials = other.faceRangeMaterials;
    faceRangeStarts = other.faceRangeStarts;
    return *this;
}

// Copies the geometry of other but gives the whole mesh one material, so the per-range materials
// are dropped. When other is this mesh, the geometry stays and only the materials change.
void Mesh::assignWithMaterial(const Mesh& other, const Material& replacement) {
    // Taken first, as replacement may refer to an entry of this mesh's own faceRangeMaterials,
    // which is cleared below.
    material = replacement;
    if (this != &other) {
        name = other.name;
        vertices = other.vertices;
        normals = other.normals;
        uvSets = other.uvSets;
        faces = other.faces;
        edges = other.edges;
        points = other.points;
        holes = other.holes;
    }
    faceRangeMaterials.clear();
    faceRangeStarts.clear();
    invalidateCaches();
}

void Mesh::allocateUVSets() {
    uvSets.resize(UV_SET_COUNT);
}

namespace {

// Newell's sum over each corner with its two predecessors, accumulated in double.
template <typename Corner> bool newellNormal(std::size_t n, Corner at, Vector3<float>& normal) {
    // Fewer than three corners span no plane, and n - 2 below would wrap round for n below 2. The
    // caller gets +y and false.
    if (n < 3) {
        normal = {0.f, 1.f, 0.f};
        return false;
    }
    // Each corner is read and widened once and carried as the next corners' predecessors; the
    // widening is exact, so the sums are those of reading all three corners every step.
    struct Wide {
        double x, y, z;
    };
    auto widen = [&at](std::size_t i) {
        const Vector3<float>& v = at(i);
        return Wide{v.x, v.y, v.z};
    };
    double nx = 0.0, ny = 0.0, nz = 0.0;
    Wide a = widen(n - 2);
    Wide b = widen(n - 1);
    // At step i, a, b and c are corners i - 2, i - 1 and i, wrapping at the start. For the square
    // (0,0,0), (1,0,0), (1,1,0), (0,1,0) nz gets 0 + 0 + 1 + 1 = 2, twice the area, so the normal
    // is +z: the corners run counterclockwise when seen from its tip.
    for (std::size_t i = 0; i < n; ++i) {
        const Wide c = widen(i);
        nx += b.y * (c.z - a.z);
        ny += b.z * (c.x - a.x);
        nz += b.x * (c.y - a.y);
        a = b;
        b = c;
    }
    double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    // Coinciding corners sum to zero length and take the fallback below, as does a NaN, which
    // fails this comparison.
    if (len > static_cast<double>(1e-25f)) {
        normal = {static_cast<float>(nx / len), static_cast<float>(ny / len), static_cast<float>(nz / len)};
        return true;
    }
    normal = {0.f, 1.f, 0.f};
    return false;
}

} // namespace

// A null polygon means the whole vertex list is one polygon, taken in order. Otherwise the
// polygon's indices are used unchecked, so they must lie within vertices.
bool Mesh::computeFaceNormal(const VertexList& vertices, const Polygon* polygon, Vector3<float>& normal) {
    if (polygon == nullptr)
        return computeFaceNormal(vertices.data(), vertices.size(), normal);
    return newellNormal(
        polygon->vertexIndices.size(),
        [&](std::size_t i) -> const Vector3<float>& { return vertices[polygon->vertexIndices[i]]; }, normal);
}

bool Mesh::computeFaceNormal(const Vector3<float>* corners, std::size_t count, Vector3<float>& normal) {
    return newellNormal(
        count, [&](std::size_t i) -> const Vector3<float>& { return corners[i]; }, normal);
}

// faceRangeStarts must ascend, as the search stops at the first start above index and takes the
// range before it: with starts 0, 4 and 9, face 5 takes entry 1 and face 9 entry 2. An index
// before the first start takes entry 0.
const Material& Mesh::getFaceMaterial(std::size_t index) const {
    if (faceRangeMaterials.empty())
        return material;
    std::size_t r = 0;
    for (std::size_t i = 0; i < faceRangeStarts.size() && faceRangeStarts[i] <= index; ++i)
        r = i;
    return faceRangeMaterials[r];
}

// Looks for a corner that turns against polygon.normal, so the stored normal must agree with the
// winding; with the opposite normal a convex polygon would test as concave. Corners on a straight
// line give zero and do not count.
bool Mesh::isFaceConcave(const Polygon& polygon) const {
    const std::size_t n = polygon.vertexIndices.size();
    if (n < 4)
        return false;
    Vector3<float> incoming = vertices[polygon.vertexIndices[0]] - vertices[polygon.vertexIndices[n - 1]];
    for (std::size_t i = 0; i < n; ++i) {
        Vector3<float> outgoing = vertices[polygon.vertexIndices[(i + 1) % n]] - vertices[polygon.vertexIndices[i]];
        if (Vector3<float>::dot(Vector3<float>::cross(incoming, outgoing), polygon.normal) < 0.f)
            return true;
        incoming = outgoing;
    }
    return false;
}

// Vertices that no polygon uses do not count.
bool Mesh::isEmpty() const {
    return faces.empty() && edges.empty() && points.empty();
}

const Mesh::PolygonList& Mesh::getPrimaryPolygons() const {
    return !points.empty() ? points : (!edges.empty() ? edges : faces);
}

// Hands out the member list itself, which is faces on an empty mesh. Edits made through it leave
// the cached data as it was until invalidateCaches runs.
Mesh::PolygonList& Mesh::getPrimaryPolygons() {
    return !points.empty() ? points : (!edges.empty() ? edges : faces);
}

} // namespace util

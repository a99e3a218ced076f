/*
 * Keeps meshes shared between holders and gives a holder its own copy before a change. The static
 * editing functions call makeUnique and change handle->meshes only afterwards, since the handle
 * may then point to another geometry. Apart from makeUnique itself they dereference the handle, so
 * it must not be null. The count, its pin flag and sealed decide together whether a copy is made.
 * The measuring functions read the meshes, and classifyAgainstPlane builds a transformed copy only
 * when the bounding box can't decide.
 */
#include "util/mesh/CoreGeometry.h"

#include "util/RecycledBlocks.h"
#include "util/mesh/Mesh.h"

#include <algorithm>
#include <cmath>

using util::AABB;
using util::Matrix;
using util::Mesh;
using util::Vector3;

CoreGeometry::CoreGeometry(GeometryName name, MeshList meshes)
    : sealed(true), name(std::move(name)), meshes(std::move(meshes)) {}

CoreGeometry::CoreGeometry(GeometryName name, std::vector<std::unique_ptr<Mesh>> list)
    : sealed(true), name(std::move(name)),
      meshes(std::make_move_iterator(list.begin()), std::make_move_iterator(list.end())) {}

CoreGeometry::CoreGeometry(GeometryName name, std::unique_ptr<Mesh> mesh) : sealed(true), name(std::move(name)) {
    meshes.push_back(std::move(mesh));
}

// The reference count and the remembered slab answers keep their initial values: a copy has no
// holder yet, and its meshes may change.
CoreGeometry::CoreGeometry(const CoreGeometry& other)
    : sealed(false), name(other.name), fitSize(other.fitSize), fitOffset(other.fitOffset) {
    meshes.reserve(other.meshes.size());
    for (const auto& mesh : other.meshes)
        meshes.push_back(std::make_unique<Mesh>(*mesh));
}

CoreGeometry::CoreGeometry(const CoreGeometry& other, const Matrix<float>& m)
    : sealed(false), name(other.name), fitSize(other.fitSize), fitOffset(other.fitOffset) {
    meshes.reserve(other.meshes.size());
    for (const auto& mesh : other.meshes)
        meshes.push_back(std::make_unique<Mesh>(*mesh, m, nullptr));
}

CoreGeometry::~CoreGeometry() = default;

void* CoreGeometry::operator new(std::size_t size) {
    return util::recycledblocks::take(size);
}

void CoreGeometry::operator delete(void* block, std::size_t size) noexcept {
    util::recycledblocks::give(block, size);
}

namespace {

// Set in the count of a pinned geometry; the bits below it are no longer kept up to date.
constexpr std::uint32_t PINNED = 1u << 31;

} // namespace

void CoreGeometry::addRef() {
    // A pinned count is only read, so its cache line stays shared between the workers.
    if ((refCount.load(std::memory_order_relaxed) & PINNED) != 0)
        return;
    refCount.fetch_add(1, std::memory_order_relaxed);
}

std::uint32_t CoreGeometry::release() {
    // PINNED is not 0, so a caller that destroys at 0 leaves a pinned geometry alone.
    if ((refCount.load(std::memory_order_relaxed) & PINNED) != 0)
        return PINNED;
    // Acquire-release: the holder that reaches 0 destroys what the others last wrote.
    return refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
}

void CoreGeometry::pinForProcess() {
    // Or, not store: a handle that read the count just before may still add or take one below the flag.
    refCount.fetch_or(PINNED, std::memory_order_relaxed);
}

std::uint32_t CoreGeometry::getRefCount() const {
    // Acquire pairs with the release in release(): when makeUnique reads 1, it also sees what
    // former holders wrote before it lets the geometry be changed in place.
    return refCount.load(std::memory_order_acquire);
}

void CoreGeometry::makeUnique(CoreGeometryRef& handle) {
    CoreGeometry* geometry = handle.get();
    if (geometry == nullptr)
        return;
    // A holder holds its own count, so 1 means nobody else holds the geometry.
    if (!geometry->sealed && geometry->getRefCount() <= 1)
        return;
    // The copy starts unsealed with count 0; reset adds the handle's reference and then drops the
    // one on the old geometry. A pinned count is at least 2^31, so a pinned geometry gets here
    // even with a single handle.
    auto copy = std::make_unique<CoreGeometry>(*geometry);
    handle.reset(copy.release());
}

void CoreGeometry::mergeMeshes(CoreGeometryRef& handle) {
    if (handle->meshes.size() < 2)
        return;
    makeUnique(handle);
    MeshList& meshes = handle->meshes;
    for (std::size_t i = 1; i < meshes.size(); ++i) {
        meshes.front()->append(*meshes[i], false);
        // Freed as soon as its content is in the first mesh; the resize below then drops only null
        // entries.
        meshes[i].reset();
    }
    meshes.resize(1);
}

void CoreGeometry::mirror(CoreGeometryRef& handle, bool x, bool y, bool z) {
    makeUnique(handle);
    // Taken once for all meshes before a vertex moves, so they keep their places relative to each
    // other. With a box from 2 to 5, position 2 becomes 3 and 5 becomes 0.
    const AABB<float> box = handle->getBoundingBox();
    const bool flagged[3] = {x, y, z};
    for (auto& mesh : handle->meshes) {
        for (Vector3<float>& v : mesh->vertices)
            for (int a = 0; a < 3; ++a)
                if (flagged[a])
                    v[a] = box.max[a] - v[a];
        mesh->updateFaceNormals();
        mesh->invalidateCaches();
    }
}

void CoreGeometry::invertFaces(CoreGeometryRef& handle) {
    makeUnique(handle);
    for (auto& mesh : handle->meshes)
        mesh->invertFaces();
}

void CoreGeometry::setFitBox(CoreGeometryRef& handle, const Vector3<float>& size, const Vector3<float>& offset) {
    if (handle->fitSize == size && handle->fitOffset == offset)
        return;
    makeUnique(handle);
    handle->fitSize = size;
    handle->fitOffset = offset;
}

bool CoreGeometry::hasDefaultFitBox() const {
    return fitSize == Vector3<float>(1.f, 1.f, 1.f) && fitOffset == Vector3<float>(0.f, 0.f, 0.f);
}

std::size_t CoreGeometry::getFaceCount() const {
    std::size_t count = 0;
    for (const auto& mesh : meshes) {
        std::size_t holeEntries = 0;
        const Mesh::IndexList& holes = mesh->holes;
        std::size_t i = 0;
        // Each run in holes is one uncounted entry, then its hole faces, then HOLE_END. With E for
        // HOLE_END, {0, 3, 4, E, 7, 8, E} gives 3 hole faces, so a mesh of 9 faces counts as 6. A
        // last run without HOLE_END ends with the list.
        while (i < holes.size()) {
            ++i;
            for (; i < holes.size() && holes[i] != Mesh::HOLE_END; ++i)
                ++holeEntries;
            ++i;
        }
        count += mesh->faces.size() - holeEntries;
    }
    return count;
}

AABB<float> CoreGeometry::getBoundingBox() const {
    AABB<float> box;
    for (const auto& mesh : meshes)
        box.add(mesh->getBoundingBox());
    return box;
}

Matrix<float> CoreGeometry::getGeometryToScopeTrafo() const {
    const AABB<float> box = getBoundingBox();
    Matrix<float> m;
    m.translate(fitOffset);
    Matrix<float> scale;
    for (int a = 0; a < 3; ++a) {
        // A box from 2 to 6 with fit size 1 and offset 0 gives scale 0.25: 2 maps to 0 and 6 to 1.
        // A flat axis would divide by 0, so its inverse is taken as 1.
        const float extent = box.max[a] - box.min[a];
        const float inverse = std::fabs(static_cast<double>(extent)) > static_cast<double>(1e-25f) ? 1.f / extent : 1.f;
        float s = fitSize[a];
        if (s >= 0.f && s < 1e-5f)
            s = 1e-5f;
        else if (s < 0.f && s > -1e-5f)
            s = -1e-5f;
        scale(a, a) = s * inverse;
    }
    Matrix<float>::multiply(m, m, scale);
    m.translate(-box.min);
    return m;
}

int CoreGeometry::classifyAgainstPlane(const Matrix<float>& a, const Matrix<float>& b, const util::Plane& plane,
                                       std::unique_ptr<CoreGeometry>& copy) const {
    Matrix<float> m;
    Matrix<float>::multiply(m, a, b);
    Matrix<float> inverse;
    m.invert(inverse);
    const util::Plane local = util::transformPlane(inverse, plane);

    const AABB<float> box = getBoundingBox();
    Vector3<float> lowest, highest;
    // These are the box corners with the smallest and largest dot product with the normal, so a
    // lowest corner above the plane puts the whole box above it. Normal (0, 1, 0), d = -2 and y
    // from 3 to 5 give 1 and 3: the positive side.
    for (int i = 0; i < 3; ++i) {
        const bool up = local.normal[i] >= 0.f;
        lowest[i] = up ? box.min[i] : box.max[i];
        highest[i] = up ? box.max[i] : box.min[i];
    }
    // The plane mapped through the inverse has its normal scaled by det(inverse) (cofactor
    // matrix), so a mirroring a * b turns the sides around.
    const bool mirrored = m.determinant() < 0.f;
    if (Vector3<float>::dot(local.normal, lowest) + local.d > 0.f)
        return mirrored ? 1 : 0;
    if (Vector3<float>::dot(local.normal, highest) + local.d < 0.f)
        return mirrored ? 0 : 1;

    // A copy passed in is used as it is, so it must come from this geometry and the same a * b.
    if (!copy)
        copy = std::make_unique<CoreGeometry>(*this, m);
    int common = -1;
    for (const auto& mesh : copy->meshes) {
        float fixed = 0.f;
        for (const Vector3<float>& v : mesh->vertices) {
            float d = Vector3<float>::dot(plane.normal, v) + plane.d;
            // Vertices this close to the plane don't vote. A mesh with no other vertices leaves
            // fixed at 0 and counts as side 0.
            if (std::fabs(d) < 8e-4f)
                continue;
            if (fixed == 0.f)
                fixed = d;
            else if ((fixed < 0.f) != (d < 0.f))
                return 2;
        }
        const int side = fixed < 0.f ? 1 : 0;
        if (common < 0)
            common = side;
        else if (side != common)
            return 2;
    }
    // common is still -1 only when there are no meshes.
    return common < 0 ? 1 : common;
}

bool CoreGeometry::isClosedSurface() const {
    bool any = false;
    for (const auto& mesh : meshes) {
        if (mesh->isEmpty())
            continue;
        if (!mesh->isClosed())
            return false;
        any = true;
    }
    return any;
}

std::size_t CoreGeometry::removeFacelessMeshes() {
    std::size_t before = meshes.size();
    // The remaining meshes keep their order but move up, so mesh indices taken before this call no
    // longer hold.
    meshes.erase(std::remove_if(meshes.begin(), meshes.end(),
                                [](const std::unique_ptr<Mesh>& mesh) { return mesh->faces.empty(); }),
                 meshes.end());
    return before - meshes.size();
}

#pragma once

#include "util/math/AABB.h"
#include "util/math/Matrix.h"
#include "util/math/Vector.h"
#include "util/mesh/CoreGeometryRef.h"
#include "util/mesh/GeometryName.h"

#include <boost/container/small_vector.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace util {
class Mesh;
}

// The geometry of a shape or an asset: a named list of meshes and the fit box it is placed into
// within its shape's scope. Shared through CoreGeometryRef handles and copied before a holder
// changes it (copy-on-write); a geometry made by the mesh constructors is sealed and is never
// changed in place, so its first change always works on a copy.
class CoreGeometry {
public:
    // Room for one mesh in place: most geometry (a piece, an extrusion, a lot) is one mesh.
    using MeshList = boost::container::small_vector<std::unique_ptr<util::Mesh>, 1>;

    // Both take ownership of the meshes; the geometry is sealed with no reference yet.
    CoreGeometry(GeometryName name, MeshList meshes);
    CoreGeometry(GeometryName name, std::vector<std::unique_ptr<util::Mesh>> meshes);
    CoreGeometry(GeometryName name, std::unique_ptr<util::Mesh> mesh);
    // Deep copy: each mesh copied as a plain util::Mesh; not sealed, no reference.
    CoreGeometry(const CoreGeometry& other);
    // Deep copy with every mesh transformed (no material replacement); the fit box is kept.
    CoreGeometry(const CoreGeometry& other, const util::Matrix<float>& m);
    ~CoreGeometry();
    // From the thread's recycled blocks, as its meshes.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;
    CoreGeometry& operator=(const CoreGeometry&) = delete;

    void addRef();
    // Returns the new count; the caller destroys the geometry at 0.
    std::uint32_t release();
    std::uint32_t getRefCount() const;
    // Keeps the geometry for the life of the process: it is never destroyed and its handles stop
    // counting, so shapes on every worker copy and free it without writing to it. It counts as
    // shared from then on (makeUnique always copies it).
    void pinForProcess();
    std::size_t getMeshCount() const { return meshes.size(); }

    // Copy-on-write: leaves the handle on a geometry that it alone holds and that is not sealed.
    static void makeUnique(CoreGeometryRef& handle);
    // Appends every further mesh to the first (the first mesh's materials only).
    static void mergeMeshes(CoreGeometryRef& handle);
    // Mirrors positions on each flagged axis within the geometry's box (it keeps its extent and
    // starts at 0 on that axis); windings and vertex normals stay.
    static void mirror(CoreGeometryRef& handle, bool x, bool y, bool z);
    static void invertFaces(CoreGeometryRef& handle);
    // Turns a geometry modelled with z up into the y-up convention: (x, y, z) becomes (x, z, -y),
    // normals with it (CoreGeometryZUp.cpp).
    static void convertZUpToYUp(CoreGeometryRef& handle);
    // Copies nothing when the values are the current ones.
    static void setFitBox(CoreGeometryRef& handle, const util::Vector3<float>& size,
                          const util::Vector3<float>& offset);

    bool hasDefaultFitBox() const;
    // Faces as a user sees them: hole faces not counted.
    std::size_t getFaceCount() const;
    // Union of the meshes' cached boxes; the empty box without meshes.
    util::AABB<float> getBoundingBox() const;
    // translate(fitOffset) * scale(fitSize / extent) * translate(-minimum), with fit sizes kept at
    // least 1e-5 away from 0 and scale 1 on an axis without extent.
    util::Matrix<float> getGeometryToScopeTrafo() const;
    // Side of the plane (given in the coordinates reached by a * b) on which the geometry lies:
    // 0 positive, 1 negative, 2 both. Decided by the bounding box when it lies on one side, else
    // by the vertices of a copy transformed by a * b, which is stored in `copy` unless it already
    // holds one (the caller owns it).
    int classifyAgainstPlane(const util::Matrix<float>& a, const util::Matrix<float>& b, const util::Plane& plane,
                             std::unique_ptr<CoreGeometry>& copy) const;
    // Merges the range of one texture coordinate (axis 0 u, 1 v) of set `set` over the
    // coordinates that faces reference, all meshes, into minimum and maximum: callers start from
    // +FLT_MAX and -FLT_MAX, so an unreferenced set leaves minimum > maximum
    // (CoreGeometryUVBounds.cpp).
    void getUVBounds(std::size_t set, int axis, float& minimum, float& maximum) const;
    // Every mesh is untextured and a slab between the geometry's box planes across the axis
    // (Mesh::isSlabBetweenPlanes with the tolerance): a split's slices then share the geometry.
    // A sealed geometry remembers its last answers (CoreGeometrySlabs.cpp): its slices are split
    // again, each with the tolerance of its siblings.
    bool isUntexturedSlab(int axis, float tolerance) const;
    // True when at least one mesh has polygons and every such mesh is closed.
    bool isClosedSurface() const;
    // Deletes meshes without faces (edge- or point-only meshes too); returns how many.
    std::size_t removeFacelessMeshes();

    // Clean-up and reduction (CoreGeometryCleanup.cpp). The per-mesh steps run one mesh
    // operation on every mesh and return the sum of what they removed.
    std::uint64_t mergeVertices(float tolerance);
    std::uint64_t removeCollinearVertices(float toleranceDegrees);
    std::uint64_t mergeCoplanarFaces(float toleranceDegrees);
    std::uint64_t removeDuplicateFaces();
    std::uint64_t removeSmallFaces(float threshold);
    // Simplifies every mesh of n vertices toward max(3, n * (1 - fraction)) vertices; returns
    // how many went. A NaN fraction removes nothing.
    std::uint64_t reduce(float fraction);
    // Cleans a copy transformed by sizeMatrix * getGeometryToScopeTrafo(): vertices always merge
    // within 0.9992 t + 0.0008, then the selector's steps (0 "vertices", 1 "edges", 2 "faces",
    // 3 "all") run with the angle 9.9 t + 0.1 degrees. Returns -1 when the copy has nothing left
    // (handle unchanged), 1 when a step changed something (the handle holds the copy, in scope
    // space) and 0 otherwise.
    static int cleanup(CoreGeometryRef& handle, const util::Matrix<float>& sizeMatrix, int selector, float tolerance);

    bool sealed;

private:
    // Shared by the shapes of every worker: a lock here serialised whole derivations.
    std::atomic<std::uint32_t> refCount{0};
    // Answers of isUntexturedSlab, each packed with its axis and tolerance; written by whichever
    // worker asks, and any answer stored is the one every worker computes.
    mutable std::array<std::atomic<std::uint64_t>, 4> slabAnswers{};
    mutable std::atomic<std::uint8_t> nextSlabAnswer{0};

public:
    GeometryName name;
    MeshList meshes;
    util::Vector3<float> fitSize{1.f, 1.f, 1.f};
    util::Vector3<float> fitOffset{0.f, 0.f, 0.f};
};

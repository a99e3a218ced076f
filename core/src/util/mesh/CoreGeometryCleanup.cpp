// Geometry-wide clean-up and reduction: every step works on a transformed copy, which replaces the
// held geometry only when something changed, so geometry shared with other holders stays as it is.
#include "util/mesh/CoreGeometry.h"

#include "util/mesh/Mesh.h"
#include "util/meshops/MeshSimplifier.h"

#include <algorithm>
#include <cmath>
#include <functional>

using util::Matrix;
using util::Mesh;

namespace {

std::uint64_t sumOverMeshes(CoreGeometry::MeshList& meshes, const std::function<std::uint64_t(Mesh&)>& step) {
    std::uint64_t sum = 0;
    for (auto& mesh : meshes)
        sum += step(*mesh);
    return sum;
}

} // namespace

std::uint64_t CoreGeometry::mergeVertices(float tolerance) {
    const std::uint64_t sum = sumOverMeshes(
        meshes, [tolerance](Mesh& m) { return m.mergeVertices(tolerance, 0, 0, false, nullptr, false, true); });
    // Merging can collapse faces, so a mesh may have lost its last one. With a sum of 0, even a
    // mesh that had no faces before stays.
    if (sum != 0)
        removeFacelessMeshes();
    return sum;
}

std::uint64_t CoreGeometry::removeCollinearVertices(float toleranceDegrees) {
    return sumOverMeshes(meshes,
                         [toleranceDegrees](Mesh& m) { return m.removeCollinearVertices(toleranceDegrees, true); });
}

std::uint64_t CoreGeometry::mergeCoplanarFaces(float toleranceDegrees) {
    return sumOverMeshes(meshes,
                         [toleranceDegrees](Mesh& m) { return m.mergeCoplanarFaces(toleranceDegrees, true, false); });
}

std::uint64_t CoreGeometry::removeDuplicateFaces() {
    return sumOverMeshes(meshes, [](Mesh& m) { return m.removeDuplicateFaces(2, true); });
}

std::uint64_t CoreGeometry::removeSmallFaces(float threshold) {
    const std::uint64_t sum = sumOverMeshes(meshes, [threshold](Mesh& m) { return m.removeSmallFaces(threshold); });
    if (sum != 0)
        removeFacelessMeshes();
    return sum;
}

std::uint64_t CoreGeometry::reduce(float fraction) {
    // NaN would reach an undefined float-to-integer conversion below.
    if (std::isnan(fraction))
        fraction = 0.f;
    std::uint64_t total = 0;
    for (auto& mesh : meshes) {
        const std::size_t n = mesh->vertices.size();
        // 1000 vertices and fraction 0.25 keep 750, so 250 are to go. A fraction above 1 is held
        // at 0 kept, which the next line raises to 3; a negative one keeps at least n, and the
        // mesh is skipped.
        const auto kept = static_cast<std::size_t>(std::max(0.f, static_cast<float>(n) * (1.f - fraction)));
        const std::size_t target = std::max<std::size_t>(3, kept);
        if (target >= n)
            continue;
        const Mesh::HoleMap holeMap(mesh->holes);
        util::MeshSimplifier simplifier(mesh->vertices, mesh->faces, holeMap);
        const std::size_t removed = simplifier.reduce(n - target);
        if (removed == 0)
            continue;
        // Empty faces go first, then the vertices that no longer have a user; the caches are
        // dropped last, once the lists have their final content.
        mesh->removeEmptyFaces();
        mesh->removeUnusedVertices();
        mesh->invalidateCaches();
        total += removed;
    }
    if (total != 0)
        removeFacelessMeshes();
    return total;
}

int CoreGeometry::cleanup(CoreGeometryRef& handle, const Matrix<float>& sizeMatrix, int selector, float tolerance) {
    Matrix<float> toScope;
    // The copy is cleaned in scope space, so the tolerances below apply to sizes after sizeMatrix,
    // not to the geometry's own coordinates.
    Matrix<float>::multiply(toScope, sizeMatrix, handle->getGeometryToScopeTrafo());
    auto copy = std::make_unique<CoreGeometry>(*handle, toScope);
    // Tolerance 0 gives distance 0.0008 and angle 0.1 degrees; tolerance 1 gives 1 and 10 degrees.
    const float distance = tolerance * 0.9992f + 0.0008f;
    const float angle = tolerance * 9.9f + 0.1f;

    // Every step counts: a clean-up that only removed faces has changed the geometry too.
    std::uint64_t changes = copy->mergeVertices(distance);
    switch (selector) {
    case 0:
        changes += copy->removeCollinearVertices(angle);
        break;
    case 1:
        changes += copy->mergeCoplanarFaces(angle);
        break;
    case 2:
        changes += copy->removeDuplicateFaces();
        changes += copy->removeSmallFaces(distance * distance);
        break;
    case 3:
        changes += copy->removeDuplicateFaces();
        // Merging faces can leave vertices in the middle of straight edges, which the collinear
        // step after it can then remove.
        changes += copy->mergeCoplanarFaces(angle);
        changes += copy->removeCollinearVertices(angle);
        changes += copy->removeSmallFaces(distance * distance);
        break;
    default:
        break;
    }
    // Tested before the change count, so a copy without content gives -1 even when no step changed
    // anything. It also holds when removeFacelessMeshes has deleted every mesh.
    if (std::none_of(copy->meshes.begin(), copy->meshes.end(), [](const auto& m) { return !m->isEmpty(); }))
        return -1;
    // The transformed copy is dropped here, and the handle keeps its geometry in the geometry's
    // own coordinates.
    if (changes == 0)
        return 0;
    // The copy still carries the old fitSize and fitOffset, while its positions are now in scope
    // space. Its count is 0 until reset adds the handle's reference.
    handle.reset(copy.release());
    return 1;
}

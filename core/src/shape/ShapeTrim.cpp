// Trimming a shape's geometry by its trim planes: the unlimited planes cut one by one as
// infinite planes, then the limited ones in groups, each group the run of limited planes between
// two unlimited neighbours. Geometry is cut in the scope's unscaled space (scope placement A, size
// matrix S, geometry-to-scope G), and the scope is refitted to what is left.
#include "shape/Shape.h"

#include "moxx/LogFormatter.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/TrimPlane.h"

#include <cmath>
#include <memory>
#include <vector>

using util::Matrix;
using util::TrimPlane;
using util::Vector3;

namespace {

constexpr char EMPTY_TRIM_RESULT[] = "empty asset after trim";

CoreGeometryRef emptyTrimResult() {
    return CoreGeometryRef(new CoreGeometry(EMPTY_TRIM_RESULT, std::make_unique<util::Mesh>(EMPTY_TRIM_RESULT)));
}

struct ScopeSpace {
    Matrix<float> size;      // S
    Matrix<float> inverse;   // A^-1
    Matrix<float> cofactors; // A^-1 for normals
};

ScopeSpace scopeSpaceOf(const Shape& shape) {
    ScopeSpace space;
    space.size = shape.getSizeMatrix();
    shape.getScopePlacement().invert(space.inverse);
    space.cofactors = space.inverse.cofactorMatrix();
    return space;
}

// The trim plane (stored in pivot space) as a plane of the scope's unscaled space.
util::Plane planeInScopeSpace(const TrimPlane& trimPlane, const ScopeSpace& space) {
    const Vector3<float>& n = trimPlane.normal();
    const Vector3<float> q = n * Vector3<float>::dot(n, trimPlane.point());
    Vector3<float> normal = space.cofactors.transformDirection(n);
    const float length = normal.length();
    normal = length > 1e-25f ? normal * (1.f / length) : Vector3<float>(0.f, 1.f, 0.f);
    const Vector3<float> point = space.inverse.transformPoint(q);
    util::Plane plane;
    plane.normal = normal;
    plane.d = -Vector3<float>::dot(normal, point);
    return plane;
}

} // namespace

void Shape::fitScopeToTrimmedGeometry(CoreGeometryRef trimmed) {
    const util::AABB<float> box = trimmed->getBoundingBox();
    Vector3<float> corner, size;
    int negative = 0;
    for (int a = 0; a < 3; ++a) {
        const float extent = box.max[a] - box.min[a];
        // A negative size keeps its sign: the scope then starts at the box's far side.
        if (scopeSize[a] < 0.f) {
            corner[a] = box.max[a];
            size[a] = -extent;
            ++negative;
        } else {
            corner[a] = box.min[a];
            size[a] = extent;
        }
    }
    translateLocal(corner);
    scopeSize = size;
    // The fit maps the box minimum to the scope origin on every axis, and a negative size then
    // reflects that axis: the geometry is flipped on each negative axis so that it keeps its place
    // (an odd count stores it mirrored, an even count turned).
    if (negative > 0) {
        Matrix<float> flip;
        for (int a = 0; a < 3; ++a)
            flip(a, a) = size[a] < 0.f ? -1.f : 1.f;
        trimmed = CoreGeometryRef(new CoreGeometry(*trimmed, flip));
    }
    setGeometry(trimmed);
}

void Shape::trim() {
    if (trimPlanes.empty())
        return;
    const auto applicable = [this](const TrimPlane& p) {
        return (p.horizontal && trimHorizontal) || (p.vertical && trimVertical);
    };
    ScopeSpace space = scopeSpaceOf(*this);

    // First pass: the unlimited planes.
    std::size_t limitedCount = 0, applied = 0;
    for (const TrimPlanePtr& trimPlane : trimPlanes) {
        if (trimPlane->limited) {
            ++limitedCount;
            continue;
        }
        if (!applicable(*trimPlane))
            continue;
        ++applied;
        const util::Plane plane = planeInScopeSpace(*trimPlane, space);
        std::unique_ptr<CoreGeometry> copy;
        const int side = geometry->classifyAgainstPlane(space.size, geometry->getGeometryToScopeTrafo(), plane, copy);
        if (side == 0)
            continue;
        if (side == 1) {
            setGeometry(emptyTrimResult());
            scopeSize = {0.f, 0.f, 0.f};
            return;
        }
        for (auto& mesh : copy->meshes)
            mesh->trimByPlane(plane);
        copy->removeFacelessMeshes();
        // The copy lives in scope space: its own box is the fit.
        copy->fitSize = {1.f, 1.f, 1.f};
        copy->fitOffset = {0.f, 0.f, 0.f};
        fitScopeToTrimmedGeometry(CoreGeometryRef(copy.release()));
        space = scopeSpaceOf(*this);
    }
    if (limitedCount == 0)
        return;

    // Second pass: groups of limited planes.
    std::vector<util::Mesh::TrimPlaneGroup> groups;
    const std::size_t n = trimPlanes.size();
    const auto inScopeSpace = [&](std::size_t i) {
        return std::make_shared<const TrimPlane>(*trimPlanes[i], space.inverse);
    };
    if (applied > 0) {
        std::size_t start = 0;
        while (trimPlanes[start]->limited)
            ++start;
        std::size_t i = start, steps = 0;
        do {
            std::size_t b = (i + 1) % n;
            std::size_t e = b;
            while (trimPlanes[e]->limited) {
                e = (e + 1) % n;
                if (++steps > 2 * n)
                    break;
            }
            if (++steps > 2 * n) {
                moxx::LogError("Internal error in trimmer.");
                return;
            }
            if (e != b && (applicable(*trimPlanes[i]) || applicable(*trimPlanes[e]))) {
                util::Mesh::TrimPlaneGroup group;
                for (std::size_t k = b; k != e; k = (k + 1) % n)
                    group.push_back(inScopeSpace(k));
                groups.push_back(std::move(group));
            }
            i = e;
        } while (i != start);
    } else if (limitedCount == n && trimHorizontal && trimVertical) {
        util::Mesh::TrimPlaneGroup group;
        for (std::size_t k = 0; k < n; ++k)
            group.push_back(inScopeSpace(k));
        groups.push_back(std::move(group));
    }
    if (groups.empty())
        return;

    Matrix<float> toScope;
    Matrix<float>::multiply(toScope, space.size, geometry->getGeometryToScopeTrafo());
    auto copy = std::make_unique<CoreGeometry>(*geometry, toScope);
    std::uint32_t result =
        copy->meshes.empty() ? std::uint32_t{util::Mesh::CUT_EMPTIED} : std::uint32_t{util::Mesh::CUT_UNCHANGED};
    for (std::size_t m = 0; m < copy->meshes.size(); ++m) {
        const std::uint32_t r = copy->meshes[m]->trimByTrimPlanes(groups);
        result = m == 0 ? r : util::Mesh::combineCutResults(result, r);
    }
    if (result == util::Mesh::CUT_UNCHANGED)
        return;
    copy->removeFacelessMeshes();
    if (result == util::Mesh::CUT_EMPTIED) {
        setGeometry(emptyTrimResult());
        scopeSize = {0.f, 0.f, 0.f};
        return;
    }
    copy->fitSize = {1.f, 1.f, 1.f};
    copy->fitOffset = {0.f, 0.f, 0.f};
    fitScopeToTrimmedGeometry(CoreGeometryRef(copy.release()));
}

/*
 * Turns one mesh into a triangle mesh by a round trip: wrap it in a geometry, convert that to the
 * core form, triangulate, and convert back. Both conversions use the same centroid array. A
 * failure on the way is swallowed and yields the input mesh itself.
 */
#include "core/moxx/geometry/GeometryImpl.h"
#include "core/moxx/geometry/MeshConversion.h"
#include "moxx/MeshUtils.h"
#include "moxx/URI.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"
#include "util/mesh/Triangulator.h"

namespace moxx::MeshUtils {

std::shared_ptr<Mesh> createTriangulatedMesh(const std::shared_ptr<Mesh>& mesh, std::vector<std::uint32_t>* faceMap) {
    if (!mesh)
        return mesh;
    try {
        const auto wrapped =
            std::make_shared<GeometryImpl>(URI::create(), std::vector<std::shared_ptr<Mesh>>{mesh}, nullptr);
        // Relative to the centroid the single-precision core keeps more of the positions' digits.
        double centroid[3] = {0.0, 0.0, 0.0};
        CoreGeometryRef core;
        convertMeshesToCoreGeometry(core, L"", wrapped->getMeshes(), centroid, nullptr, nullptr);

        util::Triangulator triangulator;
        util::Mesh::IndexList origins;
        // A null list is passed when the caller wants no face map. Otherwise the origins replace
        // the old contents of faceMap, in the order the triangulator gives them.
        std::unique_ptr<util::Mesh> triangles =
            triangulator.createTriangulatedMesh(*core->meshes.front(), faceMap != nullptr ? &origins : nullptr);
        if (faceMap != nullptr)
            faceMap->assign(origins.begin(), origins.end());
        CoreGeometryRef triangulated(new CoreGeometry("", std::move(triangles)));

        const std::shared_ptr<Geometry> back =
            createGeometryFromCoreGeometry(triangulated, std::vector<TextureRegionRecords>(1), centroid, nullptr);
        return back->getMeshes().front();
    } catch (...) {
        return mesh;
    }
}

} // namespace moxx::MeshUtils

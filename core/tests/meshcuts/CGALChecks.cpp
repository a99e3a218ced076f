#include "CutsTestSupport.h"

#include "util/mesh/MeshPredicates.h"

// GCC 12 sees uninitialised values in CGAL's exact-kernel self-intersection code (inlined from
// the headers) where there are none. Left on to the end of the unit, where templates instantiate.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// The exact kernel reaches a Boost header that announces its own deprecation.
#define BOOST_ALLOW_DEPRECATED_HEADERS
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/clip.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Polygon_mesh_processing/triangulate_faces.h>
#include <CGAL/Surface_mesh.h>
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <array>
#include <map>

namespace cutstest {

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

// Vertices are welded at equal positions (seams of the primitives) and only used ones are added:
// CGAL's clip needs a clean closed surface.
template <typename Sm> bool toSurfaceMesh(const Mesh& mesh, Sm& out, bool weld) {
    std::map<std::array<float, 3>, typename Sm::Vertex_index> byPosition;
    std::vector<typename Sm::Vertex_index> vertices(mesh.vertices.size(), Sm::null_vertex());
    auto vertexOf = [&](std::uint32_t c) {
        if (vertices[c] != Sm::null_vertex())
            return vertices[c];
        const V3& v = mesh.vertices[c];
        if (weld) {
            const auto found = byPosition.find({v.x, v.y, v.z});
            if (found != byPosition.end())
                return vertices[c] = found->second;
        }
        vertices[c] = out.add_vertex({v.x, v.y, v.z});
        byPosition[{v.x, v.y, v.z}] = vertices[c];
        return vertices[c];
    };
    for (const Mesh::Polygon& f : mesh.faces) {
        std::vector<typename Sm::Vertex_index> corners;
        for (std::uint32_t c : f.vertexIndices)
            corners.push_back(vertexOf(c));
        if (out.add_face(corners) == Sm::null_face())
            return false;
    }
    PMP::triangulate_faces(out);
    return true;
}

} // namespace

bool cgalSelfIntersects(const Mesh& mesh) {
    SurfaceMesh sm;
    if (!toSurfaceMesh(mesh, sm, true))
        return true;
    return PMP::does_self_intersect(sm);
}

SolidVerdict judgeSolid(const Mesh& mesh) {
    SolidVerdict verdict;
    SurfaceMesh sm;
    verdict.built = toSurfaceMesh(mesh, sm, false);
    if (!verdict.built)
        return verdict;
    verdict.closed = CGAL::is_closed(sm);
    if (verdict.closed) {
        verdict.outward = PMP::is_outward_oriented(sm);
        verdict.volume = PMP::volume(sm);
    }
    return verdict;
}

// Exact constructions: with rounded intersection points a later clip can meet an edge on its plane
// that the rounding took out of the intersection graph, and CGAL's corefinement then walks around
// a vertex forever (the sphere did).
double cgalClippedVolume(const Mesh& mesh, const std::vector<util::Plane>& planes) {
    using Kernel = CGAL::Exact_predicates_exact_constructions_kernel;
    CGAL::Surface_mesh<Kernel::Point_3> sm;
    if (!toSurfaceMesh(mesh, sm, true) || !CGAL::is_closed(sm))
        return -1.0;
    for (const util::Plane& p : planes) {
        // CGAL keeps the negative side of its plane.
        const Kernel::Plane_3 plane(-p.normal.x, -p.normal.y, -p.normal.z, -p.d);
        if (!PMP::clip(sm, plane, CGAL::parameters::clip_volume(true)))
            return -1.0;
    }
    return CGAL::to_double(PMP::volume(sm));
}

double cgalAreaInside(const Mesh& surface, const Mesh& closedVolume) {
    SurfaceMesh sm, clipper;
    if (!toSurfaceMesh(surface, sm, true) || !toSurfaceMesh(closedVolume, clipper, true))
        return -1.0;
    if (!PMP::clip(sm, clipper, CGAL::parameters::clip_volume(false)))
        return -1.0;
    return PMP::area(sm);
}

double boostArea(const Mesh& mesh, std::size_t face, const Mesh::IndexList& holes) {
    namespace bg = boost::geometry;
    using Point = bg::model::d2::point_xy<double>;
    using Polygon = bg::model::polygon<Point, false, false>; // any winding, open rings
    const int axis = util::dominantAxis(mesh.faces[face].normal);
    auto ring = [&](const Mesh::Polygon& f) {
        Polygon::ring_type r;
        for (std::uint32_t v : f.vertexIndices) {
            const V3& p = mesh.vertices[v];
            r.push_back(axis == 0 ? Point(p.y, p.z) : axis == 1 ? Point(p.z, p.x) : Point(p.x, p.y));
        }
        return r;
    };
    double area = std::abs(bg::area(ring(mesh.faces[face])));
    for (std::uint32_t h : holes)
        area -= std::abs(bg::area(ring(mesh.faces[h])));
    return area;
}

} // namespace cutstest

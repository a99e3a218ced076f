/*
 * Turns an OBJ file into a verdict on its surface: face count, closedness, border edges and, for a
 * closed mesh only, orientation and volume. The data goes from loose polygons to welded polygons
 * to a halfedge mesh, and each stage needs the one before it. A file that fails on the way yields
 * the default verdict, so callers must check read before they trust the other fields.
 */
#include "BuildingModelCheck.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/IO/polygon_soup_io.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/repair_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/triangulate_faces.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/boost/graph/helpers.h>

#include <vector>

namespace integrationtest {

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

Point toPoint(const Kernel::Point_3& p) {
    return {p.x(), p.y(), p.z()};
}

} // namespace

MeshVerdict judgeWithCGAL(const std::filesystem::path& objFile) {
    MeshVerdict verdict;
    std::vector<Kernel::Point_3> points;
    std::vector<std::vector<std::size_t>> polygons;
    if (!CGAL::IO::read_polygon_soup(objFile.string(), points, polygons))
        return verdict;
    // Every face of the OBJ file has its own vertices per mesh: weld them by position.
    PMP::merge_duplicate_points_in_polygon_soup(points, polygons);
    // Polygons that cannot form a manifold mesh, for example three faces sharing one edge, end
    // here with read still false, just like an unreadable file.
    if (!PMP::is_polygon_soup_a_polygon_mesh(polygons))
        return verdict;
    SurfaceMesh mesh;
    PMP::polygon_soup_to_polygon_mesh(points, polygons, mesh);
    verdict.read = true;
    // Faces are counted before the triangulation below, so a quadrilateral counts as one face and
    // not as two.
    verdict.faces = mesh.number_of_faces();
    verdict.closed = CGAL::is_closed(mesh);
    // A border halfedge has no face on its side, so an edge used by a single face is found once.
    // Its direction depends on that face; putting the smaller point first makes the edge
    // comparable with a set built elsewhere.
    for (const auto h : mesh.halfedges()) {
        if (!mesh.is_border(h))
            continue;
        Point a = toPoint(mesh.point(mesh.source(h))), b = toPoint(mesh.point(mesh.target(h)));
        verdict.borderEdges.insert(a < b ? Edge{a, b} : Edge{b, a});
    }
    // An open mesh encloses no volume, so outward stays false and volume stays 0 for it.
    if (verdict.closed) {
        PMP::triangulate_faces(mesh);
        verdict.outward = PMP::is_outward_oriented(mesh);
        verdict.volume = PMP::volume(mesh);
    }
    return verdict;
}

} // namespace integrationtest
